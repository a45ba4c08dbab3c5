#pragma once

#include <QList>
#include <QPoint>
#include <QPointF>
#include <QRect>

// Where windows are placed on the screens: the rules as plain functions of the
// screens' description, so that they can be tested without any screen.
namespace qv
{

// One screen as Qt has it, in Qt's logical pixels: its whole area, the part
// windows may use (without panels and docks), and how many device pixels (the
// window system's, those the X server speaks in) make one logical pixel.
struct ScreenArea {
    QRect geometry;
    QRect available;
    double devicePixelRatio = 1.0;
};

// The screen's area in device pixels: Qt keeps a screen's top left corner
// where the device pixels put it and scales its size.
QRectF deviceArea(const ScreenArea &screen);

// The screen whose device area holds the device point, or else the nearest
// one (the first of equally near ones); -1 when there is no screen.
qsizetype screenAtDevicePoint(QPointF device, const QList<ScreenArea> &screens);

// A point in device pixels to Qt's logical pixels and back, scaled from the
// top left corner of the screen that holds it (the device point decides).
// With no screen the point is not scaled. Logical points may be fractional:
// at 1.5 a device pixel is two thirds of a logical one.
QPointF deviceToLogical(QPointF device, const QList<ScreenArea> &screens);
QPointF logicalToDevice(QPointF logical, const QList<ScreenArea> &screens);
// The device pixels per logical pixel at a device point (1 with no screen).
double devicePixelRatioAt(QPointF device, const QList<ScreenArea> &screens);

// The first screen whose whole area holds at least a quarter of the window's
// area, or -1 when no screen does. An empty window counts as its top left
// pixel.
qsizetype screenHoldingQuarter(const QRect &window, const QList<ScreenArea> &screens);

// Where the window's top left corner goes so that the user can reach it:
// where it is when a screen holds a quarter of it (or there is no screen);
// otherwise moved by the least distance onto the available area of the
// screen for which that distance is least (the first of equally near ones):
// wholly inside that area when it fits, covering the area where it does not.
QPoint keptOnScreen(const QRect &window, const QList<ScreenArea> &screens);

// The screen that shows the most of the window (the first of equally large
// parts), or the one nearest to the window's centre when none shows any of
// it; -1 when there is no screen.
qsizetype screenShowingMost(const QRect &window, const QList<ScreenArea> &screens);
// Where the top left corner of a window of this size goes when it opens for
// another window (a dialog for a poster): centred on the available area of
// the screen that shows the most of that window, inside the area where it
// fits and at the area's top left corner where it does not. With no screen,
// centred on the window itself.
QPoint centredOnScreenOf(const QRect &owner, QSize size, const QList<ScreenArea> &screens);
// Where a menu opened from the keyboard goes: a few pixels inside the top
// left corner of the window's part that the screens show (the part the
// most of it lies on, the first of equally large ones), or of the whole
// window when no screen shows any of it. The point is always inside the
// window.
QPoint keyboardMenuPoint(const QRect &window, const QList<ScreenArea> &screens);

} // namespace qv
