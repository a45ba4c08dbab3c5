// A poster's view (its zoom, the user's turns and flips, click-through) and
// the keys that change them.
#include "poster/PosterWindow.h"

#include "core/ScreenPlace.h"
#include "core/Zoom.h"
#include "platform/Screens.h"
#include "platform/WindowSystem.h"
#include "poster/PictureView.h"

#include <QPainter>

#include <algorithm>

namespace qv
{

// Applies view commands to one poster. Zooming, fitting, turning and flipping each store their
// result in m_view and finish in showView, which hands zoom and turn to the picture view, derives
// the window's size from it and places the window. Click-through goes straight to the window
// system, while hiding all and the key list are left to the owner and do not touch this view.
// Places are worked out in pixels but kept in twips. windowPart supplies the pixels for a
// rectangle of the window.
void PosterWindow::runViewCommand(ViewCommand command)
{
    switch (command) {
    case ViewCommand::ZoomIn:
        zoomTo(zoomedIn(m_view.zoom));
        break;
    case ViewCommand::ZoomOut:
        zoomTo(zoomedOut(m_view.zoom));
        break;
    case ViewCommand::ActualSize:
        zoomTo(ActualSize);
        break;
    case ViewCommand::Fit:
        fitToScreen();
        break;
    case ViewCommand::TurnAnticlockwise:
        setTurn(m_view.turn.turnedAnticlockwise());
        break;
    case ViewCommand::TurnClockwise:
        setTurn(m_view.turn.turnedClockwise());
        break;
    case ViewCommand::FlipLeftToRight:
        setTurn(m_view.turn.flippedLeftToRight());
        break;
    case ViewCommand::FlipTopToBottom:
        setTurn(m_view.turn.flippedTopToBottom());
        break;
    case ViewCommand::ClickThrough:
        setClickThrough(!m_view.clickThrough);
        break;
    case ViewCommand::HideAll:
        m_owner.toggleHidden();
        break;
    case ViewCommand::KeyList:
        m_owner.showKeyList();
        break;
    }
}

// The picture's size after zoom, then turn, without the strip the window adds around it;
// windowSizeFor adds that.
QSize PosterWindow::shownSize(int percent, Orientation turn) const
{
    return turn.orientedSize(zoomedSize(m_pictureView->picture().deviceIndependentSize().toSize(), percent));
}

void PosterWindow::zoomTo(int percent, std::optional<QPointF> keptUnder)
{
    percent = std::clamp(percent, SmallestZoom, LargestZoom);
    // Also ends a step beyond either limit, since the clamp has brought it back to the current
    // zoom.
    if (percent == m_view.zoom)
        return;
    // No window may be larger than the window system allows.
    const QSize oldShown = m_pictureView->size();
    const QSize shown = shownSize(percent, m_view.turn);
    const QSize window = windowSizeFor(shown);
    // Tested before m_view changes, so a refused zoom leaves the view as it was.
    if (window.width() > MaxWindowCoordinate || window.height() > MaxWindowCoordinate)
        return;
    m_view.zoom = percent;
    std::optional<QPoint> topLeft;
    // Needs the size from before showView resizes the picture view. Without a point to keep, the
    // top left corner stays put.
    if (keptUnder)
        topLeft = anchoredTopLeft(placeInPixels().topLeft(), *keptUnder, oldShown, shown);
    showView(topLeft);
}

void PosterWindow::fitToScreen()
{
    const QList<ScreenArea> screens = currentScreens();
    const qsizetype screen = screenShowingMost(placeInPixels(), screens);
    if (screen < 0)
        return;
    const QRect area = screens[screen].available;
    // Measured at actual size, so the result does not depend on the current zoom. An 800x600
    // picture in an 820x620 window passes on a margin of 20x20.
    const QSize upright = shownSize(ActualSize, m_view.turn);
    m_view.zoom = fittingZoom(upright, windowSizeFor(upright) - upright, area.size());
    // Move the window wholly inside the area, as little as needed.
    const QSize window = windowSizeFor(shownSize(m_view.zoom, m_view.turn));
    const QPoint at = placeInPixels().topLeft();
    // QRect::right() is left + width - 1, hence the + 1. In an area from 0 to 1919, an 800 wide
    // window at 1500 moves to 1120. The max keeps the upper bound from falling below the lower,
    // which std::clamp forbids; a window too large lines up with the area's left or top edge.
    const QPoint topLeft(
        std::clamp(at.x(), area.left(), std::max(area.left(), area.right() + 1 - window.width())),
        std::clamp(at.y(), area.top(), std::max(area.top(), area.bottom() + 1 - window.height())));
    showView(topLeft);
}

void PosterWindow::setTurn(Orientation turn)
{
    m_view.turn = turn;
    showView(std::nullopt);
}

void PosterWindow::setClickThrough(bool on)
{
    m_view.clickThrough = on;
    m_services.windowSystem.setClickThrough(this, on);
}

void PosterWindow::showView(std::optional<QPoint> topLeft)
{
    m_viewChanged = true;
    // Must come first: the sizes below are read back from the picture view.
    m_pictureView->setView(m_view.zoom, m_view.turn);
    const QSize window = windowSizeFor(m_pictureView->size());
    if (topLeft) {
        m_left = static_cast<float>(topLeft->x() * m_tpp.x);
        m_top = static_cast<float>(topLeft->y() * m_tpp.y);
    }
    // Position and size change together, in one request to the window
    // manager.
    m_width = m_showsFile ? frameTwips(m_pictureView->width(), m_tpp.x) : float(window.width() * m_tpp.x);
    m_height = m_showsFile ? frameTwips(m_pictureView->height(), m_tpp.y) : float(window.height() * m_tpp.y);
    placeWindow();
    setFullWindowShape();
    showPictureInWindow();
}

QImage PosterWindow::windowPart(const QRect &rect) const
{
    const ZoomedPicture &zoomed = m_pictureView->zoomed();
    const QRect inside = rect.intersected(QRect(QPoint(0, 0), zoomed.size()));
    // The direct copy needs a rectangle wholly inside the picture and a format without
    // transparency.
    if (inside == rect && zoomed.picture().format() == QImage::Format_RGB32)
        return zoomed.part(rect);
    // The strip around the picture, and the picture's transparent parts,
    // show the window's background.
    QImage part(rect.size(), QImage::Format_RGB32);
    part.fill(palette().color(QPalette::Base));
    if (!inside.isEmpty()) {
        QPainter painter(&part);
        // Shifts from window to part coordinates: a rectangle starting at x = -5 gets the picture
        // from its column 5.
        painter.drawImage(inside.topLeft() - rect.topLeft(), zoomed.part(inside));
    }
    return part;
}

} // namespace qv
