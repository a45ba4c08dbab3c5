#pragma once

#include <QByteArray>
#include <QString>

namespace qv
{

// Replaces the file at path with bytes in one atomic rename, synced to disk
// before and after it, so that a reader sees either the old file or the new
// one whole, however the program ends meanwhile. A symbolic link at path is
// kept and its target is replaced. A new file is readable by the user alone
// (0600); a replaced one keeps its mode. A read-only file is not replaced.
// Returns why it failed, or an empty string.
QString replaceFile(const QString &path, const QByteArray &bytes);

} // namespace qv
