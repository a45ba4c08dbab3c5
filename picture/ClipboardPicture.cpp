#include "picture/ClipboardPicture.h"

#include <QBuffer>
#include <QImageReader>
#include <QMimeData>
#include <QUrl>

namespace qv
{

namespace
{
const QString PngType = QStringLiteral("image/png");
const QString QtImageType = QStringLiteral("application/x-qt-image");

// The local files in the list whose content the loader can read as a
// picture.
QStringList pictureFiles(const QList<QUrl> &urls)
{
    const QList<QByteArray> readable = readablePictureFormats();
    QStringList files;
    for (const QUrl &url : urls) {
        if (!url.isLocalFile())
            continue;
        const QString path = url.toLocalFile();
        if (fileLength(path).value_or(0) > 0 && readable.contains(QImageReader::imageFormat(path)))
            files.append(path);
    }
    return files;
}

// The picture types offered, PNG first, then the rest in the clipboard
// owner's order.
QStringList pictureTypes(const QMimeData &data)
{
    const QStringList offered = data.formats();
    QStringList types;
    if (offered.contains(PngType))
        types.append(PngType);
    for (const QString &type : offered) {
        if (type.startsWith(QLatin1String("image/")) && type != PngType)
            types.append(type);
    }
    return types;
}

// An application/x-qt-image picture, treated as a decoded file would be:
// within the limits, in a painting format.
LoadedPicture qtPicture(QImage image, const PictureLimits &limits)
{
    LoadedPicture picture;
    picture.limits = limits;
    picture.size = image.size();
    if (image.isNull()) {
        picture.refusal = PictureRefusal::Unreadable;
        return picture;
    }
    if (image.width() > limits.maxSide || image.height() > limits.maxSide) {
        picture.refusal = PictureRefusal::BeyondWindow;
        return picture;
    }
    const QImage::Format painting =
        image.hasAlphaChannel() ? QImage::Format_ARGB32_Premultiplied : QImage::Format_RGB32;
    picture.bytesNeeded = qint64(image.width()) * 4 * image.height();
    picture.room = limits.roomFor(picture.size, picture.bytesNeeded);
    if (!picture.room.fits()) {
        picture.refusal = PictureRefusal::TooLarge;
        return picture;
    }
    picture.image = std::move(image).convertToFormat(painting);
    picture.refusal = picture.image.isNull() ? PictureRefusal::Unreadable : PictureRefusal::None;
    return picture;
}
} // namespace

ClipboardPicture readClipboardPicture(const QMimeData *data, const PictureLimits &limits)
{
    ClipboardPicture found;
    if (!data)
        return found;
    if (data->hasUrls()) {
        found.files = pictureFiles(data->urls());
        if (!found.files.isEmpty()) {
            found.kind = ClipboardPicture::Kind::Files;
            return found;
        }
    }
    // The first type that holds a picture wins. A picture that is there but
    // does not open is reported, unless another type opens.
    std::optional<ClipboardPicture> refused;
    for (const QString &type : pictureTypes(*data)) {
        QByteArray bytes = data->data(type);
        if (bytes.isEmpty())
            continue;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::ReadOnly);
        LoadedPicture picture = loadPicture(buffer, limits);
        ClipboardPicture candidate;
        candidate.format = type;
        if (!picture.opened()) {
            // Bytes the loader cannot read at all are not a picture.
            if (picture.refusal != PictureRefusal::Unreadable && !refused) {
                candidate.kind = ClipboardPicture::Kind::Refused;
                candidate.picture = std::move(picture);
                refused = std::move(candidate);
            }
            continue;
        }
        candidate.kind = ClipboardPicture::Kind::Picture;
        candidate.picture = std::move(picture);
        if (type == PngType)
            candidate.png = std::move(bytes);
        return candidate;
    }
    if (refused)
        return *refused;
    if (data->hasImage()) {
        LoadedPicture picture = qtPicture(qvariant_cast<QImage>(data->imageData()), limits);
        found.format = QtImageType;
        found.kind = picture.opened()                                ? ClipboardPicture::Kind::Picture
                     : picture.refusal == PictureRefusal::Unreadable ? ClipboardPicture::Kind::Nothing
                                                                     : ClipboardPicture::Kind::Refused;
        found.picture = std::move(picture);
    }
    return found;
}

} // namespace qv
