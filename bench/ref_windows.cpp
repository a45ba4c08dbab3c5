// ref_windows: the reference for start-up, memory, idle and pointer figures.
// The least a Qt Widgets program does to show N frameless translucent windows
// of 320 x 240, each showing the same JPEG, at the places the benchmark gives
// the program's posters.
//
//   ref_windows N PICTURE [--follow-mask]
//
// --follow-mask: on each pointer move, one QWidget::setMask call with a
// one-pixel hole diagonally below right of the pointer (the toolkit's own
// cost of a shape change, without anything around it).
#include <QApplication>
#include <QImage>
#include <QMouseEvent>
#include <QPainter>
#include <QRegion>
#include <QWidget>

#include <cstdio>
#include <cstdlib>
#include <vector>

namespace
{

class PictureWindow : public QWidget
{
public:
    PictureWindow(const QImage &picture, bool followMask)
        : QWidget(nullptr, Qt::Window | Qt::FramelessWindowHint), m_picture(picture), m_followMask(followMask)
    {
        setAttribute(Qt::WA_OpaquePaintEvent);
        setMouseTracking(followMask);
        setWindowOpacity(235 / 255.);
    }

protected:
    void paintEvent(QPaintEvent *event) override
    {
        QPainter painter(this);
        painter.drawImage(event->rect().topLeft(), m_picture, event->rect());
    }

    void mouseMoveEvent(QMouseEvent *event) override
    {
        if (!m_followMask)
            return;
        const QPoint p = event->position().toPoint();
        setMask(QRegion(rect()).subtracted(QRegion(p.x() + 1, p.y() + 1, 1, 1)));
    }

private:
    QImage m_picture;
    bool m_followMask;
};

} // namespace

int main(int argc, char *argv[])
{
    if (argc < 3) {
        std::fprintf(stderr, "usage: ref_windows N PICTURE [--follow-mask]\n");
        return 1;
    }
    QApplication app(argc, argv);
    const int count = std::atoi(argv[1]);
    const bool followMask = argc > 3 && QByteArray(argv[3]) == "--follow-mask";
    // One decoded picture, shared by every window.
    const QImage picture = QImage(QString::fromLocal8Bit(argv[2])).convertToFormat(QImage::Format_RGB32);
    if (picture.isNull()) {
        std::fprintf(stderr, "ref_windows: cannot read %s\n", argv[2]);
        return 1;
    }
    std::vector<PictureWindow *> windows;
    for (int i = 0; i < count; ++i) {
        auto *w = new PictureWindow(picture, followMask);
        // The same places as the program's posters in the benchmark's stores.
        w->setGeometry(10 + (i % 16) * 56, 10 + (i / 16) * 34, 320, 240);
        w->show();
        windows.push_back(w);
    }
    return app.exec();
}
