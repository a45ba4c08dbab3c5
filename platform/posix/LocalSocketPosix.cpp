#include "platform/LocalSocket.h"

#include "core/PosixFiles.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSocketNotifier>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <optional>
#include <utility>

#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace qv
{

namespace
{

// Fills in the address of a socket file; false when the path is too long.
bool addressOf(const QByteArray &path, sockaddr_un &address)
{
    std::memset(&address, 0, sizeof address);
    address.sun_family = AF_UNIX;
    if (path.isEmpty() || size_t(path.size()) >= sizeof address.sun_path)
        return false;
    std::memcpy(address.sun_path, path.constData(), size_t(path.size()));
    return true;
}

void closeQuietly(int fd)
{
    if (fd >= 0)
        ::close(fd);
}

// The user the peer of a connection runs as: the one that connected, or the
// one that listens. Nothing when the system cannot tell.
std::optional<uid_t> peerUid(int fd)
{
#ifdef SO_PEERCRED
    ucred credentials{};
    socklen_t size = sizeof credentials;
    if (::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &credentials, &size) == 0 && size == sizeof credentials)
        return credentials.uid;
#else
    uid_t uid = 0;
    gid_t gid = 0;
    if (::getpeereid(fd, &uid, &gid) == 0)
        return uid;
#endif
    return std::nullopt;
}

bool isOwnUser(const std::optional<uid_t> &uid)
{
    return uid && *uid == ::geteuid();
}

// Waits until fd is ready for events or the deadline passes.
bool waitFor(int fd, short events, QDeadlineTimer deadline)
{
    for (;;) {
        pollfd watched{fd, events, 0};
        const qint64 left = deadline.remainingTime();
        const int ready = ::poll(&watched, 1, left < 0 ? -1 : int(std::min<qint64>(left, 1 << 30)));
        if (ready > 0)
            return true;
        if (ready == 0 || errno != EINTR)
            return false;
    }
}

// Sends all of bytes, waiting for buffer space until the deadline. Nothing
// is sent to a peer that has closed the connection, and no SIGPIPE is
// raised. Returns false when not everything was sent.
bool sendAll(int fd, const QByteArray &bytes, QDeadlineTimer deadline)
{
    qsizetype sent = 0;
    while (sent < bytes.size()) {
        const ssize_t n = ::send(fd, bytes.constData() + sent, size_t(bytes.size() - sent), MSG_NOSIGNAL);
        if (n > 0)
            sent += n;
        else if (!(n < 0 && (errno == EINTR ||
                             ((errno == EAGAIN || errno == EWOULDBLOCK) && waitFor(fd, POLLOUT, deadline)))))
            return false;
    }
    return true;
}

// A few bytes written to a fresh socket always fit in its buffer at once.
void answerAndCloseFd(int fd, const QByteArray &answer)
{
    sendAll(fd, answer, QDeadlineTimer(0));
    ::shutdown(fd, SHUT_RDWR);
    ::close(fd);
}

// Whether accepting failed for lack of a resource that becomes free again
// in time: file descriptors (the program's or the system's) or kernel
// memory.
bool outOfResources(int code)
{
    return code == EMFILE || code == ENFILE || code == ENOBUFS || code == ENOMEM;
}

// Creates a folder with mode 0700 unless something already exists there.
void makePrivateFolder(const QByteArray &path)
{
    if (::mkdir(path.constData(), 0700) == 0)
        ::chmod(path.constData(), 0700); // the umask may have cleared the owner's bits
}

} // namespace

QString privateFolderFault(const QString &path)
{
    if (!QDir::isAbsolutePath(path))
        return QStringLiteral("it is not an absolute path");
    // Strip any trailing slash, which would make lstat follow a link.
    const QByteArray name = QFile::encodeName(QDir::cleanPath(path));
    struct stat info;
    if (::lstat(name.constData(), &info) != 0)
        return systemError(errno);
    if (S_ISLNK(info.st_mode))
        return QStringLiteral("it is a symbolic link");
    if (!S_ISDIR(info.st_mode))
        return QStringLiteral("it is not a folder");
    if (info.st_uid != ::geteuid())
        return QStringLiteral("it belongs to another user (uid %1)").arg(info.st_uid);
    if ((info.st_mode & 07777) != 0700)
        return QStringLiteral("its mode is %1, not 0700").arg(info.st_mode & 07777, 4, 8, QLatin1Char('0'));
    return {};
}

SocketFolder userSocketFolder(const QString &ownFolder)
{
    SocketFolder folder;
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (!runtime.isEmpty()) {
        if (QDir::isAbsolutePath(runtime))
            makePrivateFolder(QFile::encodeName(QDir::cleanPath(runtime)));
        const QString fault = privateFolderFault(runtime);
        if (fault.isEmpty()) {
            folder.path = QDir::cleanPath(runtime);
            return folder;
        }
        folder.problems << QStringLiteral("XDG_RUNTIME_DIR (%1) is not used: %2").arg(runtime, fault);
    }
    const QString own = QDir::cleanPath(ownFolder);
    if (QDir::isAbsolutePath(own)) {
        QDir().mkpath(QFileInfo(own).absolutePath());
        makePrivateFolder(QFile::encodeName(own));
    }
    const QString fault = privateFolderFault(own);
    if (fault.isEmpty())
        folder.path = own;
    else
        folder.problems << QStringLiteral("the folder %1 is not used: %2").arg(own, fault);
    return folder;
}

LocalServer::LocalServer(QObject *parent) : QObject(parent)
{
    m_retry.setSingleShot(true);
    m_retry.setInterval(RetryMs);
    m_retry.callOnTimeout(this, &LocalServer::resume);
}

LocalServer::~LocalServer()
{
    if (m_fd < 0)
        return;
    ::close(m_fd);
    struct stat now;
    const QByteArray path = QFile::encodeName(m_path);
    if (::lstat(path.constData(), &now) == 0 && quint64(now.st_dev) == m_device &&
        quint64(now.st_ino) == m_inode)
        ::unlink(path.constData());
}

bool LocalServer::listen(const QString &path)
{
    m_error.clear();
    if (m_fd >= 0) {
        m_error = QStringLiteral("it listens at %1 already").arg(m_path);
        return false;
    }
    const QString absolute = QFileInfo(path).absoluteFilePath();
    // Nobody else may ever connect to the socket or put anything in its
    // place, so it is created in a folder that only the user can write to.
    const QString folder = QFileInfo(absolute).absolutePath();
    if (const QString fault = privateFolderFault(folder); !fault.isEmpty()) {
        m_error = QStringLiteral("the folder %1 is not the user's own: %2").arg(folder, fault);
        return false;
    }
    const QByteArray target = QFile::encodeName(absolute);
    sockaddr_un address;
    if (!addressOf(target, address)) {
        m_error = QStringLiteral("the path %1 is too long for a socket").arg(absolute);
        return false;
    }
    // Remove a socket left behind by a killed program.
    ::unlink(target.constData());
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    struct stat info;
    if (fd < 0 || ::bind(fd, reinterpret_cast<const sockaddr *>(&address), sizeof address) != 0 ||
        ::chmod(target.constData(), S_IRUSR | S_IWUSR) != 0 || ::listen(fd, 16) != 0 ||
        ::lstat(target.constData(), &info) != 0) {
        m_error = QStringLiteral("the socket %1 cannot be made: %2").arg(absolute, systemError(errno));
        if (fd >= 0) {
            ::close(fd);
            ::unlink(target.constData());
        }
        return false;
    }
    m_fd = fd;
    m_path = absolute;
    m_device = quint64(info.st_dev);
    m_inode = quint64(info.st_ino);
    m_notifier = new QSocketNotifier(qintptr(fd), QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, &LocalServer::acceptSome);
    return true;
}

void LocalServer::acceptSome()
{
    // Accept only a few at a time, so that the accepted connections are
    // read before further ones push them out.
    constexpr int AtOnce = 8;
    for (int taken = 0; taken < AtOnce && acceptOne(); ++taken) {
    }
}

bool LocalServer::acceptOne()
{
    int client = -1;
    do {
        client = ::accept4(m_fd, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
    } while (client < 0 && errno == EINTR);
    if (client < 0) {
        const int why = errno;
        // Out of descriptors, the connection stays in the queue and the
        // notifier would fire again at once, forever; retry later instead.
        if (outOfResources(why)) {
            m_notifier->setEnabled(false);
            m_retry.start();
            if (!m_paused) {
                m_paused = true;
                Q_EMIT acceptPaused(systemError(why));
            }
        }
        // The peer gave up while waiting; others may be queued behind it.
        return why == ECONNABORTED;
    }
    m_paused = false;
    if (const std::optional<uid_t> uid = peerUid(client); !isOwnUser(uid)) {
        ::close(client);
        Q_EMIT strangerRefused(uid ? qint64(*uid) : -1);
        return true;
    }
    // The oldest connection has had the longest time to send its request,
    // and a program that opens connections endlessly and sends nothing
    // cannot hold any of them for long.
    if (m_open.size() >= MaxConnections)
        m_open.constFirst()->hangUp();
    auto *connection = new LocalConnection(client, ConnectionDeadlineMs, this);
    m_open.append(connection);
    connect(connection, &LocalConnection::closed, this, [this, connection] { m_open.removeOne(connection); });
    Q_EMIT connected(connection);
    return true;
}

void LocalServer::resume()
{
    if (m_notifier)
        m_notifier->setEnabled(true);
}

void LocalServer::answerAllAndClose(const QByteArray &answer)
{
    if (m_fd < 0)
        return;
    m_retry.stop();
    delete std::exchange(m_notifier, nullptr);
    // Answer the connections still in the queue too, ignoring the limit,
    // since the program is about to quit.
    for (;;) {
        const int client = ::accept4(m_fd, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
        if (client < 0) {
            if (errno == EINTR || errno == ECONNABORTED)
                continue;
            break;
        }
        if (isOwnUser(peerUid(client)))
            answerAndCloseFd(client, answer);
        else
            ::close(client);
    }
    for (LocalConnection *connection : QList<LocalConnection *>(m_open))
        connection->answerAndClose(answer);
    // Close the socket so that further connections are refused at once
    // instead of waiting for an answer that never comes.
    ::close(m_fd);
    m_fd = -1;
    struct stat now;
    const QByteArray path = QFile::encodeName(m_path);
    if (::lstat(path.constData(), &now) == 0 && quint64(now.st_dev) == m_device &&
        quint64(now.st_ino) == m_inode)
        ::unlink(path.constData());
}

LocalConnection::LocalConnection(int fd, int deadlineMs, QObject *parent)
    : QObject(parent), m_fd(fd), m_notifier(new QSocketNotifier(qintptr(fd), QSocketNotifier::Read, this))
{
    connect(m_notifier, &QSocketNotifier::activated, this, &LocalConnection::readAvailable);
    // Otherwise a peer that never finishes its request would hold a
    // descriptor forever.
    m_deadline.setSingleShot(true);
    m_deadline.callOnTimeout(this, &LocalConnection::hangUp);
    m_deadline.start(deadlineMs);
}

LocalConnection::~LocalConnection()
{
    closeQuietly(m_fd);
}

QByteArray LocalConnection::readAll()
{
    return std::exchange(m_received, QByteArray());
}

void LocalConnection::readAvailable()
{
    // Read at most this much at a time, so that a peer that writes endlessly
    // cannot stall the event loop; the rest is read at the next
    // notification.
    constexpr int MostPieces = 16;
    bool ended = false;
    char piece[4096];
    for (int pieces = 0; pieces < MostPieces; ++pieces) {
        const ssize_t got = ::recv(m_fd, piece, sizeof piece, 0);
        if (got > 0) {
            m_received.append(piece, got);
            continue;
        }
        if (got < 0 && errno == EINTR)
            continue;
        ended = got == 0 || (errno != EAGAIN && errno != EWOULDBLOCK);
        break;
    }
    if (!m_received.isEmpty())
        Q_EMIT readyRead();
    if (ended)
        hangUp();
}

void LocalConnection::answerAndClose(const QByteArray &answer)
{
    if (m_fd < 0)
        return;
    sendAll(m_fd, answer, QDeadlineTimer(0));
    hangUp();
}

void LocalConnection::hangUp()
{
    if (m_fd < 0)
        return;
    m_notifier->setEnabled(false);
    m_deadline.stop();
    ::shutdown(m_fd, SHUT_RDWR);
    ::close(m_fd);
    m_fd = -1;
    Q_EMIT closed();
    deleteLater();
}

LocalAnswer askLocalServer(const QString &path, const QByteArray &request, int answerTimeoutMs,
                           qsizetype maxAnswer, const std::function<bool()> &stop)
{
    LocalAnswer result;
    sockaddr_un address;
    if (!addressOf(QFile::encodeName(path), address)) {
        result.status = LocalAnswer::Status::Unreachable;
        result.errorString = QStringLiteral("the path %1 is too long for a socket").arg(path);
        return result;
    }
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0) {
        result.status = LocalAnswer::Status::Unreachable;
        result.errorString = systemError(errno);
        return result;
    }
    if (::connect(fd, reinterpret_cast<const sockaddr *>(&address), sizeof address) != 0) {
        const int why = errno;
        ::close(fd);
        // Nobody listens there yet (the running program takes its run lock
        // before it opens its socket) or any more, or the queue is full.
        if (why == ENOENT || why == ECONNREFUSED || why == EAGAIN || why == EINTR) {
            result.status = LocalAnswer::Status::NoServer;
        } else {
            result.status = LocalAnswer::Status::Unreachable;
            result.errorString = systemError(why);
        }
        return result;
    }
    // Send nothing to a listener of another user: the request holds the
    // paths of the user's pictures.
    if (const std::optional<uid_t> uid = peerUid(fd); !isOwnUser(uid)) {
        ::close(fd);
        result.status = LocalAnswer::Status::Stranger;
        result.peerUid = uid ? qint64(*uid) : -1;
        return result;
    }
    result.status = LocalAnswer::Status::Answered;
    const QDeadlineTimer deadline(answerTimeoutMs);
    sendAll(fd, request, deadline);
    char piece[256];
    while (!result.bytes.contains('\n') && result.bytes.size() <= maxAnswer) {
        const ssize_t got = ::recv(fd, piece, sizeof piece, 0);
        if (got > 0) {
            result.bytes.append(piece, got);
        } else if (got < 0 && errno == EINTR) {
            continue;
        } else if (got < 0 && (errno == EAGAIN || errno == EWOULDBLOCK) && !deadline.hasExpired() &&
                   !(stop && stop())) {
            // Wait in slices, so that stop() is polled.
            constexpr qint64 SliceMs = 100;
            waitFor(fd, POLLIN, QDeadlineTimer(std::min(deadline.remainingTime(), SliceMs)));
            continue;
        } else {
            break;
        }
    }
    ::close(fd);
    return result;
}

} // namespace qv
