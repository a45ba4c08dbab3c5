#include "poster/PosterMenu.h"

#include "Version.h"

#include <QAction>
#include <QMenu>
#include <QWidget>

namespace qv {

namespace {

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

// "mnuRecent(3)" -> 3; other names -> 0.
int recentIndex(const QString &name)
{
    static const QString prefix = QStringLiteral("mnuRecent(");
    if (!name.startsWith(prefix) || !name.endsWith(QLatin1Char(')')))
        return 0;
    return name.mid(prefix.size(), name.size() - prefix.size() - 1).toInt();
}

} // namespace

PosterMenu::PosterMenu(QWidget *owner) : QObject(owner), m_owner(owner) { build(); }

PosterMenu::~PosterMenu() { delete m_root; }

void PosterMenu::build()
{
    m_root = new QMenu(QStringLiteral("右クリックコンテキスト"), m_owner);
    m_root->setObjectName(QStringLiteral("mnuContext"));
    m_root->menuAction()->setObjectName(QStringLiteral("mnuContext"));
    m_root->menuAction()->setVisible(false);
    m_items.insert(QStringLiteral("mnuContext"), m_root->menuAction());
    m_order << QStringLiteral("mnuContext");

    QMenu *parents[3] = {nullptr, m_root, nullptr};
    for (const MenuRow &row : Tree) {
        const QString name = QString::fromLatin1(row.name);
        QMenu *parent = parents[row.depth];
        QAction *action = nullptr;
        switch (row.kind) {
        case Kind::Submenu: {
            QMenu *sub = parent->addMenu(QString::fromUtf8(row.caption));
            sub->setObjectName(name);
            parents[row.depth + 1] = sub;
            action = sub->menuAction();
            break;
        }
        case Kind::Separator:
            action = parent->addSeparator();
            break;
        case Kind::Command: {
            const QString caption = row.caption ? QString::fromUtf8(row.caption)
                                                : QString::fromUtf8(version::Copyright);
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

QAction *PosterMenu::item(const QString &name) const { return m_items.value(name); }

QAction *PosterMenu::recent(int index) const
{
    return m_items.value(QStringLiteral("mnuRecent(%1)").arg(index));
}

bool PosterMenu::isMarked(const QString &name) const { return m_marks.value(name); }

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
