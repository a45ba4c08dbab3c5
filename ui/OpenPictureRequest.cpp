#include "ui/OpenPictureRequest.h"

#include "picture/PictureLoader.h"
#include "resources/UiText.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

namespace qv
{

QString openDialogFolder(const QString &lastOpened, const QString &picturesFolder, const QString &homeFolder)
{
    // Ignore a relative name: the working folder it was relative to may
    // have changed since, and a path from another system is relative here
    // too.
    if (const QFileInfo last(lastOpened); !lastOpened.isEmpty() && last.isAbsolute()) {
        if (const QString folder = last.absolutePath(); QFileInfo(folder).isDir())
            return folder;
    }
    if (!picturesFolder.isEmpty() && QFileInfo(picturesFolder).isDir())
        return picturesFolder;
    return homeFolder;
}

QString openDialogFolder(const QString &lastOpened)
{
    // The desktop's pictures folder (XDG_PICTURES_DIR), else Pictures in
    // the home folder, whether it exists or not.
    return openDialogFolder(lastOpened, QStandardPaths::writableLocation(QStandardPaths::PicturesLocation),
                            QDir::homePath());
}

namespace
{
QStringList lowerCasePatterns()
{
    QStringList patterns;
    for (const QByteArray &format : readablePictureFormats())
        patterns << QStringLiteral("*.") + QString::fromLatin1(format).toLower();
    patterns.removeDuplicates();
    return patterns;
}

// The patterns followed by their upper-case forms, so that the dialog also
// shows files named on systems that ignore case.
QStringList withUpperCase(const QStringList &lower)
{
    QStringList patterns = lower;
    for (const QString &pattern : lower)
        patterns << pattern.toUpper();
    return patterns;
}
} // namespace

QStringList picturePatterns()
{
    return withUpperCase(lowerCasePatterns());
}

OpenFileRequest openPictureRequest(const QString &lastOpened)
{
    OpenFileRequest request;
    request.title = text::openDialogTitle();
    const QStringList readable = lowerCasePatterns();
    request.filters = {
        {text::jpegFilter(), withUpperCase({QStringLiteral("*.jpg"), QStringLiteral("*.jpeg")})},
        {text::bitmapFilter(), withUpperCase({QStringLiteral("*.bmp")})},
        {text::allPicturesFilter(readable), withUpperCase(readable)},
    };
    request.selectedFilter = 0;
    request.folder = openDialogFolder(lastOpened);
    return request;
}

} // namespace qv
