#pragma once

#include "settings/PosterRecord.h"

namespace qv
{

// Everything that makes a poster what it is, beyond what the store keeps:
// a closed poster comes back from it as it was.
struct PosterState {
    PosterRecord record;
    bool translucent = true;
    // What the translucency command gives back to an opaque poster.
    quint8 opacityBeforeOpaque = 0;

    friend bool operator==(const PosterState &, const PosterState &) = default;
};

} // namespace qv
