#include "platform/LocalSocket.h"

// Systems without Unix-domain sockets have no local socket yet, so a second
// instance over the same store reports that the running program does not
// answer. A port to such a system would use a named pipe here.
namespace qv
{

namespace
{
QString none()
{
    return QStringLiteral("this system has no local sockets");
}
} // namespace

QString privateFolderFault(const QString &)
{
    return none();
}

SocketFolder userSocketFolder(const QString &)
{
    return SocketFolder{QString(), {none()}};
}

LocalServer::LocalServer(QObject *parent) : QObject(parent)
{
}

LocalServer::~LocalServer() = default;

bool LocalServer::listen(const QString &)
{
    m_error = none();
    return false;
}

void LocalServer::answerAllAndClose(const QByteArray &)
{
}

void LocalServer::acceptSome()
{
}

bool LocalServer::acceptOne()
{
    return false;
}

void LocalServer::resume()
{
}

LocalConnection::LocalConnection(int fd, int, QObject *parent) : QObject(parent), m_fd(fd)
{
}

LocalConnection::~LocalConnection() = default;

QByteArray LocalConnection::readAll()
{
    return {};
}

void LocalConnection::answerAndClose(const QByteArray &)
{
}

void LocalConnection::readAvailable()
{
}

void LocalConnection::hangUp()
{
}

LocalAnswer askLocalServer(const QString &, const QByteArray &, int, qsizetype, const std::function<bool()> &)
{
    LocalAnswer answer;
    answer.status = LocalAnswer::Status::Unreachable;
    answer.errorString = none();
    return answer;
}

} // namespace qv
