// A poster's position and size in twips, the store's unit, and in the
// window system's pixels.
#include "poster/PosterWindow.h"

#include "core/ScreenPlace.h"
#include "core/Twips.h"
#include "platform/WindowSystem.h"

namespace qv
{

void PosterWindow::placeWindow()
{
    setGeometry(twipsToPixels(m_left, m_tpp.x), twipsToPixels(m_top, m_tpp.y),
                twipsToPixels(m_width, m_tpp.x), twipsToPixels(m_height, m_tpp.y));
}

// Positions are those of the window's client area, as the window system
// reports it; the window manager's frame is never included.
float PosterWindow::topTwips() const
{
    return topTwipsAt(m_services.windowSystem.windowPosition(this));
}
float PosterWindow::leftTwips() const
{
    return leftTwipsAt(m_services.windowSystem.windowPosition(this));
}
float PosterWindow::topTwipsAt(QPointF pixel) const
{
    return reportedTwips(m_top, pixel.y(), m_tpp.y, devicePixelRatio());
}
float PosterWindow::leftTwipsAt(QPointF pixel) const
{
    return reportedTwips(m_left, pixel.x(), m_tpp.x, devicePixelRatio());
}
float PosterWindow::widthTwips() const
{
    return reportedTwips(m_width, width(), m_tpp.x);
}
float PosterWindow::heightTwips() const
{
    return reportedTwips(m_height, height(), m_tpp.y);
}

void PosterWindow::followMove(QPointF pixel)
{
    m_left = leftTwipsAt(pixel);
    m_top = topTwipsAt(pixel);
}

QRect PosterWindow::placeInPixels() const
{
    return {QPoint(twipsToPixels(m_left, m_tpp.x), twipsToPixels(m_top, m_tpp.y)), size()};
}

void PosterWindow::keepOnScreen(const QList<ScreenArea> &screens)
{
    const QRect place = placeInPixels();
    const QPoint to = keptOnScreen(place, screens);
    if (to == place.topLeft())
        return;
    m_left = static_cast<float>(to.x() * m_tpp.x);
    m_top = static_cast<float>(to.y() * m_tpp.y);
    placeWindow();
}

// Setting one coordinate keeps the other at the window's reported position.
void PosterWindow::setTopTwips(float twips)
{
    m_left = leftTwips();
    m_top = twips;
    placeWindow();
}

void PosterWindow::setLeftTwips(float twips)
{
    m_top = topTwips();
    m_left = twips;
    placeWindow();
}

void PosterWindow::setWidthTwips(float twips)
{
    m_height = heightTwips();
    m_width = twips;
    placeWindow();
}

void PosterWindow::setHeightTwips(float twips)
{
    m_width = widthTwips();
    m_height = twips;
    placeWindow();
}

} // namespace qv
