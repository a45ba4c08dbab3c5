// harness_startup: where the program's start-up time goes, in process, on
// whatever platform Qt is given (xcb on the benchmark's X server).
//
//   harness_startup N
//
// Creates N posters the way PosterTable::createPoster does (construct, then
// restore with the poster's stored record), from a store that places them
// like the benchmark's stores, and times each stage over all N posters:
//   construct   the PosterWindow constructors (picture, icon, menu)
//   show        restore(): reads the poster's record from the store, applies
//               it, creates the native window and shows it
//   exposed     the event loop until every window is exposed and painted
//   decode_builtin  N decodes of the built-in picture, for scale
//   round_trip  one X round trip, for scale (xcb only)
// Prints "name=value" lines in milliseconds; NAME_cpu is the main thread's
// CPU time in the same stage.
#include "harness_common.h"

#include "picture/PictureLoader.h"
#include "poster/PosterWindow.h"
#include "settings/PosterRecord.h"

#include <QApplication>
#include <QWindow>

#include <xcb/xcb.h>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QApplication::setQuitOnLastWindowClosed(false);
    const int n = argc > 1 ? std::atoi(argv[1]) : 255;

    QByteArray ini = "[Setting]\nPosterCount=" + QByteArray::number(n) + "\n";
    for (int i = 0; i < n; ++i) {
        const QByteArray k = QByteArray::number(i);
        ini += "Left" + k + "=" + QByteArray::number((10 + (i % 16) * 56) * 15) + "\n";
        ini += "Top" + k + "=" + QByteArray::number((10 + (i / 16) * 34) * 15) + "\n";
        ini += "BlendFunction" + k + "=235\nZPosition" + k + "=2\n";
    }
    bench::PosterSet set(ini);
    // PosterTable::restoreAll constructs and restores each poster in turn, so
    // the two stages cannot be timed separately through it. The harness creates
    // the posters itself as createPoster does, with the table as their owner
    // (which does not list them), and deletes them before `set`.
    qv::PosterTable &table = *set.table;
    std::vector<std::unique_ptr<qv::PosterWindow>> posters;
    posters.reserve(size_t(std::max(n, 0)));

    const double c0 = bench::threadCpuMs();
    const double t0 = bench::nowMs();
    for (int i = 0; i < n; ++i) {
        const qv::PosterServices services = set.services();
        posters.push_back(std::make_unique<qv::PosterWindow>(services, table, i, i));
    }
    const double t1 = bench::nowMs();
    const double c1 = bench::threadCpuMs();
    for (int i = 0; i < n; ++i)
        posters[size_t(i)]->restore(qv::PosterRecord::read(*set.store, i));
    const double t2 = bench::nowMs();
    const double c2 = bench::threadCpuMs();
    auto allExposed = [&] {
        for (const auto &p : posters)
            if (!p->windowHandle() || !p->windowHandle()->isExposed())
                return false;
        return true;
    };
    const double limit = t2 + 60000;
    while (!allExposed() && bench::nowMs() < limit)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    // The paints that follow the last expose.
    QCoreApplication::processEvents();
    const double t3 = bench::nowMs();
    const double c3 = bench::threadCpuMs();

    std::printf("posters=%d\n", n);
    std::printf("construct=%.3f\nshow=%.3f\nexposed=%.3f\ntotal=%.3f\n", t1 - t0, t2 - t1, t3 - t2, t3 - t0);
    std::printf("construct_cpu=%.3f\nshow_cpu=%.3f\nexposed_cpu=%.3f\n", c1 - c0, c2 - c1, c3 - c2);

    const double d0 = bench::nowMs();
    for (int i = 0; i < n; ++i) {
        const QImage image = qv::loadArtwork(QStringLiteral(":/veilpane/poster.jpg"), "JPEG")
                                 .convertToFormat(QImage::Format_RGB32);
        if (image.isNull())
            return 1;
    }
    std::printf("decode_builtin=%.3f\n", bench::nowMs() - d0);

    if (auto *x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>()) {
        xcb_connection_t *c = x11->connection();
        std::vector<double> trips;
        for (int i = 0; i < 200; ++i) {
            const double r0 = bench::nowMs();
            std::free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));
            trips.push_back(bench::nowMs() - r0);
        }
        std::printf("round_trip=%.4f\n", bench::median(trips));
    }
    std::printf("rss_kb=%ld\n", bench::statusKb("VmRSS"));
    return 0;
}
