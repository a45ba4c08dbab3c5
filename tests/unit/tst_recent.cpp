// The recent-file list: recording an opened file, the items each window shows,
// choosing an item, clearing the list, and which entry is the latest.
#include "TestEnv.h"

#include "poster/PosterWindow.h"
#include "resources/UiText.h"
#include "settings/RecentFiles.h"

#include <QAction>
#include <QFile>
#include <QTest>

using namespace qv;

namespace
{

const QString Absent = QStringLiteral("-");

// Recent/1=... for each non-empty value, key 1 first.
QStringList recentPairs(const QStringList &values)
{
    QStringList pairs;
    for (int i = 0; i < values.size(); ++i) {
        if (!values[i].isEmpty())
            pairs << QStringLiteral("Recent/%1=%2").arg(i + 1).arg(values[i]);
    }
    return pairs;
}

// Keys "1" to "6" as the next run reads them from the file; Absent for a
// missing key. The file is read through a copy, because a store for the
// same path in this process would share the writer's unsaved changes.
QStringList storedRecent(const TestEnv &env)
{
    const QString copy = env.dir.filePath(QStringLiteral("on-disk.ini"));
    QFile::remove(copy);
    if (QFile::exists(env.storePath()))
        QFile::copy(env.storePath(), copy);
    const auto store = std::make_unique<IniSettingsStore>(copy);
    QStringList values;
    for (int i = 1; i <= 6; ++i)
        values << store->read(QStringLiteral("Recent"), QString::number(i), Absent);
    return values;
}

// The captions of a window's five items; Absent for a hidden one.
QStringList shownItems(PosterWindow *poster)
{
    QStringList items;
    for (int i = 1; i <= PosterMenu::RecentItems; ++i) {
        QAction *item = menuItem(poster, QStringLiteral("mnuRecent(%1)").arg(i));
        items << (item->isVisible() ? item->text() : Absent);
    }
    return items;
}

// The captions a window's menu shows when the user opens it (Ctrl+right click).
QStringList shownMenuItems(TestEnv &env, PosterWindow *poster)
{
    QStringList shown;
    env.prompts.onPopup = [&](QMenu &) { shown = shownItems(poster); };
    const int before = env.prompts.popups;
    pressOn(&poster->pictureView(), Qt::RightButton, Qt::ControlModifier);
    env.prompts.onPopup = nullptr;
    if (env.prompts.popups != before + 1)
        return {QStringLiteral("no menu")};
    return shown;
}

// The items a window shows right after refilling them from these keys.
QStringList itemsFor(const QStringList &stored)
{
    QStringList items;
    for (int i = 1; i <= PosterMenu::RecentItems; ++i) {
        const QString path = stored.value(i - 1, Absent);
        items << (path == Absent || path.isEmpty() ? Absent : QStringLiteral("&%1 %2").arg(i).arg(path));
    }
    return items;
}

} // namespace

class RecentTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void record_data();
    void record();
    void staleItemsOfAnotherWindow();
    void clearedByAnotherWindow();
    void clear_data();
    void clear();
    void choose_data();
    void choose();
    void openCommandRecords_data();
    void openCommandRecords();
    void latest_data();
    void latest();
    void latestAfterEachAdd();
};

void RecentTest::record_data()
{
    QTest::addColumn<QStringList>("before"); // keys 1 to 5; empty: absent
    QTest::addColumn<QStringList>("added");
    QTest::addColumn<QStringList>("after"); // keys 1 to 6
    const QString a = QStringLiteral("/pics/a.jpg"), b = QStringLiteral("/pics/b.jpg"),
                  c = QStringLiteral("/pics/c.jpg"), d = QStringLiteral("/pics/d.jpg"),
                  e = QStringLiteral("/pics/e.jpg"), f = QStringLiteral("/pics/f.jpg"),
                  g = QStringLiteral("/pics/g.jpg");
    QTest::newRow("empty, then A") << QStringList{} << QStringList{a}
                                   << QStringList{a, Absent, Absent, Absent, Absent, Absent};
    QTest::newRow("A and B, then C goes third")
        << QStringList{a, b} << QStringList{c} << QStringList{a, b, c, Absent, Absent, Absent};
    QTest::newRow("full, F goes first")
        << QStringList{a, b, c, d, e} << QStringList{f} << QStringList{f, a, b, c, d, Absent};
    QTest::newRow("full, F then G") << QStringList{a, b, c, d, e} << QStringList{f, g}
                                    << QStringList{g, f, a, b, c, Absent};
    QTest::newRow("the same file twice")
        << QStringList{} << QStringList{a, a} << QStringList{a, a, Absent, Absent, Absent, Absent};
    QTest::newRow("a gap is filled first")
        << QStringList{a, QString(), c} << QStringList{d} << QStringList{a, d, c, Absent, Absent, Absent};
}

void RecentTest::record()
{
    QFETCH(QStringList, before);
    QFETCH(QStringList, added);
    QFETCH(QStringList, after);
    TestEnv env;
    env.seed(recentPairs(before));
    PosterWindow *poster = env.start().openPoster(0);
    for (const QString &file : added)
        poster->addRecentFile(file);
    QCOMPARE(storedRecent(env), after);
    QCOMPARE(shownItems(poster), itemsFor(after));
}

// All windows share one list: each fills its items from the store when its
// menu opens, and records and clears on the list as it is then.
void RecentTest::staleItemsOfAnotherWindow()
{
    const QString a = QStringLiteral("/p/a.jpg"), b = QStringLiteral("/p/b.jpg"),
                  c = QStringLiteral("/p/c.jpg"), d = QStringLiteral("/p/d.jpg"),
                  e = QStringLiteral("/p/e.jpg"), f = QStringLiteral("/p/f.jpg");
    TestEnv env;
    env.seed(QStringList{QStringLiteral("Setting/PosterCount=2")} + recentPairs({a, b, c}));
    PosterTable &base = env.start();
    PosterWindow *first = base.openPoster(0);
    PosterWindow *second = base.openPoster(1);
    first->addRecentFile(d);
    first->addRecentFile(e);
    QCOMPARE(storedRecent(env), (QStringList{a, b, c, d, e, Absent}));
    QCOMPARE(shownMenuItems(env, second), itemsFor({a, b, c, d, e}));

    // The list is full: the second window's file becomes the first entry,
    // and d and e stay.
    second->addRecentFile(f);
    const QStringList after{f, a, b, c, d, Absent};
    QCOMPARE(storedRecent(env), after);
    QCOMPARE(shownMenuItems(env, first), itemsFor(after));
}

void RecentTest::clearedByAnotherWindow()
{
    const QString a = QStringLiteral("/p/a.jpg"), b = QStringLiteral("/p/b.jpg"),
                  c = QStringLiteral("/p/c.jpg");
    TestEnv env;
    env.seed(QStringList{QStringLiteral("Setting/PosterCount=2")} + recentPairs({a, b}));
    PosterTable &base = env.start();
    PosterWindow *first = base.openPoster(0);
    PosterWindow *second = base.openPoster(1);
    QCOMPARE(shownMenuItems(env, second), itemsFor({a, b}));
    menuItem(first, QStringLiteral("mnuRecentDel"))->trigger();
    // The second window's menu shows the empty list; its next file is the first.
    QCOMPARE(shownMenuItems(env, second), itemsFor({}));
    second->addRecentFile(c);
    QCOMPARE(storedRecent(env), (QStringList{c, Absent, Absent, Absent, Absent, Absent}));
    // And its clear command clears it.
    QCOMPARE(shownMenuItems(env, second), itemsFor({c}));
    menuItem(second, QStringLiteral("mnuRecentDel"))->trigger();
    QCOMPARE(storedRecent(env), (QStringList{Absent, Absent, Absent, Absent, Absent, Absent}));
    QCOMPARE(shownMenuItems(env, first), itemsFor({}));
}

void RecentTest::clear_data()
{
    QTest::addColumn<QStringList>("before");
    QTest::addColumn<QStringList>("after");
    QTest::addColumn<QStringList>("items");
    const QString a = QStringLiteral("/pics/a.jpg"), b = QStringLiteral("/pics/b.jpg"),
                  c = QStringLiteral("/pics/c.jpg"), d = QStringLiteral("/pics/d.jpg"),
                  e = QStringLiteral("/pics/e.jpg");
    const QStringList none{Absent, Absent, Absent, Absent, Absent, Absent};
    QTest::newRow("all five") << QStringList{a, b, c, d, e} << none << itemsFor({});
    QTest::newRow("stops at the first empty key")
        << QStringList{a, QString(), c} << QStringList{Absent, Absent, c, Absent, Absent, Absent}
        << itemsFor({QString(), QString(), c});
    QTest::newRow("already empty") << QStringList{} << none << itemsFor({});
}

void RecentTest::clear()
{
    QFETCH(QStringList, before);
    QFETCH(QStringList, after);
    QFETCH(QStringList, items);
    TestEnv env;
    env.seed(recentPairs(before));
    PosterWindow *poster = env.start().openPoster(0);
    menuItem(poster, QStringLiteral("mnuRecentDel"))->trigger();
    QCOMPARE(storedRecent(env), after);
    QCOMPARE(shownItems(poster), items);
}

void RecentTest::choose_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QSize>("pictureSize"); // empty: the picture is kept
    QTest::addColumn<bool>("message");
    QTest::newRow("picture with & in its name") << QStringLiteral("ampersand") << QSize(50, 40) << false;
    QTest::newRow("missing file") << QStringLiteral("missing") << QSize() << true;
}

void RecentTest::choose()
{
    QFETCH(QString, kind);
    QFETCH(QSize, pictureSize);
    QFETCH(bool, message);
    TestEnv env;
    const QString path = kind == QLatin1String("missing")
                             ? env.dir.filePath(QStringLiteral("gone.jpg"))
                             : env.writePicture(QStringLiteral("poster & frame.jpg"), QSize(50, 40));
    const QString other = env.writePicture(QStringLiteral("other.jpg"), QSize(30, 20));
    env.seed(recentPairs({other, path}));
    PosterWindow *poster = env.start().openPoster(0);
    const QSize builtIn = poster->pictureView().picture().size();
    QCOMPARE(menuItem(poster, QStringLiteral("mnuRecent(%1)").arg(2))->text(), QStringLiteral("&2 ") + path);

    QCOMPARE(menuItem(poster, QStringLiteral("mnuRecent(%1)").arg(2))->data().toString(), path);

    menuItem(poster, QStringLiteral("mnuRecent(%1)").arg(2))->trigger();
    QCOMPARE(poster->pictureFile(), path);
    QCOMPARE(poster->pictureView().picture().size(), pictureSize.isEmpty() ? builtIn : pictureSize);
    QCOMPARE(env.prompts.messages.size(), message ? 1 : 0);
    if (message)
        QCOMPARE(env.prompts.messages[0].text, text::openFailed());
    // Choosing an item leaves the list as it was.
    QCOMPARE(storedRecent(env), (QStringList{other, path, Absent, Absent, Absent, Absent}));
}

void RecentTest::openCommandRecords_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<bool>("recorded");
    QTest::addColumn<QString>("message"); // empty: none
    QTest::newRow("picture") << QStringLiteral("picture") << true << QString();
    QTest::newRow("not a picture") << QStringLiteral("text") << false << text::openFailed();
    QTest::newRow("missing file") << QStringLiteral("missing") << false << text::chosenFileMissing();
    QTest::newRow("dialog cancelled") << QStringLiteral("cancel") << false << QString();
}

void RecentTest::openCommandRecords()
{
    QFETCH(QString, kind);
    QFETCH(bool, recorded);
    QFETCH(QString, message);
    TestEnv env;
    QString path;
    if (kind == QLatin1String("picture"))
        path = env.writePicture(QStringLiteral("chosen.jpg"), QSize(40, 30));
    else if (kind == QLatin1String("text"))
        path = env.writeFile(QStringLiteral("notes.jpg"), "just some text\n");
    else if (kind == QLatin1String("missing"))
        path = env.dir.filePath(QStringLiteral("gone.jpg"));
    if (!path.isEmpty())
        env.prompts.nextFile = path;
    PosterWindow *poster = env.start().openPoster(0);
    menuItem(poster, QStringLiteral("mnuOpen"))->trigger();
    QCOMPARE(env.prompts.fileRequests.size(), 1);
    const QStringList stored = storedRecent(env);
    QCOMPARE(stored.first(), recorded ? path : Absent);
    QCOMPARE(shownItems(poster), itemsFor(stored));
    QCOMPARE(env.prompts.messages.size(), message.isEmpty() ? 0 : 1);
    if (!message.isEmpty())
        QCOMPARE(env.prompts.messages[0].text, message);
}

// The latest entry, as the list reports it: the one the last add wrote.
void RecentTest::latest_data()
{
    QTest::addColumn<QStringList>("stored"); // keys 1 to 5; empty: absent
    QTest::addColumn<QString>("latest");
    const QString a = QStringLiteral("/p/a.jpg"), b = QStringLiteral("/p/b.jpg"),
                  c = QStringLiteral("/p/c.jpg"), d = QStringLiteral("/p/d.jpg"),
                  e = QStringLiteral("/p/e.jpg");
    QTest::newRow("empty") << QStringList{} << QString();
    QTest::newRow("one") << QStringList{a} << a;
    QTest::newRow("three: the third") << QStringList{a, b, c} << c;
    QTest::newRow("four: the fourth") << QStringList{a, b, c, d} << d;
    // Once the list is full, each add writes the first entry.
    QTest::newRow("full: the first") << QStringList{a, b, c, d, e} << a;
    QTest::newRow("a gap: the one before it") << QStringList{a, b, QString(), d} << b;
    QTest::newRow("the first place empty") << QStringList{QString(), b, c} << QString();
}

void RecentTest::latest()
{
    QFETCH(QStringList, stored);
    QFETCH(QString, latest);
    TestEnv env;
    env.seed(recentPairs(stored));
    QCOMPARE(RecentFiles(*env.store).latest(), latest);
}

// Files added one after another: the latest is the one just added, except
// the fifth, which the list cannot distinguish from the first until the next add.
void RecentTest::latestAfterEachAdd()
{
    TestEnv env;
    RecentFiles recent(*env.store);
    for (int i = 1; i <= 8; ++i) {
        const QString path = QStringLiteral("/p/%1.jpg").arg(i);
        QVERIFY(recent.add(path));
        QCOMPARE(RecentFiles(*env.reopenStore()).latest(), i == 5 ? QStringLiteral("/p/1.jpg") : path);
    }
}

QTEST_MAIN(RecentTest)
#include "tst_recent.moc"
