#pragma once

#include <QList>
#include <QPoint>
#include <QPointF>
#include <QRect>

// Where windows are placed on the screens, as plain functions of the
// screens' description, so that the rules can be tested without a screen.
namespace qv
{

// One screen as Qt describes it, in Qt's logical pixels: its whole area, the
// part windows may use (without panels and docks), and how many device
// pixels (the window system's, which the X server uses) make one logical
// pixel.
struct ScreenArea {
    QRect geometry;
    QRect available;
    double devicePixelRatio = 1.0;
};

// The screen's area in device pixels. Qt keeps a screen's top left corner at
// its device position and scales only its size.
QRectF deviceArea(const ScreenArea &screen);

// The screen whose device area contains the device point, or else the
// nearest one (the first of equally near ones); -1 when there is no screen.
qsizetype screenAtDevicePoint(QPointF device, const QList<ScreenArea> &screens);

// Converts a point between device pixels and Qt's logical pixels, scaled
// from the top left corner of the screen that contains it (as decided by the
// device point). With no screen the point is not scaled. Logical points may
// be fractional: at a scale of 1.5 a device pixel is two thirds of a logical
// one.
QPointF deviceToLogical(QPointF device, const QList<ScreenArea> &screens);
QPointF logicalToDevice(QPointF logical, const QList<ScreenArea> &screens);
// The device pixels per logical pixel at a device point (1 with no screen).
double devicePixelRatioAt(QPointF device, const QList<ScreenArea> &screens);

// The first screen whose whole area contains at least a quarter of the
// window's area, or -1 when there is none. An empty window counts as its
// top left pixel.
qsizetype screenHoldingQuarter(const QRect &window, const QList<ScreenArea> &screens);

// The position of the window's top left corner that keeps the window within
// the user's reach. The window stays where it is when a screen contains a
// quarter of it (or there is no screen). Otherwise it is moved by the least
// distance onto the available area of the nearest screen (the first of
// equally near ones): wholly inside that area when it fits, covering the
// area when it does not.
QPoint keptOnScreen(const QRect &window, const QList<ScreenArea> &screens);

// The screen that shows most of the window (the first of equally large
// parts), or the one nearest to the window's centre when none shows any of
// it; -1 when there is no screen.
qsizetype screenShowingMost(const QRect &window, const QList<ScreenArea> &screens);
// The top left corner for a window of this size that opens for another
// window (a dialog for a poster): centred on the available area of the
// screen that shows most of that window, inside the area when it fits and
// at the area's top left corner when it does not. With no screen, it is
// centred on the other window.
QPoint centredOnScreenOf(const QRect &owner, QSize size, const QList<ScreenArea> &screens);
// Where a menu opened from the keyboard appears: a few pixels inside the top
// left corner of the visible part of the window (on the screen that shows
// most of it, the first of equally large parts), or of the whole window
// when no screen shows any of it. The point is always inside the window.
QPoint keyboardMenuPoint(const QRect &window, const QList<ScreenArea> &screens);

} // namespace qv
