// A drag source for the end-to-end tests: a small window that starts a drag
// of text or of a file's address when a button is pressed in it, and prints
// the action the drop target answered, as a Qt program that deletes moved
// data (a text editor, a file manager) would act on it:
//
//   qv-dragsource X Y text WORDS     or     qv-dragsource X Y file PATH
//
// prints "ready" once the window is shown at X,Y, "dragging" once a press has
// started the drag, then "action NAME" (Ignore,
// Copy, Move or Link) when the drag ends, and exits.
#include <QApplication>
#include <QDrag>
#include <QMimeData>
#include <QMouseEvent>
#include <QUrl>
#include <QWidget>

#include <cstdio>

namespace
{

const char *actionName(Qt::DropAction action)
{
    switch (action) {
    case Qt::CopyAction:
        return "Copy";
    case Qt::MoveAction:
        return "Move";
    case Qt::LinkAction:
        return "Link";
    default:
        return "Ignore";
    }
}

class Source : public QWidget
{
public:
    Source(QString kind, QString payload) : m_kind(std::move(kind)), m_payload(std::move(payload))
    {
        setWindowTitle(QStringLiteral("qv-dragsource"));
    }

protected:
    void mousePressEvent(QMouseEvent *) override
    {
        auto *data = new QMimeData;
        if (m_kind == QLatin1String("file"))
            data->setUrls({QUrl::fromLocalFile(m_payload)});
        else
            data->setText(m_payload);
        auto *drag = new QDrag(this);
        drag->setMimeData(data);
        // The test moves the pointer only once the drag runs: on a busy
        // machine the press may be handled well after it was made.
        std::printf("dragging\n");
        std::fflush(stdout);
        // What a text editor offers for selected text: copy or move, move preferred.
        const Qt::DropAction result = drag->exec(Qt::CopyAction | Qt::MoveAction, Qt::MoveAction);
        std::printf("action %s\n", actionName(result));
        std::fflush(stdout);
        QApplication::quit();
    }

private:
    QString m_kind;
    QString m_payload;
};

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    const QStringList args = QApplication::arguments();
    if (args.size() != 5 || (args[3] != QLatin1String("text") && args[3] != QLatin1String("file"))) {
        std::fprintf(stderr, "usage: qv-dragsource X Y text WORDS | qv-dragsource X Y file PATH\n");
        return 2;
    }
    Source source(args[3], args[4]);
    // Kept where the test asks, wherever the window manager would place it.
    source.setWindowFlags(Qt::Window | Qt::X11BypassWindowManagerHint);
    source.setGeometry(args[1].toInt(), args[2].toInt(), 80, 80);
    source.show();
    std::printf("ready\n");
    std::fflush(stdout);
    return QApplication::exec();
}
