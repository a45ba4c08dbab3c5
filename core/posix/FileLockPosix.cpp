#include "core/FileLock.h"

#include "core/PosixFiles.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QFile>
#include <QSysInfo>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <thread>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace qv
{

struct FileLock::Held {
    int fd = -1;
};

namespace
{

bool sameFile(const struct stat &a, const struct stat &b)
{
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

FileLock::Result openFailure(int code)
{
    switch (code) {
    case EISDIR:
    case ELOOP: // a symbolic link
    case ENXIO:
    case ENODEV:
    case ETXTBSY:
        return FileLock::Result::NotALock;
    case EACCES:
    case EPERM:
    case EROFS:
        return FileLock::Result::NoPermission;
    default:
        return FileLock::Result::Failed;
    }
}

// Earlier versions used Qt's lock file, which takes over a stale lock while
// holding a second lock next to it ("<lock>.rmlock"). A process killed
// during a takeover leaves that second lock behind, and nothing else ever
// removes it, so it is removed here unless a live process holds it.
void clearEarlierTakeover(const QString &lockPath)
{
    const QString takeover = lockPath + QStringLiteral(".rmlock");
    struct stat info;
    if (::lstat(QFile::encodeName(takeover).constData(), &info) != 0 || !S_ISREG(info.st_mode))
        return;
    FileLock left(takeover);
    if (left.lock() == FileLock::Result::Taken)
        left.unlock();
}

// Opens the file at path, creating it when it is missing, without blocking
// or acquiring a controlling terminal, whatever is at the path; -1 with
// errno set on failure.
int openLockFile(const QByteArray &path)
{
    return ::open(path.constData(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY, 0600);
}

// Acquires the flock() on fd, retrying until the deadline while another
// process holds it. Returns 0 on success, otherwise the error, which is
// EWOULDBLOCK when the deadline passed.
int flockBefore(int fd, const QDeadlineTimer &deadline)
{
    int pauseMs = 2;
    while (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        const int why = errno;
        if (why == EINTR)
            continue;
        if (why != EWOULDBLOCK)
            return why;
        const qint64 leftMs = deadline.remainingTime();
        if (leftMs <= 0)
            return why;
        std::this_thread::sleep_for(std::chrono::milliseconds(std::min<qint64>(pauseMs, leftMs)));
        pauseMs = std::min(pauseMs * 2, 50);
    }
    return 0;
}

// Writes the holder into the lock file, in the format of Qt's lock file.
// The lines are for messages only and nothing depends on them, so they are
// not synced and a failed write is ignored.
void writeHolder(int fd)
{
    if (::ftruncate(fd, 0) != 0)
        return;
    const QByteArray lines = QByteArray::number(QCoreApplication::applicationPid()) + '\n' +
                             QCoreApplication::applicationName().toUtf8() + '\n' +
                             QSysInfo::machineHostName().toUtf8() + '\n';
    [[maybe_unused]] const ssize_t written = ::pwrite(fd, lines.constData(), size_t(lines.size()), 0);
}

} // namespace

FileLock::FileLock(const QString &path) : m_path(path)
{
}

FileLock::~FileLock()
{
    unlock();
}

FileLock::Result FileLock::lock(int timeoutMs)
{
    if (m_held)
        return Result::Taken;
    m_error.clear();
    const QByteArray path = QFile::encodeName(m_path);
    const QDeadlineTimer deadline(std::max(timeoutMs, 0));
    auto fail = [this](Result result, const QString &why, int fd) {
        m_error = why;
        if (fd >= 0)
            ::close(fd);
        return result;
    };
    // A holder removes the file when it releases the lock, so a file opened
    // before that is no longer the lock once we have locked it. In that case
    // open the file now at the path and try again, while there is time (and
    // a few times even when there is none).
    for (int opened = 1;; ++opened) {
        const int fd = openLockFile(path);
        if (fd < 0)
            return fail(openFailure(errno), systemError(errno), -1);
        struct stat locked;
        if (::fstat(fd, &locked) != 0)
            return fail(Result::Failed, systemError(errno), fd);
        if (!S_ISREG(locked.st_mode))
            return fail(Result::NotALock, QStringLiteral("not a regular file"), fd);
        if (const int why = flockBefore(fd, deadline); why != 0)
            return fail(why == EWOULDBLOCK ? Result::HeldElsewhere : Result::Failed, systemError(why), fd);
        struct stat named;
        if (::lstat(path.constData(), &named) == 0 && sameFile(locked, named)) {
            // Do not write to a file with other (hard-linked) names.
            if (named.st_nlink == 1)
                writeHolder(fd);
            m_held = std::make_unique<Held>();
            m_held->fd = fd;
            clearEarlierTakeover(m_path);
            return Result::Taken;
        }
        ::close(fd);
        if (opened >= 16 && deadline.hasExpired())
            return fail(Result::HeldElsewhere, QStringLiteral("others keep taking it"), -1);
    }
}

void FileLock::unlock()
{
    if (!m_held)
        return;
    // Remove the file while it is still locked. A process that opened it
    // meanwhile finds, once it has the lock, that the file is no longer the
    // one at the path, and opens the new one. A file that has replaced it at
    // the path is not ours to remove.
    const QByteArray path = QFile::encodeName(m_path);
    struct stat locked, named;
    if (::fstat(m_held->fd, &locked) == 0 && ::lstat(path.constData(), &named) == 0 &&
        sameFile(locked, named))
        ::unlink(path.constData());
    ::close(m_held->fd);
    m_held.reset();
}

qint64 FileLock::holder() const
{
    QFile file(m_path);
    if (!file.open(QIODevice::ReadOnly))
        return 0;
    bool ok = false;
    const qint64 pid = file.readLine(32).trimmed().toLongLong(&ok);
    return ok && pid > 0 ? pid : 0;
}

} // namespace qv
