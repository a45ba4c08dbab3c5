#pragma once

#include <QImage>
#include <QSize>
#include <QtGlobal>

// The rules of the transparency dialog: the slider shows the opacity in whole
// percent, the posters keep it as 0..255, and the preview blends a sample
// window over a sample desktop at the opacity being chosen.
namespace qv
{

// The slider value for an opacity: alpha / 2.55, rounded to the nearest,
// ties to even (128 -> 50, 2 -> 1, 1 -> 0).
qint32 percentFromAlpha(quint8 alpha);

// The opacity for a slider value from 0 to 100: percent * 2.55 in double
// precision, rounded to the nearest, ties to even (10 -> 26, 30 -> 76,
// 50 -> 127). Values outside 0..100 are clamped to the opacity's range.
quint8 alphaFromPercent(qint32 percent);

// The preview at opacity alpha: the desktop picture with the top left
// sourceArea of the window picture blended over its top left corner at that
// constant opacity (parts outside either picture are left out).
QImage blendPreview(const QImage &desktop, const QImage &window, QSize sourceArea, quint8 alpha);

} // namespace qv
