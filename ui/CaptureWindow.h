#pragma once

#include "platform/ScreenPictures.h"

#include <QImage>
#include <QPointF>
#include <QRect>
#include <QWidget>

#include <optional>

namespace qv
{

// A region capture's window over one screen. It shows the screen's frozen
// picture, dimmed, with a crosshair at the pointer. A left drag selects a
// rectangle, shown undimmed with its size in pixels beside it. The window
// reports the selection or the cancel; its owner closes it.
class CaptureWindow : public QWidget
{
    Q_OBJECT
public:
    explicit CaptureWindow(const ScreenPicture &screen, QWidget *parent = nullptr);

    const ScreenPicture &screen() const { return m_screen; }
    // The rectangle being dragged (logical pixels, global); empty when none.
    QRect selection() const;

Q_SIGNALS:
    // A drag selected this rectangle (logical pixels, global, not empty).
    void chosen(const QRect &logical);
    // Enter was pressed: capture the whole screen under the pointer.
    void wholeScreenAsked();
    // Esc or the right button was pressed.
    void cancelled();

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void leaveEvent(QEvent *event) override;

private:
    // What is drawn over the picture in the current state: the selection's
    // edge, the crosshair and the size text (local logical pixels).
    QRegion marks() const;
    void follow(QPointF global);
    QRect sizeTextRect() const;

    ScreenPicture m_screen;
    QImage m_dimmed;
    std::optional<QPointF> m_pressed; // global, during a left-button drag
    std::optional<QPointF> m_pointer; // global, while over this screen
};

} // namespace qv
