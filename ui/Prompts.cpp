#include "ui/Prompts.h"

#include "core/Log.h"
#include "resources/UiText.h"

#include <cstdio>

namespace qv
{

void reportStoreFailure(Prompts &prompts, const QString &error, bool tellUser)
{
    qCWarning(lcProgram, "the posters could not be saved: %s", qUtf8Printable(error));
    if (tellUser)
        prompts.critical(nullptr, text::storeNotSaved(error), text::storeNotSavedTitle());
}

} // namespace qv
