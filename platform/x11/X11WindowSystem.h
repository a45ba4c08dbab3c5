#pragma once

#include "platform/QtWindowSystem.h"

#include <memory>
#include <optional>

namespace qv
{

class ScreenshotPortal;
struct WindowFormat;

// The window system on an X11 desktop with an EWMH window manager: opacity
// through _NET_WM_WINDOW_OPACITY (a compositor draws it), stacking through the
// window manager's above/below states, frames through the Motif hints, moves
// through _NET_WM_MOVERESIZE, and places asked of the server. Every change
// is flushed at once, since it may come from outside an X event. What X11
// does not add is Qt's own, as everywhere.
class X11WindowSystem : public QtWindowSystem
{
public:
    X11WindowSystem();
    ~X11WindowSystem() override;

    void prepareWindow(QWidget *window) override;
    void setOpacity(QWidget *window, quint8 opacity) override;
    void setStacking(QWidget *window, Stacking stacking) override;
    // The picture becomes the window's background pixmap, which the X
    // server paints at every exposure: the program keeps no painted copy of
    // the window. Windows showing the same picture at the same size share
    // one pixmap, freed when the last of them lets go of it.
    bool showPicture(QWidget *window, const QImage &picture, const QColor &background) override;
    // A picture shown pixel for pixel is sent in bands on a thread of its
    // own as its rows are decoded, into the pixmap showPicture() then finds.
    std::unique_ptr<PictureUpload> startPictureUpload(QWidget *window, const QColor &background,
                                                      std::function<QSize(QSize)> windowSizeFor) override;
    // The pixmaps the server holds for the windows' backgrounds, and those
    // sent ahead.
    qint64 shownPictureBytes() const override;
    bool holdsPicture(const QWidget *window, const QImage &picture, const QColor &background,
                      QSize windowSize) const override;
    // Parts are put into the window as it is exposed, those on the screen
    // first; with a compositor the rest follow a part at a time.
    bool showParts(QWidget *window, QSize deviceSize, WindowParts parts) override;
    void setBorder(QWidget *window, BorderStyle style) override;
    QPointF windowPosition(const QWidget *window) const override;
    PositionAnswers askPositions(const QList<const QWidget *> &windows) const override;
    void followMoves(QWidget *window, std::function<void(QPointF)> moved) override;
    void startSystemMove(QWidget *window, QPoint pressedAt) override;
    void whenActive(QWidget *window, std::function<void()> then) override;
    void bringToFront(QWidget *window) override;
    // An empty input shape while Ctrl alone is not held, watched through
    // XInput 2's raw key events on the root (no grab).
    void setClickThrough(QWidget *window, bool through) override;
    // As the window manager lists them (_NET_CLIENT_LIST_STACKING).
    QList<QWidget *> inStackingOrder(const QList<QWidget *> &windows) const override;
    // Whether the compositing manager's selection of the program's screen
    // (_NET_WM_CM_S<n>) has an owner.
    bool hasCompositor() const override;
    // The screens as the root window shows them, in device pixels; through
    // the desktop portal when one is set.
    void grabScreens(std::function<void(const ScreenPictures &)> done) override;
    // In a Wayland session the root window holds the X windows only: the
    // screens come from the desktop portal.
    void setScreenshotPortal(std::unique_ptr<ScreenshotPortal> portal);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void writeUnmappedStates(quint32 window, Stacking stacking);
    void writeMotifHints(quint32 window, BorderStyle border);
    // What is held for the window is let go of when it goes.
    void forgetWhenDestroyed(QWidget *window);
    // The window's format as far as it is known without asking the server:
    // the root's before the window is made.
    std::optional<WindowFormat> knownFormat(const QWidget *window) const;
    // The window's background pixmap; 0: none (the window's own painting).
    void setBackgroundPixmap(quint32 window, quint32 pixmap);
    // The depth of the window when the server takes its pixels as Qt's RGB32
    // holds them; 0 when it does not.
    int rgb32Depth(QWidget *window);
    // Puts the dirty parts on the screen into the window, or (rest) a part
    // of those off the screen.
    void paintParts(const QWidget *window, bool rest);
    // The window's size as the server has it now (a round trip).
    QSize serverSize(quint32 window) const;
    // Gives each click-through window the input shape Ctrl asks for.
    void applyClickThrough(quint32 window);
    // Starts watching the keys held down; false when the server cannot say.
    bool watchKeys();
    // A pixmap of the window's depth holding what the window shows at
    // deviceSize, sent in bands; 0 when the server refused it.
    quint32 uploadPicture(quint32 window, int depth, QSize deviceSize, const QImage &picture,
                          qreal devicePixelRatio, const QColor &background);

    struct Connection;
    std::unique_ptr<Connection> m_x;
    std::unique_ptr<ScreenshotPortal> m_portal;
};

} // namespace qv
