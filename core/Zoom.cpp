/*
 * Works out zoom steps, picture sizes, window positions and scaling filters as plain calculations
 * that keep no state between calls. Both fit checks take the picture's size from zoomedSize and
 * then add the edge unscaled, so they round alike.
 */
#include "core/Zoom.h"

#include "core/Rounding.h"

#include <algorithm>
#include <cmath>
#include <iterator>

namespace qv
{

namespace
{
// Beyond twice the size, each pixel is drawn as a square.
constexpr int LargestSmoothZoom = 200;

int zoomedSide(int side, int percent)
{
    // Multiplying in double keeps a large side from overflowing int. The minimum matters for tiny
    // pictures: 3 pixels at 5 % give 0.15, which rounds to 0.
    return std::max(1, toIntegerClamped<int>(double(side) * percent / 100.0));
}
} // namespace

int zoomedIn(int percent)
{
    const auto next = std::upper_bound(std::begin(ZoomSteps), std::end(ZoomSteps), percent);
    return next == std::end(ZoomSteps) ? percent : *next;
}

int zoomedOut(int percent)
{
    // Finds the first step not below percent, so the one before it is strictly smaller: 60 finds
    // 67 and gives 50, 100 gives 90.
    const auto at = std::lower_bound(std::begin(ZoomSteps), std::end(ZoomSteps), percent);
    return at == std::begin(ZoomSteps) ? percent : *std::prev(at);
}

QSize zoomedSize(QSize picture, int percent)
{
    return {zoomedSide(picture.width(), percent), zoomedSide(picture.height(), percent)};
}

int fittingZoom(QSize picture, QSize edge, QSize available)
{
    for (int percent = ActualSize; percent > SmallestZoom; --percent) {
        const QSize window = zoomedSize(picture, percent) + edge;
        if (window.width() <= available.width() && window.height() <= available.height())
            return percent;
    }
    return SmallestZoom;
}

bool zoomFits(QSize picture, QSize edge, int percent, int largestSide)
{
    const QSize window = zoomedSize(picture, percent) + edge;
    return window.width() <= largestSide && window.height() <= largestSide;
}

QPoint anchoredTopLeft(QPoint topLeft, QPointF pointer, QSize oldShown, QSize newShown)
{
    auto along = [](int corner, double at, int oldSide, int newSide) {
        const double scale = oldSide > 0 ? double(newSide) / oldSide : 1.0;
        // With corner 100, pointer 150 and a side growing from 200 to 400, the distance of 50
        // doubles and the corner moves to 50.
        return toIntegerClamped<int>(at - (at - corner) * scale);
    };
    return {along(topLeft.x(), pointer.x(), oldShown.width(), newShown.width()),
            along(topLeft.y(), pointer.y(), oldShown.height(), newShown.height())};
}

ZoomFilter zoomFilter(int percent)
{
    if (percent < ActualSize)
        return ZoomFilter::AreaAverage;
    if (percent == ActualSize)
        return ZoomFilter::Exact;
    return percent <= LargestSmoothZoom ? ZoomFilter::Smooth : ZoomFilter::Squares;
}

ZoomFilter zoomFilter(QSize source, QSize shown)
{
    if (shown == source)
        return ZoomFilter::Exact;
    // One shrunken side is enough for averaging, even if the other grows.
    if (shown.width() < source.width() || shown.height() < source.height())
        return ZoomFilter::AreaAverage;
    const bool twiceAtMost = shown.width() <= 2 * source.width() && shown.height() <= 2 * source.height();
    return twiceAtMost ? ZoomFilter::Smooth : ZoomFilter::Squares;
}

} // namespace qv
