#include "app/SingleInstance.h"

#include "app/HandOver.h"
#include "platform/LocalSocket.h"
#include "settings/IniSettingsStore.h"

#include <QCryptographicHash>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

#include <cstdio>
#include <memory>

namespace hand = qv::handover;

SingleInstance::SingleInstance(const QString &storePath, QObject *parent)
    : QObject(parent), m_storePath(QFileInfo(storePath).absoluteFilePath()),
      m_lock(m_storePath + QStringLiteral(".instance.lock"))
{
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
    return start(QStringList(), timeoutMs);
}

SingleInstance::Outcome SingleInstance::start(const QStringList &pictures, int timeoutMs)
{
    m_error.clear();
    m_leftOut.clear();
    // A new user's first start: the lock goes where the store will.
    qv::IniSettingsStore::makeFolderFor(m_storePath);
    // Held for the whole run: the system lets it go when the program ends.
    const qv::FileLock::Result locked = m_lock.lock();
    if (locked == qv::FileLock::Result::Taken) {
        listen();
        return Outcome::First;
    }
    if (locked != qv::FileLock::Result::HeldElsewhere) {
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
        if (paths.size() < hand::MaxPaths && hand::pathFault(path).isEmpty())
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
    const qint64 pid = m_lock.holder();
    // The running program takes its lock before it opens its socket: while
    // there is none yet (or only a killed program's), it is asked again.
    const std::optional<QByteArray> answer = qv::askLocalServer(
        socketPath(m_storePath), request, QDeadlineTimer(timeoutMs), timeoutMs, hand::Refused.size());
    if (answer == hand::Done)
        return Outcome::HandedOver;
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
    const QString path = socketPath(m_storePath);
    // A socket left by a program that was killed is replaced: we hold the
    // lock now, so nobody listens on it.
    m_server = new qv::LocalServer(this);
    if (!m_server->listen(path))
        return;
    connect(m_server, &qv::LocalServer::connected, this, &SingleInstance::serve);
}

void SingleInstance::serve(qv::LocalConnection *client)
{
    // Anything of the user's own may connect: a message is read only within
    // its limits, and one that is not valid opens nothing.
    auto reader = std::make_shared<hand::Reader>();
    connect(client, &qv::LocalConnection::readyRead, this, [this, client, reader] {
        if (reader->state() != hand::Reader::State::Incomplete)
            return;
        const hand::Reader::State state = reader->feed(client->readAll());
        if (state == hand::Reader::State::Incomplete)
            return;
        const bool refused = state == hand::Reader::State::Refused;
        client->answerAndClose(refused ? hand::Refused : hand::Done);
        // Told once the answer is on its way: what runs then may take long
        // (a message box about a picture), and the later start waits for it.
        if (refused) {
            std::fprintf(stderr, "quillmere-veilpane: a message on the socket %s was refused: %s\n",
                         qUtf8Printable(m_server->path()), qUtf8Printable(reader->refusal()));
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
