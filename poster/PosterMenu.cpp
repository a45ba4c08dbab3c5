#include "poster/PosterMenu.h"

#include "Version.h"

#include <QAction>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QKeySequence>
#include <QMenu>
#include <QMouseEvent>
#include <QStyle>
#include <QWidget>

#include <utility>

namespace qv
{

namespace
{

enum class Kind { Command, Submenu, Separator };

struct MenuRow {
    int depth;
    MenuItem item;
    int place; // a recent file's place, else 0
    const char *name;
    const char *caption; // null: the copyright notice
    Kind kind;
    bool checkable;
    bool marked;
    bool hidden;
};

constexpr auto Command = Kind::Command;
constexpr auto Submenu = Kind::Submenu;
constexpr auto Line = Kind::Separator;
constexpr auto Sep = MenuItem::Separator;

// The captions' translations are looked up in this context when the menu is
// built; each row names it again, literally, for lupdate.
constexpr char MenuContext[] = "PosterMenu";

// The tree in display order; depth 1 is the pop-up's top level. Captions
// that are only placeholders (the recent places, the separators) are not
// translated.
constexpr MenuRow Tree[] = {
    {1, MenuItem::Open, 0, "mnuOpen", QT_TRANSLATE_NOOP("PosterMenu", "ファイルを開く(&O)"), Command, false,
     false, false},
    {1, MenuItem::NewPoster, 0, "mnuNewPoster", QT_TRANSLATE_NOOP("PosterMenu", "新しいポスターを開く(&A)"),
     Command, false, false, false},
    {1, MenuItem::RecentFiles, 0, "mnuRecentFiles", QT_TRANSLATE_NOOP("PosterMenu", "最近開いたファイル(&R)"),
     Submenu, false, false, false},
    {2, MenuItem::Recent, 1, "mnuRecent(1)", "1", Command, false, false, true},
    {2, MenuItem::Recent, 2, "mnuRecent(2)", "2", Command, false, false, true},
    {2, MenuItem::Recent, 3, "mnuRecent(3)", "3", Command, false, false, true},
    {2, MenuItem::Recent, 4, "mnuRecent(4)", "4", Command, false, false, true},
    {2, MenuItem::Recent, 5, "mnuRecent(5)", "5", Command, false, false, true},
    {2, Sep, 0, "mnuSep8", "-", Line, false, false, false},
    {2, MenuItem::ClearRecent, 0, "mnuRecentDel",
     QT_TRANSLATE_NOOP("PosterMenu", "最近使ったファイルの削除(&D)"), Command, false, false, false},
    {1, Sep, 0, "mnuSep1", "-", Line, false, false, false},
    {1, MenuItem::Translucency, 0, "mnuUseBlend", QT_TRANSLATE_NOOP("PosterMenu", "半透明化を使用(&B)"),
     Command, true, true, false},
    {1, MenuItem::Placement, 0, "mnuSettingPlace", QT_TRANSLATE_NOOP("PosterMenu", "張り付く位置(&P)"),
     Submenu, false, false, false},
    {2, MenuItem::OnTop, 0, "mnuOnTop", QT_TRANSLATE_NOOP("PosterMenu", "常に一番手前(&A)"), Command, true,
     false, false},
    {2, MenuItem::OnDesktop, 0, "mnuOnDesktop", QT_TRANSLATE_NOOP("PosterMenu", "デスクトップ(&D)"), Command,
     true, false, false},
    {2, Sep, 0, "mnuSep4", "-", Line, false, false, false},
    {2, MenuItem::Free, 0, "mnuOnFree", QT_TRANSLATE_NOOP("PosterMenu", "指定なし(&N)"), Command, true, true,
     false},
    {1, MenuItem::Transparency, 0, "mnuSetting", QT_TRANSLATE_NOOP("PosterMenu", "透明度の設定(&S)"), Command,
     false, false, false},
    {1, Sep, 0, "mnuSep5", "-", Line, false, false, false},
    {1, MenuItem::About, 0, "mnuAbout", QT_TRANSLATE_NOOP("PosterMenu", "Quillmere Veilpane について(&A)"),
     Submenu, false, false, false},
    {2, MenuItem::Version, 0, "mnuAboutVersion", QT_TRANSLATE_NOOP("PosterMenu", "バージョン項目"), Command,
     false, false, false},
    {2, Sep, 0, "mnuSep7", "-", Line, false, false, false},
    {2, MenuItem::PosterNumber, 0, "mnuAboutPosterNo",
     QT_TRANSLATE_NOOP("PosterMenu", "現在のポスターの番号:"), Command, false, false, false},
    {2, MenuItem::PosterCount, 0, "mnuAboutPosterCnt",
     QT_TRANSLATE_NOOP("PosterMenu", "表示されているポスターの数:"), Command, false, false, false},
    {2, Sep, 0, "mnuSep9", "-", Line, false, false, false},
    {2, MenuItem::Website, 0, "mnuAboutWeb",
     QT_TRANSLATE_NOOP("PosterMenu", "Quillmere のウェブサイトを開く(&W)"), Command, false, false, false},
    {2, MenuItem::Mail, 0, "mnuAboutMail", QT_TRANSLATE_NOOP("PosterMenu", "作者にメールを送る(&M)"), Command,
     false, false, false},
    {2, MenuItem::Copyright, 0, "mnuAboutCopyright", nullptr, Command, false, false, false},
    {1, Sep, 0, "mnuSep3", "-", Line, false, false, false},
    {1, MenuItem::ClosePoster, 0, "mnuClosePoster",
     QT_TRANSLATE_NOOP("PosterMenu", "このポスターを閉じる(&C)"), Command, false, false, false},
    {1, Sep, 0, "mnuSep6", "-", Line, false, false, false},
    {1, MenuItem::Exit, 0, "mnuExit", QT_TRANSLATE_NOOP("PosterMenu", "Quillmere Veilpane の終了(&X)"),
     Command, false, false, false},
};

int actionKey(MenuItem item, int place)
{
    return int(item) * 8 + place;
}

// A menu in which a letter that several items use as their access key moves
// the highlight to the next of those items and chooses none of them. Qt's own
// menu does move the highlight, but opens a submenu it lands on, and the
// keyboard then stays in that submenu.
class AccessKeyMenu : public QMenu
{
public:
    AccessKeyMenu(const QString &title, QWidget *parent) : QMenu(title, parent)
    {
        // A separator that comes first stays: the recent submenu without
        // files still shows the line above its clear command.
        setSeparatorsCollapsible(false);
    }

protected:
    // Only the left button chooses an item; Qt's menu takes a release of any
    // button as a choice.
    void mouseReleaseEvent(QMouseEvent *event) override
    {
        if (event->button() != Qt::LeftButton) {
            event->accept();
            return;
        }
        QMenu::mouseReleaseEvent(event);
    }

    void keyPressEvent(QKeyEvent *event) override
    {
        if (QAction *next = nextSharingKey(*event)) {
            highlight(next);
            event->accept();
            return;
        }
        QMenu::keyPressEvent(event);
    }

private:
    // The item the key moves to, or null when fewer than two items share it.
    QAction *nextSharingKey(const QKeyEvent &event) const
    {
        const Qt::KeyboardModifiers modifiers = event.modifiers();
        if (modifiers != Qt::NoModifier && modifiers != Qt::AltModifier && modifiers != Qt::ShiftModifier)
            return nullptr;
        if (event.text().size() != 1)
            return nullptr;
        // A style that searches the captions as they are typed keeps doing so.
        if (modifiers == Qt::NoModifier && style()->styleHint(QStyle::SH_Menu_KeyboardSearch, nullptr, this))
            return nullptr;
        const int letter = event.text().at(0).toUpper().unicode();
        const QList<QAction *> all = actions();
        QList<QAction *> sharing;
        for (QAction *action : all) {
            if (action->isSeparator() || !action->isVisible() || !action->isEnabled())
                continue;
            if (int(QKeySequence::mnemonic(action->text())[0].key()) == letter)
                sharing.append(action);
        }
        if (sharing.size() < 2)
            return nullptr;
        // The first one below the highlighted item, going round to the top.
        const qsizetype current = all.indexOf(activeAction());
        for (QAction *action : std::as_const(sharing)) {
            if (all.indexOf(action) > current)
                return action;
        }
        return sharing.first();
    }

    // Moves the highlight as the arrow keys do: that never opens a submenu.
    void highlight(QAction *target)
    {
        const QList<QAction *> all = actions();
        const qsizetype to = all.indexOf(target);
        for (qsizetype step = 0; step < all.size() && activeAction() != target; ++step) {
            const qsizetype from = all.indexOf(activeAction());
            QKeyEvent arrow(QEvent::KeyPress, from < to ? Qt::Key_Down : Qt::Key_Up, Qt::NoModifier);
            QMenu::keyPressEvent(&arrow);
        }
    }
};

} // namespace

PosterMenu::PosterMenu(QWidget *owner) : QObject(owner), m_owner(owner)
{
    build();
}

PosterMenu::~PosterMenu()
{
    delete m_root;
}

void PosterMenu::build()
{
    m_root = new AccessKeyMenu(QCoreApplication::translate("PosterMenu", "右クリックコンテキスト"), m_owner);
    m_root->setObjectName(QStringLiteral("mnuContext"));
    m_root->menuAction()->setObjectName(QStringLiteral("mnuContext"));
    m_root->menuAction()->setVisible(false);

    // parents[d]: the menu that takes the rows of depth d.
    QMenu *parents[4] = {nullptr, m_root, nullptr, nullptr};
    for (const MenuRow &row : Tree) {
        QMenu *parent = parents[row.depth];
        QAction *action = nullptr;
        switch (row.kind) {
        case Kind::Submenu: {
            QMenu *sub = new AccessKeyMenu(QCoreApplication::translate(MenuContext, row.caption), parent);
            parent->addMenu(sub);
            sub->setObjectName(QLatin1String(row.name));
            parents[row.depth + 1] = sub;
            action = sub->menuAction();
            break;
        }
        case Kind::Separator:
            action = parent->addSeparator();
            break;
        case Kind::Command: {
            // The copyright notice is the build's configuration, shown as it is.
            const QString caption = row.caption ? QCoreApplication::translate(MenuContext, row.caption)
                                                : QString::fromUtf8(version::Copyright);
            action = parent->addAction(caption);
            connect(action, &QAction::triggered, this,
                    [this, item = row.item, place = row.place] { Q_EMIT chosen(item, place); });
            break;
        }
        }
        action->setObjectName(QLatin1String(row.name));
        if (row.checkable) {
            action->setCheckable(true);
            action->setChecked(row.marked);
            m_marks.insert(action, row.marked);
            // Keep the shown mark the program's own: undo the toggle that
            // choosing the item makes, before its command runs.
            connect(action, &QAction::toggled, this, [this, action](bool on) {
                if (on != m_marks.value(action)) {
                    const QSignalBlocker block(action);
                    action->setChecked(m_marks.value(action));
                }
            });
        }
        if (row.hidden)
            action->setVisible(false);
        if (row.item != MenuItem::Separator)
            m_actions.insert(actionKey(row.item, row.place), action);
    }
}

QAction *PosterMenu::action(MenuItem item, int place) const
{
    return m_actions.value(actionKey(item, place));
}

void PosterMenu::setMarked(MenuItem item, bool marked)
{
    QAction *target = action(item);
    if (!target || !m_marks.contains(target))
        return;
    m_marks[target] = marked;
    const QSignalBlocker block(target);
    target->setChecked(marked);
}

} // namespace qv
