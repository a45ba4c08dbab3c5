/*
 * Shares the decoded pixels of a file among the posters showing it, so that opening it again needs
 * no decoding. Each load first drops entries nobody else holds, then looks for one matching the
 * file's canonical path, length and times, and decodes only when none fits.
 */
#include "picture/PictureCache.h"

#include <QFileInfo>

#include <algorithm>

namespace qv
{

namespace
{
// Whether a picture read under other limits has sides within these limits.
bool fitsSides(const LoadedPicture &picture, const PictureLimits &limits)
{
    // Both sides count: with maxSide 8000, a 9000 x 100 picture does not fit and load() decodes
    // the file anew.
    return picture.size.width() <= limits.maxSide && picture.size.height() <= limits.maxSide;
}
} // namespace

void PictureCache::releaseUnused()
{
    // A picture that only the cache holds is shown by no poster.
    m_entries.erase(std::remove_if(m_entries.begin(), m_entries.end(),
                                   [](const Entry &entry) { return entry.picture.image.isDetached(); }),
                    m_entries.end());
}

// On a hit none of progress's callbacks run, so a caller must not wait for finished().
LoadedPicture PictureCache::load(const QString &path, const PictureLimits &limits,
                                 const DecodeProgress &progress)
{
    releaseUnused();
    const QFileInfo info(path);
    const QString file = info.canonicalFilePath();
    if (!file.isEmpty() && info.isFile()) {
        // Taken before decoding: if the file changes meanwhile, the stored values are the older
        // ones and the next load misses.
        const qint64 length = info.size();
        const QDateTime modified = info.lastModified();
        const QDateTime changed = info.metadataChangeTime();
        for (const Entry &entry : m_entries) {
            if (entry.file == file && entry.length == length && entry.modified == modified &&
                entry.changed == changed && fitsSides(entry.picture, limits)) {
                // Already decoded: nothing is read, and the posters that
                // show it share its memory.
                LoadedPicture shared = entry.picture;
                shared.limits = limits;
                shared.room = limits.roomFor(shared.size, shared.image.sizeInBytes(), shared.image);
                if (!shared.room.fits()) {
                    // Clears only this copy; the entry keeps its pixels.
                    shared.image = QImage();
                    shared.refusal = PictureRefusal::TooLarge;
                }
                return shared;
            }
        }
        LoadedPicture picture = loadPicture(path, limits, progress);
        if (picture.opened()) {
            // Keeps one entry per file; posters still showing the replaced picture hold their own
            // reference to it.
            m_entries.erase(std::remove_if(m_entries.begin(), m_entries.end(),
                                           [&file](const Entry &entry) { return entry.file == file; }),
                            m_entries.end());
            m_entries.push_back({file, length, modified, changed, picture});
        }
        return picture;
    }
    return loadPicture(path, limits, progress);
}

} // namespace qv
