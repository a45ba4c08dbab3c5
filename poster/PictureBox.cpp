#include "poster/PictureBox.h"

#include "poster/PosterRules.h"

#include <QDragEnterEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>

#include <cmath>

namespace qv
{

namespace
{
int buttonsState(Qt::MouseButtons buttons)
{
    int state = 0;
    for (Qt::MouseButton b : {Qt::LeftButton, Qt::RightButton, Qt::MiddleButton}) {
        if (buttons & b)
            state |= rules::buttonCode(b);
    }
    return state;
}
} // namespace

PictureBox::PictureBox(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("Picture1"));
    setMouseTracking(true);
    setAcceptDrops(true);
    setFocusPolicy(Qt::StrongFocus);
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void PictureBox::setPicture(const QImage &picture)
{
    m_picture = picture;
    resize(picture.size());
    update();
}

void PictureBox::paintEvent(QPaintEvent *event)
{
    QPainter painter(this);
    painter.fillRect(event->rect(), palette().color(QPalette::Base));
    painter.drawImage(event->rect().topLeft(), m_picture, event->rect());
}

void PictureBox::mousePressEvent(QMouseEvent *event)
{
    const QPointF p = event->position();
    m_pressedAt = event->globalPosition().toPoint();
    Q_EMIT mouseDown(rules::buttonCode(event->button()), rules::shiftState(event->modifiers()),
                     float(std::floor(p.x())), float(std::floor(p.y())));
}

// Widgets get the second press of a double click only as a double click:
// it is a press like any other.
void PictureBox::mouseDoubleClickEvent(QMouseEvent *event)
{
    mousePressEvent(event);
}

void PictureBox::mouseMoveEvent(QMouseEvent *event)
{
    const QPointF p = event->position();
    Q_EMIT mouseMove(buttonsState(event->buttons()), rules::shiftState(event->modifiers()),
                     float(std::floor(p.x())), float(std::floor(p.y())));
}

void PictureBox::keyPressEvent(QKeyEvent *event)
{
    Q_EMIT keyDown(event->key(), rules::shiftStateForKey(event->key(), event->modifiers()));
}

void PictureBox::reportDrag(QDropEvent *event, int state)
{
    int effect = 0;
    const QPointF p = event ? event->position() : m_lastDragPos;
    if (event)
        m_lastDragPos = p;
    const int buttons = event ? buttonsState(event->buttons()) : 0;
    const int shift = rules::shiftState(event ? event->modifiers() : QGuiApplication::keyboardModifiers());
    Q_EMIT dragOver(&effect, buttons, shift, float(std::floor(p.x())), float(std::floor(p.y())), state);
}

// The box follows every drag that passes over it (the poster cuts its hole
// under the pointer), but a poster takes nothing: the enter is accepted so
// that the moves keep coming, and each move refuses the drop. A source that
// were told "moved" would delete what it dragged.
void PictureBox::dragEnterEvent(QDragEnterEvent *event)
{
    reportDrag(event, 0);
    event->setDropAction(Qt::IgnoreAction);
    event->accept();
}
void PictureBox::dragMoveEvent(QDragMoveEvent *event)
{
    reportDrag(event, 2);
    event->setDropAction(Qt::IgnoreAction);
    event->ignore();
}
void PictureBox::dragLeaveEvent(QDragLeaveEvent *)
{
    reportDrag(nullptr, 1);
}

// A drop on a poster does nothing; the source is told so.
void PictureBox::dropEvent(QDropEvent *event)
{
    event->setDropAction(Qt::IgnoreAction);
    event->ignore();
}

} // namespace qv
