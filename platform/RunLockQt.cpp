#include "platform/RunLock.h"

#include <QLockFile>

// Systems without flock(): Qt's lock file, which takes over a lock whose
// process has ended.
namespace qv
{

struct RunLock::Held {
    explicit Held(const QString &path) : lock(path) { lock.setStaleLockTime(0); }
    QLockFile lock;
};

RunLock::RunLock(const QString &path) : m_path(path)
{
}

RunLock::~RunLock() = default;

RunLock::Result RunLock::tryLock()
{
    if (!m_held)
        m_held = std::make_unique<Held>(m_path);
    if (m_held->lock.isLocked() || m_held->lock.tryLock(0))
        return Result::Taken;
    return m_held->lock.error() == QLockFile::LockFailedError ? Result::HeldElsewhere : Result::Failed;
}

qint64 RunLock::holder() const
{
    qint64 pid = 0;
    QString host, application;
    if (m_held)
        m_held->lock.getLockInfo(&pid, &host, &application);
    return pid;
}

} // namespace qv
