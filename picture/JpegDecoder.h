#pragma once

#include "picture/DecodeProgress.h"

#include <QImage>

#include <optional>

class QFile;

namespace qv
{

// Decodes a JPEG file with libjpeg-turbo straight into the painting format
// (32-bit RGB), as the file stores it (its orientation is not applied),
// reading the file in pieces from its current position. Returns nothing when
// libjpeg-turbo is not built in, when it cannot decode the file whole
// without a warning (damaged data, CMYK), or when memory runs out; the
// caller then reads the file with Qt's reader. progress is notified of the
// rows as they are decoded. A baseline picture of 16 MB or more decoded is
// decoded in up to three parts in parallel: `parts` of them or, with 0, one
// for each core beyond the first.
std::optional<QImage> decodeJpeg(QFile &file, const DecodeProgress &progress = {}, int parts = 0);

} // namespace qv
