#include "app/SingleInstance.h"

#include "settings/IniSettingsStore.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <QStandardPaths>

namespace
{
const QByteArray RaiseRequest = "raise\n";
const QByteArray Done = "ok\n";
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

SingleInstance::Outcome SingleInstance::start(int timeoutMs)
{
    // A new user's first start: the lock goes where the store will.
    qv::IniSettingsStore::makeFolderFor(m_storePath);
    if (m_lock.tryLock(0)) {
        listen();
        return Outcome::First;
    }
    if (m_lock.error() != QLockFile::LockFailedError) {
        m_error = QStringLiteral("the lock %1 cannot be made, so a second start over this store would not be "
                                 "noticed")
                      .arg(m_lock.fileName());
        return Outcome::NoLock;
    }
    return askRunning(timeoutMs);
}

SingleInstance::Outcome SingleInstance::askRunning(int timeoutMs)
{
    qint64 pid = 0;
    QString host, application;
    m_lock.getLockInfo(&pid, &host, &application);
    QLocalSocket socket;
    socket.connectToServer(socketPath(m_storePath));
    if (socket.waitForConnected(timeoutMs)) {
        socket.write(RaiseRequest);
        socket.flush();
        QByteArray answer;
        while (!answer.endsWith('\n') && socket.waitForReadyRead(timeoutMs))
            answer += socket.readAll();
        if (answer == Done)
            return Outcome::HandedOver;
    }
    m_error =
        QStringLiteral("another program (process %1) runs the posters of this store but does not answer")
            .arg(pid);
    return Outcome::Unreachable;
}

void SingleInstance::listen()
{
    const QString path = socketPath(m_storePath);
    m_server = new QLocalServer(this);
    m_server->setSocketOptions(QLocalServer::UserAccessOption);
    // A socket left by a program that was killed: we hold the lock now, so
    // nobody listens on it.
    QLocalServer::removeServer(path);
    if (!m_server->listen(path))
        return;
    connect(m_server, &QLocalServer::newConnection, this, [this] {
        while (QLocalSocket *client = m_server->nextPendingConnection()) {
            connect(client, &QLocalSocket::disconnected, client, &QObject::deleteLater);
            connect(client, &QLocalSocket::readyRead, this, [this, client] {
                if (!client->canReadLine())
                    return;
                if (client->readLine() == RaiseRequest) {
                    Q_EMIT raiseRequested();
                    client->write(Done);
                    client->flush();
                }
                client->disconnectFromServer();
            });
        }
    });
}
