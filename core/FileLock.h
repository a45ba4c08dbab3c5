#pragma once

#include <QString>

#include <memory>

namespace qv
{

// A lock on a file of its own beside what it guards, which the system lets
// go when the holder ends, however it ends: a file that a holder killed at
// any moment leaves is no lock, and the next one takes it whatever it holds.
// On POSIX systems it is an flock() on the file (posix/FileLockPosix.cpp),
// which Qt's lock file, as earlier versions took it, also takes; elsewhere it
// is Qt's lock file (FileLockQt.cpp). The file names its holder, for
// messages only, and is removed when the lock is let go.
class FileLock
{
public:
    enum class Result {
        Taken,
        HeldElsewhere, // a live holder did not let go in time
        NotALock,      // something that is not a lock file stands at its place
        NoPermission,  // the file cannot be made or opened here
        Failed,        // anything else; errorString() says what
    };

    explicit FileLock(const QString &path);
    // Lets the lock go.
    ~FileLock();
    FileLock(const FileLock &) = delete;
    FileLock &operator=(const FileLock &) = delete;

    // Takes the lock, waiting at most timeoutMs for its holder to let go.
    Result lock(int timeoutMs = 0);
    // Removes the file, then lets the lock go.
    void unlock();
    bool isLocked() const { return m_held != nullptr; }
    // The process the file names (0 when it names none), for a message
    // about a lock held elsewhere.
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
