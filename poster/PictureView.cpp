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
    m_picture = picture;
    // A captured picture holds a scaled screen's device pixels: it shows at
    // its logical size.
    resize(picture.deviceIndependentSize().toSize());
    if (m_painted)
        update();
}

void PictureView::paintEvent(QPaintEvent *event)
{
    if (!m_painted)
        return;
    QPainter painter(this);
    painter.fillRect(event->rect(), palette().color(QPalette::Base));
    const QRect part = event->rect();
    const qreal ratio = m_picture.devicePixelRatio();
    painter.drawImage(part, m_picture, QRectF(QPointF(part.topLeft()) * ratio, QSizeF(part.size()) * ratio));
}

void PictureView::mousePressEvent(QMouseEvent *event)
{
    Q_EMIT pressed(event->button(), event->modifiers(), event->globalPosition().toPoint());
}

// Widgets get the second press of a double click only as a double click:
// it is a press like any other.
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
    Q_EMIT wheelTurned(event->angleDelta().y(), event->inverted(), event->modifiers());
}

// The view follows every drag that passes over it (the poster cuts its hole
// under the pointer), but a poster takes nothing: the enter is accepted so
// that the moves keep coming, and each move refuses the drop. A source that
// were told "moved" would delete what it dragged.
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

// A drop on a poster does nothing; the source is told so.
void PictureView::dropEvent(QDropEvent *event)
{
    event->setDropAction(Qt::IgnoreAction);
    event->ignore();
}

} // namespace qv
