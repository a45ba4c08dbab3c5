#pragma once

#include <QImage>
#include <QWidget>

namespace qv
{

// A picture box: shows one picture at its own size (the box takes the
// picture's size) over the window background colour, and reports its pointer,
// key and drag events with button and modifier codes.
class PictureBox : public QWidget
{
    Q_OBJECT
public:
    explicit PictureBox(QWidget *parent);

    void setPicture(const QImage &picture);
    const QImage &picture() const { return m_picture; }
    // Where the last button press was, in screen coordinates.
    QPoint pressedAt() const { return m_pressedAt; }

Q_SIGNALS:
    void mouseDown(int button, int shift, float x, float y);
    void mouseMove(int button, int shift, float x, float y);
    void keyDown(int keyCode, int shift);
    // state: 0 enter, 1 leave, 2 over. The receiver sets *effect; whatever it
    // says, the box refuses the drop.
    void dragOver(int *effect, int button, int shift, float x, float y, int state);

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dragMoveEvent(QDragMoveEvent *event) override;
    void dragLeaveEvent(QDragLeaveEvent *event) override;
    void dropEvent(QDropEvent *event) override;

private:
    void reportDrag(QDropEvent *event, int state);

    QImage m_picture;
    QPoint m_pressedAt;
    QPointF m_lastDragPos;
};

} // namespace qv
