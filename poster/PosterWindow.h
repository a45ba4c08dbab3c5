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
// One poster: a frameless window showing one picture at one constant
// opacity, always in front, on the desktop or free. Its owner makes it,
// restores it from the store and takes what it stores at the quit.
class PosterWindow : public QWidget, public OpacityTarget
{
    Q_OBJECT
public:
    // windowNumber: the poster's slot in its owner's table, fixed for life;
    // posterNumber: its place among the open posters, from 0.
    PosterWindow(const PosterServices &services, PosterOwner &owner, int windowNumber, int posterNumber);
    ~PosterWindow() override;

    // Set-up: takes what the store kept of the poster and shows the window.
    // A picture given (pasted or captured, not yet in a file) is shown in
    // place of the record's.
    void restore(const PosterRecord &record, const QImage &picture = {});
    // The same for a poster brought back as it was when it closed.
    void restore(const PosterState &state);
    // The poster as it is, for bringing it back once it has closed.
    PosterState state() const;
    bool isRestored() const { return m_restored; }
    // What the store keeps of the poster, for a window standing at `at`
    // (logical pixels, as the window system reports it, so that the owner
    // can ask for many windows at once).
    PosterRecord record(QPointF at) const;

    int windowNumber() const { return m_windowNumber; }
    int posterNumber() const { return m_posterNumber; }
    // A poster before this one closed.
    void moveUpOne() { --m_posterNumber; }

    // The picture file last tried, also when it did not open; empty: the
    // built-in picture.
    const QString &pictureFile() const { return m_pictureFile; }
    // Remembers path as the poster's picture and shows it, sizing the window
    // to it; false when it did not open (it said why).
    bool openPicture(const QString &path);
    // Records a picture that opened in the recent list.
    void addRecentFile(const QString &path);
    // What the open command does with the path the user chose: it becomes
    // the poster's picture even when it does not open, which a message box
    // says; one that opens sizes the window and goes into the recent list.
    // False when it did not open.
    bool openChosenPicture(const QString &path);
    // The file picture (shown since restore()) was written to: it becomes
    // the poster's picture file, if the poster still shows that picture.
    bool keepPictureFile(const QImage &picture, const QString &path);
    // Whether the poster shows this very picture.
    bool shows(const QImage &picture) const;

    // The picture as the poster shows it, upright.
    QImage shownPicture() const;
    // Puts the picture as shown on the clipboard, with its file's address
    // beside it when it has one.
    void copyPicture();
    // Asks for a file and writes the picture as shown there, saying a
    // failure.
    void savePictureAs();
    // Runs what a picture key does.
    void runPictureCommand(PictureCommand command);

    // The constant opacity, 0 transparent to 255 opaque. It shows while the
    // poster is translucent; an opaque poster keeps it for later.
    quint8 opacity() const override { return m_opacity; }
    void setOpacity(quint8 opacity) override;
    void markTranslucent() override;
    QRect placeOnScreen() const override { return frameGeometry(); }
    // Whether translucency is marked in the menu; pointer buttons on a
    // translucent poster need Ctrl.
    bool isTranslucent() const { return m_translucent; }
    // The translucency command: opaque at once, or translucent again at the
    // opacity it had.
    void toggleTranslucency();

    Placement placement() const { return m_placement; }
    void setPlacement(Placement placement);
    // Shows a poster hidden with the others again, in its placement.
    void showAgain();
    // Applies the placement again (the window manager may have changed it)
    // and repaints.
    void reapplyPlacement();

    // Runs the command of a menu item; place is a recent file's.
    void runCommand(MenuItem item, int place = 0);

    // How the poster shows its picture: zoom, turn and click-through.
    const PosterView &view() const { return m_view; }
    // Runs what a view key does.
    void runViewCommand(ViewCommand command);
    // Zooms to percent (5 to 800; not beyond a window's largest size),
    // keeping the top left corner where it is, or the picture's point under
    // keptUnder (screen pixels) where it is.
    void zoomTo(int percent, std::optional<QPointF> keptUnder = std::nullopt);
    // The largest zoom of at most 100 % at which the whole window fits the
    // available area of the screen it stands on, moved into that area.
    void fitToScreen();
    // The user's turns and flips on top of the photo's own orientation.
    void setTurn(Orientation turn);
    // While on, clicks and the wheel pass through the poster unless Ctrl
    // alone is held.
    void setClickThrough(bool on);

    // Position and size in twips. A window that was not moved reports the
    // twips it was given; one that was, the twips of where it stands.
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
    // Where the program holds the window to be, in logical pixels: the place
    // last given or the one the window system last reported.
    QRect placeInPixels() const;
    // A window of which less than a quarter lies on any of the screens is
    // moved by the least distance onto the nearest one's available area;
    // one that lies mostly on a screen stays exactly where it is.
    void keepOnScreen(const QList<ScreenArea> &screens);

    // The context menu, made when first needed.
    PosterMenu &menu();
    PictureView &pictureView() { return *m_pictureView; }
    const PictureView &pictureView() const { return *m_pictureView; }
    // Whether the window system shows the picture (the window paints nothing).
    bool isPaintedByWindowSystem() const { return m_paintedBySystem; }

protected:
    // None, as Qt::WA_PaintOnScreen asks: the attribute is set while the
    // window system shows the picture, and Qt then keeps no painted copy of
    // the window. Otherwise Qt paints through its backing store, never this.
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
    // The menu at a global position.
    void showContextMenu(QPoint at);

    bool showPictureFile();
    // Shows a decoded picture, the window sized to it.
    void showLoadedPicture(const QImage &picture);
    void choosePicture();
    void openRecent(int place);
    void clearRecent();
    void refillRecentItems();
    // The menu's marks and version caption, once it is made.
    void showMarks();
    void showVersion();
    void showOpacity();
    // Asks the window system to show the picture; the window paints it
    // where the window system does not.
    void showPictureInWindow();
    void setFullWindowShape();
    void placeWindow();
    // A picture file's window is 10 twips wider and taller than its picture.
    static float frameTwips(int picturePixels, double twipsPerPixel);
    // The picture's size shown at a zoom and turn.
    QSize shownSize(int percent, Orientation turn) const;
    // The window's size (logical pixels) for a picture shown at shown: a
    // picture file's gets a strip of 10 twips, the built-in one none.
    QSize windowSizeFor(QSize shown) const;
    // Sizes the window to the view, its top left corner at topLeft (logical
    // pixels) when given, and shows it.
    void showView(std::optional<QPoint> topLeft);
    // The window's pixels in rect (device pixels) as the view shows them.
    QImage windowPart(const QRect &rect) const;
    // The window system says the window now stands at pixel (logical).
    void followMove(QPointF pixel);
    // Gives the window its normal state back if the window manager
    // iconified, maximised or made it full-screen.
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
    quint8 m_opacityBeforeOpaque = 0; // what the translucency command gives back
    quint8 m_shownOpacity = 255;      // as the window system was last told
    bool m_opacityShown = false;      // the opacity shows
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
    bool m_reshowQueued = false; // a picture to show again once a resize is over
    float m_left = 105, m_top = 105, m_width = 4800, m_height = 3600;
};

} // namespace qv
