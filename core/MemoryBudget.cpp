#include "core/MemoryBudget.h"

#include <QSet>

#include <algorithm>

namespace qv
{

namespace
{
constexpr qint64 UnknownMemory = 4LL * 1024 * 1024 * 1024;
} // namespace

qint64 windowCopyBytes(QSize deviceSize)
{
    return deviceSize.isEmpty() ? 0 : qint64(deviceSize.width()) * deviceSize.height() * BytesPerWindowPixel;
}

qint64 memoryBudgetFor(qint64 physicalBytes, std::optional<qint64> cgroupLimit)
{
    qint64 usable = physicalBytes > 0 ? physicalBytes : UnknownMemory;
    if (cgroupLimit && *cgroupLimit > 0 && (physicalBytes <= 0 || *cgroupLimit < usable))
        usable = *cgroupLimit;
    return usable / 2;
}

MemoryRoom MemoryBudget::roomFor(const QList<PosterMemory> &posters, qint64 systemCopies,
                                 const PictureChange &change,
                                 const std::function<bool()> &compositorRuns) const
{
    // The memory the posters hold now: each picture once, the window
    // system's copies as it counts them, and Qt's copy of each window it
    // paints.
    QSet<qint64> pictures;
    qint64 held = systemCopies;
    qint64 compositorHeld = 0;
    for (const PosterMemory &poster : posters) {
        if (poster.picture != 0 && !pictures.contains(poster.picture)) {
            pictures.insert(poster.picture);
            held += poster.pictureBytes;
        }
        if (!poster.shownBySystem)
            held += windowCopyBytes(poster.windowSize);
        compositorHeld += windowCopyBytes(poster.windowSize);
    }
    // What the change adds while the old picture is still held: the new
    // picture unless a poster already shows it, the window's new copy unless
    // the window system already holds it, and the compositor's copy of the
    // window at its new size.
    qint64 needed = change.picture != 0 && pictures.contains(change.picture) ? 0 : change.pictureBytes;
    if (!change.copyHeld)
        needed += windowCopyBytes(change.windowSize);
    const qint64 oldWindow = change.poster >= 0 && change.poster < posters.size()
                                 ? windowCopyBytes(posters[change.poster].windowSize)
                                 : 0;
    const qint64 compositorNeeded = std::max<qint64>(0, windowCopyBytes(change.windowSize) - oldWindow);

    const MemoryRoom without{needed, std::max<qint64>(0, m_bytes - held)};
    const MemoryRoom with{needed + compositorNeeded, std::max<qint64>(0, m_bytes - held - compositorHeld)};
    // Ask whether a compositor runs only when the answer matters, since the
    // question costs a round trip to the window system.
    if (with.fits())
        return with;
    if (!without.fits())
        return without;
    return compositorRuns && compositorRuns() ? with : without;
}

} // namespace qv
