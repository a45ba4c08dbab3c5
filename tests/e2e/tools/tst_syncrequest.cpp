// The X11 window system answers a window manager's _NET_WM_SYNC_REQUEST for
// a window the X server paints, in process on a real X server with no window
// manager (test_syncrequest.sh starts one). A window manager that waits for
// the answer before it shows a window (KWin) delays a window that never
// answers by a second. Qt answers once it has flushed its own painting
// after the request and a configure, but a window whose background pixmap
// the server paints never flushes. This test acts as the window manager, on
// a connection of its own.
#include "platform/x11/X11WindowSystem.h"

#include <QAbstractNativeEventFilter>
#include <QColor>
#include <QGuiApplication>
#include <QImage>
#include <QTest>
#include <QTimer>
#include <QWidget>

#include <xcb/sync.h>
#include <xcb/xcb.h>

#include <cstdlib>
#include <cstring>

namespace
{

// A window that the program paints itself or leaves to the window system,
// as a poster does. When the window system paints it, it has no Qt
// background and Qt paints none of it.
class Window : public QWidget
{
public:
    explicit Window(qv::WindowSystem &services)
        : QWidget(nullptr, Qt::FramelessWindowHint), m_services(services)
    {
        resize(200, 150);
    }

    // Shows picture through the window system; true when the server paints it.
    bool show(const QImage &picture)
    {
        const bool bySystem = m_services.showPicture(this, picture, Qt::white);
        setAutoFillBackground(!bySystem);
        setAttribute(Qt::WA_NoSystemBackground, bySystem);
        setAttribute(Qt::WA_PaintOnScreen, bySystem);
        update();
        return bySystem;
    }

    QPaintEngine *paintEngine() const override
    {
        return testAttribute(Qt::WA_PaintOnScreen) ? nullptr : QWidget::paintEngine();
    }

private:
    qv::WindowSystem &m_services;
};

QImage picture(QSize size)
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(QColor(20, 90, 200));
    return image;
}

// Lets every timer that is already due run: a zero-interval timer started
// now fires after them.
bool settle()
{
    bool fired = false;
    QTimer::singleShot(0, [&] { fired = true; });
    return QTest::qWaitFor([&] { return fired; }, 10000);
}

// What a window manager does, on its own connection.
class WindowManager
{
public:
    WindowManager() : m_conn(xcb_connect(nullptr, nullptr))
    {
        if (xcb_connection_has_error(m_conn))
            return;
        m_root = xcb_setup_roots_iterator(xcb_get_setup(m_conn)).data->root;
        m_protocols = intern("WM_PROTOCOLS");
        m_syncRequest = intern("_NET_WM_SYNC_REQUEST");
        m_counterName = intern("_NET_WM_SYNC_REQUEST_COUNTER");
    }
    ~WindowManager() { xcb_disconnect(m_conn); }
    WindowManager(const WindowManager &) = delete;
    WindowManager &operator=(const WindowManager &) = delete;

    bool connected() const { return !xcb_connection_has_error(m_conn) && m_syncRequest != 0; }

    // The window's counter, as the window manager reads it when it manages the
    // window.
    xcb_sync_counter_t counterOf(xcb_window_t window) const
    {
        auto cookie = xcb_get_property(m_conn, 0, window, m_counterName, XCB_ATOM_CARDINAL, 0, 1);
        xcb_get_property_reply_t *reply = xcb_get_property_reply(m_conn, cookie, nullptr);
        xcb_sync_counter_t counter = 0;
        if (reply && reply->format == 32 && xcb_get_property_value_length(reply) == 4)
            counter = *static_cast<const uint32_t *>(xcb_get_property_value(reply));
        std::free(reply);
        return counter;
    }

    qint64 value(xcb_sync_counter_t counter) const
    {
        xcb_sync_query_counter_reply_t *reply =
            xcb_sync_query_counter_reply(m_conn, xcb_sync_query_counter(m_conn, counter), nullptr);
        const qint64 value =
            reply ? qint64(reply->counter_value.hi) * (Q_INT64_C(1) << 32) + reply->counter_value.lo : -1;
        std::free(reply);
        return value;
    }

    void sendSyncRequest(xcb_window_t window, qint64 value) const
    {
        xcb_client_message_event_t event = {};
        event.response_type = XCB_CLIENT_MESSAGE;
        event.format = 32;
        event.window = window;
        event.type = m_protocols;
        event.data.data32[0] = m_syncRequest;
        event.data.data32[1] = XCB_CURRENT_TIME;
        event.data.data32[2] = static_cast<uint32_t>(value & 0xffffffff);
        event.data.data32[3] = static_cast<uint32_t>(value >> 32);
        xcb_send_event(m_conn, 0, window, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char *>(&event));
        xcb_flush(m_conn);
    }

    // The window manager's own ConfigureNotify of the window's place and
    // size (ICCCM 4.1.5), and an exposure of all of it.
    void sendConfigure(xcb_window_t window, QSize size) const
    {
        xcb_configure_notify_event_t configure = {};
        configure.response_type = XCB_CONFIGURE_NOTIFY;
        configure.event = window;
        configure.window = window;
        configure.width = static_cast<uint16_t>(size.width());
        configure.height = static_cast<uint16_t>(size.height());
        xcb_send_event(m_conn, 0, window, XCB_EVENT_MASK_STRUCTURE_NOTIFY,
                       reinterpret_cast<const char *>(&configure));
        xcb_expose_event_t expose = {};
        expose.response_type = XCB_EXPOSE;
        expose.window = window;
        expose.width = configure.width;
        expose.height = configure.height;
        xcb_send_event(m_conn, 0, window, XCB_EVENT_MASK_EXPOSURE, reinterpret_cast<const char *>(&expose));
        xcb_flush(m_conn);
    }

    // Gives the window another size, as a window manager does to a window
    // larger than the screen.
    void resize(xcb_window_t window, QSize size) const
    {
        const uint32_t values[] = {static_cast<uint32_t>(size.width()), static_cast<uint32_t>(size.height())};
        xcb_configure_window(m_conn, window, XCB_CONFIG_WINDOW_WIDTH | XCB_CONFIG_WINDOW_HEIGHT, values);
        xcb_flush(m_conn);
    }

private:
    xcb_atom_t intern(const char *name) const
    {
        auto cookie = xcb_intern_atom(m_conn, 0, static_cast<uint16_t>(std::strlen(name)), name);
        xcb_intern_atom_reply_t *reply = xcb_intern_atom_reply(m_conn, cookie, nullptr);
        const xcb_atom_t atom = reply ? reply->atom : 0;
        std::free(reply);
        return atom;
    }

    xcb_connection_t *m_conn;
    xcb_window_t m_root = 0;
    xcb_atom_t m_protocols = 0;
    xcb_atom_t m_syncRequest = 0;
    xcb_atom_t m_counterName = 0;
};

// Counts the client messages the program has handled (here the window
// manager's); the window system's own filter sees each in the same delivery.
struct RequestLog : QAbstractNativeEventFilter {
    int messages = 0;

    bool nativeEventFilter(const QByteArray &type, void *message, qintptr *) override
    {
        if (type != "xcb_generic_event_t")
            return false;
        const auto *event = static_cast<const xcb_generic_event_t *>(message);
        if ((event->response_type & 0x7f) == XCB_CLIENT_MESSAGE)
            ++messages;
        return false;
    }
};

xcb_window_t idOf(QWidget &window)
{
    return static_cast<xcb_window_t>(window.winId());
}

} // namespace

class tst_SyncRequest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(m_wm.connected());
        qApp->installNativeEventFilter(&m_log);
    }

    // A sync request, then the window manager's configure: the counter reaches
    // the requested value, whoever paints the window when the request and the
    // configure arrive (a picture may be set or removed in between).
    void answeredAfterTheConfigure_data()
    {
        QTest::addColumn<bool>("serverAtRequest");
        QTest::addColumn<bool>("serverAtConfigure");
        QTest::newRow("painted by the server") << true << true;
        QTest::newRow("painted by Qt") << false << false;
        QTest::newRow("by Qt, then by the server") << false << true;
        QTest::newRow("by the server, then by Qt") << true << false;
    }
    void answeredAfterTheConfigure()
    {
        QFETCH(bool, serverAtRequest);
        QFETCH(bool, serverAtConfigure);
        qv::X11WindowSystem services;
        Window window(services);
        services.prepareWindow(&window);
        QCOMPARE(window.show(serverAtRequest ? picture(window.size()) : QImage()), serverAtRequest);
        window.QWidget::show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        const xcb_sync_counter_t counter = m_wm.counterOf(idOf(window));
        QVERIFY(counter != 0);
        const qint64 asked = m_wm.value(counter) + 1;

        const int requests = m_log.messages;
        m_wm.sendSyncRequest(idOf(window), asked);
        QVERIFY(QTest::qWaitFor([&] { return m_log.messages > requests; }, 5000));
        QCOMPARE(window.show(serverAtConfigure ? picture(window.size()) : QImage()), serverAtConfigure);
        m_wm.sendConfigure(idOf(window), window.size());
        QVERIFY2(
            QTest::qWaitFor([&] { return m_wm.value(counter) >= asked; }, 5000),
            qPrintable(
                QStringLiteral("the counter stayed at %1, %2 asked").arg(m_wm.value(counter)).arg(asked)));
    }

    // The window manager resizes a window that the server paints: the answer
    // waits until the window shows its picture at the new size, or the window
    // manager would show a frame of the old size's picture.
    void answeredOnceThePictureHasTheNewSize()
    {
        qv::X11WindowSystem services;
        Window window(services);
        services.prepareWindow(&window);
        QVERIFY(window.show(picture(window.size())));
        window.QWidget::show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        const xcb_sync_counter_t counter = m_wm.counterOf(idOf(window));
        QVERIFY(counter != 0);
        const qint64 asked = m_wm.value(counter) + 1;

        const QSize smaller(150, 100);
        m_wm.sendSyncRequest(idOf(window), asked);
        m_wm.resize(idOf(window), smaller);
        QVERIFY(QTest::qWaitFor([&] { return window.size() == smaller; }, 5000));
        QVERIFY(settle());
        QCOMPARE(m_wm.value(counter), asked - 1);
        QVERIFY(window.show(picture(smaller)));
        QVERIFY(QTest::qWaitFor([&] { return m_wm.value(counter) >= asked; }, 5000));
    }

private:
    WindowManager m_wm;
    RequestLog m_log;
};

QTEST_MAIN(tst_SyncRequest)
#include "tst_syncrequest.moc"
