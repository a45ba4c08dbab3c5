#include "picture/PictureLoader.h"

#include "picture/PictureStructure.h"
#include "resources/UiText.h"

#include <QFile>
#include <QImageReader>

#include <algorithm>
#include <climits>
#include <filesystem>
#include <system_error>

#if __has_include(<unistd.h>)
#include <unistd.h>
#endif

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

constexpr qint64 MB = 1024 * 1024;

// This machine's physical memory in bytes; 0 when it cannot be known.
qint64 physicalMemory()
{
#if defined(_SC_PHYS_PAGES) && defined(_SC_PAGESIZE)
    const long pages = sysconf(_SC_PHYS_PAGES);
    const long pageSize = sysconf(_SC_PAGESIZE);
    if (pages > 0 && pageSize > 0)
        return qint64(pages) * pageSize;
#endif
    return 0;
}

// The formats the loader opens, and who finds a picture whose data ends
// early: the loader's own walk of the structure, or (none) the format's
// reader, which refuses such a file itself (tests/unit/tst_pictures.cpp cuts
// a file of each). Anything else is refused: the XBM reader, for one, shows a
// cut file with the rest blank.
struct FormatRule {
    const char *name;
    bool (*isComplete)(QIODevice &);
};
constexpr FormatRule Formats[] = {
    {"jpeg", structure::isCompleteJpeg},
    {"png", structure::isCompletePng},
    {"gif", structure::isCompleteGif},
    {"bmp", structure::isCompleteBmp},
    {"tiff", nullptr},
    {"webp", nullptr},
    {"ico", nullptr},
    {"cur", nullptr},
    {"icns", nullptr},
    {"pbm", nullptr},
    {"pgm", nullptr},
    {"ppm", nullptr},
    {"wbmp", nullptr},
    {"xpm", nullptr},
};

const FormatRule *formatRule(const QByteArray &format)
{
    const auto *rule = std::find_if(std::begin(Formats), std::end(Formats),
                                    [&format](const FormatRule &r) { return format == r.name; });
    return rule == std::end(Formats) ? nullptr : rule;
}

bool isPaintingFormat(QImage::Format format)
{
    return format == QImage::Format_RGB32 || format == QImage::Format_ARGB32_Premultiplied;
}

// The memory a picture of this size takes when read: decoded (32 bits a
// pixel when the reader does not say how), and its copy in the painting
// format unless it is decoded in that format.
qint64 bytesToRead(QSize size, QImage::Format decoded)
{
    const qint64 width = size.width(), height = size.height();
    const int bits = decoded == QImage::Format_Invalid ? 32 : QImage::toPixelFormat(decoded).bitsPerPixel();
    qint64 bytes = (width * bits + 31) / 32 * 4 * height;
    if (!isPaintingFormat(decoded))
        bytes += width * 4 * height;
    return bytes;
}

// Refuses a picture of a known size with a side beyond a window or that
// needs more memory than the limit.
PictureRefusal checkSize(LoadedPicture &picture, QSize size, QImage::Format decoded)
{
    if (!size.isValid())
        return PictureRefusal::None; // the reader does not tell before decoding
    picture.size = size;
    if (size.width() > picture.limits.maxSide || size.height() > picture.limits.maxSide)
        return PictureRefusal::BeyondWindow;
    picture.bytesNeeded = bytesToRead(size, decoded);
    if (picture.bytesNeeded > picture.limits.memoryBytes)
        return PictureRefusal::TooLarge;
    return PictureRefusal::None;
}

} // namespace

PictureLimits PictureLimits::forThisMachine()
{
    const qint64 memory = physicalMemory();
    return PictureLimits{memory > 0 ? memory / 4 : 1024 * MB};
}

QString LoadedPicture::message() const
{
    return refusal == PictureRefusal::TooLarge ? text::pictureTooLarge() : text::openFailed();
}

QString LoadedPicture::detail(const QString &path) const
{
    if (refusal == PictureRefusal::BeyondWindow)
        return QStringLiteral("%1: %2 x %3 pixels: a window is at most %4 pixels wide and high")
            .arg(path)
            .arg(size.width())
            .arg(size.height())
            .arg(limits.maxSide);
    if (refusal == PictureRefusal::TooLarge)
        return QStringLiteral(
                   "%1: the picture is too large to open: %2 x %3 pixels need %4 MB, more than the "
                   "%5 MB one picture may take on this machine")
            .arg(path)
            .arg(size.width())
            .arg(size.height())
            .arg((bytesNeeded + MB - 1) / MB)
            .arg(limits.memoryBytes / MB);
    return {};
}

LoadedPicture loadPicture(const QString &path, const PictureLimits &limits)
{
    LoadedPicture picture;
    picture.limits = limits;
    const auto refuse = [&picture](PictureRefusal why) {
        picture.refusal = why;
        return picture;
    };
    if (!fileLength(path).value_or(0))
        return refuse(PictureRefusal::Unreadable);
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return refuse(PictureRefusal::Unreadable);

    // The format from the first bytes; then the walk, before a reader reads
    // further (the JPEG reader looks for its next marker to the end of the
    // file); then the size from the header, before anything is decoded.
    const FormatRule *rule = formatRule(QImageReader::imageFormat(&file));
    if (!rule)
        return refuse(PictureRefusal::Unreadable);
    if (rule->isComplete && !rule->isComplete(file))
        return refuse(PictureRefusal::Incomplete);
    if (!file.seek(0))
        return refuse(PictureRefusal::Unreadable);
    {
        QImageReader header(&file, rule->name);
        header.setAutoDetectImageFormat(false);
        if (const PictureRefusal why = checkSize(picture, header.size(), header.imageFormat());
            why != PictureRefusal::None)
            return refuse(why);
    }
    if (!file.seek(0))
        return refuse(PictureRefusal::Unreadable);
    QImageReader reader(&file, rule->name);
    reader.setAutoDetectImageFormat(false);
    // Qt's own limit (128 MB by default) would refuse large photos; it stays
    // as a backstop for readers that do not tell the size beforehand.
    QImageReader::setAllocationLimit(int(std::clamp<qint64>((limits.memoryBytes + MB - 1) / MB, 1, INT_MAX)));
    QImage image;
    if (!reader.read(&image) || image.isNull())
        return refuse(PictureRefusal::Unreadable);
    if (const PictureRefusal why = checkSize(picture, image.size(), image.format());
        why != PictureRefusal::None)
        return refuse(why);
    // One format for painting, whatever the file held; converted in place
    // where the formats allow.
    const QImage::Format painting =
        image.hasAlphaChannel() ? QImage::Format_ARGB32_Premultiplied : QImage::Format_RGB32;
    picture.image = std::move(image).convertToFormat(painting);
    if (picture.image.isNull())
        return refuse(PictureRefusal::Unreadable);
    picture.refusal = PictureRefusal::None;
    return picture;
}

QImage loadArtwork(const QString &path, const char *format)
{
    QImageReader reader(path, format);
    reader.setAutoDetectImageFormat(false);
    return reader.read();
}

} // namespace qv
