#pragma once

#include "core/ScreenPlace.h"

#include <QImage>
#include <QList>
#include <QString>

namespace qv
{

// One screen at the moment of a capture: its area (Qt's logical pixels) and
// its picture in device pixels, from the screen's top left corner. The
// area's ratio is the picture's pixels to a logical pixel: the window
// system's, or higher where a compositor gave a finer picture.
struct ScreenPicture {
    ScreenArea area;
    QImage picture;
};

// The result of grabbing the screens: every screen's picture, the primary
// screen first, or the reason there is none.
struct ScreenPictures {
    QList<ScreenPicture> screens;
    QString error;
    bool ok() const { return error.isEmpty() && !screens.isEmpty(); }
};

} // namespace qv
