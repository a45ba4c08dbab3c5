#pragma once

#include "picture/PictureExport.h"
#include "ui/Prompts.h"

#include <QByteArray>
#include <QString>

namespace qv
{

// The request the save-as command makes of the save dialog: its title, one
// filter for each format in formats (PNG selected), the user's pictures
// folder to start in (else the home folder), and name as the suggested
// file name.
SaveFileRequest savePictureRequest(const QList<ExportFormat> &formats, const QString &name);

// The path and format to save the picture in: the format of the name's
// suffix, else the selected filter's, whose suffix is then added to the
// name.
struct SaveTarget {
    QString path;
    QByteArray format;
};
SaveTarget saveTarget(const ChosenSaveFile &chosen, const QList<ExportFormat> &formats);

} // namespace qv
