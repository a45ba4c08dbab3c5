#include "platform/RunLock.h"

#include <QCoreApplication>
#include <QFile>
#include <QSysInfo>

#include <cerrno>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace qv
{

struct RunLock::Held {
    int fd = -1;
};

RunLock::RunLock(const QString &path) : m_path(path)
{
}

RunLock::~RunLock()
{
    if (!m_held)
        return;
    // Removed while still held: a start that opened this file meanwhile
    // finds, once it has the lock, that the file is no longer the one at
    // the name, and tries again.
    ::unlink(QFile::encodeName(m_path).constData());
    ::close(m_held->fd);
}

RunLock::Result RunLock::tryLock()
{
    if (m_held)
        return Result::Taken;
    const QByteArray path = QFile::encodeName(m_path);
    for (int attempt = 0; attempt < 16; ++attempt) {
        const int fd = ::open(path.constData(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
        if (fd < 0)
            return Result::Failed;
        if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
            const int why = errno;
            ::close(fd);
            return why == EWOULDBLOCK ? Result::HeldElsewhere : Result::Failed;
        }
        struct stat locked, named;
        if (::fstat(fd, &locked) == 0 && ::stat(path.constData(), &named) == 0 &&
            locked.st_dev == named.st_dev && locked.st_ino == named.st_ino) {
            // Who holds it, in the lines of Qt's lock file, for the message
            // of a later start. Nothing depends on them reaching the disk.
            const QByteArray lines = QByteArray::number(QCoreApplication::applicationPid()) + '\n' +
                                     QCoreApplication::applicationName().toUtf8() + '\n' +
                                     QSysInfo::machineHostName().toUtf8() + '\n';
            if (::ftruncate(fd, 0) == 0) {
                [[maybe_unused]] const ssize_t written =
                    ::pwrite(fd, lines.constData(), size_t(lines.size()), 0);
            }
            m_held = std::make_unique<Held>();
            m_held->fd = fd;
            return Result::Taken;
        }
        // The holder that just let go removed the file opened: the lock is
        // the one at the name now.
        ::close(fd);
    }
    return Result::Failed;
}

qint64 RunLock::holder() const
{
    QFile file(m_path);
    if (!file.open(QIODevice::ReadOnly))
        return 0;
    bool ok = false;
    const qint64 pid = file.readLine(32).trimmed().toLongLong(&ok);
    return ok && pid > 0 ? pid : 0;
}

} // namespace qv
