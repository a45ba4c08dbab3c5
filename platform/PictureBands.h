#pragma once

#include <QColor>
#include <QImage>
#include <QList>
#include <QRect>
#include <QSize>

namespace qv
{

// When the window system shows a window's picture itself, the picture is
// sent in bands, each in one request of at most maxBytes of pixels, so that
// neither the server's request limit nor the program's memory ever has to
// hold the whole picture at once. A band is as wide as the window while a
// whole row fits, otherwise as wide as fits. The bands cover the
// device-pixel area exactly, row by row from the top; the list is empty when
// the area is empty or not even one pixel fits.
QList<QRect> pictureBands(QSize deviceSize, qsizetype bytesPerPixel, qsizetype maxBytes);

// Paints into band (device pixels, the part of the window at origin) what
// the window shows there: the background, with picture drawn from the
// window's top left corner, each pixel scaled by the device-pixel ratio
// without smoothing, as Qt paints the window at that scale.
void paintPictureBand(QImage &band, QPoint origin, const QImage &picture, qreal devicePixelRatio,
                      const QColor &background);

} // namespace qv
