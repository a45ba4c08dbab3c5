// The context menu: its tree, its marks and access keys, the pointer buttons
// that open it or drag the poster, and the commands of the about items.
#include "TestEnv.h"

#include "Version.h"
#include "poster/PosterWindow.h"
#include "ui/TransparencyDialog.h"

#include <QAction>
#include <QApplication>
#include <QContextMenuEvent>
#include <QCursor>
#include <QMenu>
#include <QMouseEvent>
#include <QSignalSpy>
#include <QTest>
#include <QUrl>

using namespace qv;

namespace
{

// The program started with the given number of posters.
struct MenuEnv {
    // Tests hold a MenuEnv as a local variable, so each data row gets its own environment and
    // nothing set up for one row carries over to the next.
    TestEnv env;

    // The poster count is seeded before env.start(), so the program already finds the setting when
    // it starts. The returned table hands out windows by index: with three posters the tests ask
    // for 0, 1 and 2.
    PosterTable &start(int posters = 1)
    {
        env.seed({QStringLiteral("Setting/PosterCount=%1").arg(posters)});
        return env.start();
    }
};

// The tables' button codes: 1 left, 2 right, 4 middle; 3 is the left button
// pressed while the right one is held.
Qt::MouseButton buttonFromCode(int code)
{
    // The low bit is tested first, which is what makes 3 a left press: 3 & 1 is 1. Code 2 fails
    // this test and passes the next one. A code with neither bit set falls through to the middle
    // button, so 4 does, and 0 would too.
    if (code & 1)
        return Qt::LeftButton;
    if (code & 2)
        return Qt::RightButton;
    return Qt::MiddleButton;
}

// The result of menuItem is used without a check, so the item must be a name the menu really has.
QString caption(PosterWindow *poster, const char *item)
{
    return menuItem(poster, QLatin1String(item))->text();
}

// The item's parent in the tree: the submenu (or the pop-up) containing it.
QString parentName(QAction *action)
{
    // An action that opens a submenu shares its object name with that submenu. The menu whose own
    // action this is gets skipped, so mnuAbout reports mnuContext and not itself. An action held
    // by no menu gives an empty string, which is what the tree table lists for the pop-up itself.
    for (QObject *object : action->associatedObjects()) {
        auto *menu = qobject_cast<QMenu *>(object);
        if (menu && menu->menuAction() != action)
            return menu->objectName();
    }
    return QString();
}

} // namespace

// Qt Test runs the private slots as tests, in the order they are declared. A slot ending in _data
// is not a test: it fills the table for the slot of the same name without the ending, which then
// runs once per row. Renaming one of a pair without the other leaves the test without its rows.
class MenuTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void tree_data();
    void tree();
    void choosingTranslucencySwitchesOnce();
    void choosingPlacementMarksOnlyIt_data();
    void choosingPlacementMarksOnlyIt();
    void sharedAccessKey_data();
    void sharedAccessKey();
    void singleAccessKeyChooses();
    void onlyTheLeftButtonChooses_data();
    void onlyTheLeftButtonChooses();
    void emptyRecentMenuShowsItsSeparator();

    void pictureButtonGate_data();
    void pictureButtonGate();
    void pictureButtonsFromRealEvents_data();
    void pictureButtonsFromRealEvents();
    void formMouseDown_data();
    void formMouseDown();
    void counterCaptions_data();
    void counterCaptions();
    void keyboardOpensMenu_data();
    void keyboardOpensMenu();
    void qtsContextMenuEventsOpenNoSecondMenu_data();
    void qtsContextMenuEventsOpenNoSecondMenu();

    void versionCaptionOnEveryActivation();
    void aboutAddresses_data();
    void aboutAddresses();
    void settingShowsDialogForThisPoster();
};

void MenuTest::tree_data()
{
    // The columns must be added in the same order and with the same types as the values streamed
    // into each row below, and tree() fetches them by these names.
    QTest::addColumn<QString>("parent"); // empty: the pop-up itself
    QTest::addColumn<int>("position");   // among the parent's items
    QTest::addColumn<QString>("caption");
    QTest::addColumn<bool>("separator");
    QTest::addColumn<bool>("checkable");
    QTest::addColumn<bool>("marked");
    QTest::addColumn<bool>("hidden");

    struct Row {
        const char *name;
        const char *parent;
        const char *caption; // null: the copyright text
        bool separator, checkable, marked, hidden;
    };
    // The order of the rows is part of the expectation: rows with the same parent must stand in
    // menu order, because their positions are counted from it. Inserting an item in the menu means
    // inserting its row at the same place here.
    static const Row rows[] = {
        {"mnuContext", "", "右クリックコンテキスト", false, false, false, true},
        {"mnuOpen", "mnuContext", "ファイルを開く(&O)", false, false, false, false},
        {"mnuNewPoster", "mnuContext", "新しいポスターを開く(&A)", false, false, false, false},
        {"mnuRecentFiles", "mnuContext", "最近開いたファイル(&R)", false, false, false, false},
        {"mnuRecent(1)", "mnuRecentFiles", "1", false, false, false, true},
        {"mnuRecent(2)", "mnuRecentFiles", "2", false, false, false, true},
        {"mnuRecent(3)", "mnuRecentFiles", "3", false, false, false, true},
        {"mnuRecent(4)", "mnuRecentFiles", "4", false, false, false, true},
        {"mnuRecent(5)", "mnuRecentFiles", "5", false, false, false, true},
        {"mnuSep8", "mnuRecentFiles", "", true, false, false, false},
        {"mnuRecentDel", "mnuRecentFiles", "最近使ったファイルの削除(&D)", false, false, false, false},
        {"mnuSep1", "mnuContext", "", true, false, false, false},
        {"mnuUseBlend", "mnuContext", "半透明化を使用(&B)", false, true, true, false},
        {"mnuSettingPlace", "mnuContext", "張り付く位置(&P)", false, false, false, false},
        {"mnuOnTop", "mnuSettingPlace", "常に一番手前(&A)", false, true, false, false},
        {"mnuOnDesktop", "mnuSettingPlace", "デスクトップ(&D)", false, true, false, false},
        {"mnuSep4", "mnuSettingPlace", "", true, false, false, false},
        {"mnuOnFree", "mnuSettingPlace", "指定なし(&N)", false, true, true, false},
        {"mnuSetting", "mnuContext", "透明度の設定(&S)", false, false, false, false},
        {"mnuSep5", "mnuContext", "", true, false, false, false},
        {"mnuAbout", "mnuContext", "Quillmere Veilpane について(&A)", false, false, false, false},
        {"mnuAboutVersion", "mnuAbout", "バージョン項目", false, false, false, false},
        {"mnuSep7", "mnuAbout", "", true, false, false, false},
        {"mnuAboutPosterNo", "mnuAbout", "現在のポスターの番号:", false, false, false, false},
        {"mnuAboutPosterCnt", "mnuAbout", "表示されているポスターの数:", false, false, false, false},
        {"mnuSep9", "mnuAbout", "", true, false, false, false},
        {"mnuAboutWeb", "mnuAbout", "Quillmere のウェブサイトを開く(&W)", false, false, false, false},
        {"mnuAboutMail", "mnuAbout", "作者にメールを送る(&M)", false, false, false, false},
        {"mnuAboutCopyright", "mnuAbout", nullptr, false, false, false, false},
        {"mnuSep3", "mnuContext", "", true, false, false, false},
        {"mnuClosePoster", "mnuContext", "このポスターを閉じる(&C)", false, false, false, false},
        {"mnuSep6", "mnuContext", "", true, false, false, false},
        {"mnuExit", "mnuContext", "Quillmere Veilpane の終了(&X)", false, false, false, false},
    };
    // One counter per parent, so submenu rows may stand between the rows of the pop-up. mnuOpen,
    // mnuNewPoster and mnuRecentFiles get 0, 1 and 2 under mnuContext; mnuRecent(1) starts again
    // at 0 under mnuRecentFiles; mnuSep1 then continues with 3.
    QHash<QString, int> next;
    for (const Row &row : rows) {
        const QString parent = QString::fromLatin1(row.parent);
        // The pop-up has no parent to count in and gets 0, a value tree() does not use for it. For
        // a new parent, operator[] inserts a zero, so its first item lands at position 0.
        const int position = parent.isEmpty() ? 0 : next[parent]++;
        // The row is named after the item, and tree() reads that name back to know which action to
        // look for. The names must therefore match the object names exactly and not serve as free
        // descriptions.
        QTest::newRow(row.name) << parent << position
                                << (row.caption ? QString::fromUtf8(row.caption)
                                                : QString::fromUtf8(version::Copyright))
                                << row.separator << row.checkable << row.marked << row.hidden;
    }
}

// Checks one item per row against a newly built PosterMenu, without starting the program. Each row
// looks at the item from both sides: its parent as the action reports it, and its position as the
// parent lists it.
void MenuTest::tree()
{
    QFETCH(QString, parent);
    QFETCH(int, position);
    QFETCH(QString, caption);
    QFETCH(bool, separator);
    QFETCH(bool, checkable);
    QFETCH(bool, marked);
    QFETCH(bool, hidden);
    const QString name = QString::fromLatin1(QTest::currentDataTag());

    // A menu as it is created, before any window code has set a caption.
    QWidget owner;
    PosterMenu menu(&owner);
    // The search goes through the whole tree below the owner, so it finds items at any depth but
    // does not show where they are. The checks that follow do that.
    QAction *action = owner.findChild<QAction *>(name);
    QVERIFY(action);
    QCOMPARE(action->objectName(), name);
    QCOMPARE(parentName(action), parent);
    if (parent.isEmpty()) {
        QCOMPARE(action, menu.root().menuAction());
    } else {
        QMenu *holder = menu.root().findChild<QMenu *>(parent);
        // findChild looks at descendants and does not return the object it is called on, so for
        // direct items of the pop-up the holder has to be set to the root by hand.
        if (!holder && parent == menu.root().objectName())
            holder = &menu.root();
        QVERIFY(holder);
        // This guards the at() call below, which must not be given a position past the end. A
        // missing item then fails the row instead of stopping the program.
        QVERIFY(position < holder->actions().size());
        QCOMPARE(holder->actions().at(position)->objectName(), name);
    }
    QCOMPARE(action->isSeparator(), separator);
    // The table leaves the caption of a separator empty, and its text is not compared.
    if (!separator)
        QCOMPARE(action->text(), caption);
    QCOMPARE(action->isCheckable(), checkable);
    QCOMPARE(action->isChecked(), marked);
    QCOMPARE(action->isVisible(), !hidden);
    // Qt reports a hidden item as disabled; once shown it must be enabled.
    action->setVisible(true);
    QVERIFY(action->isEnabled());
    // Access keys come from the & in the captions. A shortcut set on the action as well would be
    // drawn beside the item and would work outside the open menu.
    QVERIFY(action->shortcut().isEmpty());
}

void MenuTest::choosingTranslucencySwitchesOnce()
{
    MenuEnv e;
    PosterWindow *poster = e.start().openPoster(0);
    QAction *translucency = menuItem(poster, QStringLiteral("mnuUseBlend"));

    // A checkable QAction flips its own check mark when triggered. If the handler flipped it once
    // more, the two changes would cancel out and the mark would stay as it was, so the mark is
    // checked along with the opacity, where 255 is fully opaque.
    translucency->trigger();
    QVERIFY(!isMarked(poster, QStringLiteral("mnuUseBlend")));
    QVERIFY(!translucency->isChecked());
    QCOMPARE(int(e.env.windows.state(poster).opacity), 255);
    QCOMPARE(int(poster->opacity()), 255);

    // The second choice must lead back to the marked state the menu starts with, which shows that
    // the item works in both directions.
    translucency->trigger();
    QVERIFY(isMarked(poster, QStringLiteral("mnuUseBlend")));
    QVERIFY(translucency->isChecked());
    QCOMPARE(int(e.env.windows.state(poster).opacity), 235);
}

void MenuTest::choosingPlacementMarksOnlyIt_data()
{
    QTest::addColumn<QString>("item");
    QTest::addColumn<int>("zpos");
    QTest::newRow("on top") << QStringLiteral("mnuOnTop") << 0;
    QTest::newRow("desktop") << QStringLiteral("mnuOnDesktop") << 1;
    // Choosing the item that already has the mark is the special case: a checkable action left to
    // itself would lose its mark when triggered again.
    QTest::newRow("free, already marked") << QStringLiteral("mnuOnFree") << 2;
}

void MenuTest::choosingPlacementMarksOnlyIt()
{
    QFETCH(QString, item);
    QFETCH(int, zpos);
    MenuEnv e;
    PosterWindow *poster = e.start().openPoster(0);
    menuItem(poster, item)->trigger();
    // All three items are checked in each row, so a mark left behind on the former placement fails
    // just as a missing new one does.
    for (const char *other : {"mnuOnTop", "mnuOnDesktop", "mnuOnFree"}) {
        const QString name = QLatin1String(other);
        QCOMPARE(isMarked(poster, name), name == item);
        QCOMPARE(menuItem(poster, name)->isChecked(), name == item);
    }
    QCOMPARE(int(int(poster->placement())), zpos);
}

// In the pop-up itself two captions carry &A, mnuNewPoster and, further down, mnuAbout. mnuOnTop
// has the same letter but sits in a submenu, so it takes no part. Each press is expected to go to
// the next of the two below the highlight and to wrap round at the end.
void MenuTest::sharedAccessKey_data()
{
    QTest::addColumn<QString>("start");          // the highlighted item first; empty: none
    QTest::addColumn<QStringList>("highlights"); // after each press of A
    QTest::newRow("nothing highlighted")
        << QString()
        << QStringList{QStringLiteral("mnuNewPoster"), QStringLiteral("mnuAbout"),
                       QStringLiteral("mnuNewPoster"), QStringLiteral("mnuAbout")};
    // mnuSetting stands below mnuNewPoster and above mnuAbout, so the first press goes down to
    // mnuAbout and the second wraps to the top. From mnuExit, below both, the first press already
    // wraps.
    QTest::newRow("from an item between them")
        << QStringLiteral("mnuSetting")
        << QStringList{QStringLiteral("mnuAbout"), QStringLiteral("mnuNewPoster")};
    QTest::newRow("from the last item")
        << QStringLiteral("mnuExit") << QStringList{QStringLiteral("mnuNewPoster")};
}

// Presses A repeatedly in the open menu and checks that a shared letter just moves the highlight:
// nothing is chosen, the submenu stays closed and no poster is created.
void MenuTest::sharedAccessKey()
{
    QFETCH(QString, start);
    QFETCH(QStringList, highlights);
    MenuEnv e;
    PosterWindow *poster = e.start().openPoster(0);
    QMenu &menu = poster->menu().root();
    int chosen = 0;
    // The counter is a local variable captured by reference, so it must outlive the presses. It is
    // compared with zero once they are all done.
    connect(&poster->menu(), &PosterMenu::chosen, &menu, [&chosen] { ++chosen; });
    menu.popup(QPoint(0, 0));
    QVERIFY(QTest::qWaitForWindowExposed(&menu));
    if (!start.isEmpty())
        menu.setActiveAction(menuItem(poster, start));

    QMenu *about = menu.findChild<QMenu *>(QStringLiteral("mnuAbout"));
    for (const QString &expected : highlights) {
        // Keys are sent to the pop-up that has the keyboard grab, as on screen.
        QWidget *keyboard = QApplication::activePopupWidget();
        QVERIFY(keyboard);
        QTest::keyClick(keyboard, Qt::Key_A);
        QVERIFY(menu.activeAction());
        QCOMPARE(menu.activeAction()->objectName(), expected);
        // The highlight may land on mnuAbout, but its submenu must not open: it would take the
        // keyboard, and the next A would go to it instead of the pop-up.
        QVERIFY(!about->isVisible());
    }
    QCOMPARE(chosen, 0);
    QVERIFY(menu.isVisible());
    // One poster was started, so a second one would mean that mnuNewPoster had run.
    QCOMPARE(int(e.env.table->createdCount()), 1);
    menu.close();
}

void MenuTest::singleAccessKeyChooses()
{
    // A letter no other item shares still chooses its item at once.
    MenuEnv e;
    PosterWindow *poster = e.start().openPoster(0);
    QMenu &menu = poster->menu().root();
    menu.popup(QPoint(0, 0));
    QVERIFY(QTest::qWaitForWindowExposed(&menu));
    // In the pop-up O belongs to mnuOpen alone. The choice shows as one recorded file request and
    // a closed menu.
    QTest::keyClick(QApplication::activePopupWidget(), Qt::Key_O);
    QCOMPARE(e.env.prompts.fileRequests.size(), 1);
    QVERIFY(!menu.isVisible());
}

namespace
{
// The codes are sums of bits: 1 for Shift, 2 for Ctrl and 4 for Alt. Ctrl+Shift is therefore 3 and
// Ctrl+Alt is 6. modifiersFromCode turns them into Qt's flags.
struct Modifier {
    const char *name;
    int code;
};
constexpr Modifier Modifiers[] = {{"none", 0}, {"Shift", 1},      {"Ctrl", 2},
                                  {"Alt", 4},  {"Ctrl+Shift", 3}, {"Ctrl+Alt", 6}};
} // namespace

// Builds each combination of three buttons, six modifier sets and two translucency states, 36 rows
// in total, and works out the expected result by rule instead of listing it.
void MenuTest::pictureButtonGate_data()
{
    QTest::addColumn<int>("button");
    QTest::addColumn<int>("shift");
    QTest::addColumn<bool>("translucent");
    QTest::addColumn<int>("moves");
    QTest::addColumn<int>("popups");
    struct Button {
        const char *name;
        int code;
    };
    for (const Button button : {Button{"left", 1}, Button{"right", 2}, Button{"middle", 4}}) {
        for (const Modifier &modifier : Modifiers) {
            for (const bool translucent : {true, false}) {
                // The code is compared as a whole and not tested for the Ctrl bit. On a
                // translucent poster Ctrl alone (2) passes, while Ctrl+Shift (3) and Ctrl+Alt (6)
                // do not. An opaque poster accepts any modifiers.
                const bool passes = modifier.code == 2 || !translucent;
                const QByteArray tag = QByteArray(button.name) + ", " + modifier.name + ", " +
                                       (translucent ? "translucent" : "opaque");
                // A press that passes starts a move with the left button and opens the menu with
                // the right one. The middle button does neither, so its rows expect 0 and 0 even
                // when the press passes.
                QTest::newRow(tag.constData())
                    << button.code << modifier.code << translucent << (passes && button.code == 1 ? 1 : 0)
                    << (passes && button.code == 2 ? 1 : 0);
            }
        }
    }
}

void MenuTest::pictureButtonGate()
{
    QFETCH(int, button);
    QFETCH(int, shift);
    QFETCH(bool, translucent);
    QFETCH(int, moves);
    QFETCH(int, popups);
    MenuEnv e;
    PosterWindow *poster = e.start().openPoster(0);
    // A poster starts out translucent, so one toggle makes it opaque. The check below confirms
    // that starting state before the press relies on it.
    if (!translucent)
        poster->toggleTranslucency();
    QCOMPARE(isMarked(poster, QStringLiteral("mnuUseBlend")), translucent);
    // Moves recorded while the poster was being opened must not be counted with those of the
    // press.
    e.env.windows.moves.clear();

    pressOn(&poster->pictureView(), buttonFromCode(button), modifiersFromCode(shift), QPoint(10, 10));
    QCOMPARE(e.env.windows.moves.size(), moves);
    if (moves)
        QCOMPARE(e.env.windows.moves.first(), poster);
    QCOMPARE(e.env.prompts.popups, popups);
}

void MenuTest::onlyTheLeftButtonChooses_data()
{
    // This column holds Qt's own button values and not the codes used in the tables that go
    // through buttonFromCode.
    QTest::addColumn<int>("button");
    QTest::addColumn<bool>("chooses");
    QTest::newRow("left") << int(Qt::LeftButton) << true;
    QTest::newRow("right") << int(Qt::RightButton) << false;
    QTest::newRow("middle") << int(Qt::MiddleButton) << false;
}

// A click on an item chooses it with the left button only; the other
// buttons leave the menu open.
void MenuTest::onlyTheLeftButtonChooses()
{
    QFETCH(int, button);
    QFETCH(bool, chooses);
    MenuEnv e;
    PosterWindow *poster = e.start().openPoster(0);
    QMenu &menu = poster->menu().root();
    QSignalSpy chosen(&poster->menu(), &PosterMenu::chosen);
    // The pointer is away from the menus when they open and moves onto the
    // item before the click, as a user's does: since Qt 6.8 a menu ignores a
    // click at the position the pointer had when it opened, or before the
    // pointer has moved at all.
    QCursor::setPos(0, 0);
    QCoreApplication::processEvents();
    menu.popup(QPoint(10, 10));
    QVERIFY(QTest::qWaitForWindowExposed(&menu));
    QAction *about = menuItem(poster, QStringLiteral("mnuAboutVersion"));
    QMenu *sub = menuItem(poster, QStringLiteral("mnuAbout"))->menu();
    sub->popup(QPoint(200, 10));
    QVERIFY(QTest::qWaitForWindowExposed(sub));
    QTest::mouseMove(sub, sub->actionGeometry(about).center());
    QTest::mouseClick(sub, Qt::MouseButton(button), {}, sub->actionGeometry(about).center());
    QCOMPARE(chosen.size(), chooses ? 1 : 0);
    // The left click closes the submenu along with the choice. After the other buttons it must
    // still be open, which is why the test closes the menu itself at the end.
    QCOMPARE(sub->isVisible(), !chooses);
    menu.close();
}

// With no recent file the submenu still shows its separator above the
// clear command: Qt would otherwise drop a separator that comes first.
void MenuTest::emptyRecentMenuShowsItsSeparator()
{
    MenuEnv e;
    PosterWindow *poster = e.start().openPoster(0);
    QMenu *recent = menuItem(poster, QStringLiteral("mnuRecentFiles"))->menu();
    QAction *separator = menuItem(poster, QStringLiteral("mnuSep8"));
    // This is the precondition of the test: with the numbered items hidden, the separator really
    // is the first visible entry.
    for (int i = 1; i <= PosterMenu::RecentItems; ++i)
        QVERIFY(!menuItem(poster, QStringLiteral("mnuRecent(%1)").arg(i))->isVisible());
    recent->popup(QPoint(10, 10));
    QVERIFY(QTest::qWaitForWindowExposed(recent));
    // A separator that the menu drops has an empty rectangle. Asking the action whether it is
    // visible would not tell, since that reports the action's own setting and not the layout.
    QVERIFY(!recent->actionGeometry(separator).isEmpty());
    QVERIFY(recent->actionGeometry(separator).bottom() <
            recent->actionGeometry(menuItem(poster, QStringLiteral("mnuRecentDel"))).top());
    recent->close();
}

void MenuTest::pictureButtonsFromRealEvents_data()
{
    // Both int columns hold Qt's enum values, since these rows build mouse events directly and do
    // not use the codes of the other tables.
    QTest::addColumn<int>("button");
    QTest::addColumn<int>("modifiers");
    QTest::addColumn<bool>("doubleClick");
    QTest::addColumn<int>("moves");
    QTest::addColumn<int>("popups");
    QTest::newRow("left with Ctrl") << int(Qt::LeftButton) << int(Qt::ControlModifier) << false << 1 << 0;
    QTest::newRow("right with Ctrl") << int(Qt::RightButton) << int(Qt::ControlModifier) << false << 0 << 1;
    QTest::newRow("right alone") << int(Qt::RightButton) << int(Qt::NoModifier) << false << 0 << 0;
    QTest::newRow("middle with Ctrl") << int(Qt::MiddleButton) << int(Qt::ControlModifier) << false << 0 << 0;
    QTest::newRow("back with Ctrl") << int(Qt::BackButton) << int(Qt::ControlModifier) << false << 0 << 0;
    // Two presses: one mouse-down each.
    QTest::newRow("left double click") << int(Qt::LeftButton) << int(Qt::ControlModifier) << true << 2 << 0;
    QTest::newRow("right double click") << int(Qt::RightButton) << int(Qt::ControlModifier) << true << 0 << 2;
}

void MenuTest::pictureButtonsFromRealEvents()
{
    QFETCH(int, button);
    QFETCH(int, modifiers);
    QFETCH(bool, doubleClick);
    QFETCH(int, moves);
    QFETCH(int, popups);
    MenuEnv e;
    PosterWindow *poster = e.start().openPoster(0);
    // Both lists are cleared together, so that the positions checked at the end belong to the
    // presses sent here.
    e.env.windows.moves.clear();
    e.env.windows.movesFrom.clear();
    const auto b = Qt::MouseButton(button);
    const auto m = Qt::KeyboardModifiers(modifiers);
    const QPointF at(12, 8);
    // The events a widget receives for a click or a double click: Qt delivers
    // the second press to widgets only as the double click.
    QList<QEvent::Type> sequence{QEvent::MouseButtonPress, QEvent::MouseButtonRelease};
    if (doubleClick)
        sequence += {QEvent::MouseButtonDblClick, QEvent::MouseButtonRelease};
    for (const QEvent::Type type : sequence) {
        // The buttons argument of a mouse event gives the state after the event: a press includes
        // its own button, while a release of the only one held leaves none.
        const Qt::MouseButtons held = type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::MouseButtons(b);
        QMouseEvent event(type, at, poster->pictureView().mapToGlobal(at), b, held, m);
        // sendEvent delivers the event before it returns, so an event on the stack is enough and
        // the results can be read straight after the loop.
        QApplication::sendEvent(&poster->pictureView(), &event);
    }
    QCOMPARE(e.env.windows.moves.size(), moves);
    QCOMPARE(e.env.prompts.popups, popups);
    // A move starts from where the button was pressed, wherever the pointer is
    // by then.
    for (const QPoint from : e.env.windows.movesFrom)
        QCOMPARE(from, poster->pictureView().mapToGlobal(at).toPoint());
}

// Presses on the poster window itself follow a simpler rule than those on its picture: the left
// button starts a move whatever the modifiers and the translucency, and the other buttons do
// nothing.
void MenuTest::formMouseDown_data()
{
    QTest::addColumn<int>("button");
    QTest::addColumn<int>("shift");
    QTest::addColumn<bool>("translucent");
    QTest::addColumn<int>("moves");
    QTest::newRow("left, translucent") << 1 << 0 << true << 1;
    QTest::newRow("left, Shift, translucent") << 1 << 1 << true << 1;
    QTest::newRow("left, opaque") << 1 << 0 << false << 1;
    // Code 3 becomes the left button in buttonFromCode, so this row expects a move.
    QTest::newRow("left with right held") << 3 << 0 << true << 1;
    QTest::newRow("right, Ctrl, translucent") << 2 << 2 << true << 0;
    QTest::newRow("right, opaque") << 2 << 0 << false << 0;
    QTest::newRow("middle, opaque") << 4 << 0 << false << 0;
}

void MenuTest::formMouseDown()
{
    QFETCH(int, button);
    QFETCH(int, shift);
    QFETCH(bool, translucent);
    QFETCH(int, moves);
    MenuEnv e;
    PosterWindow *poster = e.start().openPoster(0);
    if (!translucent)
        poster->toggleTranslucency();
    e.env.windows.moves.clear();
    pressOn(poster, buttonFromCode(button), modifiersFromCode(shift), QPoint(0, 0));
    QCOMPARE(e.env.windows.moves.size(), moves);
    // This holds for the right button with Ctrl too, which opens the menu when pressed on the
    // picture.
    QCOMPARE(e.env.prompts.popups, 0);
}

// The number shown is the poster's place among those still open, counted from 0, and not its
// window index. In the first row window 0 is closed, leaving 1 and 2: the count is 2 and window 2
// has the number 1. With none closed, number and index agree.
void MenuTest::counterCaptions_data()
{
    QTest::addColumn<int>("posters");
    QTest::addColumn<QList<int>>("closed");
    QTest::addColumn<int>("window");
    QTest::addColumn<QString>("count");
    QTest::addColumn<QString>("number");
    QTest::newRow("three, the first closed")
        << 3 << QList<int>{0} << 2 << QStringLiteral("2") << QStringLiteral("1");
    QTest::newRow("three, none closed")
        << 3 << QList<int>{} << 1 << QStringLiteral("3") << QStringLiteral("1");
    QTest::newRow("single poster") << 1 << QList<int>{} << 0 << QStringLiteral("1") << QStringLiteral("0");
}

void MenuTest::counterCaptions()
{
    QFETCH(int, posters);
    QFETCH(QList<int>, closed);
    QFETCH(int, window);
    QFETCH(QString, count);
    QFETCH(QString, number);
    MenuEnv e;
    PosterTable &base = e.start(posters);
    // The posters are closed before the menu is opened, so its captions have to reflect the
    // reduced table.
    for (int w : closed)
        base.closePoster(qint16(w));
    PosterWindow *poster = base.openPoster(qint16(window));
    QVERIFY(poster);
    // The captions must be written before the menu shows.
    QString shownCount, shownNumber;
    // The captions are copied at the moment the menu pops up. Reading them after the press would
    // also accept captions written too late for the user to see.
    e.env.prompts.onPopup = [&](QMenu &) {
        shownCount = caption(poster, "mnuAboutPosterCnt");
        shownNumber = caption(poster, "mnuAboutPosterNo");
    };
    pressOn(&poster->pictureView(), Qt::RightButton, Qt::ControlModifier);
    QCOMPARE(e.env.prompts.popups, 1);
    QCOMPARE(shownCount, QStringLiteral("表示されているのポスターの数: ") + count);
    QCOMPARE(shownNumber, QStringLiteral("現在のポスターの番号: ") + number);
}

void MenuTest::keyboardOpensMenu_data()
{
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("shift");
    QTest::addColumn<bool>("translucent");
    QTest::addColumn<bool>("opens");
    struct Press {
        const char *name;
        int key;
        int shift;
        bool opens;
    };
    // A key press is not a click, so the rule that a translucent poster's
    // buttons need Ctrl does not apply, and Ctrl changes nothing.
    static const Press presses[] = {
        {"Menu", Qt::Key_Menu, 0, true},          {"Ctrl+Menu", Qt::Key_Menu, 2, true},
        {"Shift+F10", Qt::Key_F10, 1, true},      {"Ctrl+Shift+F10", Qt::Key_F10, 3, true},
        {"Shift+Menu", Qt::Key_Menu, 1, false},   {"Alt+Menu", Qt::Key_Menu, 4, false},
        {"F10", Qt::Key_F10, 0, false},           {"Ctrl+F10", Qt::Key_F10, 2, false},
        {"Alt+Shift+F10", Qt::Key_F10, 5, false}, {"Shift+F9", Qt::Key_F9, 1, false},
        {"Ctrl", Qt::Key_Control, 2, false},
    };
    for (const Press &press : presses) {
        for (const bool translucent : {true, false}) {
            QTest::addRow("%s, %s", press.name, translucent ? "translucent" : "opaque")
                << press.key << press.shift << translucent << press.opens;
        }
    }
}

// The keyboard opens the menu as the right button does, with the captions
// and the recent items as they are at that moment, a little inside the
// poster's top left corner.
void MenuTest::keyboardOpensMenu()
{
    QFETCH(int, key);
    QFETCH(int, shift);
    QFETCH(bool, translucent);
    QFETCH(bool, opens);
    MenuEnv e;
    PosterTable &base = e.start(2);
    // With two posters and the second one used, the expected count of 2 and number of 1 differ, so
    // swapped captions would show.
    PosterWindow *poster = base.openPoster(1);
    if (!translucent)
        poster->toggleTranslucency();
    // A picture recorded by the other poster since this menu was filled.
    base.openPoster(0)->addRecentFile(QStringLiteral("/pictures/other.jpg"));
    // The item is hidden on purpose. It can be visible at the pop-up only if opening the menu
    // filled the recent items again; otherwise shownRecent stays empty and the comparison below
    // fails.
    menuItem(poster, "mnuRecent(1)")->setVisible(false);
    QString shownCount, shownNumber, shownRecent;
    e.env.prompts.onPopup = [&](QMenu &) {
        shownCount = caption(poster, "mnuAboutPosterCnt");
        shownNumber = caption(poster, "mnuAboutPosterNo");
        if (menuItem(poster, "mnuRecent(1)")->isVisible())
            shownRecent = caption(poster, "mnuRecent(1)");
    };

    pressKey(&poster->pictureView(), key, modifiersFromCode(shift));

    QCOMPARE(e.env.prompts.popups, opens ? 1 : 0);
    // Keys that open nothing leave no captions to compare and no pop-up position, and constFirst()
    // must not be called on an empty list.
    if (!opens)
        return;
    QCOMPARE(shownCount, QStringLiteral("表示されているのポスターの数: 2"));
    QCOMPARE(shownNumber, QStringLiteral("現在のポスターの番号: 1"));
    QCOMPARE(shownRecent, QStringLiteral("&1 /pictures/other.jpg"));
    const QPoint at = e.env.prompts.popupPositions.constFirst();
    QCOMPARE(at, poster->geometry().topLeft() + QPoint(8, 8));
    // The offset alone would not prove that the point lies inside: a poster smaller than the
    // offset would place the menu beside it.
    QVERIFY(poster->geometry().contains(at));
}

void MenuTest::qtsContextMenuEventsOpenNoSecondMenu_data()
{
    QTest::addColumn<bool>("keyboard");
    QTest::newRow("the Menu key") << true;
    QTest::newRow("Ctrl and the right button") << false;
}

// On X11, Qt follows the Menu key and a right press with a context menu
// event of its own. The poster has already opened its menu and must not
// open another.
void MenuTest::qtsContextMenuEventsOpenNoSecondMenu()
{
    QFETCH(bool, keyboard);
    MenuEnv e;
    PosterWindow *poster = e.start().openPoster(0);
    PictureView &view = poster->pictureView();
    const QPoint at(10, 10);
    // The first menu comes from the key or the press. The context menu event is then sent by hand,
    // so the test does not depend on the platform producing one.
    if (keyboard)
        pressKey(&view, Qt::Key_Menu, {});
    else
        pressOn(&view, Qt::RightButton, Qt::ControlModifier, at);
    QCOMPARE(e.env.prompts.popups, 1);
    QContextMenuEvent event(keyboard ? QContextMenuEvent::Keyboard : QContextMenuEvent::Mouse, at,
                            view.mapToGlobal(at), keyboard ? Qt::NoModifier : Qt::ControlModifier);
    QApplication::sendEvent(&view, &event);
    // The count must still be the 1 checked before the event; a second menu would make it 2.
    QCOMPARE(e.env.prompts.popups, 1);
}

void MenuTest::versionCaptionOnEveryActivation()
{
    MenuEnv e;
    PosterWindow *poster = e.start().openPoster(0);
    QAction *version = menuItem(poster, QStringLiteral("mnuAboutVersion"));
    for (int activation = 0; activation < 2; ++activation) {
        // The caption is overwritten before each activation, so the second round passes only if
        // that activation writes the text again. Writing it once at the first activation would
        // leave "stale" here.
        version->setText(QStringLiteral("stale"));
        QVERIFY(activate(poster));
        // The expected text is spelled out and not built from Version.h, so it has to be changed
        // here whenever the version changes.
        QCOMPARE(version->text(), QStringLiteral("Quillmere Veilpane Version 1.3 Revision 6"));
    }
}

void MenuTest::aboutAddresses_data()
{
    QTest::addColumn<QString>("item");
    QTest::addColumn<QUrl>("url");
    // The addresses are taken from Version.h, so changing them there needs no change here. What
    // the rows pin down is which item opens which one, and the mailto: prefix of the mail address.
    QTest::newRow("web") << QStringLiteral("mnuAboutWeb") << QUrl(QString::fromUtf8(version::WebUrl));
    QTest::newRow("mail") << QStringLiteral("mnuAboutMail")
                          << QUrl(QStringLiteral("mailto:") + QString::fromUtf8(version::MailAddress));
}

void MenuTest::aboutAddresses()
{
    QFETCH(QString, item);
    QFETCH(QUrl, url);
    MenuEnv e;
    PosterWindow *poster = e.start().openPoster(0);
    menuItem(poster, item)->trigger();
    QCOMPARE(e.env.windows.lastOpenedUrl, url);
}

void MenuTest::settingShowsDialogForThisPoster()
{
    MenuEnv e;
    PosterTable &base = e.start(3);
    // The last of three posters is used because its index is not 0: a dialog that kept a default
    // target or took the first poster would fail the check. The dialog is fetched from the table
    // and not from the poster.
    menuItem(base.openPoster(2), "mnuSetting")->trigger();
    TransparencyDialog &dialog = base.transparencyDialog();
    QCOMPARE(dialog.targetWindow(), 2);
    QVERIFY(dialog.isVisible());
}

// QTEST_MAIN supplies main() with a QApplication, which the widgets here need. The moc file has to
// be included below because the Q_OBJECT class is declared in a source file and not in a header.
QTEST_MAIN(MenuTest)
#include "tst_menu.moc"
