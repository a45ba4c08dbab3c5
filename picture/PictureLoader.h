#pragma once

#include "core/MemoryBudget.h"
#include "core/Twips.h"
#include "picture/DecodeProgress.h"

#include <QImage>
#include <QSize>
#include <QString>

#include <functional>
#include <optional>

class QIODevice;

namespace qv
{

// The length of a regular file in bytes; nothing when the path does not
// lead to a reachable regular file (missing, a folder, a pipe, a device).
std::optional<qint64> fileLength(const QString &path);

// How large a picture the loader opens.
struct PictureLimits {
    // The memory the posters' pictures may use together. Without room, it
    // is also the most one picture may use while it is read: the decoded
    // picture, its rotated copy when its orientation turns it by 90 degrees,
    // and its copy in the painting format when it is not decoded in that
    // format.
    qint64 memoryBytes = 0;
    // The longest side in pixels: the window shows the whole picture, and
    // no window can be larger than this.
    int maxSide = MaxWindowCoordinate;
    // How much of memoryBytes a picture shown at this size (upright) needs
    // on top of what is held already, and how much is left for it.
    // pictureBytes is the memory reading it needs or, for a picture already
    // decoded (decoded), its own size. When empty, only the reading counts,
    // against all of memoryBytes.
    std::function<MemoryRoom(QSize shown, qint64 pictureBytes, const QImage &decoded)> room = {};

    // The room for a picture, as these limits count it.
    MemoryRoom roomFor(QSize shown, qint64 pictureBytes, const QImage &decoded = {}) const;
};

// Why a picture did not open.
enum class PictureRefusal {
    None,
    Unreadable,   // missing, empty, not a file, no format the loader reads, or damaged
    Incomplete,   // its data ends early (or breaks off) before the picture is whole
    BeyondWindow, // a side longer than a window can be
    TooLarge,     // it needs more memory than the limit
};

struct LoadedPicture {
    QImage image; // in a painting format; null when refused
    PictureRefusal refusal = PictureRefusal::None;
    QSize size;             // the picture's size as shown (upright), when it is known
    qint64 bytesNeeded = 0; // the memory reading it needs, when its size is known
    MemoryRoom room;        // what it needs of the limits' memory, and what was left
    PictureLimits limits;   // the limits it was read with

    bool opened() const { return refusal == PictureRefusal::None; }
    // The text of the message box for a refused picture.
    QString message() const;
    // A line for stderr saying why the picture was refused, when the message
    // box does not (a size beyond a limit); empty otherwise.
    QString detail(const QString &path) const;
};

// Reads a picture, detecting the format from the content, not the name:
// JPEG, Windows bitmap, PNG, GIF, and the installed formats whose readers
// refuse a file that ends early (TIFF, WebP, icons, PNM, WBMP, XPM). Checks
// its size against the limits before decoding it, and that all its data is
// there. A photo is turned and mirrored upright as its orientation says (a
// JPEG's EXIF block, a TIFF's tag), and the limits apply to it upright. Data
// after the picture's end (a phone's motion photo keeps its video after the
// JPEG) is ignored. progress is notified only for a picture that can be
// shown while it is decoded: a colour JPEG stored upright.
LoadedPicture loadPicture(const QString &path, const PictureLimits &limits,
                          const DecodeProgress &progress = {});
// The same from an open, seekable device, such as a picture's bytes in
// memory; libjpeg-turbo is used only for files.
LoadedPicture loadPicture(QIODevice &device, const PictureLimits &limits,
                          const DecodeProgress &progress = {});

// The names of the formats the loader opens, as Qt's installed readers name
// them (QImageReader::supportedImageFormats: "jpeg" and "jpg", "tiff" and
// "tif", ...), in Qt's order.
QList<QByteArray> readablePictureFormats();

// Reads the program's own artwork in its known format (such as "PNG"). The
// format is not detected, because detecting it makes Qt load every
// installed image plugin, with its libraries, to ask each one.
QImage loadArtwork(const QString &path, const char *format);

} // namespace qv
