#include "platform/LocalSocket.h"

#include <QFile>
#include <QFileInfo>
#include <QSocketNotifier>
#include <QThread>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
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

// The address of a socket file; false when the path is too long for one.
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

// Sends all of bytes, waiting for room until the deadline; a peer that hung
// up gets nothing (and the program no SIGPIPE). False when not all went.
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

// A socket listening at path, readable and writable by the user alone; -1
// when it cannot be made.
int listeningSocket(const QByteArray &path)
{
    sockaddr_un address;
    if (!addressOf(path, address))
        return -1;
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd >= 0 && ::bind(fd, reinterpret_cast<const sockaddr *>(&address), sizeof address) == 0 &&
        ::chmod(path.constData(), S_IRUSR | S_IWUSR) == 0 && ::listen(fd, 16) == 0)
        return fd;
    closeQuietly(fd);
    return -1;
}

} // namespace

LocalServer::LocalServer(QObject *parent) : QObject(parent)
{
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
    const QByteArray target = QFile::encodeName(QFileInfo(path).absoluteFilePath());
    sockaddr_un address;
    if (m_fd >= 0 || !addressOf(target, address))
        return false;
    // Nobody else may ever reach the socket. In a folder that is the
    // user's alone (the runtime folder) it is made at its name; elsewhere in
    // a folder of its own that only the user can enter, made readable and
    // writable by the user alone, and only then moved to its name.
    const QByteArray parent = QFile::encodeName(QFileInfo(path).absolutePath());
    struct stat folderInfo;
    const bool privateFolder = ::stat(parent.constData(), &folderInfo) == 0 && S_ISDIR(folderInfo.st_mode) &&
                               folderInfo.st_uid == ::geteuid() && (folderInfo.st_mode & 077) == 0;
    int fd = -1;
    if (privateFolder) {
        ::unlink(target.constData());
        fd = listeningSocket(target);
        if (fd < 0)
            ::unlink(target.constData());
    } else {
        QByteArray folder = parent + "/.qv-XXXXXX";
        if (!::mkdtemp(folder.data()))
            return false;
        const QByteArray made = folder + "/s";
        fd = listeningSocket(made);
        if (fd >= 0 && ::rename(made.constData(), target.constData()) != 0) {
            ::close(fd);
            fd = -1;
        }
        ::unlink(made.constData());
        ::rmdir(folder.constData());
    }
    struct stat info;
    if (fd >= 0 && ::lstat(target.constData(), &info) != 0) {
        ::close(fd);
        fd = -1;
    }
    if (fd < 0)
        return false;
    m_fd = fd;
    m_path = QFile::decodeName(target);
    m_device = quint64(info.st_dev);
    m_inode = quint64(info.st_ino);
    auto *notifier = new QSocketNotifier(qintptr(fd), QSocketNotifier::Read, this);
    connect(notifier, &QSocketNotifier::activated, this, &LocalServer::acceptAll);
    return true;
}

void LocalServer::acceptAll()
{
    for (;;) {
        const int client = ::accept4(m_fd, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
        if (client < 0) {
            if (errno == EINTR)
                continue;
            return; // none waiting any more, or out of descriptors: tried again at the next one
        }
        Q_EMIT connected(new LocalConnection(client, this));
    }
}

LocalConnection::LocalConnection(int fd, QObject *parent)
    : QObject(parent), m_fd(fd), m_notifier(new QSocketNotifier(qintptr(fd), QSocketNotifier::Read, this))
{
    connect(m_notifier, &QSocketNotifier::activated, this, &LocalConnection::readAvailable);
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
    bool ended = false;
    char piece[4096];
    for (;;) {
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
    if (ended && m_fd >= 0)
        close();
}

void LocalConnection::answerAndClose(const QByteArray &answer)
{
    if (m_fd < 0)
        return;
    // A few bytes into a socket nothing was written to: they fit at once.
    sendAll(m_fd, answer, QDeadlineTimer(0));
    close();
}

void LocalConnection::close()
{
    m_notifier->setEnabled(false);
    ::shutdown(m_fd, SHUT_RDWR);
    ::close(m_fd);
    m_fd = -1;
    deleteLater();
}

std::optional<QByteArray> askLocalServer(const QString &path, const QByteArray &request,
                                         QDeadlineTimer connectDeadline, int answerTimeoutMs,
                                         qsizetype maxAnswer)
{
    sockaddr_un address;
    if (!addressOf(QFile::encodeName(path), address))
        return std::nullopt;
    int fd = -1;
    for (;;) {
        fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
        if (fd < 0)
            return std::nullopt;
        if (::connect(fd, reinterpret_cast<const sockaddr *>(&address), sizeof address) == 0)
            break;
        // Nobody listens there yet (the running program takes its lock
        // before it opens its socket), or its queue is full: asked again.
        const int why = errno;
        ::close(fd);
        if ((why != ENOENT && why != ECONNREFUSED && why != EAGAIN && why != EINTR) ||
            connectDeadline.hasExpired())
            return std::nullopt;
        QThread::msleep(10);
    }
    const QDeadlineTimer deadline(answerTimeoutMs);
    sendAll(fd, request, deadline);
    QByteArray answer;
    char piece[256];
    while (!answer.contains('\n') && answer.size() <= maxAnswer) {
        const ssize_t got = ::recv(fd, piece, sizeof piece, 0);
        if (got > 0) {
            answer.append(piece, got);
        } else if (got < 0 && errno == EINTR) {
            continue;
        } else if (got < 0 && (errno == EAGAIN || errno == EWOULDBLOCK) && waitFor(fd, POLLIN, deadline)) {
            continue;
        } else {
            break;
        }
    }
    ::close(fd);
    return answer;
}

} // namespace qv
