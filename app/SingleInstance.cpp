#include "app/SingleInstance.h"

#include "app/HandOver.h"
#include "core/Log.h"
#include "settings/IniSettingsStore.h"

#include <QCryptographicHash>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QThread>

#include <cstdio>
#include <memory>

namespace qv
{

namespace hand = handover;

namespace
{
// How often a second instance looks again for the socket, or for the lock
// of a program that is ending.
constexpr int PollMs = 10;

void say(const QString &text)
{
    qCWarning(lcProgram, "%s", qUtf8Printable(text));
}

// The socket's name is derived from the store's path, so programs over
// different stores never connect to each other.
QString socketIn(const QString &folder, const QString &storePath)
{
    const QByteArray hash =
        QCryptographicHash::hash(QFileInfo(storePath).absoluteFilePath().toUtf8(), QCryptographicHash::Sha256)
            .toHex()
            .left(16);
    return QDir(folder).filePath(QStringLiteral("quillmere-veilpane-") + QString::fromLatin1(hash));
}
} // namespace

SingleInstance::SingleInstance(const QString &storePath, QObject *parent)
    : QObject(parent), m_storePath(QFileInfo(storePath).absoluteFilePath()),
      m_lock(m_storePath + QStringLiteral(".instance.lock"))
{
}

SingleInstance::~SingleInstance()
{
    end();
}

SocketFolder SingleInstance::socketFolder()
{
    // Without XDG_RUNTIME_DIR, use a folder in the user's cache folder: no
    // other user can create anything there first (as anyone can in /tmp),
    // and nothing there is removed by age while the program runs.
    QString cache = qEnvironmentVariable("XDG_CACHE_HOME");
    if (cache.isEmpty() || !QDir::isAbsolutePath(cache))
        cache = QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation);
    return userSocketFolder(QDir(cache).filePath(QStringLiteral("quillmere-veilpane")));
}

QString SingleInstance::socketPath(const QString &storePath)
{
    const QString folder = socketFolder().path;
    return folder.isEmpty() ? QString() : socketIn(folder, storePath);
}

SingleInstance::Outcome SingleInstance::start(int timeoutMs)
{
    return start(QStringList(), timeoutMs);
}

std::optional<SingleInstance::Outcome> SingleInstance::takeLock()
{
    m_error.clear();
    m_leftOut.clear();
    // On a new user's first start the store's folder does not exist yet,
    // and the lock lives beside the store.
    IniSettingsStore::makeFolderFor(m_storePath);
    // Held for the whole run; the system releases it when the program ends.
    const FileLock::Result locked = m_lock.lock();
    if (locked == FileLock::Result::Taken)
        return becomeFirst();
    if (locked != FileLock::Result::HeldElsewhere) {
        m_error = QStringLiteral("the lock %1 cannot be made, so a second start over this store would not be "
                                 "noticed")
                      .arg(m_lock.fileName());
        return Outcome::NoLock;
    }
    return std::nullopt;
}

SingleInstance::Outcome SingleInstance::start(const QStringList &pictures, int timeoutMs, int endWaitMs)
{
    if (const std::optional<Outcome> locked = takeLock())
        return *locked;
    QByteArray request = hand::RaiseRequest;
    if (!pictures.isEmpty()) {
        QList<QByteArray> paths;
        for (const QString &picture : pictures) {
            const QByteArray path = QFile::encodeName(picture);
            if (paths.size() < hand::MaxPaths && hand::pathFault(path).isEmpty())
                paths.append(path);
            else
                m_leftOut.append(picture);
        }
        if (paths.isEmpty()) {
            m_error =
                QStringLiteral("none of the pictures can be handed to the program that runs the posters "
                               "of this store");
            return Outcome::Unreachable;
        }
        request = hand::openRequest(paths);
    }
    return handOver(request, timeoutMs, endWaitMs);
}

SingleInstance::Outcome SingleInstance::start(Request request, int timeoutMs, int endWaitMs)
{
    if (const std::optional<Outcome> locked = takeLock())
        return *locked;
    const QByteArray &message = request == Request::Paste     ? hand::PasteRequest
                                : request == Request::Capture ? hand::CaptureRequest
                                                              : hand::ToggleRequest;
    return handOver(message, timeoutMs, endWaitMs);
}

SingleInstance::Outcome SingleInstance::handOver(const QByteArray &request, int timeoutMs, int endWaitMs)
{
    switch (askRunning(request, timeoutMs)) {
    case Answer::First:
        return becomeFirst();
    case Answer::HandedOver:
        return Outcome::HandedOver;
    case Answer::Unreachable:
        return Outcome::Unreachable;
    case Answer::Ending:
        break;
    }
    return waitForTheEnd(endWaitMs);
}

SingleInstance::Answer SingleInstance::askRunning(const QByteArray &request, int timeoutMs)
{
    const qint64 pid = m_lock.holder();
    const QString notAnswering =
        QStringLiteral("another program (process %1) runs the posters of this store but does not answer")
            .arg(pid);
    const SocketFolder folder = socketFolder();
    if (folder.path.isEmpty()) {
        m_error = notAnswering + QStringLiteral(": there is no folder of the user's own for its socket (") +
                  folder.problems.join(QStringLiteral("; ")) + u')';
        return Answer::Unreachable;
    }
    const QString path = socketIn(folder.path, m_storePath);
    const QDeadlineTimer connecting(timeoutMs);
    for (;;) {
        const LocalAnswer answer =
            askLocalServer(path, request, timeoutMs, hand::LongestAnswer, [this] { return interrupted(); });
        if (interrupted())
            return Answer::Unreachable;
        switch (answer.status) {
        case LocalAnswer::Status::NoServer:
            // Nobody listens there yet (the running program takes its lock
            // before it opens its socket), or no longer, because it ended.
            if (m_lock.lock() == FileLock::Result::Taken)
                return Answer::First;
            if (connecting.hasExpired()) {
                m_error = notAnswering;
                return Answer::Unreachable;
            }
            QThread::msleep(PollMs);
            continue;
        case LocalAnswer::Status::Unreachable:
            m_error = notAnswering +
                      QStringLiteral(": its socket %1 cannot be reached: %2").arg(path, answer.errorString);
            return Answer::Unreachable;
        case LocalAnswer::Status::Stranger:
            m_error = QStringLiteral(
                          "the socket %1 is held by a program of another user (uid %2); nothing was sent "
                          "to it")
                          .arg(path)
                          .arg(answer.peerUid);
            return Answer::Unreachable;
        case LocalAnswer::Status::Answered:
            break;
        }
        return answered(answer.bytes, pid, notAnswering);
    }
}

SingleInstance::Answer SingleInstance::answered(const QByteArray &bytes, qint64 pid,
                                                const QString &notAnswering)
{
    if (bytes == hand::Done)
        return Answer::HandedOver;
    if (bytes == hand::Ending)
        return Answer::Ending;
    // The connection closed without an answer: perhaps the program ended
    // just then, and its lock is free now.
    if (bytes.isEmpty() && m_lock.lock() == FileLock::Result::Taken)
        return Answer::First;
    if (bytes == hand::Refused)
        m_error = QStringLiteral("the program (process %1) that runs the posters of this store refused the "
                                 "request")
                      .arg(pid);
    else
        m_error = notAnswering;
    return Answer::Unreachable;
}

SingleInstance::Outcome SingleInstance::waitForTheEnd(int endWaitMs)
{
    const qint64 pid = m_lock.holder();
    say(QStringLiteral(
            "the program (process %1) that runs the posters of this store is ending; this start waits "
            "for it to end (at most %2 s) and then runs in its place")
            .arg(pid)
            .arg(endWaitMs / 1000.0));
    const QDeadlineTimer deadline(endWaitMs);
    for (;;) {
        switch (m_lock.lock()) {
        case FileLock::Result::Taken:
            return becomeFirst();
        case FileLock::Result::HeldElsewhere:
            break;
        default:
            m_error = QStringLiteral("the lock %1 cannot be taken after the program that held it ended: %2")
                          .arg(m_lock.fileName(), m_lock.errorString());
            return Outcome::Unreachable;
        }
        if (interrupted())
            return Outcome::Unreachable;
        if (deadline.hasExpired()) {
            m_error =
                QStringLiteral("the program (process %1) that runs the posters of this store is ending but "
                               "did not end within %2 s")
                    .arg(pid)
                    .arg(endWaitMs / 1000.0);
            return Outcome::Unreachable;
        }
        QThread::msleep(PollMs);
    }
}

bool SingleInstance::interrupted()
{
    if (!m_interrupted || !m_interrupted())
        return false;
    m_error = QStringLiteral("the program was asked to end while it waited for the one that runs the posters "
                             "of this store");
    return true;
}

SingleInstance::Outcome SingleInstance::becomeFirst()
{
    // This program opens every picture itself now.
    m_leftOut.clear();
    m_error.clear();
    listen();
    return Outcome::First;
}

void SingleInstance::listen()
{
    const SocketFolder folder = socketFolder();
    QStringList problems = folder.problems;
    if (!folder.path.isEmpty()) {
        m_server = new LocalServer(this);
        connect(m_server, &LocalServer::strangerRefused, this, [this](qint64 uid) {
            say(QStringLiteral(
                    "a program of another user (uid %1) connected to the socket %2 and was not answered")
                    .arg(uid)
                    .arg(m_server->path()));
        });
        connect(m_server, &LocalServer::acceptPaused, this, [this](const QString &why) {
            say(QStringLiteral("the socket %1 takes no connections for a moment: %2")
                    .arg(m_server->path(), why));
        });
        connect(m_server, &LocalServer::connected, this, &SingleInstance::serve);
        // A socket left by a killed program is replaced: we hold the lock,
        // so nobody else listens on it.
        if (m_server->listen(socketIn(folder.path, m_storePath))) {
            if (!problems.isEmpty())
                m_error = QStringLiteral("the socket for a second instance is %1, as %2")
                              .arg(m_server->path(), problems.join(QStringLiteral("; ")));
            return;
        }
        problems << m_server->errorString();
        delete std::exchange(m_server, nullptr);
    }
    // The program runs all the same; a second instance will report that
    // this one does not answer.
    m_error = QStringLiteral("a second instance over this store cannot reach this one: ") +
              problems.join(QStringLiteral("; "));
}

void SingleInstance::end()
{
    if (m_server)
        m_server->answerAllAndClose(hand::Ending);
}

void SingleInstance::serve(LocalConnection *client)
{
    // Any program of the same user may connect, so a message is read only
    // within its limits, and an invalid one opens nothing.
    auto reader = std::make_shared<hand::Reader>();
    connect(client, &LocalConnection::readyRead, this, [this, client, reader] {
        if (reader->state() != hand::Reader::State::Incomplete)
            return;
        const hand::Reader::State state = reader->feed(client->readAll());
        if (state == hand::Reader::State::Incomplete)
            return;
        const bool refused = state == hand::Reader::State::Refused;
        // Once the quit has begun, whatever is handed over would be lost, so
        // the second instance opens it itself after this program has ended.
        const bool ending = !refused && m_ending && m_ending();
        client->answerAndClose(refused ? hand::Refused : ending ? hand::Ending : hand::Done);
        // Emitted after the answer is sent: the slots may take long (a
        // message box about a picture), and the second instance would wait
        // for them.
        if (refused) {
            say(QStringLiteral("a message on the socket %1 was refused: %2")
                    .arg(m_server->path(), reader->refusal()));
        } else if (ending) {
            say(QStringLiteral(
                "a second instance was notified that this program is ending; it runs in its place "
                "once this one has ended"));
        } else if (state == hand::Reader::State::Raise) {
            Q_EMIT raiseRequested();
        } else if (state == hand::Reader::State::Paste) {
            Q_EMIT pasteRequested();
        } else if (state == hand::Reader::State::Capture) {
            Q_EMIT captureRequested();
        } else if (state == hand::Reader::State::Toggle) {
            Q_EMIT toggleRequested();
        } else {
            QStringList pictures;
            for (const QByteArray &path : reader->paths())
                pictures.append(QFile::decodeName(path));
            Q_EMIT openRequested(pictures);
        }
    });
}

} // namespace qv
