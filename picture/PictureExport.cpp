/*
 * Saves a decoded picture in a format chosen by file name. exportFormats narrows a fixed table to
 * what Qt can write, and exportFormatOf finds a suffix in the list it is given. exportPicture then
 * encodes into a QSaveFile, so an existing file is replaced only by a commit.
 */
#include "picture/PictureExport.h"

#include <QFileInfo>
#include <QImageWriter>
#include <QPainter>
#include <QSaveFile>

namespace qv
{

namespace
{
bool keepsTransparency(const QByteArray &format)
{
    return format == "png" || format == "webp";
}

QImage overWhite(const QImage &picture)
{
    if (!picture.hasAlphaChannel())
        return picture;
    QImage flat(picture.size(), QImage::Format_RGB32);
    flat.setDevicePixelRatio(picture.devicePixelRatio());
    // Filled before painting, because a new QImage's pixels are uninitialised and transparent
    // parts show what lies beneath.
    flat.fill(Qt::white);
    QPainter painter(&flat);
    painter.drawImage(0, 0, picture);
    return flat;
}
} // namespace

QList<ExportFormat> exportFormats()
{
    static const QList<ExportFormat> all = {
        {"png", {QStringLiteral("png")}},
        {"jpeg", {QStringLiteral("jpg"), QStringLiteral("jpeg")}},
        {"bmp", {QStringLiteral("bmp")}},
        {"webp", {QStringLiteral("webp")}},
    };
    const QList<QByteArray> writable = QImageWriter::supportedImageFormats();
    QList<ExportFormat> formats;
    for (const ExportFormat &format : all) {
        if (writable.contains(format.name))
            formats.append(format);
    }
    return formats;
}

// The result points into formats, so it lasts only while that list is alive and unchanged.
const ExportFormat *exportFormatOf(const QList<ExportFormat> &formats, const QString &fileName)
{
    // What follows the last dot counts: "a.b.PNG" gives "png".
    const QString suffix = QFileInfo(fileName).suffix().toLower();
    for (const ExportFormat &format : formats) {
        if (format.suffixes.contains(suffix))
            return &format;
    }
    return nullptr;
}

QString exportPicture(const QImage &picture, const QString &path, const QByteArray &format)
{
    const QString failed = QStringLiteral("%1 could not be written: %2");
    if (picture.isNull())
        return failed.arg(path, QStringLiteral("there is no picture"));
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return failed.arg(path, file.errorString());
    QImageWriter writer(&file, format);
    if (!writer.write(keepsTransparency(format) ? picture : overWhite(picture))) {
        // Read before cancelWriting, which records an error of its own on the file.
        const QString why = file.error() != QFileDevice::NoError ? file.errorString() : writer.errorString();
        file.cancelWriting();
        return failed.arg(path, why);
    }
    if (!file.commit())
        return failed.arg(path, file.errorString());
    return {};
}

} // namespace qv
