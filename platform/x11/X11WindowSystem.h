#pragma once

#include "platform/QtWindowSystem.h"

#include <memory>
#include <optional>

namespace qv
{

class ScreenshotPortal;
struct WindowFormat;

// The window system on an X11 desktop with an EWMH window manager: opacity
// through _NET_WM_WINDOW_OPACITY (drawn by a compositor), stacking through
// the window manager's above and below states, frames through the Motif
// hints, moves through _NET_WM_MOVERESIZE, and positions queried from the
// server. Every change is flushed at once, since it may be made outside an
// X event. Everything else is left to Qt, as on other platforms.
class X11WindowSystem : public QtWindowSystem
{
public:
    X11WindowSystem();
    ~X11WindowSystem() override;

    void prepareWindow(QWidget *window) override;
    void setOpacity(QWidget *window, quint8 opacity) override;
    void setStacking(QWidget *window, Stacking stacking) override;
    // The picture becomes the window's background pixmap, which the X
    // server paints at every exposure, so the program keeps no painted copy
    // of the window. Windows showing the same picture at the same size share
    // one pixmap, freed when the last of them releases it.
    bool showPicture(QWidget *window, const QImage &picture, const QColor &background) override;
    // A picture shown pixel for pixel is sent in bands, on a separate
    // thread as its rows are decoded, into the pixmap that showPicture()
    // then uses.
    std::unique_ptr<PictureUpload> startPictureUpload(QWidget *window, const QColor &background,
                                                      std::function<QSize(QSize)> windowSizeFor) override;
    // The pixmaps the server holds for the windows' backgrounds, and those
    // uploaded ahead.
    qint64 shownPictureBytes() const override;
    bool holdsPicture(const QWidget *window, const QImage &picture, const QColor &background,
                      QSize windowSize) const override;
    // Parts are drawn into the window as it is exposed, the visible ones
    // first; with a compositor the rest follow a part at a time.
    bool showParts(QWidget *window, QSize deviceSize, WindowParts parts) override;
    void setBorder(QWidget *window, BorderStyle style) override;
    QPointF windowPosition(const QWidget *window) const override;
    PositionAnswers askPositions(const QList<const QWidget *> &windows) const override;
    void followMoves(QWidget *window, std::function<void(QPointF)> moved) override;
    void startSystemMove(QWidget *window, QPoint pressedAt) override;
    void whenActive(QWidget *window, std::function<void()> then) override;
    void bringToFront(QWidget *window) override;
    // Sets an empty input shape unless Ctrl alone is held, which is watched
    // through XInput 2's raw key events on the root window (no grab).
    void setClickThrough(QWidget *window, bool through) override;
    // In the window manager's order (_NET_CLIENT_LIST_STACKING).
    QList<QWidget *> inStackingOrder(const QList<QWidget *> &windows) const override;
    // Whether the compositing manager's selection of the program's screen
    // (_NET_WM_CM_S<n>) has an owner.
    bool hasCompositor() const override;
    // The screens as the root window shows them, in device pixels, or from
    // the desktop portal when one is set.
    void grabScreens(std::function<void(const ScreenPictures &)> done) override;
    // In a Wayland session the root window holds only the X windows, so
    // captures use the desktop portal.
    void setScreenshotPortal(std::unique_ptr<ScreenshotPortal> portal);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void writeUnmappedStates(quint32 window, Stacking stacking);
    void writeMotifHints(quint32 window, BorderStyle border);
    // Releases what is held for the window when it is destroyed.
    void forgetWhenDestroyed(QWidget *window);
    // The window's format as far as it is known without a round trip: the
    // root's before the native window is created.
    std::optional<WindowFormat> knownFormat(const QWidget *window) const;
    // Sets the window's background pixmap; 0 for none (Qt paints it).
    void setBackgroundPixmap(quint32 window, quint32 pixmap);
    // The window's depth when the server stores its pixels in Qt's RGB32
    // layout; 0 otherwise.
    int rgb32Depth(QWidget *window);
    // Draws the visible dirty parts into the window, or with rest, one of
    // the dirty parts off the screen.
    void paintParts(const QWidget *window, bool rest);
    void followPaintedWindows();
    // The window's current size on the server (a round trip).
    QSize serverSize(quint32 window) const;
    // Gives a click-through window the input shape for the current Ctrl
    // state.
    void applyClickThrough(quint32 window);
    // Starts watching the keys held down; false when the server cannot
    // report them.
    bool watchKeys();
    // Creates a pixmap of the window's depth holding what the window shows
    // at deviceSize, sent in bands; 0 when the server refused it.
    quint32 uploadPicture(quint32 window, int depth, QSize deviceSize, const QImage &picture,
                          qreal devicePixelRatio, const QColor &background);

    struct Connection;
    std::unique_ptr<Connection> m_x;
    std::unique_ptr<ScreenshotPortal> m_portal;
};

} // namespace qv
