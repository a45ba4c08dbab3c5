/*
 * Blends a block of source into dest pixel by pixel, with one constant alpha for the whole block.
 */
#include "winsvc/AlphaBlend.h"

#include <QImage>

namespace qv
{

namespace
{
// Rounds to nearest: src 200, dst 100, a 128 gives 38427 / 255 = 150. At a = 0 the result is
// exactly dst, at 255 exactly src.
inline int mix(int src, int dst, int a)
{
    return (src * a + dst * (255 - a) + 127) / 255;
}
} // namespace

bool AlphaBlend(QImage &dest, int x, int y, int w, int h, const QImage &source, int sx, int sy, quint32 blend)
{
    // Only bits 16 to 23 may be set: 0x00800000 gives a = 128, 0x01800000 is refused with dest
    // untouched.
    if (dest.isNull() || source.isNull() || (blend & 0xFF00FFFFu) != 0)
        return false;
    const int a = int((blend >> 16) & 0xFF);
    if (dest.format() != QImage::Format_RGB32 && dest.format() != QImage::Format_ARGB32)
        dest = dest.convertToFormat(QImage::Format_RGB32);
    const QImage src =
        source.format() == QImage::Format_RGB32 ? source : source.convertToFormat(QImage::Format_RGB32);
    for (int row = 0; row < h; ++row) {
        const int dy = y + row;
        const int syRow = sy + row;
        // Parts outside either image are skipped, not treated as failure.
        if (dy < 0 || dy >= dest.height() || syRow < 0 || syRow >= src.height())
            continue;
        auto *out = reinterpret_cast<QRgb *>(dest.scanLine(dy));
        const auto *in = reinterpret_cast<const QRgb *>(src.constScanLine(syRow));
        for (int col = 0; col < w; ++col) {
            const int dx = x + col;
            const int sxCol = sx + col;
            if (dx < 0 || dx >= dest.width() || sxCol < 0 || sxCol >= src.width())
                continue;
            const QRgb s = in[sxCol];
            const QRgb d = out[dx];
            // qRgb sets alpha to 255, so pixels written to an ARGB32 dest become opaque.
            out[dx] =
                qRgb(mix(qRed(s), qRed(d), a), mix(qGreen(s), qGreen(d), a), mix(qBlue(s), qBlue(d), a));
        }
    }
    return true;
}

} // namespace qv
