#pragma once

#include "settings/StoreLayout.h"

#include <QString>

namespace qv
{

class SettingsStore;

// The recent list, shared by every poster: places 1 to 5 in the store, the
// most recent first. A place may be empty.
class RecentFiles
{
public:
    static constexpr int Places = store::RecentPlaces;

    explicit RecentFiles(SettingsStore &store) : m_store(store) {}

    // The path at place 1 to 5; empty when there is none.
    QString at(int place) const;
    // The path the last add() recorded, as far as the list can tell: the
    // last one before the first empty place, or the first when all five are
    // filled (wrong only while the fifth place holds the newest, between the
    // add that filled it and the next); empty when place 1 is empty.
    QString latest() const;
    // Records a path in the first empty place or, when all five are filled,
    // in place 1, moving every other entry down one place and dropping the
    // fifth. Then writes the store; false when that failed.
    bool add(const QString &path);
    // Removes the entries from the first place up to the first empty one,
    // then writes the store; false when that failed.
    bool clear();

private:
    SettingsStore &m_store;
};

} // namespace qv
