/*
 * Cuts a device-pixel area into rectangles that fit a byte limit, and paints the part of a picture
 * that falls into one such rectangle.
 */
#include "platform/PictureBands.h"

#include <QPainter>

#include <algorithm>

namespace qv
{

QList<QRect> pictureBands(QSize deviceSize, qsizetype bytesPerPixel, qsizetype maxBytes)
{
    QList<QRect> bands;
    if (deviceSize.isEmpty() || bytesPerPixel <= 0 || maxBytes < bytesPerPixel)
        return bands;
    const qsizetype pixels = maxBytes / bytesPerPixel;
    const int width = deviceSize.width();
    const int height = deviceSize.height();
    if (pixels >= width) {
        // Whole rows, as many as fit.
        const int rows = static_cast<int>(std::min<qsizetype>(pixels / width, height));
        // At 4 bytes a pixel, 10000 bytes hold 2500 pixels, so an area 1000 wide and 5 high gets
        // bands of 2, 2 and 1 rows.
        for (int y = 0; y < height; y += rows)
            bands.append(QRect(0, y, width, std::min(rows, height - y)));
        return bands;
    }
    // A whole row does not fit, so each row is split into pieces.
    const int columns = static_cast<int>(pixels);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; x += columns)
            bands.append(QRect(x, y, std::min(columns, width - x), 1));
    }
    return bands;
}

void paintPictureBand(QImage &band, QPoint origin, const QImage &picture, qreal devicePixelRatio,
                      const QColor &background)
{
    // The fill remains where the picture does not reach and shows through its transparent pixels.
    band.fill(background);
    if (picture.isNull())
        return;
    QPainter painter(&band);
    // Translating before scaling keeps origin in device pixels; in the other order it would be
    // multiplied by devicePixelRatio.
    painter.translate(-origin);
    painter.scale(devicePixelRatio, devicePixelRatio);
    painter.drawImage(QPointF(0, 0), picture);
}

} // namespace qv
