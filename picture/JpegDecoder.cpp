#include "picture/JpegDecoder.h"

#include <QFile>

#ifdef QV_WITH_TURBOJPEG
#include <turbojpeg.h>

#include <climits>
#endif

namespace qv
{

#ifdef QV_WITH_TURBOJPEG

std::optional<QImage> decodeJpeg(QFile &file)
{
    const qint64 length = file.size();
    if (length <= 0 || length > LONG_MAX)
        return std::nullopt;
    // Mapped, not read: a motion photo's video after the picture is never
    // touched, and the pages are read as the decoder reaches them.
    uchar *data = file.map(0, length);
    if (!data)
        return std::nullopt;
    struct Cleanup {
        QFile &file;
        uchar *data;
        tjhandle decoder = nullptr;
        ~Cleanup()
        {
            if (decoder)
                tjDestroy(decoder);
            file.unmap(data);
        }
    } cleanup{file, data};
    cleanup.decoder = tjInitDecompress();
    if (!cleanup.decoder)
        return std::nullopt;
    int width = 0, height = 0, subsampling = 0, colourspace = 0;
    if (tjDecompressHeader3(cleanup.decoder, data, static_cast<unsigned long>(length), &width, &height,
                            &subsampling, &colourspace) != 0)
        return std::nullopt;
    if (colourspace == TJCS_CMYK || colourspace == TJCS_YCCK || width <= 0 || height <= 0)
        return std::nullopt;
    QImage image(width, height, QImage::Format_RGB32);
    if (image.isNull())
        return std::nullopt;
        // 0xffRRGGBB in memory order; TurboJPEG fills the unused byte with 0xff.
#if Q_BYTE_ORDER == Q_LITTLE_ENDIAN
    const int format = TJPF_BGRX;
#else
    const int format = TJPF_XRGB;
#endif
    if (tjDecompress2(cleanup.decoder, data, static_cast<unsigned long>(length), image.bits(), width,
                      int(image.bytesPerLine()), height, format, TJFLAG_STOPONWARNING) != 0)
        return std::nullopt;
    return image;
}

#else

std::optional<QImage> decodeJpeg(QFile &)
{
    return std::nullopt;
}

#endif

} // namespace qv
