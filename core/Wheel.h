#pragma once

#include <QtGlobal>

namespace qv
{

// Gathers a wheel's turns into whole notches. Qt gives a turn in eighths of
// a degree, 120 to a notch of an ordinary wheel; high-resolution wheels and
// touchpads send a notch in many small parts. What is left of a notch waits
// for the next turn the same way; a turn the other way drops it.
class WheelNotches
{
public:
    static constexpr qint32 EighthsPerNotch = 120;

    // Adds a turn of eighths (positive: away from the user; inverted: the
    // system reverses the direction, as for "natural" scrolling) and
    // returns the whole notches it completes, signed the same way.
    qint32 add(qint32 eighths, bool inverted = false);

private:
    qint64 m_gathered = 0; // always less than a notch either way
};

} // namespace qv
