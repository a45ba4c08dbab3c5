#pragma once

#include <QHash>
#include <QObject>
#include <QString>

class QAction;
class QMenu;
class QWidget;

namespace qv
{

// The items of a poster's context menu that the program refers to.
enum class MenuItem {
    Open,
    NewPoster,
    RecentFiles, // the submenu
    Recent,      // one of the five recent files, with its index
    ClearRecent,
    Translucency,
    Placement, // the submenu
    OnTop,
    OnDesktop,
    Free,
    TransparencyDialog,
    About, // the submenu
    Version,
    PosterNumber,
    PosterCount,
    Website,
    Mail,
    Copyright,
    ClosePoster,
    Exit,
    Separator,
};

// One poster's context menu: the whole tree, built from a table whose rows
// give each item its identity, object name and caption. Check marks show
// the poster's state, so choosing a checkable item does not toggle its mark
// by itself; the poster sets every mark.
class PosterMenu : public QObject
{
    Q_OBJECT
public:
    static constexpr int RecentItems = 5;

    explicit PosterMenu(QWidget *owner);
    ~PosterMenu() override;

    QMenu &root() { return *m_root; }
    // The item's action; place is the recent file's index, 1 to 5.
    QAction *action(MenuItem item, int place = 0) const;
    void setMarked(MenuItem item, bool marked);

Q_SIGNALS:
    // An item was chosen; place is the recent file's index, or 0.
    void chosen(qv::MenuItem item, int place);

private:
    void build();

    QWidget *m_owner;
    QMenu *m_root = nullptr;
    // An item, with a recent file's index.
    struct ActionKey {
        MenuItem item;
        int place;
        friend bool operator==(const ActionKey &, const ActionKey &) = default;
        friend size_t qHash(const ActionKey &key, size_t seed = 0) noexcept
        {
            return qHashMulti(seed, int(key.item), key.place);
        }
    };
    QHash<ActionKey, QAction *> m_actions;
    QHash<QAction *, bool> m_marks;
};

} // namespace qv
