/*
 * Tries the leftover takeover lock once, without waiting; when that succeeds, releasing it removes
 * its file.
 */
#include "settings/StaleLocks.h"

#include <QFileInfo>
#include <QLockFile>

namespace qv
{

void clearStaleTakeover(const QLockFile &taken)
{
    const QString takeover = taken.fileName() + QStringLiteral(".rmlock");
    if (!QFileInfo::exists(takeover))
        return;
    QLockFile stale(takeover);
    if (stale.tryLock(0))
        stale.unlock();
}

} // namespace qv
