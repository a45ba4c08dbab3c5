/*
 * Turns Qt's modifiers and buttons, window sizes and placement codes into the values a poster's
 * handlers work with. The functions keep no state. A caller makes the full region first and passes
 * it to a hole function, which returns a changed copy; setting it on the window is left to the
 * caller.
 */
#include "poster/PosterRules.h"

#include "winsvc/Convert.h"

namespace qv::rules
{

int shiftState(Qt::KeyboardModifiers modifiers)
{
    int state = 0;
    if (modifiers & Qt::ShiftModifier)
        state |= ShiftMask;
    if (modifiers & Qt::ControlModifier)
        state |= CtrlMask;
    if (modifiers & Qt::AltModifier)
        state |= AltMask;
    return state;
}

int shiftStateForKey(int key, Qt::KeyboardModifiers modifiers)
{
    int state = shiftState(modifiers);
    // Ctrl going down gives 2 even when modifiers does not hold it yet, and Picture1_KeyDown
    // compares for exactly that.
    if (key == Qt::Key_Shift)
        state |= ShiftMask;
    else if (key == Qt::Key_Control)
        state |= CtrlMask;
    else if (key == Qt::Key_Alt)
        state |= AltMask;
    return state;
}

int buttonCode(Qt::MouseButton button)
{
    switch (button) {
    case Qt::LeftButton:
        return LeftButton;
    case Qt::RightButton:
        return RightButton;
    case Qt::MiddleButton:
        return MiddleButton;
    default:
        // Qt's back button, 8, becomes 16, clear of the codes above.
        return static_cast<int>(button) << 1;
    }
}

QRegion fullWindowRegion(float widthTwips, float heightTwips, TwipsPerPixel tpp)
{
    return rectRegion(0, 0, twipsToPixels(widthTwips, tpp.x), twipsToPixels(heightTwips, tpp.y));
}

QRegion pointerHoleShape(const QRegion &full, float x, float y)
{
    // A pointer at 10, 20 gives the single pixel 11, 21.
    const QRegion hole = rectRegion(toIntegerClamped<int>(x + 1.0), toIntegerClamped<int>(y + 1.0),
                                    toIntegerClamped<int>(x + 2.0), toIntegerClamped<int>(y + 2.0));
    return full.subtracted(hole);
}

QRegion dragHoleShape(const QRegion &full, float x, float y)
{
    // In a window 100 pixels wide, x = 99 takes out column 99 and adds column 100.
    const QRegion hole = rectRegion(toIntegerClamped<int>(x), toIntegerClamped<int>(y),
                                    toIntegerClamped<int>(x + 2.0), toIntegerClamped<int>(y + 2.0));
    return full.xored(hole);
}

Stacking stackingFor(quint8 zpos)
{
    switch (zpos) {
    case 0:
        return Stacking::Topmost;
    case 1:
        return Stacking::Bottom;
    default:
        return Stacking::NotTopmost;
    }
}

} // namespace qv::rules
