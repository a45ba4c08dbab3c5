#pragma once

#include <QImage>
#include <QWidget>

namespace qv
{

// A poster's picture: shown at its own size (the view takes the picture's
// size) over the window background colour. It reports the pointer, key and
// drag events it gets; positions are whole pixels from its top left corner.
class PictureView : public QWidget
{
    Q_OBJECT
public:
    explicit PictureView(QWidget *parent);

    void setPicture(const QImage &picture);
    const QImage &picture() const { return m_picture; }
    // Whether the view paints its picture: not while the window system
    // shows it in the window itself.
    void setPainted(bool painted) { m_painted = painted; }
    bool isPainted() const { return m_painted; }

Q_SIGNALS:
    // A button went down at globalPos (screen coordinates).
    void pressed(Qt::MouseButton button, Qt::KeyboardModifiers modifiers, QPoint globalPos);
    void moved(Qt::MouseButtons buttons, Qt::KeyboardModifiers modifiers, QPointF pos);
    void keyPressed(int key, Qt::KeyboardModifiers modifiers);
    // The vertical wheel turned by eighths of a degree, positive away from
    // the user unless the system inverts the direction.
    void wheelTurned(int eighths, bool inverted, Qt::KeyboardModifiers modifiers);
    // A drag entered, moved over or left the view (at its last place). The
    // view refuses every drop.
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
    QImage m_picture;
    QPointF m_lastDragPos;
    bool m_painted = true;
};

} // namespace qv
