#pragma once

#include <Qt>

#include <QSet>

#include <optional>

// The keys a poster responds to besides its menu keys, as one table. Each
// key, pressed without Ctrl or Alt, runs a view command. Shift and the
// keypad are ignored, so that "+" works on every keyboard.
namespace qv
{

enum class ViewCommand {
    ZoomIn,
    ZoomOut,
    ActualSize,
    Fit,
    TurnAnticlockwise,
    TurnClockwise,
    FlipLeftToRight,
    FlipTopToBottom,
    ClickThrough,
    HideAll,
    KeyList,
};

struct ViewKey {
    int key;
    ViewCommand command;
};

inline constexpr ViewKey ViewKeys[] = {
    {Qt::Key_Plus, ViewCommand::ZoomIn},
    {Qt::Key_Equal, ViewCommand::ZoomIn},
    {Qt::Key_Minus, ViewCommand::ZoomOut},
    {Qt::Key_0, ViewCommand::ActualSize},
    {Qt::Key_F, ViewCommand::Fit},
    {Qt::Key_1, ViewCommand::TurnAnticlockwise},
    {Qt::Key_2, ViewCommand::TurnClockwise},
    {Qt::Key_3, ViewCommand::FlipLeftToRight},
    {Qt::Key_4, ViewCommand::FlipTopToBottom},
    {Qt::Key_T, ViewCommand::ClickThrough},
    {Qt::Key_H, ViewCommand::HideAll},
    {Qt::Key_F1, ViewCommand::KeyList},
};

// The command for a key pressed with these modifiers, if any.
inline std::optional<ViewCommand> viewCommandForKey(int key, Qt::KeyboardModifiers modifiers)
{
    if (modifiers & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier))
        return std::nullopt;
    for (const ViewKey &row : ViewKeys) {
        if (row.key == key)
            return row.command;
    }
    return std::nullopt;
}

// Whether Ctrl alone is held, from every key held down (as key codes) and
// the codes that are a Ctrl key: a click-through poster takes input only
// then, so Ctrl+Shift or Ctrl with a letter still passes clicks through.
template <typename Code> bool controlAloneHeld(const QSet<Code> &held, const QSet<Code> &controlKeys)
{
    if (held.isEmpty())
        return false;
    for (const Code code : held) {
        if (!controlKeys.contains(code))
            return false;
    }
    return true;
}

} // namespace qv
