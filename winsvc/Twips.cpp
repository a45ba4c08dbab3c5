/*
 * Converts the primary screen's logical DPI to twips per pixel, so 144 DPI gives 10; without a
 * usable DPI the 15 x 15 defaults stand.
 */
#include "winsvc/Twips.h"

#include <QGuiApplication>
#include <QScreen>

namespace qv
{

TwipsPerPixel screenTwipsPerPixel()
{
    const QScreen *screen = QGuiApplication::primaryScreen();
    if (!screen || screen->logicalDotsPerInchX() <= 0 || screen->logicalDotsPerInchY() <= 0)
        return {};
    return {1440.0 / screen->logicalDotsPerInchX(), 1440.0 / screen->logicalDotsPerInchY()};
}

} // namespace qv
