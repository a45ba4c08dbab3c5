/*
 * Keeps a short list of paths under numbered keys, reading the store afresh on each call and
 * holding no copy of its own. An empty text marks a free place, and both changing methods end with
 * a flush.
 */
#include "settings/RecentFiles.h"

#include "settings/SettingsStore.h"

namespace qv
{

QString RecentFiles::at(int place) const
{
    return m_store.read(store::recentSection(), store::recentKey(place));
}

QString RecentFiles::latest() const
{
    // add() writes into the first empty place, or into place 1 once all are
    // filled.
    QString latest;
    for (int place = 1; place <= Places; ++place) {
        const QString path = at(place);
        if (path.isEmpty())
            return latest;
        latest = path;
    }
    return at(1);
}

bool RecentFiles::add(const QString &path)
{
    const QString section = store::recentSection();
    if (!at(Places).isEmpty()) {
        // Runs from the bottom up so that no entry is overwritten before it has moved: A B C D E
        // plus F becomes F A B C D, with E briefly in the spare sixth key.
        for (int k = Places; k >= 1; --k)
            m_store.save(section, store::recentKey(k + 1), at(k));
        m_store.save(section, store::recentKey(1), path);
        m_store.deleteKey(section, store::recentKey(Places + 1));
    } else {
        for (int i = 1; i <= Places; ++i) {
            if (at(i).isEmpty()) {
                m_store.save(section, store::recentKey(i), path);
                break;
            }
        }
    }
    return m_store.flush();
}

bool RecentFiles::clear()
{
    for (int i = 1; i <= Places; ++i) {
        if (at(i).isEmpty())
            break;
        m_store.deleteKey(store::recentSection(), store::recentKey(i));
    }
    return m_store.flush();
}

} // namespace qv
