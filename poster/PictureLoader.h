#pragma once

#include <QImage>
#include <QString>

#include <optional>

namespace qv
{

// The length of a regular file in bytes; nothing when the path names no
// regular file that can be reached (missing, a folder, a pipe, a device).
std::optional<qint64> fileLength(const QString &path);

// Reads a picture, deciding the format by the content, not by the name:
// JPEG, Windows bitmap and whatever else Qt's image reader has installed.
// Gives a null image for a missing, empty, unreadable, truncated or too
// large file.
QImage loadPicture(const QString &path);

// Reads the program's own artwork in its known format (such as "PNG").
// Nothing is guessed: guessing makes Qt load every image plugin installed,
// with their libraries, to ask each.
QImage loadArtwork(const QString &path, const char *format);

} // namespace qv
