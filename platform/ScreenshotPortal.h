#pragma once

#include "platform/ScreenPictures.h"

#include <QImage>
#include <QString>

#include <functional>
#include <memory>

namespace qv
{

// The desktop portal's screenshot (org.freedesktop.portal.Screenshot on the
// session bus), for sessions where the program cannot read the screens
// itself: in a Wayland session, XWayland's root window holds only the X
// windows.
class ScreenshotPortal
{
public:
    virtual ~ScreenshotPortal() = default;
    // Asks for a picture of the whole desktop, without a dialog where the
    // portal allows it. done gets the picture, or the reason there is none
    // (no portal answers, the user or the portal refused, the picture could
    // not be read). done is called from the event loop, at most once.
    virtual void take(std::function<void(const QImage &desktop, const QString &error)> done) = 0;
};

// The portal on the session bus; null where the program is built without
// D-Bus.
std::unique_ptr<ScreenshotPortal> createScreenshotPortal();

// Cuts a picture of the whole desktop into the screens' pictures. The
// desktop picture spans the device areas of every screen, at its own scale:
// a coarser one is scaled up, a finer one kept at a higher ratio.
ScreenPictures screensFromDesktop(const QImage &desktop, const QList<ScreenArea> &screens);

} // namespace qv
