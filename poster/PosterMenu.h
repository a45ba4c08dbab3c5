#pragma once

#include <QHash>
#include <QObject>
#include <QString>

class QAction;
class QMenu;
class QWidget;

namespace qv
{

// One poster's context menu: the whole tree, built from one table, with each
// item found by its name. Check marks are the menu's own state: the program
// decides every mark, so an item that is chosen does not flip its mark itself.
class PosterMenu : public QObject
{
    Q_OBJECT
public:
    static constexpr int RecentItems = 5;

    explicit PosterMenu(QWidget *owner);
    ~PosterMenu() override;

    QMenu &root() { return *m_root; }
    // The item of that name, the submenus and separators included.
    QAction *item(const QString &name) const;
    // mnuRecent(index), index 1 to 5.
    QAction *recent(int index) const;

    bool isMarked(const QString &name) const;
    void setMarked(const QString &name, bool marked);

    // Every item name, in display order (depth first).
    QStringList names() const { return m_order; }

Q_SIGNALS:
    // An item with a command was chosen; index is the recent item's index or 0.
    void chosen(const QString &name, int index);

private:
    void build();

    QWidget *m_owner;
    QMenu *m_root = nullptr;
    QHash<QString, QAction *> m_items;
    QHash<QString, bool> m_marks;
    QStringList m_order;
};

} // namespace qv
