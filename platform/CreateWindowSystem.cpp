/*
 * Picks the X11 window system when it is built in and Qt runs on xcb, otherwise the plain Qt one.
 */
#include "platform/QtWindowSystem.h"

#ifdef QV_WITH_X11
#include "platform/x11/X11WindowSystem.h"

#include <QGuiApplication>
#endif

namespace qv
{

std::unique_ptr<WindowSystem> createWindowSystem()
{
#ifdef QV_WITH_X11
    if (QGuiApplication::platformName() == QLatin1String("xcb"))
        return std::make_unique<X11WindowSystem>();
#endif
    return std::make_unique<QtWindowSystem>();
}

} // namespace qv
