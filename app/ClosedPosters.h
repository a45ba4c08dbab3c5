#pragma once

#include "poster/PosterState.h"

#include <QList>
#include <QStringList>

#include <optional>

namespace qv
{

// The posters closed in this run, for bringing them back newest first. It
// holds the latest Most of them; an older one is forgotten.
class ClosedPosters
{
public:
    static constexpr int Most = 20;

    void push(const PosterState &poster);
    // The newest closed poster, taken off the stack; nothing when none is left.
    std::optional<PosterState> pop();
    bool isEmpty() const { return m_posters.isEmpty(); }
    qsizetype size() const { return m_posters.size(); }
    // The picture files they show, for what the program keeps of its own.
    QStringList pictures() const;

private:
    QList<PosterState> m_posters; // the oldest first
};

} // namespace qv
