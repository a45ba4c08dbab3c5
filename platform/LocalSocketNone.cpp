#include "platform/LocalSocket.h"

// Systems without Unix-domain sockets have no local socket yet: a later
// start over the same store says that the running program does not answer.
// (A port puts a named pipe here.)
namespace qv
{

LocalServer::LocalServer(QObject *parent) : QObject(parent)
{
}

LocalServer::~LocalServer() = default;

bool LocalServer::listen(const QString &)
{
    return false;
}

void LocalServer::acceptAll()
{
}

LocalConnection::LocalConnection(int fd, QObject *parent) : QObject(parent), m_fd(fd)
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

void LocalConnection::close()
{
}

std::optional<QByteArray> askLocalServer(const QString &, const QByteArray &, QDeadlineTimer, int, qsizetype)
{
    return std::nullopt;
}

} // namespace qv
