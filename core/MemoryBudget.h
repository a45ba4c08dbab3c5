#pragma once

#include <QList>
#include <QSize>
#include <QtGlobal>

#include <functional>
#include <optional>

namespace qv
{

// Every copy of a window, the window system's, Qt's or a compositor's, holds
// 32 bits a pixel.
constexpr qint64 BytesPerWindowPixel = 4;

qint64 windowCopyBytes(QSize deviceSize);

// The memory the posters' pictures may take together: half of what the
// program may use, which is the machine's physical memory, or its memory
// cgroup's limit when that is lower; 2 GB when neither is known.
qint64 memoryBudgetFor(qint64 physicalBytes, std::optional<qint64> cgroupLimit);

// What a picture needs of the budget, and what is left of it for the
// picture.
struct MemoryRoom {
    qint64 needed = 0;
    qint64 left = 0;
    bool fits() const { return needed <= left; }
};

// One poster as the budget counts it.
struct PosterMemory {
    qint64 picture = 0; // its decoded picture's key: the posters of one picture share it
    qint64 pictureBytes = 0;
    QSize windowSize; // device pixels
    // The window system shows the picture from a copy of its own, which it
    // counts itself (a shared copy once); otherwise Qt paints the window from
    // a copy of the window's size.
    bool shownBySystem = false;
};

// A picture one poster is about to show. Until it shows, the poster keeps
// what it had: the old picture and its copies are still held.
struct PictureChange {
    int poster = -1;    // its place among the posters; -1: a poster not counted
    qint64 picture = 0; // the decoded picture's key; 0: not decoded yet
    // What decoding it takes (the decoded picture, its turned copy, its copy
    // in the painting format), or the decoded picture's own size.
    qint64 pictureBytes = 0;
    QSize windowSize; // the poster's window then, in device pixels
    // The window system already holds its copy of the picture at that size.
    bool copyHeld = false;
};

// A budget across all posters for the memory their pictures take in the
// program and in the window system: the decoded pictures (shared ones once),
// the copies the window system shows them from (shared ones once) or Qt
// paints them from, and, while a compositor runs, its copy of each window.
class MemoryBudget
{
public:
    explicit MemoryBudget(qint64 bytes) : m_bytes(bytes) {}
    qint64 bytes() const { return m_bytes; }

    // What the change needs beside what the posters hold now, and what is
    // left for it. systemCopies: the bytes of the window system's own
    // copies. compositorRuns is called only when its answer matters.
    MemoryRoom roomFor(const QList<PosterMemory> &posters, qint64 systemCopies, const PictureChange &change,
                       const std::function<bool()> &compositorRuns) const;

private:
    qint64 m_bytes;
};

} // namespace qv
