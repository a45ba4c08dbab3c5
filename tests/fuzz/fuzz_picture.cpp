// Bytes as a picture file through the program's loader: Qt's image readers
// (every installed plugin may be asked, since the format is decided by the
// content) and the loader's own size and completeness checks. A picture that
// the loader's own walk found complete opens the same with other data after it.
#include "FuzzSupport.h"

#include "picture/PictureLoader.h"

#include <QImage>

namespace
{

// Small enough that no input makes the fuzzer run out of memory or time.
const qv::PictureLimits Limits{64 * 1024 * 1024};

bool walkedByTheLoader(const QByteArray &bytes)
{
    return bytes.startsWith("\xFF\xD8") || bytes.startsWith("\x89PNG") || bytes.startsWith("GIF8") ||
           bytes.startsWith("BM");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString path = fuzz::scratchPath(QStringLiteral("picture"));
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    fuzz::writeFile(path, bytes);
    const qv::LoadedPicture picture = qv::loadPicture(path, Limits);
    if (picture.opened() != !picture.image.isNull())
        fuzz::broken("a picture opened without pixels, or was refused with them");
    if (!picture.opened())
        return 0;
    const QImage &image = picture.image;
    if (image.width() <= 0 || image.height() <= 0 || image.constBits() == nullptr)
        fuzz::broken("a picture that opened has no pixels");
    if (image.width() > Limits.maxSide || image.height() > Limits.maxSide)
        fuzz::broken("a picture larger than a window opened");
    // Turned upright as its orientation requires, and checked at that size.
    if (picture.size != image.size())
        fuzz::broken("a picture opened at another size than the one its limits were checked at");
    if (image.format() != QImage::Format_RGB32 && image.format() != QImage::Format_ARGB32_Premultiplied)
        fuzz::broken("a picture opened in a format that is not painted directly");
    if (walkedByTheLoader(bytes)) {
        // As a phone keeps a video after its photo.
        static const char After[] = "\xFF\xD9\xFF\xDA\x00\x08junk\x00\x00\x00\x18"
                                    "ftypmp42";
        fuzz::writeFile(path, bytes + QByteArray(After, sizeof After - 1));
        const qv::LoadedPicture followed = qv::loadPicture(path, Limits);
        if (!followed.opened() || followed.image.size() != image.size())
            fuzz::broken("a whole picture did not open the same with data after it");
    }
    return 0;
}
