#pragma once

#include "core/ScreenPlace.h"

#include <QPointF>
#include <QRect>
#include <QString>

// The rectangle of a region capture, as plain functions of the screen's
// description. The user drags in Qt's logical pixels, while the picture is
// made of the screen's device pixels under the poster that will be placed
// there, so that nothing is lost on a scaled screen.
namespace qv
{

// The rectangle that a drag from pressed to released selects on the screen
// (logical pixels, global). The pointer sits at the corners of pixels, so
// each corner is rounded down. The rectangle is clipped to the screen, and
// empty when the drag did not cover a whole pixel.
QRect draggedRect(QPointF pressed, QPointF released, const QRect &screen);

// The device pixels covered by a window at logical, as Qt places it on the
// screen: relative to the screen's top left corner (pixel 0, 0 of the
// screen's picture), with the corner and the size each scaled by the
// screen's ratio and rounded.
QRect devicePixelsOf(const QRect &logical, const ScreenArea &screen);

// The text shown beside the pointer while dragging: the picture's size in
// pixels.
QString capturedSizeText(QSize devicePixels);

} // namespace qv
