#include "winsvc/WindowServices.h"

namespace qv
{

// Builds without a native window-system layer keep the state only.
std::unique_ptr<WindowServices> createWindowServices()
{
    return std::make_unique<WindowServices>();
}

} // namespace qv
