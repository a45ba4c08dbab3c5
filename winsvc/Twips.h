#pragma once

#include "winsvc/Convert.h"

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

// Twips to whole pixels, rounded to the nearest, ties to even.
inline int twipsToPixels(double twips, double twipsPerPixel)
{
    return toIntegerClamped<int>(twips / twipsPerPixel);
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
