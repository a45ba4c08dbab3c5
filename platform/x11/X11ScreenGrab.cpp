// The screens' pictures for a region capture: read from the root window,
// or in a Wayland session from the desktop portal, since XWayland's root
// window holds only the X windows.
#include "platform/Screens.h"
#include "platform/ScreenshotPortal.h"
#include "platform/x11/X11Connection.h"

#include <cstdlib>

namespace qv
{

namespace
{
// The request and the reading of its reply both take the size from here, so the two agree on the
// rounding when a scaled screen has a fractional device size.
QRect deviceRect(const ScreenArea &screen)
{
    const QRectF area = deviceArea(screen);
    return {area.topLeft().toPoint(), QSize(qRound(area.width()), qRound(area.height()))};
}
} // namespace

void X11WindowSystem::setScreenshotPortal(std::unique_ptr<ScreenshotPortal> portal)
{
    m_portal = std::move(portal);
}

void X11WindowSystem::grabScreens(std::function<void(const ScreenPictures &)> done)
{
    const QList<ScreenArea> screens = currentScreens();
    if (m_portal) {
        // The callback owns its copies of the screen list and done, so it uses neither this object
        // nor the locals of this call. done has been moved from here on, hence the return.
        m_portal->take([screens, done = std::move(done)](const QImage &desktop, const QString &error) {
            done(error.isEmpty() ? screensFromDesktop(desktop, screens) : ScreenPictures{{}, error});
        });
        return;
    }
    xcb_connection_t *conn = m_x->conn;
    // The connection is tested first, since the format query needs one. Root pixels in another
    // layout than RGB32 could not be wrapped in a QImage unconverted.
    if (!conn || screens.isEmpty() || !takesRgb32(conn, rootFormat(conn, m_x->root)))
        return WindowSystem::grabScreens(std::move(done));
    // Request every screen before reading the first reply.
    QList<xcb_get_image_cookie_t> cookies;
    for (const ScreenArea &screen : screens) {
        const QRect rect = deviceRect(screen);
        // The plane mask of all ones asks for every bit of each pixel.
        cookies.append(xcb_get_image(conn, XCB_IMAGE_FORMAT_Z_PIXMAP, m_x->root, int16_t(rect.x()),
                                     int16_t(rect.y()), uint16_t(rect.width()), uint16_t(rect.height()),
                                     ~0u));
    }
    ScreenPictures grabbed;
    // Every reply is collected, even after a failure, because xcb would otherwise keep the
    // unclaimed ones queued.
    for (qsizetype i = 0; i < screens.size(); ++i) {
        xcb_generic_error_t *error = nullptr;
        xcb_get_image_reply_t *reply = xcb_get_image_reply(conn, cookies[i], &error);
        const QSize size = deviceRect(screens[i]).size();
        // Four bytes a pixel without row padding: 1920 x 1080 needs 8294400. A shorter reply
        // counts as failed, since the QImage would read past its end.
        const qsizetype bytes = qsizetype(size.width()) * 4 * size.height();
        if (!reply || xcb_get_image_data_length(reply) < bytes) {
            // The first failure is the one reported; its code is 0 when no X error came with it.
            if (grabbed.error.isEmpty())
                grabbed.error =
                    QStringLiteral("the X server did not give the picture of the screen at %1, %2 "
                                   "(error %3)")
                        .arg(screens[i].geometry.x())
                        .arg(screens[i].geometry.y())
                        .arg(error ? int(error->error_code) : 0);
            std::free(reply);
            std::free(error);
            continue;
        }
        // The picture uses the reply's memory, freed with the last copy.
        QImage picture(
            xcb_get_image_data(reply), size.width(), size.height(), size.width() * 4, QImage::Format_RGB32,
            [](void *reply) { std::free(reply); }, reply);
        grabbed.screens.append({screens[i], std::move(picture)});
    }
    // All screens or none: one failure drops the pictures already read, which frees their replies.
    if (!grabbed.error.isEmpty())
        grabbed.screens.clear();
    done(grabbed);
}

} // namespace qv
