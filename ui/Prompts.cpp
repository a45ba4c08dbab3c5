/*
 * Gives two prompts defaults that answer as if the user had declined, and reports failed saves.
 */
#include "ui/Prompts.h"

#include "core/Log.h"
#include "resources/UiText.h"

#include <cstdio>

namespace qv
{

std::optional<ChosenSaveFile> Prompts::saveFile(QWidget *, const SaveFileRequest &)
{
    return std::nullopt;
}

bool Prompts::question(QWidget *, const QString &, const QString &)
{
    return false;
}

void reportStoreFailure(Prompts &prompts, const QString &error, bool tellUser)
{
    // Logged first, so the line does not wait for the message box to close.
    qCWarning(lcProgram, "the posters could not be saved: %s", qUtf8Printable(error));
    if (tellUser)
        prompts.critical(nullptr, text::storeNotSaved(error), text::storeNotSavedTitle());
}

} // namespace qv
