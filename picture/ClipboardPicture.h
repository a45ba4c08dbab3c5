#pragma once

#include "picture/PictureLoader.h"

#include <QByteArray>
#include <QStringList>

class QMimeData;

namespace qv
{

// What a paste finds on the clipboard.
struct ClipboardPicture {
    enum class Kind {
        Files,   // copied picture files: files, opened from their paths
        Picture, // picture data: picture, decoded and upright
        Refused, // picture data that does not open: picture says why
        Nothing, // no picture at all
    };
    Kind kind = Kind::Nothing;
    // Absolute paths, in the order the clipboard lists them.
    QStringList files;
    LoadedPicture picture;
    // The picture's PNG data as received, to be kept unchanged; empty when
    // the data was in another format and must be encoded as PNG.
    QByteArray png;
    // The MIME type the picture was read from.
    QString format;
};

// Reads a picture from the clipboard's data. Copied files (a text/uri-list)
// that the loader can read come first; then picture data in any format the
// loader reads, PNG first (image/png, image/jpeg, image/bmp, ...), checked
// and decoded within limits as a file would be; then an image another Qt
// program (or this one) put there as application/x-qt-image. Null data
// counts as an empty clipboard.
ClipboardPicture readClipboardPicture(const QMimeData *data, const PictureLimits &limits);

} // namespace qv
