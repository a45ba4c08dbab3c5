/*
 * Switches a window between layered and opaque by replacing its whole extended style through the
 * window services.
 */
#include "winsvc/mLayeredWindow.h"

#include "winsvc/WindowServices.h"

namespace mLayeredWindow
{

qint32 MakeLayered(qv::WindowServices &services, QWidget *window)
{
    return services.setExtendedStyle(window, qv::WS_EX_LAYERED);
}

qint32 MakeOpaque(qv::WindowServices &services, QWidget *window)
{
    // Has to come before the style is cleared, since an unlayered window refuses an alpha; a
    // stored 128 would otherwise return with the next MakeLayered.
    services.setLayeredAlpha(window, 255);
    return services.setExtendedStyle(window, 0);
}

} // namespace mLayeredWindow
