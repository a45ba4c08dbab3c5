// Windows the program paints a part at a time. Each part is rendered by the
// program when it is exposed, the visible parts first, and drawn into the
// window; the server keeps no copy of the window beyond what a compositor
// keeps.
#include "platform/PictureBands.h"
#include "platform/x11/X11Connection.h"

#include <QGuiApplication>
#include <QImage>
#include <QScreen>

#include <algorithm>
#include <utility>

namespace qv
{

namespace
{
// How much of the off-screen rest of a window is painted at a time, so that
// input is handled between the parts.
constexpr qint64 RestPixelsAtATime = 1024 * 1024;
constexpr qsizetype PutImageHeaderBytes = 24;
constexpr qsizetype BandBytes = 4 * 1024 * 1024;
// How long parts wait for the window manager to apply the window's new size.
constexpr int ConfigureWaitMs = 250;

// The part of a window at topLeft (device pixels) that lies on a screen, in
// the window's coordinates.
QRegion onScreens(QPoint topLeft, QSize size)
{
    QRegion shown;
    for (const QScreen *screen : QGuiApplication::screens())
        shown += screen->geometry();
    return shown.translated(-topLeft) & QRect(QPoint(0, 0), size);
}

// Splits region into parts: bands of at most bandBytes of pixels.
QList<QRect> partsOf(const QRegion &region, qsizetype bandBytes)
{
    QList<QRect> parts;
    for (const QRect &rect : region) {
        for (const QRect &band : pictureBands(rect.size(), 4, bandBytes))
            parts.append(band.translated(rect.topLeft()));
    }
    return parts;
}

qsizetype bandBytesOf(xcb_connection_t *conn)
{
    const qsizetype requestBytes = qsizetype(xcb_get_maximum_request_length(conn)) * 4 - PutImageHeaderBytes;
    return std::min(requestBytes, BandBytes);
}

// The first rectangles of region, up to about the given number of pixels.
QRegion firstOf(const QRegion &region, qint64 pixels)
{
    QRegion taken;
    for (const QRect &rect : region) {
        if (pixels <= 0)
            break;
        const int rows = int(std::clamp<qint64>(pixels / std::max(1, rect.width()), 1, rect.height()));
        taken += QRect(rect.topLeft(), QSize(rect.width(), rows));
        pixels -= qint64(rows) * rect.width();
    }
    return taken;
}
} // namespace

QSize X11WindowSystem::serverSize(quint32 window) const
{
    QSize size;
    if (auto *geometry = xcb_get_geometry_reply(m_x->conn, xcb_get_geometry(m_x->conn, window), nullptr)) {
        size = QSize(geometry->width, geometry->height);
        std::free(geometry);
    }
    return size;
}

// Exposures and configures of the windows painted in parts repaint them.
void X11WindowSystem::followPaintedWindows()
{
    if (m_x->exposed)
        return;
    m_x->exposed = [this](const QWidget *exposed, const QRect &rect, bool last) {
        auto it = m_x->painted.find(exposed);
        if (it == m_x->painted.end())
            return;
        it->dirty += rect;
        if (last)
            paintParts(exposed, false);
    };
    m_x->resized = [this](const QWidget *configured) {
        auto it = m_x->painted.find(configured);
        if (it == m_x->painted.end())
            return;
        it->awaitingConfigure = false;
        paintParts(configured, false);
    };
}

bool X11WindowSystem::showParts(QWidget *window, QSize deviceSize, WindowParts parts)
{
    const auto id = static_cast<xcb_window_t>(window->internalWinId());
    if (!m_x->conn || id == 0)
        return false;
    forgetWhenDestroyed(window);
    const int depth = rgb32Depth(window);
    if (depth == 0 || window->devicePixelRatio() != 1 || deviceSize.isEmpty()) {
        m_x->forgetPainted(window);
        return false;
    }
    // Release the server's copy of the picture, if it showed one.
    showPicture(window, QImage(), QColor());
    followPaintedWindows();
    Connection::Painted &painted = m_x->painted[window];
    if (painted.id != id) {
        m_x->forgetPainted(window);
        Connection::Painted fresh;
        fresh.id = id;
        fresh.depth = depth;
        fresh.gc = xcb_generate_id(m_x->conn);
        xcb_create_gc(m_x->conn, fresh.gc, id, 0, nullptr);
        m_x->painted.insert(window, fresh);
    }
    Connection::Painted &now = m_x->painted[window];
    const bool newSize = now.size != deviceSize;
    now.parts = std::move(parts);
    now.size = deviceSize;
    now.dirty = QRect(QPoint(0, 0), deviceSize);
    now.prepared.clear();
    // The window manager applies a new size some time after the request,
    // so the parts wait for it (only briefly, in case the window manager
    // keeps another size).
    now.awaitingConfigure = newSize && serverSize(id) != deviceSize;
    if (now.awaitingConfigure) {
        // Render the visible parts meanwhile and draw them as soon as the
        // configure arrives.
        const QRegion shown = onScreens(window->geometry().topLeft(), deviceSize);
        for (const QRect &part : partsOf(now.dirty & shown, bandBytesOf(m_x->conn)))
            now.prepared.append({part, now.parts(part)});
        QTimer::singleShot(ConfigureWaitMs, window, [this, window] {
            auto it = m_x->painted.find(window);
            if (it != m_x->painted.end() && it->awaitingConfigure) {
                it->awaitingConfigure = false;
                paintParts(window, false);
            }
        });
        return true;
    }
    paintParts(window, false);
    return true;
}

void X11WindowSystem::paintParts(const QWidget *window, bool rest)
{
    auto it = m_x->painted.find(window);
    if (it == m_x->painted.end() || xcb_connection_has_error(m_x->conn))
        return;
    Connection::Painted &painted = *it;
    if (painted.awaitingConfigure)
        return;
    const QRegion shown = onScreens(window->geometry().topLeft(), painted.size);
    QRegion now = painted.dirty & shown;
    if (rest)
        now = firstOf(painted.dirty - shown, RestPixelsAtATime);
    painted.dirty -= now;
    // The window may be destroyed while its parts are rendered, so copy
    // what is needed.
    const xcb_window_t id = painted.id;
    const xcb_gcontext_t gc = painted.gc;
    const auto depth = static_cast<uint8_t>(painted.depth);
    const WindowParts parts = painted.parts;
    const QList<std::pair<QRect, QImage>> prepared = std::exchange(painted.prepared, {});
    for (const QRect &part : partsOf(now, bandBytesOf(m_x->conn))) {
        const auto made =
            std::find_if(prepared.begin(), prepared.end(),
                         [&part](const std::pair<QRect, QImage> &p) { return p.first == part; });
        const QImage pixels = made != prepared.end() ? made->second : parts(part);
        if (pixels.size() != part.size() || pixels.depth() != 32)
            continue;
        xcb_put_image(m_x->conn, XCB_IMAGE_FORMAT_Z_PIXMAP, id, gc, static_cast<uint16_t>(part.width()),
                      static_cast<uint16_t>(part.height()), static_cast<int16_t>(part.x()),
                      static_cast<int16_t>(part.y()), 0, depth, static_cast<uint32_t>(pixels.sizeInBytes()),
                      pixels.constBits());
    }
    m_x->flush();
    m_x->answerSync(id);
    it = m_x->painted.find(window);
    if (it == m_x->painted.end() || it->dirty.isEmpty() || it->restQueued)
        return;
    // Without a compositor, the off-screen part holds nothing and is exposed
    // when it moves onto a screen; with one, the whole window is kept.
    if ((it->dirty - shown).isEmpty() || !hasCompositor())
        return;
    it->restQueued = true;
    QTimer::singleShot(0, const_cast<QWidget *>(window), [this, window] {
        auto queued = m_x->painted.find(window);
        if (queued == m_x->painted.end())
            return;
        queued->restQueued = false;
        paintParts(window, true);
    });
}

} // namespace qv
