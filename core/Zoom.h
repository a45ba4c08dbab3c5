#pragma once

#include <QPoint>
#include <QPointF>
#include <QSize>

// A poster's zoom: the steps that + and - move through, the fit to a
// screen, the picture's size at a zoom, the point that stays under the
// pointer, and how the picture is scaled at each zoom. All in percent and
// pixels.
namespace qv
{

inline constexpr int SmallestZoom = 5;
inline constexpr int ActualSize = 100;
inline constexpr int LargestZoom = 800;

// The steps, smallest first.
inline constexpr int ZoomSteps[] = {5,   10,  15,  20,  25,  33,  50,  67,  75,  90, 100,
                                    110, 125, 150, 175, 200, 250, 300, 400, 600, 800};

// The next step above or below percent, which need not be a step itself;
// percent unchanged at either end.
int zoomedIn(int percent);
int zoomedOut(int percent);

// A picture's size at percent: each side scaled and rounded to the nearest
// pixel (ties to even), and at least one pixel.
QSize zoomedSize(QSize picture, int percent);

// The largest whole percent of at most 100 at which the picture, with edge
// pixels added to each side for the window's strip, fits in available; the
// smallest zoom when none fits.
int fittingZoom(QSize picture, QSize edge, QSize available);

// Whether a picture at percent, with its edge, still fits in a window of at
// most largestSide pixels per side.
bool zoomFits(QSize picture, QSize edge, int percent, int largestSide);

// The new position of the window's top left corner when its picture changes
// from oldShown to newShown pixels, so that the picture's point under
// pointer (both in screen pixels) stays under it.
QPoint anchoredTopLeft(QPoint topLeft, QPointF pointer, QSize oldShown, QSize newShown);

// How the picture's pixels are scaled to the window's at a zoom.
enum class ZoomFilter {
    AreaAverage, // smaller: each pixel is the average of the area it covers
    Exact,       // pixel for pixel
    Smooth,      // up to twice the size: interpolated between neighbours
    Squares,     // larger: each pixel is drawn as a square
};
ZoomFilter zoomFilter(int percent);
// The same for source pixels shown at shown pixels: a picture with more
// pixels than it shows (a captured screen's device pixels) is shrunk at
// 100 %.
ZoomFilter zoomFilter(QSize source, QSize shown);

} // namespace qv
