#pragma once

#include "core/Rounding.h"

#include <algorithm>
#include <cmath>

// Window positions and sizes are kept in twips, 1/1440 inch; pictures and
// window regions are in pixels. Twips per pixel = 1440 / the screen's logical
// DPI: 15 at 96 DPI.
namespace qv
{

struct TwipsPerPixel {
    double x = 15.0;
    double y = 15.0;
};

// Window coordinates and sizes are 16-bit on X11. Within that range, a
// window's far edge (position + size) cannot overflow an int either.
inline constexpr int MinWindowCoordinate = -32768;
inline constexpr int MaxWindowCoordinate = 32767;

// Converts twips to whole pixels, rounded to nearest, ties to even, and
// clamped to the window coordinate range however large the stored value.
inline int twipsToPixels(double twips, double twipsPerPixel)
{
    return std::clamp(toIntegerClamped<int>(twips / twipsPerPixel), MinWindowCoordinate, MaxWindowCoordinate);
}

// The twips value to report for a window edge: the value last set, as long
// as the window is still where that value puts it; otherwise the twips of
// its current position. The position is in logical pixels and may be
// fractional, since the window system reports device pixels,
// devicePixelRatio of them per logical pixel. Qt rounds a logical position
// to device pixels, so a position within half a device pixel of the one the
// value gives counts as unchanged.
inline float reportedTwips(float lastSet, double pixel, double twipsPerPixel, double devicePixelRatio = 1.0)
{
    const double ratio = devicePixelRatio > 0.0 ? devicePixelRatio : 1.0;
    if (std::abs(pixel - twipsToPixels(lastSet, twipsPerPixel)) * ratio <= 0.5 + 1e-6)
        return lastSet;
    return static_cast<float>(pixel * twipsPerPixel);
}

} // namespace qv
