#include "app/SingleInstance.h"

#include "app/HandOver.h"
#include "settings/IniSettingsStore.h"
#include "settings/StaleLocks.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <QStandardPaths>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <utility>

#ifdef Q_OS_UNIX
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>
#endif

namespace hand = qv::handover;

namespace
{
// The listening socket at path, made as Qt's local server makes one that
// only the user may reach: bound in a new folder of the user's alone, its
// mode set, then moved into place, so that it is never reachable with other
// modes. A socket left there by a program that was killed is replaced: the
// caller holds the run lock, so nobody listens on it. -1 when any step
// fails; the local server then makes it itself.
qintptr listeningSocket(const QString &path)
{
#ifndef Q_OS_UNIX
    Q_UNUSED(path);
    return -1;
#else
    const QByteArray target = QFile::encodeName(path);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    QByteArray folder = QFile::encodeName(QFileInfo(path).absolutePath()) + "/.quillmere-XXXXXX";
    if (target.size() >= qsizetype(sizeof address.sun_path) ||
        folder.size() + 2 >= qsizetype(sizeof address.sun_path) || !::mkdtemp(folder.data()))
        return -1;
    const QByteArray inFolder = folder + "/s";
    std::memcpy(address.sun_path, inFolder.constData(), size_t(inFolder.size()) + 1);
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    const bool made = fd >= 0 &&
                      ::bind(fd, reinterpret_cast<const sockaddr *>(&address), sizeof address) == 0 &&
                      ::listen(fd, 50) == 0 && ::chmod(inFolder.constData(), S_IRWXU) == 0 &&
                      (::unlink(target.constData()) == 0 || errno == ENOENT) &&
                      ::rename(inFolder.constData(), target.constData()) == 0;
    ::unlink(inFolder.constData());
    ::rmdir(folder.constData());
    if (!made) {
        if (fd >= 0)
            ::close(fd);
        return -1;
    }
    return fd;
#endif
}
} // namespace

SingleInstance::SingleInstance(const QString &storePath, QObject *parent)
    : QObject(parent), m_storePath(QFileInfo(storePath).absoluteFilePath()),
      m_lock(m_storePath + QStringLiteral(".instance.lock"))
{
    // Held for the whole run: only a lock whose program has ended is stale.
    m_lock.setStaleLockTime(0);
}

SingleInstance::~SingleInstance() = default;

QString SingleInstance::socketPath(const QString &storePath)
{
    // In the user's own runtime folder; the name stands for the store, so
    // programs over different stores do not meet.
    const QByteArray hash =
        QCryptographicHash::hash(QFileInfo(storePath).absoluteFilePath().toUtf8(), QCryptographicHash::Sha256)
            .toHex()
            .left(16);
    QString folder = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (folder.isEmpty())
        folder = QDir::tempPath();
    return QDir(folder).filePath(QStringLiteral("quillmere-veilpane-") + QString::fromLatin1(hash));
}

void SingleInstance::takeLock()
{
    // A new user's first start: the lock goes where the store will.
    qv::IniSettingsStore::makeFolderFor(m_storePath);
    m_locked = m_lock.tryLock(0);
    if (!*m_locked)
        return;
    qv::clearStaleTakeover(m_lock);
    m_listening = listeningSocket(socketPath(m_storePath));
}

SingleInstance::Outcome SingleInstance::start(int timeoutMs)
{
    return start(QStringList(), timeoutMs);
}

SingleInstance::Outcome SingleInstance::start(const QStringList &pictures, int timeoutMs)
{
    m_error.clear();
    m_leftOut.clear();
    if (!m_locked)
        takeLock();
    const bool locked = *m_locked;
    m_locked.reset();
    if (locked) {
        listen();
        return Outcome::First;
    }
    if (m_lock.error() != QLockFile::LockFailedError) {
        m_error = QStringLiteral("the lock %1 cannot be made, so a second start over this store would not be "
                                 "noticed")
                      .arg(m_lock.fileName());
        return Outcome::NoLock;
    }
    if (pictures.isEmpty())
        return askRunning(hand::RaiseRequest, timeoutMs);
    QList<QByteArray> paths;
    for (const QString &picture : pictures) {
        const QByteArray path = QFile::encodeName(picture);
        if (paths.size() < hand::MaxPaths && path.size() <= hand::MaxPathBytes && path.startsWith('/') &&
            !path.contains('\0'))
            paths.append(path);
        else
            m_leftOut.append(picture);
    }
    if (paths.isEmpty()) {
        m_error = QStringLiteral("none of the pictures can be handed to the program that runs the posters of "
                                 "this store");
        return Outcome::Unreachable;
    }
    return askRunning(hand::openRequest(paths), timeoutMs);
}

SingleInstance::Outcome SingleInstance::askRunning(const QByteArray &request, int timeoutMs)
{
    qint64 pid = 0;
    QString host, application;
    m_lock.getLockInfo(&pid, &host, &application);
    QLocalSocket socket;
    socket.connectToServer(socketPath(m_storePath));
    QByteArray answer;
    if (socket.waitForConnected(timeoutMs)) {
        socket.write(request);
        while (socket.bytesToWrite() > 0 && socket.waitForBytesWritten(timeoutMs)) {
        }
        while (!answer.endsWith('\n') && answer.size() <= hand::Refused.size() &&
               socket.waitForReadyRead(timeoutMs))
            answer += socket.readAll();
        if (answer == hand::Done)
            return Outcome::HandedOver;
    }
    if (answer == hand::Refused)
        m_error = QStringLiteral("the program (process %1) that runs the posters of this store refused the "
                                 "request")
                      .arg(pid);
    else
        m_error =
            QStringLiteral("another program (process %1) runs the posters of this store but does not answer")
                .arg(pid);
    return Outcome::Unreachable;
}

void SingleInstance::listen()
{
    m_server = new QLocalServer(this);
    m_socketPath = socketPath(m_storePath);
    const qintptr made = std::exchange(m_listening, -1);
    if (made >= 0 && m_server->listen(made)) {
        serveConnections();
        return;
    }
#ifdef Q_OS_UNIX
    if (made >= 0)
        ::close(int(made));
#endif
    const QString &path = m_socketPath;
    m_server->setSocketOptions(QLocalServer::UserAccessOption);
    // A socket left by a program that was killed: we hold the lock now, so
    // nobody listens on it.
    QLocalServer::removeServer(path);
    if (!m_server->listen(path))
        return;
    serveConnections();
}

void SingleInstance::serveConnections()
{
    connect(m_server, &QLocalServer::newConnection, this, [this] {
        while (QLocalSocket *client = m_server->nextPendingConnection())
            serve(client);
    });
}

void SingleInstance::serve(QLocalSocket *client)
{
    // Anything of the user's own may connect: a message is read only within
    // its limits, and one that is not valid opens nothing.
    connect(client, &QLocalSocket::disconnected, client, &QObject::deleteLater);
    auto reader = std::make_shared<hand::Reader>();
    connect(client, &QLocalSocket::readyRead, this, [this, client, reader] {
        if (reader->state() != hand::Reader::State::Incomplete)
            return;
        const hand::Reader::State state = reader->feed(client->readAll());
        if (state == hand::Reader::State::Incomplete)
            return;
        const bool refused = state == hand::Reader::State::Refused;
        client->write(refused ? hand::Refused : hand::Done);
        client->flush();
        client->disconnectFromServer();
        // Told once the answer is on its way: what runs then may take long
        // (a message box about a picture), and the later start waits for it.
        if (refused) {
            std::fprintf(stderr, "quillmere-veilpane: a message on the socket %s was refused: %s\n",
                         qUtf8Printable(m_socketPath), qUtf8Printable(reader->refusal()));
            std::fflush(stderr);
        } else if (state == hand::Reader::State::Raise) {
            Q_EMIT raiseRequested();
        } else {
            QStringList pictures;
            for (const QByteArray &path : reader->paths())
                pictures.append(QFile::decodeName(path));
            Q_EMIT openRequested(pictures);
        }
    });
}
