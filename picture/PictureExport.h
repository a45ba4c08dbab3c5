#pragma once

#include <QByteArray>
#include <QImage>
#include <QList>
#include <QString>
#include <QStringList>

namespace qv
{

// A format the save-as command writes.
struct ExportFormat {
    QByteArray name;      // Qt's writer: "png", "jpeg", "bmp", "webp"
    QStringList suffixes; // the first is added to a name without a suffix
};

// PNG, JPEG, BMP and WebP, in that order, as far as Qt's installed writers
// support them (WebP comes with the Qt image plugins).
QList<ExportFormat> exportFormats();

// The format a file name's suffix names (in any letter case), or null.
const ExportFormat *exportFormatOf(const QList<ExportFormat> &formats, const QString &fileName);

// Writes picture to path in the format, whole: into a new file beside it,
// which then replaces any file there. For a format without transparency the
// picture is drawn over white. Returns why it was not written, or an empty
// string.
QString exportPicture(const QImage &picture, const QString &path, const QByteArray &format);

} // namespace qv
