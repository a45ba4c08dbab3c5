// Closing single posters with renumbering, and saving everything at quit.
#include "TestEnv.h"

#include <QPointer>

#include "poster/PosterWindow.h"
#include "settings/StoreLayout.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QSettings>
#include <QTest>

using namespace qv;

namespace
{
// A store whose replacement of one section fails.
class FailingStore : public IniSettingsStore
{
public:
    // The path is the real store's, so reading works as usual and only the named section refuses
    // to be replaced.
    FailingStore(const QString &path, QString failingSection)
        : IniSettingsStore(path), m_failing(std::move(failingSection))
    {
    }
    void replaceSection(const QString &section, const QList<std::pair<QString, QString>> &entries) override
    {
        // Throws before the real store is touched, so the file keeps its contents. Other sections
        // are passed on and written normally.
        if (section == m_failing)
            throw std::runtime_error("refused");
        IniSettingsStore::replaceSection(section, entries);
    }

private:
    QString m_failing;
};

// Reads the file with QSettings and not through the store class, so the check doesn't depend on
// the code it tests. The keys are sorted so that whole lists can be compared.
QStringList settingKeys(const QString &path)
{
    QSettings ini(path, QSettings::IniFormat);
    ini.beginGroup(QStringLiteral("Setting"));
    QStringList keys = ini.childKeys();
    keys.sort();
    return keys;
}
// The closed window numbers, each followed by a comma ("0,3,").
QString closedWindows(const PosterTable &table)
{
    QString list;
    // createdCount() includes closed windows, so the loop reaches each window number ever given
    // out, not just the open ones.
    for (int w = 0; w < table.createdCount(); ++w) {
        if (table.isClosed(w))
            list += QString::number(w) + QLatin1Char(',');
    }
    return list;
}
} // namespace

// Two numbers run through these tests. A window number stays with its window for the whole run,
// while the poster number moves down when a poster with a lower one closes. The store is written
// by poster number.
class ClosingTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void renumbering_data();
    void renumbering();
    void quitWritesOpenPostersByPosterNumber();
    void closedListComparesWholeEntries();
    void closingTheLastPosterQuits();
    void quitReplacesAnEarlierLargerQuitAndKeepsRecent();
    void quitPassesOverAFailingSave();
    void windowManagerCloseIsTheCloseCommand();
    void quitFromInsideACloseRequest();
    void quitDuringSetUpWaitsForEveryPoster();
    void failedSaveIsSaid_data();
    void failedSaveIsSaid();
    void systemQuitDoesNotWaitForTheFailureMessage();
    void signalWhileAStartUpMessageIsOpen_data();
    void signalWhileAStartUpMessageIsOpen();
    void signalBetweenStoredPosters();
    void quitSavesWithNoDescriptorLeft();
};

void ClosingTest::renumbering_data()
{
    QTest::addColumn<int>("posters");
    QTest::addColumn<QList<int>>("closes");
    QTest::addColumn<QList<int>>("numbers"); // poster number per window, -1 closed
    QTest::addColumn<QString>("closedList");
    QTest::newRow("first of three") << 3 << QList<int>{0} << QList<int>{-1, 0, 1} << QStringLiteral("0,");
    // Windows 2, 3 and 5 stay open and become posters 0, 1 and 2. Each loses as many places as
    // there are closed windows below it: two, two and three.
    QTest::newRow("0, 1, 4 of six") << 6 << QList<int>{0, 1, 4} << QList<int>{-1, -1, 0, 1, -1, 2}
                                    << QStringLiteral("0,1,4,");
    // No window lies above the closed one, so there is nothing to move down.
    QTest::newRow("the highest changes no other")
        << 4 << QList<int>{3} << QList<int>{0, 1, 2, -1} << QStringLiteral("3,");
    QTest::newRow("middle") << 4 << QList<int>{1} << QList<int>{0, -1, 1, 2} << QStringLiteral("1,");
}

void ClosingTest::renumbering()
{
    QFETCH(int, posters);
    QFETCH(QList<int>, closes);
    QFETCH(QList<int>, numbers);
    QFETCH(QString, closedList);
    TestEnv env;
    env.seed({QStringLiteral("Setting/PosterCount=%1").arg(posters)});
    PosterTable &base = env.start();
    for (int w : closes)
        base.openPoster(qint16(w))->runCommand(MenuItem::ClosePoster);
    // Objects given to deleteLater() wait for an event loop, and none runs here. Deleting them now
    // makes the checks below run against the table as it is after the closed windows are gone.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCOMPARE(closedWindows(base), closedList);
    QCOMPARE(int(base.openPosterCount()), posters - int(closes.size()));
    // Closing doesn't lower the count of created windows, otherwise window numbers would shift or
    // be given out twice.
    QCOMPARE(int(base.createdCount()), posters);
    for (int w = 0; w < posters; ++w) {
        PosterWindow *poster = base.openPoster(qint16(w));
        // openPoster() returns null for a closed window, so callers must check the result before
        // using it.
        QCOMPARE(poster != nullptr, numbers[w] >= 0);
        QCOMPARE(base.isClosed(qint16(w)), numbers[w] < 0);
        if (poster)
            QCOMPARE(int(poster->posterNumber()), numbers[w]);
    }
    // At least one poster stays open in each row, so the program must not have ended.
    QCOMPARE(env.ended, 0);
}

void ClosingTest::quitWritesOpenPostersByPosterNumber()
{
    TestEnv env;
    // The seeded keys carry the old numbers 2, 3 and 5. After the closes below, these posters are
    // written as 0, 1 and 2, so each value has to turn up under a different key.
    env.seed({QStringLiteral("Setting/PosterCount=6"), QStringLiteral("Setting/Left2=150"),
              QStringLiteral("Setting/Left3=300"), QStringLiteral("Setting/Left5=450"),
              QStringLiteral("Setting/BlendFunction5=99")});
    PosterTable &base = env.start();
    for (int w : {0, 1, 4})
        base.closePoster(qint16(w));
    PosterWindow *last = base.openPoster(5);
    last->openPicture(QStringLiteral("/pics/five.jpg"));
    // Drops whatever messages opening the picture may have recorded.
    env.prompts.messages.clear();
    last->setPlacement(Placement::OnTop);
    // Positions are stored in twips, 15 to a pixel here, so (200, 100) is saved as Left 3000 and
    // Top 1500 and replaces the seeded 450.
    last->move(200, 100); // the user dragged it
    base.openPoster(3)->toggleTranslucency();
    base.openPoster(2)->setPlacement(Placement::OnDesktop);
    base.quit();
    QCOMPARE(env.ended, 1);

    const auto store = env.reopenStore();
    auto read = [&](const char *key) { return store->read(QStringLiteral("Setting"), QLatin1String(key)); };
    QCOMPARE(read("PosterCount"), QStringLiteral("3"));
    // Window 2 was seeded with Left 150 and is now poster 0.
    QCOMPARE(read("Left0"), QStringLiteral("150"));
    QCOMPARE(read("ZPosition0"), QStringLiteral("1"));
    QCOMPARE(read("Left1"), QStringLiteral("300"));
    // No opacity was stored for window 3, and toggling its translucency leaves it at 255.
    QCOMPARE(read("BlendFunction1"), QStringLiteral("255"));
    QCOMPARE(read("Left2"), QStringLiteral("3000"));
    QCOMPARE(read("Top2"), QStringLiteral("1500"));
    // The 99 seeded for window 5 follows its poster to number 2.
    QCOMPARE(read("BlendFunction2"), QStringLiteral("99"));
    QCOMPARE(read("ZPosition2"), QStringLiteral("0"));
    QCOMPARE(read("LastPicture2"), QStringLiteral("/pics/five.jpg"));
    // One count and five keys for each of three posters: 1 + 3 * 5 = 16. The seeded Left3, Left5
    // and BlendFunction5 must be gone, or there would be 19.
    QCOMPARE(settingKeys(env.storePath()).size(), 16);
}

// The closed windows are 11 alone. A plain text search for "1" in "11," would also find window 1,
// so its state is checked beside that of 11.
void ClosingTest::closedListComparesWholeEntries()
{
    TestEnv env;
    env.seed({QStringLiteral("Setting/PosterCount=12")});
    PosterTable &base = env.start();
    base.closePoster(11);
    QVERIFY(!base.isClosed(1));
    QVERIFY(base.isClosed(11));
    base.quit();
    const auto store = env.reopenStore();
    // Window 11 had the highest number, so the others keep theirs and the keys run from 0 to 10.
    QCOMPARE(store->read(QStringLiteral("Setting"), QStringLiteral("PosterCount")), QStringLiteral("11"));
    QCOMPARE(store->read(QStringLiteral("Setting"), QStringLiteral("ZPosition1")), QStringLiteral("2"));
    QCOMPARE(store->read(QStringLiteral("Setting"), QStringLiteral("ZPosition10")), QStringLiteral("2"));
    // The third argument is returned when the key is missing, so "none" means that nothing was
    // written for poster 11.
    QCOMPARE(store->read(QStringLiteral("Setting"), QStringLiteral("ZPosition11"), QStringLiteral("none")),
             QStringLiteral("none"));
}

// Closing the last open poster doesn't remove it from the store. It is saved like any open poster,
// under number 0 although its window is number 1, so the next start has one poster to show.
void ClosingTest::closingTheLastPosterQuits()
{
    TestEnv env;
    env.seed({QStringLiteral("Setting/PosterCount=2")});
    PosterTable &base = env.start();
    base.closePoster(0);
    // One poster is still open, so this close must not end anything.
    QCOMPARE(env.ended, 0);
    base.openPoster(1)->runCommand(MenuItem::ClosePoster);
    QCOMPARE(env.ended, 1);
    const auto store = env.reopenStore();
    QCOMPARE(store->read(QStringLiteral("Setting"), QStringLiteral("PosterCount")), QStringLiteral("1"));
    QCOMPARE(store->read(QStringLiteral("Setting"), QStringLiteral("Top0")), QStringLiteral("10"));
}

void ClosingTest::quitReplacesAnEarlierLargerQuitAndKeepsRecent()
{
    TestEnv env;
    QStringList seed{QStringLiteral("Setting/PosterCount=1"), QStringLiteral("Recent/1=/a.jpg"),
                     QStringLiteral("Recent/3=/c.jpg")};
    // Leaves Top0 to Top4 in the file although PosterCount is 1, as a quit with five posters
    // would. Only poster 0 is opened from it.
    for (int i = 0; i < 5; ++i)
        seed << QStringLiteral("Setting/Top%1=%2").arg(i).arg(i * 15);
    env.seed(seed);
    env.start().quit();
    // The expected keys are built from the store's own key table, so a key added there is expected
    // here without a change to the test.
    QStringList onePoster{QLatin1String(store::PosterCount.name)};
    for (const auto &key : store::SettingKeys)
        onePoster << store::posterKey(key.name, 0);
    onePoster.sort();
    // Comparing the whole list catches both a missing key and a leftover such as Top4.
    QCOMPARE(settingKeys(env.storePath()), onePoster);
    const auto store = env.reopenStore();
    // The entries 1 and 3 keep their numbers and the gap between them, because saving the posters
    // replaces only their own section.
    QCOMPARE(store->read(QStringLiteral("Recent"), QStringLiteral("1")), QStringLiteral("/a.jpg"));
    QCOMPARE(store->read(QStringLiteral("Recent"), QStringLiteral("3")), QStringLiteral("/c.jpg"));
}

// When the posters cannot be written, the quit still ends the program and
// the store keeps the posters it had, none of them half replaced.
void ClosingTest::quitPassesOverAFailingSave()
{
    TestEnv env;
    env.seed({QStringLiteral("Setting/PosterCount=2"), QStringLiteral("Setting/Left1=600")});
    // The store has to be exchanged before the table is created, because the table works on the
    // store it is given then.
    env.store = std::make_unique<FailingStore>(env.storePath(), QStringLiteral("Setting"));
    auto &table = env.start();
    // Changes poster 0 so that a partly written section would show up as a Left0 key, which the
    // seed doesn't have.
    table.openPoster(0)->setLeftTwips(900);
    table.quit();
    // The exception from the store must be caught inside quit(), or the end of the program would
    // never be reported.
    QCOMPARE(env.ended, 1);
    const auto store = env.reopenStore();
    QCOMPARE(store->read(QStringLiteral("Setting"), QStringLiteral("Left0"), QStringLiteral("none")),
             QStringLiteral("none"));
    QCOMPARE(store->read(QStringLiteral("Setting"), QStringLiteral("Left1")), QStringLiteral("600"));
    QCOMPARE(store->read(QStringLiteral("Setting"), QStringLiteral("PosterCount")), QStringLiteral("2"));
}

void ClosingTest::windowManagerCloseIsTheCloseCommand()
{
    TestEnv env;
    env.seed({QStringLiteral("Setting/PosterCount=3")});
    PosterTable &base = env.start();
    // A QPointer becomes null if the window is destroyed, so it never dangles.
    QPointer<PosterWindow> first = base.openPoster(0);
    first->close(); // as the window manager's close button does
    // The window is still used after close(), so closing it may hide it at once but must leave its
    // deletion for later.
    QVERIFY(!first->isVisible());
    QCOMPARE(closedWindows(base), QStringLiteral("0,"));
    QCOMPARE(int(base.openPosterCount()), 2);
    // A close from outside renumbers like the menu command: window 2 is now poster 1.
    QCOMPARE(int(base.openPoster(2)->posterNumber()), 1);
    base.openPoster(1)->close();
    QCOMPARE(env.ended, 0);
    base.openPoster(2)->close(); // the last one: a quit
    QCOMPARE(env.ended, 1);
    // The poster whose close caused the quit is still counted and saved.
    QCOMPARE(env.reopenStore()->read(QStringLiteral("Setting"), QStringLiteral("PosterCount")),
             QStringLiteral("1"));
}

void ClosingTest::quitFromInsideACloseRequest()
{
    TestEnv env;
    env.seed({QStringLiteral("Setting/PosterCount=3")});
    PosterTable &base = env.start();
    // The save and the call that ends the program both happen before quitBySystem() returns, so
    // the checks need no event loop.
    base.quitBySystem();
    QCOMPARE(env.ended, 1);
    QCOMPARE(env.reopenStore()->read(QStringLiteral("Setting"), QStringLiteral("PosterCount")),
             QStringLiteral("3"));
    // A second quit request in the same run writes nothing more.
    base.quitBySystem();
    // The table remembers that it has ended, and the end function isn't called again.
    QCOMPARE(env.ended, 1);
}

void ClosingTest::quitDuringSetUpWaitsForEveryPoster()
{
    // Poster 1's low-opacity message runs a modal event loop, during which the
    // user quits from poster 0's menu.
    TestEnv env;
    env.seed({QStringLiteral("Setting/PosterCount=3"), QStringLiteral("Setting/BlendFunction1=2"),
              QStringLiteral("Setting/Left2=900")});
    // The table is built by hand here because the message handler has to be in place before
    // restoreAll() opens the posters.
    env.table = std::make_unique<PosterTable>(env.windows, *env.store, env.prompts);
    PosterTable &base = *env.table;
    base.setEndProgram([&env](int) { ++env.ended; });
    bool quitAsked = false;
    // Runs inside the message call, so restoreAll() is still at work further up the stack. Ending
    // here would save the table before poster 2 is in it and lose that poster.
    env.prompts.onMessage = [&] {
        quitAsked = true;
        base.openPoster(0)->runCommand(MenuItem::Exit);
        QCOMPARE(env.ended, 0);
        // A picture handed over now would not open.
        QVERIFY(base.isEnding());
    };
    base.restoreAll();
    // The checks in the handler count only if it ran, and this makes sure that it did.
    QVERIFY(quitAsked);
    QCOMPARE(env.ended, 1);
    const auto store = env.reopenStore();
    // All three posters are saved, although the quit was asked for during the set-up of poster 1.
    QCOMPARE(store->read(QStringLiteral("Setting"), QStringLiteral("PosterCount")), QStringLiteral("3"));
    QCOMPARE(store->read(QStringLiteral("Setting"), QStringLiteral("Left2")), QStringLiteral("900"));
    // The seeded opacity of 2 was raised to 26 during set-up, and the raised value is what gets
    // saved.
    QCOMPARE(store->read(QStringLiteral("Setting"), QStringLiteral("BlendFunction1")), QStringLiteral("26"));
}

// A store that cannot be written because a folder is in its place.
void makeStoreUnwritable(TestEnv &env)
{
    // Call this before the table is created. A failed check here only returns from this helper,
    // and the test goes on.
    QVERIFY(QDir().mkpath(env.storePath()));
    env.store = std::make_unique<IniSettingsStore>(env.storePath());
}

void ClosingTest::failedSaveIsSaid_data()
{
    QTest::addColumn<bool>("byUser");
    QTest::newRow("the exit command") << true;
    QTest::newRow("a signal") << false;
}

void ClosingTest::failedSaveIsSaid()
{
    QFETCH(bool, byUser);
    TestEnv env;
    makeStoreUnwritable(env);
    PosterTable &base = env.start();
    if (byUser)
        base.openPoster(0)->runCommand(MenuItem::Exit);
    else
        base.quitBySystem();
    // A failed save doesn't keep the program running. The failure is passed on as exit status 1,
    // whoever asked for the quit.
    QCOMPARE(env.ended, 1);
    QCOMPARE(env.endStatus, 1);
    // Only the user's own quit waits for a click; the message names the file.
    QCOMPARE(env.prompts.messages.size(), byUser ? 1 : 0);
    if (byUser)
        QVERIFY2(env.prompts.messages[0].text.contains(env.storePath()),
                 qPrintable(env.prompts.messages[0].text));
    // The save must not remove what it finds at the store's path to make room for its file.
    QVERIFY(QFileInfo(env.storePath()).isDir());
}

void ClosingTest::systemQuitDoesNotWaitForTheFailureMessage()
{
    TestEnv env;
    makeStoreUnwritable(env);
    PosterTable &base = env.start();
    // -1 means that the handler has not run, so the final comparison with 1 also proves that the
    // message was shown.
    int endedWhileShown = -1;
    bool endingWhileShown = false;
    // Stands for a signal that arrives while the user's own quit is showing its failure message.
    // The nested quit has to end the program from in here, without waiting for the message to
    // return.
    env.prompts.onMessage = [&] {
        endingWhileShown = base.isEnding();
        base.quitBySystem();
        endedWhileShown = env.ended;
    };
    // Shows that isEnding() turns true through the quit and wasn't so from the start.
    QVERIFY(!base.isEnding());
    base.openPoster(0)->runCommand(MenuItem::Exit);
    QVERIFY(endingWhileShown);
    QCOMPARE(endedWhileShown, 1);
}

// An unreadable file gives an empty array. Compared with the bytes of a seeded store, a store
// deleted by the quit would therefore also show as a change.
QByteArray fileBytes(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void ClosingTest::signalWhileAStartUpMessageIsOpen_data()
{
    // The names are files of the test: "broken" is not a picture (its poster
    // shows a message), "a" and "b" are pictures.
    QTest::addColumn<QStringList>("seeds");
    QTest::addColumn<QStringList>("named");  // on the command line
    QTest::addColumn<QStringList>("handed"); // by a second instance while the message is open
    QTest::addColumn<bool>("saved");
    QTest::addColumn<QStringList>("notOpened");
    // The message belongs to stored poster 1, so the stored posters are not complete and the file
    // must stay as it was. Both named pictures still wait, and "b" is handed over once more, so it
    // is expected twice.
    QTest::newRow("a stored picture's message: the store is kept")
        << QStringList{QStringLiteral("Setting/PosterCount=2"), QStringLiteral("Setting/LastPicture1=broken")}
        << QStringList{QStringLiteral("a"), QStringLiteral("b")} << QStringList{QStringLiteral("b")} << false
        << QStringList{QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("b")};
    // The only stored poster is already open when the named "broken" shows its message, so saving
    // loses nothing. The named "a" and the handed "b" are still waiting.
    QTest::newRow("a named picture's message: saved")
        << QStringList{QStringLiteral("Setting/PosterCount=1")}
        << QStringList{QStringLiteral("broken"), QStringLiteral("a")} << QStringList{QStringLiteral("b")}
        << true << QStringList{QStringLiteral("a"), QStringLiteral("b")};
    // The picture with the message is the last one and none is handed over, so there is nothing to
    // report and the status is 0.
    QTest::newRow("nothing waits: saved, status 0")
        << QStringList{QStringLiteral("Setting/PosterCount=1")} << QStringList{QStringLiteral("broken")}
        << QStringList() << true << QStringList();
}

// A signal that arrives while a start-up message box waits for its click
// ends the program at once. The store is saved if every stored poster is
// already in the table, and left as it was otherwise. The pictures handed
// over but not opened are listed on stderr, and the exit status reports it.
void ClosingTest::signalWhileAStartUpMessageIsOpen()
{
    QFETCH(QStringList, seeds);
    QFETCH(QStringList, named);
    QFETCH(QStringList, handed);
    QFETCH(bool, saved);
    QFETCH(QStringList, notOpened);
    TestEnv env;
    // Maps the short names used in the rows to the real paths, which are known only once the files
    // are written.
    QHash<QString, QString> files{
        {QStringLiteral("broken"), env.writeFile(QStringLiteral("broken.jpg"), "no picture")},
        {QStringLiteral("a"), env.writePicture(QStringLiteral("a.png"), QSize(40, 30), "PNG")},
        {QStringLiteral("b"), env.writePicture(QStringLiteral("b.png"), QSize(50, 20), "PNG")}};
    // Takes the list by value, so the rows' own lists keep the short names. A name that isn't in
    // the map stays as it is.
    const auto paths = [&files](QStringList names) {
        for (QString &name : names)
            name = files.value(name, name);
        return names;
    };
    // Only seeds that end in the name "broken" contain the replaced text; the others pass through
    // unchanged.
    for (QString &seed : seeds)
        seed.replace(QStringLiteral("=broken"), QLatin1Char('=') + files[QStringLiteral("broken")]);
    env.seed(seeds);
    const QByteArray before = fileBytes(env.storePath());
    env.table = std::make_unique<PosterTable>(env.windows, *env.store, env.prompts);
    PosterTable &base = *env.table;
    base.setEndProgram([&env](int status) {
        ++env.ended;
        env.endStatus = status;
    });
    int endedWhileShown = -1;
    // Only the first message is acted on. The pictures have to be handed over before the quit, so
    // that they are waiting when it lists what was not opened.
    env.prompts.onMessage = [&] {
        if (endedWhileShown >= 0)
            return;
        base.openAsNewPosters(paths(handed));
        base.quitBySystem();
        endedWhileShown = env.ended;
    };
    // Has to exist before restoreAll(), as the list of pictures is written to stderr during that
    // call.
    StderrCapture capture;
    base.restoreAll(paths(named));
    const QString said = capture.text();

    QCOMPARE(endedWhileShown, 1);
    // After the message returns, restoreAll() carries on from where it was and must not end the
    // program a second time.
    QCOMPARE(env.ended, 1);
    QCOMPARE(env.endStatus, notOpened.isEmpty() ? 0 : 1);
    // No further poster is opened after the quit, so no second message appears.
    QCOMPARE(env.prompts.messages.size(), 1);
    // The two posters are the stored one and the one opened for the "broken" picture.
    if (saved)
        QCOMPARE(env.reopenStore()->read(QStringLiteral("Setting"), QStringLiteral("PosterCount")),
                 QStringLiteral("2"));
    else
        QCOMPARE(fileBytes(env.storePath()), before);
    // Counts the lines for each path, because a picture that was both named and handed over has to
    // be listed twice. files.key() turns the path back into the row's short name.
    for (const QString &path : paths(notOpened))
        QVERIFY2(said.count(path + QStringLiteral(" was not opened")) == notOpened.count(files.key(path)),
                 qPrintable(said));
    // The total rules out lines about other pictures, such as the "broken" one that did get its
    // poster.
    QCOMPARE(said.count(QStringLiteral(" was not opened")), notOpened.size());
}

// No event loop runs between posters at start-up, so the table checks for
// a signal after each one, and ends without writing the store.
void ClosingTest::signalBetweenStoredPosters()
{
    TestEnv env;
    env.seed({QStringLiteral("Setting/PosterCount=5"), QStringLiteral("Setting/Left3=900")});
    const QByteArray before = fileBytes(env.storePath());
    env.table = std::make_unique<PosterTable>(env.windows, *env.store, env.prompts);
    PosterTable &base = *env.table;
    base.setEndProgram([&env](int status) {
        ++env.ended;
        env.endStatus = status;
    });
    // Stands for a signal that arrives while the second poster is being set up: the answer is
    // false for the first poster and true from the second on.
    base.setQuitRequested([&base] { return base.createdCount() >= 2; });
    const QString picture = env.writePicture(QStringLiteral("a.png"), QSize(40, 30), "PNG");
    StderrCapture capture;
    base.restoreAll({picture});
    const QString said = capture.text();
    QCOMPARE(env.ended, 1);
    QCOMPARE(env.endStatus, 1);
    // Two of five posters exist, so the check after the second one stopped the loop.
    QCOMPARE(base.createdCount(), 2);
    // Saving now would drop the three posters that were not yet read, among them number 3 with its
    // Left of 900.
    QCOMPARE(fileBytes(env.storePath()), before);
    QVERIFY2(said.contains(picture + QStringLiteral(" was not opened")), qPrintable(said));
}

// Every file descriptor is in use (by idle connections here). The quit's
// save still works, because it keeps a descriptor of its own from the start.
void ClosingTest::quitSavesWithNoDescriptorLeft()
{
    TestEnv env;
    env.seed({QStringLiteral("Setting/PosterCount=2"), QStringLiteral("Setting/Left1=900")});
    PosterTable &base = env.start();
    // Moves the poster away from its seeded place: 300 pixels are 4500 twips. Finding 4500 in the
    // file proves that the save really wrote, as the seeded 900 would still be there otherwise.
    base.openPoster(1)->move(QPoint(300, 200));
    {
        // The block limits the shortage to the quit. The descriptors have to be free again before
        // the store is reopened below, which needs one itself.
        NoDescriptorsLeft none;
        // Without this check the test could pass with descriptors to spare and prove nothing.
        QVERIFY(none.exhausted());
        base.quitBySystem();
    }
    QCOMPARE(env.ended, 1);
    QCOMPARE(env.endStatus, 0);
    const auto store = env.reopenStore();
    QCOMPARE(store->read(QStringLiteral("Setting"), QStringLiteral("PosterCount")), QStringLiteral("2"));
    QCOMPARE(store->read(QStringLiteral("Setting"), QStringLiteral("Left1")), QStringLiteral("4500"));
}

// Creates the application object that widgets need and runs the slots above. The moc file is
// included below because the class with Q_OBJECT is defined in this source file and not in a
// header.
QTEST_MAIN(ClosingTest)
#include "tst_closing.moc"
