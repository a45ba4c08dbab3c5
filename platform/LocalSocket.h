#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QTimer>

#include <functional>

class QSocketNotifier;

namespace qv
{

class LocalConnection;

// Returns why path is not a private folder in which nobody else can
// create, replace or connect to a socket, or an empty string when it is.
// A private folder is a real folder (not a symbolic link, checked with
// lstat), owned by the user, with mode 0700.
QString privateFolderFault(const QString &path);

// The folder for the user's sockets: XDG_RUNTIME_DIR when it is a private
// folder (created with mode 0700 when it is set but missing, as Qt does),
// otherwise ownFolder, created with mode 0700 when missing, if that is
// private. Each folder that was rejected is named in problems; when neither
// is usable, path is empty.
struct SocketFolder {
    QString path;
    QStringList problems;
};
SocketFolder userSocketFolder(const QString &ownFolder);

// The socket a second instance connects to. Each stream connection is read
// as its bytes arrive and answered once. On POSIX systems this is a plain
// Unix-domain socket (posix/LocalSocketPosix.cpp), so that the program does
// not load a network library. Only the user's own programs are served; a
// peer running as another user (even the superuser, who can open any file)
// is disconnected at once. Connections are limited in number and in time,
// so that idle ones can neither exhaust the program's file descriptors nor
// lock a second instance out.
class LocalServer : public QObject
{
    Q_OBJECT
public:
    // Beyond this many open connections, the oldest is closed.
    static constexpr int MaxConnections = 32;
    // A connection still open this long after it was accepted is closed.
    static constexpr int ConnectionDeadlineMs = 2000;
    // When file descriptors run out, accepting is retried after this.
    static constexpr int RetryMs = 250;

    explicit LocalServer(QObject *parent = nullptr);
    ~LocalServer() override;

    // Listens at path, whose folder must pass privateFolderFault(). A file
    // already at path (a socket left by a killed program) is replaced.
    // Returns false when it cannot listen; errorString() then says why.
    bool listen(const QString &path);
    QString path() const { return m_path; }
    QString errorString() const { return m_error; }

    // Called at quit: sends answer to every open or waiting connection,
    // closes each and stops listening.
    void answerAllAndClose(const QByteArray &answer);

Q_SIGNALS:
    // One of the user's programs connected. The connection is a child of
    // the server and deletes itself once it is closed.
    void connected(qv::LocalConnection *connection);
    // A program of another user connected and was disconnected.
    void strangerRefused(qint64 uid);
    // Accepting connections paused because file descriptors ran out.
    // Emitted once until a connection is accepted again.
    void acceptPaused(const QString &why);

private:
    void acceptSome();
    // Accepts one waiting connection; false when none could be accepted.
    bool acceptOne();
    void resume();

    QString m_path;
    QString m_error;
    int m_fd = -1;
    QSocketNotifier *m_notifier = nullptr;
    QTimer m_retry;
    QList<LocalConnection *> m_open; // oldest first
    bool m_paused = false;
    // Identifies the socket file this server created, so that it is removed
    // at the end only if nobody has replaced it.
    quint64 m_device = 0;
    quint64 m_inode = 0;
};

// One connection to the server.
class LocalConnection : public QObject
{
    Q_OBJECT
public:
    LocalConnection(int fd, int deadlineMs, QObject *parent);
    ~LocalConnection() override;

    // What has arrived since the last call.
    QByteArray readAll();
    // Sends the answer (a few bytes) and closes the connection.
    void answerAndClose(const QByteArray &answer);
    // Closes the connection without an answer.
    void hangUp();

Q_SIGNALS:
    // Bytes arrived; the connection may be closed right after this signal.
    void readyRead();
    // The connection was closed (answered, closed by its peer, or past its
    // deadline); it deletes itself next.
    void closed();

private:
    void readAvailable();

    int m_fd;
    QSocketNotifier *m_notifier = nullptr;
    QTimer m_deadline;
    QByteArray m_received;
};

// The result of a second instance's request to the server at path.
struct LocalAnswer {
    enum class Status {
        NoServer,    // nobody listens there (yet or any more), or its queue is full; worth retrying
        Unreachable, // the socket cannot be reached at all (errorString says why)
        Stranger,    // a program of another user listens there; nothing was sent
        Answered,    // bytes holds the answer (possibly empty)
    };
    Status status = Status::NoServer;
    QByteArray bytes;
    qint64 peerUid = -1; // set for Stranger
    QString errorString;
};

// The second instance's side. Connects once to the socket at path, checks
// that the listening program belongs to the same user, sends request and
// reads the answer up to its first line break or maxAnswer bytes. Gives up
// after answerTimeoutMs, or when stop() returns true (polled every 100 ms).
LocalAnswer askLocalServer(const QString &path, const QByteArray &request, int answerTimeoutMs,
                           qsizetype maxAnswer, const std::function<bool()> &stop = {});

} // namespace qv
