// ref_paste: the bare Qt reference for a paste: a small window that, on
// Ctrl+V, reads the clipboard's PNG, decodes it and maps a window of its
// size showing it.
#include <QApplication>
#include <QClipboard>
#include <QImage>
#include <QKeyEvent>
#include <QMimeData>
#include <QPainter>
#include <QWidget>

namespace
{
class Shown : public QWidget
{
public:
    explicit Shown(QImage picture) : QWidget(nullptr, Qt::FramelessWindowHint), m_picture(std::move(picture))
    {
        setAttribute(Qt::WA_OpaquePaintEvent);
        resize(m_picture.size());
    }

protected:
    void paintEvent(QPaintEvent *event) override
    {
        QPainter(this).drawImage(event->rect().topLeft(), m_picture, event->rect());
    }

private:
    QImage m_picture;
};

class Waiting : public QWidget
{
protected:
    void keyPressEvent(QKeyEvent *event) override
    {
        if (event->key() != Qt::Key_V || !(event->modifiers() & Qt::ControlModifier))
            return;
        const QByteArray png = QGuiApplication::clipboard()->mimeData()->data(QStringLiteral("image/png"));
        auto *shown = new Shown(QImage::fromData(png, "PNG").convertToFormat(QImage::Format_RGB32));
        shown->move(0, 0);
        shown->show();
    }
};
} // namespace

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    Waiting window;
    window.setGeometry(40, 40, 200, 150);
    window.show();
    return QApplication::exec();
}
