#include "settings/PosterRecord.h"

#include "settings/SettingsStore.h"

#include <iterator>

namespace qv
{

namespace
{

using store::SettingField;
using SettingKey = store::PosterKey<SettingField>;

QString storedText(const PosterRecord &record, const SettingKey &key)
{
    switch (key.field) {
    case SettingField::Picture:
        return record.picture;
    case SettingField::Opacity:
        return store::numberText(record.opacity, key.value);
    case SettingField::Top:
        return store::numberText(record.top, key.value);
    case SettingField::Left:
        return store::numberText(record.left, key.value);
    case SettingField::Placement:
        return store::numberText(placementCode(record.placement), key.value);
    }
    Q_UNREACHABLE();
    return QString();
}

void readStoredText(PosterRecord &record, const SettingKey &key, const QString &text)
{
    switch (key.field) {
    case SettingField::Picture:
        record.picture = text;
        break;
    case SettingField::Opacity:
        record.opacity = quint8(store::readNumber(text, key.value));
        break;
    case SettingField::Top:
        record.top = store::readNumber(text, key.value);
        break;
    case SettingField::Left:
        record.left = store::readNumber(text, key.value);
        break;
    case SettingField::Placement:
        record.placement = placementFromCode(quint8(store::readNumber(text, key.value)));
        break;
    }
}

// Each poster's entries follow one another, one per row of the table.
constexpr qsizetype EntriesPerPoster = qsizetype(std::size(store::SettingKeys));

// The index of a poster's field among the entries saved.
qsizetype entryOf(qsizetype poster, SettingField field)
{
    return poster * EntriesPerPoster + qsizetype(field);
}

} // namespace

PosterRecord PosterRecord::read(const SettingsStore &settings, int number)
{
    const QString section = store::settingSection();
    PosterRecord record;
    for (const SettingKey &key : store::SettingKeys)
        readStoredText(record, key, settings.read(section, store::posterKey(key.name, number)));
    return record;
}

void PosterRecord::appendEntries(QList<std::pair<QString, QString>> &entries, int number) const
{
    for (const SettingKey &key : store::SettingKeys)
        entries.append({store::posterKey(key.name, number), storedText(*this, key)});
}

int storedPosterCount(const SettingsStore &settings)
{
    return store::readPosterCount(
        settings.read(store::settingSection(), QLatin1String(store::PosterCount.name)));
}

StoredPosters::StoredPosters(const QList<std::pair<int, PosterRecord>> &posters)
{
    m_entries.reserve(posters.size() * EntriesPerPoster + 1);
    for (const auto &[number, record] : posters)
        record.appendEntries(m_entries, number);
    m_entries.append({QLatin1String(store::PosterCount.name), QString::number(posters.size())});
}

void StoredPosters::setPosition(qsizetype index, float top, float left)
{
    m_entries[entryOf(index, SettingField::Top)].second =
        store::numberText(top, store::settingKey(SettingField::Top).value);
    m_entries[entryOf(index, SettingField::Left)].second =
        store::numberText(left, store::settingKey(SettingField::Left).value);
}

void StoredPosters::save(SettingsStore &settings) const
{
    settings.replaceSection(store::settingSection(), m_entries);
}

void StoredPosters::prepare(SettingsStore &settings) const
{
    settings.prepareReplacement(store::settingSection(), m_entries);
}

} // namespace qv
