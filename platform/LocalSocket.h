#pragma once

#include <QByteArray>
#include <QDeadlineTimer>
#include <QObject>
#include <QString>

#include <optional>

class QSocketNotifier;

namespace qv
{

class LocalConnection;

// A socket in the file system that the user's other programs (a later start
// of this one) connect to: stream connections, each read as its bytes come
// and answered once. On POSIX systems it is a Unix-domain socket of its own
// (posix/LocalSocketPosix.cpp), so that the program loads no network library.
class LocalServer : public QObject
{
    Q_OBJECT
public:
    explicit LocalServer(QObject *parent = nullptr);
    ~LocalServer() override;

    // Listens at path, which only the user may reach; whatever stands at
    // path (a socket left by a program that was killed) is replaced. False
    // when it cannot listen.
    bool listen(const QString &path);
    QString path() const { return m_path; }

Q_SIGNALS:
    // A program connected. The connection is the server's child and
    // deletes itself once it is closed.
    void connected(qv::LocalConnection *connection);

private:
    void acceptAll();

    QString m_path;
    int m_fd = -1;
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
    LocalConnection(int fd, QObject *parent);
    ~LocalConnection() override;

    // What has arrived since the last call.
    QByteArray readAll();
    // Sends the answer (a few bytes) and closes the connection.
    void answerAndClose(const QByteArray &answer);

Q_SIGNALS:
    // Bytes arrived; the connection may close after this.
    void readyRead();

private:
    void readAvailable();
    void close();

    int m_fd;
    QSocketNotifier *m_notifier = nullptr;
    QByteArray m_received;
};

// A later start's side: connects to the socket at path (trying again while
// nobody listens there yet, until connectDeadline), sends request and reads
// the answer up to its first line break or maxAnswer bytes, for at most
// answerTimeoutMs from the connection. Nothing when it could not connect;
// what came (perhaps nothing) otherwise.
std::optional<QByteArray> askLocalServer(const QString &path, const QByteArray &request,
                                         QDeadlineTimer connectDeadline, int answerTimeoutMs,
                                         qsizetype maxAnswer);

} // namespace qv
