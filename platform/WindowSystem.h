#pragma once

#include "platform/ScreenPictures.h"

#include <QList>
#include <QPoint>
#include <QPointF>
#include <QRect>
#include <QRegion>
#include <QSize>
#include <QtGlobal>

#include <functional>
#include <memory>

class QColor;
class QImage;
class QUrl;
class QWidget;

namespace qv
{

// A window's place in the stacking order.
enum class Stacking {
    Normal, // an ordinary window
    Above,  // above every ordinary window
    Below,  // below every other window
};

// How a poster's frame looks: none, or a thin border without a title bar.
enum class BorderStyle { None, ThinBorder };

// A picture being sent to the window system while it is decoded (see
// WindowSystem::startPictureUpload). It is notified on the decoding thread
// when the picture's memory is allocated, as rows are decoded from the top,
// and when decoding ends; after that it no longer touches the picture's
// memory. Destroying the upload cancels it.
class PictureUpload
{
public:
    virtual ~PictureUpload() = default;
    virtual void started(const QImage &picture) = 0;
    virtual void rowsDecoded(int rows) = 0;
    virtual void finished(bool whole) = 0;
};

// What the program needs from the window system for its top-level windows,
// beyond what Qt does on every platform. Callers never check the result: a
// window system that cannot do something leaves it undone.
class WindowSystem
{
public:
    virtual ~WindowSystem() = default;

    // Prepares a new top-level window before it is first shown (taskbar and
    // pager hints and the like).
    virtual void prepareWindow(QWidget *window) = 0;
    // Shows the window at opacity/255 (drawn by a compositor).
    virtual void setOpacity(QWidget *window, quint8 opacity) = 0;
    // Changes only the stacking state: no move, resize, unmap or activation.
    virtual void setStacking(QWidget *window, Stacking stacking) = 0;
    // The window is drawn and gets input only inside shape (pixels, from
    // the window's top left corner).
    virtual void setShape(QWidget *window, const QRegion &shape) = 0;
    // Shows picture in the window from its top left corner over background,
    // each pixel scaled to the window's device pixels as Qt paints it, and
    // lets the window system repaint every exposure itself. Call it once the
    // native window exists, and again whenever the picture, the window's
    // size or the background changes. Returns true when the window system
    // shows the picture; the program must then neither paint the window nor
    // keep a painted copy of it. Returns false for a null picture, a window
    // not created yet, or a window system that cannot do it; the program
    // then paints the window itself, and the window system stops showing
    // anything of its own there.
    virtual bool showPicture(QWidget *window, const QImage &picture, const QColor &background) = 0;
    // Sends the picture about to be decoded for the window to the window
    // system during decoding, so that the window's next showPicture() of
    // that picture over that background finds it already there.
    // windowSizeFor maps a picture's size to the window's size. Returns null
    // (the default) where the window system receives the picture only when
    // it is shown.
    virtual std::unique_ptr<PictureUpload> startPictureUpload(QWidget *window, const QColor &background,
                                                              std::function<QSize(QSize)> windowSizeFor);
    // The memory the window system holds for its copies of the pictures it
    // shows itself (showPicture() returned true) and of those sent ahead. A
    // copy shared by several windows is counted once. 0 (the default) where
    // it shows none.
    virtual qint64 shownPictureBytes() const;
    // Whether the window system already holds a copy of picture over
    // background at windowSize (logical pixels), for this window or another,
    // so that showing it would need no upload. Answered without a round
    // trip.
    virtual bool holdsPicture(const QWidget *window, const QImage &picture, const QColor &background,
                              QSize windowSize) const;
    // Shows the window's content one part at a time as the program renders
    // it. parts returns the pixels of a rectangle of the window (device
    // pixels from its top left corner, within deviceSize) as an RGB32 image
    // of the rectangle's size. The window system requests parts as they are
    // exposed, the visible ones first, and keeps no copy of the window
    // beyond what a compositor keeps. Call it again whenever the content
    // changes; everything is then requested again. Returns true when the
    // window system shows the window; the program must then not paint it.
    // Returns false for a window not created yet, at a screen scale, or on a
    // window system that cannot do it; the program then paints the window
    // itself.
    using WindowParts = std::function<QImage(const QRect &part)>;
    virtual bool showParts(QWidget *window, QSize deviceSize, WindowParts parts);
    // Changes the frame of a shown window.
    virtual void setBorder(QWidget *window, BorderStyle style) = 0;
    // The position of the window's client area on the screen as the window
    // system knows it (Qt's cached geometry can lag behind the window
    // manager), in Qt's logical pixels. It is fractional where a device
    // pixel is not a whole logical pixel (at a scale of 1.5, for example).
    virtual QPointF windowPosition(const QWidget *window) const = 0;
    // Asks for the positions of many windows at once and returns a function
    // that collects the answers, so that the window system can work on them
    // while the caller does something else. The function waits for answers
    // still pending. Call it once, while the windows still exist.
    using PositionAnswers = std::function<QList<QPointF>()>;
    virtual PositionAnswers askPositions(const QList<const QWidget *> &windows) const;
    // Calls moved with the window's new position (logical pixels, as from
    // windowPosition) each time the window system reports that the window
    // moved: dragged by the user, placed or moved by the window manager, or
    // moved by the program. Each call replaces the previous callback.
    virtual void followMoves(QWidget *window, std::function<void(QPointF)> moved) = 0;
    // Lets the window manager move the window with the pointer until the
    // button is released. Call it from a button press; pressedAt is where
    // the button was pressed (screen coordinates), the spot that stays under
    // the pointer however late the press is handled.
    virtual void startSystemMove(QWidget *window, QPoint pressedAt) = 0;
    // Runs then once the window has the keyboard focus, at once if it
    // already has it. then runs at most once, and not at all if the window
    // is destroyed first.
    virtual void whenActive(QWidget *window, std::function<void()> then) = 0;
    // Brings the window to the front of its stacking layer, restoring it
    // first if it was minimised.
    virtual void bringToFront(QWidget *window) = 0;
    // While through, the window gets no pointer input unless Ctrl alone is
    // held (whichever window has the focus); clicks and the wheel reach
    // whatever lies beneath it. Its shape is unchanged.
    virtual void setClickThrough(QWidget *window, bool through) = 0;
    // The windows in their stacking order, the lowest first.
    virtual QList<QWidget *> inStackingOrder(const QList<QWidget *> &windows) const;
    // Opens an address with the desktop's opener (never through a shell).
    virtual void openUrl(const QUrl &url) = 0;
    // Whether a compositor draws the windows now; without one, opacity has
    // no effect. A compositor also holds a copy of each window. Not cached:
    // a compositor may start or stop at any moment.
    virtual bool hasCompositor() const = 0;
    // Takes a picture of every screen, in device pixels, for a region
    // capture and passes it to done: at once where the program can read the
    // screens (the default, Qt's own grab), later where the window system
    // has to be asked (a desktop portal). On failure, done gets the reason.
    virtual void grabScreens(std::function<void(const ScreenPictures &)> done);
};

// The window system of the platform the program runs on. This is the only
// place that chooses an implementation.
std::unique_ptr<WindowSystem> createWindowSystem();

} // namespace qv
