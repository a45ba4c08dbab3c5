// Where posters are placed: device and logical pixels, the screen that
// shows a quarter of a poster, the smallest move onto a screen, and a
// poster's place as the program keeps it through moves, resizes and the
// quit. The same binary runs at QT_SCALE_FACTOR 1, 1.25, 1.5 and 2 (see
// CMakeLists.txt).
#include "TestEnv.h"
#include "platform/Screens.h"

#include <QPushButton>

#include "core/Twips.h"
#include "platform/Screens.h"
#include "poster/PosterWindow.h"
#include "ui/TransparencyDialog.h"

#include <QGuiApplication>
#include <QScreen>
#include <QTest>

#include <cmath>
#include <optional>

using namespace qv;

Q_DECLARE_METATYPE(qv::ScreenArea)

namespace
{
ScreenArea screen(QRect geometry, double ratio = 1.0, QRect available = QRect())
{
    return {geometry, available.isNull() ? geometry : available, ratio};
}

// The window services as on a real window system: it reports device pixels
// (Qt's logical position times the scale, rounded), which the services
// convert to logical ones, and the window manager can move a window to a
// device pixel that is not a whole logical pixel.
class DeviceServices : public RecordingWindowSystem
{
public:
    QPointF windowPosition(const QWidget *window) const override
    {
        const QList<ScreenArea> screens = currentScreens();
        QPointF device = logicalToDevice(QPointF(window->geometry().topLeft()), screens);
        device = QPointF(std::round(device.x()), std::round(device.y()));
        if (const auto moved = m_moved.constFind(window); moved != m_moved.constEnd()) {
            // Where the window manager put it, until the program moves it.
            if (moved->second == window->geometry().topLeft())
                device = QPointF(moved->first);
        }
        return deviceToLogical(device, screens);
    }
    // The window manager moves the window to a device pixel (a drag's end:
    // its ConfigureNotify).
    void moveByWindowManager(QWidget *window, QPoint device)
    {
        const QPointF logical = deviceToLogical(QPointF(device), currentScreens());
        // Qt's own idea, in whole logical pixels.
        window->move(logical.toPoint());
        m_moved.insert(window, {device, window->geometry().topLeft()});
        reportMove(window, logical);
    }

private:
    QHash<const QWidget *, std::pair<QPoint, QPoint>> m_moved;
};

// A window system that has one window somewhere else than the program
// believes, without having reported it: another program moved it.
class MovedUnheard : public RecordingWindowSystem
{
public:
    QPointF windowPosition(const QWidget *window) const override
    {
        const QPointF at(window->geometry().topLeft());
        return window == moved ? at + QPointF(40, -20) : at;
    }
    const QWidget *moved = nullptr;
};

QString stored(TestEnv &env, const QString &key)
{
    return env.reopenStore()->read(QStringLiteral("Setting"), key);
}

double scale()
{
    return QGuiApplication::primaryScreen()->devicePixelRatio();
}
} // namespace

class PositionsTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // The rules.
    void deviceToLogical_data();
    void deviceToLogical();
    void reportedTwips_data();
    void reportedTwips();
    void savedTwipsAtScale_data();
    void savedTwipsAtScale();
    void quarter_data();
    void quarter();
    void keptOnScreen_data();
    void keptOnScreen();
    void keyboardMenuPoint_data();
    void keyboardMenuPoint();
    void centredOnScreenOf_data();
    void centredOnScreenOf();

    // A poster's place.
    void dragThenOpen_data();
    void dragThenOpen();
    void dragThenPlacement();
    void dragThenDialogOk();
    void storedPlace_data();
    void storedPlace();
    void screenGoesAway();
    void iconifiedComesBack_data();
    void iconifiedComesBack();
    void deviceRoundTrip_data();
    void deviceRoundTrip();
    void quitSavesWhereTheWindowSystemSays_data();
    void quitSavesWhereTheWindowSystemSays();
};

// --- Device and logical pixels ---------------------------------------------------

void PositionsTest::deviceToLogical_data()
{
    QTest::addColumn<QList<ScreenArea>>("screens");
    QTest::addColumn<QPointF>("device");
    QTest::addColumn<QPointF>("logical");
    QTest::addColumn<double>("ratio");
    const QList<ScreenArea> none;
    QTest::newRow("no screen: unscaled") << none << QPointF(300, 150) << QPointF(300, 150) << 1.0;
    for (double r : {1.0, 1.25, 1.5, 2.0}) {
        // One screen of 1280 x 800 device pixels.
        const QList<ScreenArea> one{screen(QRect(0, 0, int(1280 / r), int(800 / r)), r)};
        QTest::addRow("%g: origin", r) << one << QPointF(0, 0) << QPointF(0, 0) << r;
        QTest::addRow("%g: 300,150", r) << one << QPointF(300, 150) << QPointF(300 / r, 150 / r) << r;
        QTest::addRow("%g: 401,201", r) << one << QPointF(401, 201) << QPointF(401 / r, 201 / r) << r;
        QTest::addRow("%g: left of the screen", r)
            << one << QPointF(-90, -60) << QPointF(-90 / r, -60 / r) << r;
    }
    // Two screens side by side, 1280 device pixels each: the left one at 2,
    // the right one at 1. Qt keeps each one's top left corner in place.
    const QList<ScreenArea> two{screen(QRect(0, 0, 640, 400), 2.0), screen(QRect(1280, 0, 1280, 800), 1.0)};
    QTest::newRow("two: on the left at 2") << two << QPointF(800, 400) << QPointF(400, 200) << 2.0;
    QTest::newRow("two: the right one's first pixel") << two << QPointF(1280, 0) << QPointF(1280, 0) << 1.0;
    QTest::newRow("two: on the right at 1") << two << QPointF(1500, 100) << QPointF(1500, 100) << 1.0;
    QTest::newRow("two: below the left one, nearest") << two << QPointF(100, 900) << QPointF(50, 450) << 2.0;
    // A screen at 1.5 whose corner is not at the origin.
    const QList<ScreenArea> right{screen(QRect(0, 0, 1920, 1080)), screen(QRect(1920, 0, 1280, 720), 1.5)};
    QTest::newRow("1.5 off the origin") << right << QPointF(1950, 30) << QPointF(1940, 20) << 1.5;
}

void PositionsTest::deviceToLogical()
{
    QFETCH(QList<ScreenArea>, screens);
    QFETCH(QPointF, device);
    QFETCH(QPointF, logical);
    QFETCH(double, ratio);
    const QPointF got = qv::deviceToLogical(device, screens);
    QVERIFY2(std::abs(got.x() - logical.x()) < 1e-9 && std::abs(got.y() - logical.y()) < 1e-9,
             qPrintable(QStringLiteral("%1,%2").arg(got.x()).arg(got.y())));
    QCOMPARE(devicePixelRatioAt(device, screens), ratio);
    // And back.
    const QPointF back = logicalToDevice(got, screens);
    QVERIFY2(std::abs(back.x() - device.x()) < 1e-9 && std::abs(back.y() - device.y()) < 1e-9,
             qPrintable(QStringLiteral("%1,%2").arg(back.x()).arg(back.y())));
}

void PositionsTest::reportedTwips_data()
{
    QTest::addColumn<float>("lastSet");
    QTest::addColumn<double>("pixel"); // logical, as the services report it
    QTest::addColumn<double>("ratio");
    QTest::addColumn<float>("reported");
    QTest::newRow("1: unmoved") << 3000.0f << 200.0 << 1.0 << 3000.0f;
    QTest::newRow("1: unmoved, twips between pixels") << 3007.0f << 200.0 << 1.0 << 3007.0f;
    QTest::newRow("1: a pixel away") << 3000.0f << 201.0 << 1.0 << 3015.0f;
    QTest::newRow("2: unmoved") << 3000.0f << 200.0 << 2.0 << 3000.0f;
    QTest::newRow("2: a device pixel away") << 3000.0f << 200.5 << 2.0 << 3007.5f;
    // 201 logical pixels are 301.5 device pixels: Qt rounds either way.
    QTest::newRow("1.5: rounded down") << 3015.0f << 301 / 1.5 << 1.5 << 3015.0f;
    QTest::newRow("1.5: rounded up") << 3015.0f << 302 / 1.5 << 1.5 << 3015.0f;
    QTest::newRow("1.5: moved") << 3015.0f << 303 / 1.5 << 1.5 << 3030.0f;
    QTest::newRow("1.5: moved the other way") << 3015.0f << 300 / 1.5 << 1.5 << 3000.0f;
    // 201 logical pixels are 251.25 device pixels.
    QTest::newRow("1.25: unmoved") << 3015.0f << 251 / 1.25 << 1.25 << 3015.0f;
    QTest::newRow("1.25: moved") << 3015.0f << 252 / 1.25 << 1.25 << 3024.0f;
    QTest::newRow("1.25: moved back") << 3015.0f << 250 / 1.25 << 1.25 << 3000.0f;
    QTest::newRow("held in range") << 1e10f << 32767.0 << 1.0 << 1e10f;
}

void PositionsTest::reportedTwips()
{
    QFETCH(float, lastSet);
    QFETCH(double, pixel);
    QFETCH(double, ratio);
    QFETCH(float, reported);
    QCOMPARE(qv::reportedTwips(lastSet, pixel, 15.0, ratio), reported);
}

// What the quit saves: a poster stored at some twips is placed at the
// logical pixel they give, Qt puts it at the matching device pixel
// (rounded), and the services read that device pixel back and convert it to
// a logical one.
void PositionsTest::savedTwipsAtScale_data()
{
    QTest::addColumn<double>("ratio");
    QTest::addColumn<float>("storedTwips");
    QTest::addColumn<std::optional<int>>("movedToDevice"); // none: unmoved
    QTest::addColumn<float>("saved");
    for (double r : {1.0, 1.25, 1.5, 2.0}) {
        for (float t : {3000.0f, 1500.0f, 3007.0f, 10.0f, -1500.0f, 3015.0f})
            QTest::addRow("%g: %g unmoved", r, double(t)) << r << t << std::optional<int>() << t;
        QTest::addRow("%g: 3000 moved to device 401", r)
            << r << 3000.0f << std::optional<int>(401) << float(401 / r * 15);
        QTest::addRow("%g: 3000 moved to device 600", r)
            << r << 3000.0f << std::optional<int>(600) << float(600 / r * 15);
    }
}

void PositionsTest::savedTwipsAtScale()
{
    QFETCH(double, ratio);
    QFETCH(float, storedTwips);
    QFETCH(std::optional<int>, movedToDevice);
    QFETCH(float, saved);
    const QList<ScreenArea> one{screen(QRect(0, 0, int(1280 / ratio), int(800 / ratio)), ratio)};
    const int logical = twipsToPixels(storedTwips, 15.0);
    const double device = movedToDevice ? *movedToDevice : std::round(logical * ratio);
    const QPointF read = qv::deviceToLogical(QPointF(device, device), one);
    QCOMPARE(qv::reportedTwips(storedTwips, read.x(), 15.0, ratio), saved);
    // The next start puts the saved twips where the move left the poster,
    // within what a whole logical pixel allows, and saves them unchanged.
    const int next = twipsToPixels(saved, 15.0);
    QVERIFY(std::abs(next * ratio - device) <= ratio / 2 + 1e-9);
    const QPointF nextRead = qv::deviceToLogical(QPointF(std::round(next * ratio), 0), one);
    QCOMPARE(qv::reportedTwips(saved, nextRead.x(), 15.0, ratio), saved);
}

// --- The screen that shows a quarter, the smallest move onto a screen --------

void PositionsTest::quarter_data()
{
    QTest::addColumn<QList<ScreenArea>>("screens");
    QTest::addColumn<QRect>("window");
    QTest::addColumn<int>("holding");
    const QList<ScreenArea> one{screen(QRect(0, 0, 1280, 800))};
    QTest::newRow("inside") << one << QRect(100, 100, 320, 240) << 0;
    QTest::newRow("a quarter off the left edge") << one << QRect(-240, 100, 320, 240) << 0;
    QTest::newRow("a pixel less") << one << QRect(-241, 100, 320, 240) << -1;
    QTest::newRow("a quarter in the top left corner") << one << QRect(-160, -120, 320, 240) << 0;
    QTest::newRow("a pixel less in the corner") << one << QRect(-161, -120, 320, 240) << -1;
    QTest::newRow("a quarter in the bottom right corner") << one << QRect(1120, 680, 320, 240) << 0;
    QTest::newRow("a pixel less there") << one << QRect(1121, 680, 320, 240) << -1;
    QTest::newRow("far off") << one << QRect(-6000, -4000, 320, 240) << -1;
    QTest::newRow("empty, inside") << one << QRect(10, 10, 0, 0) << 0;
    QTest::newRow("empty, outside") << one << QRect(1280, 10, 0, 0) << -1;
    QTest::newRow("no screen") << QList<ScreenArea>() << QRect(100, 100, 320, 240) << -1;
    const QList<ScreenArea> two{screen(QRect(0, 0, 640, 800)), screen(QRect(640, 0, 640, 800))};
    QTest::newRow("mostly on the second") << two << QRect(580, 0, 320, 240) << 1;
    QTest::newRow("half on each: the first") << two << QRect(480, 0, 320, 240) << 0;
    // A gap between the screens: a fifth on one, nothing on the other.
    const QList<ScreenArea> gap{screen(QRect(0, 0, 640, 800)), screen(QRect(1000, 0, 640, 800))};
    QTest::newRow("a quarter on the first beside a gap") << gap << QRect(560, 0, 320, 240) << 0;
    QTest::newRow("less on either side of a gap") << gap << QRect(570, 0, 320, 240) << -1;
    QTest::newRow("bigger than the screen, covering it") << one << QRect(-100, -100, 2000, 1200) << 0;
    QTest::newRow("bigger than the screen, mostly off") << one << QRect(800, 500, 3000, 2000) << -1;
}

void PositionsTest::quarter()
{
    QFETCH(QList<ScreenArea>, screens);
    QFETCH(QRect, window);
    QFETCH(int, holding);
    QCOMPARE(int(screenHoldingQuarter(window, screens)), holding);
}

void PositionsTest::keptOnScreen_data()
{
    QTest::addColumn<QList<ScreenArea>>("screens");
    QTest::addColumn<QRect>("window");
    QTest::addColumn<QPoint>("kept");
    const QList<ScreenArea> one{screen(QRect(0, 0, 1280, 800))};
    QTest::newRow("inside: stays") << one << QRect(100, 100, 320, 240) << QPoint(100, 100);
    QTest::newRow("a quarter on: stays") << one << QRect(-240, 100, 320, 240) << QPoint(-240, 100);
    QTest::newRow("less than a quarter on: the edge") << one << QRect(-241, 100, 320, 240) << QPoint(0, 100);
    QTest::newRow("-90000, -60000 twips") << one << QRect(-6000, -4000, 320, 240) << QPoint(0, 0);
    QTest::newRow("far right") << one << QRect(5000, 100, 320, 240) << QPoint(960, 100);
    QTest::newRow("far below, 1e10 twips held at 32767")
        << one << QRect(100, 32767, 320, 240) << QPoint(100, 560);
    QTest::newRow("bottom right corner") << one << QRect(1121, 680, 320, 240) << QPoint(960, 560);
    QTest::newRow("no screen: stays")
        << QList<ScreenArea>() << QRect(5000, 5000, 320, 240) << QPoint(5000, 5000);
    // A panel along the bottom: the available area ends above it.
    const QList<ScreenArea> panel{screen(QRect(0, 0, 1280, 800), 1.0, QRect(0, 0, 1280, 770))};
    QTest::newRow("onto the available area") << panel << QRect(100, 5000, 320, 240) << QPoint(100, 530);
    QTest::newRow("a quarter on, under the panel: stays")
        << panel << QRect(100, 740, 320, 240) << QPoint(100, 740);
    // Two screens: the one that needs the smallest move wins.
    const QList<ScreenArea> two{screen(QRect(0, 0, 1280, 800)), screen(QRect(1280, 0, 1920, 1080))};
    QTest::newRow("nearer the second") << two << QRect(5000, 500, 320, 240) << QPoint(2880, 500);
    QTest::newRow("nearer the first") << two << QRect(-3000, 500, 320, 240) << QPoint(0, 500);
    QTest::newRow("below the first") << two << QRect(200, 2000, 320, 240) << QPoint(200, 560);
    QTest::newRow("below the second") << two << QRect(1500, 3000, 320, 240) << QPoint(1500, 840);
    // The right screen was removed: what was on it moves onto the left one.
    const QList<ScreenArea> left{screen(QRect(0, 0, 640, 800))};
    QTest::newRow("its screen gone") << left << QRect(900, 100, 320, 240) << QPoint(320, 100);
    // Bigger than the screen: it covers the available area.
    QTest::newRow("bigger than the screen") << one << QRect(3000, 3000, 2000, 1000) << QPoint(0, 0);
    QTest::newRow("bigger, up left") << one << QRect(-5000, -5000, 2000, 1000) << QPoint(-720, -200);
}

void PositionsTest::keptOnScreen()
{
    QFETCH(QList<ScreenArea>, screens);
    QFETCH(QRect, window);
    QFETCH(QPoint, kept);
    QCOMPARE(qv::keptOnScreen(window, screens), kept);
    // Wherever it moved, a screen shows a quarter of it (or it covers one).
    if (!screens.isEmpty())
        QCOMPARE(qv::keptOnScreen(QRect(kept, window.size()), screens), kept);
}

void PositionsTest::keyboardMenuPoint_data()
{
    QTest::addColumn<QList<ScreenArea>>("screens");
    QTest::addColumn<QRect>("window");
    QTest::addColumn<QPoint>("point");
    const QList<ScreenArea> one{screen(QRect(0, 0, 1280, 800))};
    QTest::newRow("on the screen: inside its corner") << one << QRect(100, 100, 320, 240) << QPoint(108, 108);
    QTest::newRow("its left part off the screen") << one << QRect(-200, 100, 320, 240) << QPoint(8, 108);
    QTest::newRow("its corner above and left of the screen")
        << one << QRect(-200, -50, 320, 240) << QPoint(8, 8);
    QTest::newRow("a window of 5 x 3") << one << QRect(10, 10, 5, 3) << QPoint(14, 12);
    QTest::newRow("a window of one pixel") << one << QRect(10, 10, 1, 1) << QPoint(10, 10);
    QTest::newRow("an empty window: its corner") << one << QRect(50, 50, 0, 0) << QPoint(50, 50);
    QTest::newRow("on no screen: inside its own corner")
        << one << QRect(5000, 5000, 320, 240) << QPoint(5008, 5008);
    QTest::newRow("no screen at all") << QList<ScreenArea>() << QRect(100, 100, 320, 240) << QPoint(108, 108);
    // Two screens side by side: the one showing more of the window.
    const QList<ScreenArea> two{screen(QRect(0, 0, 1280, 800)), screen(QRect(1280, 0, 1920, 1080))};
    QTest::newRow("mostly on the second") << two << QRect(1200, 100, 320, 240) << QPoint(1288, 108);
    QTest::newRow("mostly on the first") << two << QRect(1000, 100, 320, 240) << QPoint(1008, 108);
    QTest::newRow("half on each: the first") << two << QRect(1120, 100, 320, 240) << QPoint(1128, 108);
    QTest::newRow("below the first, on the second") << two << QRect(1100, 900, 400, 100) << QPoint(1288, 908);
}

void PositionsTest::keyboardMenuPoint()
{
    QFETCH(QList<ScreenArea>, screens);
    QFETCH(QRect, window);
    QFETCH(QPoint, point);
    QCOMPARE(qv::keyboardMenuPoint(window, screens), point);
}

void PositionsTest::centredOnScreenOf_data()
{
    QTest::addColumn<QList<ScreenArea>>("screens");
    QTest::addColumn<QRect>("owner");
    QTest::addColumn<QSize>("size");
    QTest::addColumn<QPoint>("place");
    // Two screens side by side; the second has a panel of 40 pixels at its top.
    ScreenArea right = screen(QRect(1280, 0, 1920, 1080));
    right.available = QRect(1280, 40, 1920, 1040);
    const QList<ScreenArea> two{screen(QRect(0, 0, 1280, 800)), right};
    const QSize box(400, 200);
    QTest::newRow("owner on the first") << two << QRect(100, 100, 320, 240) << box << QPoint(440, 300);
    QTest::newRow("owner on the second: its available area")
        << two << QRect(2000, 500, 320, 240) << box << QPoint(2040, 460);
    QTest::newRow("owner mostly on the second")
        << two << QRect(1200, 100, 320, 240) << box << QPoint(2040, 460);
    QTest::newRow("owner half on each: the first")
        << two << QRect(1120, 100, 320, 240) << box << QPoint(440, 300);
    QTest::newRow("owner larger than both")
        << two << QRect(-100, -100, 4000, 2000) << box << QPoint(2040, 460);
    QTest::newRow("owner off every screen: the nearest")
        << two << QRect(3500, 2000, 100, 100) << box << QPoint(2040, 460);
    QTest::newRow("owner of no size: its corner's screen")
        << two << QRect(1500, 10, 0, 0) << box << QPoint(2040, 460);
    QTest::newRow("a box larger than the screen: its corner")
        << two << QRect(100, 100, 320, 240) << QSize(1500, 900) << QPoint(0, 0);
    QTest::newRow("no screen: centred on the owner")
        << QList<ScreenArea>() << QRect(100, 100, 800, 600) << box << QPoint(300, 300);
}

void PositionsTest::centredOnScreenOf()
{
    QFETCH(QList<ScreenArea>, screens);
    QFETCH(QRect, owner);
    QFETCH(QSize, size);
    QFETCH(QPoint, place);
    QCOMPARE(qv::centredOnScreenOf(owner, size, screens), place);
}

// --- A poster's place --------------------------------------------------------------

void PositionsTest::dragThenOpen_data()
{
    QTest::addColumn<bool>("recentItem");
    QTest::newRow("the open command") << false;
    QTest::newRow("a recent item") << true;
}

// The user drags a poster, then opens a picture: the window gets the
// picture's size and keeps its top left corner where the drag left it.
void PositionsTest::dragThenOpen()
{
    QFETCH(bool, recentItem);
    TestEnv env;
    env.seed({QStringLiteral("Setting/Left0=3000"), QStringLiteral("Setting/Top0=3000")});
    PosterWindow *poster = env.start().openPoster(0);
    QCOMPARE(poster->pos(), QPoint(200, 200));
    const QString picture = env.writePicture(QStringLiteral("wide.jpg"), QSize(150, 60));
    if (recentItem) {
        poster->addRecentFile(picture);
        QCOMPARE(env.reopenStore()->read(QStringLiteral("Recent"), QStringLiteral("1")), picture);
    }
    poster->move(400, 300); // the user's drag, as the window system reports it
    if (recentItem) {
        poster->runCommand(MenuItem::Recent, 1);
    } else {
        env.prompts.nextFile = picture;
        poster->runCommand(MenuItem::Open);
    }
    QCOMPARE(poster->pictureFile(), picture);
    QCOMPARE(poster->geometry(), QRect(400, 300, 151, 61));
    QCOMPARE(poster->leftTwips(), 6000.0f);
    QCOMPARE(poster->topTwips(), 4500.0f);
    env.table->quit();
    QCOMPARE(stored(env, QStringLiteral("Left0")), QStringLiteral("6000"));
    QCOMPARE(stored(env, QStringLiteral("Top0")), QStringLiteral("4500"));
}

void PositionsTest::dragThenPlacement()
{
    TestEnv env;
    env.seed({QStringLiteral("Setting/Left0=1507"), QStringLiteral("Setting/Top0=1493")});
    PosterWindow *poster = env.start().openPoster(0);
    poster->move(400, 300);
    poster->setPlacement(Placement::OnTop);
    QCOMPARE(poster->pos(), QPoint(400, 300));
    poster->setPlacement(Placement::OnDesktop);
    QCOMPARE(poster->pos(), QPoint(400, 300));
    poster->setPlacement(Placement::Free);
    QCOMPARE(poster->pos(), QPoint(400, 300));
    // A later resize keeps the corner too.
    poster->openPicture(env.writePicture(QStringLiteral("p.jpg"), QSize(90, 70)));
    QCOMPARE(poster->geometry(), QRect(400, 300, 91, 71));
    env.table->quit();
    QCOMPARE(stored(env, QStringLiteral("Left0")), QStringLiteral("6000"));
    QCOMPARE(stored(env, QStringLiteral("Top0")), QStringLiteral("4500"));
}

void PositionsTest::dragThenDialogOk()
{
    TestEnv env;
    env.seed({QStringLiteral("Setting/Left0=1500"), QStringLiteral("Setting/Top0=1500")});
    PosterTable &base = env.start();
    PosterWindow *poster = base.openPoster(0);
    poster->move(400, 300);
    poster->runCommand(MenuItem::TransparencyDialog);
    TransparencyDialog &dialog = base.transparencyDialog();
    QCOMPARE(dialog.targetWindow(), 0);
    dialog.findChild<QPushButton *>(QStringLiteral("cmdOK"))->click();
    QCOMPARE(poster->pos(), QPoint(400, 300));
    poster->openPicture(env.writePicture(QStringLiteral("p.jpg"), QSize(90, 70)));
    QCOMPARE(poster->geometry(), QRect(400, 300, 91, 71));
    base.quit();
    QCOMPARE(stored(env, QStringLiteral("Left0")), QStringLiteral("6000"));
    QCOMPARE(stored(env, QStringLiteral("Top0")), QStringLiteral("4500"));
}

// Stored places at start-up: a place where a screen shows a quarter of the
// poster is kept exactly (and the quit saves the twips it was given); one
// out of reach is moved onto the screen by the smallest move.
void PositionsTest::storedPlace_data()
{
    QTest::addColumn<QString>("left");
    QTest::addColumn<QString>("top");
    QTest::addColumn<bool>("moved");
    QTest::newRow("inside") << QStringLiteral("3007") << QStringLiteral("1493") << false;
    QTest::newRow("a quarter on, above and left")
        << QStringLiteral("-2400") << QStringLiteral("-1800") << false;
    QTest::newRow("-90000, -60000") << QStringLiteral("-90000") << QStringLiteral("-60000") << true;
    QTest::newRow("Top 1e10") << QStringLiteral("1500") << QStringLiteral("1e10") << true;
    QTest::newRow("Top 3e38") << QStringLiteral("1500") << QStringLiteral("3e38") << true;
    QTest::newRow("Left -3e38") << QStringLiteral("-3e38") << QStringLiteral("1500") << true;
    QTest::newRow("far right") << QStringLiteral("200000") << QStringLiteral("1500") << true;
}

void PositionsTest::storedPlace()
{
    QFETCH(QString, left);
    QFETCH(QString, top);
    QFETCH(bool, moved);
    TestEnv env;
    env.seed({QStringLiteral("Setting/Left0=") + left, QStringLiteral("Setting/Top0=") + top});
    PosterWindow *poster = env.start().openPoster(0);
    const TwipsPerPixel tpp = poster->twipsPerPixel();
    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    const QRect asStored(twipsToPixels(left.toDouble(), tpp.x), twipsToPixels(top.toDouble(), tpp.y),
                         poster->width(), poster->height());
    const QPoint expected = moved ? qv::keptOnScreen(asStored, currentScreens()) : asStored.topLeft();
    QCOMPARE(poster->pos(), expected);
    QVERIFY(screenHoldingQuarter(poster->geometry(), currentScreens()) >= 0);
    if (moved)
        QVERIFY(area.contains(poster->geometry()));
    env.table->quit();
    if (moved) {
        QCOMPARE(stored(env, QStringLiteral("Left0")).toDouble(), expected.x() * tpp.x);
        QCOMPARE(stored(env, QStringLiteral("Top0")).toDouble(), expected.y() * tpp.y);
    } else {
        QCOMPARE(stored(env, QStringLiteral("Left0")), left);
        QCOMPARE(stored(env, QStringLiteral("Top0")), top);
    }
}

void PositionsTest::screenGoesAway()
{
    TestEnv env;
    env.seed({QStringLiteral("Setting/Left0=1500"), QStringLiteral("Setting/Top0=1500")});
    PosterWindow *poster = env.start().openPoster(0);
    poster->move(600, 100);
    // A screen still shows a quarter of it, so it stays.
    const QList<ScreenArea> wide{screen(QRect(0, 0, 700, 800))};
    poster->keepOnScreen(wide);
    QCOMPARE(poster->pos(), QPoint(600, 100));
    // Only a narrow screen is left, and the poster is moved onto it.
    const QList<ScreenArea> narrow{screen(QRect(0, 0, 500, 800))};
    poster->keepOnScreen(narrow);
    QCOMPARE(poster->pos(), QPoint(180, 100));
    env.table->quit();
    const TwipsPerPixel tpp = poster->twipsPerPixel();
    QCOMPARE(stored(env, QStringLiteral("Left0")).toDouble(), 180 * tpp.x);
    QCOMPARE(stored(env, QStringLiteral("Top0")).toDouble(), 100 * tpp.y);
}

void PositionsTest::iconifiedComesBack_data()
{
    QTest::addColumn<Qt::WindowState>("state");
    QTest::newRow("iconified") << Qt::WindowMinimized;
    QTest::newRow("maximised") << Qt::WindowMaximized;
    QTest::newRow("full-screen") << Qt::WindowFullScreen;
}

// The window manager iconified (or maximised) a poster anyway: it is
// restored at its place and size, in its placement.
void PositionsTest::iconifiedComesBack()
{
    QFETCH(Qt::WindowState, state);
    TestEnv env;
    env.seed({QStringLiteral("Setting/ZPosition0=1"), QStringLiteral("Setting/Left0=1500"),
              QStringLiteral("Setting/Top0=750")});
    PosterWindow *poster = env.start().openPoster(0);
    const QRect before = poster->geometry();
    env.windows.setStacking(poster, Stacking::Normal);
    poster->setWindowState(state);
    QCOMPARE(poster->windowState(), Qt::WindowStates(state));
    QTRY_COMPARE(poster->windowState(), Qt::WindowStates(Qt::WindowNoState));
    QVERIFY(poster->isVisible());
    QTRY_COMPARE(poster->geometry(), before);
    // Its placement applied again: back on the desktop.
    QCOMPARE(env.windows.state(poster).stacking, Stacking::Below);
    env.table->quit();
    QCOMPARE(stored(env, QStringLiteral("Left0")), QStringLiteral("1500"));
    QCOMPARE(stored(env, QStringLiteral("Top0")), QStringLiteral("750"));
}

// With the services reporting device pixels as a real window system does,
// at the scale this run has (QT_SCALE_FACTOR).
void PositionsTest::deviceRoundTrip_data()
{
    QTest::addColumn<QString>("left");
    QTest::addColumn<QString>("top");
    QTest::addColumn<std::optional<QPoint>>("movedToDevice");
    QTest::newRow("unmoved") << QStringLiteral("3000") << QStringLiteral("1500") << std::optional<QPoint>();
    QTest::newRow("unmoved, odd twips")
        << QStringLiteral("3007") << QStringLiteral("1493") << std::optional<QPoint>();
    QTest::newRow("moved") << QStringLiteral("3000") << QStringLiteral("1500")
                           << std::optional<QPoint>(QPoint(401, 201));
    QTest::newRow("moved far") << QStringLiteral("3000") << QStringLiteral("1500")
                               << std::optional<QPoint>(QPoint(600, 330));
}

void PositionsTest::deviceRoundTrip()
{
    QFETCH(QString, left);
    QFETCH(QString, top);
    QFETCH(std::optional<QPoint>, movedToDevice);
    DeviceServices services; // outlives the program that the environment owns
    TestEnv env;
    env.seed({QStringLiteral("Setting/Left0=") + left, QStringLiteral("Setting/Top0=") + top});
    env.table = std::make_unique<PosterTable>(services, *env.store, env.prompts);
    env.table->setEndProgram([&env](int status) { env.endStatus = status; });
    env.table->restoreAll();
    PosterWindow *poster = env.table->openPoster(0);
    const double r = scale();
    const TwipsPerPixel tpp = poster->twipsPerPixel();
    QCOMPARE(tpp.x, 15.0); // 1440 twips per logical inch, whatever the scale
    QCOMPARE(poster->pos(), QPoint(twipsToPixels(left.toDouble(), 15), twipsToPixels(top.toDouble(), 15)));
    QCOMPARE(poster->leftTwips(), left.toFloat());
    QCOMPARE(poster->topTwips(), top.toFloat());
    if (movedToDevice) {
        services.moveByWindowManager(poster, *movedToDevice);
        // Opening a picture keeps the place the window manager gave.
        poster->openPicture(env.writePicture(QStringLiteral("p.jpg"), QSize(90, 70)));
        QCOMPARE(poster->size(), QSize(91, 71));
        QVERIFY(std::abs(poster->x() * r - movedToDevice->x()) <= r / 2 + 1e-9);
        QVERIFY(std::abs(poster->y() * r - movedToDevice->y()) <= r / 2 + 1e-9);
    }
    env.table->quit();
    QCOMPARE(env.endStatus, 0);
    if (movedToDevice) {
        QCOMPARE(stored(env, QStringLiteral("Left0")).toFloat(), float(movedToDevice->x() / r * 15));
        QCOMPARE(stored(env, QStringLiteral("Top0")).toFloat(), float(movedToDevice->y() / r * 15));
    } else {
        QCOMPARE(stored(env, QStringLiteral("Left0")), left);
        QCOMPARE(stored(env, QStringLiteral("Top0")), top);
    }
}

// The quit writes the posters' places as the program has them, while the
// window system reports where they are. Where it reports otherwise, the
// window system is right, even when the store was already prepared for the
// posters as they were.
void PositionsTest::quitSavesWhereTheWindowSystemSays_data()
{
    QTest::addColumn<bool>("storeReady");
    QTest::newRow("the quit writes it all") << false;
    QTest::newRow("the store was made ready") << true;
}

void PositionsTest::quitSavesWhereTheWindowSystemSays()
{
    QFETCH(bool, storeReady);
    MovedUnheard services;
    TestEnv env;
    env.seed({QStringLiteral("Setting/PosterCount=2"), QStringLiteral("Setting/Left0=1500"),
              QStringLiteral("Setting/Top0=1500"), QStringLiteral("Setting/Left1=3000"),
              QStringLiteral("Setting/Top1=3000")});
    env.table = std::make_unique<PosterTable>(services, *env.store, env.prompts);
    env.table->setEndProgram([&env](int status) { env.endStatus = status; });
    env.table->restoreAll();
    if (storeReady)
        QCoreApplication::processEvents(); // the start-up's preparation
    services.moved = env.table->openPoster(1);
    env.table->quit();
    QCOMPARE(env.endStatus, 0);
    QCOMPARE(stored(env, QStringLiteral("Left0")), QStringLiteral("1500"));
    QCOMPARE(stored(env, QStringLiteral("Top0")), QStringLiteral("1500"));
    QCOMPARE(stored(env, QStringLiteral("Left1")), QStringLiteral("3600"));
    QCOMPARE(stored(env, QStringLiteral("Top1")), QStringLiteral("2700"));
}

QTEST_MAIN(PositionsTest)
#include "tst_positions.moc"
