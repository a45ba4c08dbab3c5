/*
 * Keeps the list as a stack whose top is its end: a push at 20 entries first drops the front one,
 * so the size never passes Most.
 */
#include "app/ClosedPosters.h"

namespace qv
{

void ClosedPosters::push(const PosterState &poster)
{
    if (m_posters.size() >= Most)
        m_posters.removeFirst();
    m_posters.append(poster);
}

std::optional<PosterState> ClosedPosters::pop()
{
    if (m_posters.isEmpty())
        return std::nullopt;
    return m_posters.takeLast();
}

QStringList ClosedPosters::pictures() const
{
    QStringList files;
    for (const PosterState &poster : m_posters) {
        if (!poster.record.picture.isEmpty())
            files.append(poster.record.picture);
    }
    return files;
}

} // namespace qv
