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
        Files,   // copied picture files: files, opened as they are
        Picture, // picture data: picture, decoded and upright
        Refused, // picture data that does not open: picture says why
        Nothing, // no picture at all
    };
    Kind kind = Kind::Nothing;
    // Absolute paths, in the order the clipboard lists them.
    QStringList files;
    LoadedPicture picture;
    // The picture's PNG file as it came, to be kept as it is; empty when the
    // data was in another format and is to be written as PNG.
    QByteArray png;
    // The MIME type the picture was read from.
    QString format;
};

// Reads a picture from the clipboard's data. Copied files (a text/uri-list)
// that are pictures the loader reads come first; else picture data in any
// format the loader reads, PNG first (image/png, image/jpeg, image/bmp, ...),
// checked and decoded as a file would be, within limits; else a picture
// another Qt program (or this one) put there as a picture of Qt's
// (application/x-qt-image). Null data is an empty clipboard.
ClipboardPicture readClipboardPicture(const QMimeData *data, const PictureLimits &limits);

} // namespace qv
