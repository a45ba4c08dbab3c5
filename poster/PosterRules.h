#pragma once

#include "winsvc/Twips.h"
#include "winsvc/WindowServices.h"

#include <QRect>
#include <QRegion>

#include <Qt>

// The rules behind a poster's event handlers, as plain functions.
namespace qv::rules
{

// Modifier state as the handlers see it: 1 Shift, 2 Ctrl, 4 Alt.
inline constexpr int ShiftMask = 1;
inline constexpr int CtrlMask = 2;
inline constexpr int AltMask = 4;
int shiftState(Qt::KeyboardModifiers modifiers);
// A key press: a modifier key counts as held while it goes down.
int shiftStateForKey(int key, Qt::KeyboardModifiers modifiers);

// Buttons: 1 left, 2 right, 4 middle; other buttons get their own bits.
inline constexpr int LeftButton = 1;
inline constexpr int RightButton = 2;
inline constexpr int MiddleButton = 4;
int buttonCode(Qt::MouseButton button);

// Pointer buttons on the picture count while translucency is not marked, or
// with Ctrl alone held.
inline bool pictureButtonPasses(int shift, bool translucencyMarked)
{
    return shift == CtrlMask || !translucencyMarked;
}

// A rectangle region given by left, top, right, bottom; right and bottom are
// exclusive.
inline QRegion rectRegion(int left, int top, int right, int bottom)
{
    return QRegion(QRect(left, top, right - left, bottom - top));
}

// The whole window, from its size in twips.
QRegion fullWindowRegion(float widthTwips, float heightTwips, TwipsPerPixel tpp);

// The pointer hole: the pixel diagonally below right of the pointer's.
QRegion pointerHoleShape(const QRegion &full, float x, float y);
// The drag hole: the 2 x 2 pixels whose top left one is the pointer's, taken
// out by exclusive or (a part past the window's edge is added instead).
QRegion dragHoleShape(const QRegion &full, float x, float y);

// Placement code (0 on top, 1 on the desktop, 2 free) to stacking state.
Stacking stackingFor(quint8 zpos);

} // namespace qv::rules
