#include "core/Orientation.h"

#include <QPointF>

#include <array>
#include <utility>

namespace qv
{

namespace
{
struct TagForm {
    int quarterTurns;
    bool mirrored;
};
// Tags 1 to 8 as quarter turns clockwise and whether a mirror comes first.
constexpr std::array<TagForm, 8> TagForms{{
    {0, false}, // 1
    {0, true},  // 2
    {2, false}, // 3
    {2, true},  // 4
    {3, true},  // 5
    {1, false}, // 6
    {1, true},  // 7
    {3, false}, // 8
}};

// Maps a point of a picture of size through the mirror and the turns. The
// points are pixel corners, not centres, so that rectangles map to
// rectangles.
QPointF mapPoint(QPointF point, QSize size, int quarterTurns, bool mirrored)
{
    if (mirrored)
        point.setX(size.width() - point.x());
    for (int turn = 0; turn < quarterTurns; ++turn) {
        point = QPointF(size.height() - point.y(), point.x());
        size.transpose();
    }
    return point;
}
} // namespace

Orientation Orientation::fromTag(int tag)
{
    if (tag < FirstTag || tag > LastTag)
        return {};
    const TagForm form = TagForms[std::size_t(tag - FirstTag)];
    return {form.quarterTurns, form.mirrored};
}

int Orientation::tag() const
{
    for (std::size_t i = 0; i < TagForms.size(); ++i) {
        if (TagForms[i].quarterTurns == m_quarterTurns && TagForms[i].mirrored == m_mirrored)
            return int(i) + FirstTag;
    }
    Q_UNREACHABLE();
    return FirstTag;
}

Orientation Orientation::then(Orientation next) const
{
    // Seen in a mirror, a turn is reversed: M R^k = R^-k M.
    const int turns =
        next.m_mirrored ? next.m_quarterTurns - m_quarterTurns : next.m_quarterTurns + m_quarterTurns;
    return {((turns % 4) + 4) % 4, m_mirrored != next.m_mirrored};
}

Orientation Orientation::inverted() const
{
    // A mirrored orientation is its own inverse; a turn is undone by the opposite one.
    if (m_mirrored)
        return *this;
    return {(4 - m_quarterTurns) % 4, false};
}

QRect Orientation::mapRect(const QRect &rect, QSize size) const
{
    const QPointF a = mapPoint(QPointF(rect.left(), rect.top()), size, m_quarterTurns, m_mirrored);
    const QPointF b = mapPoint(QPointF(rect.left() + rect.width(), rect.top() + rect.height()), size,
                               m_quarterTurns, m_mirrored);
    return QRectF(a, b).normalized().toRect();
}

QTransform Orientation::transform(QSize size) const
{
    QTransform transform;
    if (m_mirrored)
        transform = QTransform(-1, 0, 0, 1, size.width(), 0);
    for (int turn = 0; turn < m_quarterTurns; ++turn) {
        transform *= QTransform(0, 1, -1, 0, size.height(), 0);
        size.transpose();
    }
    return transform;
}

} // namespace qv
