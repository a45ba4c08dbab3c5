#include "core/Wheel.h"

namespace qv
{

qint32 WheelNotches::add(qint32 eighths, bool inverted)
{
    const qint64 turn = inverted ? -qint64(eighths) : qint64(eighths);
    if ((turn > 0 && m_gathered < 0) || (turn < 0 && m_gathered > 0))
        m_gathered = 0;
    m_gathered += turn;
    // Division truncates towards zero, so the remainder keeps its sign.
    const qint64 notches = m_gathered / EighthsPerNotch;
    m_gathered -= notches * EighthsPerNotch;
    return static_cast<qint32>(notches);
}

} // namespace qv
