#pragma once

#include "core/ScreenPlace.h"

#include <QPointF>
#include <QRect>
#include <QString>

// The rectangle a region capture takes, as plain functions of the screen's
// description. The user drags in Qt's logical pixels; the picture is the
// screen's device pixels under the poster that will stand there, so that
// nothing is lost on a scaled screen.
namespace qv
{

// The rectangle a drag from pressed to released chooses on the screen
// (logical pixels, global): the pointer stands at the corners of pixels, so
// each corner is a point rounded down; the rectangle is within the screen,
// and empty when the drag did not move a whole pixel.
QRect draggedRect(QPointF pressed, QPointF released, const QRect &screen);

// The device pixels a window standing on logical covers, as Qt places it on
// the screen: from the screen's top left corner (the screen picture's pixel
// 0, 0), the corner and the size each scaled by the screen's ratio and
// rounded.
QRect devicePixelsOf(const QRect &logical, const ScreenArea &screen);

// What the overlay shows beside the pointer while dragging: the picture's
// size in pixels.
QString capturedSizeText(QSize devicePixels);

} // namespace qv
