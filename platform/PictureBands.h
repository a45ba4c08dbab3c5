#pragma once

#include <QColor>
#include <QImage>
#include <QList>
#include <QRect>
#include <QSize>

namespace qv
{

// A window whose picture the window system shows itself gets it sent in
// bands: each band goes in one request of at most maxBytes of pixels (a
// band is as wide as the window while a row fits, else as wide as fits),
// so that neither the server's request limit nor the program's memory is
// ever asked for the whole picture at once. The bands cover the device-pixel
// area exactly, row by row from the top; none when the area is empty or
// not one pixel fits.
QList<QRect> pictureBands(QSize deviceSize, qsizetype bytesPerPixel, qsizetype maxBytes);

// Paints into band (device pixels, the part of the window at origin) what
// the window shows there: background, and picture from the window's top
// left corner, each of its pixels scaled by the device-pixel ratio without
// smoothing, as Qt paints the window at that scale.
void paintPictureBand(QImage &band, QPoint origin, const QImage &picture, qreal devicePixelRatio,
                      const QColor &background);

} // namespace qv
