#include "settings/FileReplacement.h"

#include "core/PosixFiles.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#ifdef Q_OS_UNIX
#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace qv
{

namespace
{

// The file at the end of a chain of symbolic links at path.
QFileInfo linkTarget(const QString &path)
{
    QFileInfo info(path);
    for (int hops = 0; hops < 40 && info.isSymLink(); ++hops)
        info.setFile(info.symLinkTarget());
    return info;
}

} // namespace

#ifdef Q_OS_UNIX
namespace
{

// Removes whatever holds the new copy's name beside the file. A copy a
// killed write left there can only be ours, since the caller holds the
// file's lock.
bool clearName(const QByteArray &name)
{
    return ::unlink(name.constData()) == 0 || errno == ENOENT;
}

// The new copy, written beside the file it replaces.
class NewCopy
{
public:
    // The copy gets one fixed name beside the file just before it replaces
    // it, so that the next write removes whatever a killed write left there.
    explicit NewCopy(const QByteArray &target) : m_name(target + ".new") {}
    ~NewCopy()
    {
        if (m_fd < 0)
            return;
        ::close(m_fd);
        if (m_named && !m_renamed)
            ::unlink(m_name.constData());
    }
    NewCopy(const NewCopy &) = delete;
    NewCopy &operator=(const NewCopy &) = delete;

    // Opens the copy in folder: unnamed (O_TMPFILE) where the file system
    // supports it, so that an interrupted write leaves nothing behind, and
    // under its name otherwise.
    bool open(const QByteArray &folder)
    {
        static const bool canLink = ::access("/proc/self/fd", F_OK) == 0;
        m_fd = canLink ? ::open(folder.constData(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600) : -1;
        if (m_fd >= 0)
            return true;
        if (canLink && errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL)
            return false;
        if (!clearName(m_name))
            return false;
        m_fd = ::open(m_name.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        m_named = m_fd >= 0;
        return m_named;
    }
    bool write(const QByteArray &bytes, mode_t mode)
    {
        return ::fchmod(m_fd, mode) == 0 && writeAll(m_fd, bytes) && ::fsync(m_fd) == 0;
    }
    // Names the copy (an unnamed one is linked in through /proc) and renames
    // it over target.
    bool replace(const QByteArray &target)
    {
        if (!m_named) {
            const QByteArray self = "/proc/self/fd/" + QByteArray::number(m_fd);
            if (!clearName(m_name) ||
                ::linkat(AT_FDCWD, self.constData(), AT_FDCWD, m_name.constData(), AT_SYMLINK_FOLLOW) != 0)
                return false;
            m_named = true;
        }
        m_renamed = ::rename(m_name.constData(), target.constData()) == 0;
        return m_renamed;
    }

private:
    const QByteArray m_name;
    int m_fd = -1;
    bool m_named = false;
    bool m_renamed = false;
};

} // namespace

QString replaceFile(const QString &path, const QByteArray &bytes)
{
    const QFileInfo info = linkTarget(path);
    const bool existed = info.exists();
    // The owner's write bit decides, even for root, who could write anyway.
    if (existed && (!info.isWritable() || !(info.permissions() & QFileDevice::WriteOwner)))
        return QStringLiteral("the file is read-only");
    const QByteArray target = QFile::encodeName(info.absoluteFilePath());
    // The file lists the user's pictures, so a new one is readable by the
    // user alone; an existing one keeps its mode.
    struct stat old;
    const mode_t mode = existed && ::stat(target.constData(), &old) == 0 ? old.st_mode & 07777 : 0600;
    NewCopy copy(target);
    if (!copy.open(QFile::encodeName(info.absolutePath())) || !copy.write(bytes, mode) ||
        !copy.replace(target))
        return systemError(errno);
    syncFolder(QFile::encodeName(info.absolutePath()));
    return QString();
}
#else
QString replaceFile(const QString &path, const QByteArray &bytes)
{
    const QFileInfo info = linkTarget(path);
    // A read-only file is the user's choice, and is respected.
    if (info.exists() && !info.isWritable())
        return QStringLiteral("the file is read-only");
    const bool existed = info.exists();
    // QSaveFile follows a symbolic link at path and replaces its target.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
        return file.errorString();
    // The file lists the user's pictures, so a new one is readable by the
    // user alone.
    if (!existed)
        file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    if (file.write(bytes) != bytes.size() || file.error() != QFileDevice::NoError) {
        const QString failure = file.errorString();
        file.cancelWriting();
        return failure;
    }
    // QSaveFile syncs the file; syncing the rename is left to the system.
    if (!file.commit())
        return file.errorString();
    return QString();
}
#endif

} // namespace qv
