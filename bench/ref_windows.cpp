// ref_windows: the reference for start-up, memory, idle and pointer figures.
// The least a Qt Widgets program does to show N frameless translucent windows
// of 320 x 240, each showing the same JPEG, at the places the benchmark gives
// the program's posters.
//
//   ref_windows N PICTURE [--follow-mask]
//   ref_windows --pictures COLUMNS PICTURE...
//
// --follow-mask: on each pointer move, one QWidget::setMask call with a
// one-pixel hole diagonally below right of the pointer (the toolkit's own
// cost of a shape change, without anything around it).
// --pictures: one window per picture, each read on its own, as large as the
// program's poster for it (the picture and one pixel more each way), COLUMNS
// to a row at the same steps.
#include <QApplication>
#include <QImage>
#include <QMouseEvent>
#include <QPainter>
#include <QRegion>
#include <QWidget>

#include <algorithm>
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
    const bool perPicture = argc >= 4 && QByteArray(argv[1]) == "--pictures";
    if (argc < 3 || (QByteArray(argv[1]) == "--pictures" && argc < 4)) {
        std::fprintf(
            stderr,
            "usage: ref_windows N PICTURE [--follow-mask] | ref_windows --pictures COLUMNS PICTURE...\n");
        return 1;
    }
    QApplication app(argc, argv);
    const int count = perPicture ? argc - 3 : std::atoi(argv[1]);
    const int columns = perPicture ? std::max(1, std::atoi(argv[2])) : 16;
    const bool followMask = !perPicture && argc > 3 && QByteArray(argv[3]) == "--follow-mask";
    auto read = [](const char *file) {
        const QImage picture = QImage(QString::fromLocal8Bit(file)).convertToFormat(QImage::Format_RGB32);
        if (picture.isNull())
            std::fprintf(stderr, "ref_windows: cannot read %s\n", file);
        return picture;
    };
    // One decoded picture, shared by every window, or one per window.
    const QImage shared = perPicture ? QImage() : read(argv[2]);
    if (!perPicture && shared.isNull())
        return 1;
    std::vector<PictureWindow *> windows;
    for (int i = 0; i < count; ++i) {
        const QImage picture = perPicture ? read(argv[3 + i]) : shared;
        if (picture.isNull())
            return 1;
        auto *w = new PictureWindow(picture, followMask);
        // The same places as the program's posters in the benchmark's stores.
        // A poster's window is its picture and one pixel more each way.
        const QSize size = perPicture ? picture.size() + QSize(1, 1) : QSize(320, 240);
        w->setGeometry(10 + (i % columns) * 56, 10 + (i / columns) * 34, size.width(), size.height());
        w->show();
        windows.push_back(w);
    }
    return app.exec();
}
