#pragma once

#include <QRect>

namespace qv
{

// What the transparency dialog changes: a window's constant opacity, and
// the mark that says the window is translucent.
class OpacityTarget
{
public:
    virtual quint8 opacity() const = 0;
    virtual void setOpacity(quint8 opacity) = 0;
    // Marks translucency as chosen, without switching it.
    virtual void markTranslucent() = 0;
    // Where the window stands, frame included, for the dialog to open on the
    // same screen.
    virtual QRect placeOnScreen() const = 0;

protected:
    ~OpacityTarget() = default;
};

} // namespace qv
