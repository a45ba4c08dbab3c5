/*
 * Reports a failed save on stderr first, so the line is out before the optional message box waits
 * for the user.
 */
#include "ui/Prompts.h"

#include "resources/UiText.h"

#include <cstdio>

namespace qv
{

void reportStoreFailure(Prompts &prompts, const QString &error, bool tellUser)
{
    std::fprintf(stderr, "quillmere-veilpane: the posters could not be saved: %s\n", qUtf8Printable(error));
    std::fflush(stderr);
    if (tellUser)
        prompts.critical(nullptr, text::storeNotSaved(error), text::storeNotSavedTitle());
}

} // namespace qv
