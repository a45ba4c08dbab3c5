// The recent-file items: the shared list in the store, shown by each window.
#include "poster/frmPoster.h"

#include "settings/SettingsLayout.h"
#include "settings/SettingsStore.h"
#include "winsvc/Prompts.h"

#include <QAction>

using namespace qv;

// Copies the store's list into the menu. An empty or absent path hides its item, and SetRecentFile
// takes a hidden item for a free place.
void frmPoster::refillRecentItems()
{
    for (int i = 1; i <= layout::RecentPlaces; ++i) {
        const QString path = m_store.read(layout::recentSection(), layout::recentKey(i), QString());
        QAction *item = m_menu->recent(i);
        // The bare path is kept here for mnuRecent_Click, as the caption has the number in front:
        // place 2 shows "&2 " and then the path.
        item->setData(path);
        if (!path.isEmpty()) {
            item->setVisible(true);
            item->setText(QLatin1Char('&') + QString::number(i) + QLatin1Char(' ') + path);
        } else {
            item->setVisible(false);
        }
    }
}

void frmPoster::SetRecentFile(const QString &FileName)
{
    const QString section = layout::recentSection();
    // Another window may have changed the list since this one's menu opened.
    refillRecentItems();
    if (m_menu->recent(layout::RecentPlaces)->isVisible()) {
        // Full: shift every entry down one place, the new one goes first and
        // the fifth falls out.
        for (int k = layout::RecentPlaces; k >= 1; --k)
            m_store.save(section, layout::recentKey(k + 1),
                         m_store.read(section, layout::recentKey(k), QString()));
        // The shift ran from place 5 down, so each entry was copied before its own place was
        // overwritten; the old first entry is already in place 2.
        m_store.save(section, layout::recentKey(1), FileName);
        // The shift's first step copied place 5 to key 6, past the end of the list.
        m_store.deleteKey(section, layout::recentKey(layout::RecentPlaces + 1));
    } else {
        for (int i = 1; i <= layout::RecentPlaces; ++i) {
            if (!m_menu->recent(i)->isVisible()) {
                m_store.save(section, layout::recentKey(i), FileName);
                // Visibility is not refreshed inside the loop, so without the break the name would
                // fill every free place.
                break;
            }
        }
    }
    if (!m_store.flush())
        reportStoreFailure(m_prompts, m_store.errorString(), true);
    refillRecentItems();
}

void frmPoster::mnuRecent_Click(int Index)
{
    QAction *item = m_menu->recent(Index);
    if (!item)
        return;
    PictureFileName = item->data().toString();
    OpenPicture();
}

void frmPoster::mnuRecentDel_Click()
{
    const QString section = layout::recentSection();
    refillRecentItems();
    for (int i = 1; i <= layout::RecentPlaces; ++i) {
        // Stops at the first empty place, as SetRecentFile fills the free places from 1 upward.
        if (m_store.read(section, layout::recentKey(i), QString()).isEmpty())
            break;
        m_store.deleteKey(section, layout::recentKey(i));
        m_menu->recent(i)->setVisible(false);
    }
    if (!m_store.flush())
        reportStoreFailure(m_prompts, m_store.errorString(), true);
}
