/*
 * Builds a poster's window regions by cutting pixel rectangles near the pointer out of a full
 * region, and works out the modifiers held during a key press.
 */
#include "core/WindowShape.h"

#include "core/Rounding.h"

namespace qv
{

Qt::KeyboardModifiers heldModifiersWithKey(int key, Qt::KeyboardModifiers modifiers)
{
    Qt::KeyboardModifiers held = heldModifiers(modifiers);
    if (key == Qt::Key_Shift)
        held |= Qt::ShiftModifier;
    else if (key == Qt::Key_Control)
        held |= Qt::ControlModifier;
    else if (key == Qt::Key_Alt)
        held |= Qt::AltModifier;
    return held;
}

QRegion fullWindowRegion(float widthTwips, float heightTwips, TwipsPerPixel tpp)
{
    // At 15 twips per pixel, 1500 twips make 100 pixels; each side stops at 32767.
    return rectRegion(0, 0, twipsToPixels(widthTwips, tpp.x), twipsToPixels(heightTwips, tpp.y));
}

QRegion pointerHoleShape(const QRegion &full, QPointF pointer)
{
    const double x = pointer.x(), y = pointer.y();
    // Pointer (10, 20) removes the single pixel (11, 21), leaving the pointer's own pixel in the
    // region.
    const QRegion hole = rectRegion(toIntegerClamped<int>(x + 1.0), toIntegerClamped<int>(y + 1.0),
                                    toIntegerClamped<int>(x + 2.0), toIntegerClamped<int>(y + 2.0));
    return full.subtracted(hole);
}

QRegion dragHoleShape(const QRegion &full, QPointF pointer)
{
    const double x = pointer.x(), y = pointer.y();
    const QRegion hole = rectRegion(toIntegerClamped<int>(x), toIntegerClamped<int>(y),
                                    toIntegerClamped<int>(x + 2.0), toIntegerClamped<int>(y + 2.0));
    // In a window 11 pixels wide, pointer x 10 removes column 10 and adds column 11.
    return full.xored(hole);
}

} // namespace qv
