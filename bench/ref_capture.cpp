// ref_capture: the bare Qt reference for the region capture's start: grabs
// the root window (Qt's own grab of the primary screen) and shows it in a
// window of the screen's size, full screen.
#include <QApplication>
#include <QPainter>
#include <QPixmap>
#include <QScreen>
#include <QWidget>

namespace
{
class Frozen : public QWidget
{
public:
    explicit Frozen(QPixmap picture) : m_picture(std::move(picture))
    {
        setAttribute(Qt::WA_OpaquePaintEvent);
    }

protected:
    void paintEvent(QPaintEvent *) override { QPainter(this).drawPixmap(0, 0, m_picture); }

private:
    QPixmap m_picture;
};
} // namespace

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QScreen *screen = QGuiApplication::primaryScreen();
    Frozen window(screen->grabWindow(0));
    window.setGeometry(screen->geometry());
    window.showFullScreen();
    return QApplication::exec();
}
