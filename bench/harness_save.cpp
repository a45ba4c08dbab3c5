// harness_save: where the quit's save spends its time, in process, on a real
// X server (xcb platform).
//
//   harness_save [N]
//
// Shows N posters (default 255) the way the program does, waits until they are
// exposed, then times, in milliseconds:
//   positions        N x (topTwips(), leftTwips()): each window's position
//                    requested from the X server separately, one round trip each
//   positions_batch  the same N positions requested at once (all requests sent,
//                    then all replies read): what the quit's save does
//                    through WindowSystem::askPositions
//   store_only       writing the same records to a new store and flushing
//                    it (the document, the lock file and the atomic
//                    replacement)
//   save_and_quit    PosterTable::quitBySystem as the program runs it at
//                    SIGTERM (positions, records, flush), without the exit;
//                    the quit leaves the windows open until the program ends
#include "harness_common.h"

#include "poster/PosterWindow.h"
#include "settings/PosterRecord.h"

#include <QApplication>
#include <QWindow>

#include <xcb/xcb.h>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QApplication::setQuitOnLastWindowClosed(false);
    auto *x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    if (!x11) {
        std::fprintf(stderr, "harness_save: needs the xcb platform (an X server)\n");
        return 1;
    }
    xcb_connection_t *c = x11->connection();
    const int n = argc > 1 ? std::atoi(argv[1]) : 255;

    QByteArray ini = "[Setting]\nPosterCount=" + QByteArray::number(n) + "\n";
    for (int i = 0; i < n; ++i) {
        const QByteArray k = QByteArray::number(i);
        ini += "Left" + k + "=" + QByteArray::number((10 + (i % 16) * 56) * 15) + "\n";
        ini += "Top" + k + "=" + QByteArray::number((10 + (i / 16) * 34) * 15) + "\n";
        ini += "BlendFunction" + k + "=235\nZPosition" + k + "=2\nLastPicture" + k + "=\n";
    }
    bench::PosterSet set(ini);
    qv::PosterTable &table = *set.table;
    double ended = 0;
    table.setEndProgram([&ended](int) { ended = bench::nowMs(); });
    table.restoreAll();

    std::vector<qv::PosterWindow *> posters;
    for (int i = 0; i < table.createdCount(); ++i)
        posters.push_back(table.openPoster(i));
    auto allExposed = [&] {
        for (qv::PosterWindow *p : posters)
            if (!p || !p->windowHandle() || !p->windowHandle()->isExposed())
                return false;
        return true;
    };
    const double limit = bench::nowMs() + 60000;
    while (!allExposed() && bench::nowMs() < limit)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    const double quiet = bench::nowMs() + 500;
    while (bench::nowMs() < quiet)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);

    // 1. The positions, one window at a time.
    std::vector<float> tops, lefts;
    double t0 = bench::nowMs();
    for (qv::PosterWindow *p : posters) {
        tops.push_back(p->topTwips());
        lefts.push_back(p->leftTwips());
    }
    const double positions = bench::nowMs() - t0;

    // 2. The same positions in one go.
    t0 = bench::nowMs();
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
    std::vector<xcb_translate_coordinates_cookie_t> cookies;
    for (qv::PosterWindow *p : posters)
        cookies.push_back(xcb_translate_coordinates(c, static_cast<xcb_window_t>(p->winId()), root, 0, 0));
    for (auto cookie : cookies)
        std::free(xcb_translate_coordinates_reply(c, cookie, nullptr));
    const double batch = bench::nowMs() - t0;

    // 3. The store alone: the same records, one flush.
    double storeOnly = 0;
    {
        QTemporaryDir dir;
        qv::IniSettingsStore store(QDir(dir.path()).filePath(QStringLiteral("Quillmere Veilpane.ini")));
        t0 = bench::nowMs();
        QList<std::pair<int, qv::PosterRecord>> records;
        for (size_t i = 0; i < posters.size(); ++i) {
            qv::PosterRecord record;
            record.picture = posters[i]->pictureFile();
            record.opacity = posters[i]->opacity();
            record.top = tops[i];
            record.left = lefts[i];
            record.placement = posters[i]->placement();
            records.append({posters[i]->posterNumber(), record});
        }
        qv::StoredPosters(records).save(store);
        store.flush();
        storeOnly = bench::nowMs() - t0;
    }

    // 4. The quit's save as the program runs it.
    t0 = bench::nowMs();
    table.quitBySystem();
    const double saveAndQuit = (ended ? ended : bench::nowMs()) - t0;

    std::printf("posters=%zu\npositions=%.3f\npositions_batch=%.3f\nstore_only=%.3f\nsave_and_quit=%.3f\n",
                posters.size(), positions, batch, storeOnly, saveAndQuit);
    return 0;
}
