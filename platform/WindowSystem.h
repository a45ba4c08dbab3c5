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

// Where a window stands in the stacking order.
enum class Stacking {
    Normal, // an ordinary window
    Above,  // above every ordinary window
    Below,  // below every other window
};

// How a poster's frame looks: none, or a thin border without a title bar.
enum class BorderStyle { None, ThinBorder };

// A picture on its way to the window system while it is decoded (see
// WindowSystem::startPictureUpload): told, on the decoding thread, of the
// picture's memory once it is made, of the rows from the top in place as
// they come, and of the end of the decoding, after which the picture's
// memory is not touched. Going away ends what is still under way.
class PictureUpload
{
public:
    virtual ~PictureUpload() = default;
    virtual void started(const QImage &picture) = 0;
    virtual void rowsDecoded(int rows) = 0;
    virtual void finished(bool whole) = 0;
};

// What the program asks of the window system for its top-level windows,
// beyond what Qt does by itself on every platform. Callers never test the
// outcome: a window system that cannot do something leaves it undone.
class WindowSystem
{
public:
    virtual ~WindowSystem() = default;

    // Prepares a new top-level window before it is first shown (taskbar and
    // pager hints and the like).
    virtual void prepareWindow(QWidget *window) = 0;
    // Shows the window at opacity/255 opacity (a compositor draws it).
    virtual void setOpacity(QWidget *window, quint8 opacity) = 0;
    // Changes only the stacking state: no move, resize, unmap or activation.
    virtual void setStacking(QWidget *window, Stacking stacking) = 0;
    // The window shows and takes input only inside shape (pixels, from the
    // window's top left corner).
    virtual void setShape(QWidget *window, const QRegion &shape) = 0;
    // Shows picture in the window from its top left corner over background,
    // each pixel scaled to the window's device pixels as Qt paints it, with
    // the window system repainting every exposure itself. Call it once the
    // native window exists, and again whenever the picture, the window's
    // size or the background changes. True: the window system shows it, and
    // the program must neither paint the window nor keep a painted copy of
    // it. False (a null picture, a window not made yet, a window system that
    // cannot): the program paints the window as before, and the window
    // system shows nothing of its own there any more.
    virtual bool showPicture(QWidget *window, const QImage &picture, const QColor &background) = 0;
    // Sends the picture about to be decoded for the window to the window
    // system while it is decoded, so that the window's next showPicture()
    // of that picture over that background finds it there. windowSizeFor
    // gives the window's size for a picture's size. Nothing (the default)
    // where the window system takes the picture only when it is shown.
    virtual std::unique_ptr<PictureUpload> startPictureUpload(QWidget *window, const QColor &background,
                                                              std::function<QSize(QSize)> windowSizeFor);
    // The memory the window system holds for the pictures it shows itself
    // (showPicture() true) and those sent ahead: its copies of them, each
    // one that windows share counted once. 0 (the default) where it shows
    // none.
    virtual qint64 shownPictureBytes() const;
    // Whether showing picture over background in window at windowSize
    // (logical pixels) would find the window system's copy of it already
    // held, for this window or another. Asked without a round trip.
    virtual bool holdsPicture(const QWidget *window, const QImage &picture, const QColor &background,
                              QSize windowSize) const;
    // Shows in the window what the program makes of it a part at a time:
    // parts gives the pixels of a rectangle of the window (device pixels from
    // its top left corner, at most deviceSize), RGB32, of the rectangle's size.
    // The window system asks for what the window shows as it is exposed, the
    // parts on the screen first, and holds no copy of the window of its own
    // beyond what a compositor keeps. Call it again whenever what the window
    // shows changes: everything is asked for again. True: the window system
    // shows it, and the program must not paint the window. False (a window not
    // made yet, at a screen scale, a window system that cannot): the program
    // paints the window as before.
    using WindowParts = std::function<QImage(const QRect &part)>;
    virtual bool showParts(QWidget *window, QSize deviceSize, WindowParts parts);
    // Changes the frame of a shown window.
    virtual void setBorder(QWidget *window, BorderStyle style) = 0;
    // Where the window's own area stands on the screen, as the window system
    // knows it (Qt's cached geometry can lag behind the window manager), in
    // Qt's logical pixels: fractional where the window system's device pixel
    // is not a whole logical one (at a scale of 1.5, say).
    virtual QPointF windowPosition(const QWidget *window) const = 0;
    // Asks the same for many windows at once and returns the way to the
    // answers: the window system works on them while the caller does
    // something else, and the call waits for what is still on its way. Call
    // it once, while the windows are still there.
    using PositionAnswers = std::function<QList<QPointF>()>;
    virtual PositionAnswers askPositions(const QList<const QWidget *> &windows) const;
    // Calls moved with the window's new place (logical pixels, as
    // windowPosition gives it) each time the window system says the window
    // moved: dragged by the user, placed or moved by the window manager or
    // by the program. A later call replaces the earlier one.
    virtual void followMoves(QWidget *window, std::function<void(QPointF)> moved) = 0;
    // Lets the window manager move the window with the pointer until the
    // button is released. Call it from a button press; pressedAt is where the
    // button went down (screen coordinates), the spot that stays under the
    // pointer however late the press is handled.
    virtual void startSystemMove(QWidget *window, QPoint pressedAt) = 0;
    // Runs then once the window has the keyboard focus, at once if it has it.
    // It runs at most once, and not at all if the window goes first.
    virtual void whenActive(QWidget *window, std::function<void()> then) = 0;
    // Brings the window to the front of its stacking layer, restoring it
    // first if it was minimised.
    virtual void bringToFront(QWidget *window) = 0;
    // While through, the window takes no pointer input at all unless Ctrl
    // alone is held (anywhere, whatever window has the focus): clicks and the
    // wheel reach what lies beneath it. Its shape stays as it is.
    virtual void setClickThrough(QWidget *window, bool through) = 0;
    // The windows in their stacking order, the lowest first.
    virtual QList<QWidget *> inStackingOrder(const QList<QWidget *> &windows) const;
    // Opens an address with the desktop's opener (never through a shell).
    virtual void openUrl(const QUrl &url) = 0;
    // Whether a compositor draws the windows now, without which no opacity
    // shows; a compositor also holds a copy of each window. Asked again each
    // time: one may start or stop at any moment.
    virtual bool hasCompositor() const = 0;
    // Takes a picture of every screen, in device pixels, for a region
    // capture, and hands it to done: at once where the program can read the
    // screens (the default: Qt's own grab), later where the window system
    // has to be asked (a desktop portal). When there is none, done gets the
    // reason.
    virtual void grabScreens(std::function<void(const ScreenPictures &)> done);
};

// The window system of the platform the program runs on: the one place
// that chooses an implementation.
std::unique_ptr<WindowSystem> createWindowSystem();

} // namespace qv
