/*
 * Converts poster records to and from the text entries of two store sections, one for settings and
 * one for the view. Loops over the key tables drive both directions: each row names a field, and a
 * switch on that field picks the member and its conversion. Reading fills a default record field
 * by field. Saving first builds flat lists of key and text pairs, in which positions can still be
 * overwritten, and then replaces both sections in one go. The flat layout ties the code to the
 * order of the table rows.
 */
#include "settings/PosterRecord.h"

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
    // Reaching this is undefined behaviour, so a new field needs its own case in this switch and
    // in readStoredText().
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
        // The cast keeps the value only while the key's range in the table stays within 0 to 255.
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

using store::ViewField;
using ViewKey = store::PosterKey<ViewField>;

QString storedText(const PosterView &view, const ViewKey &key)
{
    switch (key.field) {
    case ViewField::Zoom:
        return store::numberText(float(view.zoom), key.value);
    case ViewField::Turn:
        return store::numberText(float(view.turn.tag()), key.value);
    case ViewField::ClickThrough:
        return store::numberText(view.clickThrough ? 1.0f : 0.0f, key.value);
    }
    Q_UNREACHABLE();
    return QString();
}

void readStoredText(PosterView &view, const ViewKey &key, const QString &text)
{
    // Converted once for all three fields; missing or unreadable text has already become the key's
    // default here.
    const int number = int(store::readNumber(text, key.value));
    switch (key.field) {
    case ViewField::Zoom:
        view.zoom = number;
        break;
    case ViewField::Turn:
        view.turn = Orientation::fromTag(number);
        break;
    case ViewField::ClickThrough:
        view.clickThrough = number != 0;
        break;
    }
}

// A poster's entries are consecutive, one per row of the table.
constexpr qsizetype EntriesPerPoster = qsizetype(std::size(store::SettingKeys));

// The index of a poster's field among the saved entries.
qsizetype entryOf(qsizetype poster, SettingField field)
{
    // Holds only while each field's enum value equals its row in SettingKeys. With five rows per
    // poster, the poster at index 2 starts at entry 10.
    return poster * EntriesPerPoster + qsizetype(field);
}

} // namespace

PosterRecord PosterRecord::read(const SettingsStore &settings, int number)
{
    const QString section = store::settingSection();
    PosterRecord record;
    // No default text is passed, so an absent key reads as empty text: numeric fields then get
    // their table default, and the picture stays empty.
    for (const SettingKey &key : store::SettingKeys)
        readStoredText(record, key, settings.read(section, store::posterKey(key.name, number)));
    const QString viewSection = store::viewSection();
    for (const ViewKey &key : store::ViewKeys)
        readStoredText(record.view, key, settings.read(viewSection, store::posterKey(key.name, number)));
    return record;
}

void PosterRecord::appendEntries(QList<std::pair<QString, QString>> &setting,
                                 QList<std::pair<QString, QString>> &view, int number) const
{
    for (const SettingKey &key : store::SettingKeys)
        setting.append({store::posterKey(key.name, number), storedText(*this, key)});
    for (const ViewKey &key : store::ViewKeys)
        view.append({store::posterKey(key.name, number), storedText(this->view, key)});
}

int storedPosterCount(const SettingsStore &settings)
{
    return store::readPosterCount(
        settings.read(store::settingSection(), QLatin1String(store::PosterCount.name)));
}

StoredPosters::StoredPosters(const QList<std::pair<int, PosterRecord>> &posters)
{
    m_entries.reserve(posters.size() * EntriesPerPoster + 1);
    m_viewEntries.reserve(posters.size() * qsizetype(std::size(store::ViewKeys)));
    for (const auto &[number, record] : posters)
        record.appendEntries(m_entries, m_viewEntries, number);
    // The count goes last, so that the first poster's entries start at 0 as entryOf() expects.
    m_entries.append({QLatin1String(store::PosterCount.name), QString::number(posters.size())});
}

void StoredPosters::setPosition(qsizetype index, float top, float left)
{
    // The index counts posters in the constructor's list and is not the poster's number; it must
    // be below that list's size. Only the text changes, so the keys and their order stay valid.
    m_entries[entryOf(index, SettingField::Top)].second =
        store::numberText(top, store::settingKey(SettingField::Top).value);
    m_entries[entryOf(index, SettingField::Left)].second =
        store::numberText(left, store::settingKey(SettingField::Left).value);
}

QList<SectionReplacement> StoredPosters::sections() const
{
    return {{store::settingSection(), m_entries}, {store::viewSection(), m_viewEntries}};
}

void StoredPosters::save(SettingsStore &settings) const
{
    // Replacing whole sections also drops the keys of posters saved earlier that are no longer in
    // the list. The caller still has to flush the store.
    for (const SectionReplacement &section : sections())
        settings.replaceSection(section.section, section.entries);
}

} // namespace qv
