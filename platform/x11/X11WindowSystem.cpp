#include "platform/x11/X11WindowSystem.h"

#include "platform/BandSender.h"
#include "platform/PictureBands.h"
#include "platform/Screens.h"
#include "platform/SharedPixmaps.h"

#include <QAbstractNativeEventFilter>
#include <QEvent>
#include <QGuiApplication>
#include <QHash>
#include <QImage>
#include <QPointer>
#include <QSysInfo>
#include <QTimer>
#include <QUrl>
#include <QWidget>
#include <QWindow>

#include <xcb/xcb.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <optional>
#include <utility>

namespace qv
{

namespace
{
// A window's depth and visual.
struct WindowFormat {
    int depth = 0;
    const xcb_visualtype_t *visual = nullptr;
};
} // namespace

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

    // The pictures the server shows as windows' backgrounds, and the windows
    // whose going lets go of theirs.
    SharedPixmaps pixmaps{[this](quint32 pixmap) {
        if (conn)
            xcb_free_pixmap(conn, pixmap);
    }};
    // What a window showing a picture was last given, for the native window
    // it was given to: its format, asked of the server once, and its
    // background.
    struct Shown {
        xcb_window_t id = 0;
        WindowFormat format;
        quint32 background = 0;
    };
    QHash<const QWidget *, Shown> shown;
    // Pictures sent while they were decoded, each waiting for its window's
    // next showPicture().
    struct SentAhead {
        PicturePixmapKey key;
        quint32 pixmap = 0;
    };
    QHash<const QWidget *, SentAhead> sentAhead;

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

    // The move the window manager is doing for us, if any, so that it can be
    // called off when the button comes up in one of our windows: the window
    // manager missed it then, and would go on moving.
    xcb_atom_t moveResize = 0;
    xcb_window_t moving = 0;

    // Which of our windows has the keyboard focus as the server last said,
    // and what waits for a window to get it. Focus moves for pop-up grabs
    // are not focus changes.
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
                wait->start(0); // from the event loop, not from within the focus change
        }
    }

    // A window's _NET_WM_STATE as this program last wrote or read it, kept
    // until the server says the property changed: placement is re-applied
    // on every activation and click, and most times nothing has changed.
    QHash<xcb_window_t, QList<xcb_atom_t>> knownStates;

    // The windows prepared here, with their parents as the server last said:
    // the root until the window manager puts a frame around them.
    QHash<xcb_window_t, QPointer<QWidget>> windows;
    QHash<xcb_window_t, xcb_window_t> parents;
    // Told of each move of one of them, in logical pixels.
    QHash<const QWidget *, std::function<void(QPointF)>> moveFollowers;

    // What the program last asked for each window, for the window's
    // properties before it is mapped and to leave unchanged frames alone.
    struct Wanted {
        Stacking stacking = Stacking::Normal;
        BorderStyle border = BorderStyle::None;
    };
    QHash<xcb_window_t, Wanted> wanted;

    void configured(const xcb_configure_notify_event_t *event, bool synthetic) const
    {
        if (event->event != event->window)
            return;
        const auto it = windows.constFind(event->window);
        if (it == windows.constEnd() || !*it)
            return;
        const auto follower = moveFollowers.constFind(it->data());
        if (follower == moveFollowers.constEnd() || !*follower)
            return;
        // The window manager's own event (ICCCM 4.1.5, sent after every move
        // it makes or allows) and a real one of a window the root still
        // holds give the place on the root; a real one of a framed window
        // gives its place in the frame, which says nothing of a move.
        if (!synthetic && parents.value(event->window, root) != root)
            return;
        (*follower)(deviceToLogical(QPointF(event->x, event->y), currentScreens()));
    }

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
        case XCB_FOCUS_IN:
        case XCB_FOCUS_OUT:
            focusChanged(reinterpret_cast<const xcb_focus_in_event_t *>(event),
                         (event->response_type & 0x7f) == XCB_FOCUS_IN);
            break;
        case XCB_CONFIGURE_NOTIFY:
            configured(reinterpret_cast<const xcb_configure_notify_event_t *>(event),
                       (event->response_type & 0x80) != 0);
            break;
        case XCB_REPARENT_NOTIFY: {
            const auto *notify = reinterpret_cast<const xcb_reparent_notify_event_t *>(event);
            if (notify->event == notify->window && windows.contains(notify->window))
                parents.insert(notify->window, notify->parent);
            break;
        }
        case XCB_DESTROY_NOTIFY: {
            const xcb_window_t gone = reinterpret_cast<const xcb_destroy_notify_event_t *>(event)->window;
            knownStates.remove(gone);
            wanted.remove(gone);
            focusWaiters.remove(gone);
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
        // All asked before the first answer is awaited: one round trip at
        // start-up instead of one for each.
        const std::array<std::pair<const char *, xcb_atom_t *>, 9> atoms{{
            {"_NET_WM_STATE", &m_x->netWmState},
            {"_NET_WM_STATE_SKIP_TASKBAR", &m_x->skipTaskbar},
            {"_NET_WM_STATE_SKIP_PAGER", &m_x->skipPager},
            {"_NET_WM_STATE_ABOVE", &m_x->above},
            {"_NET_WM_STATE_BELOW", &m_x->below},
            {"_MOTIF_WM_HINTS", &m_x->motifHints},
            {"_NET_WM_WINDOW_TYPE", &m_x->windowType},
            {"_NET_WM_WINDOW_TYPE_NORMAL", &m_x->normalType},
            {selection.constData(), &m_x->compositorSelection},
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
    m_x->parents.insert(id, m_x->root); // not mapped yet: no frame
    const Connection::Wanted wanted = m_x->wanted.value(id);
    writeUnmappedStates(id, wanted.stacking);
    // A normal window. Qt also gives a frameless one KDE's "override" type,
    // for which window managers (KWin, Openbox) drop all the Motif functions,
    // moving too; the Motif decorations below already ask for no frame.
    xcb_change_property(m_x->conn, XCB_PROP_MODE_REPLACE, id, m_x->windowType, XCB_ATOM_ATOM, 32, 1,
                        &m_x->normalType);
    writeMotifHints(id, wanted.border);
    m_x->flush();
}

void X11WindowSystem::writeUnmappedStates(quint32 id, Stacking stacking)
{
    // Not mapped yet: the states are a property, which Qt keeps when it maps
    // the window; nobody but this program has set any. Each write costs a
    // round trip (Qt reads the property again), so an unchanged one is left.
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

void X11WindowSystem::setOpacity(QWidget *window, quint8 alpha)
{
    QtWindowSystem::setOpacity(window, alpha);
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
    // The window manager's above and below states, managed here and not
    // through Qt's window flags: changing those recreates the native window.
    if (!m_x->conn)
        return;
    const auto id = static_cast<xcb_window_t>(window->winId());
    m_x->wanted[id].stacking = stacking;
    const bool above = stacking == Stacking::Above;
    const bool below = stacking == Stacking::Below;
    if (!window->isVisible()) {
        writeUnmappedStates(id, stacking);
    } else {
        // Mapped: ask the window manager, changing only what differs.
        auto known = m_x->knownStates.constFind(id);
        if (known == m_x->knownStates.constEnd())
            known = m_x->knownStates.insert(id, netWmState(m_x->conn, id, m_x->netWmState));
        const QList<xcb_atom_t> atoms = *known; // a copy: a request below drops the entry
        auto request = [&](bool on, xcb_atom_t which) {
            if (on == atoms.contains(which))
                return;
            // What the window manager makes of it is known once it says so.
            m_x->knownStates.remove(id);
            // Add or remove; the last word says it comes from a normal application.
            m_x->sendToWindowManager(id, m_x->netWmState, {on ? 1u : 0u, which, 0, 1, 0});
        };
        // Leave one layer before entering the other.
        request(above, m_x->above);
        request(below, m_x->below);
        // Leaving the bottom layer for the ordinary one, a window manager
        // (openbox) puts the window at the top of its new layer: it goes back
        // to the bottom of that layer, below the windows it was below.
        const bool leavesBottom = !below && !above && atoms.contains(m_x->below);
        if (below || leavesBottom) {
            // The bottom of the stacking order, not just the bottom layer.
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
    // iconified (nothing would bring it back) nor maximised (it would lose
    // its place): it may be moved, resized and closed. Decorations: a border
    // without title bar or buttons, or none.
    const quint32 functionsFlag = 1u << 0;
    const quint32 decorationsFlag = 1u << 1;
    const quint32 resize = 1u << 1, move = 1u << 2, close = 1u << 5;
    const quint32 borderDecoration = 1u << 1;
    const quint32 hints[5] = {functionsFlag | decorationsFlag, resize | move | close,
                              border == BorderStyle::None ? 0u : borderDecoration, 0, 0};
    xcb_change_property(m_x->conn, XCB_PROP_MODE_REPLACE, static_cast<xcb_window_t>(id), m_x->motifHints,
                        m_x->motifHints, 32, 5, hints);
}

namespace
{
// The visual of the window and the depth it has, if the server says.
WindowFormat windowFormat(xcb_connection_t *conn, xcb_window_t window)
{
    WindowFormat format;
    const auto geometryCookie = xcb_get_geometry(conn, window);
    const auto attributesCookie = xcb_get_window_attributes(conn, window);
    xcb_visualid_t visualId = 0;
    if (auto *geometry = xcb_get_geometry_reply(conn, geometryCookie, nullptr)) {
        format.depth = geometry->depth;
        std::free(geometry);
    }
    if (auto *attributes = xcb_get_window_attributes_reply(conn, attributesCookie, nullptr)) {
        visualId = attributes->visual;
        std::free(attributes);
    }
    const xcb_setup_t *setup = xcb_get_setup(conn);
    for (auto screen = xcb_setup_roots_iterator(setup); screen.rem > 0; xcb_screen_next(&screen)) {
        for (auto depth = xcb_screen_allowed_depths_iterator(screen.data); depth.rem > 0;
             xcb_depth_next(&depth)) {
            for (auto visual = xcb_depth_visuals_iterator(depth.data); visual.rem > 0;
                 xcb_visualtype_next(&visual)) {
                if (visual.data->visual_id == visualId)
                    format.visual = visual.data;
            }
        }
    }
    return format;
}

// Whether the server takes a window of this format's pixels as Qt's RGB32
// holds them: 32 bits a pixel, 8 bits each of red, green and blue where
// Qt keeps them, in the program's byte order.
bool takesRgb32(xcb_connection_t *conn, const WindowFormat &format)
{
    if ((format.depth != 24 && format.depth != 32) || !format.visual)
        return false;
    const xcb_visualtype_t &visual = *format.visual;
    if (visual._class != XCB_VISUAL_CLASS_TRUE_COLOR || visual.red_mask != 0xff0000u ||
        visual.green_mask != 0xff00u || visual.blue_mask != 0xffu)
        return false;
    const xcb_setup_t *setup = xcb_get_setup(conn);
    const bool littleEndian = QSysInfo::ByteOrder == QSysInfo::LittleEndian;
    if ((setup->image_byte_order == XCB_IMAGE_ORDER_LSB_FIRST) != littleEndian)
        return false;
    for (auto it = xcb_setup_pixmap_formats_iterator(setup); it.rem > 0; xcb_format_next(&it)) {
        if (it.data->depth == format.depth)
            return it.data->bits_per_pixel == 32 && it.data->scanline_pad == 32;
    }
    return false;
}

// A PutImage request's own bytes before its pixels.
constexpr qsizetype PutImageHeaderBytes = 24;
// At most this much of a picture is painted for the server at a time.
constexpr qsizetype BandBytes = 4 * 1024 * 1024;
// X11's largest pixmap side.
constexpr int LargestPixmapSide = 32767;

bool fitsPixmap(QSize deviceSize)
{
    return !deviceSize.isEmpty() && deviceSize.width() <= LargestPixmapSide &&
           deviceSize.height() <= LargestPixmapSide;
}

// A new pixmap with a graphics context to fill it with.
struct PixmapToFill {
    xcb_connection_t *conn = nullptr;
    xcb_pixmap_t pixmap = 0;
    xcb_gcontext_t gc = 0;
    int depth = 0;
    // The most pixel bytes one request takes.
    qsizetype bandBytes = 0;

    void put(const QRect &rect, const uchar *pixels) const
    {
        xcb_put_image(conn, XCB_IMAGE_FORMAT_Z_PIXMAP, pixmap, gc, static_cast<uint16_t>(rect.width()),
                      static_cast<uint16_t>(rect.height()), static_cast<int16_t>(rect.x()),
                      static_cast<int16_t>(rect.y()), 0, static_cast<uint8_t>(depth),
                      static_cast<uint32_t>(qsizetype(rect.width()) * rect.height() * 4), pixels);
    }
};

// A pixmap of the depth and size for windows on drawable's screen; nothing
// when the server refuses it (no memory for it).
std::optional<PixmapToFill> newPixmap(xcb_connection_t *conn, xcb_drawable_t drawable, int depth, QSize size)
{
    PixmapToFill target{conn, xcb_generate_id(conn), 0, depth, 0};
    const auto made =
        xcb_create_pixmap_checked(conn, static_cast<uint8_t>(depth), target.pixmap, drawable,
                                  static_cast<uint16_t>(size.width()), static_cast<uint16_t>(size.height()));
    if (xcb_generic_error_t *error = xcb_request_check(conn, made)) {
        std::free(error);
        return std::nullopt;
    }
    target.gc = xcb_generate_id(conn);
    xcb_create_gc(conn, target.gc, target.pixmap, 0, nullptr);
    // The server's limit counts four-byte units, BIG-REQUESTS included.
    const qsizetype requestBytes = qsizetype(xcb_get_maximum_request_length(conn)) * 4 - PutImageHeaderBytes;
    target.bandBytes = std::min(requestBytes, BandBytes);
    return target;
}

// Whether the picture's own rows go to the server as they are: pixel for
// pixel, in RGB32 as Qt holds it (the server takes it so), row after row.
bool sentAsStored(const QImage &picture, qreal devicePixelRatio, QSize deviceSize)
{
    return devicePixelRatio == 1 && picture.format() == QImage::Format_RGB32 &&
           picture.bytesPerLine() == qsizetype(picture.width()) * 4 && picture.width() <= deviceSize.width();
}

// Fills the pixmap with the background around where the picture's rows go,
// and gives the bands those rows are sent in.
QList<QRect> fillAroundPicture(const PixmapToFill &target, QSize deviceSize, QSize picture,
                               const QColor &background)
{
    const QSize shown(picture.width(), std::min(picture.height(), deviceSize.height()));
    const uint32_t pixel = 0xff000000u | (background.rgb() & 0xffffffu);
    xcb_change_gc(target.conn, target.gc, XCB_GC_FOREGROUND, &pixel);
    std::array<xcb_rectangle_t, 2> around{};
    uint32_t count = 0;
    auto fill = [&](int x, int y, int w, int h) {
        if (w > 0 && h > 0)
            around[count++] = {static_cast<int16_t>(x), static_cast<int16_t>(y), static_cast<uint16_t>(w),
                               static_cast<uint16_t>(h)};
    };
    fill(shown.width(), 0, deviceSize.width() - shown.width(), deviceSize.height());
    fill(0, shown.height(), shown.width(), deviceSize.height() - shown.height());
    if (count > 0)
        xcb_poly_fill_rectangle(target.conn, target.pixmap, target.gc, count, around.data());
    return pictureBands(shown, 4, target.bandBytes);
}

// A picture sent as its rows are decoded, into a pixmap for the window at
// the size the picture will give it. Kept for the window once every band
// is sent; freed otherwise.
class UploadAhead final : public PictureUpload
{
public:
    using Keep = std::function<void(const PicturePixmapKey &, quint32 pixmap)>;
    using Format = std::function<WindowFormat()>;

    UploadAhead(xcb_connection_t *conn, xcb_window_t root, qreal devicePixelRatio, const QColor &background,
                std::function<QSize(QSize)> windowSizeFor, Format format, Keep keep)
        : m_conn(conn), m_root(root), m_ratio(devicePixelRatio), m_background(background),
          m_windowSizeFor(std::move(windowSizeFor)), m_format(std::move(format)), m_keep(std::move(keep))
    {
    }
    ~UploadAhead() override { finished(false); }

    void started(const QImage &picture) override
    {
        const QSize deviceSize = m_windowSizeFor(picture.size());
        if (m_sender || !fitsPixmap(deviceSize) || !sentAsStored(picture, m_ratio, deviceSize))
            return;
        const WindowFormat format = m_format();
        if (!takesRgb32(m_conn, format))
            return;
        const std::optional<PixmapToFill> target = newPixmap(m_conn, m_root, format.depth, deviceSize);
        if (!target)
            return;
        m_target = *target;
        m_key = {picture.cacheKey(), deviceSize, m_ratio, m_background.rgb(), format.depth};
        const uchar *const bits = picture.constBits();
        const qsizetype bytesPerLine = picture.bytesPerLine();
        QList<QRect> bands = fillAroundPicture(m_target, deviceSize, picture.size(), m_background);
        m_sender.emplace(std::move(bands), [target = m_target, bits, bytesPerLine](const QRect &band) {
            target.put(band, bits + qsizetype(band.y()) * bytesPerLine + qsizetype(band.x()) * 4);
        });
    }

    void rowsDecoded(int rows) override
    {
        if (m_sender)
            m_sender->rowsDecoded(rows);
    }

    void finished(bool whole) override
    {
        if (!m_sender)
            return;
        const bool sent = m_sender->finish() && whole;
        m_sender.reset();
        xcb_free_gc(m_conn, m_target.gc);
        if (sent)
            m_keep(m_key, m_target.pixmap);
        else
            xcb_free_pixmap(m_conn, m_target.pixmap);
        xcb_flush(m_conn);
    }

private:
    xcb_connection_t *const m_conn;
    const xcb_window_t m_root;
    const qreal m_ratio;
    const QColor m_background;
    const std::function<QSize(QSize)> m_windowSizeFor;
    const Format m_format;
    const Keep m_keep;
    PixmapToFill m_target;
    PicturePixmapKey m_key;
    std::optional<BandSender> m_sender;
};
} // namespace

void X11WindowSystem::forgetWhenDestroyed(QWidget *window)
{
    if (m_x->shown.contains(window) || m_x->sentAhead.contains(window))
        return;
    connect(window, &QObject::destroyed, this, [this, window] {
        m_x->shown.remove(window);
        m_x->pixmaps.release(window);
        m_x->freeSentAhead(window);
        m_x->flush();
    });
}

bool X11WindowSystem::showPicture(QWidget *window, const QImage &picture, const QColor &background)
{
    const auto id = static_cast<xcb_window_t>(window->internalWinId());
    if (!m_x->conn || id == 0) {
        m_x->pixmaps.release(window);
        return false;
    }
    forgetWhenDestroyed(window);
    Connection::Shown &shown = m_x->shown[window];
    // A window made again by Qt is a new X window: asked again, and given
    // its background again.
    if (shown.id != id)
        shown = {id, windowFormat(m_x->conn, id), 0};
    // What was sent while the picture was decoded is this picture's, or
    // nobody's.
    Connection::SentAhead sent = m_x->sentAhead.take(window);
    const qreal ratio = window->devicePixelRatio();
    const QSize deviceSize(qRound(window->width() * ratio), qRound(window->height() * ratio));
    quint32 pixmap = 0;
    if (!picture.isNull() && fitsPixmap(deviceSize) && takesRgb32(m_x->conn, shown.format)) {
        const int depth = shown.format.depth;
        const PicturePixmapKey key{picture.cacheKey(), deviceSize, ratio, background.rgb(), depth};
        pixmap = m_x->pixmaps.show(window, key, [&]() -> quint32 {
            if (sent.pixmap != 0 && sent.key == key)
                return std::exchange(sent.pixmap, quint32(0));
            return uploadPicture(id, depth, deviceSize, picture, ratio, background);
        });
    } else {
        m_x->pixmaps.release(window);
    }
    if (sent.pixmap != 0)
        xcb_free_pixmap(m_x->conn, sent.pixmap);
    // The same picture at the same size: the server already shows it.
    if (pixmap != shown.background) {
        setBackgroundPixmap(id, pixmap);
        shown.background = pixmap;
    }
    return pixmap != 0;
}

std::unique_ptr<PictureUpload> X11WindowSystem::startPictureUpload(QWidget *window, const QColor &background,
                                                                   std::function<QSize(QSize)> windowSizeFor)
{
    if (!m_x->conn)
        return nullptr;
    // The pixmap takes the depth of the window, or before the window is made
    // the root's, which Qt gives a window of no translucency of its own.
    auto format = [this, window] {
        const auto id = static_cast<xcb_window_t>(window->internalWinId());
        return windowFormat(m_x->conn, id != 0 ? id : m_x->root);
    };
    auto keep = [this, window](const PicturePixmapKey &key, quint32 pixmap) {
        forgetWhenDestroyed(window);
        m_x->freeSentAhead(window);
        m_x->sentAhead.insert(window, {key, pixmap});
    };
    return std::make_unique<UploadAhead>(m_x->conn, m_x->root, window->devicePixelRatio(), background,
                                         std::move(windowSizeFor), std::move(format), std::move(keep));
}

quint32 X11WindowSystem::uploadPicture(quint32 window, int depth, QSize deviceSize, const QImage &picture,
                                       qreal devicePixelRatio, const QColor &background)
{
    const std::optional<PixmapToFill> target = newPixmap(m_x->conn, window, depth, deviceSize);
    if (!target)
        return 0;
    if (sentAsStored(picture, devicePixelRatio, deviceSize)) {
        // The server fills the background around the picture's rows.
        for (const QRect &rect : fillAroundPicture(*target, deviceSize, picture.size(), background))
            target->put(rect, picture.constScanLine(rect.y()) + qsizetype(rect.x()) * 4);
    } else {
        // Scaled or with transparent parts: painted a band at a time as Qt
        // paints the window.
        QImage band;
        for (const QRect &rect : pictureBands(deviceSize, 4, target->bandBytes)) {
            if (band.size() != rect.size())
                band = QImage(rect.size(), QImage::Format_RGB32);
            paintPictureBand(band, rect.topLeft(), picture, devicePixelRatio, background);
            target->put(rect, band.constBits());
        }
    }
    xcb_free_gc(m_x->conn, target->gc);
    return target->pixmap;
}

void X11WindowSystem::setBackgroundPixmap(quint32 window, quint32 pixmap)
{
    // No pixmap: the background of a window Qt made, none (Qt paints it all).
    const uint32_t value = pixmap != 0 ? pixmap : uint32_t(XCB_BACK_PIXMAP_NONE);
    xcb_change_window_attributes(m_x->conn, window, XCB_CW_BACK_PIXMAP, &value);
    // What shows already is painted again from the new background.
    if (pixmap != 0)
        xcb_clear_area(m_x->conn, 0, window, 0, 0, 0, 0);
    m_x->flush();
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
    // The server's ConfigureNotify events say where the window went; Qt's
    // own move events can lag behind the window manager.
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
    // Ask the server: after the window manager places or moves the frame,
    // Qt does not always hear of the window's new place. All questions go
    // out now; the server answers while the caller goes on. A broken
    // connection answers nothing, and Qt's idea is the best left.
    const bool ask = m_x->conn && !xcb_connection_has_error(m_x->conn);
    QList<xcb_translate_coordinates_cookie_t> cookies;
    cookies.reserve(windows.size());
    for (const QWidget *window : windows) {
        xcb_translate_coordinates_cookie_t cookie{0};
        // The root's corner in the window's coordinates: the server looks
        // for the child at that point among the window's children (none),
        // not among every window on the root.
        if (ask && window->isVisible())
            cookie = xcb_translate_coordinates(m_x->conn, m_x->root,
                                               static_cast<xcb_window_t>(window->winId()), 0, 0);
        cookies.append(cookie);
    }
    if (ask)
        xcb_flush(m_x->conn);
    return [this, windows, cookies, ask] {
        // The server answers in device pixels; Qt and the program count in
        // logical ones.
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
    // point it is given. That is where the button went down, not where the
    // pointer is by the time the press is handled: a busy moment must not
    // leave the poster behind the pointer.
    if (!m_x->conn || !window->windowHandle())
        return;
    if (!m_x->moveResize)
        m_x->moveResize = m_x->intern("_NET_WM_MOVERESIZE");
    const QPoint at = logicalToDevice(QPointF(pressedAt), currentScreens()).toPoint();
    const auto id = static_cast<xcb_window_t>(window->winId());
    // The press gave this program the pointer: the window manager takes it.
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
    // learns of that a while after the server says so: a menu opened on a
    // window that has just lost the focus, or that a click is only now
    // getting activated, would vanish at once. Such a window is activated
    // and what waits runs once the server gives it the focus, or after a
    // short while if the window manager will not.
    const auto id = static_cast<xcb_window_t>(window->winId());
    if (!m_x->conn || m_x->focused == id) {
        then();
        return;
    }
    auto *wait = new QTimer(window); // goes with the window, and with it what waits
    wait->setSingleShot(true);
    // The wait runs once, whichever comes first: the focus or the time. A
    // focus that comes later, while the work still runs (a menu's loop),
    // finds nothing left to start again.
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
    // No answer (the connection is failing) says nothing either way.
    const bool owned = !reply || reply->owner != XCB_NONE;
    std::free(reply);
    return owned;
}

} // namespace qv
