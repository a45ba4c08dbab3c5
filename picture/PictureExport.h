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
    QStringList suffixes; // the first is the one given to a name without one
};

// PNG, JPEG, BMP and WebP, in that order: those of them Qt's installed
// writers write (WebP comes with the Qt image plugins).
QList<ExportFormat> exportFormats();

// The format a file name's suffix names (in any case), or null.
const ExportFormat *exportFormatOf(const QList<ExportFormat> &formats, const QString &fileName);

// Writes picture to path in the format, whole: into a new file beside it,
// which then replaces any file there. A format without transparency gets
// the picture over white. Empty, or why it was not written.
QString exportPicture(const QImage &picture, const QString &path, const QByteArray &format);

} // namespace qv
