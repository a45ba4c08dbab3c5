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

// Why path is not a folder of the user's own, in which nobody else can
// place, replace or reach a socket: it must be a real folder (not a
// symbolic link, checked with lstat), owned by the user, of mode 0700.
// Empty when it is one.
QString privateFolderFault(const QString &path);

// Where the user's sockets go: XDG_RUNTIME_DIR when it is a folder of the
// user's own (made 0700 when it is set but missing, as Qt does); otherwise
// ownFolder, the program's own, made 0700 when missing, when that is one. A
// folder passed over is named in problems; with neither, path is empty.
struct SocketFolder {
    QString path;
    QStringList problems;
};
SocketFolder userSocketFolder(const QString &ownFolder);

// A socket in the file system that the user's other programs (a second
// instance of this one) connect to: stream connections, each read as its
// bytes come and answered once. On POSIX systems it is a Unix-domain socket
// of its own (posix/LocalSocketPosix.cpp), so that the program loads no
// network library. Only programs of the user's own are served: a peer of
// another user (the superuser, who can reach any file) is hung up on at once.
// Connections are limited in number and in time, so that idle ones can
// neither use up the program's file descriptors nor keep a second instance
// out.
class LocalServer : public QObject
{
    Q_OBJECT
public:
    // Beyond this many connections at once, the oldest is hung up on.
    static constexpr int MaxConnections = 32;
    // A connection still open this long after it was taken is closed.
    static constexpr int ConnectionDeadlineMs = 2000;
    // Out of file descriptors, connections are taken again after this.
    static constexpr int RetryMs = 250;

    explicit LocalServer(QObject *parent = nullptr);
    ~LocalServer() override;

    // Listens at path, in a folder that must pass privateFolderFault();
    // whatever stands at path (a socket left by a program that was killed)
    // is replaced. False when it cannot listen: errorString() says why.
    bool listen(const QString &path);
    QString path() const { return m_path; }
    QString errorString() const { return m_error; }

    // Answers every connection that is open or waiting with these bytes,
    // hangs up on each and stops listening: the program is ending.
    void answerAllAndClose(const QByteArray &answer);

Q_SIGNALS:
    // A program of the user's connected. The connection is the server's
    // child and deletes itself once it is closed.
    void connected(qv::LocalConnection *connection);
    // A program of another user connected and was hung up on.
    void strangerRefused(qint64 uid);
    // Taking connections stopped for a while, for this reason (out of file
    // descriptors); said once until one is taken again.
    void acceptPaused(const QString &why);

private:
    void acceptSome();
    // Takes one waiting connection; false when none could be taken.
    bool acceptOne();
    void resume();

    QString m_path;
    QString m_error;
    int m_fd = -1;
    QSocketNotifier *m_notifier = nullptr;
    QTimer m_retry;
    QList<LocalConnection *> m_open; // oldest first
    bool m_paused = false;
    // The socket file made, to be removed at the end only if it is still
    // the one there.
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
    // Bytes arrived; the connection may close after this.
    void readyRead();
    // The connection was closed (answered, hung up on by its peer, or past
    // its deadline); it deletes itself next.
    void closed();

private:
    void readAvailable();

    int m_fd;
    QSocketNotifier *m_notifier = nullptr;
    QTimer m_deadline;
    QByteArray m_received;
};

// What a second instance's question to the server at path came to.
struct LocalAnswer {
    enum class Status {
        NoServer,    // nobody listens there (yet or any more), or its queue is full: worth another try
        Unreachable, // the socket cannot be reached at all (errorString says why)
        Stranger,    // a program of another user listens there: nothing was sent
        Answered,    // bytes holds what came back (perhaps nothing)
    };
    Status status = Status::NoServer;
    QByteArray bytes;
    qint64 peerUid = -1; // of a Stranger
    QString errorString;
};

// A second instance's side: connects once to the socket at path, checks
// that a program of the user's own listens there, sends request and reads
// the answer up to its first line break or maxAnswer bytes, for at most
// answerTimeoutMs, or until stop() says to give up (asked every 100 ms).
LocalAnswer askLocalServer(const QString &path, const QByteArray &request, int answerTimeoutMs,
                           qsizetype maxAnswer, const std::function<bool()> &stop = {});

} // namespace qv
