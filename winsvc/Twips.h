#pragma once

#include "winsvc/Convert.h"

#include <algorithm>

// Window positions and sizes are kept in twips, 1/1440 inch; pictures and
// window regions are in pixels. Twips per pixel = 1440 / the screen's logical
// DPI: 15 at 96 DPI.
namespace qv
{

struct TwipsPerPixel {
    double x = 15.0;
    double y = 15.0;
};

// The primary screen's twips per pixel (15 x 15 when there is no screen).
TwipsPerPixel screenTwipsPerPixel();

// Window coordinates and sizes are 16-bit on X11; kept within that range a
// window's far edge (place + size) never overflows an int either.
inline constexpr int MinWindowCoordinate = -32768;
inline constexpr int MaxWindowCoordinate = 32767;

// Twips to whole pixels, rounded to the nearest, ties to even, and held
// within the window coordinate range, however large the stored value.
inline int twipsToPixels(double twips, double twipsPerPixel)
{
    return std::clamp(toIntegerClamped<int>(twips / twipsPerPixel), MinWindowCoordinate, MaxWindowCoordinate);
}

// The twips value to report for a window edge: the value last set, as long as
// the window still stands on the pixel it gave; otherwise the pixel's twips.
inline float reportedTwips(float lastSet, int pixel, double twipsPerPixel)
{
    if (twipsToPixels(lastSet, twipsPerPixel) == pixel)
        return lastSet;
    return static_cast<float>(pixel * twipsPerPixel);
}

} // namespace qv
