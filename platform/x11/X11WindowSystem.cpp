#include "platform/x11/X11WindowSystem.h"

#include "platform/Screens.h"
#include "platform/ScreenshotPortal.h"
#include "platform/x11/X11Connection.h"

#include <QEvent>
#include <QGuiApplication>
#include <QPointer>
#include <QTimer>
#include <QUrl>
#include <QWidget>
#include <QWindow>

#include <xcb/xcb.h>

#include <array>
#include <cstring>
#include <utility>

namespace qv
{

namespace
{
// The number of the screen whose root window is root.
int screenNumber(xcb_connection_t *conn, xcb_window_t root)
{
    const xcb_setup_t *setup = xcb_get_setup(conn);
    if (!setup)
        return 0;
    int number = 0;
    for (auto it = xcb_setup_roots_iterator(setup); it.rem > 0; xcb_screen_next(&it), ++number) {
        if (it.data->root == root)
            return number;
    }
    return 0;
}
} // namespace

X11WindowSystem::X11WindowSystem() : m_x(std::make_unique<Connection>())
{
    if (auto *x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>())
        m_x->conn = x11->connection();
    if (m_x->conn) {
        if (const xcb_setup_t *setup = xcb_get_setup(m_x->conn))
            m_x->root = xcb_setup_roots_iterator(setup).data->root;
        // The compositing manager of a screen owns the selection named by
        // the screen's number (EWMH, "Compositing Managers").
        const QByteArray selection =
            QByteArrayLiteral("_NET_WM_CM_S") + QByteArray::number(screenNumber(m_x->conn, m_x->root));
        // Send all atom requests before waiting for the first reply: one
        // round trip at start-up instead of one for each.
        const std::array<std::pair<const char *, xcb_atom_t *>, 12> atoms{{
            {"_NET_WM_STATE", &m_x->netWmState},
            {"_NET_WM_STATE_SKIP_TASKBAR", &m_x->skipTaskbar},
            {"_NET_WM_STATE_SKIP_PAGER", &m_x->skipPager},
            {"_NET_WM_STATE_ABOVE", &m_x->above},
            {"_NET_WM_STATE_BELOW", &m_x->below},
            {"_MOTIF_WM_HINTS", &m_x->motifHints},
            {"_NET_WM_WINDOW_TYPE", &m_x->windowType},
            {"_NET_WM_WINDOW_TYPE_NORMAL", &m_x->normalType},
            {selection.constData(), &m_x->compositorSelection},
            {"WM_PROTOCOLS", &m_x->wmProtocols},
            {"_NET_WM_SYNC_REQUEST", &m_x->syncRequest},
            {"_NET_WM_SYNC_REQUEST_COUNTER", &m_x->syncRequestCounter},
        }};
        std::array<xcb_intern_atom_cookie_t, atoms.size()> cookies{};
        for (size_t i = 0; i < atoms.size(); ++i)
            cookies[i] = xcb_intern_atom(m_x->conn, 0, static_cast<uint16_t>(std::strlen(atoms[i].first)),
                                         atoms[i].first);
        for (size_t i = 0; i < atoms.size(); ++i) {
            xcb_intern_atom_reply_t *reply = xcb_intern_atom_reply(m_x->conn, cookies[i], nullptr);
            *atoms[i].second = reply ? reply->atom : 0;
            std::free(reply);
        }
        qApp->installNativeEventFilter(m_x.get());
    }
}

X11WindowSystem::~X11WindowSystem()
{
    if (qApp)
        qApp->removeNativeEventFilter(m_x.get());
}

void X11WindowSystem::prepareWindow(QWidget *window)
{
    if (!m_x->conn)
        return;
    const auto id = static_cast<xcb_window_t>(window->winId());
    m_x->knownStates.remove(id); // a new window may reuse an old one's id
    m_x->windows.insert(id, window);
    m_x->parents.insert(id, m_x->root); // not mapped yet, so no frame
    const Connection::Wanted wanted = m_x->wanted.value(id);
    writeUnmappedStates(id, wanted.stacking);
    // Mark it as a normal window. For a frameless window Qt also sets KDE's
    // "override" type, for which window managers (KWin, Openbox) disable
    // all Motif functions, moving included; the Motif decorations below
    // already ask for no frame.
    xcb_change_property(m_x->conn, XCB_PROP_MODE_REPLACE, id, m_x->windowType, XCB_ATOM_ATOM, 32, 1,
                        &m_x->normalType);
    writeMotifHints(id, wanted.border);
    m_x->flush();
}

void X11WindowSystem::writeUnmappedStates(quint32 id, Stacking stacking)
{
    // Before mapping, the states are a plain property, which Qt keeps when
    // it maps the window, and nobody but this program has set any. Each
    // write costs a round trip (Qt reads the property again), so an
    // unchanged property is not written.
    QList<xcb_atom_t> atoms{m_x->skipTaskbar, m_x->skipPager};
    if (stacking == Stacking::Above)
        atoms.append(m_x->above);
    if (stacking == Stacking::Below)
        atoms.append(m_x->below);
    const auto known = m_x->knownStates.constFind(id);
    if (known != m_x->knownStates.constEnd() && *known == atoms)
        return;
    xcb_change_property(m_x->conn, XCB_PROP_MODE_REPLACE, id, m_x->netWmState, XCB_ATOM_ATOM, 32,
                        static_cast<uint32_t>(atoms.size()), atoms.constData());
    m_x->knownStates.insert(id, atoms);
}

void X11WindowSystem::setOpacity(QWidget *window, quint8 opacity)
{
    QtWindowSystem::setOpacity(window, opacity);
    m_x->flush();
}

namespace
{
QList<xcb_atom_t> netWmState(xcb_connection_t *conn, xcb_window_t window, xcb_atom_t property)
{
    QList<xcb_atom_t> atoms;
    auto cookie = xcb_get_property(conn, 0, window, property, XCB_ATOM_ATOM, 0, 64);
    if (xcb_get_property_reply_t *reply = xcb_get_property_reply(conn, cookie, nullptr)) {
        if (reply->format == 32 && reply->type == XCB_ATOM_ATOM) {
            const auto *data = static_cast<const xcb_atom_t *>(xcb_get_property_value(reply));
            const int count = xcb_get_property_value_length(reply) / 4;
            for (int i = 0; i < count; ++i)
                atoms.append(data[i]);
        }
        std::free(reply);
    }
    return atoms;
}
} // namespace

void X11WindowSystem::setStacking(QWidget *window, Stacking stacking)
{
    // The window manager's above and below states are managed here rather
    // than through Qt's window flags, because changing those recreates the
    // native window.
    if (!m_x->conn)
        return;
    const auto id = static_cast<xcb_window_t>(window->winId());
    m_x->wanted[id].stacking = stacking;
    const bool above = stacking == Stacking::Above;
    const bool below = stacking == Stacking::Below;
    if (!window->isVisible()) {
        writeUnmappedStates(id, stacking);
    } else {
        // Once mapped, ask the window manager, changing only what differs.
        auto known = m_x->knownStates.constFind(id);
        if (known == m_x->knownStates.constEnd())
            known = m_x->knownStates.insert(id, netWmState(m_x->conn, id, m_x->netWmState));
        const QList<xcb_atom_t> atoms = *known; // a copy, since a request below removes the entry
        auto request = [&](bool on, xcb_atom_t which) {
            if (on == atoms.contains(which))
                return;
            // The result is known only once the window manager reports it.
            m_x->knownStates.remove(id);
            // Add or remove; the last field marks a normal application as the source.
            m_x->sendToWindowManager(id, m_x->netWmState, {on ? 1u : 0u, which, 0, 1, 0});
        };
        // Leave one layer before entering the other.
        request(above, m_x->above);
        request(below, m_x->below);
        // When a window leaves the bottom layer for the normal one, some
        // window managers (openbox) raise it to the top of its new layer, so
        // lower it to the bottom of that layer, below the windows it was
        // below before.
        const bool leavesBottom = !below && !above && atoms.contains(m_x->below);
        if (below || leavesBottom) {
            // The bottom of the stacking order, not just of the bottom layer.
            const uint32_t mode = XCB_STACK_MODE_BELOW;
            xcb_configure_window(m_x->conn, id, XCB_CONFIG_WINDOW_STACK_MODE, &mode);
        }
    }
    m_x->flush();
}

void X11WindowSystem::writeMotifHints(quint32 id, BorderStyle border)
{
    // Motif hints: the functions the window manager may offer and the
    // decorations it draws. A window without a taskbar entry must not be
    // minimised (nothing could restore it) or maximised (it would lose its
    // position), so only move, resize and close are allowed. The decoration
    // is a border without a title bar or buttons, or none.
    const quint32 functionsFlag = 1u << 0;
    const quint32 decorationsFlag = 1u << 1;
    const quint32 resize = 1u << 1, move = 1u << 2, close = 1u << 5;
    const quint32 borderDecoration = 1u << 1;
    const quint32 hints[5] = {functionsFlag | decorationsFlag, resize | move | close,
                              border == BorderStyle::None ? 0u : borderDecoration, 0, 0};
    xcb_change_property(m_x->conn, XCB_PROP_MODE_REPLACE, static_cast<xcb_window_t>(id), m_x->motifHints,
                        m_x->motifHints, 32, 5, hints);
}

void X11WindowSystem::setBorder(QWidget *window, BorderStyle style)
{
    if (!m_x->conn || !window->windowHandle())
        return;
    const auto id = static_cast<xcb_window_t>(window->winId());
    Connection::Wanted &wanted = m_x->wanted[id];
    if (wanted.border == style)
        return;
    wanted.border = style;
    writeMotifHints(id, style);
    m_x->flush();
}

void X11WindowSystem::followMoves(QWidget *window, std::function<void(QPointF)> moved)
{
    // Use the server's ConfigureNotify events, since Qt's own move events
    // can lag behind the window manager.
    if (!m_x->moveFollowers.contains(window))
        connect(window, &QObject::destroyed, this, [this, window] { m_x->moveFollowers.remove(window); });
    m_x->moveFollowers.insert(window, std::move(moved));
}

QPointF X11WindowSystem::windowPosition(const QWidget *window) const
{
    return askPositions({window})().constFirst();
}

WindowSystem::PositionAnswers X11WindowSystem::askPositions(const QList<const QWidget *> &windows) const
{
    // Ask the server, because Qt does not always learn the window's new
    // position after the window manager places or moves the frame. All
    // requests are sent now, and the server answers while the caller
    // continues. A broken connection gives no answers, so Qt's geometry is
    // the best remaining guess.
    const bool ask = m_x->conn && !xcb_connection_has_error(m_x->conn);
    QList<xcb_translate_coordinates_cookie_t> cookies;
    cookies.reserve(windows.size());
    for (const QWidget *window : windows) {
        xcb_translate_coordinates_cookie_t cookie{0};
        // Translate the root's corner into the window's coordinates, so that
        // the server looks for a child at that point among the window's
        // children (there are none), not among every window on the root.
        if (ask && window->isVisible())
            cookie = xcb_translate_coordinates(m_x->conn, m_x->root,
                                               static_cast<xcb_window_t>(window->winId()), 0, 0);
        cookies.append(cookie);
    }
    if (ask)
        xcb_flush(m_x->conn);
    return [this, windows, cookies, ask] {
        // The server answers in device pixels; Qt and the program use
        // logical pixels.
        const QList<ScreenArea> screens = ask ? currentScreens() : QList<ScreenArea>();
        QList<QPointF> positions;
        positions.reserve(windows.size());
        for (qsizetype i = 0; i < windows.size(); ++i) {
            QPointF position = QtWindowSystem::windowPosition(windows[i]);
            if (cookies[i].sequence != 0) {
                if (auto *reply = xcb_translate_coordinates_reply(m_x->conn, cookies[i], nullptr)) {
                    position = deviceToLogical(QPointF(-int(reply->dst_x), -int(reply->dst_y)), screens);
                    std::free(reply);
                }
            }
            positions.append(position);
        }
        return positions;
    };
}

namespace
{
// _NET_WM_MOVERESIZE directions, the button and the source of the request.
constexpr uint32_t MoveDirection = 8;
constexpr uint32_t CancelDirection = 11;
constexpr uint32_t FirstButton = 1;
constexpr uint32_t FromApplication = 1;

// How long a pop-up waits for its window to get the focus.
constexpr int ActivationWaitMs = 500;
} // namespace

void X11WindowSystem::startSystemMove(QWidget *window, QPoint pressedAt)
{
    // The window manager moves the window by the pointer's distance from the
    // point it is given. Pass the point where the button was pressed, not
    // where the pointer is when the press is handled, so that a busy moment
    // does not leave the poster behind the pointer.
    if (!m_x->conn || !window->windowHandle())
        return;
    if (!m_x->moveResize)
        m_x->moveResize = m_x->intern("_NET_WM_MOVERESIZE");
    const QPoint at = logicalToDevice(QPointF(pressedAt), currentScreens()).toPoint();
    const auto id = static_cast<xcb_window_t>(window->winId());
    // The press grabbed the pointer for this program; release it so that
    // the window manager can grab it.
    xcb_ungrab_pointer(m_x->conn, XCB_CURRENT_TIME);
    m_x->sendToWindowManager(id, m_x->moveResize,
                             {static_cast<uint32_t>(at.x()), static_cast<uint32_t>(at.y()), MoveDirection,
                              FirstButton, FromApplication});
    m_x->flush();
    if (!m_x->moving)
        qApp->installEventFilter(this);
    m_x->moving = id;
}

bool X11WindowSystem::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::MouseButtonRelease && m_x->moving) {
        m_x->sendToWindowManager(m_x->moving, m_x->moveResize,
                                 {0, 0, CancelDirection, FirstButton, FromApplication});
        m_x->flush();
        m_x->moving = 0;
        qApp->removeEventFilter(this);
    }
    return QObject::eventFilter(watched, event);
}

void X11WindowSystem::whenActive(QWidget *window, std::function<void()> then)
{
    // Qt closes every pop-up when the application loses the focus, and it
    // learns of that some time after the server reports it. A menu opened
    // on a window that has just lost the focus, or that a click is only
    // now activating, would therefore close at once. So activate the window
    // and run then once the server gives it the focus, or after a short
    // while if the window manager refuses.
    const auto id = static_cast<xcb_window_t>(window->winId());
    if (!m_x->conn || m_x->focused == id) {
        then();
        return;
    }
    auto *wait = new QTimer(window); // a child of the window: destroyed with it, and then too
    wait->setSingleShot(true);
    // then runs once, on the focus or the timeout, whichever comes first.
    // A focus change that arrives later, while then still runs (a menu's
    // event loop), finds nothing left to start again.
    QObject::connect(wait, &QTimer::timeout, wait,
                     [self = QPointer<X11WindowSystem>(this), id, wait, then = std::move(then)] {
                         if (self) {
                             const auto waiting = self->m_x->focusWaiters.find(id);
                             if (waiting != self->m_x->focusWaiters.end()) {
                                 waiting->removeAll(wait);
                                 if (waiting->isEmpty())
                                     self->m_x->focusWaiters.erase(waiting);
                             }
                         }
                         wait->deleteLater();
                         then();
                     });
    m_x->focusWaiters[id].append(wait);
    window->activateWindow();
    wait->start(ActivationWaitMs);
}

void X11WindowSystem::bringToFront(QWidget *window)
{
    QtWindowSystem::bringToFront(window);
    m_x->flush();
}

bool X11WindowSystem::hasCompositor() const
{
    if (!m_x->conn || !m_x->compositorSelection)
        return QtWindowSystem::hasCompositor();
    const auto cookie = xcb_get_selection_owner(m_x->conn, m_x->compositorSelection);
    xcb_get_selection_owner_reply_t *reply = xcb_get_selection_owner_reply(m_x->conn, cookie, nullptr);
    // No reply (the connection is failing) proves nothing, so assume a
    // compositor.
    const bool owned = !reply || reply->owner != XCB_NONE;
    std::free(reply);
    return owned;
}

} // namespace qv
