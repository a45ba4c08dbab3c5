#include "platform/QtWindowSystem.h"

#ifdef QV_WITH_X11
#include "platform/ScreenshotPortal.h"
#include "platform/x11/X11WindowSystem.h"

#include <QGuiApplication>
#endif

namespace qv
{

std::unique_ptr<WindowSystem> createWindowSystem()
{
#ifdef QV_WITH_X11
    if (QGuiApplication::platformName() == QLatin1String("xcb")) {
        auto x11 = std::make_unique<X11WindowSystem>();
        // Under XWayland the root window shows only the X windows, so
        // captures go through the desktop portal.
        if (!qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY") || qgetenv("XDG_SESSION_TYPE") == "wayland")
            x11->setScreenshotPortal(createScreenshotPortal());
        return x11;
    }
#endif
    return std::make_unique<QtWindowSystem>();
}

} // namespace qv
