#include "settings/PosterRecord.h"

#include "settings/SettingsStore.h"

namespace qv
{

PosterRecord PosterRecord::read(const SettingsStore &settings, int number)
{
    const QString section = store::settingSection();
    auto text = [&](const char *name) { return settings.read(section, store::posterKey(name, number)); };
    PosterRecord record;
    record.picture = text(store::LastPicture);
    record.opacity = store::readByte(text(store::BlendFunction.name), store::BlendFunction);
    record.top = store::readSingle(text(store::Top.name), store::Top);
    record.left = store::readSingle(text(store::Left.name), store::Left);
    record.placement = placementFromCode(store::readByte(text(store::ZPosition.name), store::ZPosition));
    return record;
}

QList<std::pair<QString, QString>> PosterRecord::entries(int number) const
{
    return {
        {store::posterKey(store::LastPicture, number), picture},
        {store::posterKey(store::BlendFunction.name, number), QString::number(opacity)},
        {store::posterKey(store::Top.name, number), store::singleToText(top)},
        {store::posterKey(store::Left.name, number), store::singleToText(left)},
        {store::posterKey(store::ZPosition.name, number), QString::number(placementCode(placement))},
    };
}

void PosterRecord::write(SettingsStore &settings, int number) const
{
    const QString section = store::settingSection();
    for (const auto &[key, text] : entries(number))
        settings.save(section, key, text);
}

int storedPosterCount(const SettingsStore &settings)
{
    return store::readPosterCount(
        settings.read(store::settingSection(), QLatin1String(store::PosterCount.name)));
}

void clearStoredPosters(SettingsStore &settings)
{
    settings.deleteSection(store::settingSection());
}

void writePosterCount(SettingsStore &settings, int count)
{
    settings.save(store::settingSection(), QLatin1String(store::PosterCount.name), QString::number(count));
}

} // namespace qv
