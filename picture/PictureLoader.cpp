#include "picture/PictureLoader.h"

#include "picture/JpegDecoder.h"
#include "picture/PictureStructure.h"
#include "resources/UiText.h"

#include <QFile>
#include <QImageReader>
#include <QTransform>

#include <algorithm>
#include <climits>
#include <cstring>
#include <filesystem>
#include <system_error>
#include <type_traits>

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

// The formats the loader opens, each with the check that detects a file
// whose data ends early. The check is null where the format's reader refuses
// such a file itself (tests/unit/tst_pictures.cpp truncates a file of each).
// Other formats are refused: the XBM reader, for example, shows a truncated
// file with the rest left blank.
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

bool rotatesBy90(QImageIOHandler::Transformations transformation)
{
    return transformation.testFlag(QImageIOHandler::TransformationRotate90);
}

// The size a picture is shown at: its stored size, transposed when its
// orientation rotates it by 90 degrees.
QSize shownSize(QSize stored, QImageIOHandler::Transformations transformation)
{
    return rotatesBy90(transformation) ? stored.transposed() : stored;
}

// The most memory a picture of this stored size needs while it is read: the
// decoded picture (32 bits a pixel when the reader does not say), a second
// copy when it is rotated by 90 degrees, made before the first is freed (the
// reader mirrors in place, and 180 degrees is two mirrors), then its copy in
// the painting format unless it is decoded in that format.
qint64 bytesToRead(QSize stored, QImage::Format decoded, QImageIOHandler::Transformations transformation)
{
    const int bits = decoded == QImage::Format_Invalid ? 32 : QImage::toPixelFormat(decoded).bitsPerPixel();
    const auto bytesOf = [bits](QSize size) {
        return (qint64(size.width()) * bits + 31) / 32 * 4 * size.height();
    };
    const QSize shown = shownSize(stored, transformation);
    const qint64 read = bytesOf(stored);
    const qint64 turned = rotatesBy90(transformation) ? bytesOf(shown) : 0;
    const qint64 painting = isPaintingFormat(decoded) ? 0 : qint64(shown.width()) * 4 * shown.height();
    return std::max(read + turned, (turned ? turned : read) + painting);
}

// Turns the picture as the file stores it into the picture as the camera was
// held: mirrored and flipped first, then rotated by 90 degrees, as Qt's
// reader does.
QImage upright(QImage stored, QImageIOHandler::Transformations transformation)
{
    if (transformation == QImageIOHandler::TransformationNone)
        return stored;
    if (transformation == QImageIOHandler::TransformationRotate270)
        return stored.transformed(QTransform().rotate(270));
    QImage turned = std::move(stored).mirrored(transformation.testFlag(QImageIOHandler::TransformationMirror),
                                               transformation.testFlag(QImageIOHandler::TransformationFlip));
    if (transformation.testFlag(QImageIOHandler::TransformationRotate90))
        turned = turned.transformed(QTransform().rotate(90));
    return turned;
}

// The format a reader says it decodes into. Qt's JPEG reader returns an
// uninitialised value when it gives up on a damaged header, so anything that
// is not one of Qt's formats counts as none.
QImage::Format storedFormat(QImageReader &reader)
{
    const QImage::Format said = reader.imageFormat();
    std::underlying_type_t<QImage::Format> value = 0;
    std::memcpy(&value, &said, sizeof value);
    return value > QImage::Format_Invalid && value < QImage::NImageFormats
               ? static_cast<QImage::Format>(value)
               : QImage::Format_Invalid;
}

// Refuses a picture of known stored size whose shown size has a side longer
// than a window can be, or that needs more memory than the limits leave.
PictureRefusal checkSize(LoadedPicture &picture, QSize stored, QImage::Format decoded,
                         QImageIOHandler::Transformations transformation)
{
    if (!stored.isValid())
        return PictureRefusal::None; // the reader cannot know before decoding
    picture.size = shownSize(stored, transformation);
    if (picture.size.width() > picture.limits.maxSide || picture.size.height() > picture.limits.maxSide)
        return PictureRefusal::BeyondWindow;
    picture.bytesNeeded = bytesToRead(stored, decoded, transformation);
    picture.room = picture.limits.roomFor(picture.size, picture.bytesNeeded);
    return picture.room.fits() ? PictureRefusal::None : PictureRefusal::TooLarge;
}

// What a picture's header says before anything is decoded.
struct PictureHeader {
    // A photo is shown as the camera was held: its orientation (EXIF in a
    // JPEG, the TIFF tag) says how to turn and mirror it. An orientation the
    // reader cannot parse leaves it as stored.
    QImageIOHandler::Transformations transformation;
    QImage::Format format = QImage::Format_Invalid; // the format it decodes into
    QSize size;                                     // as stored; invalid when the reader cannot know
};

PictureHeader readHeader(QIODevice &file, const char *format)
{
    QImageReader reader(&file, format);
    reader.setAutoDetectImageFormat(false);
    return {reader.transformation(), storedFormat(reader), reader.size()};
}

// A decoded picture turned upright, and the transformation that turned it.
struct UprightPicture {
    QImage image;
    QImageIOHandler::Transformations transformation;
};

// Reads the picture with Qt's reader, which turns it upright itself.
std::optional<UprightPicture> readWithQt(QIODevice &file, const char *format, const PictureLimits &limits)
{
    if (!file.seek(0))
        return std::nullopt;
    QImageReader reader(&file, format);
    reader.setAutoDetectImageFormat(false);
    reader.setAutoTransform(true);
    // Qt's own limit (128 MB by default) would refuse large photos; it stays
    // as a backstop for readers that do not report the size beforehand.
    QImageReader::setAllocationLimit(int(std::clamp<qint64>((limits.memoryBytes + MB - 1) / MB, 1, INT_MAX)));
    QImage image;
    if (!reader.read(&image) || image.isNull())
        return std::nullopt;
    return UprightPicture{std::move(image), reader.transformation()};
}

// Decodes the picture from the file's start and turns it upright; nothing
// when it cannot be read.
std::optional<UprightPicture> decodeUpright(QIODevice &file, const char *format, const PictureHeader &header,
                                            const PictureLimits &limits, const DecodeProgress &progress)
{
    // A colour JPEG is decoded by libjpeg-turbo straight into the painting
    // format Qt's reader would decode it into, so it needs only the memory
    // checked already, and it is turned upright here. A grey one (which Qt
    // decodes in a quarter of the memory) and anything libjpeg-turbo cannot
    // decode whole are left to Qt's reader. libjpeg-turbo reads only files,
    // through descriptors of its own.
    auto *jpegFile = qobject_cast<QFile *>(&file);
    const bool fast = jpegFile && qstrcmp(format, "jpeg") == 0 && header.format == QImage::Format_RGB32;
    const bool shownAsDecoded = header.transformation == QImageIOHandler::TransformationNone;
    if (std::optional<QImage> decoded =
            fast ? decodeJpeg(*jpegFile, shownAsDecoded ? progress : DecodeProgress{}) : std::nullopt)
        return UprightPicture{upright(std::move(*decoded), header.transformation), header.transformation};
    return readWithQt(file, format, limits);
}

// Converts the picture to the one format posters paint, whatever the file
// held; in place where the formats allow.
QImage inPaintingFormat(QImage image)
{
    const QImage::Format painting =
        image.hasAlphaChannel() ? QImage::Format_ARGB32_Premultiplied : QImage::Format_RGB32;
    return std::move(image).convertToFormat(painting);
}

qint64 megabytes(qint64 bytes)
{
    return (bytes + MB - 1) / MB;
}

} // namespace

MemoryRoom PictureLimits::roomFor(QSize shown, qint64 pictureBytes, const QImage &decoded) const
{
    return room ? room(shown, pictureBytes, decoded) : MemoryRoom{pictureBytes, memoryBytes};
}

QString LoadedPicture::message() const
{
    return refusal == PictureRefusal::TooLarge
               ? text::pictureTooLarge(limits.memoryBytes / MB, room.left / MB)
               : text::openFailed();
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
        return QStringLiteral("%1: the picture is too large to open: %2 x %3 pixels need %4 MB, and %5 MB "
                              "are left of the %6 MB the posters' pictures may take in all")
            .arg(path)
            .arg(size.width())
            .arg(size.height())
            .arg(megabytes(room.needed))
            .arg(room.left / MB)
            .arg(limits.memoryBytes / MB);
    return {};
}

LoadedPicture loadPicture(const QString &path, const PictureLimits &limits, const DecodeProgress &progress)
{
    QFile file(path);
    if (!fileLength(path).value_or(0) || !file.open(QIODevice::ReadOnly)) {
        LoadedPicture picture;
        picture.limits = limits;
        picture.refusal = PictureRefusal::Unreadable;
        return picture;
    }
    return loadPicture(file, limits, progress);
}

LoadedPicture loadPicture(QIODevice &file, const PictureLimits &limits, const DecodeProgress &progress)
{
    LoadedPicture picture;
    picture.limits = limits;
    const auto refuse = [&picture](PictureRefusal why) {
        picture.refusal = why;
        return picture;
    };

    // The format is detected from the first bytes. The structure is walked
    // before a reader reads further (the JPEG reader searches for its next
    // marker up to the end of the file), and the size is checked before
    // anything is decoded.
    const FormatRule *rule = formatRule(QImageReader::imageFormat(&file));
    if (!rule)
        return refuse(PictureRefusal::Unreadable);
    if (rule->isComplete && !rule->isComplete(file))
        return refuse(PictureRefusal::Incomplete);
    if (!file.seek(0))
        return refuse(PictureRefusal::Unreadable);
    const PictureHeader header = readHeader(file, rule->name);
    if (const PictureRefusal why = checkSize(picture, header.size, header.format, header.transformation);
        why != PictureRefusal::None)
        return refuse(why);
    if (!file.seek(0))
        return refuse(PictureRefusal::Unreadable);
    std::optional<UprightPicture> decoded = decodeUpright(file, rule->name, header, limits, progress);
    if (!decoded)
        return refuse(PictureRefusal::Unreadable);
    // The decoded picture is upright: turned back, it has the stored size.
    const QSize stored = shownSize(decoded->image.size(), decoded->transformation);
    if (const PictureRefusal why =
            checkSize(picture, stored, decoded->image.format(), decoded->transformation);
        why != PictureRefusal::None)
        return refuse(why);
    picture.image = inPaintingFormat(std::move(decoded->image));
    if (picture.image.isNull())
        return refuse(PictureRefusal::Unreadable);
    picture.refusal = PictureRefusal::None;
    return picture;
}

QList<QByteArray> readablePictureFormats()
{
    QList<QByteArray> names;
    for (const QByteArray &name : QImageReader::supportedImageFormats()) {
        // Qt also lists "jpg" and "tif", names that detecting the format from
        // the content never returns.
        const QByteArray format = name == "jpg"   ? QByteArray("jpeg")
                                  : name == "tif" ? QByteArray("tiff")
                                                  : name;
        if (formatRule(format))
            names << name;
    }
    return names;
}

QImage loadArtwork(const QString &path, const char *format)
{
    QImageReader reader(path, format);
    reader.setAutoDetectImageFormat(false);
    return reader.read();
}

} // namespace qv
