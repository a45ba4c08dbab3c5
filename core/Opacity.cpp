/*
 * Converts opacities to percents and back, steps them for the wheel, and blends one picture over
 * another. The wheel goes through both conversions, so an opacity it changes lands on a whole
 * percent. The preview is a copy of the desktop that drawAtOpacity() blends the window into, pixel
 * by pixel.
 */
#include "core/Opacity.h"

#include "core/Rounding.h"

#include <algorithm>

namespace qv
{

qint32 percentFromOpacity(quint8 opacity)
{
    return toIntegerClamped<qint32>(static_cast<double>(opacity) / 2.55);
}

quint8 opacityFromPercent(qint32 percent)
{
    return toIntegerClamped<quint8>(static_cast<double>(percent) * 2.55);
}

quint8 opacityAfterWheel(quint8 opacity, qint32 notches)
{
    if (notches == 0)
        return opacity;
    // More notches than the scale has steps make no further difference.
    constexpr qint32 acrossTheScale = WheelHighestPercent / WheelStepPercent + 1;
    // Bounding the steps to 21 either way keeps the multiplication below from overflowing on a
    // huge notch count.
    const qint32 steps = std::clamp(notches, -acrossTheScale, acrossTheScale);
    const qint32 percent = std::clamp(percentFromOpacity(opacity) + steps * WheelStepPercent,
                                      WheelLowestPercent, WheelHighestPercent);
    const quint8 after = opacityFromPercent(percent);
    // The lower bound can lift a small opacity: 13 shows as 5 %, one notch down is clamped to 10
    // %, which is 26, so 13 is returned instead.
    if ((steps > 0 && after < opacity) || (steps < 0 && after > opacity))
        return opacity;
    return after;
}

namespace
{
inline int mix(int src, int dst, int a)
{
    // Adding 127 rounds to nearest: 200 over 100 at opacity 128 is (25600 + 12700 + 127) / 255 =
    // 150.
    return (src * a + dst * (255 - a) + 127) / 255;
}
} // namespace

void drawAtOpacity(QImage &dest, QPoint at, const QImage &source, const QRect &sourceArea, quint8 opacity)
{
    if (dest.isNull() || source.isNull())
        return;
    const int a = opacity;
    if (dest.format() != QImage::Format_RGB32 && dest.format() != QImage::Format_ARGB32)
        dest = dest.convertToFormat(QImage::Format_RGB32);
    // RGB32 carries no alpha, so the source's own transparency plays no part in the blend.
    const QImage src =
        source.format() == QImage::Format_RGB32 ? source : source.convertToFormat(QImage::Format_RGB32);
    for (int row = 0; row < sourceArea.height(); ++row) {
        const int dy = at.y() + row;
        const int syRow = sourceArea.y() + row;
        if (dy < 0 || dy >= dest.height() || syRow < 0 || syRow >= src.height())
            continue;
        // src holds its own reference to the pixels, so if both pictures share data, scanLine()
        // detaches dest and the reads still see unblended values.
        auto *out = reinterpret_cast<QRgb *>(dest.scanLine(dy));
        const auto *in = reinterpret_cast<const QRgb *>(src.constScanLine(syRow));
        for (int col = 0; col < sourceArea.width(); ++col) {
            const int dx = at.x() + col;
            const int sxCol = sourceArea.x() + col;
            if (dx < 0 || dx >= dest.width() || sxCol < 0 || sxCol >= src.width())
                continue;
            const QRgb s = in[sxCol];
            const QRgb d = out[dx];
            out[dx] =
                qRgb(mix(qRed(s), qRed(d), a), mix(qGreen(s), qGreen(d), a), mix(qBlue(s), qBlue(d), a));
        }
    }
}

QImage opacityPreview(const QImage &desktop, const QImage &window, QSize sourceArea, quint8 opacity)
{
    QImage preview = desktop.convertToFormat(QImage::Format_RGB32);
    drawAtOpacity(preview, QPoint(0, 0), window, QRect(QPoint(0, 0), sourceArea), opacity);
    return preview;
}

} // namespace qv
