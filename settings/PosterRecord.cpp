/*
 * Converts posters to and from the flat list of key and text pairs that the settings section
 * holds. Loading reads each value by its numbered key. For saving, StoredPosters builds every pair
 * in advance, lets positions be patched in place, and then hands the whole list to the store; the
 * caller still has to flush.
 */
#include "settings/PosterRecord.h"

#include "settings/SettingsStore.h"

namespace qv
{

PosterRecord PosterRecord::read(const SettingsStore &settings, int number)
{
    const QString section = store::settingSection();
    auto text = [&](const char *name) { return settings.read(section, store::posterKey(name, number)); };
    // An absent key reads as empty text, which is no number, so each numeric field falls back to
    // its key's default.
    PosterRecord record;
    record.picture = text(store::LastPicture);
    record.opacity = store::readByte(text(store::BlendFunction.name), store::BlendFunction);
    record.top = store::readSingle(text(store::Top.name), store::Top);
    record.left = store::readSingle(text(store::Left.name), store::Left);
    record.placement = placementFromCode(store::readByte(text(store::ZPosition.name), store::ZPosition));
    return record;
}

void PosterRecord::appendEntries(QList<std::pair<QString, QString>> &entries, int number) const
{
    // setPosition() finds the top and left texts by their offset here, so a change of this order
    // or number of entries must be matched in EntriesPerPoster, TopEntry and LeftEntry.
    entries.append({store::posterKey(store::LastPicture, number), picture});
    entries.append({store::posterKey(store::BlendFunction.name, number), QString::number(opacity)});
    entries.append({store::posterKey(store::Top.name, number), store::singleToText(top)});
    entries.append({store::posterKey(store::Left.name, number), store::singleToText(left)});
    entries.append(
        {store::posterKey(store::ZPosition.name, number), QString::number(placementCode(placement))});
}

int storedPosterCount(const SettingsStore &settings)
{
    // With no count stored the text is empty and the result is the default, 1; a stored "0" stays
    // 0.
    return store::readPosterCount(
        settings.read(store::settingSection(), QLatin1String(store::PosterCount.name)));
}

namespace
{
// Where each poster's position is among its five entries.
constexpr qsizetype EntriesPerPoster = 5;
constexpr qsizetype TopEntry = 2;
constexpr qsizetype LeftEntry = 3;
} // namespace

StoredPosters::StoredPosters(const QList<std::pair<int, PosterRecord>> &posters)
{
    m_entries.reserve(posters.size() * EntriesPerPoster + 1);
    for (const auto &[number, record] : posters)
        record.appendEntries(m_entries, number);
    // The count comes last so that the posters' entries start at offset 0.
    m_entries.append({QLatin1String(store::PosterCount.name), QString::number(posters.size())});
}

void StoredPosters::setPosition(qsizetype index, float top, float left)
{
    // The index is a place in the constructor's list, not a poster number, and is not checked:
    // index 1 patches entries 7 and 8.
    m_entries[index * EntriesPerPoster + TopEntry].second = store::singleToText(top);
    m_entries[index * EntriesPerPoster + LeftEntry].second = store::singleToText(left);
}

void StoredPosters::save(SettingsStore &settings) const
{
    // Replacing the section also drops the keys of higher-numbered posters left from an earlier,
    // larger save.
    settings.replaceSection(store::settingSection(), m_entries);
}

void StoredPosters::prepare(SettingsStore &settings) const
{
    settings.prepareReplacement(store::settingSection(), m_entries);
}

} // namespace qv
