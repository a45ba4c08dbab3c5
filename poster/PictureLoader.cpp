#include "poster/PictureLoader.h"

#include <QFile>
#include <QImageReader>

#include <algorithm>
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
    // Walk back from the end in blocks: the first of the two markers met
    // decides. A complete file usually ends in its end-of-image marker.
    constexpr qint64 Block = 64 * 1024;
    qint64 end = file.size();
    char next = 0; // the byte after the block, for a marker across blocks
    bool haveNext = false;
    while (end > 0) {
        const qint64 start = std::max<qint64>(0, end - Block);
        if (!file.seek(start))
            return false;
        const QByteArray block = file.read(end - start);
        if (block.size() != end - start)
            return false;
        for (qsizetype i = block.size() - 1; i >= 0; --i) {
            const bool last = i == block.size() - 1;
            if (block[i] != '\xFF' || (last && !haveNext))
                continue;
            const char marker = last ? next : block[i + 1];
            if (marker == '\xD9')
                return true;
            if (marker == '\xDA')
                return false;
        }
        next = block[0];
        haveNext = true;
        end = start;
    }
    return false;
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

QImage loadArtwork(const QString &path, const char *format)
{
    QImageReader reader(path, format);
    reader.setAutoDetectImageFormat(false);
    return reader.read();
}

} // namespace qv
