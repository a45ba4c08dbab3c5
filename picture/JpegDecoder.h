#pragma once

#include "picture/DecodeProgress.h"

#include <QImage>

#include <optional>

class QFile;

namespace qv
{

// Decodes a JPEG file with libjpeg-turbo straight into a picture in the
// painting format (32-bit RGB), as the file stores it (no orientation
// applied), reading the file a piece at a time from where it stands.
// Nothing when libjpeg-turbo is not built in, the file is not a JPEG it
// decodes whole without a warning (damaged data, CMYK), or the memory cannot
// be had: the caller then reads it with Qt's reader. progress follows the
// rows as they are decoded. A baseline picture of 16 MB decoded or more is
// decoded in parts at once (at most three): as many as asked, or with none
// asked one a core beyond the first.
std::optional<QImage> decodeJpeg(QFile &file, const DecodeProgress &progress = {}, int parts = 0);

} // namespace qv
