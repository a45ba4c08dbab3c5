// harness_pointer: the cost of the poster's pointer-move handler on a real X
// server (xcb platform), against the toolkit's own shape change.
//
//   harness_pointer [MOVES] [ROUNDS] [--only program|ref]
//
// A translucent poster (opacity 235, the built-in picture) gets MOVES pointer
// moves: a QMouseEvent sent to its PictureView each, which Qt delivers to the
// view's handler and the poster's (each sets the full shape, then the holed
// one), then one round trip so the server has handled every request. The
// figures include Qt's delivery of the event. The references are a plain
// frameless translucent 320 x 240 QWidget getting
//   ref_mask1: MOVES single QWidget::setMask calls (the holed shape)
//   ref_mask2: 2 x MOVES setMask calls, full and holed in turn (the same
//              shape changes the handler makes)
// Prints per-move figures in microseconds, as "name median= min= max= n=",
// and the total number of shape changes the poster requested from the window
// system (a check that the moves reached its handler: two per move).
#include "harness_common.h"

#include "poster/PictureView.h"
#include "poster/PosterWindow.h"

#include <QApplication>
#include <QMouseEvent>
#include <QUrl>
#include <QWindow>

#include <xcb/xcb.h>

namespace
{

// The platform's window system, counting the shape changes requested.
class ShapeCountingWindowSystem : public qv::WindowSystem
{
public:
    explicit ShapeCountingWindowSystem(std::unique_ptr<qv::WindowSystem> platform)
        : m_platform(std::move(platform))
    {
    }

    int shapeChanges = 0;

    void prepareWindow(QWidget *window) override { m_platform->prepareWindow(window); }
    void setOpacity(QWidget *window, quint8 opacity) override { m_platform->setOpacity(window, opacity); }
    void setStacking(QWidget *window, qv::Stacking stacking) override
    {
        m_platform->setStacking(window, stacking);
    }
    void setShape(QWidget *window, const QRegion &shape) override
    {
        ++shapeChanges;
        m_platform->setShape(window, shape);
    }
    bool showPicture(QWidget *window, const QImage &picture, const QColor &background) override
    {
        return m_platform->showPicture(window, picture, background);
    }
    qint64 shownPictureBytes() const override { return m_platform->shownPictureBytes(); }
    bool holdsPicture(const QWidget *window, const QImage &picture, const QColor &background,
                      QSize windowSize) const override
    {
        return m_platform->holdsPicture(window, picture, background, windowSize);
    }
    bool showParts(QWidget *window, QSize deviceSize, WindowParts parts) override
    {
        return m_platform->showParts(window, deviceSize, std::move(parts));
    }
    void setClickThrough(QWidget *window, bool through) override
    {
        m_platform->setClickThrough(window, through);
    }
    QList<QWidget *> inStackingOrder(const QList<QWidget *> &windows) const override
    {
        return m_platform->inStackingOrder(windows);
    }
    void setBorder(QWidget *window, qv::BorderStyle style) override { m_platform->setBorder(window, style); }
    QPointF windowPosition(const QWidget *window) const override
    {
        return m_platform->windowPosition(window);
    }
    PositionAnswers askPositions(const QList<const QWidget *> &windows) const override
    {
        return m_platform->askPositions(windows);
    }
    void followMoves(QWidget *window, std::function<void(QPointF)> moved) override
    {
        m_platform->followMoves(window, std::move(moved));
    }
    void startSystemMove(QWidget *window, QPoint pressedAt) override
    {
        m_platform->startSystemMove(window, pressedAt);
    }
    void whenActive(QWidget *window, std::function<void()> then) override
    {
        m_platform->whenActive(window, std::move(then));
    }
    void bringToFront(QWidget *window) override { m_platform->bringToFront(window); }
    void openUrl(const QUrl &url) override { m_platform->openUrl(url); }
    bool hasCompositor() const override { return m_platform->hasCompositor(); }

private:
    std::unique_ptr<qv::WindowSystem> m_platform;
};

xcb_connection_t *connection()
{
    auto *x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    return x11 ? x11->connection() : nullptr;
}

// Every request sent so far has been handled by the server.
void roundTrip()
{
    xcb_connection_t *c = connection();
    xcb_flush(c);
    std::free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));
}

bool waitExposed(QWidget *w)
{
    const double end = bench::nowMs() + 10000;
    while (bench::nowMs() < end) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        if (w->windowHandle() && w->windowHandle()->isExposed())
            return true;
    }
    return false;
}

void settle(int ms)
{
    const double end = bench::nowMs() + ms;
    while (bench::nowMs() < end)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
}

// The pointer's positions: inside the window, never on the last move's hole.
QPoint place(int i)
{
    return QPoint(20 + (i * 7) % 280, 20 + (i * 3) % 200);
}

} // namespace

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    if (!connection()) {
        std::fprintf(stderr, "harness_pointer: needs the xcb platform (an X server)\n");
        return 1;
    }
    const int moves = argc > 1 ? std::atoi(argv[1]) : 10000;
    const int rounds = argc > 2 ? std::atoi(argv[2]) : 5;
    const QByteArray only = argc > 4 && QByteArray(argv[3]) == "--only" ? QByteArray(argv[4]) : QByteArray();

    auto counting = std::make_unique<ShapeCountingWindowSystem>(qv::createWindowSystem());
    ShapeCountingWindowSystem &windowSystem = *counting;
    bench::PosterSet set(
        "[Setting]\nPosterCount=1\nLeft0=1500\nTop0=1500\nBlendFunction0=235\nZPosition0=2\n",
        std::move(counting));
    set.table->restoreAll();
    qv::PosterWindow *poster = set.table->openPoster(0);
    if (!poster || !waitExposed(poster)) {
        std::fprintf(stderr, "harness_pointer: the poster was not shown\n");
        return 1;
    }
    QWidget &view = poster->pictureView();

    QWidget ref(nullptr, Qt::Window | Qt::FramelessWindowHint);
    ref.setGeometry(500, 100, 320, 240);
    ref.setWindowOpacity(235 / 255.);
    ref.show();
    if (!waitExposed(&ref)) {
        std::fprintf(stderr, "harness_pointer: the reference window was not shown\n");
        return 1;
    }
    settle(300);

    const QRegion full(ref.rect());
    std::vector<double> program, programCalls, programAfter, ref1, ref2;
    // The moves as the pointer produces them, created beforehand so that the
    // timing covers only their delivery and handling.
    const QPoint viewOnScreen = view.mapToGlobal(QPoint(0, 0));
    std::vector<std::unique_ptr<QMouseEvent>> events;
    events.reserve(size_t(std::max(moves, 0)));
    for (int i = 0; i < moves; ++i) {
        const QPoint p = place(i);
        events.push_back(std::make_unique<QMouseEvent>(QEvent::MouseMove, QPointF(p),
                                                       QPointF(p + viewOnScreen), Qt::NoButton, Qt::NoButton,
                                                       Qt::NoModifier));
    }
    int programShapeChanges = 0;
    for (int r = 0; r < rounds; ++r) {
        if (only.isEmpty() || only == "program") {
            roundTrip();
            const int shapesBefore = windowSystem.shapeChanges;
            const double t0 = bench::nowMs();
            for (const auto &move : events)
                QCoreApplication::sendEvent(&view, move.get());
            const double t1 = bench::nowMs();
            programShapeChanges += windowSystem.shapeChanges - shapesBefore;
            roundTrip();
            const double t2 = bench::nowMs();
            // Whatever the handler left for the event loop (repaints and the like).
            QCoreApplication::processEvents();
            roundTrip();
            const double t3 = bench::nowMs();
            program.push_back((t2 - t0) * 1e3 / moves);
            programCalls.push_back((t1 - t0) * 1e3 / moves);
            programAfter.push_back((t3 - t2) * 1e3 / moves);
        }
        if (only.isEmpty() || only == "ref") {
            roundTrip();
            double t0 = bench::nowMs();
            for (int i = 0; i < moves; ++i) {
                const QPoint p = place(i);
                ref.setMask(full.subtracted(QRegion(p.x() + 1, p.y() + 1, 1, 1)));
            }
            roundTrip();
            ref1.push_back((bench::nowMs() - t0) * 1e3 / moves);
            QCoreApplication::processEvents();

            roundTrip();
            t0 = bench::nowMs();
            for (int i = 0; i < moves; ++i) {
                const QPoint p = place(i);
                ref.setMask(full);
                ref.setMask(full.subtracted(QRegion(p.x() + 1, p.y() + 1, 1, 1)));
            }
            roundTrip();
            ref2.push_back((bench::nowMs() - t0) * 1e3 / moves);
            QCoreApplication::processEvents();
        }
    }
    if (!program.empty()) {
        bench::printStat("program_move", program, "us");
        bench::printStat("program_calls", programCalls, "us");
        bench::printStat("program_deferred", programAfter, "us");
        std::printf("program_shape_changes=%d\n", programShapeChanges);
    }
    if (!ref1.empty()) {
        bench::printStat("ref_mask1", ref1, "us");
        bench::printStat("ref_mask2", ref2, "us");
    }
    std::printf("moves=%d rounds=%d\n", moves, rounds);
    // If the moves never reached the handler, the figures would measure Qt alone.
    if (programShapeChanges != 2 * moves * int(program.size())) {
        std::fprintf(stderr, "harness_pointer: %d shape changes for %d moves, not two a move\n",
                     programShapeChanges, moves * int(program.size()));
        return 1;
    }
    return 0;
}
