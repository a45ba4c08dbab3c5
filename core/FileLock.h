#pragma once

#include <QString>

#include <memory>

namespace qv
{

// A lock on a separate file next to what it guards, which the system
// releases when the holder exits, however it exits. A file left behind by a
// killed holder is not a lock, and the next process gets the lock whatever
// the file contains. On POSIX systems it is an flock() on the file
// (posix/FileLockPosix.cpp), which Qt's lock file, used by earlier versions,
// also takes; elsewhere it is Qt's lock file (FileLockQt.cpp). The file names
// its holder, for messages only, and is removed when the lock is released.
class FileLock
{
public:
    enum class Result {
        Taken,
        HeldElsewhere, // a live holder did not release it in time
        NotALock,      // something that is not a regular file is at its path
        NoPermission,  // the file cannot be created or opened here
        Failed,        // anything else; errorString() says what
    };

    explicit FileLock(const QString &path);
    // Releases the lock.
    ~FileLock();
    FileLock(const FileLock &) = delete;
    FileLock &operator=(const FileLock &) = delete;

    // Acquires the lock, waiting at most timeoutMs for its holder to release it.
    Result lock(int timeoutMs = 0);
    // Removes the file, then releases the lock.
    void unlock();
    bool isLocked() const { return m_held != nullptr; }
    // The process id written in the file (0 when there is none), for a
    // message about a lock held elsewhere.
    qint64 holder() const;
    QString fileName() const { return m_path; }
    // Why the last lock() failed, in the system's words.
    QString errorString() const { return m_error; }

private:
    struct Held;
    QString m_path;
    std::unique_ptr<Held> m_held;
    QString m_error;
};

} // namespace qv
