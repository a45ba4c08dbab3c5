// Start-up: how many posters come back, what each restores from the store, and
// what waits until the first poster is on screen.
#include "TestEnv.h"

#include "app/FirstFrame.h"
#include "poster/PosterWindow.h"
#include "resources/UiText.h"

#include <QAction>
#include <QElapsedTimer>
#include <QTest>
#include <QWidget>

using namespace qv;

// Seeds a store, starts the program over it and compares the posters that come back with the
// stored keys. Each poster test builds its own TestEnv and seeds it before env.start(), because
// posters take their keys while they are created; the PosterTable returned then leads to each
// window, and env records the prompts and what the window system was told. Slots ending in _data
// fill the rows that Qt Test feeds one by one to the slot of the same name. The first-frame test
// needs no store, only a plain widget and a clock.
class StartupTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void posterCount_data();
    void posterCount();
    void keysAreReadByWindowNumber();
    void missingKeysTakeTheirDefaultsOneByOne();
    void lowOpacityGuard_data();
    void lowOpacityGuard();
    void storedPicture_data();
    void storedPicture();
    void storedPlacement_data();
    void storedPlacement();
    void recentItems();
    void newPosterNumbersAfterCloses();
    void newPosterLimit();
    void afterFirstFrame_data();
    void afterFirstFrame();
};

void StartupTest::posterCount_data()
{
    QTest::addColumn<QString>("stored"); // empty: no key at all
    QTest::addColumn<int>("windows");
    QTest::newRow("empty store") << QString() << 1;
    QTest::newRow("3") << QStringLiteral("3") << 3;
    QTest::newRow("0") << QStringLiteral("0") << 0;
    QTest::newRow("negative") << QStringLiteral("-2") << 0;
    // The two halves go different ways: 1.5 gives 1 window and 2.5 gives 3. That fits half-to-even
    // rounding of the last index, count minus one: 0.5 rounds to 0, so one window, and 1.5 rounds
    // to 2, so three.
    QTest::newRow("1.5") << QStringLiteral("1.5") << 1;
    QTest::newRow("2.5") << QStringLiteral("2.5") << 3;
    QTest::newRow("unreadable") << QStringLiteral("lots") << 1;
    QTest::newRow("above 256") << QStringLiteral("1000") << 256;
}

void StartupTest::posterCount()
{
    QFETCH(QString, stored);
    QFETCH(int, windows);
    TestEnv env;
    // The null QString of the "empty store" row means that nothing is seeded, which differs from a
    // key with an empty value.
    if (!stored.isNull())
        env.seed({QStringLiteral("Setting/PosterCount=") + stored});
    PosterTable &base = env.start();
    QCOMPARE(int(base.createdCount()), windows);
    QCOMPARE(int(base.openPosterCount()), windows);
    // This holds for the rows with no window too: a number that was never created does not count
    // as closed.
    QVERIFY(!base.isClosed(0));
    for (int i = 0; i < windows; ++i) {
        PosterWindow *poster = base.openPoster(qint16(i));
        QVERIFY(poster);
        QCOMPARE(int(poster->windowNumber()), i);
        QCOMPARE(int(poster->posterNumber()), i);
        QVERIFY(poster->isVisible());
    }
    QVERIFY(env.prompts.messages.isEmpty());
}

void StartupTest::keysAreReadByWindowNumber()
{
    TestEnv env;
    // Top1 is negative to show that a place above the screen's origin is restored as stored and
    // not clamped.
    env.seed({QStringLiteral("Setting/PosterCount=3"), QStringLiteral("Setting/Left1=900"),
              QStringLiteral("Setting/Top1=-300"), QStringLiteral("Setting/BlendFunction1=128"),
              QStringLiteral("Setting/ZPosition1=0"), QStringLiteral("Setting/Left10=4500")});
    PosterTable &base = env.start();
    PosterWindow *first = base.openPoster(0);
    PosterWindow *second = base.openPoster(1);
    QCOMPARE(second->leftTwips(), 900.0f);
    QCOMPARE(second->topTwips(), -300.0f);
    // 15 twips make a pixel here: 900 / 15 = 60 and -300 / 15 = -20.
    QCOMPARE(second->pos(), QPoint(60, -20));
    QCOMPARE(int(second->opacity()), 128);
    QCOMPARE(int(int(second->placement())), 0);
    // Window 0's keys are absent; Left10 is not Left1's.
    QCOMPARE(first->leftTwips(), 10.0f);
    QCOMPARE(int(first->opacity()), 235);
}

void StartupTest::missingKeysTakeTheirDefaultsOneByOne()
{
    TestEnv env;
    // Two good keys stand between two bad ones, so a bad value must cost only its own key. 1e40 is
    // a valid number but lies beyond the range of a float.
    env.seed({QStringLiteral("Setting/PosterCount=1"), QStringLiteral("Setting/Left0=1500"),
              QStringLiteral("Setting/BlendFunction0=200"), QStringLiteral("Setting/ZPosition0=banana"),
              QStringLiteral("Setting/Top0=1e40")});
    PosterTable &base = env.start();
    PosterWindow *poster = base.openPoster(0);
    QCOMPARE(poster->leftTwips(), 1500.0f);
    QCOMPARE(poster->topTwips(), 10.0f); // does not convert: the default
    // 1500 / 15 = 100, and the default 10 / 15 = 0.67 rounds to 1.
    QCOMPARE(poster->pos(), QPoint(100, 1));
    QCOMPARE(int(poster->opacity()), 200);
    QCOMPARE(int(int(poster->placement())), 2);
    QVERIFY(poster->pictureFile().isEmpty());
    QCOMPARE(poster->size(), QSize(320, 240));
    // The poster's own value was checked above; this is the opacity that reached the window
    // system.
    const RecordingWindowSystem::Window state = env.windows.state(poster);
    QCOMPARE(int(state.opacity), 200);
    QVERIFY(env.prompts.messages.isEmpty());
}

void StartupTest::lowOpacityGuard_data()
{
    QTest::addColumn<QString>("stored");
    QTest::addColumn<int>("opacity");
    QTest::addColumn<bool>("message");
    // 5 and 6 pin the edge of the guard: 5 is raised to 26 with a message, 6 is kept without one.
    QTest::newRow("5 is raised") << QStringLiteral("5") << 26 << true;
    QTest::newRow("0 is raised") << QStringLiteral("0") << 26 << true;
    QTest::newRow("6 stays") << QStringLiteral("6") << 6 << false;
    // 300 is not clamped to the top of the range: it falls back to the default 235, which is above
    // the guard, so no message appears.
    QTest::newRow("out of range counts as absent") << QStringLiteral("300") << 235 << false;
}

void StartupTest::lowOpacityGuard()
{
    QFETCH(QString, stored);
    QFETCH(int, opacity);
    QFETCH(bool, message);
    TestEnv env;
    env.seed({QStringLiteral("Setting/BlendFunction0=") + stored});
    PosterTable &base = env.start();
    PosterWindow *poster = base.openPoster(0);
    QCOMPARE(int(poster->opacity()), opacity);
    QCOMPARE(int(env.windows.state(poster).opacity), opacity);
    // A failed QCOMPARE leaves the test, so the index below is reached only with one message in
    // the list.
    QCOMPARE(env.prompts.messages.size(), message ? 1 : 0);
    if (message) {
        QCOMPARE(env.prompts.messages[0].text, text::lowOpacity());
        QVERIFY(env.prompts.messages[0].text.contains(QLatin1String("\r\n")));
        QCOMPARE(env.prompts.messages[0].title, QStringLiteral("Quillmere Veilpane"));
    }
}

void StartupTest::storedPicture_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QSize>("windowSize");
    QTest::addColumn<bool>("message");
    // Only a file that has content but does not decode brings a message; a missing file, an empty
    // one and a folder pass in silence.
    QTest::newRow("missing file") << QStringLiteral("missing") << QSize(320, 240) << false;
    QTest::newRow("empty file") << QStringLiteral("empty") << QSize(320, 240) << false;
    QTest::newRow("folder") << QStringLiteral("folder") << QSize(320, 240) << false;
    QTest::newRow("not a picture") << QStringLiteral("text") << QSize(320, 240) << true;
    // The window is a pixel larger each way than the picture: 50 * 15 + 10 = 760 twips, and 760 /
    // 15 = 50.67 rounds to 51. The height goes 40 * 15 + 10 = 610, then 40.67, then 41.
    QTest::newRow("50 x 40 JPEG") << QStringLiteral("jpeg") << QSize(51, 41) << false;
}

void StartupTest::storedPicture()
{
    QFETCH(QString, kind);
    QFETCH(QSize, windowSize);
    QFETCH(bool, message);
    TestEnv env;
    QString path;
    if (kind == QLatin1String("missing"))
        path = env.dir.filePath(QStringLiteral("gone.jpg"));
    else if (kind == QLatin1String("empty"))
        path = env.writeFile(QStringLiteral("empty.jpg"), QByteArray());
    else if (kind == QLatin1String("folder"))
        path = env.dir.path();
    else if (kind == QLatin1String("text"))
        path = env.writeFile(QStringLiteral("notes.jpg"), "just some text\n");
    else
        path = env.writePicture(QStringLiteral("small.jpg"), QSize(50, 40));
    // The other keys show that a picture that fails to open does not cut the restore short: place,
    // placement and recent list must still arrive, and the stored path is kept as it was.
    env.seed({QStringLiteral("Setting/LastPicture0=") + path, QStringLiteral("Setting/Left0=150"),
              QStringLiteral("Setting/ZPosition0=0"), QStringLiteral("Recent/1=/r/one.jpg")});
    PosterTable &base = env.start();
    PosterWindow *poster = base.openPoster(0);
    QCOMPARE(poster->pictureFile(), path);
    QCOMPARE(poster->size(), windowSize);
    QCOMPARE(poster->leftTwips(), 150.0f);
    QCOMPARE(int(int(poster->placement())), 0);
    QVERIFY(menuItem(poster, QStringLiteral("mnuRecent(%1)").arg(1))->isVisible());
    QCOMPARE(env.prompts.messages.size(), message ? 1 : 0);
    if (message)
        QCOMPARE(env.prompts.messages[0].text, text::openFailed());
    if (kind == QLatin1String("jpeg")) {
        QCOMPARE(poster->widthTwips(), 760.0f);
        QCOMPARE(poster->heightTwips(), 610.0f);
        QCOMPARE(env.windows.state(poster).shape, QRegion(0, 0, 51, 41));
    }
}

void StartupTest::storedPlacement_data()
{
    QTest::addColumn<QString>("stored");
    QTest::addColumn<int>("zpos");
    QTest::addColumn<QString>("marked");
    QTest::addColumn<int>("stacking");
    QTest::newRow("0 on top") << QStringLiteral("0") << 0 << QStringLiteral("mnuOnTop")
                              << int(Stacking::Above);
    QTest::newRow("1 desktop") << QStringLiteral("1") << 1 << QStringLiteral("mnuOnDesktop")
                               << int(Stacking::Below);
    QTest::newRow("2 free") << QStringLiteral("2") << 2 << QStringLiteral("mnuOnFree")
                            << int(Stacking::Normal);
    // A number outside 0 to 2 ends as free, like the text that is no number in the test of
    // defaults.
    QTest::newRow("3 becomes free") << QStringLiteral("3") << 2 << QStringLiteral("mnuOnFree")
                                    << int(Stacking::Normal);
}

void StartupTest::storedPlacement()
{
    QFETCH(QString, stored);
    QFETCH(int, zpos);
    QFETCH(QString, marked);
    QFETCH(int, stacking);
    TestEnv env;
    env.seed({QStringLiteral("Setting/ZPosition0=") + stored});
    PosterWindow *poster = env.start().openPoster(0);
    QCOMPARE(int(int(poster->placement())), zpos);
    // Checking all three items also catches a second mark left on a placement that is not in
    // force.
    for (const char *item : {"mnuOnTop", "mnuOnDesktop", "mnuOnFree"})
        QCOMPARE(isMarked(poster, QLatin1String(item)), marked == QLatin1String(item));
    QCOMPARE(int(env.windows.state(poster).stacking), stacking);
}

void StartupTest::recentItems()
{
    TestEnv env;
    // The list has a gap at 2. Entries keep their stored number and do not move up, so item 2
    // stays hidden and item 3 keeps its digit.
    env.seed({QStringLiteral("Setting/PosterCount=2"), QStringLiteral("Recent/1=/pics/a.jpg"),
              QStringLiteral("Recent/3=/pics/c.jpg")});
    PosterTable &base = env.start();
    for (qint16 w : {0, 1}) {
        PosterMenu &menu = base.openPoster(w)->menu();
        QVERIFY(menu.action(MenuItem::Recent, 1)->isVisible());
        QCOMPARE(menu.action(MenuItem::Recent, 1)->text(), QStringLiteral("&1 /pics/a.jpg"));
        QVERIFY(!menu.action(MenuItem::Recent, 2)->isVisible());
        QVERIFY(menu.action(MenuItem::Recent, 3)->isVisible());
        QCOMPARE(menu.action(MenuItem::Recent, 3)->text(), QStringLiteral("&3 /pics/c.jpg"));
        QVERIFY(!menu.action(MenuItem::Recent, 4)->isVisible());
        QVERIFY(!menu.action(MenuItem::Recent, 5)->isVisible());
    }
}

void StartupTest::newPosterNumbersAfterCloses()
{
    TestEnv env;
    env.seed({QStringLiteral("Setting/PosterCount=5"), QStringLiteral("Setting/Left5=3000")});
    PosterTable &base = env.start();
    base.closePoster(1);
    base.closePoster(3);
    base.newPoster();
    PosterWindow *added = base.openPoster(5);
    QVERIFY(added);
    QCOMPARE(int(added->windowNumber()), 5);
    // The window number goes on from the five created, while the poster number is the count of
    // posters open at that moment: 0, 2 and 4 are open, so 3. It is not the lowest number freed,
    // which would be 1.
    QCOMPARE(int(added->posterNumber()), 3);
    // Its keys are those of window number 5.
    QCOMPARE(added->leftTwips(), 3000.0f);
    QCOMPARE(int(base.createdCount()), 6);
    QCOMPARE(int(base.openPosterCount()), 4);
}

void StartupTest::newPosterLimit()
{
    TestEnv env;
    env.seed({QStringLiteral("Setting/PosterCount=254")});
    PosterTable &base = env.start();
    base.newPoster();
    QCOMPARE(int(base.createdCount()), 255);
    QVERIFY(env.prompts.messages.isEmpty());
    // Closing a poster makes no room: the limit counts the windows created, still 255, and not
    // those open.
    base.closePoster(3);
    base.newPoster();
    QCOMPARE(int(base.createdCount()), 255);
    QCOMPARE(env.prompts.messages.size(), 1);
    QCOMPARE(env.prompts.messages[0].text, text::posterLimit());
    QCOMPARE(env.prompts.messages[0].title, text::posterLimitTitle());
}

void StartupTest::afterFirstFrame_data()
{
    QTest::addColumn<bool>("windowShown");
    QTest::newRow("a window shown: after its expose") << true;
    QTest::newRow("no window: after the wait") << false;
}

void StartupTest::afterFirstFrame()
{
    QFETCH(bool, windowShown);
    const int waitMs = 400;
    QWidget window;
    window.resize(40, 30);
    int runs = 0;
    bool exposedWhenRun = false;
    QElapsedTimer clock;
    clock.start();
    // The qualifier is needed: inside this slot the plain name would find the slot itself.
    qv::afterFirstFrame(
        [&] {
            ++runs;
            // windowHandle() is null until the widget has a native window, so it is tested first.
            exposedWhenRun = window.windowHandle() && window.windowHandle()->isExposed();
        },
        waitMs);
    // The window is shown after the callback was handed over, so the wait has to notice a window
    // that appears later.
    if (windowShown)
        window.show();
    QCOMPARE(runs, 0); // from the event loop, never at once
    QTRY_COMPARE(runs, 1);
    QCOMPARE(exposedWhenRun, windowShown);
    // The clock started before the call, so a run at the end of the wait cannot measure less than
    // waitMs.
    if (windowShown)
        QVERIFY(clock.elapsed() < waitMs);
    else
        QVERIFY(clock.elapsed() >= waitMs);
    // It runs once: neither the end of the wait nor a later expose runs it
    // again.
    window.hide();
    window.show();
    // Waiting past the full 400 ms gives a timer that was left running the time to fire.
    QTest::qWait(waitMs + 100);
    QCOMPARE(runs, 1);
}

QTEST_MAIN(StartupTest)
#include "tst_startup.moc"
