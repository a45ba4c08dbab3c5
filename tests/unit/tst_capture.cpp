// A region capture: the rectangle a drag selects and the device pixels
// under it on scaled screens, each screen's part of the desktop's picture,
// and how the capture's windows handle the pointer and the keys.
#include "TestEnv.h"

#include "core/CaptureArea.h"
#include "platform/ScreenshotPortal.h"
#include "ui/CaptureWindow.h"
#include "ui/RegionCapture.h"

#include <QMouseEvent>
#include <QSignalSpy>
#include <QTest>

using namespace qv;

namespace
{
// The one rectangle fills both rectangle members, so results in these tests depend only on the
// geometry and the ratio.
ScreenArea screenAt(QRect geometry, double ratio)
{
    return {geometry, geometry, ratio};
}

// A screen's picture in which every pixel encodes its position: red is the
// column, green the row (each modulo 256), blue the screen.
QImage telltale(QSize size, int screen)
{
    // RGB32 stores one 32-bit value per pixel, which is what lets a scan line be written as an
    // array of QRgb. qRgb() sets the alpha to 255, so pixel() later returns exactly the value
    // written here.
    QImage picture(size, QImage::Format_RGB32);
    for (int y = 0; y < size.height(); ++y) {
        auto *row = reinterpret_cast<QRgb *>(picture.scanLine(y));
        for (int x = 0; x < size.width(); ++x)
            row[x] = qRgb(x % 256, y % 256, screen);
    }
    return picture;
}

// Sends one event directly to the window, which handles it before the call returns. Positions are
// given in desktop coordinates, so tests can use the same numbers for the pointer and for the
// rectangles they expect.
void mouse(QWidget *window, QEvent::Type type, Qt::MouseButton button, QPointF global)
{
    // For a window at (300, 0), the desktop point (350, 20) becomes the local point (50, 20).
    const QPointF local = global - QPointF(window->geometry().topLeft());
    // The held buttons are those of the press itself, and none after a release. Moves are sent
    // with NoButton, so they report no held button either, and the window has to remember the
    // press to know that a drag is going on.
    QMouseEvent event(type, local, global, button, type == QEvent::MouseButtonRelease ? Qt::NoButton : button,
                      Qt::NoModifier);
    QCoreApplication::sendEvent(window, &event);
}

// Press, a move to the midpoint, a move to the end, release. With equal points it amounts to a
// click.
void drag(QWidget *window, QPointF from, QPointF to)
{
    mouse(window, QEvent::MouseButtonPress, Qt::LeftButton, from);
    mouse(window, QEvent::MouseMove, Qt::NoButton, (from + to) / 2);
    mouse(window, QEvent::MouseMove, Qt::NoButton, to);
    mouse(window, QEvent::MouseButtonRelease, Qt::LeftButton, to);
}
} // namespace

// Qt Test runs a slot once for each row that its _data slot adds. The class has no members, so
// nothing carries over from one row or test to the next.
class CaptureTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void dragged_data()
    {
        QTest::addColumn<QPointF>("pressed");
        QTest::addColumn<QPointF>("released");
        QTest::addColumn<QRect>("screen");
        QTest::addColumn<QRect>("chosen");
        const QRect screen(0, 0, 1280, 800);
        QTest::newRow("down and right")
            << QPointF(100, 100) << QPointF(300, 250) << screen << QRect(100, 100, 200, 150);
        QTest::newRow("up and left") << QPointF(300, 250) << QPointF(100, 100) << screen
                                     << QRect(100, 100, 200, 150);
        // Each coordinate is rounded down before the size is taken: x runs from 100 to 300 and y
        // from 99 to 250, which gives 200 by 151. Rounding the difference instead (150.3 down)
        // would give a height of 150.
        QTest::newRow("fractions round down")
            << QPointF(100.5, 99.9) << QPointF(300.9, 250.2) << screen << QRect(100, 99, 200, 151);
        // The part beyond the edges is cut off: 1280 - 1200 leaves 80 across, and 800 - 700 leaves
        // 100 down.
        QTest::newRow("within the screen")
            << QPointF(1200, 700) << QPointF(1500, 900) << screen << QRect(1200, 700, 80, 100);
        QTest::newRow("the whole screen") << QPointF(-5, -5) << QPointF(2000, 2000) << screen << screen;
        // The drag ends left of this screen, at 1250. The rectangle stops at the screen's left
        // edge, 1280, and is 20 wide.
        QTest::newRow("a second screen")
            << QPointF(1300, 10) << QPointF(1250, 50) << QRect(1280, 0, 1024, 768) << QRect(1280, 10, 20, 40);
        // Both points round down to (10, 10), so the result has a position but no size.
        QTest::newRow("a click") << QPointF(10.2, 10.7) << QPointF(10.8, 10.1) << screen
                                 << QRect(10, 10, 0, 0);
        // A rectangle with a width but no height also counts as empty.
        QTest::newRow("a line") << QPointF(10, 10) << QPointF(200, 10) << screen << QRect(10, 10, 190, 0);
    }
    void dragged()
    {
        QFETCH(QPointF, pressed);
        QFETCH(QPointF, released);
        QFETCH(QRect, screen);
        QFETCH(QRect, chosen);
        QCOMPARE(draggedRect(pressed, released, screen), chosen);
        QCOMPARE(draggedRect(pressed, released, screen).isEmpty(), chosen.isEmpty());
    }

    // The device pixels that a poster placed on the rectangle covers, as Qt
    // places a window on a scaled screen.
    void devicePixels_data()
    {
        QTest::addColumn<QRect>("logical");
        QTest::addColumn<QRect>("screen");
        QTest::addColumn<double>("ratio");
        QTest::addColumn<QRect>("device");
        const QRect screen(0, 0, 1280, 800);
        QTest::newRow("unscaled") << QRect(100, 100, 200, 150) << screen << 1.0 << QRect(100, 100, 200, 150);
        QTest::newRow("scale 2") << QRect(100, 100, 200, 150) << QRect(0, 0, 640, 400) << 2.0
                                 << QRect(200, 200, 400, 300);
        // Position and size are rounded separately, halves upward: 151.5 to 152, 49.5 to 50, 301.5
        // to 302 and 100.5 to 101. Rounding the edges instead would give a width of 453 - 152 =
        // 301, one pixel short of the window.
        QTest::newRow("scale 1.5, rounded")
            << QRect(101, 33, 201, 67) << QRect(0, 0, 853, 533) << 1.5 << QRect(152, 50, 302, 101);
        // Only the height needs rounding here: 41 * 1.25 is 51.25, which becomes 51.
        QTest::newRow("scale 1.25") << QRect(8, 8, 100, 41) << QRect(0, 0, 1024, 640) << 1.25
                                    << QRect(10, 10, 125, 51);
        // Device pixels count from the screen's own corner, not the desktop's: (1300 - 1280) * 2
        // is 40. They can therefore index the screen's picture directly.
        QTest::newRow("second screen, scale 2")
            << QRect(1300, 10, 50, 20) << QRect(1280, 0, 960, 540) << 2.0 << QRect(40, 20, 100, 40);
    }
    void devicePixels()
    {
        QFETCH(QRect, logical);
        QFETCH(QRect, screen);
        QFETCH(double, ratio);
        QFETCH(QRect, device);
        QCOMPARE(devicePixelsOf(logical, screenAt(screen, ratio)), device);
    }

    // The picture of a rectangle is the screen's own device pixels, at the
    // screen's ratio, so that it shows at the rectangle's logical size.
    void pictureKeepsDevicePixels()
    {
        // The picture has 1280 by 800 pixels for a screen of 640 by 400 logical ones, which
        // matches the ratio of 2.
        const ScreenPicture screen{screenAt(QRect(0, 0, 640, 400), 2.0), telltale(QSize(1280, 800), 1)};
        const QImage picture = RegionCapture::pictureOf(screen, QRect(10, 20, 30, 40));
        QCOMPARE(picture.size(), QSize(60, 80));
        QCOMPARE(picture.devicePixelRatio(), 2.0);
        QCOMPARE(picture.deviceIndependentSize(), QSizeF(30, 40));
        // The logical corner (10, 20) is device pixel (20, 40), and the colour there names that
        // position.
        QCOMPARE(picture.pixel(0, 0), qRgb(20, 40, 1));
        // The last pixel lies 59 columns and 79 rows further on, at (79, 119). Checking both
        // corners shows that the part was copied pixel for pixel and not scaled.
        QCOMPARE(picture.pixel(59, 79), qRgb(79, 119, 1));
        // A rectangle past the picture's edge gets the part inside it.
        QCOMPARE(RegionCapture::pictureOf(screen, QRect(600, 380, 100, 100)).size(), QSize(80, 40));
    }

    void sizeText() { QCOMPARE(capturedSizeText(QSize(200, 150)), QStringLiteral("200 \u00d7 150")); }

    void screensFromTheDesktop_data()
    {
        QTest::addColumn<QSize>("desktop");
        QTest::addColumn<QSize>("second");
        QTest::addColumn<double>("ratio");
        // The colour expected at the second screen's top left pixel, which shows the desktop
        // column where its part was cut.
        QTest::addColumn<QRgb>("corner");
        // The screens below span 100 + 80 device pixels across, 50 down.
        QTest::newRow("at the screens' scale") << QSize(180, 50) << QSize(80, 50) << 2.0 << qRgb(100, 0, 7);
        // The desktop has half the screens' pixels, so the second screen starts at column 50. Its
        // 40 by 25 part is enlarged to the screen's 80 by 50, and the ratio stays 2.
        QTest::newRow("coarser: scaled up") << QSize(90, 25) << QSize(80, 50) << 2.0 << qRgb(50, 0, 7);
        // XWayland under an output scaled by 2: the compositor's picture
        // has twice the X server's pixels, and none is lost.
        QTest::newRow("finer: kept") << QSize(360, 100) << QSize(160, 100) << 4.0 << qRgb(200, 0, 7);
    }

    void screensFromTheDesktop()
    {
        QFETCH(QSize, desktop);
        QFETCH(QSize, second);
        QFETCH(double, ratio);
        QFETCH(QRgb, corner);
        // The second screen is 40 by 25 logical pixels at a ratio of 2, so 80 by 50 device pixels.
        // It begins right after the first screen's 100.
        const QList<ScreenArea> screens{screenAt(QRect(0, 0, 100, 50), 1.0),
                                        screenAt(QRect(100, 0, 40, 25), 2.0)};
        const ScreenPictures cut = screensFromDesktop(telltale(desktop, 7), screens);
        QVERIFY(cut.ok());
        QCOMPARE(cut.screens.size(), 2);
        QCOMPARE(cut.screens[0].area.geometry, screens[0].geometry);
        QCOMPARE(cut.screens[1].picture.size(), second);
        // In the finer case the ratio is recomputed from the picture, 160 / 40 = 4, so that the
        // logical size of the screen stays the same.
        QCOMPARE(cut.screens[1].area.devicePixelRatio, ratio);
        QCOMPARE(cut.screens[1].picture.pixel(0, 0), corner);
        // A rectangle on the second screen is its pixels at the logical size.
        const QImage picture = RegionCapture::pictureOf(cut.screens[1], QRect(110, 5, 10, 10));
        QCOMPARE(picture.deviceIndependentSize(), QSizeF(10, 10));
        // Ten logical pixels are 20 picture pixels at a ratio of 2 and 40 at a ratio of 4.
        QCOMPARE(picture.size(), QSize(qRound(10 * ratio), qRound(10 * ratio)));
        // A null picture is reported as a failure, not as screens with empty pictures.
        QVERIFY(!screensFromDesktop(QImage(), screens).ok());
    }

    // A capture over two screens: a drag on the second one selects its pixels,
    // and the windows are closed before it reports the selection.
    void dragChooses()
    {
        ScreenPictures screens;
        // The blue value, 0 here and 1 for the next screen, later tells which screen a captured
        // pixel came from.
        screens.screens.append({screenAt(QRect(0, 0, 300, 200), 1.0), telltale(QSize(300, 200), 0)});
        screens.screens.append({screenAt(QRect(300, 0, 200, 100), 1.0), telltale(QSize(200, 100), 1)});
        RegionCapture capture(screens);
        capture.start();
        QCOMPARE(capture.windows().size(), 2);
        QSignalSpy chosen(&capture, &RegionCapture::chosen);
        QSignalSpy cancelled(&capture, &RegionCapture::cancelled);
        CaptureWindow *second = capture.windows()[1];
        QCOMPARE(second->geometry(), QRect(300, 0, 200, 100));
        QVERIFY(second->isVisible());
        // A click alone selects nothing, and the capture continues.
        drag(second, QPointF(310, 10), QPointF(310, 10));
        // The click's rectangle is empty, so its release must neither report a selection nor close
        // the windows.
        QCOMPARE(chosen.size(), 0);
        QVERIFY(second->isVisible());
        mouse(second, QEvent::MouseButtonPress, Qt::LeftButton, QPointF(350, 20));
        mouse(second, QEvent::MouseMove, Qt::NoButton, QPointF(370, 50));
        // While the drag is still going on, the selection is already available, in desktop
        // coordinates and not the window's own.
        QCOMPARE(second->selection(), QRect(350, 20, 20, 30));
        mouse(second, QEvent::MouseMove, Qt::NoButton, QPointF(380, 60));
        mouse(second, QEvent::MouseButtonRelease, Qt::LeftButton, QPointF(380, 60));
        QCOMPARE(chosen.size(), 1);
        QCOMPARE(cancelled.size(), 0);
        const QImage picture = chosen[0][0].value<QImage>();
        QCOMPARE(chosen[0][1].toRect(), QRect(350, 20, 30, 40));
        QCOMPARE(picture.size(), QSize(30, 40));
        // Column 350 - 300 = 50 and row 20 of the second screen's picture, with blue 1.
        QCOMPARE(picture.pixel(0, 0), qRgb(50, 20, 1));
        // The first window received no event at all, yet it has to close together with the one
        // that was used.
        for (const CaptureWindow *window : capture.windows())
            QVERIFY(!window->isVisible());
        // Windows that are finished report nothing more.
        drag(second, QPointF(310, 10), QPointF(330, 30));
        QCOMPARE(chosen.size(), 1);
    }

    // Each row names a way to end the capture and whether that selects the whole screen or
    // cancels.
    void endings_data()
    {
        QTest::addColumn<QString>("how");
        QTest::addColumn<bool>("choosesScreen");
        QTest::newRow("Esc") << "escape" << false;
        QTest::newRow("right button") << "right" << false;
        QTest::newRow("right button while dragging") << "right during drag" << false;
        QTest::newRow("Enter") << "enter" << true;
        QTest::newRow("Return") << "return" << true;
    }
    void endings()
    {
        QFETCH(QString, how);
        QFETCH(bool, choosesScreen);
        ScreenPictures screens;
        screens.screens.append({screenAt(QRect(0, 0, 300, 200), 1.0), telltale(QSize(300, 200), 0)});
        RegionCapture capture(screens);
        capture.start();
        QSignalSpy chosen(&capture, &RegionCapture::chosen);
        QSignalSpy cancelled(&capture, &RegionCapture::cancelled);
        CaptureWindow *window = capture.windows().first();
        if (how == QLatin1String("escape"))
            pressKey(window, Qt::Key_Escape, {});
        else if (how == QLatin1String("enter"))
            pressKey(window, Qt::Key_Enter, {});
        else if (how == QLatin1String("return"))
            pressKey(window, Qt::Key_Return, {});
        else {
            // Leaves a drag unfinished, with the left button never released, so the right button
            // has to end the capture in that state too.
            if (how.contains(QLatin1String("drag"))) {
                mouse(window, QEvent::MouseButtonPress, Qt::LeftButton, QPointF(10, 10));
                mouse(window, QEvent::MouseMove, Qt::NoButton, QPointF(50, 50));
            }
            // The press alone must end the capture, as no release follows.
            mouse(window, QEvent::MouseButtonPress, Qt::RightButton, QPointF(50, 50));
        }
        QCOMPARE(chosen.size(), choosesScreen ? 1 : 0);
        // Exactly one of the two signals is sent for each ending.
        QCOMPARE(cancelled.size(), choosesScreen ? 0 : 1);
        QVERIFY(!window->isVisible());
        if (choosesScreen) {
            QCOMPARE(chosen[0][1].toRect(), QRect(0, 0, 300, 200));
            QCOMPARE(chosen[0][0].value<QImage>().size(), QSize(300, 200));
        }
        // Ending it a second time reports nothing more.
        pressKey(window, Qt::Key_Escape, {});
        // The sum fits both kinds of rows: the one report may have been either signal, and the
        // late Esc must not add a cancellation to a selection.
        QCOMPARE(cancelled.size() + chosen.size(), 1);
    }
};

QTEST_MAIN(CaptureTest)
#include "tst_capture.moc"
