#pragma once

#include "core/ScreenPlace.h"
#include "core/Twips.h"

namespace qv
{

// The screens Qt knows now, the primary one first.
QList<ScreenArea> currentScreens();

// The primary screen's twips per pixel (15 x 15 when there is no screen).
TwipsPerPixel screenTwipsPerPixel();

} // namespace qv
