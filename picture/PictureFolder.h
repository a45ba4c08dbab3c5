#pragma once

#include "core/OwnPictures.h"

#include <QByteArray>
#include <QImage>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QThreadPool>

#include <functional>
#include <memory>

namespace qv
{

// The program's pictures folder, $XDG_DATA_HOME/quillmere-veilpane/pictures
// (~/.local/share/... when XDG_DATA_HOME is not set). Pasted and captured
// pictures are kept there as PNG files, so that a poster showing one comes
// back at the next start. The folder is the user's alone (0700), and so is
// each file (0600). A file is encoded and written on a separate thread, and
// is whole and synced before its name is passed back; until then nothing
// refers to it. Only files with the program's own names for its store are
// ever removed (core/OwnPictures.h).
class PictureFolder
{
public:
    // The outcome of a write: the new file's path, or why there is none.
    struct Written {
        QString path;
        QString error;
        bool ok() const { return error.isEmpty(); }
    };
    using Done = std::function<void(const Written &)>;

    // folder: where the pictures are written; storePath: the store whose
    // posters they are written for.
    PictureFolder(const QString &folder, const QString &storePath);
    // Waits for every write in progress; their done callbacks are not run.
    ~PictureFolder();
    PictureFolder(const PictureFolder &) = delete;
    PictureFolder &operator=(const PictureFolder &) = delete;

    static QString defaultPath();
    const QString &path() const { return m_path; }

    // Writes picture as a new PNG file in the folder, under a new name of
    // the program's own. png, when given, is the picture's PNG data as
    // received, written unchanged instead of encoded again. done runs on the
    // calling thread's event loop once the file is whole and synced, or the
    // write failed; it does not run when context is destroyed first.
    void write(const QImage &picture, const QByteArray &png, ownpictures::Origin origin, QObject *context,
               Done done);
    // Whether a write is in progress or its done callback has not run yet.
    bool isWriting() const { return !m_jobs.isEmpty(); }
    // For the quit: waits for every write in progress and runs each done
    // callback that has not run yet.
    void finishWrites();

    // Removes the folder's files that have the program's own names for this
    // store and are not among named (paths); any other file stays. Returns
    // the names removed; a file that cannot be removed is reported on
    // stderr.
    QStringList removeUnnamed(const QStringList &named);

private:
    struct Job;
    void deliver(const std::shared_ptr<Job> &job);

    const QString m_path;
    const QString m_tag;
    QList<std::shared_ptr<Job>> m_jobs;
    QThreadPool m_threads;
    // Lives on the thread that created the folder; the writes' outcomes are
    // delivered through it.
    QObject m_receiver;
};

} // namespace qv
