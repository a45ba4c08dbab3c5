#pragma once

#include "ui/Prompts.h"

#include <QString>
#include <QStringList>

namespace qv
{

// The folder the open dialog starts in: the folder of the picture opened
// last (lastOpened, an absolute path) if it exists, else the user's
// pictures folder if it exists, else the home folder.
QString openDialogFolder(const QString &lastOpened, const QString &picturesFolder, const QString &homeFolder);
// The same, with this user's pictures folder (QStandardPaths) and home
// folder.
QString openDialogFolder(const QString &lastOpened);

// The patterns of every picture format the program reads ("*.png"), in
// lower case, then the same in upper case: the dialog is case-sensitive,
// and files copied from systems that are not often have upper-case names.
QStringList picturePatterns();

// The request the open command makes of the open dialog: its title, the
// JPEG and bitmap filters with JPEG selected, then one filter for every
// picture format the program reads, starting in openDialogFolder().
OpenFileRequest openPictureRequest(const QString &lastOpened);

} // namespace qv
