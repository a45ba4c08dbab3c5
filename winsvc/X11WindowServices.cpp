/*
 * Gives the stored window state its visible effect on X11, partly through Qt's window calls and
 * partly by writing window properties over Qt's own xcb connection. The constructor fetches that
 * connection and the atoms once; the apply hooks, called by the base class setters after they
 * store a value, then use them. Requests are flushed after each change, and without a connection
 * the raw property writes are skipped while the Qt calls still run.
 */
#include "winsvc/X11WindowServices.h"

#include <QDesktopServices>
#include <QGuiApplication>
#include <QUrl>
#include <QWidget>
#include <QWindow>

#include <xcb/xcb.h>

#include <cstring>

namespace qv {

// The connection belongs to Qt and is only borrowed, so it must not be closed here. A null conn
// turns flush() into a no-op, but intern() needs a valid one.
struct X11WindowServices::Connection {
    xcb_connection_t *conn = nullptr;
    xcb_atom_t netWmState = 0;
    xcb_atom_t skipTaskbar = 0;
    xcb_atom_t skipPager = 0;
    xcb_atom_t motifHints = 0;

    xcb_atom_t intern(const char *name) const
    {
        auto cookie = xcb_intern_atom(conn, 0, static_cast<uint16_t>(std::strlen(name)), name);
        // Waits for the server's answer, one round trip per atom. The reply is allocated by xcb
        // and has to be freed here; a failed request gives atom 0.
        xcb_intern_atom_reply_t *reply = xcb_intern_atom_reply(conn, cookie, nullptr);
        const xcb_atom_t atom = reply ? reply->atom : 0;
        std::free(reply);
        return atom;
    }

    void flush() const
    {
        if (conn)
            xcb_flush(conn);
    }
};

X11WindowServices::X11WindowServices() : m_x(std::make_unique<Connection>())
{
    if (auto *x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>())
        m_x->conn = x11->connection();
    if (m_x->conn) {
        m_x->netWmState = m_x->intern("_NET_WM_STATE");
        m_x->skipTaskbar = m_x->intern("_NET_WM_STATE_SKIP_TASKBAR");
        m_x->skipPager = m_x->intern("_NET_WM_STATE_SKIP_PAGER");
        m_x->motifHints = m_x->intern("_MOTIF_WM_HINTS");
    }
}

X11WindowServices::~X11WindowServices() = default;

void X11WindowServices::prepareWindow(QWidget *window)
{
    // Runs first so that the window is tracked even when there is no connection.
    WindowServices::prepareWindow(window);
    if (!m_x->conn)
        return;
    // Qt merges these states with its own when it maps the window.
    const auto id = static_cast<xcb_window_t>(window->winId());
    const xcb_atom_t states[] = {m_x->skipTaskbar, m_x->skipPager};
    // Append keeps states already in the property. The 32 is the bits per item and the 2 the item
    // count, which must match the array.
    xcb_change_property(m_x->conn, XCB_PROP_MODE_APPEND, id, m_x->netWmState, XCB_ATOM_ATOM, 32, 2, states);
    m_x->flush();
}

void X11WindowServices::applyOpacity(QWidget *window, const WindowState &state)
{
    // The floating divisor matters: 128 gives about 0.502, where integer division would turn every
    // alpha below 255 into 0.
    window->setWindowOpacity(state.shownAlpha() / 255.0);
    m_x->flush();
}

void X11WindowServices::applyStacking(QWidget *window, const WindowState &state)
{
    // Both hints are cleared first, so going from Bottom to Topmost cannot leave the two set
    // together.
    Qt::WindowFlags flags = window->windowFlags() & ~(Qt::WindowStaysOnTopHint | Qt::WindowStaysOnBottomHint);
    if (state.stacking == Stacking::Topmost)
        flags |= Qt::WindowStaysOnTopHint;
    else if (state.stacking == Stacking::Bottom)
        flags |= Qt::WindowStaysOnBottomHint;
    // QWidget::setWindowFlags would recreate the native window; changing the
    // flags of the QWindow only sends the window manager the new states.
    if (flags != window->windowFlags()) {
        // Updates only the widget's own record of its flags; the handle, if there is one, has to
        // be told separately.
        window->overrideWindowFlags(flags);
        if (QWindow *handle = window->windowHandle()) {
            handle->setFlags(flags);
            // Qt rewrites the frame hints with the flags.
            if (state.border != BorderStyle::None)
                applyBorder(window, state);
        }
    }
    // Outside the flag comparison on purpose of effect: setting Bottom again on a visible window
    // lowers it again although its flags are unchanged.
    if (state.stacking == Stacking::Bottom && window->isVisible()) {
        if (QWindow *handle = window->windowHandle())
            handle->lower();
    }
    m_x->flush();
}

void X11WindowServices::applyRegion(QWidget *window, const WindowState &state)
{
    // Qt sets the bounding and the input shape from the mask.
    window->setMask(state.region);
    m_x->flush();
}

// Before the native window exists nothing is written; the border style remains in the stored state
// only.
void X11WindowServices::applyBorder(QWidget *window, const WindowState &state)
{
    if (!m_x->conn || !window->windowHandle())
        return;
    // Motif hints: decorations only, a border without title bar or buttons.
    const quint32 decorationsFlag = 1u << 1;
    // The same bit has two meanings by position: in the first field it marks the decorations field
    // as valid, in the third it asks for a border. With BorderStyle::None the third field is 0
    // while the first stays set, which requests no decorations at all rather than the window
    // manager's default.
    const quint32 border = 1u << 1;
    const quint32 hints[5] = {decorationsFlag, 0, state.border == BorderStyle::None ? 0u : border, 0, 0};
    xcb_change_property(m_x->conn, XCB_PROP_MODE_REPLACE, static_cast<xcb_window_t>(window->winId()),
                        m_x->motifHints, m_x->motifHints, 32, 5, hints);
    m_x->flush();
}

bool X11WindowServices::startSystemMove(QWidget *window)
{
    QWindow *handle = window->windowHandle();
    const bool started = handle && handle->startSystemMove();
    m_x->flush();
    return started;
}

bool X11WindowServices::openUrl(const QUrl &url)
{
    // The base call records the address, so lastOpenedUrl() works here too; its result is dropped
    // in favour of the desktop opener's.
    WindowServices::openUrl(url);
    return QDesktopServices::openUrl(url);
}

std::unique_ptr<WindowServices> createWindowServices()
{
    // Chosen by the Qt platform plugin in use at run time, so the application object must exist
    // first; any platform other than xcb gets the state-only base class.
    if (QGuiApplication::platformName() == QLatin1String("xcb"))
        return std::make_unique<X11WindowServices>();
    return std::make_unique<WindowServices>();
}

} // namespace qv
