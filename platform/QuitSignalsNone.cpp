#include "platform/QuitSignals.h"

namespace qv
{

// Platforms without POSIX signals ask the program to quit through the
// session manager instead.
struct QuitSignals::Watch {
};

QuitSignals::QuitSignals(QObject *parent) : QObject(parent)
{
}
QuitSignals::~QuitSignals() = default;
bool QuitSignals::install()
{
    return false;
}
bool QuitSignals::arrived() const
{
    return false;
}

} // namespace qv
