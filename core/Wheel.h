#pragma once

#include <QtGlobal>

namespace qv
{

// Accumulates a wheel's turns into whole notches. Qt reports a turn in
// eighths of a degree, 120 per notch of an ordinary wheel; high-resolution
// wheels and touchpads send a notch in many small parts. A partial notch is
// kept for the next turn in the same direction and dropped on a turn the
// other way.
class WheelNotches
{
public:
    static constexpr qint32 EighthsPerNotch = 120;

    // Adds a turn of eighths (positive is away from the user; inverted means
    // the system reverses the direction, as for "natural" scrolling) and
    // returns the whole notches it completes, with the same sign.
    qint32 add(qint32 eighths, bool inverted = false);

private:
    qint64 m_gathered = 0; // always less than one notch in either direction
};

} // namespace qv
