#pragma once

#include "poster/PosterState.h"

#include <QList>
#include <QStringList>

#include <optional>

namespace qv
{

// The posters closed in this run, brought back newest first. It keeps the
// last Most of them and forgets older ones.
class ClosedPosters
{
public:
    static constexpr int Most = 20;

    void push(const PosterState &poster);
    // Removes and returns the newest closed poster; nothing when none is left.
    std::optional<PosterState> pop();
    bool isEmpty() const { return m_posters.isEmpty(); }
    qsizetype size() const { return m_posters.size(); }
    // The picture files they show, so that the program keeps those of its
    // own pictures.
    QStringList pictures() const;

private:
    QList<PosterState> m_posters; // the oldest first
};

} // namespace qv
