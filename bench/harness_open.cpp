// harness_open: the cost of opening a big picture in a poster, in process,
// under Qt's offscreen platform (no X server; the window's backing store is a
// plain 32-bit image, so "paint" is the copy a real upload starts with).
//
//   harness_open PICTURE [REPEATS]
//
// Prints, each as "name median= min= max= n=":
//   read_all     reading the whole file into memory
//   qt_decode    QImageReader::read alone (Qt's JPEG reader)
//   load         qv::loadPicture (check + decode + format)
//   open         PosterWindow::openPicture (load, size the window, shape)
//   paint        show() and the event loop until the window is exposed and
//                painted into its backing store
//   open_paint   open + paint
//   repaint      one more repaint() of the whole window
// and the peak memory after the first open + paint (hwm_kb), before any other.
#include "harness_common.h"

#include "picture/PictureLoader.h"
#include "poster/PosterWindow.h"

#include <QApplication>
#include <QImageReader>
#include <QWindow>

int main(int argc, char *argv[])
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: harness_open PICTURE [REPEATS]\n");
        return 1;
    }
    const QString path = QString::fromLocal8Bit(argv[1]);
    const int repeats = argc > 2 ? std::atoi(argv[2]) : 5;

    bench::PosterSet set;
    const long hwmStart = bench::statusKb("VmHWM");
    std::vector<double> readAll, qtDecode, load, open, paint, openPaint, repaint;
    long hwmFirst = -1;
    QSize shown;
    for (int r = 0; r < repeats; ++r) {
        // The whole poster first, in a process that has not loaded the picture yet.
        {
            // A poster as the table constructs one, shown below by show()
            // alone: there is no stored record to restore.
            auto poster = std::make_unique<qv::PosterWindow>(set.services(), *set.table, 0, 0);
            const double t0 = bench::nowMs();
            const bool opened = poster->openPicture(path);
            const double t1 = bench::nowMs();
            if (!opened)
                return 1;
            poster->show();
            const double limit = t1 + 10000;
            while ((!poster->windowHandle() || !poster->windowHandle()->isExposed()) &&
                   bench::nowMs() < limit)
                QCoreApplication::processEvents();
            // The first paint happens in the event loop; one more forced
            // repaint shows what painting the whole window costs.
            QCoreApplication::processEvents();
            const double t2 = bench::nowMs();
            poster->repaint();
            repaint.push_back(bench::nowMs() - t2);
            open.push_back(t1 - t0);
            paint.push_back(t2 - t1);
            openPaint.push_back(t2 - t0);
            shown = poster->size();
            if (r == 0)
                hwmFirst = bench::statusKb("VmHWM");
        }
        {
            const double t0 = bench::nowMs();
            QFile f(path);
            if (!f.open(QIODevice::ReadOnly))
                return 1;
            const QByteArray data = f.readAll();
            readAll.push_back(bench::nowMs() - t0);
            if (data.isEmpty())
                return 1;
        }
        {
            const double t0 = bench::nowMs();
            QImageReader reader(path);
            QImage image;
            if (!reader.read(&image))
                return 1;
            qtDecode.push_back(bench::nowMs() - t0);
        }
        {
            const double t0 = bench::nowMs();
            const QImage image = qv::loadPicture(path, set.pictureLimits).image;
            load.push_back(bench::nowMs() - t0);
            if (image.isNull())
                return 1;
        }
    }
    bench::printStat("read_all", readAll, "ms");
    bench::printStat("qt_decode", qtDecode, "ms");
    bench::printStat("load", load, "ms");
    bench::printStat("open", open, "ms");
    bench::printStat("paint", paint, "ms");
    bench::printStat("open_paint", openPaint, "ms");
    bench::printStat("repaint", repaint, "ms");
    std::printf("window %dx%d\n", shown.width(), shown.height());
    std::printf("hwm_start_kb=%ld hwm_first_kb=%ld\n", hwmStart, hwmFirst);
    return set.prompts.criticals == 0 ? 0 : 1;
}
