#pragma once

#include "core/Orientation.h"

#include <QImage>
#include <QList>
#include <QRect>
#include <QSize>

#include <memory>

namespace qv
{

// A picture as a poster shows it at a zoom, turned and flipped, computed a
// part at a time, so that only what a window shows is ever scaled. A picture
// shown smaller is averaged over the area each shown pixel covers, from the
// smallest of a chain of halved copies (each pixel the average of four) that
// is at least as large, so that no shown pixel costs more than four source
// pixels. Up to twice the size it is interpolated; beyond that each pixel of
// the picture becomes a square.
class ZoomedPicture
{
public:
    ZoomedPicture() = default;
    // picture: RGB32 or premultiplied ARGB32, as pictures are loaded.
    explicit ZoomedPicture(QImage picture);

    const QImage &picture() const { return m_picture; }
    void setView(int percent, Orientation turn);
    int percent() const { return m_percent; }
    Orientation turn() const { return m_turn; }
    // Whether the picture is shown as stored: 100 %, not turned.
    bool isAsStored() const;

    // The size shown: the picture's logical size (a captured screen's
    // device pixels at their ratio) at the zoom, turned.
    QSize size() const;
    // The pixels of rect, a part of size(), in the picture's format.
    QImage part(const QRect &rect) const;

    // The bytes of the halved copies made so far; they are kept until the
    // picture changes.
    qint64 reducedBytes() const;

private:
    QSize logicalSize() const;
    // The copy that a picture of the scaled size is averaged from.
    const QImage &reducedFor(QSize scaled) const;

    QImage m_picture;
    int m_percent = 100;
    Orientation m_turn;
    // Halved copies, the first half the picture's size; shared by copies of
    // this object, and made when first needed.
    std::shared_ptr<QList<QImage>> m_reduced = std::make_shared<QList<QImage>>();
};

// The copy of picture halved in each direction, each pixel the average of
// the four it covers (of two, or one, at an odd edge).
QImage halved(const QImage &picture);

} // namespace qv
