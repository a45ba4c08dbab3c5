/*
 * Lets the user drag out a rectangle on a frozen screen picture and signals the result. The
 * constructor makes the dimmed copy once, and painting lays the bright selection and the marks
 * over it. The mouse handlers change just two global points, m_pressed and m_pointer, from which
 * the selection, its size text and the crosshair are computed again on each call. A handler takes
 * marks() before it changes a point, and again afterwards where new marks can appear, so that only
 * those areas are repainted.
 */
#include "ui/CaptureWindow.h"

#include "core/CaptureArea.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>

namespace qv
{

namespace
{
// How much the frozen screen is dimmed outside the rectangle.
const QColor Dim(0, 0, 0, 120);
const QColor Edge(40, 160, 255);
const QColor Crosshair(255, 255, 255, 170);
constexpr int TextMargin = 6;

// The device pixels under a rectangle of the window (logical pixels).
QRectF deviceRect(const QRect &logical, qreal ratio)
{
    // At a ratio of 1.5, (10, 20) sized 30x40 becomes (15, 30) sized 45x60; QRectF keeps fractions
    // that other values give.
    return {QPointF(logical.topLeft()) * ratio, QSizeF(logical.size()) * ratio};
}
} // namespace

CaptureWindow::CaptureWindow(const ScreenPicture &screen, QWidget *parent)
    : QWidget(parent, Qt::Window | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint |
                          Qt::X11BypassWindowManagerHint | Qt::NoDropShadowWindowHint),
      m_screen(screen)
{
    setObjectName(QStringLiteral("captureWindow"));
    // paintEvent() covers the whole exposed region with the dimmed picture, so Qt need not clear
    // it first.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setAttribute(Qt::WA_NoSystemBackground);
    // Without tracking, moves arrive only while a button is down and the crosshair would stand
    // still before a drag.
    setMouseTracking(true);
    setCursor(Qt::CrossCursor);
    setFocusPolicy(Qt::StrongFocus);
    m_screen.picture.setDevicePixelRatio(m_screen.area.devicePixelRatio);
    m_dimmed = m_screen.picture.convertToFormat(QImage::Format_RGB32);
    {
        QPainter painter(&m_dimmed);
        painter.fillRect(m_dimmed.rect(), Dim);
    }
    m_dimmed.setDevicePixelRatio(m_screen.area.devicePixelRatio);
    setGeometry(m_screen.area.geometry);
}

QRect CaptureWindow::selection() const
{
    if (!m_pressed || !m_pointer)
        return {};
    return draggedRect(*m_pressed, *m_pointer, m_screen.area.geometry);
}

QRect CaptureWindow::sizeTextRect() const
{
    // From global to window coordinates: on a screen starting at x = 1920, global 2000 becomes 80.
    const QRect chosen = selection().translated(-m_screen.area.geometry.topLeft());
    if (chosen.isEmpty())
        return {};
    const QString text = capturedSizeText(devicePixelsOf(selection(), m_screen.area).size());
    // The margin is 6 on the left and right, but 3 above and below.
    const QSize size = fontMetrics().size(0, text) + QSize(2 * TextMargin, TextMargin);
    // Place the text below the rectangle's bottom right corner, or inside
    // the rectangle near the screen's edges.
    QPoint at = chosen.bottomRight() + QPoint(1 - size.width(), 3);
    // With height 1080, bottom 1075 and a text height of 20, the box would end past the screen
    // (1078 + 20), so it moves up to y = 1053.
    if (at.y() + size.height() > height())
        at.setY(chosen.bottom() - size.height() - 2);
    at.setX(std::max(at.x(), 0));
    at.setY(std::max(at.y(), 0));
    return {at, size};
}

QRegion CaptureWindow::marks() const
{
    QRegion region;
    const QRect chosen = selection().translated(-m_screen.area.geometry.topLeft());
    if (!chosen.isEmpty())
        region += chosen.adjusted(-1, -1, 1, 1);
    region += sizeTextRect();
    if (m_pointer) {
        // Must round as paintEvent() does, or the old crosshair lines would not be erased.
        const QPoint at = (*m_pointer - QPointF(m_screen.area.geometry.topLeft())).toPoint();
        region += QRect(0, at.y(), width(), 1);
        region += QRect(at.x(), 0, 1, height());
    }
    return region;
}

void CaptureWindow::paintEvent(QPaintEvent *event)
{
    const qreal ratio = m_screen.area.devicePixelRatio;
    QPainter painter(this);
    // The order of drawing matters: each later layer covers the ones before it.
    for (const QRect &part : event->region())
        painter.drawImage(part, m_dimmed, deviceRect(part, ratio));
    const QRect chosen = selection().translated(-m_screen.area.geometry.topLeft());
    if (!chosen.isEmpty()) {
        const QRect shown = chosen.intersected(event->rect());
        painter.drawImage(shown, m_screen.picture, deviceRect(shown, ratio));
        painter.setPen(Edge);
        // A one-pixel pen draws one pixel beyond the rectangle's width and height, so this edge
        // lies just outside the selection on all four sides, within the area marks() reports.
        painter.drawRect(chosen.adjusted(-1, -1, 0, 0));
    }
    if (m_pointer) {
        const QPoint at = (*m_pointer - QPointF(m_screen.area.geometry.topLeft())).toPoint();
        painter.fillRect(QRect(0, at.y(), width(), 1), Crosshair);
        painter.fillRect(QRect(at.x(), 0, 1, height()), Crosshair);
    }
    if (const QRect box = sizeTextRect(); !box.isEmpty()) {
        painter.fillRect(box, QColor(0, 0, 0, 200));
        painter.setPen(Qt::white);
        painter.drawText(box, Qt::AlignCenter,
                         capturedSizeText(devicePixelsOf(selection(), m_screen.area).size()));
    }
}

void CaptureWindow::follow(QPointF global)
{
    const QRegion before = marks();
    m_pointer = global;
    update(before + marks());
}

void CaptureWindow::mousePressEvent(QMouseEvent *event)
{
    if (event->button() == Qt::RightButton) {
        Q_EMIT cancelled();
        return;
    }
    if (event->button() != Qt::LeftButton)
        return;
    const QRegion before = marks();
    m_pressed = event->globalPosition();
    m_pointer = event->globalPosition();
    update(before + marks());
}

void CaptureWindow::mouseMoveEvent(QMouseEvent *event)
{
    follow(event->globalPosition());
}

void CaptureWindow::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton || !m_pressed)
        return;
    follow(event->globalPosition());
    // Read before the reset, since selection() is empty without m_pressed. The signal comes last,
    // when the drag has already ended.
    const QRect rectangle = selection();
    const QRegion before = marks();
    m_pressed.reset();
    update(before + marks());
    // A click that selects no whole pixel leaves the capture open.
    if (!rectangle.isEmpty())
        Q_EMIT chosen(rectangle);
}

void CaptureWindow::keyPressEvent(QKeyEvent *event)
{
    switch (event->key()) {
    case Qt::Key_Escape:
        Q_EMIT cancelled();
        return;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        Q_EMIT wholeScreenAsked();
        return;
    default:
        QWidget::keyPressEvent(event);
    }
}

void CaptureWindow::leaveEvent(QEvent *event)
{
    QWidget::leaveEvent(event);
    // During a drag the window keeps the pointer; otherwise the crosshair
    // leaves with the pointer.
    if (m_pressed)
        return;
    // Removing the pointer adds no marks, so the old ones are enough.
    const QRegion before = marks();
    m_pointer.reset();
    update(before);
}

} // namespace qv
