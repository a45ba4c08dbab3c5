#pragma once

#include <QByteArray>
#include <QString>

namespace qv
{

// Replaces the file at path with bytes in one atomic rename, synced to disk
// before and after it, so that a reader sees the old file or the new one
// whole, whatever ends the program meanwhile. A symbolic link at path is
// kept and the file it leads to replaced. A new file is the user's alone
// (0600); a replaced one keeps its mode. A read-only file is not replaced.
// Returns why it failed, or an empty string.
QString replaceFile(const QString &path, const QByteArray &bytes);

} // namespace qv
