#pragma once

// The few POSIX file calls that the store, the pictures folder, the locks
// and the socket share.

#include <QtGlobal>

#ifdef Q_OS_UNIX
#include <QByteArray>
#include <QString>

namespace qv
{

// The system's text for an errno value, in the user's language.
QString systemError(int code);

// Writes every byte to fd, again after a signal or a short write; false
// with errno set when the system refuses (EIO for a write of nothing).
bool writeAll(int fd, const QByteArray &bytes);

// Makes a rename or a link in folder durable; a failure here loses nothing.
void syncFolder(const QByteArray &folder);

} // namespace qv
#endif
