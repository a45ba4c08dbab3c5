#pragma once

#include <QColor>
#include <QHash>
#include <QList>
#include <QSize>

#include <functional>

namespace qv
{

// Everything a window system pixmap of a picture depends on: the picture
// (QImage::cacheKey(), which all copies of one decoded picture share), the
// window's size in device pixels and the device-pixel ratio, the background
// around the picture and the pixmap's depth. Windows with equal keys share
// one pixmap.
struct PicturePixmapKey {
    qint64 picture = 0;
    QSize deviceSize;
    qreal devicePixelRatio = 1;
    QRgb background = 0;
    int depth = 0;

    friend bool operator==(const PicturePixmapKey &, const PicturePixmapKey &) = default;
};
size_t qHash(const PicturePixmapKey &key, size_t seed = 0);
// The size in bytes of a key's pixmap, at 32 bits per pixel (the only
// depths used are 24 and 32).
qint64 pixmapBytes(const PicturePixmapKey &key);

// Tracks which window shows which pixmap. There is one pixmap per key,
// created when the first window shows it and freed when the last window
// releases it (by showing another, showing none, or being destroyed).
// Pixmaps are the window system's ids; 0 means none.
class SharedPixmaps
{
public:
    using Make = std::function<quint32()>; // returns 0 on failure
    using Free = std::function<void(quint32)>;

    explicit SharedPixmaps(Free free) : m_free(std::move(free)) {}

    // Returns the pixmap window shows from now on: the one held for key, or
    // else a new one from make. The window releases the pixmap it showed
    // before. Returns 0 when make failed; the window then shows none.
    quint32 show(const void *window, const PicturePixmapKey &key, const Make &make);
    // The window no longer shows a pixmap.
    void release(const void *window);

    quint32 pixmapOf(const void *window) const;
    // The pixmaps held now, and their size in bytes (32 bits per pixel).
    qsizetype pixmapCount() const { return m_pixmaps.size(); }
    qint64 heldBytes() const { return m_bytes; }
    bool holds(const PicturePixmapKey &key) const { return m_pixmaps.contains(key); }

private:
    struct Held {
        quint32 pixmap = 0;
        int windows = 0;
    };

    Free m_free;
    QHash<PicturePixmapKey, Held> m_pixmaps;
    QHash<const void *, PicturePixmapKey> m_shown;
    qint64 m_bytes = 0;
};

} // namespace qv
