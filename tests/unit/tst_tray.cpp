// The tray icon. Its menu's "start at login" item writes and removes the
// autostart entry as --autostart does, shows whether an entry exists each
// time the menu opens, and reports a failure in a message box and on
// stderr. Where no tray can ever appear, the icon is shown without a
// warning.
#include "TestEnv.h"

#include "app/Autostart.h"
#include "app/TrayIcon.h"
#include "resources/UiText.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QMenu>
#include <QRegularExpression>
#include <QTest>

using namespace qv;

namespace
{

const QString Program = QStringLiteral("/opt/qv/quillmere-veilpane");

// The posters and the tray, the autostart entry in the test's folder.
struct TrayEnv {
    TestEnv env;
    QString folder = env.dir.filePath(QStringLiteral("autostart"));
    QString entry = folder + QStringLiteral("/org.quillmere.Veilpane.desktop");
    std::unique_ptr<TrayIcon> tray;

    TrayEnv() { env.start(); }
    TrayIcon &start()
    {
        tray = std::make_unique<TrayIcon>(*env.table, env.prompts, entry, Program);
        return *tray;
    }
    QAction *item() const { return tray->menu().findChild<QAction *>(QStringLiteral("trayAutostart")); }
    // Opens and closes the menu, as a user does to look at it.
    void openMenu() const
    {
        tray->menu().popup(QPoint(10, 10));
        tray->menu().close();
    }
};

QByteArray readAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

bool writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    return QDir().mkpath(QFileInfo(path).path()) && file.open(QIODevice::WriteOnly) &&
           file.write(bytes) == bytes.size();
}

} // namespace

class TrayTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void itemShowsTheEntry_data();
    void itemShowsTheEntry();
    void choosingWritesAndRemoves();
    void readWhenTheMenuOpens();
    void failure_data();
    void failure();
    void showQuietlyWithoutATray();
};

void TrayTest::itemShowsTheEntry_data()
{
    QTest::addColumn<QString>("there"); // what is at the entry's path
    QTest::addColumn<bool>("checked");
    QTest::newRow("nothing") << QStringLiteral("nothing") << false;
    QTest::newRow("an entry") << QStringLiteral("entry") << true;
    QTest::newRow("a link to an entry") << QStringLiteral("link") << true;
    QTest::newRow("a link to nothing") << QStringLiteral("dangling link") << false;
}

void TrayTest::itemShowsTheEntry()
{
    QFETCH(QString, there);
    QFETCH(bool, checked);
    TrayEnv t;
    const QString elsewhere = t.env.dir.filePath(QStringLiteral("elsewhere.desktop"));
    QVERIFY(QDir().mkpath(t.folder));
    if (there == QLatin1String("entry"))
        QVERIFY(writeFile(t.entry, "[Desktop Entry]\n"));
    if (there == QLatin1String("link")) {
        QVERIFY(writeFile(elsewhere, "[Desktop Entry]\n"));
        QVERIFY(QFile::link(elsewhere, t.entry));
    }
    if (there == QLatin1String("dangling link"))
        QVERIFY(QFile::link(elsewhere, t.entry));
    t.start();
    QVERIFY(t.item()->isCheckable());
    QCOMPARE(t.item()->text(), text::trayAutostart());
    QCOMPARE(t.item()->isChecked(), checked);
}

void TrayTest::choosingWritesAndRemoves()
{
    TrayEnv t;
    t.start();
    StderrCapture stderrText;
    t.openMenu();
    QVERIFY(!t.item()->isChecked());
    // On: the entry --autostart on writes, the folder made.
    t.item()->trigger();
    QVERIFY(t.item()->isChecked());
    QCOMPARE(readAll(t.entry), *autostart::entry(Program));
    // Off: the entry removed, the folder kept.
    t.openMenu();
    t.item()->trigger();
    QVERIFY(!t.item()->isChecked());
    QVERIFY(!QFileInfo::exists(t.entry));
    QVERIFY(QFileInfo(t.folder).isDir());
    QVERIFY(t.env.prompts.messages.isEmpty());
    QCOMPARE(stderrText.text(), QString());
}

void TrayTest::readWhenTheMenuOpens()
{
    TrayEnv t;
    t.start();
    // --autostart on while the program runs: choosing the item turns it off.
    QVERIFY(autostart::enable(t.entry, Program).ok);
    t.openMenu();
    QVERIFY(t.item()->isChecked());
    t.item()->trigger();
    QVERIFY(!autostart::exists(t.entry));
    // On from the menu, then --autostart off: choosing the item turns it on.
    t.item()->trigger();
    QVERIFY(autostart::disable(t.entry).ok);
    t.openMenu();
    QVERIFY(!t.item()->isChecked());
    t.item()->trigger();
    QVERIFY(autostart::exists(t.entry));
    QVERIFY(t.item()->isChecked());
}

void TrayTest::failure_data()
{
    QTest::addColumn<QString>("obstacle");
    QTest::addColumn<bool>("checkedBefore"); // before the item is chosen
    QTest::addColumn<bool>("checkedAfter");
    QTest::addColumn<QString>("said"); // in the message and on stderr
    // Turning on: a file is in the place of the autostart folder.
    QTest::newRow("on, a file at the folder's place")
        << QStringLiteral("file at folder") << false << false << QStringLiteral("cannot be made");
    // Turning off: a folder with a file in it is at the entry's path.
    QTest::newRow("off, a folder at the entry's place")
        << QStringLiteral("folder at entry") << true << true << QStringLiteral("cannot be removed");
}

void TrayTest::failure()
{
    QFETCH(QString, obstacle);
    QFETCH(bool, checkedBefore);
    QFETCH(bool, checkedAfter);
    QFETCH(QString, said);
    TrayEnv t;
    if (obstacle == QLatin1String("file at folder"))
        QVERIFY(writeFile(t.folder, "not a folder"));
    else
        QVERIFY(writeFile(t.entry + QStringLiteral("/inside"), "the user's"));
    t.start();
    t.openMenu();
    QCOMPARE(t.item()->isChecked(), checkedBefore);
    StderrCapture stderrText;
    t.item()->trigger();
    const QString printed = stderrText.text();
    QCOMPARE(t.item()->isChecked(), checkedAfter);
    QCOMPARE(t.env.prompts.messages.size(), 1);
    const ScriptedPrompts::Message &message = t.env.prompts.messages[0];
    QCOMPARE(message.icon, ScriptedPrompts::Message::Icon::Critical);
    QCOMPARE(message.title, text::autostartFailedTitle());
    // The user's words, then the reason stderr gives.
    const QString lead =
        checkedBefore ? text::autostartNotRemoved(QString()) : text::autostartNotWritten(QString());
    QVERIFY2(message.text.startsWith(lead), qPrintable(message.text));
    const QString reason = message.text.mid(lead.size());
    QVERIFY2(reason.contains(said) && reason.contains(t.folder), qPrintable(reason));
    QCOMPARE(printed, QStringLiteral("quillmere-veilpane: ") + reason + QLatin1Char('\n'));
}

void TrayTest::showQuietlyWithoutATray()
{
    TrayEnv t;
    t.start();
    QTest::failOnWarning(QRegularExpression(QStringLiteral(".")));
    t.tray->show();
}

QTEST_MAIN(TrayTest)
#include "tst_tray.moc"
