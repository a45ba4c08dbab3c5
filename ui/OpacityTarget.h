#pragma once

#include <QRect>

namespace qv
{

// What the transparency dialog changes: a poster's opacity, and the flag
// that marks translucency as chosen.
class OpacityTarget
{
public:
    virtual quint8 opacity() const = 0;
    virtual void setOpacity(quint8 opacity) = 0;
    // Marks translucency as chosen, without switching it.
    virtual void markTranslucent() = 0;
    // The window's geometry including its frame, so that the dialog opens
    // on the same screen.
    virtual QRect placeOnScreen() const = 0;

protected:
    ~OpacityTarget() = default;
};

} // namespace qv
