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

// The program's own pictures folder, $XDG_DATA_HOME/quillmere-veilpane/pictures
// (~/.local/share/... when XDG_DATA_HOME is not set): the pictures pasted
// and captured are kept there as PNG files, so that a poster showing one
// comes back at the next start. The folder is the user's alone (0700), and
// so is each file (0600). A file is encoded and written on a thread of its
// own, whole and synced before its name is handed back: until then nothing
// names it. Only the program's own names for its store are ever removed
// (core/OwnPictures.h).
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

    // folder: where the pictures go; storePath: the store whose posters
    // they are written for.
    PictureFolder(const QString &folder, const QString &storePath);
    // Waits for every write under way; their done is not run.
    ~PictureFolder();
    PictureFolder(const PictureFolder &) = delete;
    PictureFolder &operator=(const PictureFolder &) = delete;

    static QString defaultPath();
    const QString &path() const { return m_path; }

    // Writes picture as a new PNG file in the folder, under a new name of
    // the program's own; png, when given, is the picture's PNG file as it
    // came, written as it is rather than encoded again. done runs on the
    // calling thread's event loop once the file is whole and synced, or the
    // write failed; not at all when context is destroyed first.
    void write(const QImage &picture, const QByteArray &png, ownpictures::Origin origin, QObject *context,
               Done done);
    // Whether a write is under way or its done has not run yet.
    bool isWriting() const { return !m_jobs.isEmpty(); }
    // Waits for every write under way and runs now each done that has not
    // run yet, for the quit.
    void finishWrites();

    // Removes the folder's files with the program's own names for this
    // store that none of named (paths) names; any other file stays. Returns
    // the names removed; a file that cannot be removed is said on stderr.
    QStringList removeUnnamed(const QStringList &named);

private:
    struct Job;
    void deliver(const std::shared_ptr<Job> &job);

    const QString m_path;
    const QString m_tag;
    QList<std::shared_ptr<Job>> m_jobs;
    QThreadPool m_threads;
    // Lives on the thread that made the folder; the writes' outcomes come
    // back through it.
    QObject m_receiver;
};

} // namespace qv
