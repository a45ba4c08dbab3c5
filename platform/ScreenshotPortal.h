#pragma once

#include "platform/ScreenPictures.h"

#include <QImage>
#include <QString>

#include <functional>
#include <memory>

namespace qv
{

// The desktop portal's screenshot (org.freedesktop.portal.Screenshot over
// the session bus), for where the program cannot read the screens itself:
// in a Wayland session XWayland's root window holds only the X windows.
class ScreenshotPortal
{
public:
    virtual ~ScreenshotPortal() = default;
    // Asks for a picture of the whole desktop, without a dialog where the
    // portal allows. done gets it, or why there is none (no portal answers,
    // the user or the portal refused, the picture did not read); it runs
    // from the event loop, at most once.
    virtual void take(std::function<void(const QImage &desktop, const QString &error)> done) = 0;
};

// The portal over the session bus; null where the program has no D-Bus.
std::unique_ptr<ScreenshotPortal> createScreenshotPortal();

// The screens' pictures from a picture of the whole desktop: the desktop
// spans the device areas of every screen, at its own scale.
ScreenPictures screensFromDesktop(const QImage &desktop, const QList<ScreenArea> &screens);

} // namespace qv
