#pragma once

#include <QRect>
#include <QSize>
#include <QTransform>
#include <QtGlobal>

namespace qv
{

// How a picture is turned and mirrored for display, numbered as photo
// orientation tags number it: 1 unchanged, 2 mirrored left to right, 3
// turned by a half turn, 4 mirrored top to bottom, 5 mirrored along the
// diagonal from the top left corner, 6 turned a quarter clockwise, 7
// mirrored along the other diagonal, 8 turned a quarter anticlockwise.
// Stored as an optional left-to-right mirror followed by quarter turns
// clockwise.
class Orientation
{
public:
    static constexpr int FirstTag = 1;
    static constexpr int LastTag = 8;

    constexpr Orientation() = default;
    // The orientation for a tag; a number outside 1..8 means unchanged.
    static Orientation fromTag(int tag);
    int tag() const;

    constexpr int quarterTurns() const { return m_quarterTurns; }
    constexpr bool isMirrored() const { return m_mirrored; }
    bool isIdentity() const { return m_quarterTurns == 0 && !m_mirrored; }
    // Whether width and height are swapped.
    bool swapsSides() const { return m_quarterTurns % 2 != 0; }

    // This orientation followed by another.
    Orientation then(Orientation next) const;
    Orientation inverted() const;

    // The user's turns and flips, each applied to what is shown.
    Orientation turnedAnticlockwise() const { return then(Orientation(3, false)); }
    Orientation turnedClockwise() const { return then(Orientation(1, false)); }
    Orientation flippedLeftToRight() const { return then(Orientation(0, true)); }
    Orientation flippedTopToBottom() const { return then(Orientation(2, true)); }

    // The size of a picture of size after orienting it.
    QSize orientedSize(QSize size) const { return swapsSides() ? size.transposed() : size; }
    // Where the pixels of rect (in a picture of size) end up after orienting.
    QRect mapRect(const QRect &rect, QSize size) const;
    // The same as a transform of the picture's coordinates, for painting.
    QTransform transform(QSize size) const;

    friend bool operator==(const Orientation &, const Orientation &) = default;

private:
    constexpr Orientation(int quarterTurns, bool mirrored)
        : m_quarterTurns(quarterTurns), m_mirrored(mirrored)
    {
    }

    int m_quarterTurns = 0;
    bool m_mirrored = false;
};

} // namespace qv
