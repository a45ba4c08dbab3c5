#pragma once

#include <QtGlobal>

namespace qv
{

// How a poster is stacked among the desktop's windows. The values are the
// codes kept in the store.
enum class Placement : quint8 {
    OnTop = 0,     // always in front of ordinary windows
    OnDesktop = 1, // on the desktop, behind every window
    Free = 2,      // an ordinary window
};

// The placement for a stored code; an unknown code means free, which the
// poster keeps until the user chooses another.
constexpr Placement placementFromCode(quint8 code)
{
    return code <= quint8(Placement::Free) ? Placement(code) : Placement::Free;
}

constexpr quint8 placementCode(Placement placement)
{
    return quint8(placement);
}

} // namespace qv
