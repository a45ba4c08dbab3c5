#pragma once

#include "settings/PosterRecord.h"

namespace qv
{

// A poster's whole state, including what the store does not keep, so that a
// closed poster comes back exactly as it was.
struct PosterState {
    PosterRecord record;
    bool translucent = true;
    // The opacity the translucency command restores on an opaque poster.
    quint8 opacityBeforeOpaque = 0;

    friend bool operator==(const PosterState &, const PosterState &) = default;
};

} // namespace qv
