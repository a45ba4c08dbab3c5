#pragma once

#include <QImage>

#include <optional>

class QFile;

namespace qv
{

// Decodes a JPEG file with libjpeg-turbo's TurboJPEG straight into a
// picture in the painting format (32-bit RGB), as the file stores it (no
// orientation applied). Nothing when TurboJPEG is not built in, the file is
// not a JPEG it decodes whole without a warning (damaged data, CMYK), or the
// memory cannot be had: the caller then reads it with Qt's reader.
std::optional<QImage> decodeJpeg(QFile &file);

} // namespace qv
