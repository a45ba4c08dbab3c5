// harness_save: where the time of the quit's save goes, in process, on a real
// X server (xcb platform).
//
//   harness_save [N]
//
// Shows N posters (default 255) the way the program does, waits until they are
// exposed, then times, in milliseconds:
//   positions        N x (Top(), Left()): the window positions writeStore reads
//                    from the X server, one round trip each
//   positions_batch  the same N positions asked in one go (all requests sent,
//                    then all replies read): what one round trip for all costs
//   store_only       writing the same values to a fresh store and flushing it
//                    (QSettings, the lock file and the atomic replacement)
//   save_and_quit    mBase::SaveAndQuit as the program runs it at SIGTERM
//                    (values, closing every window, flush), without the exit
#include "harness_common.h"

#include "poster/frmPoster.h"
#include "settings/SettingsLayout.h"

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
    mBase &base = *set.base;
    double ended = 0;
    base.setEndProgram([&ended](int) { ended = bench::nowMs(); });
    base.Main();

    std::vector<frmPoster *> posters;
    for (int i = 0; i < base.WindowCount; ++i)
        posters.push_back(base.Posters[i].data());
    auto allExposed = [&] {
        for (frmPoster *p : posters)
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

    // 1. The positions, as writeStore reads them.
    std::vector<float> tops, lefts;
    double t0 = bench::nowMs();
    for (frmPoster *p : posters) {
        tops.push_back(p->Top());
        lefts.push_back(p->Left());
    }
    const double positions = bench::nowMs() - t0;

    // 2. The same positions in one go.
    t0 = bench::nowMs();
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
    std::vector<xcb_translate_coordinates_cookie_t> cookies;
    for (frmPoster *p : posters)
        cookies.push_back(xcb_translate_coordinates(c, static_cast<xcb_window_t>(p->winId()), root, 0, 0));
    for (auto cookie : cookies)
        std::free(xcb_translate_coordinates_reply(c, cookie, nullptr));
    const double batch = bench::nowMs() - t0;

    // 3. The store alone: the same keys and values, one flush.
    double storeOnly = 0;
    {
        QTemporaryDir dir;
        qv::IniSettingsStore store(QDir(dir.path()).filePath(QStringLiteral("Quillmere Veilpane.ini")));
        using qv::layout::PosterKey;
        const QString section = qv::layout::settingSection();
        t0 = bench::nowMs();
        store.deleteSection(section);
        for (size_t i = 0; i < posters.size(); ++i) {
            const auto p = static_cast<qint16>(i);
            store.save(section, qv::layout::posterKey(PosterKey::LastPicture, p),
                       posters[i]->PictureFileName);
            store.save(section, qv::layout::posterKey(PosterKey::BlendFunction, p),
                       QString::number(posters[i]->Alpha()));
            store.save(section, qv::layout::posterKey(PosterKey::Top, p), qv::layout::singleToText(tops[i]));
            store.save(section, qv::layout::posterKey(PosterKey::Left, p),
                       qv::layout::singleToText(lefts[i]));
            store.save(section, qv::layout::posterKey(PosterKey::ZPosition, p),
                       QString::number(posters[i]->Zpos));
        }
        store.save(section, qv::layout::posterCountKey(), QString::number(posters.size()));
        store.flush();
        storeOnly = bench::nowMs() - t0;
    }

    // 4. The quit's save as the program runs it.
    t0 = bench::nowMs();
    base.SaveAndQuit();
    const double saveAndQuit = (ended ? ended : bench::nowMs()) - t0;

    std::printf("posters=%zu\npositions=%.3f\npositions_batch=%.3f\nstore_only=%.3f\nsave_and_quit=%.3f\n",
                posters.size(), positions, batch, storeOnly, saveAndQuit);
    return 0;
}
