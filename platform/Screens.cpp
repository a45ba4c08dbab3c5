/*
 * Asks Qt afresh on each call for the screens' geometry and for the primary screen's logical DPI,
 * keeping nothing between calls.
 */
#include "platform/Screens.h"

#include <QGuiApplication>
#include <QScreen>

namespace qv
{

QList<ScreenArea> currentScreens()
{
    QList<ScreenArea> screens;
    const QScreen *primary = QGuiApplication::primaryScreen();
    auto add = [&screens](const QScreen *screen) {
        screens.append({screen->geometry(), screen->availableGeometry(), screen->devicePixelRatio()});
    };
    if (primary)
        add(primary);
    for (const QScreen *screen : QGuiApplication::screens()) {
        if (screen != primary)
            add(screen);
    }
    return screens;
}

TwipsPerPixel screenTwipsPerPixel()
{
    const QScreen *screen = QGuiApplication::primaryScreen();
    // A DPI of zero or less also takes the default, so the division below never meets zero.
    if (!screen || screen->logicalDotsPerInchX() <= 0 || screen->logicalDotsPerInchY() <= 0)
        return {};
    // An inch is 1440 twips, so 96 DPI gives 1440 / 96 = 15.
    return {1440.0 / screen->logicalDotsPerInchX(), 1440.0 / screen->logicalDotsPerInchY()};
}

} // namespace qv
