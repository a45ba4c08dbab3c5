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

// The captions are translated in this context when the menu is built; each
// row repeats it literally for lupdate.
constexpr char MenuContext[] = "PosterMenu";

struct MenuRow {
    int depth; // 1: the pop-up's top level
    MenuItem item = MenuItem::Separator;
    int place = 0; // a recent file's index
    const char *name;
    const char *caption = "-"; // null: the copyright notice
    Kind kind = Kind::Command;
    bool checkable = false;
    bool checked = false; // as first shown
    bool hidden = false;  // until the program shows it
};

// The tree in display order. Placeholder captions (the recent files, the
// separators) are not translated.
constexpr MenuRow Tree[] = {
    {.depth = 1,
     .item = MenuItem::Open,
     .name = "mnuOpen",
     .caption = QT_TRANSLATE_NOOP("PosterMenu", "ファイルを開く(&O)")},
    {.depth = 1,
     .item = MenuItem::NewPoster,
     .name = "mnuNewPoster",
     .caption = QT_TRANSLATE_NOOP("PosterMenu", "新しいポスターを開く(&A)")},
    {.depth = 1,
     .item = MenuItem::RecentFiles,
     .name = "mnuRecentFiles",
     .caption = QT_TRANSLATE_NOOP("PosterMenu", "最近開いたファイル(&R)"),
     .kind = Kind::Submenu},
    {.depth = 2,
     .item = MenuItem::Recent,
     .place = 1,
     .name = "mnuRecent(1)",
     .caption = "1",
     .hidden = true},
    {.depth = 2,
     .item = MenuItem::Recent,
     .place = 2,
     .name = "mnuRecent(2)",
     .caption = "2",
     .hidden = true},
    {.depth = 2,
     .item = MenuItem::Recent,
     .place = 3,
     .name = "mnuRecent(3)",
     .caption = "3",
     .hidden = true},
    {.depth = 2,
     .item = MenuItem::Recent,
     .place = 4,
     .name = "mnuRecent(4)",
     .caption = "4",
     .hidden = true},
    {.depth = 2,
     .item = MenuItem::Recent,
     .place = 5,
     .name = "mnuRecent(5)",
     .caption = "5",
     .hidden = true},
    {.depth = 2, .name = "mnuSep8", .kind = Kind::Separator},
    {.depth = 2,
     .item = MenuItem::ClearRecent,
     .name = "mnuRecentDel",
     .caption = QT_TRANSLATE_NOOP("PosterMenu", "最近使ったファイルの削除(&D)")},
    {.depth = 1, .name = "mnuSep1", .kind = Kind::Separator},
    {.depth = 1,
     .item = MenuItem::Translucency,
     .name = "mnuUseBlend",
     .caption = QT_TRANSLATE_NOOP("PosterMenu", "半透明化を使用(&B)"),
     .checkable = true,
     .checked = true},
    {.depth = 1,
     .item = MenuItem::Placement,
     .name = "mnuSettingPlace",
     .caption = QT_TRANSLATE_NOOP("PosterMenu", "張り付く位置(&P)"),
     .kind = Kind::Submenu},
    {.depth = 2,
     .item = MenuItem::OnTop,
     .name = "mnuOnTop",
     .caption = QT_TRANSLATE_NOOP("PosterMenu", "常に一番手前(&A)"),
     .checkable = true},
    {.depth = 2,
     .item = MenuItem::OnDesktop,
     .name = "mnuOnDesktop",
     .caption = QT_TRANSLATE_NOOP("PosterMenu", "デスクトップ(&D)"),
     .checkable = true},
    {.depth = 2, .name = "mnuSep4", .kind = Kind::Separator},
    {.depth = 2,
     .item = MenuItem::Free,
     .name = "mnuOnFree",
     .caption = QT_TRANSLATE_NOOP("PosterMenu", "指定なし(&N)"),
     .checkable = true,
     .checked = true},
    {.depth = 1,
     .item = MenuItem::TransparencyDialog,
     .name = "mnuSetting",
     .caption = QT_TRANSLATE_NOOP("PosterMenu", "透明度の設定(&S)")},
    {.depth = 1, .name = "mnuSep5", .kind = Kind::Separator},
    {.depth = 1,
     .item = MenuItem::About,
     .name = "mnuAbout",
     .caption = QT_TRANSLATE_NOOP("PosterMenu", "Quillmere Veilpane について(&A)"),
     .kind = Kind::Submenu},
    {.depth = 2,
     .item = MenuItem::Version,
     .name = "mnuAboutVersion",
     .caption = QT_TRANSLATE_NOOP("PosterMenu", "バージョン項目")},
    {.depth = 2, .name = "mnuSep7", .kind = Kind::Separator},
    {.depth = 2,
     .item = MenuItem::PosterNumber,
     .name = "mnuAboutPosterNo",
     .caption = QT_TRANSLATE_NOOP("PosterMenu", "現在のポスターの番号:")},
    {.depth = 2,
     .item = MenuItem::PosterCount,
     .name = "mnuAboutPosterCnt",
     .caption = QT_TRANSLATE_NOOP("PosterMenu", "表示されているポスターの数:")},
    {.depth = 2, .name = "mnuSep9", .kind = Kind::Separator},
    {.depth = 2,
     .item = MenuItem::Website,
     .name = "mnuAboutWeb",
     .caption = QT_TRANSLATE_NOOP("PosterMenu", "Quillmere のウェブサイトを開く(&W)")},
    {.depth = 2,
     .item = MenuItem::Mail,
     .name = "mnuAboutMail",
     .caption = QT_TRANSLATE_NOOP("PosterMenu", "作者にメールを送る(&M)")},
    {.depth = 2, .item = MenuItem::Copyright, .name = "mnuAboutCopyright", .caption = nullptr},
    {.depth = 1, .name = "mnuSep3", .kind = Kind::Separator},
    {.depth = 1,
     .item = MenuItem::ClosePoster,
     .name = "mnuClosePoster",
     .caption = QT_TRANSLATE_NOOP("PosterMenu", "このポスターを閉じる(&C)")},
    {.depth = 1, .name = "mnuSep6", .kind = Kind::Separator},
    {.depth = 1,
     .item = MenuItem::Exit,
     .name = "mnuExit",
     .caption = QT_TRANSLATE_NOOP("PosterMenu", "Quillmere Veilpane の終了(&X)")},
};

// A menu in which a letter that several items share as their access key
// moves the highlight to the next of those items without choosing any. Qt's
// own menu moves the highlight too, but opens a submenu it lands on, and the
// keyboard focus then stays in that submenu.
class AccessKeyMenu : public QMenu
{
public:
    AccessKeyMenu(const QString &title, QWidget *parent) : QMenu(title, parent)
    {
        // Keep a leading separator: the recent submenu without files still
        // shows the line above its clear command.
        setSeparatorsCollapsible(false);
    }

protected:
    // Only the left button chooses an item; Qt's menu treats a release of
    // any button as a choice.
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
        // Styles that search the captions as they are typed keep doing so.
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
        // The first one below the highlighted item, wrapping round to the
        // top.
        const qsizetype current = all.indexOf(activeAction());
        for (QAction *action : std::as_const(sharing)) {
            if (all.indexOf(action) > current)
                return action;
        }
        return sharing.first();
    }

    // Moves the highlight as the arrow keys do, which never opens a submenu.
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

    // parents[d]: the menu that holds the rows of depth d.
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
            // The copyright notice comes from the build configuration and is
            // shown untranslated.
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
            action->setChecked(row.checked);
            m_marks.insert(action, row.checked);
            // The program owns the marks: undo the toggle that choosing the
            // item makes, before its command runs.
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
            m_actions.insert({row.item, row.place}, action);
    }
}

QAction *PosterMenu::action(MenuItem item, int place) const
{
    return m_actions.value({item, place});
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
