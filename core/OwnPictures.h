#pragma once

#include <QDateTime>
#include <QString>
#include <QStringList>

// The names the program gives the pictures it writes into its pictures
// folder (pastes and captures), and which of them are removed at quit.
// Every name carries a tag identifying the store whose posters it was
// written for, since programs over different stores may share the folder
// and each removes only its own.
namespace qv::ownpictures
{

// Where a picture the program keeps came from.
enum class Origin { Paste, Capture };

// The tag of a store: 8 hexadecimal digits derived from its absolute path.
QString storeTag(const QString &storePath);

// "paste-20270115-143002-123-5f3a9c01.png": the origin, the local time to
// the millisecond, the store's tag, and, from the second attempt on (when
// the name is already taken), "-2", "-3" and so on before ".png".
QString fileName(Origin origin, const QDateTime &when, const QString &tag, int attempt = 1);

// The temporary name a picture is written under until it is complete, on
// file systems that cannot create an unnamed file first.
QString partName(const QString &fileName);

// Whether name (without folder) is one that fileName() or partName()
// returns for the tag.
bool isOwnName(const QString &name, const QString &tag);

// The entries of folder (names without folder) to remove at quit: the
// names of this tag that are not in named (the paths used by the posters,
// the recent list and the closed posters). Every other entry is kept.
QStringList unnamedOwnFiles(const QString &folder, const QStringList &entries, const QStringList &named,
                            const QString &tag);

} // namespace qv::ownpictures
