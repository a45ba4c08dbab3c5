#pragma once

#include "core/Twips.h"

#include <QPointF>
#include <QRect>
#include <QRegion>

#include <Qt>

// The shapes of a poster's window (in pixels, from the window's top left
// corner) and the input rules behind them, as plain functions.
namespace qv
{

// A rectangle region given by left, top, right, bottom; right and bottom are
// exclusive.
inline QRegion rectRegion(int left, int top, int right, int bottom)
{
    return QRegion(QRect(left, top, right - left, bottom - top));
}

// The whole window, from its size in twips.
QRegion fullWindowRegion(float widthTwips, float heightTwips, TwipsPerPixel tpp);

// The pointer hole: the pixel diagonally below and right of the pointer's.
QRegion pointerHoleShape(const QRegion &full, QPointF pointer);
// The drag hole: the 2 x 2 pixels whose top left pixel is the pointer's,
// cut out by exclusive or (so a part past the window's edge is added
// instead).
QRegion dragHoleShape(const QRegion &full, QPointF pointer);

// The modifiers the poster's input rules look at: Shift, Ctrl and Alt.
inline Qt::KeyboardModifiers heldModifiers(Qt::KeyboardModifiers modifiers)
{
    return modifiers & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier);
}

// The same for a key press, where a modifier key counts as held while it is
// pressed.
Qt::KeyboardModifiers heldModifiersWithKey(int key, Qt::KeyboardModifiers modifiers);

// Pointer buttons on a poster's picture count while translucency is off, or
// with Ctrl alone held: a translucent poster passes clicks through to
// whatever is beneath it.
inline bool pictureButtonPasses(Qt::KeyboardModifiers modifiers, bool translucent)
{
    return heldModifiers(modifiers) == Qt::ControlModifier || !translucent;
}

// The keys that open a poster's menu: the Menu key and Shift+F10, with or
// without Ctrl. Unlike the buttons they also work on a translucent poster,
// which passes only clicks through to whatever is beneath it.
inline bool opensMenuFromKeyboard(int key, Qt::KeyboardModifiers modifiers)
{
    const Qt::KeyboardModifiers held = heldModifiers(modifiers) & ~Qt::ControlModifier;
    return (key == Qt::Key_Menu && held == Qt::NoModifier) ||
           (key == Qt::Key_F10 && held == Qt::ShiftModifier);
}

} // namespace qv
