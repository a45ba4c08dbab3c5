/*
 * Converts opacity between 0..255 and percent, and blends the sample pictures for the preview.
 */
#include "dialog/BlendLevel.h"

#include "winsvc/AlphaBlend.h"
#include "winsvc/Convert.h"

namespace qv
{

qint32 percentFromAlpha(quint8 alpha)
{
    // Percent is coarser than alpha, so a round trip can change it: 128 gives 50, which gives 127.
    return toIntegerClamped<qint32>(static_cast<double>(alpha) / 2.55);
}

quint8 alphaFromPercent(qint32 percent)
{
    return toIntegerClamped<quint8>(static_cast<double>(percent) * 2.55);
}

QImage blendPreview(const QImage &desktop, const QImage &window, QSize sourceArea, quint8 alpha)
{
    QImage preview = desktop.convertToFormat(QImage::Format_RGB32);
    AlphaBlend(preview, 0, 0, sourceArea.width(), sourceArea.height(), window, 0, 0, blendFunction(alpha));
    return preview;
}

} // namespace qv
