#include "poster/PictureView.h"

#include <QDragEnterEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QWheelEvent>

#include <cmath>

namespace qv
{

namespace
{
QPointF wholePixels(QPointF p)
{
    return {std::floor(p.x()), std::floor(p.y())};
}
} // namespace

PictureView::PictureView(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("Picture1"));
    setMouseTracking(true);
    setAcceptDrops(true);
    setFocusPolicy(Qt::StrongFocus);
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void PictureView::setPicture(const QImage &picture)
{
    ZoomedPicture zoomed(picture);
    zoomed.setView(m_zoomed.percent(), m_zoomed.turn());
    m_zoomed = std::move(zoomed);
    resize(m_zoomed.size());
    if (m_painted)
        update();
}

void PictureView::setView(int percent, Orientation turn)
{
    m_zoomed.setView(percent, turn);
    resize(m_zoomed.size());
    if (m_painted)
        update();
}

void PictureView::paintEvent(QPaintEvent *event)
{
    if (!m_painted)
        return;
    QPainter painter(this);
    const QRect rect = event->rect();
    painter.fillRect(rect, palette().color(QPalette::Base));
    const QImage &picture = m_zoomed.picture();
    if (m_zoomed.isAsStored()) {
        // A captured picture holds a scaled screen's device pixels and is
        // shown at its logical size.
        const qreal ratio = picture.devicePixelRatio();
        painter.drawImage(rect, picture,
                          QRectF(QPointF(rect.topLeft()) * ratio, QSizeF(rect.size()) * ratio));
    } else {
        painter.drawImage(rect.topLeft(), m_zoomed.part(rect));
    }
}

void PictureView::mousePressEvent(QMouseEvent *event)
{
    Q_EMIT pressed(event->button(), event->modifiers(), event->globalPosition().toPoint());
}

// Widgets get the second press of a double click only as a double-click
// event; treat it as a normal press.
void PictureView::mouseDoubleClickEvent(QMouseEvent *event)
{
    mousePressEvent(event);
}

void PictureView::mouseMoveEvent(QMouseEvent *event)
{
    Q_EMIT moved(event->buttons(), event->modifiers(), wholePixels(event->position()));
}

void PictureView::keyPressEvent(QKeyEvent *event)
{
    Q_EMIT keyPressed(event->key(), event->modifiers());
}

void PictureView::wheelEvent(QWheelEvent *event)
{
    // Some systems report the wheel as horizontal while a modifier is held;
    // it counts the same.
    const QPoint delta = event->angleDelta();
    Q_EMIT wheelTurned(delta.y() != 0 ? delta.y() : delta.x(), event->inverted(), event->modifiers(),
                       event->globalPosition());
}

// The view follows every drag that passes over it (the poster cuts its hole
// under the pointer), but a poster accepts no drop. The enter event is
// accepted so that move events keep coming, and each move refuses the drop:
// a source notified of a move would delete what it dragged.
void PictureView::dragEnterEvent(QDragEnterEvent *event)
{
    m_lastDragPos = wholePixels(event->position());
    Q_EMIT dragOver(m_lastDragPos);
    event->setDropAction(Qt::IgnoreAction);
    event->accept();
}
void PictureView::dragMoveEvent(QDragMoveEvent *event)
{
    m_lastDragPos = wholePixels(event->position());
    Q_EMIT dragOver(m_lastDragPos);
    event->setDropAction(Qt::IgnoreAction);
    event->ignore();
}
void PictureView::dragLeaveEvent(QDragLeaveEvent *)
{
    Q_EMIT dragOver(m_lastDragPos);
}

// A drop on a poster does nothing, and the source is notified of that.
void PictureView::dropEvent(QDropEvent *event)
{
    event->setDropAction(Qt::IgnoreAction);
    event->ignore();
}

} // namespace qv
