#pragma once

#include <QImage>
#include <QPoint>
#include <QRect>
#include <QSize>
#include <QtGlobal>

// A poster's opacity is 0 (transparent) to 255 (opaque); the transparency
// dialog shows it in whole percent and previews it by drawing a sample
// window over a sample desktop at that opacity.
namespace qv
{

// The percent shown for an opacity: opacity / 2.55, rounded to nearest,
// ties to even (128 -> 50, 2 -> 1, 1 -> 0).
qint32 percentFromOpacity(quint8 opacity);

// The opacity for a percent from 0 to 100: percent * 2.55 in double
// precision, rounded to nearest, ties to even (10 -> 26, 30 -> 76,
// 50 -> 127). Values outside 0..100 are clamped to the opacity's range.
quint8 opacityFromPercent(qint32 percent);

// The wheel over a translucent poster changes the percent shown by 5 per
// notch, between 10 % and 100 %.
inline constexpr qint32 WheelStepPercent = 5;
inline constexpr qint32 WheelLowestPercent = 10;
inline constexpr qint32 WheelHighestPercent = 100;

// The opacity after the wheel turned by notches (positive means away from
// the user, more opaque): the percent shown for opacity plus 5 per notch,
// kept within 10..100 %, converted as the transparency dialog converts it
// (opacityFromPercent). A turn never moves the opacity against its
// direction: an opacity below 10 % turned down, or one already at its
// percent's bound (254 turned up gives 255, 25 turned down stays 25), is
// unchanged.
quint8 opacityAfterWheel(quint8 opacity, qint32 notches);

// Draws the sourceArea of source over dest, its top left corner at `at`,
// with one constant opacity: dest = source * opacity/255 + dest * (255 -
// opacity)/255 per colour channel, rounded to nearest. Parts outside either
// picture are skipped. A null picture changes nothing.
void drawAtOpacity(QImage &dest, QPoint at, const QImage &source, const QRect &sourceArea, quint8 opacity);

// The transparency dialog's preview at an opacity: the desktop picture with
// the top left sourceArea of the window picture drawn over its top left
// corner at that opacity (parts outside either picture are skipped).
QImage opacityPreview(const QImage &desktop, const QImage &window, QSize sourceArea, quint8 opacity);

} // namespace qv
