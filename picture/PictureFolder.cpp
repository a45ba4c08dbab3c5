/*
 * Writes pictures as new PNG files on pool threads and deletes the ones no longer named. write
 * shares a Job with a worker, which encodes it if needed, prepares the folder and creates the file
 * under a free name. The outcome is queued to m_receiver's thread, where deliver takes the job off
 * m_jobs and runs the callback. m_jobs has no lock, so the public calls that use it belong on that
 * same thread. finishWrites delivers directly instead of waiting for the event loop, and
 * removeUnnamed does nothing until m_jobs is empty.
 */
#include "picture/PictureFolder.h"

#include "core/Log.h"
#include "core/PosixFiles.h"

#include <QBuffer>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImageWriter>
#include <QStandardPaths>

#include <optional>
#include <variant>

#ifdef Q_OS_UNIX
#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#else
#include <QSaveFile>
#endif

namespace qv
{

using ownpictures::Origin;

// One write, shared by m_jobs, the worker and the queued delivery; the last of them to let go
// frees it. The inputs are set before the worker starts and are changed only after it has written
// the outcome.
struct PictureFolder::Job {
    QImage picture;
    QByteArray png;
    Origin origin = Origin::Paste;
    QDateTime when;
    // Turns null when the context is destroyed, which is how deliver knows to leave the callback
    // out.
    QPointer<QObject> context;
    Done done;
    Written written; // set on the writing thread, read once the thread has finished
    bool delivered = false;
};

namespace
{
// The most names tried when the first is in use (pictures written within
// the same millisecond).
constexpr int MostAttempts = 1000;

// error is left untouched on success, and writePicture goes by error to tell whether encoding
// worked.
QByteArray encodedPng(const QImage &picture, QString &error)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "png");
    if (!writer.write(picture)) {
        error = QStringLiteral("the picture could not be encoded as PNG: %1").arg(writer.errorString());
        return {};
    }
    return bytes;
}

#ifdef Q_OS_UNIX
// Creates the folder and any missing ones above it, each readable by the
// user alone, and restricts the folder itself to the user if it is not.
// Returns why it failed, or an empty string.
QString makeFolder(const QString &path)
{
    const QByteArray folder = QFile::encodeName(path);
    struct stat info;
    if (::stat(folder.constData(), &info) != 0) {
        const QString parent = QFileInfo(path).absolutePath();
        // The recursion ends at a path that exists or at the root, which is its own parent. With
        // only /a present, /a/b/c makes /a/b first and then itself.
        if (parent != path) {
            if (QString why = makeFolder(parent); !why.isEmpty())
                return why;
        }
        // EEXIST is no failure: another process may have made the folder since the first stat. The
        // stat after it fills info, so the check below sees what is really there.
        if (::mkdir(folder.constData(), 0700) != 0 && errno != EEXIST)
            return QStringLiteral("the folder %1 cannot be made: %2").arg(path, systemError(errno));
        if (::stat(folder.constData(), &info) != 0)
            return QStringLiteral("the folder %1 cannot be made: %2").arg(path, systemError(errno));
    }
    if (!S_ISDIR(info.st_mode))
        return QStringLiteral("%1 is not a folder").arg(path);
    return {};
}

QString makeOwnFolder(const QString &path)
{
    if (QString why = makeFolder(path); !why.isEmpty())
        return why;
    const QByteArray folder = QFile::encodeName(path);
    struct stat info;
    if (::stat(folder.constData(), &info) != 0)
        return QStringLiteral("the folder %1 cannot be read: %2").arg(path, systemError(errno));
    // A folder that was already there may have another owner, who could undo any mode set on it,
    // so the mode alone would not keep the pictures private.
    if (info.st_uid != ::getuid())
        return QStringLiteral("the folder %1 belongs to another user (uid %2)").arg(path).arg(info.st_uid);
    // The mask takes in the setuid, setgid and sticky bits as well, so a folder with mode 02700 is
    // also reset, while one at exactly 0700 is not touched.
    if ((info.st_mode & 07777) != 0700 && ::chmod(folder.constData(), 0700) != 0)
        return QStringLiteral("the folder %1 cannot be made the user's alone: %2")
            .arg(path, systemError(errno));
    return {};
}

namespace
{
struct Failure {
    QString what;
    int code;
};
using WriteResult = std::variant<QString, Failure>; // the path written, or why not

// Stops at the first step that fails, and the callers read errno right after it. fchmod gives
// exactly 0600, whatever the umask took from the mode passed to open.
bool fill(int fd, const QByteArray &bytes)
{
    return ::fchmod(fd, 0600) == 0 && writeAll(fd, bytes) && ::fsync(fd) == 0;
}

// Writes bytes to an unnamed file in folder and links it in under the first
// free name. Nothing when the file system has no unnamed files.
std::optional<WriteResult> writeUnnamed(const QString &folder, const QByteArray &bytes,
                                        const std::function<QString(int)> &nameFor)
{
    // The unnamed file gets its name through /proc/self/fd, so without /proc it could never be
    // linked in. Looked up once per process.
    static const bool canLink = ::access("/proc/self/fd", F_OK) == 0;
    const int fd =
        canLink ? ::open(QFile::encodeName(folder).constData(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600) : -1;
    // Whatever the reason open failed, the caller falls back to writeNamed, which meets and
    // reports a lasting problem itself.
    if (fd < 0)
        return std::nullopt;
    // The result is built before the call, so a Failure has already stored errno when close might
    // change it. Closing an unnamed file that was never linked discards its data.
    const auto closed = [fd](WriteResult result) {
        ::close(fd);
        return result;
    };
    if (!fill(fd, bytes))
        return closed(Failure{QStringLiteral("the picture could not be written"), errno});
    const QByteArray self = "/proc/self/fd/" + QByteArray::number(fd);
    for (int attempt = 1; attempt <= MostAttempts; ++attempt) {
        const QString path = QDir(folder).filePath(nameFor(attempt));
        // AT_SYMLINK_FOLLOW links the open file itself and not the /proc entry that points to it.
        // linkat never replaces a file: a name in use gives EEXIST, and the next attempt tries
        // another.
        if (::linkat(AT_FDCWD, self.constData(), AT_FDCWD, QFile::encodeName(path).constData(),
                     AT_SYMLINK_FOLLOW) == 0)
            return closed(path);
        if (errno != EEXIST)
            return closed(Failure{QStringLiteral("the picture could not be given its name"), errno});
    }
    return closed(Failure{QStringLiteral("no free name for the picture"), EEXIST});
}

// Writes bytes to each free name's ".part" copy in turn and links the copy
// to the name (a link never replaces a file).
WriteResult writeNamed(const QString &folder, const QByteArray &bytes,
                       const std::function<QString(int)> &nameFor)
{
    for (int attempt = 1; attempt <= MostAttempts; ++attempt) {
        const QString path = QDir(folder).filePath(nameFor(attempt));
        const QByteArray part =
            QFile::encodeName(QDir(folder).filePath(ownpictures::partName(nameFor(attempt))));
        const int fd = ::open(part.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        // A copy that is already there may belong to another write, so it is left alone and its
        // name is passed over.
        if (fd < 0 && errno == EEXIST)
            continue;
        if (fd < 0)
            return Failure{QStringLiteral("the picture could not be written"), errno};
        const bool filled = fill(fd, bytes);
        // Saved at once, since close and unlink may both overwrite errno.
        int code = errno;
        ::close(fd);
        // The link is a second name for the same data, so removing the ".part" name afterwards
        // leaves the picture in place, or nothing at all if the link failed.
        const int linked = filled ? ::link(part.constData(), QFile::encodeName(path).constData()) : -1;
        // From here code holds link's errno, which means something only when linked is not 0.
        if (filled)
            code = errno;
        ::unlink(part.constData());
        if (!filled)
            return Failure{QStringLiteral("the picture could not be written"), code};
        if (linked == 0)
            return path;
        if (code != EEXIST)
            return Failure{QStringLiteral("the picture could not be given its name"), code};
    }
    return Failure{QStringLiteral("no free name for the picture"), EEXIST};
}
} // namespace

// Writes bytes under the first free name, whole and synced before the name
// appears: to an unnamed file linked in where the file system supports it,
// otherwise through the name's ".part" copy.
PictureFolder::Written writeNewFile(const QString &folder, const QByteArray &bytes,
                                    const std::function<QString(int)> &nameFor)
{
    std::optional<WriteResult> result = writeUnnamed(folder, bytes, nameFor);
    if (!result)
        result = writeNamed(folder, bytes, nameFor);
    PictureFolder::Written written;
    if (const Failure *failure = std::get_if<Failure>(&*result)) {
        written.error = QStringLiteral("%1 in %2: %3").arg(failure->what, folder, systemError(failure->code));
        return written;
    }
    // Syncing the file does not cover its entry in the folder, so the folder is synced too before
    // the path is handed back.
    syncFolder(QFile::encodeName(folder));
    written.path = std::get<QString>(*result);
    return written;
}

// lstat does not follow links, so a symbolic link is not regular even when it points to a regular
// file.
bool isRegularFile(const QString &path)
{
    struct stat info;
    return ::lstat(QFile::encodeName(path).constData(), &info) == 0 && S_ISREG(info.st_mode);
}
#else
QString makeOwnFolder(const QString &path)
{
    if (!QDir().mkpath(path))
        return QStringLiteral("the folder %1 cannot be made").arg(path);
    return {};
}

PictureFolder::Written writeNewFile(const QString &folder, const QByteArray &bytes,
                                    const std::function<QString(int)> &nameFor)
{
    PictureFolder::Written written;
    for (int attempt = 1; attempt <= MostAttempts; ++attempt) {
        const QString path = QDir(folder).filePath(nameFor(attempt));
        // QSaveFile's commit replaces a file of the same name, so names in use are passed over
        // first.
        if (QFileInfo::exists(path))
            continue;
        QSaveFile file(path);
        if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit()) {
            written.error =
                QStringLiteral("the picture could not be written to %1: %2").arg(path, file.errorString());
            return written;
        }
        written.path = path;
        return written;
    }
    written.error = QStringLiteral("no free name for the picture in %1").arg(folder);
    return written;
}

bool isRegularFile(const QString &path)
{
    const QFileInfo info(path);
    return info.isFile() && !info.isSymLink();
}
#endif

// Runs on a pool thread and works only from its arguments. Each step reports through
// written.error, and the first error ends the write.
PictureFolder::Written writePicture(const QString &folder, const QString &tag, const QImage &picture,
                                    QByteArray bytes, Origin origin, const QDateTime &when)
{
    PictureFolder::Written written;
    if (bytes.isEmpty())
        bytes = encodedPng(picture, written.error);
    if (!written.ok())
        return written;
    // Comes after the encoding, so a picture that cannot be encoded does not create the folder.
    written.error = makeOwnFolder(folder);
    if (!written.ok())
        return written;
    // Origin, time and tag are the same for each attempt; only the attempt number can lead to
    // another name.
    return writeNewFile(folder, bytes,
                        [&](int attempt) { return ownpictures::fileName(origin, when, tag, attempt); });
}
} // namespace

// The path is made absolute here, so a later change of the working directory does not move the
// folder.
PictureFolder::PictureFolder(const QString &folder, const QString &storePath)
    : m_path(QDir::cleanPath(QDir(folder).absolutePath())), m_tag(ownpictures::storeTag(storePath))
{
}

PictureFolder::~PictureFolder()
{
    // The workers use m_path, m_tag and m_receiver, so they must end before the members go.
    // m_receiver is declared last and destroyed first, and the deliveries still queued for it are
    // dropped with it.
    m_threads.waitForDone();
}

QString PictureFolder::defaultPath()
{
    QString base = qEnvironmentVariable("XDG_DATA_HOME");
    // A relative XDG_DATA_HOME is ignored just like an empty one.
    if (base.isEmpty() || !QDir::isAbsolutePath(base))
        base = QDir::home().filePath(QStringLiteral(".local/share"));
    return QDir(base).filePath(QStringLiteral("quillmere-veilpane/pictures"));
}

void PictureFolder::write(const QImage &picture, const QByteArray &png, Origin origin, QObject *context,
                          Done done)
{
    auto job = std::make_shared<Job>();
    job->picture = picture;
    job->png = png;
    job->origin = origin;
    // Taken at the call, so the name carries this time however long the job waits for a thread.
    job->when = QDateTime::currentDateTime();
    job->context = context;
    job->done = std::move(done);
    m_jobs.append(job);
    m_threads.start([this, job] {
        job->written = writePicture(m_path, m_tag, job->picture, job->png, job->origin, job->when);
        // Posted only after written is set. The queued call runs deliver on m_receiver's thread,
        // never on the worker.
        QMetaObject::invokeMethod(&m_receiver, [this, job] { deliver(job); }, Qt::QueuedConnection);
    });
}

void PictureFolder::deliver(const std::shared_ptr<Job> &job)
{
    // finishWrites can deliver a job whose queued call is still waiting in the event loop; that
    // call ends here when it arrives, so the callback runs at most once.
    if (job->delivered)
        return;
    job->delivered = true;
    // Done before the callback, so that isWriting is already false inside the last job's callback.
    m_jobs.removeOne(job);
    // The decoded picture is no longer needed once the file exists.
    job->picture = QImage();
    job->png.clear();
    if (job->context)
        job->done(job->written);
}

void PictureFolder::finishWrites()
{
    if (m_jobs.isEmpty())
        return;
    // Once the workers have finished, each job's outcome is set and can be read here.
    m_threads.waitForDone();
    // A copy, because deliver removes jobs from m_jobs during the loop.
    const QList<std::shared_ptr<Job>> jobs = m_jobs;
    for (const std::shared_ptr<Job> &job : jobs)
        deliver(job);
}

QStringList PictureFolder::removeUnnamed(const QStringList &named)
{
    // A file being written is not yet named by any poster, so nothing is
    // removed meanwhile.
    if (isWriting())
        return {};
    // Empty when the folder does not exist, and then there is nothing to remove.
    const QString folder = QFileInfo(m_path).canonicalFilePath();
    if (folder.isEmpty())
        return {};
    QStringList namedFiles;
    for (const QString &path : named) {
        // Canonical paths let a file named through a symbolic link match its entry in the folder.
        // A path that leads to no file has no canonical form and is kept as given.
        const QString canonical = QFileInfo(path).canonicalFilePath();
        namedFiles.append(canonical.isEmpty() ? path : canonical);
    }
    const QDir dir(folder);
    const QStringList entries =
        dir.entryList(QDir::Files | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    QStringList removed;
    for (const QString &name : ownpictures::unnamedOwnFiles(folder, entries, namedFiles, m_tag)) {
        const QString path = dir.filePath(name);
        // The listing can include symbolic links to files; those stay.
        if (!isRegularFile(path))
            continue;
        if (QFile::remove(path))
            removed.append(name);
        else
            qCWarning(lcProgram, "%s, which no poster shows any more, could not be removed",
                      qUtf8Printable(path));
    }
    return removed;
}

} // namespace qv
