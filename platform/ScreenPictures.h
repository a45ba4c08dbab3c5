#pragma once

#include "core/ScreenPlace.h"

#include <QImage>
#include <QList>
#include <QString>

namespace qv
{

// One screen as a capture froze it: where it stands (Qt's logical pixels)
// and its picture in the window system's device pixels, from the screen's
// top left corner.
struct ScreenPicture {
    ScreenArea area;
    QImage picture;
};

// What a grab of the screens gives: every screen's picture, the primary
// screen first, or why there is none.
struct ScreenPictures {
    QList<ScreenPicture> screens;
    QString error;
    bool ok() const { return error.isEmpty() && !screens.isEmpty(); }
};

} // namespace qv
