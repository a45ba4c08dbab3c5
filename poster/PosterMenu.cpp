#include "poster/PosterMenu.h"

#include "Version.h"

#include <QAction>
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
    const char *name;
    const char *caption;
    Kind kind;
    bool checkable;
    bool marked;
    bool hidden;
};

// The tree in display order; depth 1 is the pop-up's top level.
constexpr MenuRow Tree[] = {
    {1, "mnuOpen", "ファイルを開く(&O)", Kind::Command, false, false, false},
    {1, "mnuNewPoster", "新しいポスターを開く(&A)", Kind::Command, false, false, false},
    {1, "mnuRecentFiles", "最近開いたファイル(&R)", Kind::Submenu, false, false, false},
    {2, "mnuRecent(1)", "1", Kind::Command, false, false, true},
    {2, "mnuRecent(2)", "2", Kind::Command, false, false, true},
    {2, "mnuRecent(3)", "3", Kind::Command, false, false, true},
    {2, "mnuRecent(4)", "4", Kind::Command, false, false, true},
    {2, "mnuRecent(5)", "5", Kind::Command, false, false, true},
    {2, "mnuSep8", "-", Kind::Separator, false, false, false},
    {2, "mnuRecentDel", "最近使ったファイルの削除(&D)", Kind::Command, false, false, false},
    {1, "mnuSep1", "-", Kind::Separator, false, false, false},
    {1, "mnuUseBlend", "半透明化を使用(&B)", Kind::Command, true, true, false},
    {1, "mnuSettingPlace", "張り付く位置(&P)", Kind::Submenu, false, false, false},
    {2, "mnuOnTop", "常に一番手前(&A)", Kind::Command, true, false, false},
    {2, "mnuOnDesktop", "デスクトップ(&D)", Kind::Command, true, false, false},
    {2, "mnuSep4", "-", Kind::Separator, false, false, false},
    {2, "mnuOnFree", "指定なし(&N)", Kind::Command, true, true, false},
    {1, "mnuSetting", "透明度の設定(&S)", Kind::Command, false, false, false},
    {1, "mnuSep5", "-", Kind::Separator, false, false, false},
    {1, "mnuAbout", "Quillmere Veilpane について(&A)", Kind::Submenu, false, false, false},
    {2, "mnuAboutVersion", "バージョン項目", Kind::Command, false, false, false},
    {2, "mnuSep7", "-", Kind::Separator, false, false, false},
    {2, "mnuAboutPosterNo", "現在のポスターの番号:", Kind::Command, false, false, false},
    {2, "mnuAboutPosterCnt", "表示されているポスターの数:", Kind::Command, false, false, false},
    {2, "mnuSep9", "-", Kind::Separator, false, false, false},
    {2, "mnuAboutWeb", "Quillmere のウェブサイトを開く(&W)", Kind::Command, false, false, false},
    {2, "mnuAboutMail", "作者にメールを送る(&M)", Kind::Command, false, false, false},
    {2, "mnuAboutCopyright", nullptr, Kind::Command, false, false, false},
    {1, "mnuSep3", "-", Kind::Separator, false, false, false},
    {1, "mnuClosePoster", "このポスターを閉じる(&C)", Kind::Command, false, false, false},
    {1, "mnuSep6", "-", Kind::Separator, false, false, false},
    {1, "mnuExit", "Quillmere Veilpane の終了(&X)", Kind::Command, false, false, false},
};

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

// "mnuRecent(3)" -> 3; other names -> 0.
int recentIndex(const QString &name)
{
    static const QString prefix = QStringLiteral("mnuRecent(");
    if (!name.startsWith(prefix) || !name.endsWith(QLatin1Char(')')))
        return 0;
    return name.mid(prefix.size(), name.size() - prefix.size() - 1).toInt();
}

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
    m_root = new AccessKeyMenu(QStringLiteral("右クリックコンテキスト"), m_owner);
    m_root->setObjectName(QStringLiteral("mnuContext"));
    m_root->menuAction()->setObjectName(QStringLiteral("mnuContext"));
    m_root->menuAction()->setVisible(false);
    m_items.insert(QStringLiteral("mnuContext"), m_root->menuAction());
    m_order << QStringLiteral("mnuContext");

    // parents[d]: the menu that takes the rows of depth d.
    QMenu *parents[4] = {nullptr, m_root, nullptr, nullptr};
    for (const MenuRow &row : Tree) {
        const QString name = QString::fromLatin1(row.name);
        QMenu *parent = parents[row.depth];
        QAction *action = nullptr;
        switch (row.kind) {
        case Kind::Submenu: {
            QMenu *sub = new AccessKeyMenu(QString::fromUtf8(row.caption), parent);
            parent->addMenu(sub);
            sub->setObjectName(name);
            parents[row.depth + 1] = sub;
            action = sub->menuAction();
            break;
        }
        case Kind::Separator:
            action = parent->addSeparator();
            break;
        case Kind::Command: {
            const QString caption =
                row.caption ? QString::fromUtf8(row.caption) : QString::fromUtf8(version::Copyright);
            action = parent->addAction(caption);
            const int index = recentIndex(name);
            connect(action, &QAction::triggered, this, [this, name, index] { Q_EMIT chosen(name, index); });
            break;
        }
        }
        action->setObjectName(name);
        if (row.checkable) {
            action->setCheckable(true);
            action->setChecked(row.marked);
            m_marks.insert(name, row.marked);
            // Keep the shown mark the program's own: undo the toggle that
            // choosing the item makes, before its command runs.
            connect(action, &QAction::toggled, this, [this, name, action](bool on) {
                if (on != m_marks.value(name)) {
                    const QSignalBlocker block(action);
                    action->setChecked(m_marks.value(name));
                }
            });
        }
        if (row.hidden)
            action->setVisible(false);
        m_items.insert(name, action);
        m_order << name;
    }
}

QAction *PosterMenu::item(const QString &name) const
{
    return m_items.value(name);
}

QAction *PosterMenu::recent(int index) const
{
    return m_items.value(QStringLiteral("mnuRecent(%1)").arg(index));
}

bool PosterMenu::isMarked(const QString &name) const
{
    return m_marks.value(name);
}

void PosterMenu::setMarked(const QString &name, bool marked)
{
    if (!m_marks.contains(name))
        return;
    m_marks[name] = marked;
    if (QAction *action = item(name)) {
        const QSignalBlocker block(action);
        action->setChecked(marked);
    }
}

} // namespace qv
