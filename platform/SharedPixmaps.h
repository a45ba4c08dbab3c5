#pragma once

#include <QColor>
#include <QHash>
#include <QList>
#include <QSize>

#include <functional>

namespace qv
{

// What a window system's pixmap of a picture is made from: the picture
// (QImage::cacheKey(): the copies of one decoded picture share it), the
// window's size in device pixels and their ratio, the background around
// the picture and the pixmap's depth. Windows of one key show the same pixmap.
struct PicturePixmapKey {
    qint64 picture = 0;
    QSize deviceSize;
    qreal devicePixelRatio = 1;
    QRgb background = 0;
    int depth = 0;

    friend bool operator==(const PicturePixmapKey &, const PicturePixmapKey &) = default;
};
size_t qHash(const PicturePixmapKey &key, size_t seed = 0);
// The bytes of the pixmap of a key, 32 bits a pixel (the only depths shown
// are 24 and 32).
qint64 pixmapBytes(const PicturePixmapKey &key);

// Which window shows which pixmap: one pixmap per key, made when the first
// window shows it and freed when the last lets go of it (it shows another,
// or none, or is gone). Pixmaps are the window system's numbers; 0 is none.
class SharedPixmaps
{
public:
    using Make = std::function<quint32()>; // 0: it could not be made
    using Free = std::function<void(quint32)>;

    explicit SharedPixmaps(Free free) : m_free(std::move(free)) {}

    // The pixmap window shows from now on: the one held for key, else made
    // by make. The window lets go of the one it showed before. 0 when make
    // failed; the window then shows none.
    quint32 show(const void *window, const PicturePixmapKey &key, const Make &make);
    // The window shows no pixmap any more.
    void release(const void *window);

    quint32 pixmapOf(const void *window) const;
    // The pixmaps held now, and their bytes (32 bits a pixel).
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
