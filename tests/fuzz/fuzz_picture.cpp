// Bytes as a picture file through the program's loader: Qt's image readers
// (every installed plugin may be asked, since the format is decided by the
// content) and the loader's own checks.
#include "FuzzSupport.h"

#include "poster/PictureLoader.h"

#include <QImage>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString path = fuzz::scratchPath(QStringLiteral("picture"));
    fuzz::writeFile(path, QByteArray(reinterpret_cast<const char *>(data), qsizetype(size)));
    const QImage image = qv::loadPicture(path);
    if (!image.isNull() && (image.width() <= 0 || image.height() <= 0 || image.constBits() == nullptr))
        fuzz::broken("a picture that is not null has no pixels");
    return 0;
}
