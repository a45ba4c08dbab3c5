#pragma once

#include "picture/PictureLoader.h"

#include <QDateTime>
#include <QString>

#include <vector>

namespace qv
{

// The pictures the posters show, by file. Posters that show the same file
// share one decoded picture (a QImage is shared until it is written to, and
// a poster never writes to its picture). A file that changed on disk is read
// again, and a picture no poster holds any more is released at the next
// load.
class PictureCache
{
public:
    // A picture the cache holds is not decoded again; progress is then not
    // notified, and the limits' room is computed from the decoded picture.
    LoadedPicture load(const QString &path, const PictureLimits &limits, const DecodeProgress &progress = {});
    // Releases the pictures no poster holds any more, such as the one a
    // poster showed before it switched to another.
    void releaseUnused();

private:
    struct Entry {
        QString file; // the canonical path
        qint64 length = 0;
        QDateTime modified;
        QDateTime changed;
        LoadedPicture picture;
    };

    std::vector<Entry> m_entries;
};

} // namespace qv
