/*
 * Serves a request from an entry whose canonical path, length and both file times match, decodes
 * the file otherwise, and lets the QImage reference count shared with the callers' copies decide
 * when an entry goes.
 */
#include "picture/PictureCache.h"

#include <QFileInfo>

#include <algorithm>

namespace qv
{

namespace
{
// Whether a picture read under other limits may be shown under these.
bool fits(const LoadedPicture &picture, const PictureLimits &limits)
{
    return picture.bytesNeeded <= limits.memoryBytes && picture.size.width() <= limits.maxSide &&
           picture.size.height() <= limits.maxSide;
}
} // namespace

// isDetached is true at a reference count of one, so an entry lasts only while some caller keeps
// its copy of the image.
void PictureCache::letGoOfUnused()
{
    // Only the cache holds a picture no poster shows.
    m_entries.erase(std::remove_if(m_entries.begin(), m_entries.end(),
                                   [](const Entry &entry) { return entry.picture.image.isDetached(); }),
                    m_entries.end());
}

LoadedPicture PictureCache::load(const QString &path, const PictureLimits &limits,
                                 const DecodeProgress &progress)
{
    letGoOfUnused();
    const QFileInfo info(path);
    const QString file = info.canonicalFilePath();
    if (!file.isEmpty() && info.isFile()) {
        // Taken before the read: a file rewritten meanwhile is stored with its old stamps and
        // fails the match next time.
        const qint64 length = info.size();
        const QDateTime modified = info.lastModified();
        const QDateTime changed = info.metadataChangeTime();
        for (const Entry &entry : m_entries) {
            if (entry.file == file && entry.length == length && entry.modified == modified &&
                entry.changed == changed && fits(entry.picture, limits)) {
                LoadedPicture shared = entry.picture;
                shared.limits = limits;
                return shared;
            }
        }
        LoadedPicture picture = loadPicture(path, limits, progress);
        if (picture.opened()) {
            // A poster still showing the older version keeps its pixels through its own reference.
            m_entries.erase(std::remove_if(m_entries.begin(), m_entries.end(),
                                           [&file](const Entry &entry) { return entry.file == file; }),
                            m_entries.end());
            m_entries.push_back({file, length, modified, changed, picture});
        }
        return picture;
    }
    // A missing file or a folder comes here: loadPicture refuses it, and nothing is stored.
    return loadPicture(path, limits, progress);
}

} // namespace qv
