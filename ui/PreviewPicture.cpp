/*
 * Keeps one image and repaints it unscaled inside the frame whenever it is replaced.
 */
#include "ui/PreviewPicture.h"

#include <QPainter>

namespace qv
{

PreviewPicture::PreviewPicture(QWidget *parent) : QFrame(parent)
{
    // The Windows-style sunken border: two pixels on every side.
    setFrameStyle(QFrame::WinPanel | QFrame::Sunken);
    setFocusPolicy(Qt::NoFocus);
}

void PreviewPicture::setPicture(const QImage &picture)
{
    m_picture = picture;
    update();
}

void PreviewPicture::paintEvent(QPaintEvent *event)
{
    QFrame::paintEvent(event);
    QPainter painter(this);
    const QRect inside = contentsRect();
    // Keeps a picture larger than the box off the border; the fill covers what a smaller or null
    // one leaves bare.
    painter.setClipRect(inside);
    painter.fillRect(inside, palette().color(QPalette::Window));
    painter.drawImage(inside.topLeft(), m_picture);
}

} // namespace qv
