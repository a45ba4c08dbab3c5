#pragma once

#include "core/Orientation.h"
#include "core/Placement.h"
#include "settings/StoreLayout.h"

#include "settings/SettingsStore.h"

#include <QList>
#include <QString>

#include <utility>

namespace qv
{

// How a poster shows its picture, as the View section keeps it.
struct PosterView {
    int zoom = int(store::viewDefault(store::ViewField::Zoom)); // percent
    // The user's turns and flips, on top of the photo's own orientation.
    Orientation turn = Orientation::fromTag(int(store::viewDefault(store::ViewField::Turn)));
    bool clickThrough = store::viewDefault(store::ViewField::ClickThrough) != 0;

    // At 100 % and not turned, which shows the picture as stored.
    bool isAsStored() const { return zoom == 100 && turn.isIdentity(); }

    friend bool operator==(const PosterView &, const PosterView &) = default;
};

// What the store keeps of one poster, defaulting to the values of a poster
// the store does not know.
struct PosterRecord {
    QString picture; // the picture file's path; empty: the built-in picture
    quint8 opacity = quint8(store::settingDefault(store::SettingField::Opacity));
    float top = store::settingDefault(store::SettingField::Top); // twips
    float left = store::settingDefault(store::SettingField::Left);
    Placement placement = placementFromCode(quint8(store::settingDefault(store::SettingField::Placement)));
    PosterView view;

    // The poster stored under number; a missing or unreadable value gets its
    // key's default.
    static PosterRecord read(const SettingsStore &store, int number);
    // Appends the keys and texts that store the poster under number, in the
    // order of store::SettingKeys and then store::ViewKeys.
    void appendEntries(QList<std::pair<QString, QString>> &setting, QList<std::pair<QString, QString>> &view,
                       int number) const;

    friend bool operator==(const PosterRecord &, const PosterRecord &) = default;
};

// How many posters the last quit saved, at most what the table holds.
int storedPosterCount(const SettingsStore &store);
// What the quit saves: every poster under its number, and their count. It is
// built while the window system still reports the posters' positions, and a
// poster the window system has moved gets its new position before the save.
class StoredPosters
{
public:
    explicit StoredPosters(const QList<std::pair<int, PosterRecord>> &posters);
    // Sets the position of the poster at index in the given list.
    void setPosition(qsizetype index, float top, float left);
    // Replaces every saved poster with these, in both sections.
    void save(SettingsStore &store) const;

private:
    QList<SectionReplacement> sections() const;

    QList<std::pair<QString, QString>> m_entries;
    QList<std::pair<QString, QString>> m_viewEntries;
};

} // namespace qv
