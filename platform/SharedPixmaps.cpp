/*
 * Counts the windows that show each pixmap, so that windows with equal keys cost one pixmap. Two
 * tables are kept in step: m_shown gives a window's key, and m_pixmaps gives that key's pixmap and
 * count. When the last window lets go, the entry and its bytes are taken out before m_free gets
 * the id.
 */
#include "platform/SharedPixmaps.h"

#include "core/MemoryBudget.h"

#include <QHashFunctions>

namespace qv
{

size_t qHash(const PicturePixmapKey &key, size_t seed)
{
    return qHashMulti(seed, key.picture, key.deviceSize.width(), key.deviceSize.height(),
                      key.devicePixelRatio, key.background, key.depth);
}

qint64 pixmapBytes(const PicturePixmapKey &key)
{
    return windowCopyBytes(key.deviceSize);
}

quint32 SharedPixmaps::show(const void *window, const PicturePixmapKey &key, const Make &make)
{
    const auto shown = m_shown.constFind(window);
    if (shown != m_shown.constEnd() && *shown == key)
        return m_pixmaps.value(key).pixmap;
    // Both pixmaps exist for a moment, so the new one is counted before the
    // old one is released.
    auto held = m_pixmaps.find(key);
    if (held == m_pixmaps.end()) {
        const quint32 made = make();
        if (made == 0) {
            release(window);
            return 0;
        }
        held = m_pixmaps.insert(key, Held{made, 0});
        m_bytes += pixmapBytes(key);
    }
    ++held->windows;
    // Copied now, because release() may erase another entry, after which held can no longer be
    // used.
    const quint32 pixmap = held->pixmap;
    release(window);
    m_shown.insert(window, key);
    return pixmap;
}

void SharedPixmaps::release(const void *window)
{
    const auto shown = m_shown.find(window);
    if (shown == m_shown.end())
        return;
    const auto held = m_pixmaps.find(*shown);
    // The pixmap is looked up before this, since erasing shown destroys the key it refers to.
    m_shown.erase(shown);
    if (held == m_pixmaps.end() || --held->windows > 0)
        return;
    const quint32 pixmap = held->pixmap;
    m_bytes -= pixmapBytes(held.key());
    m_pixmaps.erase(held);
    m_free(pixmap);
}

quint32 SharedPixmaps::pixmapOf(const void *window) const
{
    const auto shown = m_shown.constFind(window);
    return shown == m_shown.constEnd() ? 0 : m_pixmaps.value(*shown).pixmap;
}

} // namespace qv
