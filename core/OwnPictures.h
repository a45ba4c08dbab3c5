#pragma once

#include <QDateTime>
#include <QString>
#include <QStringList>

// The names the program gives the pictures it writes into its pictures
// folder (pasted from the clipboard, captured from the screen), and which of
// them a quit removes. Every name carries a tag that stands for the store
// whose posters it was written for: programs over different stores may
// share the folder, and each removes only its own.
namespace qv::ownpictures
{

// Where a picture the program keeps came from.
enum class Origin { Paste, Capture };

// The tag of a store: 8 hexadecimal digits standing for its absolute path.
QString storeTag(const QString &storePath);

// "paste-20270115-143002-123-5f3a9c01.png": the origin, the local time to
// the millisecond, the store's tag, and from the second attempt on (a name
// already taken) "-2", "-3" and so on before ".png".
QString fileName(Origin origin, const QDateTime &when, const QString &tag, int attempt = 1);

// The name a picture is written under before it is whole, where the file
// system cannot write a file unnamed first.
QString partName(const QString &fileName);

// Whether name (no folder) is one that fileName() or partName() gives for
// the tag.
bool isOwnName(const QString &name, const QString &tag);

// The entries of folder (names, no folder) that a quit removes: the tag's
// own names that none of named (paths of files the posters, the recent
// list and the closed posters name) names. Every other entry stays.
QStringList unnamedOwnFiles(const QString &folder, const QStringList &entries, const QStringList &named,
                            const QString &tag);

} // namespace qv::ownpictures
