#pragma once

#include "picture/ZoomedPicture.h"

#include <QImage>
#include <QWidget>

namespace qv
{

// A poster's picture, shown at its zoom, turned and flipped, over the window
// background colour; the view's size is the size shown. It reports the
// pointer, key and drag events it receives, with positions in whole pixels
// from its top left corner.
class PictureView : public QWidget
{
    Q_OBJECT
public:
    explicit PictureView(QWidget *parent);

    // Sets a new picture, shown at the view's zoom and turn.
    void setPicture(const QImage &picture);
    const QImage &picture() const { return m_zoomed.picture(); }
    void setView(int percent, Orientation turn);
    const ZoomedPicture &zoomed() const { return m_zoomed; }
    // Whether the view paints its picture; not while the window system
    // shows it in the window itself.
    void setPainted(bool painted) { m_painted = painted; }
    bool isPainted() const { return m_painted; }

Q_SIGNALS:
    // A button was pressed at globalPos (screen coordinates).
    void pressed(Qt::MouseButton button, Qt::KeyboardModifiers modifiers, QPoint globalPos);
    void moved(Qt::MouseButtons buttons, Qt::KeyboardModifiers modifiers, QPointF pos);
    void keyPressed(int key, Qt::KeyboardModifiers modifiers);
    // The wheel turned by eighths of a degree, positive away from the user
    // unless the system inverts the direction, with the pointer at globalPos.
    void wheelTurned(int eighths, bool inverted, Qt::KeyboardModifiers modifiers, QPointF globalPos);
    // A drag entered, moved over or left the view (at its last position).
    // The view refuses every drop.
    void dragOver(QPointF pos);

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dragMoveEvent(QDragMoveEvent *event) override;
    void dragLeaveEvent(QDragLeaveEvent *event) override;
    void dropEvent(QDropEvent *event) override;

private:
    ZoomedPicture m_zoomed;
    QPointF m_lastDragPos;
    bool m_painted = true;
};

} // namespace qv
