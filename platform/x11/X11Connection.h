#pragma once

// The X11 window system's state for the connection and the program's
// windows, shared by the files of x11/: the window system's calls
// (X11WindowSystem.cpp) and the pictures the server shows (X11Pictures.cpp).
#include "platform/Screens.h"
#include "platform/SharedPixmaps.h"
#include "platform/x11/X11WindowSystem.h"

#include <QAbstractNativeEventFilter>
#include <QHash>
#include <QList>
#include <QPointer>
#include <QRegion>
#include <QSet>
#include <QTimer>
#include <QWidget>

#include <xcb/sync.h>
#include <xcb/xcb.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <cstring>
#include <functional>

namespace qv
{

// A window's depth and visual.
struct WindowFormat {
    int depth = 0;
    const xcb_visualtype_t *visual = nullptr;
};

// The root window's format, as reported by the server at connection time.
WindowFormat rootFormat(xcb_connection_t *conn, xcb_window_t root);
// Whether the server stores a window of this format's pixels in the layout
// of Qt's RGB32, both when receiving and when returning them.
bool takesRgb32(xcb_connection_t *conn, const WindowFormat &format);

struct X11WindowSystem::Connection : QAbstractNativeEventFilter {
    xcb_connection_t *conn = nullptr;
    xcb_atom_t netWmState = 0;
    xcb_atom_t skipTaskbar = 0;
    xcb_atom_t skipPager = 0;
    xcb_atom_t above = 0;
    xcb_atom_t below = 0;
    xcb_atom_t motifHints = 0;
    xcb_atom_t windowType = 0;
    xcb_atom_t normalType = 0;
    xcb_window_t root = 0;
    xcb_atom_t compositorSelection = 0; // _NET_WM_CM_S<n> of the root's screen
    xcb_atom_t wmProtocols = 0;
    xcb_atom_t syncRequest = 0;        // _NET_WM_SYNC_REQUEST
    xcb_atom_t syncRequestCounter = 0; // _NET_WM_SYNC_REQUEST_COUNTER

    // The pictures the server shows as windows' backgrounds, and which
    // window shows which. A window's pixmap is released when the window is
    // destroyed.
    SharedPixmaps pixmaps{[this](quint32 pixmap) {
        if (conn)
            xcb_free_pixmap(conn, pixmap);
    }};
    // What was last set on a window that shows a picture, and on which
    // native window: its format (queried from the server once) and its
    // background pixmap, created for a window of deviceSize.
    struct Shown {
        xcb_window_t id = 0;
        WindowFormat format;
        quint32 background = 0;
        QSize deviceSize;
    };
    QHash<const QWidget *, Shown> shown;
    // Pictures uploaded during decoding, each waiting for its window's next
    // showPicture().
    struct SentAhead {
        PicturePixmapKey key;
        quint32 pixmap = 0;
    };
    QHash<const QWidget *, SentAhead> sentAhead;

    // Windows the program paints a part at a time (showParts()), with the
    // region of each that is still to be painted.
    struct Painted {
        xcb_window_t id = 0;
        int depth = 0;
        WindowSystem::WindowParts parts;
        QSize size; // device pixels
        QRegion dirty;
        xcb_gcontext_t gc = 0;
        bool restQueued = false;
        // A new size was requested that the window manager has not applied
        // yet; parts of the new size would be clipped to the old one.
        bool awaitingConfigure = false;
        // The visible parts, rendered while waiting for the configure.
        QList<std::pair<QRect, QImage>> prepared;
    };
    QHash<const QWidget *, Painted> painted;
    // exposed is called for each exposed rectangle of a painted window, with
    // last set for the last rectangle of the exposure. resized is called
    // when a painted window that waited for its new size has been
    // configured.
    std::function<void(const QWidget *, const QRect &, bool last)> exposed;
    std::function<void(const QWidget *)> resized;

    void forgetPainted(const QWidget *window)
    {
        const Painted gone = painted.take(window);
        if (gone.gc != 0 && conn)
            xcb_free_gc(conn, gone.gc);
    }
    const QWidget *paintedWindow(xcb_window_t id) const
    {
        for (auto it = painted.constBegin(); it != painted.constEnd(); ++it) {
            if (it->id == id)
                return it.key();
        }
        return nullptr;
    }

    // Windows whose clicks pass through unless Ctrl alone is held, and the
    // keys held down anywhere, tracked through XInput 2's raw events on the
    // root window (no grab).
    QSet<xcb_window_t> clickThrough;
    uint8_t inputOpcode = 0; // XInput's major opcode once its raw key events are selected
    QSet<xcb_keycode_t> controlKeys;
    QSet<xcb_keycode_t> heldKeys;
    bool controlAlone = false;
    std::function<void()> controlChanged;

    void rawKey(xcb_keycode_t key, bool pressed);

    void freeSentAhead(const QWidget *window)
    {
        const SentAhead sent = sentAhead.take(window);
        if (sent.pixmap != 0 && conn)
            xcb_free_pixmap(conn, sent.pixmap);
    }

    xcb_atom_t intern(const char *name) const
    {
        auto cookie = xcb_intern_atom(conn, 0, static_cast<uint16_t>(std::strlen(name)), name);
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

    // A request to the window manager about one of our windows.
    void sendToWindowManager(xcb_window_t window, xcb_atom_t type, std::array<uint32_t, 5> data) const
    {
        xcb_client_message_event_t event = {};
        event.response_type = XCB_CLIENT_MESSAGE;
        event.format = 32;
        event.window = window;
        event.type = type;
        std::copy(data.begin(), data.end(), event.data.data32);
        xcb_send_event(conn, 0, root,
                       XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY | XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT,
                       reinterpret_cast<const char *>(&event));
    }

    // The move the window manager is doing for us, if any, so that it can
    // be cancelled when the button is released in one of our windows: the
    // window manager missed the release then, and would keep moving.
    xcb_atom_t moveResize = 0;
    mutable xcb_atom_t clientListStacking = 0;
    xcb_window_t moving = 0;

    // Which of our windows has the keyboard focus as the server last
    // reported, and the callbacks waiting for a window to get it. Focus
    // events caused by pop-up grabs are not focus changes.
    xcb_window_t focused = 0;
    QHash<xcb_window_t, QList<QPointer<QTimer>>> focusWaiters;

    void focusChanged(const xcb_focus_in_event_t *event, bool in)
    {
        if (event->mode == XCB_NOTIFY_MODE_GRAB || event->mode == XCB_NOTIFY_MODE_UNGRAB ||
            event->detail == XCB_NOTIFY_DETAIL_POINTER)
            return;
        if (!in) {
            if (focused == event->event)
                focused = 0;
            return;
        }
        focused = event->event;
        for (const QPointer<QTimer> &wait : focusWaiters.take(focused)) {
            if (wait)
                wait->start(0); // run from the event loop, not inside the focus change
        }
    }

    // Each window's _NET_WM_STATE as this program last wrote or read it,
    // kept until the server reports a property change. Placement is
    // re-applied on every activation and click, and usually nothing has
    // changed, so this saves a round trip.
    QHash<xcb_window_t, QList<xcb_atom_t>> knownStates;

    // The windows prepared here, with their parents as the server last
    // reported: the root until the window manager reparents them into a
    // frame.
    QHash<xcb_window_t, QPointer<QWidget>> windows;
    QHash<xcb_window_t, xcb_window_t> parents;
    // Notified of each move of one of them, in logical pixels.
    QHash<const QWidget *, std::function<void(QPointF)>> moveFollowers;

    // What the program last requested for each window, used to set its
    // properties before it is mapped and to skip frame changes that change
    // nothing.
    struct Wanted {
        Stacking stacking = Stacking::Normal;
        BorderStyle border = BorderStyle::None;
    };
    QHash<xcb_window_t, Wanted> wanted;

    // The window manager's sync requests (_NET_WM_SYNC_REQUEST). Before it
    // shows a window, or shows it at a new size, a window manager such as
    // KWin waits until the window's counter reaches the value it sent (up
    // to a second for the first frame). Qt updates the counter once it has
    // flushed its painting after the request and the configure that comes
    // with it. A window whose background pixmap the server paints never
    // flushes, so its request is answered here once the configure has
    // arrived and the pixmap has the window's new size. Windows that Qt
    // paints are answered by Qt.
    struct SyncWait {
        xcb_sync_int64_t value{};
        bool configured = false;
        QSize size; // from the configure, in device pixels
    };
    QHash<xcb_window_t, SyncWait> syncWaits;
    // Each window's counter, from the property Qt sets on it; 0 for none.
    // Requested from the server at the first sync request, read when first
    // needed.
    QHash<xcb_window_t, xcb_sync_counter_t> syncCounters;
    QHash<xcb_window_t, xcb_get_property_cookie_t> syncCounterQuestions;

    void syncRequested(const xcb_client_message_event_t *event)
    {
        if (event->format != 32 || event->type != wmProtocols || event->data.data32[0] != syncRequest ||
            !windows.contains(event->window))
            return;
        // Record the request whoever paints the window now: it may be the server by
        // the time the configure arrives.
        SyncWait &wait = syncWaits[event->window];
        wait = {};
        wait.value.lo = event->data.data32[2];
        wait.value.hi = static_cast<int32_t>(event->data.data32[3]);
        if (!syncCounters.contains(event->window) && !syncCounterQuestions.contains(event->window))
            syncCounterQuestions.insert(
                event->window,
                xcb_get_property(conn, 0, event->window, syncRequestCounter, XCB_ATOM_CARDINAL, 0, 1));
    }

    void syncConfigured(const xcb_configure_notify_event_t *event)
    {
        const auto wait = syncWaits.find(event->window);
        if (wait == syncWaits.end() || wait->configured)
            return;
        wait->configured = true;
        wait->size = QSize(event->width, event->height);
        answerSync(event->window);
    }

    // Answers the window's sync request if the server paints the window and
    // its configure has arrived and is shown.
    void answerSync(xcb_window_t id)
    {
        const auto wait = syncWaits.constFind(id);
        if (wait == syncWaits.constEnd() || !wait->configured)
            return;
        const auto window = windows.constFind(id);
        if (window == windows.constEnd() || !*window)
            return;
        // A window painted by Qt is answered by Qt, unless the server paints
        // it before Qt paints it again. A window painted a part at a time is
        // answered once its parts have the new size.
        const auto parts = painted.constFind(window->data());
        if (parts != painted.constEnd() && parts->id == id) {
            if (parts->size != wait->size)
                return;
        } else {
            const auto background = shown.constFind(window->data());
            if (background == shown.constEnd() || background->id != id || background->background == 0)
                return;
            if (background->deviceSize != wait->size)
                return; // the picture of the new size is on its way
        }
        const xcb_sync_counter_t counter = syncCounter(id);
        if (counter != 0) {
            xcb_sync_set_counter(conn, counter, wait->value);
            xcb_flush(conn);
        }
        syncWaits.remove(id);
    }

    xcb_sync_counter_t syncCounter(xcb_window_t id)
    {
        const auto known = syncCounters.constFind(id);
        if (known != syncCounters.constEnd())
            return *known;
        const auto question = syncCounterQuestions.constFind(id);
        if (question == syncCounterQuestions.constEnd())
            return 0;
        const xcb_get_property_cookie_t cookie = *question;
        syncCounterQuestions.erase(question);
        xcb_sync_counter_t counter = 0;
        if (xcb_get_property_reply_t *reply = xcb_get_property_reply(conn, cookie, nullptr)) {
            if (reply->format == 32 && reply->type == XCB_ATOM_CARDINAL &&
                xcb_get_property_value_length(reply) == 4)
                counter = *static_cast<const uint32_t *>(xcb_get_property_value(reply));
            std::free(reply);
        }
        syncCounters.insert(id, counter);
        return counter;
    }

    void configured(const xcb_configure_notify_event_t *event, bool synthetic)
    {
        if (event->event != event->window)
            return;
        syncConfigured(event);
        const auto it = windows.constFind(event->window);
        if (it == windows.constEnd() || !*it)
            return;
        const auto follower = moveFollowers.constFind(it->data());
        if (follower == moveFollowers.constEnd() || !*follower)
            return;
        // The window manager's synthetic event (ICCCM 4.1.5, sent after
        // every move it makes or allows) and a real event for a window still
        // parented to the root give the position on the root. A real event
        // for a framed window gives its position inside the frame, which
        // does not change when the window moves.
        if (!synthetic && parents.value(event->window, root) != root)
            return;
        (*follower)(deviceToLogical(QPointF(event->x, event->y), currentScreens()));
    }

    // XInput's raw key events (X11Input.cpp).
    void genericEvent(const xcb_generic_event_t *event);

    bool nativeEventFilter(const QByteArray &type, void *message, qintptr *) override
    {
        if (type != "xcb_generic_event_t")
            return false;
        const auto *event = static_cast<const xcb_generic_event_t *>(message);
        switch (event->response_type & 0x7f) {
        case XCB_PROPERTY_NOTIFY: {
            const auto *notify = reinterpret_cast<const xcb_property_notify_event_t *>(event);
            if (notify->atom == netWmState)
                knownStates.remove(notify->window);
            break;
        }
        case XCB_CLIENT_MESSAGE:
            syncRequested(reinterpret_cast<const xcb_client_message_event_t *>(event));
            break;
        case XCB_FOCUS_IN:
        case XCB_FOCUS_OUT:
            focusChanged(reinterpret_cast<const xcb_focus_in_event_t *>(event),
                         (event->response_type & 0x7f) == XCB_FOCUS_IN);
            break;
        case XCB_CONFIGURE_NOTIFY: {
            const auto *notify = reinterpret_cast<const xcb_configure_notify_event_t *>(event);
            configured(notify, (event->response_type & 0x80) != 0);
            if (notify->event == notify->window && resized) {
                if (const QWidget *window = paintedWindow(notify->window)) {
                    if (painted.value(window).awaitingConfigure)
                        resized(window);
                }
            }
            break;
        }
        case XCB_REPARENT_NOTIFY: {
            const auto *notify = reinterpret_cast<const xcb_reparent_notify_event_t *>(event);
            if (notify->event == notify->window && windows.contains(notify->window))
                parents.insert(notify->window, notify->parent);
            break;
        }
        case XCB_EXPOSE: {
            const auto *expose = reinterpret_cast<const xcb_expose_event_t *>(event);
            if (exposed) {
                if (const QWidget *window = paintedWindow(expose->window))
                    exposed(window, QRect(expose->x, expose->y, expose->width, expose->height),
                            expose->count == 0);
            }
            break;
        }
        case XCB_GE_GENERIC:
            genericEvent(event);
            break;
        case XCB_DESTROY_NOTIFY: {
            const xcb_window_t gone = reinterpret_cast<const xcb_destroy_notify_event_t *>(event)->window;
            clickThrough.remove(gone);
            knownStates.remove(gone);
            wanted.remove(gone);
            focusWaiters.remove(gone);
            syncWaits.remove(gone);
            syncCounters.remove(gone);
            if (const auto question = syncCounterQuestions.constFind(gone);
                question != syncCounterQuestions.constEnd()) {
                xcb_discard_reply(conn, question->sequence);
                syncCounterQuestions.erase(question);
            }
            windows.remove(gone);
            parents.remove(gone);
            break;
        }
        default:
            break;
        }
        return false; // Qt handles every event as usual
    }
};

} // namespace qv
