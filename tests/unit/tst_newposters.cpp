// Pictures opened as new posters: named on the command line, handed over by
// a second instance, or chosen from the tray icon's menu. Each opens as the
// poster menu's open command opens it in a new poster.
#include "TestEnv.h"

#include "app/TrayIcon.h"
#include "poster/PosterWindow.h"
#include "resources/UiText.h"
#include "settings/RecentFiles.h"
#include "ui/KeyList.h"

#include <QAction>
#include <QClipboard>
#include <QGuiApplication>
#include <QMenu>
#include <QMimeData>
#include <QTest>
#include <QUrl>

#include <utility>

using namespace qv;

namespace
{

// The state of one new poster, for comparing two ways of opening it.
struct Opened {
    int created = 0;
    QString pictureFile;
    QSize windowSize;
    QSize pictureSize;
    QStringList messages;
    QStringList recent;

    // The default compares every member, so a field added later takes part at once. toString below
    // has to be extended by hand, or a difference in the new field would not be visible in the
    // failure text.
    friend bool operator==(const Opened &, const Opened &) = default;
};

// QCOMPARE finds this by argument-dependent lookup when a comparison fails, so it has to stay in
// the same namespace as Opened. The result is a newly allocated string that QTest frees.
char *toString(const Opened &o)
{
    // The two joined lists go in through one arg call, which replaces both markers in a single
    // pass. A "%8" inside a message text is therefore printed as it is and not replaced by the
    // recent list.
    return QTest::toString(
        QStringLiteral("created %1, picture '%2', window %3x%4, picture %5x%6, messages [%7], "
                       "recent [%8]")
            .arg(o.created)
            .arg(o.pictureFile)
            .arg(o.windowSize.width())
            .arg(o.windowSize.height())
            .arg(o.pictureSize.width())
            .arg(o.pictureSize.height())
            .arg(o.messages.join(QLatin1Char('|')), o.recent.join(QLatin1Char('|'))));
}

// Takes the snapshot while env is still alive, as it reads the table, the recorded prompts and the
// store. windowNumber is the poster's slot in the table, counted from 0.
Opened openedAs(TestEnv &env, int windowNumber)
{
    Opened o;
    // Counts the whole table, including the poster that was there from the start, so one new
    // poster gives 2.
    o.created = env.table->createdCount();
    // Without an open poster in the slot the name stays empty and both sizes stay invalid, which
    // differs from any poster that did open.
    if (PosterWindow *poster = env.table->openPoster(windowNumber)) {
        o.pictureFile = poster->pictureFile();
        o.windowSize = poster->size();
        o.pictureSize = poster->pictureView().size();
    }
    for (const auto &message : env.prompts.messages)
        o.messages << message.text + QLatin1Char('/') + message.title;
    const RecentFiles recent(*env.store);
    // Places count from 1. All of them are read, empty ones too, so an entry in the wrong place or
    // one too many shows up as a difference.
    for (int place = 1; place <= RecentFiles::Places; ++place)
        o.recent << recent.at(place);
    // The same names in another test's folder compare equal.
    o.pictureFile.replace(env.dir.path(), QStringLiteral("<dir>"));
    // The whole list is covered, while an entry outside the folder, such as the seeded
    // "/earlier.jpg", stays as it is.
    o.recent.replaceInStrings(env.dir.path(), QStringLiteral("<dir>"));
    return o;
}

// Counts the posters brought to the front.
class FrontCountingWindows : public RecordingWindowSystem
{
public:
    // Kept in the order of the calls, so a test can check the stacking order as well as the count.
    QList<QWidget *> fronted;
    void bringToFront(QWidget *window) override
    {
        fronted.append(window);
        RecordingWindowSystem::bringToFront(window);
    }
};

// Lists the pictures in slot order. An open poster without a picture gives an empty string, but a
// slot with no open poster gives no entry, so list positions match slot numbers only while nothing
// has been closed.
QStringList pictureFiles(const PosterTable &table)
{
    QStringList files;
    for (int i = 0; i < table.createdCount(); ++i) {
        if (const PosterWindow *poster = table.openPoster(i))
            files << poster->pictureFile();
    }
    return files;
}

// The tray writes its autostart entry into the test's folder.
const QString Program = QStringLiteral("/opt/qv/quillmere-veilpane");
QString autostartEntry(const TestEnv &env)
{
    return env.dir.filePath(QStringLiteral("autostart/org.quillmere.Veilpane.desktop"));
}

// The name has to be one of the object names listed in trayMenuCaptions; for any other, findChild
// gives null.
QAction *trayItem(TrayIcon &tray, const char *name)
{
    return tray.menu().findChild<QAction *>(QLatin1String(name));
}

} // namespace

// Every test builds its own TestEnv, so stored settings, prompts and pictures do not carry over
// from one to the next. A slot ending in _data supplies the rows for the slot named without that
// ending.
class NewPostersTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void afterTheStoredPosters();
    void asTheOpenCommandInANewPoster_data();
    void asTheOpenCommandInANewPoster();
    void numbersContinueAfterClosedPosters();
    void limit_data();
    void limit();
    void handedOverWhilePostersAreSetUp();
    void handedOverWhileAMessageIsOpen();
    void nothingOpensOnceQuitting();

    void trayMenuCaptions();
    void trayCommands();
    void trayOpenCancelled();
    void trayQuitSaves();
};

void NewPostersTest::afterTheStoredPosters()
{
    TestEnv env;
    // Seeding comes before start, because start sets up as many posters as the store names: here
    // slots 0 and 1, which leaves 2 and 3 for the new pictures.
    env.seed({QStringLiteral("Setting/PosterCount=2")});
    const QString a = env.writePicture(QStringLiteral("a.jpg"), QSize(200, 100));
    const QString b = env.writePicture(QStringLiteral("b c.png"), QSize(150, 120), "PNG");
    PosterTable &table = env.start();
    table.openAsNewPosters({a, b});
    QCOMPARE(table.createdCount(), 4);
    QCOMPARE(table.openPosterCount(), 4);
    QCOMPARE(pictureFiles(table), (QStringList{QString(), QString(), a, b}));
    // Slot and poster number agree here only because nothing has been closed;
    // numbersContinueAfterClosedPosters shows them apart.
    for (const int i : {2, 3}) {
        PosterWindow *poster = table.openPoster(i);
        QCOMPARE(poster->windowNumber(), i);
        QCOMPARE(poster->posterNumber(), i);
        QVERIFY(poster->isVisible());
    }
    // Each window is sized to its picture plus the strip around it.
    QCOMPARE(table.openPoster(2)->pictureView().size(), QSize(200, 100));
    // The strip adds one pixel each way: 200 x 100 becomes 201 x 101.
    QCOMPARE(table.openPoster(2)->size(), QSize(201, 101));
    QCOMPARE(table.openPoster(3)->size(), QSize(151, 121));
    QVERIFY(env.prompts.messages.isEmpty());
    // Pictures opened together are listed in the order given: b, opened last, does not push a out
    // of the first place.
    QCOMPARE(RecentFiles(*env.store).at(1), a);
    QCOMPARE(RecentFiles(*env.store).at(2), b);
    QCOMPARE(RecentFiles(*env.store).at(3), QString());
    // The quit saves them with the others.
    table.quit();
    // The store is opened again after the quit, so the checks read what was saved and not the
    // state of the running table.
    const auto saved = env.reopenStore();
    QCOMPARE(storedPosterCount(*saved), 4);
    QCOMPARE(PosterRecord::read(*saved, 2).picture, a);
    QCOMPARE(PosterRecord::read(*saved, 3).picture, b);
}

void NewPostersTest::asTheOpenCommandInANewPoster_data()
{
    // The format column is looked at first: "folder" and "large" are markers for special set-ups,
    // any other value writes a picture. With no format, bytes become the file's content, and with
    // neither, no file is written, which is the "missing" row.
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("bytes"); // empty: a 90 x 60 picture in that format
    QTest::addColumn<QByteArray>("format");
    QTest::newRow("a JPEG") << QStringLiteral("p.jpg") << QByteArray() << QByteArray("JPG");
    QTest::newRow("a PNG named .jpg") << QStringLiteral("png.jpg") << QByteArray() << QByteArray("PNG");
    QTest::newRow("a name with a newline")
        << QStringLiteral("new\nline.bmp") << QByteArray() << QByteArray("BMP");
    QTest::newRow("missing") << QStringLiteral("missing.jpg") << QByteArray() << QByteArray();
    QTest::newRow("a folder") << QStringLiteral("folder") << QByteArray() << QByteArray("folder");
    // The "-" stands for a file of no bytes, since an empty value here would mean no file at all.
    QTest::newRow("empty") << QStringLiteral("empty.jpg") << QByteArray("-") << QByteArray();
    QTest::newRow("not a picture") << QStringLiteral("text.jpg") << QByteArray("no picture here")
                                   << QByteArray();
    QTest::newRow("too large") << QStringLiteral("large.png") << QByteArray() << QByteArray("large");
}

// Opening a picture through a second instance and through the open command
// of a new poster's menu gives the same poster, messages and recent list.
void NewPostersTest::asTheOpenCommandInANewPoster()
{
    QFETCH(QString, name);
    QFETCH(QByteArray, bytes);
    QFETCH(QByteArray, format);
    // Index 0 holds the result of the menu's open command, index 1 that of the hand-over.
    Opened results[2];
    // Each way gets a fresh environment, so that messages and recent files left by the first
    // cannot colour the second.
    for (const bool byMenu : {true, false}) {
        TestEnv env;
        QString path = env.dir.filePath(name);
        PictureLimits limits; // memory: this machine's budget
        if (format == "folder") {
            QVERIFY(QDir().mkpath(path));
        } else if (format == "large") {
            env.writePicture(name, QSize(300, 40), "PNG");
            // Only the width of 300 goes over this limit; the height of 40 is well within it.
            limits.maxSide = 200;
        } else if (!format.isEmpty()) {
            env.writePicture(name, QSize(90, 60), format.constData());
        } else if (!bytes.isEmpty()) {
            env.writeFile(name, bytes == "-" ? QByteArray() : bytes);
        }
        // An earlier entry shows whether both ways move or keep the existing recent files alike.
        env.seed({QStringLiteral("Recent/1=/earlier.jpg")});
        PosterTable &table = env.start();
        // The limits belong to the table, so they can be set only after start, and have to be in
        // place before the picture is opened.
        table.setPictureLimits(limits);
        if (byMenu) {
            // start has made slot 0, so the new poster is slot 1, the same slot the hand-over
            // fills below.
            table.newPoster();
            env.prompts.nextFile = path;
            choose(table.openPoster(1), "mnuOpen");
        } else {
            table.openAsNewPosters({path});
        }
        results[byMenu ? 0 : 1] = openedAs(env, 1);
    }
    QCOMPARE(results[1], results[0]);
    // Equality alone would also hold if neither way opened anything. The count is 2 for every row,
    // so a picture that cannot be shown still gets its poster.
    QCOMPARE(results[1].created, 2);
}

// Slots are not reused, but poster numbers follow the posters still open. With three stored and
// slot 1 closed, the new windows take slots 3 and 4 and the poster numbers 2 and 3. Naming the
// same picture twice gives two posters.
void NewPostersTest::numbersContinueAfterClosedPosters()
{
    TestEnv env;
    env.seed({QStringLiteral("Setting/PosterCount=3")});
    const QString a = env.writePicture(QStringLiteral("a.jpg"), QSize(20, 10));
    PosterTable &table = env.start();
    table.closePoster(1);
    table.openAsNewPosters({a, a});
    QCOMPARE(table.createdCount(), 5);
    QCOMPARE(table.openPoster(3)->posterNumber(), 2);
    QCOMPARE(table.openPoster(4)->posterNumber(), 3);
    QCOMPARE(table.openPoster(4)->pictureFile(), a);
}

void NewPostersTest::limit_data()
{
    QTest::addColumn<int>("stored");
    QTest::addColumn<int>("pictures");
    QTest::addColumn<int>("created");
    QTest::addColumn<int>("messages");
    // Opening stops at 255 posters: 254 + 1 just fits, while 250 + 10 opens five and refuses five
    // with a single message for the whole hand-over. Restoring can go one further, to 256, and
    // that count is left as it is.
    QTest::newRow("the last window") << 254 << 1 << 255 << 0;
    QTest::newRow("five fit, five do not") << 250 << 10 << 255 << 1;
    QTest::newRow("a full table") << 255 << 3 << 255 << 1;
    QTest::newRow("every slot restored") << 256 << 2 << 256 << 1;
}

void NewPostersTest::limit()
{
    QFETCH(int, stored);
    QFETCH(int, pictures);
    QFETCH(int, created);
    QFETCH(int, messages);
    TestEnv env;
    env.seed({QStringLiteral("Setting/PosterCount=%1").arg(stored)});
    const QString a = env.writePicture(QStringLiteral("a.jpg"), QSize(20, 10));
    PosterTable &table = env.start();
    // This constructor makes a list of that many copies of the one path, so a single file serves
    // every row.
    table.openAsNewPosters(QStringList(pictures, a));
    QCOMPARE(table.createdCount(), created);
    QCOMPARE(int(env.prompts.messages.size()), messages);
    for (const auto &message : env.prompts.messages) {
        QCOMPARE(message.text, text::posterLimit());
        QCOMPARE(message.title, text::posterLimitTitle());
    }
    // Refused pictures are not kept for later, so the next hand-over is
    // refused on its own.
    if (messages > 0) {
        table.openAsNewPosters({a});
        QCOMPARE(int(env.prompts.messages.size()), messages + 1);
    }
}

// Pictures handed over from a message box's loop during start-up wait until
// every stored poster is in the table, and then come after them.
void NewPostersTest::handedOverWhilePostersAreSetUp()
{
    TestEnv env;
    env.seed({QStringLiteral("Setting/PosterCount=3"), QStringLiteral("Setting/BlendFunction1=2")});
    const QString a = env.writePicture(QStringLiteral("a.jpg"), QSize(20, 10));
    // Starts at -1 so that the check below fails if no message box appeared at all.
    int createdDuringMessage = -1;
    // Set before start, since the message appears inside it. The lambda goes through env.table
    // because the reference below does not exist until start has returned.
    env.prompts.onMessage = [&] {
        env.table->openAsNewPosters({a});
        createdDuringMessage = env.table->createdCount();
    };
    PosterTable &table = env.start();
    // Only one poster is counted at the time of the message, so the hand-over returned without
    // adding its own.
    QCOMPARE(createdDuringMessage, 1);
    QCOMPARE(table.createdCount(), 4);
    QCOMPARE(table.openPoster(3)->pictureFile(), a);
    QCOMPARE(table.openPoster(3)->posterNumber(), 3);
}

// A picture's message box runs an event loop, during which a second instance
// may hand over more pictures: they open in order, and none is lost.
void NewPostersTest::handedOverWhileAMessageIsOpen()
{
    TestEnv env;
    const QString missing = env.dir.filePath(QStringLiteral("missing.jpg"));
    const QString a = env.writePicture(QStringLiteral("a.jpg"), QSize(20, 10));
    const QString b = env.writePicture(QStringLiteral("b.jpg"), QSize(30, 10));
    PosterTable &table = env.start();
    bool handed = false;
    env.prompts.onMessage = [&] {
        // The flag is set before the nested call, so b is handed over once even if opening it were
        // to raise a message too.
        if (!std::exchange(handed, true))
            table.openAsNewPosters({b});
    };
    table.openAsNewPosters({missing, a});
    // The message for the missing file comes up while a is still waiting, and b queues behind a.
    // The missing file's poster keeps its path, and the empty first entry is the poster from
    // start.
    QCOMPARE(pictureFiles(table), (QStringList{QString(), missing, a, b}));
    QCOMPARE(env.prompts.messages.size(), 1);
    QCOMPARE(env.prompts.messages[0].text, text::chosenFileMissing());
}

void NewPostersTest::nothingOpensOnceQuitting()
{
    TestEnv env;
    const QString a = env.writePicture(QStringLiteral("a.jpg"), QSize(20, 10));
    PosterTable &table = env.start();
    table.quit();
    QCOMPARE(env.ended, 1);
    // The hand-over is dropped silently: the count stays at the one poster from start, and no
    // message is shown.
    table.openAsNewPosters({a});
    QCOMPARE(table.createdCount(), 1);
    QVERIFY(env.prompts.messages.isEmpty());
}

void NewPostersTest::trayMenuCaptions()
{
    TestEnv env;
    PosterTable &table = env.start();
    TrayIcon tray(table, env.prompts, autostartEntry(env), Program);
    QStringList names, captions;
    // Separators are left out, so names and captions share one index: 0 is the new poster item and
    // 9 the exit item, as used at the end.
    for (const QAction *item : tray.menu().actions()) {
        if (!item->isSeparator()) {
            names << item->objectName();
            captions << item->text();
        }
    }
    QCOMPARE(names,
             (QStringList{"trayNewPoster", "trayRaiseAll", "trayOpenPicture", "trayPaste", "trayCapture",
                          "trayReopenClosed", "trayHideAll", "trayKeyList", "trayAutostart", "trayExit"}));
    QCOMPARE(captions, (QStringList{text::trayNewPoster(), text::trayRaiseAll(), text::trayOpenPicture(),
                                    text::trayPaste(), text::trayCapture(), text::trayReopenClosed(),
                                    text::trayHideAll(), text::trayKeyList(), text::trayAutostart(),
                                    text::trayExit()}));
    // The poster menu's own captions for the same commands.
    QCOMPARE(captions[0], menuItem(table.openPoster(0), "mnuNewPoster")->text());
    QCOMPARE(captions[9], menuItem(table.openPoster(0), "mnuExit")->text());
}

// The steps build on each other, so a step put in between shifts the later counts and slots. Slots
// 0 and 1 are stored, 2 is the new poster, 3 the opened picture, 4 the reopened poster and 5 the
// pasted picture.
void NewPostersTest::trayCommands()
{
    TestEnv env;
    FrontCountingWindows windows;
    env.seed({QStringLiteral("Setting/PosterCount=2")});
    const QString a = env.writePicture(QStringLiteral("a.jpg"), QSize(40, 30));
    PosterTable &table = env.start(&windows);
    TrayIcon tray(table, env.prompts, autostartEntry(env), Program);

    trayItem(tray, "trayNewPoster")->trigger();
    QCOMPARE(table.createdCount(), 3);
    table.closePoster(1);
    trayItem(tray, "trayRaiseAll")->trigger();
    // The closed slot 1 is skipped, and the others come forward in slot order.
    QCOMPARE(windows.fronted, (QList<QWidget *>{table.openPoster(0), table.openPoster(2)}));

    env.prompts.nextFile = a;
    trayItem(tray, "trayOpenPicture")->trigger();
    QCOMPARE(table.createdCount(), 4);
    QCOMPARE(table.openPoster(3)->pictureFile(), a);
    QCOMPARE(table.openPoster(3)->size(), QSize(41, 31));
    // The open dialog the poster menu's open command shows.
    env.prompts.nextFile.reset();
    choose(table.openPoster(0), "mnuOpen");
    QCOMPARE(env.prompts.fileRequests.size(), 2);
    const OpenFileRequest &fromTray = env.prompts.fileRequests[0], &fromMenu = env.prompts.fileRequests[1];
    QCOMPARE(fromTray.title, fromMenu.title);
    QCOMPARE(fromTray.filters.size(), fromMenu.filters.size());
    // The sizes were compared first, so the index is valid in both lists.
    for (qsizetype i = 0; i < fromTray.filters.size(); ++i) {
        QCOMPARE(fromTray.filters[i].label, fromMenu.filters[i].label);
        QCOMPARE(fromTray.filters[i].patterns, fromMenu.filters[i].patterns);
    }
    QCOMPARE(fromTray.selectedFilter, fromMenu.selectedFilter);

    // The poster closed above is brought back; the item is enabled only while
    // there is a closed poster.
    QAction *reopen = trayItem(tray, "trayReopenClosed");
    // The menu is never shown here, so the signal that updates its items is sent by hand before
    // each look at their state.
    Q_EMIT tray.menu().aboutToShow();
    QVERIFY(reopen->isEnabled());
    reopen->trigger();
    // The poster comes back in a new slot and not in its old slot 1, so the count rises from 4 to
    // 5.
    QCOMPARE(table.createdCount(), 5);
    Q_EMIT tray.menu().aboutToShow();
    QVERIFY(!reopen->isEnabled());
    // The clipboard's picture in a new poster.
    auto *data = new QMimeData;
    // The clipboard holds the file's address and no image data, which is why the new poster can
    // name the file as its picture.
    data->setUrls({QUrl::fromLocalFile(a)});
    // The clipboard takes ownership of data, so it must not be deleted here.
    QGuiApplication::clipboard()->setMimeData(data);
    trayItem(tray, "trayPaste")->trigger();
    QCOMPARE(table.createdCount(), 6);
    QCOMPARE(table.openPoster(5)->pictureFile(), a);
    // Every poster hidden and shown again; the item's caption names the next
    // action.
    trayItem(tray, "trayHideAll")->trigger();
    QVERIFY(table.isHidden());
    QVERIFY(!table.openPoster(0)->isVisible());
    Q_EMIT tray.menu().aboutToShow();
    QCOMPARE(trayItem(tray, "trayHideAll")->text(), text::trayShowAll());
    trayItem(tray, "trayHideAll")->trigger();
    QVERIFY(table.openPoster(0)->isVisible());
    Q_EMIT tray.menu().aboutToShow();
    QCOMPARE(trayItem(tray, "trayHideAll")->text(), text::trayHideAll());
    trayItem(tray, "trayKeyList")->trigger();
    QVERIFY(table.keyList() && table.keyList()->isVisible());
}

void NewPostersTest::trayOpenCancelled()
{
    TestEnv env;
    PosterTable &table = env.start();
    TrayIcon tray(table, env.prompts, autostartEntry(env), Program);
    // nextFile was never set, so the dialog is answered as cancelled: it is asked for once, and
    // neither a poster nor a message follows.
    trayItem(tray, "trayOpenPicture")->trigger();
    QCOMPARE(env.prompts.fileRequests.size(), 1);
    QCOMPARE(table.createdCount(), 1);
    QVERIFY(env.prompts.messages.isEmpty());
}

void NewPostersTest::trayQuitSaves()
{
    TestEnv env;
    env.seed({QStringLiteral("Setting/PosterCount=3")});
    PosterTable &table = env.start();
    TrayIcon tray(table, env.prompts, autostartEntry(env), Program);
    // Closing one of the three leaves two, and the exit item has to save that number and not the
    // one seeded.
    table.closePoster(0);
    trayItem(tray, "trayExit")->trigger();
    QCOMPARE(env.ended, 1);
    QCOMPARE(env.endStatus, 0);
    QCOMPARE(storedPosterCount(*env.reopenStore()), 2);
}

// The class with Q_OBJECT is defined in this source file, so the .moc include has to follow it for
// the test to link.
QTEST_MAIN(NewPostersTest)
#include "tst_newposters.moc"
