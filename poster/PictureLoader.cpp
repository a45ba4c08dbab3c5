#include "poster/PictureLoader.h"

#include <QFile>
#include <QImageReader>

#include <filesystem>
#include <system_error>

namespace qv
{

std::optional<qint64> fileLength(const QString &path)
{
    std::error_code error;
    const std::filesystem::path fsPath(path.toStdU16String());
    if (!std::filesystem::is_regular_file(fsPath, error) || error)
        return std::nullopt;
    const auto size = std::filesystem::file_size(fsPath, error);
    if (error)
        return std::nullopt;
    return static_cast<qint64>(size);
}

namespace
{

// The JPEG reader fills a file that ends early with grey and still succeeds;
// such a file must fail like any other damaged picture. A complete JPEG has
// its end-of-image marker after the start of its last scan (marker bytes
// cannot occur inside the coded data).
bool jpegIsComplete(QFile &file)
{
    const QByteArray data = file.readAll();
    const qsizetype scan = data.lastIndexOf(QByteArrayView("\xFF\xDA", 2));
    if (scan < 0)
        return false;
    return data.indexOf(QByteArrayView("\xFF\xD9", 2), scan) > scan;
}

} // namespace

QImage loadPicture(const QString &path)
{
    if (!fileLength(path).value_or(0))
        return {};
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QImageReader reader(&file);
    reader.setDecideFormatFromContent(true);
    const QByteArray format = reader.format();
    if (format.isEmpty())
        return {};
    if (format == "jpeg" || format == "jpg") {
        if (!jpegIsComplete(file) || !file.seek(0))
            return {};
        reader.setDevice(nullptr);
        reader.setDevice(&file);
        reader.setFormat(format);
    }
    QImage image;
    if (!reader.read(&image) || image.isNull())
        return {};
    // One format for painting, whatever the file held.
    return image.convertToFormat(image.hasAlphaChannel() ? QImage::Format_ARGB32_Premultiplied
                                                         : QImage::Format_RGB32);
}

} // namespace qv
