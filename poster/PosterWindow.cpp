// The poster window: construction, restore, opacity, placement, shape and
// the window's events.
#include "poster/PosterWindow.h"

#include "Version.h"
#include "core/Opacity.h"
#include "core/WindowShape.h"
#include "core/Zoom.h"
#include "picture/PictureLoader.h"
#include "platform/Screens.h"
#include "platform/WindowSystem.h"
#include "poster/PictureView.h"
#include "resources/Language.h"
#include "resources/UiText.h"
#include "ui/CompositorNotice.h"
#include "ui/Prompts.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QCursor>
#include <QGuiApplication>
#include <QIcon>
#include <QMenu>
#include <QMouseEvent>
#include <QPixmap>
#include <QPointer>
#include <QTimer>
#include <QWindow>

#include <utility>

namespace qv
{

namespace
{
// The window states a poster refuses.
constexpr Qt::WindowStates AbnormalStates = Qt::WindowMinimized | Qt::WindowMaximized | Qt::WindowFullScreen;

// A poster restored at an opacity this low is almost invisible, so it is
// raised to 10 %.
constexpr quint8 LowestRestoredOpacity = 5;
constexpr quint8 RaisedLowOpacity = 26; // 10 % of 255, rounded

// The opacity the translucency command sets on a poster that was opaque
// from the start.
constexpr quint8 TranslucentAfterOpaque = 180;

// Decoded once per language and shared by every poster that shows it.
const QImage &builtInPicture()
{
    static QImage pictures[2];
    QImage &picture = pictures[currentLanguage() == Language::English ? 1 : 0];
    if (picture.isNull())
        picture = loadArtwork(builtInPicturePath(), "JPEG").convertToFormat(QImage::Format_RGB32);
    return picture;
}

// Only the 32-pixel icon: every poster window sends its icon to the X
// server, so a larger one would cost each window.
const QIcon &posterIcon()
{
    static const QIcon icon(QPixmap::fromImage(loadArtwork(QStringLiteral(":/veilpane/icon-32.png"), "PNG")));
    return icon;
}

Stacking stackingFor(Placement placement)
{
    switch (placement) {
    case Placement::OnTop:
        return Stacking::Above;
    case Placement::OnDesktop:
        return Stacking::Below;
    case Placement::Free:
        break;
    }
    return Stacking::Normal;
}
} // namespace

PosterWindow::PosterWindow(const PosterServices &services, PosterOwner &owner, int windowNumber,
                           int posterNumber)
    : QWidget(nullptr, Qt::Window | Qt::FramelessWindowHint), m_services(services), m_owner(owner),
      m_windowNumber(windowNumber), m_posterNumber(posterNumber), m_tpp(screenTwipsPerPixel())
{
    setObjectName(QStringLiteral("frmPoster"));
    setWindowTitle(text::appTitle());
    setWindowIcon(posterIcon());
    setMouseTracking(true);
    setBackgroundRole(QPalette::Base);
    setAutoFillBackground(true);

    m_pictureView = new PictureView(this);
    m_pictureView->move(0, 0);
    m_pictureView->setPicture(builtInPicture());
    connect(m_pictureView, &PictureView::pressed, this, &PosterWindow::pictureMousePressed);
    connect(m_pictureView, &PictureView::moved, this, &PosterWindow::pictureMouseMoved);
    connect(m_pictureView, &PictureView::keyPressed, this, &PosterWindow::pictureKeyPressed);
    connect(m_pictureView, &PictureView::wheelTurned, this, &PosterWindow::pictureWheelTurned);
    connect(m_pictureView, &PictureView::dragOver, this, &PosterWindow::pictureDragOver);
    setFocusProxy(m_pictureView);

    // Track every move the window system reports, so that a resize keeps
    // the position the user chose.
    m_services.windowSystem.followMoves(this, [this](QPointF at) { followMove(at); });
    // When a screen is removed, the windows on it are left where no screen
    // shows them, so every restored poster is moved back within reach.
    connect(
        qGuiApp, &QGuiApplication::screenRemoved, this,
        [this] {
            if (m_restored)
                keepOnScreen(currentScreens());
        },
        Qt::QueuedConnection);

    placeWindow();
}

PosterWindow::~PosterWindow() = default;

void PosterWindow::restore(const PosterState &state)
{
    restore(state.record);
    if (state.translucent)
        return;
    m_opacityBeforeOpaque = state.opacityBeforeOpaque;
    m_opacityShown = false;
    m_translucent = false;
    showOpacity();
    showMarks();
}

PosterState PosterWindow::state() const
{
    return {record(QPointF(geometry().topLeft())), m_translucent, m_opacityBeforeOpaque};
}

void PosterWindow::restore(const PosterRecord &record, const QImage &picture)
{
    m_restored = true;
    // Hidden until everything is in place.
    hide();
    m_opacityShown = true;
    setOpacity(record.opacity);
    // Apply the stored view before the window is first shown.
    m_view = record.view;
    m_pictureView->setView(m_view.zoom, m_view.turn);
    if (!m_view.isAsStored())
        showView(std::nullopt);
    if (opacity() <= LowestRestoredOpacity) {
        m_services.prompts.critical(this, text::lowOpacity(), text::appTitle());
        setOpacity(RaisedLowOpacity);
    }
    // A missing or empty file shows the built-in picture, and the name is
    // kept for the next quit.
    m_pictureFile = record.picture;
    if (!picture.isNull()) {
        showLoadedPicture(picture);
    } else if (!m_pictureFile.isEmpty()) {
        const auto length = fileLength(m_pictureFile);
        if (length && *length != 0)
            showPictureFile();
    }
    setTopTwips(record.top);
    setLeftTwips(record.left);
    // A stored position out of the user's reach is moved onto a screen.
    keepOnScreen(currentScreens());
    // The native window is created here, once its position and size are
    // known: moving it later would cost a round trip to the window manager.
    m_services.windowSystem.prepareWindow(this);
    if (m_view.clickThrough)
        m_services.windowSystem.setClickThrough(this, true);
    showPictureInWindow();
    setPlacement(record.placement);
    show();
    reapplyPlacement();
    // On a screen with another scale, show the picture again in that
    // screen's device pixels.
    if (QWindow *window = windowHandle())
        connect(window, &QWindow::screenChanged, this, &PosterWindow::showPictureInWindow,
                Qt::UniqueConnection);
}

PosterRecord PosterWindow::record(QPointF at) const
{
    PosterRecord record;
    record.picture = m_pictureFile;
    record.opacity = m_opacity;
    record.top = topTwipsAt(at);
    record.left = leftTwipsAt(at);
    record.placement = m_placement;
    record.view = m_view;
    return record;
}

// --- Opacity and placement ---------------------------------------------------

void PosterWindow::setOpacity(quint8 opacity)
{
    m_opacity = opacity;
    showOpacity();
}

void PosterWindow::showOpacity()
{
    const quint8 shown = m_opacityShown ? m_opacity : quint8(255);
    if (shown == m_shownOpacity)
        return;
    m_shownOpacity = shown;
    m_services.windowSystem.setOpacity(this, shown);
}

PosterMenu &PosterWindow::menu()
{
    // Created on first use: most posters never show their menu.
    if (!m_menu) {
        m_menu = new PosterMenu(this);
        connect(m_menu, &PosterMenu::chosen, this,
                [this](MenuItem item, int place) { runCommand(item, place); });
        showMarks();
        showVersion();
        refillRecentItems();
    }
    return *m_menu;
}

void PosterWindow::showMarks()
{
    if (!m_menu)
        return;
    m_menu->setMarked(MenuItem::Translucency, m_translucent);
    m_menu->setMarked(MenuItem::OnTop, m_placement == Placement::OnTop);
    m_menu->setMarked(MenuItem::OnDesktop, m_placement == Placement::OnDesktop);
    m_menu->setMarked(MenuItem::Free, m_placement == Placement::Free);
}

void PosterWindow::showVersion()
{
    if (m_menu)
        m_menu->action(MenuItem::Version)
            ->setText(text::versionCaption().arg(version::Major).arg(version::Minor).arg(version::Revision));
}

void PosterWindow::markTranslucent()
{
    m_translucent = true;
    showMarks();
}

void PosterWindow::toggleTranslucency()
{
    if (m_translucent) {
        m_opacityBeforeOpaque = m_opacity;
        setOpacity(255);
        m_opacityShown = false;
    } else {
        m_opacity = m_opacityBeforeOpaque == 255 ? TranslucentAfterOpaque : m_opacityBeforeOpaque;
        m_opacityShown = true;
    }
    showOpacity();
    m_translucent = !m_translucent;
    showMarks();
}

// Ctrl and the wheel step a translucent poster's opacity; on an opaque
// poster they do nothing, so it keeps the opacity it returns to. The wheel
// alone does nothing. Ctrl, Shift and the wheel zoom, keeping the point
// under the pointer in place.
void PosterWindow::pictureWheelTurned(int eighths, bool inverted, Qt::KeyboardModifiers modifiers,
                                      QPointF globalPos)
{
    if (heldModifiers(modifiers) == (Qt::ControlModifier | Qt::ShiftModifier)) {
        int percent = m_view.zoom;
        for (qint32 notches = m_zoomNotches.add(eighths, inverted); notches != 0;
             notches += notches > 0 ? -1 : 1)
            percent = notches > 0 ? zoomedIn(percent) : zoomedOut(percent);
        if (percent != m_view.zoom)
            zoomTo(percent, globalPos);
        return;
    }
    if (heldModifiers(modifiers) != Qt::ControlModifier || !m_translucent)
        return;
    const qint32 notches = m_wheelNotches.add(eighths, inverted);
    if (notches == 0)
        return;
    setOpacity(opacityAfterWheel(m_opacity, notches));
    m_services.compositorNotice.opacityChanged(this, m_opacity);
}

void PosterWindow::setPlacement(Placement placement)
{
    m_placement = placement;
    showMarks();
    m_services.windowSystem.setStacking(this, stackingFor(placement));
}

void PosterWindow::showAgain()
{
    // The window manager forgets a hidden window's states, so they are set
    // again before the window is mapped.
    m_services.windowSystem.setStacking(this, stackingFor(m_placement));
    show();
    reapplyPlacement();
}

void PosterWindow::reapplyPlacement()
{
    setPlacement(m_placement);
    if (m_paintedBySystem)
        return;
    update();
    m_pictureView->update();
}

// --- The picture -------------------------------------------------------------

void PosterWindow::showPictureInWindow()
{
    // A picture shown as stored is sent to the window system whole. A zoomed
    // or turned one is sent a part at a time, as the window shows it, and so
    // is one the user zoomed back to 100 %, so that the next step is as
    // quick as the last and nothing is sent whole again.
    const qreal ratio = devicePixelRatio();
    m_shownInParts = m_viewChanged || !m_pictureView->zoomed().isAsStored();
    const bool bySystem = m_shownInParts
                              ? m_services.windowSystem.showParts(
                                    this, QSize(qRound(width() * ratio), qRound(height() * ratio)),
                                    [this](const QRect &rect) { return windowPart(rect); })
                              : m_services.windowSystem.showPicture(this, m_pictureView->picture(),
                                                                    palette().color(QPalette::Base));
    if (bySystem == m_paintedBySystem)
        return;
    m_paintedBySystem = bySystem;
    // When the window system paints the window, Qt must neither fill its
    // background, paint it, nor keep a copy of it.
    setAutoFillBackground(!bySystem);
    setAttribute(Qt::WA_NoSystemBackground, bySystem);
    setAttribute(Qt::WA_PaintOnScreen, bySystem);
    m_pictureView->setPainted(!bySystem);
    if (!bySystem) {
        update();
        m_pictureView->update();
    }
}

// --- Shape -------------------------------------------------------------------

void PosterWindow::setFullWindowShape()
{
    m_services.windowSystem.setShape(this, fullWindowRegion(widthTwips(), heightTwips(), m_tpp));
}

void PosterWindow::pictureKeyPressed(int key, Qt::KeyboardModifiers modifiers)
{
    if (const std::optional<PictureCommand> command = pictureCommandForKey(key, modifiers)) {
        runPictureCommand(*command);
        return;
    }
    if (heldModifiersWithKey(key, modifiers) == Qt::ControlModifier)
        setFullWindowShape();
    if (const auto command = viewCommandForKey(key, modifiers)) {
        runViewCommand(*command);
        return;
    }
    // A key press has no pointer position, so the menu opens inside the
    // poster.
    if (opensMenuFromKeyboard(key, modifiers))
        showContextMenu(keyboardMenuPoint(QRect(mapToGlobal(QPoint(0, 0)), size()), currentScreens()));
}

// Over a translucent poster, a one-pixel hole beside the pointer lets clicks
// through.
void PosterWindow::pictureMouseMoved(Qt::MouseButtons, Qt::KeyboardModifiers modifiers, QPointF pos)
{
    setFullWindowShape();
    if (heldModifiers(modifiers) == Qt::NoModifier && m_opacity != 255) {
        const QRegion full = fullWindowRegion(widthTwips(), heightTwips(), m_tpp);
        m_services.windowSystem.setShape(this, pointerHoleShape(full, pos));
    }
}

// A drag passing over a poster gets a hole under the pointer, so that it
// reaches the window beneath.
void PosterWindow::pictureDragOver(QPointF pos)
{
    if (pos.x() == 0.0 || pos.y() == 0.0)
        return;
    // Other events run here, and one of them may close the window.
    QPointer<PosterWindow> self(this);
    QCoreApplication::processEvents();
    if (!self)
        return;
    const QRegion shape = dragHoleShape(fullWindowRegion(widthTwips(), heightTwips(), m_tpp), pos);
    QCoreApplication::processEvents();
    if (!self)
        return;
    m_services.windowSystem.setShape(this, shape);
}

// --- Pointer buttons and the context menu -------------------------------------

void PosterWindow::pictureMousePressed(Qt::MouseButton button, Qt::KeyboardModifiers modifiers,
                                       QPoint globalPos)
{
    if (!pictureButtonPasses(modifiers, m_translucent))
        return;
    if (button == Qt::LeftButton)
        m_services.windowSystem.startSystemMove(this, globalPos);
    else if (button == Qt::RightButton)
        showContextMenu(QCursor::pos());
}

void PosterWindow::showContextMenu(QPoint at)
{
    menu()
        .action(MenuItem::PosterCount)
        ->setText(text::posterCountCaption() + QString::number(m_owner.openPosterCount()));
    menu()
        .action(MenuItem::PosterNumber)
        ->setText(text::posterNumberCaption() + QString::number(m_posterNumber));
    // The recent list is shared by every window, so its items are refilled
    // when the menu opens. The chosen command may close this window, so
    // nothing here touches it after the menu has closed.
    m_services.windowSystem.whenActive(this, [this, at] {
        refillRecentItems();
        m_services.prompts.popup(menu().root(), at);
    });
}

void PosterWindow::activated()
{
    reapplyPlacement();
    showVersion();
}

// --- The window's own events -----------------------------------------------

void PosterWindow::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::ActivationChange && isActiveWindow())
        activated();
    // A poster has no taskbar entry to bring it back, and keeps its
    // picture's size at the position the user chose. The program never asks
    // the window manager to iconify or maximise it, and a poster iconified,
    // maximised or made full-screen anyway is restored from the event loop,
    // once Qt has processed the new state.
    if (event->type() == QEvent::WindowStateChange && (windowState() & AbnormalStates))
        QTimer::singleShot(0, this, &PosterWindow::restoreNormalState);
}

void PosterWindow::restoreNormalState()
{
    if (!(windowState() & AbnormalStates) || !isVisible())
        return;
    // When un-maximised, the window manager puts the window back where it
    // was.
    setWindowState(windowState() & ~AbnormalStates);
    reapplyPlacement();
}

void PosterWindow::focusInEvent(QFocusEvent *event)
{
    QWidget::focusInEvent(event);
    reapplyPlacement();
}

void PosterWindow::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    if (m_restored)
        reapplyPlacement();
    // A size set by someone else needs the window system's picture to be
    // made again. A size the program sets itself comes with its picture,
    // which this then finds already made. A window painted in parts gets
    // expose events for its new parts.
    if (m_paintedBySystem && !m_shownInParts && !m_reshowQueued) {
        m_reshowQueued = true;
        QTimer::singleShot(0, this, [this] {
            m_reshowQueued = false;
            showPictureInWindow();
        });
    }
}

// The thin strip around the picture moves the poster, whether or not it is
// translucent.
void PosterWindow::mousePressEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton)
        m_services.windowSystem.startSystemMove(this, event->globalPosition().toPoint());
}

// Widgets get the second press of a double click only as a double-click
// event; treat it as a normal press.
void PosterWindow::mouseDoubleClickEvent(QMouseEvent *event)
{
    mousePressEvent(event);
}

void PosterWindow::mouseReleaseEvent(QMouseEvent *event)
{
    // A release inside the window.
    if (rect().contains(event->position().toPoint()))
        reapplyPlacement();
}

void PosterWindow::mouseMoveEvent(QMouseEvent *)
{
    m_services.windowSystem.setBorder(this, BorderStyle::ThinBorder);
}

// The close box or the window manager's close: the owner decides (closing
// the last poster ends the program, saving every poster).
void PosterWindow::closeEvent(QCloseEvent *event)
{
    event->ignore();
    m_owner.closePoster(*this);
}

} // namespace qv
