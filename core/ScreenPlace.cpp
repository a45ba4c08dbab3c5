/*
 * Converts points between device and logical pixels and finds places for windows, menus and
 * dialogs on a list of screens. The conversions rest on deviceArea() and pick one screen whose
 * scale applies. The window functions compare rectangles with the screens' geometry directly, so
 * both must use the same coordinates. Nothing is stored between calls: callers pass the current
 * screens each time, and an empty list has a defined result throughout.
 */
#include "core/ScreenPlace.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace qv
{

QRectF deviceArea(const ScreenArea &screen)
{
    // Only the size is scaled, the origin is kept: a 1920x1080 screen at (1920, 0) with ratio 2
    // covers x from 1920 up to 5760.
    const QRect &g = screen.geometry;
    return {QPointF(g.topLeft()), QSizeF(g.size()) * screen.devicePixelRatio};
}

namespace
{
// Whether the rectangle contains the point, excluding its right and bottom
// edges.
bool holds(const QRectF &r, QPointF p)
{
    // With the far edges left out, a point on the border between two adjoining screens belongs to
    // just one of them.
    return p.x() >= r.left() && p.x() < r.right() && p.y() >= r.top() && p.y() < r.bottom();
}

// How far a point lies outside a rectangle (0 inside), squared.
double squaredDistance(QPointF p, const QRectF &r)
{
    // A point exactly on the right edge has distance 0 although holds() rejects it, so the
    // nearest-screen search still finds that screen.
    const double dx = p.x() < r.left() ? r.left() - p.x() : (p.x() >= r.right() ? p.x() - r.right() : 0.0);
    const double dy = p.y() < r.top() ? r.top() - p.y() : (p.y() >= r.bottom() ? p.y() - r.bottom() : 0.0);
    return dx * dx + dy * dy;
}

// Moves the window along one axis by the least distance onto the range
// [start, start + length): inside it when the window fits, covering it when
// it does not.
int ontoStretch(int place, int size, int start, int length)
{
    // The bounds swap roles when the window is too large, which keeps low <= high as std::clamp
    // requires. On a range of 0 to 1000, size 300 allows places 0 to 700, and size 1200 allows
    // -200 to 0.
    const int low = size <= length ? start : start + length - size;
    const int high = size <= length ? start + length - size : start;
    return std::clamp(place, low, high);
}

qint64 area(const QRect &r)
{
    // The product is taken in 64 bits, and the empty intersection of a window with a screen it
    // misses counts as 0.
    return r.isEmpty() ? 0 : qint64(r.width()) * qint64(r.height());
}
} // namespace

qsizetype screenAtDevicePoint(QPointF device, const QList<ScreenArea> &screens)
{
    // A screen containing the point wins, the first in the list if several do. Only then does the
    // nearest one count, and -1 is left for an empty list.
    for (qsizetype i = 0; i < screens.size(); ++i) {
        if (holds(deviceArea(screens[i]), device))
            return i;
    }
    qsizetype best = -1;
    double bestDistance = std::numeric_limits<double>::infinity();
    for (qsizetype i = 0; i < screens.size(); ++i) {
        const double d = squaredDistance(device, deviceArea(screens[i]));
        if (d < bestDistance) {
            bestDistance = d;
            best = i;
        }
    }
    return best;
}

QPointF deviceToLogical(QPointF device, const QList<ScreenArea> &screens)
{
    const qsizetype i = screenAtDevicePoint(device, screens);
    // A ratio of zero or less cannot be divided by, so the point is returned unscaled, as it is
    // without screens.
    if (i < 0 || screens[i].devicePixelRatio <= 0.0)
        return device;
    const QPointF origin(screens[i].geometry.topLeft());
    // The offset from the screen's origin is what scales: at origin 1920 and ratio 2, device x
    // 2920 becomes 1920 + 1000 / 2 = 2420.
    return origin + (device - origin) / screens[i].devicePixelRatio;
}

QPointF logicalToDevice(QPointF logical, const QList<ScreenArea> &screens)
{
    // The screen that counts is the one whose device area contains the
    // result, so try each screen's scale and keep the first whose area
    // contains the scaled point.
    for (const ScreenArea &screen : screens) {
        const QPointF origin(screen.geometry.topLeft());
        const QPointF device = origin + (logical - origin) * screen.devicePixelRatio;
        if (holds(deviceArea(screen), device))
            return device;
    }
    // Outside every screen, scale by the nearest screen in logical pixels.
    qsizetype best = -1;
    double bestDistance = std::numeric_limits<double>::infinity();
    for (qsizetype i = 0; i < screens.size(); ++i) {
        const double d = squaredDistance(logical, QRectF(screens[i].geometry));
        if (d < bestDistance) {
            bestDistance = d;
            best = i;
        }
    }
    if (best < 0)
        return logical;
    const QPointF origin(screens[best].geometry.topLeft());
    return origin + (logical - origin) * screens[best].devicePixelRatio;
}

double devicePixelRatioAt(QPointF device, const QList<ScreenArea> &screens)
{
    const qsizetype i = screenAtDevicePoint(device, screens);
    return i < 0 || screens[i].devicePixelRatio <= 0.0 ? 1.0 : screens[i].devicePixelRatio;
}

qsizetype screenHoldingQuarter(const QRect &window, const QList<ScreenArea> &screens)
{
    // An empty window counts as one pixel. With an area of 0 the test below would hold for the
    // first screen wherever the window was.
    const QRect w = window.isEmpty() ? QRect(window.topLeft(), QSize(1, 1)) : window;
    const qint64 whole = area(w);
    for (qsizetype i = 0; i < screens.size(); ++i) {
        // Multiplying avoids the rounding of an integer division: a 100x100 window needs 2500
        // pixels on one screen, and 2499 are too few. Parts on different screens are not added up.
        if (4 * area(w.intersected(screens[i].geometry)) >= whole)
            return i;
    }
    return -1;
}

QPoint keptOnScreen(const QRect &window, const QList<ScreenArea> &screens)
{
    // A window that is visible enough is left exactly where it is, even if it partly hangs over an
    // edge.
    if (screens.isEmpty() || screenHoldingQuarter(window, screens) >= 0)
        return window.topLeft();
    const QSize size = window.size().expandedTo(QSize(1, 1));
    QPoint best = window.topLeft();
    double bestDistance = std::numeric_limits<double>::infinity();
    for (const ScreenArea &screen : screens) {
        const QRect a = screen.available.isEmpty() ? screen.geometry : screen.available;
        if (a.isEmpty())
            continue;
        // The candidate is the nearest place on this screen: a 400x300 window at (5000, 100) goes
        // to (1520, 100) on an available area of 1920x1040 at (0, 0). The screen needing the
        // shortest move wins.
        const QPoint to(ontoStretch(window.x(), size.width(), a.x(), a.width()),
                        ontoStretch(window.y(), size.height(), a.y(), a.height()));
        const double dx = double(to.x()) - window.x();
        const double dy = double(to.y()) - window.y();
        const double d = dx * dx + dy * dy;
        if (d < bestDistance) {
            bestDistance = d;
            best = to;
        }
    }
    return best;
}

qsizetype screenShowingMost(const QRect &window, const QList<ScreenArea> &screens)
{
    const QRect w = window.isEmpty() ? QRect(window.topLeft(), QSize(1, 1)) : window;
    qsizetype most = -1;
    qint64 mostArea = 0;
    for (qsizetype i = 0; i < screens.size(); ++i) {
        // Requiring more than the best so far skips screens that show nothing and gives ties to
        // the earlier screen.
        if (const qint64 shown = area(w & screens[i].geometry); shown > mostArea) {
            most = i;
            mostArea = shown;
        }
    }
    if (most >= 0 || screens.isEmpty())
        return most;
    // No screen shows any of the window, so the one nearest to its centre is taken.
    const QPoint centre = w.center();
    double nearest = std::numeric_limits<double>::infinity();
    for (qsizetype i = 0; i < screens.size(); ++i) {
        const QRect &g = screens[i].geometry;
        // An empty geometry has right() below left(), so the upper bound is raised to keep
        // std::clamp's bounds in order.
        const double dx =
            double(std::clamp(centre.x(), g.left(), std::max(g.left(), g.right()))) - centre.x();
        const double dy = double(std::clamp(centre.y(), g.top(), std::max(g.top(), g.bottom()))) - centre.y();
        if (const double d = dx * dx + dy * dy; d < nearest) {
            nearest = d;
            most = i;
        }
    }
    return most;
}

QPoint centredOnScreenOf(const QRect &owner, QSize size, const QList<ScreenArea> &screens)
{
    const qsizetype i = screenShowingMost(owner, screens);
    // Without screens the size is centred over the owner itself.
    QRect a = owner;
    if (i >= 0)
        a = screens[i].available.isEmpty() ? screens[i].geometry : screens[i].available;
    // Something too large for the area starts at its left or top edge, so its top left corner
    // stays visible. A width of 400 in 1920 starts 760 from the left.
    const int x = size.width() >= a.width() ? a.left() : a.left() + (a.width() - size.width()) / 2;
    const int y = size.height() >= a.height() ? a.top() : a.top() + (a.height() - size.height()) / 2;
    return {x, y};
}

QPoint keyboardMenuPoint(const QRect &window, const QList<ScreenArea> &screens)
{
    constexpr int inset = 8;
    // If no screen shows any of the window, the point is taken from the whole window.
    QRect shown = window;
    qint64 shownArea = 0;
    for (const ScreenArea &screen : screens) {
        const QRect part = window & screen.geometry;
        if (const qint64 partArea = area(part); partArea > shownArea) {
            shown = part;
            shownArea = partArea;
        }
    }
    // The inset shrinks for a small visible part so that the point stays inside it: a width of 5
    // allows 4, not 8.
    return {shown.left() + std::clamp(shown.width() - 1, 0, inset),
            shown.top() + std::clamp(shown.height() - 1, 0, inset)};
}

} // namespace qv
