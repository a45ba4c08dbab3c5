/*
 * Sorts and clips a drag's corners into a logical rectangle, then maps such a rectangle to device
 * pixels relative to its screen.
 */
#include "core/CaptureArea.h"

#include <algorithm>
#include <cmath>

namespace qv
{

namespace
{
int corner(double at, int low, int high)
{
    // Floor before the cast, which alone would round -0.5 up to 0 instead of down to -1.
    return std::clamp(int(std::floor(at)), low, high);
}
} // namespace

QRect draggedRect(QPointF pressed, QPointF released, const QRect &screen)
{
    // One past the last pixel, unlike QRect::right(), so a corner clamped here keeps the last
    // column.
    const int right = screen.x() + screen.width();
    const int bottom = screen.y() + screen.height();
    const int x0 = corner(std::min(pressed.x(), released.x()), screen.x(), right);
    const int x1 = corner(std::max(pressed.x(), released.x()), screen.x(), right);
    const int y0 = corner(std::min(pressed.y(), released.y()), screen.y(), bottom);
    const int y1 = corner(std::max(pressed.y(), released.y()), screen.y(), bottom);
    return {x0, y0, x1 - x0, y1 - y0};
}

QRect devicePixelsOf(const QRect &logical, const ScreenArea &screen)
{
    // At ratio 1.5, offset 3 and width 3 both become 5, ending at 10, though 6 scales to 9.
    const double ratio = screen.devicePixelRatio;
    const QPoint from = logical.topLeft() - screen.geometry.topLeft();
    // Scale as Qt scales a window's position and size: QPoint and QSize
    // multiplied by a factor, each rounded with qRound.
    return {qRound(from.x() * ratio), qRound(from.y() * ratio), qRound(logical.width() * ratio),
            qRound(logical.height() * ratio)};
}

QString capturedSizeText(QSize devicePixels)
{
    return QStringLiteral("%1 \u00d7 %2").arg(devicePixels.width()).arg(devicePixels.height());
}

} // namespace qv
