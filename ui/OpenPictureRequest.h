#pragma once

#include "ui/Prompts.h"

#include <QString>
#include <QStringList>

namespace qv
{

// The folder the open dialog starts in: the folder of the picture last
// opened (lastOpened, an absolute path) when that folder is there; else the
// user's pictures folder when it is there; else the home folder.
QString openDialogFolder(const QString &lastOpened, const QString &picturesFolder, const QString &homeFolder);
// The same with this user's pictures folder (QStandardPaths) and home.
QString openDialogFolder(const QString &lastOpened);

// The patterns of every picture format the program reads ("*.png"), each
// in lower case, then the same in upper case: the dialog tells cases apart,
// and files copied from systems that do not are often named in capitals.
QStringList picturePatterns();

// What the open command asks the open dialog for: its title; the JPEG and
// the bitmap filters, the JPEG one chosen; then one of every picture format
// the program reads; starting where openDialogFolder() says.
OpenFileRequest openPictureRequest(const QString &lastOpened);

} // namespace qv
