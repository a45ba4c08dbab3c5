#pragma once

#include <QtGlobal>

class QImage;

namespace qv
{

// A blend function in one value: the operation in the lowest byte (0, source
// over), flags 0, the constant source alpha in the third byte and the alpha
// format (0: no per-pixel alpha) in the highest.
inline constexpr quint32 blendFunction(quint8 alpha)
{
    return quint32(alpha) * 0x10000u;
}

// Blends the w x h pixels of source at (sx, sy) over dest at (x, y) with the
// constant alpha of blend: dest = source * a/255 + dest * (255 - a)/255 per
// colour channel, rounded. Parts outside either image are left out. Returns
// false for a blend function it does not support or a null image.
bool AlphaBlend(QImage &dest, int x, int y, int w, int h, const QImage &source, int sx, int sy,
                quint32 blend);

} // namespace qv
