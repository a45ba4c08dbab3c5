#pragma once

#include "core/WindowShape.h"

#include <Qt>

#include <optional>

// The keys that move pictures into and out of a poster, as one table. Each
// key pressed with exactly its modifiers (Shift, Ctrl, Alt as
// heldModifiers() reports them) runs its command.
namespace qv
{

enum class PictureCommand {
    Paste,        // opens the clipboard's picture in a new poster
    Copy,         // copies the poster's picture to the clipboard
    SaveAs,       // saves the poster's picture to a file the user names
    ReopenClosed, // reopens the poster closed last in this run
};

struct PictureKey {
    int key;
    Qt::KeyboardModifiers modifiers;
    PictureCommand command;
};

inline constexpr PictureKey PictureKeys[] = {
    {Qt::Key_V, Qt::ControlModifier, PictureCommand::Paste},
    {Qt::Key_C, Qt::ControlModifier, PictureCommand::Copy},
    {Qt::Key_S, Qt::ControlModifier, PictureCommand::SaveAs},
    {Qt::Key_T, Qt::ControlModifier | Qt::ShiftModifier, PictureCommand::ReopenClosed},
};

// The command for a key pressed with these modifiers, if any.
inline std::optional<PictureCommand> pictureCommandForKey(int key, Qt::KeyboardModifiers modifiers)
{
    for (const PictureKey &row : PictureKeys) {
        if (row.key == key && heldModifiers(modifiers) == row.modifiers)
            return row.command;
    }
    return std::nullopt;
}

} // namespace qv
