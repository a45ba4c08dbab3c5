/*
 * Supplies a null portal, so callers must test the pointer before using it.
 */
#include "platform/ScreenshotPortal.h"

namespace qv
{

std::unique_ptr<ScreenshotPortal> createScreenshotPortal()
{
    return nullptr;
}

} // namespace qv
