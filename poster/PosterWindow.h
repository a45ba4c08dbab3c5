#pragma once

#include "core/Orientation.h"
#include "core/PictureKeys.h"
#include "core/Placement.h"
#include "core/ScreenPlace.h"
#include "core/Twips.h"
#include "core/ViewKeys.h"
#include "core/Wheel.h"
#include "poster/PosterMenu.h"
#include "poster/PosterOwner.h"
#include "poster/PosterState.h"
#include "settings/PosterRecord.h"
#include "ui/OpacityTarget.h"

#include <QString>
#include <QWidget>

#include <optional>

namespace qv
{

class PictureView;
// One poster: a frameless window showing one picture at a constant opacity,
// always in front, on the desktop or free. Its owner creates it, restores
// it from the store and saves its record at the quit.
class PosterWindow : public QWidget, public OpacityTarget
{
    Q_OBJECT
public:
    // windowNumber: the poster's slot in its owner's table, fixed for its
    // lifetime; posterNumber: its index among the open posters, from 0.
    PosterWindow(const PosterServices &services, PosterOwner &owner, int windowNumber, int posterNumber);
    ~PosterWindow() override;

    // Set-up: applies the poster's stored record and shows the window. A
    // given picture (pasted or captured, not yet in a file) is shown instead
    // of the record's.
    void restore(const PosterRecord &record, const QImage &picture = {});
    // The same for a poster brought back as it was when it closed.
    void restore(const PosterState &state);
    // The poster's current state, for bringing it back after it is closed.
    PosterState state() const;
    bool isRestored() const { return m_restored; }
    // The poster's record for the store, for a window at `at` (logical
    // pixels, as the window system reports it, so that the owner can query
    // many windows at once).
    PosterRecord record(QPointF at) const;

    int windowNumber() const { return m_windowNumber; }
    int posterNumber() const { return m_posterNumber; }
    // Called when a poster before this one was closed.
    void moveUpOne() { --m_posterNumber; }

    // The picture file last tried, even if it did not open; empty for the
    // built-in picture.
    const QString &pictureFile() const { return m_pictureFile; }
    // Remembers path as the poster's picture and shows it, sizing the window
    // to it; false when it did not open (a message said why).
    bool openPicture(const QString &path);
    // Records a picture that opened in the recent list.
    void addRecentFile(const QString &path);
    // The open command with the path the user chose: it becomes the
    // poster's picture even if it does not open, in which case a message box
    // says so. A picture that opens sizes the window and is added to the
    // recent list. False when it did not open.
    bool openChosenPicture(const QString &path);
    // Called once picture (shown since restore()) has been written to path:
    // path becomes the poster's picture file if the poster still shows that
    // picture.
    bool keepPictureFile(const QImage &picture, const QString &path);
    // Whether the poster shows this very picture.
    bool shows(const QImage &picture) const;

    // The picture as the poster shows it, upright.
    QImage shownPicture() const;
    // Puts the picture as shown on the clipboard, along with its file's URL
    // when it has one.
    void copyPicture();
    // Asks for a file name and saves the picture as shown there, reporting
    // any failure.
    void savePictureAs();
    // Runs a picture key's command.
    void runPictureCommand(PictureCommand command);

    // The constant opacity, 0 transparent to 255 opaque. It is applied
    // while the poster is translucent; an opaque poster keeps it for later.
    quint8 opacity() const override { return m_opacity; }
    void setOpacity(quint8 opacity) override;
    void markTranslucent() override;
    QRect placeOnScreen() const override { return frameGeometry(); }
    // Whether translucency is marked in the menu; pointer buttons on a
    // translucent poster need Ctrl.
    bool isTranslucent() const { return m_translucent; }
    // The translucency command: makes the poster opaque at once, or
    // translucent again at its previous opacity.
    void toggleTranslucency();

    Placement placement() const { return m_placement; }
    void setPlacement(Placement placement);
    // Shows the poster again after hide all, in its placement.
    void showAgain();
    // Applies the placement again (the window manager may have changed it)
    // and repaints.
    void reapplyPlacement();

    // Runs the command of a menu item; place is a recent file's index.
    void runCommand(MenuItem item, int place = 0);

    // How the poster shows its picture: zoom, turn and click-through.
    const PosterView &view() const { return m_view; }
    // Runs a view key's command.
    void runViewCommand(ViewCommand command);
    // Zooms to percent (5 to 800, and no larger than a window may be),
    // keeping the top left corner in place, or the picture's point under
    // keptUnder (screen pixels) when given.
    void zoomTo(int percent, std::optional<QPointF> keptUnder = std::nullopt);
    // Zooms to the largest zoom of at most 100 % at which the whole window
    // fits the available area of its screen, and moves it into that area.
    void fitToScreen();
    // The user's turns and flips on top of the photo's own orientation.
    void setTurn(Orientation turn);
    // While on, clicks and the wheel pass through the poster unless Ctrl
    // alone is held.
    void setClickThrough(bool on);

    // Position and size in twips. A window that was not moved reports the
    // twips it was given; a moved one reports the twips of its position.
    float topTwips() const;
    float leftTwips() const;
    float topTwipsAt(QPointF pixel) const;
    float leftTwipsAt(QPointF pixel) const;
    float widthTwips() const;
    float heightTwips() const;
    void setTopTwips(float twips);
    void setLeftTwips(float twips);
    void setWidthTwips(float twips);
    void setHeightTwips(float twips);
    TwipsPerPixel twipsPerPixel() const { return m_tpp; }
    // Where the program believes the window is, in logical pixels: the
    // position last set or the one the window system last reported.
    QRect placeInPixels() const;
    // A window with less than a quarter of it on any screen is moved by the
    // least distance onto the nearest screen's available area; a window
    // mostly on a screen stays exactly where it is.
    void keepOnScreen(const QList<ScreenArea> &screens);

    // The context menu, created on first use.
    PosterMenu &menu();
    PictureView &pictureView() { return *m_pictureView; }
    const PictureView &pictureView() const { return *m_pictureView; }
    // Whether the window system shows the picture (the window paints nothing).
    bool isPaintedByWindowSystem() const { return m_paintedBySystem; }

protected:
    // Null, as Qt::WA_PaintOnScreen requires. The attribute is set while the
    // window system shows the picture, and Qt then keeps no painted copy of
    // the window. Otherwise Qt paints through its backing store and never
    // calls this.
    QPaintEngine *paintEngine() const override { return nullptr; }
    void changeEvent(QEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    void pictureMousePressed(Qt::MouseButton button, Qt::KeyboardModifiers modifiers, QPoint globalPos);
    void pictureMouseMoved(Qt::MouseButtons buttons, Qt::KeyboardModifiers modifiers, QPointF pos);
    void pictureKeyPressed(int key, Qt::KeyboardModifiers modifiers);
    void pictureWheelTurned(int eighths, bool inverted, Qt::KeyboardModifiers modifiers, QPointF globalPos);
    void pictureDragOver(QPointF pos);
    void activated();
    // Shows the menu at a global position.
    void showContextMenu(QPoint at);

    bool showPictureFile();
    // Shows a decoded picture and sizes the window to it.
    void showLoadedPicture(const QImage &picture);
    void choosePicture();
    void openRecent(int place);
    void clearRecent();
    void refillRecentItems();
    // Update the menu's marks and version caption, once it exists.
    void showMarks();
    void showVersion();
    void showOpacity();
    // Asks the window system to show the picture; where it cannot, the
    // window paints it.
    void showPictureInWindow();
    void setFullWindowShape();
    void placeWindow();
    // A picture file's window is 10 twips wider and taller than its picture.
    static float frameTwips(int picturePixels, double twipsPerPixel);
    // The picture's size shown at a zoom and turn.
    QSize shownSize(int percent, Orientation turn) const;
    // The window's size (logical pixels) for a picture shown at size shown:
    // a picture file gets a 10-twip strip, the built-in picture none.
    QSize windowSizeFor(QSize shown) const;
    // Sizes the window to the view, its top left corner at topLeft (logical
    // pixels) when given, and shows it.
    void showView(std::optional<QPoint> topLeft);
    // The window's pixels in rect (device pixels), as the view shows them.
    QImage windowPart(const QRect &rect) const;
    // The window system reports the window's new position (logical pixels).
    void followMove(QPointF pixel);
    // Restores the window's normal state if the window manager iconified,
    // maximised or made it full-screen.
    void restoreNormalState();

    PosterServices m_services;
    PosterOwner &m_owner;
    const int m_windowNumber;
    int m_posterNumber;
    TwipsPerPixel m_tpp;
    PosterMenu *m_menu = nullptr;
    PictureView *m_pictureView = nullptr;
    QString m_pictureFile;
    quint8 m_opacity = 255;
    quint8 m_opacityBeforeOpaque = 0; // what the translucency command restores
    quint8 m_shownOpacity = 255;      // the opacity last sent to the window system
    bool m_opacityShown = false;      // the opacity is applied
    bool m_translucent = true;        // the menu's mark
    WheelNotches m_wheelNotches;      // Ctrl and the wheel, towards the next step
    WheelNotches m_zoomNotches;       // Ctrl, Shift and the wheel
    PosterView m_view;
    bool m_showsFile = false;    // a picture file, not the built-in picture
    bool m_shownInParts = false; // the window system paints the view a part at a time
    bool m_viewChanged = false;  // the user changed the view since the picture opened
    Placement m_placement = Placement::Free;
    bool m_restored = false;
    bool m_paintedBySystem = false;
    bool m_reshowQueued = false; // show the picture again once the resize is over
    float m_left = 105, m_top = 105, m_width = 4800, m_height = 3600;
};

} // namespace qv
