// The X11 window system's focus waits, in process on a real X server with no
// window manager (test_focuswait.sh starts one): work that waits for a
// window's keyboard focus runs once, whether the focus or the end of the wait
// comes first, and no later focus change runs it again. The test sets the
// focus itself, as a window manager would.
#include "platform/x11/X11WindowSystem.h"

#include <QAbstractNativeEventFilter>
#include <QEventLoop>
#include <QGuiApplication>
#include <QHash>
#include <QRegularExpression>
#include <QTest>
#include <QTimer>
#include <QWidget>

#include <xcb/xcb.h>

namespace
{

xcb_connection_t *connection()
{
    return qGuiApp->nativeInterface<QNativeInterface::QX11Application>()->connection();
}

xcb_window_t idOf(QWidget &window)
{
    return static_cast<xcb_window_t>(window.winId());
}

// Counts the server's FocusIn events of each window (not the pointer's, nor
// those of grabs).
struct FocusLog : QAbstractNativeEventFilter {
    QHash<xcb_window_t, int> focusIns;

    bool nativeEventFilter(const QByteArray &type, void *message, qintptr *) override
    {
        if (type != "xcb_generic_event_t")
            return false;
        const auto *event = static_cast<const xcb_generic_event_t *>(message);
        if ((event->response_type & 0x7f) == XCB_FOCUS_IN) {
            const auto *focus = reinterpret_cast<const xcb_focus_in_event_t *>(event);
            if (focus->mode == XCB_NOTIFY_MODE_NORMAL && focus->detail != XCB_NOTIFY_DETAIL_POINTER)
                ++focusIns[focus->event];
        }
        return false;
    }
};

// Gives the window the keyboard focus and waits until the server reports it.
bool giveFocus(const FocusLog &log, QWidget &window)
{
    const xcb_window_t id = idOf(window);
    const int before = log.focusIns.value(id);
    xcb_set_input_focus(connection(), XCB_INPUT_FOCUS_POINTER_ROOT, id, XCB_CURRENT_TIME);
    xcb_flush(connection());
    return QTest::qWaitFor([&] { return log.focusIns.value(id) > before; }, 10000);
}

// Lets every timer that is already due run: a zero-interval timer started
// now fires after them.
bool settle()
{
    bool fired = false;
    QTimer last;
    last.setSingleShot(true);
    QObject::connect(&last, &QTimer::timeout, [&] { fired = true; });
    last.start(0);
    return QTest::qWaitFor([&] { return fired; }, 10000);
}

bool showAndWait(QWidget &window, QPoint at)
{
    window.setGeometry(QRect(at, QSize(200, 150)));
    window.show();
    return QTest::qWaitForWindowExposed(&window);
}

} // namespace

class tst_FocusWait : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init()
    {
        qApp->installNativeEventFilter(&m_log);
        m_log.focusIns.clear();
    }
    void cleanup() { qApp->removeNativeEventFilter(&m_log); }

    // The wait times out first (the window gets no focus when asked, as
    // under a window manager that refuses it), and the focus arrives while
    // the work is still running an event loop of its own, as the context
    // menu does: the work is not run a second time.
    void focusAfterTheWaitRanOut()
    {
        qv::X11WindowSystem services;
        QWidget window;
        window.setWindowFlag(Qt::WindowDoesNotAcceptFocus);
        QVERIFY(showAndWait(window, QPoint(100, 100)));
        // Qt refuses the services' activation request and warns about it.
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("requestActivate")));

        int runs = 0;
        int focusInsAtFirstRun = -1;
        bool focusCame = false;
        bool done = false;
        services.whenActive(&window, [&] {
            if (++runs > 1)
                return;
            focusInsAtFirstRun = m_log.focusIns.value(idOf(window));
            QEventLoop loop;
            QTimer::singleShot(0, &loop, [&] {
                focusCame = giveFocus(m_log, window) && settle();
                loop.quit();
            });
            loop.exec();
            done = true;
        });
        QVERIFY(QTest::qWaitFor([&] { return done; }, 10000));
        QVERIFY(settle());
        QCOMPARE(focusInsAtFirstRun, 0); // it ran because the wait timed out
        QVERIFY(focusCame);
        QCOMPARE(runs, 1);
        // Nor does a later focus change run it.
        QWidget other;
        QVERIFY(showAndWait(other, QPoint(400, 100)));
        QVERIFY(giveFocus(m_log, other));
        QVERIFY(giveFocus(m_log, window));
        QVERIFY(settle());
        QCOMPARE(runs, 1);
    }

    // The focus arrives first: the work runs once, and a later focus change
    // does not run it again.
    void focusBeforeTheWaitRunsOut()
    {
        qv::X11WindowSystem services;
        QWidget window, other;
        QVERIFY(showAndWait(other, QPoint(400, 100)));
        QVERIFY(showAndWait(window, QPoint(100, 100)));
        QVERIFY(giveFocus(m_log, other));

        int runs = 0;
        services.whenActive(&window, [&] { ++runs; });
        QCOMPARE(runs, 0); // the window has no focus yet
        QVERIFY(giveFocus(m_log, window));
        QVERIFY(QTest::qWaitFor([&] { return runs > 0; }, 10000));
        QVERIFY(giveFocus(m_log, other));
        QVERIFY(giveFocus(m_log, window));
        QVERIFY(settle());
        QCOMPARE(runs, 1);
    }

private:
    FocusLog m_log;
};

QTEST_MAIN(tst_FocusWait)
#include "tst_focuswait.moc"
