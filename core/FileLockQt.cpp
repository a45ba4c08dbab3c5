#include "core/FileLock.h"

#include <QFileInfo>
#include <QLockFile>

#include <algorithm>

// Systems without flock() use Qt's lock file. It takes over a lock once the
// process named in the file has ended, or once the file is older than 30 s;
// the system refuses to remove the file of a live holder, which keeps it
// open.
namespace qv
{

struct FileLock::Held {
    explicit Held(const QString &path) : lock(path) {}
    QLockFile lock;
};

FileLock::FileLock(const QString &path) : m_path(path)
{
}

FileLock::~FileLock() = default;

FileLock::Result FileLock::lock(int timeoutMs)
{
    if (m_held)
        return Result::Taken;
    m_error.clear();
    auto held = std::make_unique<Held>(m_path);
    if (held->lock.tryLock(std::max(timeoutMs, 0))) {
        m_held = std::move(held);
        // A holder killed while taking over a stale lock leaves the
        // takeover's own lock file behind, and nothing else ever removes it.
        QLockFile takeover(m_path + QStringLiteral(".rmlock"));
        if (QFileInfo::exists(takeover.fileName()) && takeover.tryLock(0))
            takeover.unlock();
        return Result::Taken;
    }
    switch (held->lock.error()) {
    case QLockFile::LockFailedError:
        return QFileInfo(m_path).isFile() ? Result::HeldElsewhere : Result::NotALock;
    case QLockFile::PermissionError:
        return Result::NoPermission;
    default:
        m_error = QStringLiteral("the file cannot be written");
        return Result::Failed;
    }
}

void FileLock::unlock()
{
    m_held.reset();
}

qint64 FileLock::holder() const
{
    qint64 pid = 0;
    QString host, application;
    QLockFile(m_path).getLockInfo(&pid, &host, &application);
    return pid;
}

} // namespace qv
