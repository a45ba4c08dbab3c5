#pragma once

#include <QList>
#include <QSize>
#include <QtGlobal>

#include <functional>
#include <optional>

namespace qv
{

// Every copy of a window, whether the window system's, Qt's or a
// compositor's, uses 32 bits per pixel.
constexpr qint64 BytesPerWindowPixel = 4;

qint64 windowCopyBytes(QSize deviceSize);

// The memory all posters' pictures together may use: half of what the
// program may use, which is the machine's physical memory, or the memory
// cgroup's limit when that is lower; 2 GB when neither is known.
qint64 memoryBudgetFor(qint64 physicalBytes, std::optional<qint64> cgroupLimit);

// The memory a picture needs, and what is left in the budget for it.
struct MemoryRoom {
    qint64 needed = 0;
    qint64 left = 0;
    bool fits() const { return needed <= left; }
};

// What the budget counts for one poster.
struct PosterMemory {
    qint64 picture = 0; // the decoded picture's key, shared by posters of one picture
    qint64 pictureBytes = 0;
    QSize windowSize; // device pixels
    // Whether the window system shows the picture from its own copy, which
    // it counts itself (a shared copy once); otherwise Qt paints the window
    // from a copy of the window's size.
    bool shownBySystem = false;
};

// A picture one poster is about to show. Until it is shown, the poster
// keeps its old picture, and that picture and its copies are still held.
struct PictureChange {
    int poster = -1;    // its index among the posters; -1 for a poster not counted
    qint64 picture = 0; // the decoded picture's key; 0 when not decoded yet
    // The memory decoding needs (the decoded picture, its turned copy, its
    // copy in the painting format), or the decoded picture's size once it is
    // decoded.
    qint64 pictureBytes = 0;
    QSize windowSize; // the poster's window size after the change, in device pixels
    // Whether the window system already holds its copy of the picture at that size.
    bool copyHeld = false;
};

// A budget across all posters for the memory their pictures use in the
// program and in the window system: the decoded pictures (shared ones
// counted once), the copies the window system shows them from (shared ones
// counted once) or Qt paints them from, and, while a compositor runs, its
// copy of each window.
class MemoryBudget
{
public:
    explicit MemoryBudget(qint64 bytes) : m_bytes(bytes) {}
    qint64 bytes() const { return m_bytes; }

    // The memory the change needs on top of what the posters hold now, and
    // what is left for it. systemCopies is the size of the window system's
    // own copies. compositorRuns is called only when its answer matters.
    MemoryRoom roomFor(const QList<PosterMemory> &posters, qint64 systemCopies, const PictureChange &change,
                       const std::function<bool()> &compositorRuns) const;

private:
    qint64 m_bytes;
};

} // namespace qv
