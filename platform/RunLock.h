#pragma once

#include <QString>

#include <memory>

namespace qv
{

// A lock held for a whole run: the file names the holder's process, and the
// system lets the lock go when the holder ends, however it ends, so a lock
// left by a killed program is simply taken. On POSIX systems it is an flock()
// on the file (posix/RunLockPosix.cpp): taking it writes nothing to disk that
// must be synced, and Qt's lock file, which takes the same flock(), meets it.
class RunLock
{
public:
    enum class Result {
        Taken,
        HeldElsewhere, // a live process holds it
        Failed,        // the file cannot be made or locked here
    };

    explicit RunLock(const QString &path);
    // Removes the file, then lets the lock go.
    ~RunLock();
    RunLock(const RunLock &) = delete;
    RunLock &operator=(const RunLock &) = delete;

    Result tryLock();
    // The process the file names (0 when it names none).
    qint64 holder() const;
    QString fileName() const { return m_path; }

private:
    struct Held;
    QString m_path;
    std::unique_ptr<Held> m_held;
};

} // namespace qv
