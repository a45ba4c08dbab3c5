#pragma once

#include "picture/PictureExport.h"
#include "ui/Prompts.h"

#include <QByteArray>
#include <QString>

namespace qv
{

// What the save-as command asks the save dialog for: its title, one filter
// for each format in formats (PNG chosen), the user's pictures folder to
// start in (else the home folder), and name offered there.
SaveFileRequest savePictureRequest(const QList<ExportFormat> &formats, const QString &name);

// Where the chosen picture goes, and in which format: the format the name's
// suffix names, else the chosen filter's, whose suffix the name then gets.
struct SaveTarget {
    QString path;
    QByteArray format;
};
SaveTarget saveTarget(const ChosenSaveFile &chosen, const QList<ExportFormat> &formats);

} // namespace qv
