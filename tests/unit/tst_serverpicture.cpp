// Pictures the window system shows itself: the bands a picture is sent in,
// what each band contains, the pixmaps windows share, and a poster that
// leaves its painting to the window system.
#include "TestEnv.h"
#include "platform/BandSender.h"
#include "platform/PictureBands.h"
#include "platform/SharedPixmaps.h"

#include <QPainter>
#include <QTest>
#include <QWindow>

#include <algorithm>
#include <chrono>
#include <thread>
#include <vector>

using namespace qv;

namespace
{
// What Qt paints for a window at ratio: background, then the picture at
// the top left corner, into an image of the window's device pixels.
QImage paintedByQt(QSize deviceSize, const QImage &picture, qreal ratio, const QColor &background)
{
    QImage window(deviceSize, QImage::Format_RGB32);
    window.setDevicePixelRatio(ratio);
    QPainter painter(&window);
    painter.fillRect(QRectF(QPointF(0, 0), QSizeF(deviceSize) / ratio), background);
    painter.drawImage(QPointF(0, 0), picture);
    return window;
}

// A picture whose every pixel differs from its neighbours.
QImage patterned(QSize size, QImage::Format format)
{
    QImage picture(size, format);
    for (int y = 0; y < size.height(); ++y) {
        for (int x = 0; x < size.width(); ++x)
            picture.setPixelColor(x, y,
                                  QColor(x * 37 % 256, y * 53 % 256, (x + y) * 11 % 256, 255 - x % 3 * 60));
    }
    return picture;
}

// A window system that shows every picture itself, as the X11 one does
// where it can, and records the requests.
class ShowingWindowSystem : public RecordingWindowSystem
{
public:
    struct Call {
        qint64 picture;
        QSize windowSize;
        QColor background;
    };
    QList<Call> calls;
    bool shows = true;

    bool showPicture(QWidget *window, const QImage &picture, const QColor &background) override
    {
        calls.append({picture.cacheKey(), window->size(), background});
        return shows && !picture.isNull();
    }
};
} // namespace

class ServerPictureTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void bandsCoverTheWindowWithinTheLimit_data();
    void bandsCoverTheWindowWithinTheLimit();
    void bandsHoldWhatQtPaints_data();
    void bandsHoldWhatQtPaints();
    void bandsGoOnceTheirRowsAreDecoded_data();
    void bandsGoOnceTheirRowsAreDecoded();
    void windowsShareOnePixmapPerPicture();
    void aPixmapGoesWithItsLastWindow();
    void aPixmapNotMadeShowsNone();
    void posterLeavesItsPaintingToTheWindowSystem();
    void posterPaintsWhereTheWindowSystemDoesNot();
    void aWindowResizedElsewhereIsShownAgain();
};

void ServerPictureTest::bandsCoverTheWindowWithinTheLimit_data()
{
    QTest::addColumn<QSize>("size");
    QTest::addColumn<qsizetype>("maxBytes");
    QTest::addColumn<int>("bands");
    QTest::addColumn<int>("lastHeight"); // of the last band; 1 for pieces of a row

    QTest::newRow("all in one") << QSize(100, 50) << qsizetype(100 * 50 * 4) << 1 << 50;
    QTest::newRow("less than a pixel") << QSize(100, 50) << qsizetype(3) << 0 << 0;
    QTest::newRow("rows, the last band shorter") << QSize(100, 50) << qsizetype(100 * 4 * 8 + 3) << 7 << 2;
    QTest::newRow("one row a band") << QSize(100, 3) << qsizetype(100 * 4) << 3 << 1;
    // A row wider than a request: each row in pieces.
    QTest::newRow("pieces of rows") << QSize(100, 2) << qsizetype(30 * 4) << 8 << 1;
    QTest::newRow("a pixel a band") << QSize(3, 2) << qsizetype(4) << 6 << 1;
    QTest::newRow("empty window") << QSize(0, 10) << qsizetype(1000) << 0 << 0;
    // A 6000 x 4000 picture in the 4 MB bands sent to the X server.
    QTest::newRow("big photo") << QSize(6001, 4001) << qsizetype(4 * 1024 * 1024) << 23 << 4001 - 22 * 174;
}

void ServerPictureTest::bandsCoverTheWindowWithinTheLimit()
{
    QFETCH(QSize, size);
    QFETCH(qsizetype, maxBytes);
    QFETCH(int, bands);
    QFETCH(int, lastHeight);
    const QList<QRect> got = pictureBands(size, 4, maxBytes);
    QCOMPARE(got.size(), bands);
    QRegion covered;
    qint64 area = 0;
    for (const QRect &band : got) {
        QVERIFY2(qsizetype(band.width()) * band.height() * 4 <= maxBytes, "a band over the limit");
        covered += band;
        area += qint64(band.width()) * band.height();
    }
    if (bands == 0)
        return;
    // Every pixel once, nothing outside.
    QCOMPARE(covered, QRegion(QRect(QPoint(0, 0), size)));
    QCOMPARE(area, qint64(size.width()) * size.height());
    QCOMPARE(got.constLast().height(), lastHeight);
}

void ServerPictureTest::bandsGoOnceTheirRowsAreDecoded_data()
{
    QTest::addColumn<QList<int>>("steps"); // the rows in place after each word of the decoder
    QTest::addColumn<int>("sent");         // the bands sent in the end
    // 35 rows in bands of 10, 10, 10 and 5.
    QList<int> oneByOne;
    for (int rows = 1; rows <= 35; ++rows)
        oneByOne << rows;
    QTest::newRow("a row at a time") << oneByOne << 4;
    QTest::newRow("in leaps") << QList<int>{3, 25, 29, 35} << 4;
    QTest::newRow("all at once") << QList<int>{35} << 4;
    QTest::newRow("stops in the second band") << QList<int>{5, 10, 17} << 1;
    QTest::newRow("stops at a band's end") << QList<int>{20} << 2;
    QTest::newRow("no row") << QList<int>{} << 0;
}

// Each band is sent, in order, once every row in it is in place, with what
// the decoder put there. finish() waits for them and reports whether every
// band was sent.
void ServerPictureTest::bandsGoOnceTheirRowsAreDecoded()
{
    QFETCH(QList<int>, steps);
    QFETCH(int, sent);
    const QList<QRect> bands = pictureBands(QSize(8, 35), 4, 8 * 4 * 10);
    QCOMPARE(bands.size(), 4);
    // The decoder's rows: each row's pixels encode its number once it is in
    // place.
    std::vector<int> rows(35 * 8, -1);
    struct Sending {
        QRect band;
        bool rowsInPlace;
    };
    QList<Sending> sending; // the sending thread's until finish()
    bool whole = false;
    {
        BandSender sender(bands, [&](const QRect &band) {
            bool inPlace = true;
            for (int y = band.top(); y <= band.bottom(); ++y) {
                for (int x = band.left(); x <= band.right(); ++x)
                    inPlace = inPlace && rows[size_t(y * 8 + x)] == y;
            }
            sending.append({band, inPlace});
        });
        // The decoder is slow, as a real one is, so a sender that ran ahead of the
        // rows would be caught.
        int done = 0;
        for (const int step : steps) {
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
            for (; done < step; ++done)
                std::fill_n(rows.begin() + done * 8, 8, done);
            sender.rowsDecoded(done);
        }
        whole = sender.finish();
    }
    QCOMPARE(whole, sent == bands.size());
    QCOMPARE(sending.size(), sent);
    for (int i = 0; i < sending.size(); ++i) {
        QCOMPARE(sending[i].band, bands[i]);
        QVERIFY2(sending[i].rowsInPlace, qPrintable(QStringLiteral("band %1 sent before its rows").arg(i)));
    }
}

void ServerPictureTest::bandsHoldWhatQtPaints_data()
{
    QTest::addColumn<qreal>("ratio");
    QTest::addColumn<int>("format");
    QTest::addColumn<int>("bandRows");

    QTest::newRow("scale 1") << qreal(1) << int(QImage::Format_RGB32) << 5;
    QTest::newRow("scale 2, bands of odd height") << qreal(2) << int(QImage::Format_RGB32) << 7;
    QTest::newRow("scale 1.5") << qreal(1.5) << int(QImage::Format_RGB32) << 4;
    QTest::newRow("scale 3, one row a band") << qreal(3) << int(QImage::Format_RGB32) << 1;
    // A picture with transparent parts shows the background through them.
    QTest::newRow("alpha over the background") << qreal(1) << int(QImage::Format_ARGB32) << 6;
    QTest::newRow("alpha, scale 2") << qreal(2) << int(QImage::Format_ARGB32_Premultiplied) << 3;
}

void ServerPictureTest::bandsHoldWhatQtPaints()
{
    QFETCH(qreal, ratio);
    QFETCH(int, format);
    QFETCH(int, bandRows);
    const QImage picture = patterned(QSize(23, 17), QImage::Format(format));
    const QColor background(10, 200, 30);
    // The window is a pixel wider and taller than its picture.
    const QSize deviceSize(qRound(24 * ratio), qRound(18 * ratio));
    const QImage expected = paintedByQt(deviceSize, picture, ratio, background);

    QImage assembled(deviceSize, QImage::Format_RGB32);
    assembled.fill(Qt::black);
    QPainter painter(&assembled);
    for (const QRect &rect : pictureBands(deviceSize, 4, qsizetype(deviceSize.width()) * bandRows * 4)) {
        QImage band(rect.size(), QImage::Format_RGB32);
        paintPictureBand(band, rect.topLeft(), picture, ratio, background);
        painter.drawImage(rect.topLeft(), band);
    }
    painter.end();
    for (int y = 0; y < deviceSize.height(); ++y) {
        for (int x = 0; x < deviceSize.width(); ++x) {
            if (assembled.pixel(x, y) != expected.pixel(x, y))
                QFAIL(qPrintable(QStringLiteral("device pixel %1,%2: %3, Qt paints %4")
                                     .arg(x)
                                     .arg(y)
                                     .arg(assembled.pixel(x, y), 8, 16)
                                     .arg(expected.pixel(x, y), 8, 16)));
        }
    }
    // At a whole scale each picture pixel is a square of device pixels.
    if (ratio == 2 && format == QImage::Format_RGB32) {
        QCOMPARE(assembled.pixel(45, 33), picture.pixel(22, 16));
        QCOMPARE(assembled.pixel(44, 32), picture.pixel(22, 16));
        QCOMPARE(assembled.pixel(46, 34), background.rgb());
    }
}

void ServerPictureTest::windowsShareOnePixmapPerPicture()
{
    QList<quint32> freed;
    SharedPixmaps pixmaps([&](quint32 pixmap) { freed.append(pixmap); });
    int made = 0;
    auto make = [&] { return quint32(100 + ++made); };
    const PicturePixmapKey photo{1, QSize(60, 40), 1, 0xffffffff, 24};
    PicturePixmapKey photoAtTwo = photo;
    photoAtTwo.deviceSize = QSize(120, 80);
    photoAtTwo.devicePixelRatio = 2;
    int a = 0, b = 0, c = 0; // three windows, by their addresses

    QCOMPARE(pixmaps.show(&a, photo, make), 101u);
    QCOMPARE(pixmaps.show(&b, photo, make), 101u);
    // Shown again: nothing new is made.
    QCOMPARE(pixmaps.show(&a, photo, make), 101u);
    QCOMPARE(made, 1);
    // The same picture at another scale is another pixmap.
    QCOMPARE(pixmaps.show(&c, photoAtTwo, make), 102u);
    QCOMPARE(pixmaps.pixmapCount(), 2);
    QCOMPARE(pixmaps.pixmapOf(&b), 101u);
    QVERIFY(freed.isEmpty());
    // Their memory counts each pixmap once, 32 bits a pixel.
    QCOMPARE(pixmaps.heldBytes(), qint64(60 * 40 * 4 + 120 * 80 * 4));
    QVERIFY(pixmaps.holds(photo));
    PicturePixmapKey otherBackground = photo;
    otherBackground.background = 0xff000000;
    QVERIFY(!pixmaps.holds(otherBackground));
}

void ServerPictureTest::aPixmapGoesWithItsLastWindow()
{
    QList<quint32> freed;
    SharedPixmaps pixmaps([&](quint32 pixmap) { freed.append(pixmap); });
    quint32 next = 10;
    auto make = [&] { return next++; };
    const PicturePixmapKey photo{1, QSize(60, 40), 1, 0xffffffff, 24};
    PicturePixmapKey other = photo;
    other.picture = 2;
    int a = 0, b = 0;
    pixmaps.show(&a, photo, make);
    pixmaps.show(&b, photo, make);

    // One of two windows shows another picture: the first stays for the other.
    QCOMPARE(pixmaps.show(&a, other, make), 11u);
    QVERIFY(freed.isEmpty());
    // The last window showing it releases it, and it is freed once.
    pixmaps.release(&b);
    QCOMPARE(freed, QList<quint32>{10});
    pixmaps.release(&b);
    QCOMPARE(freed, QList<quint32>{10});
    // Back to the first picture: it is created again, and the other is freed.
    QCOMPARE(pixmaps.show(&a, photo, make), 12u);
    QCOMPARE(freed, (QList<quint32>{10, 11}));
    QCOMPARE(pixmaps.pixmapCount(), 1);
    QCOMPARE(pixmaps.pixmapOf(&b), 0u);
    QCOMPARE(pixmaps.heldBytes(), qint64(60 * 40 * 4));
    pixmaps.release(&a);
    QCOMPARE(pixmaps.heldBytes(), qint64(0));
}

void ServerPictureTest::aPixmapNotMadeShowsNone()
{
    QList<quint32> freed;
    SharedPixmaps pixmaps([&](quint32 pixmap) { freed.append(pixmap); });
    const PicturePixmapKey photo{1, QSize(60, 40), 1, 0xffffffff, 24};
    PicturePixmapKey huge = photo;
    huge.picture = 2;
    int a = 0;
    pixmaps.show(&a, photo, [] { return 7u; });
    // The server refuses the new one: the window shows none, and the old
    // one, which nobody shows now, is freed.
    QCOMPARE(pixmaps.show(&a, huge, [] { return 0u; }), 0u);
    QCOMPARE(pixmaps.pixmapOf(&a), 0u);
    QCOMPARE(freed, QList<quint32>{7});
    QCOMPARE(pixmaps.pixmapCount(), 0);
    // When asked again, it tries again.
    QCOMPARE(pixmaps.show(&a, huge, [] { return 8u; }), 8u);
}

void ServerPictureTest::posterLeavesItsPaintingToTheWindowSystem()
{
    TestEnv env;
    ShowingWindowSystem windows;
    PosterTable &table = env.start(&windows);
    PosterWindow *poster = table.openPoster(0);
    QVERIFY(poster->isVisible());
    // Once the native window is prepared, and before it is shown.
    QVERIFY(!windows.calls.isEmpty());
    QCOMPARE(windows.calls.constLast().picture, poster->pictureView().picture().cacheKey());
    QVERIFY(poster->isPaintedByWindowSystem());
    QVERIFY(poster->testAttribute(Qt::WA_PaintOnScreen));
    QVERIFY(!poster->autoFillBackground());
    QVERIFY(!poster->pictureView().isPainted());

    // A new picture is sent to the window system at the window's new size.
    const QString path = env.writePicture(QStringLiteral("new.png"), QSize(70, 30), "PNG");
    windows.calls.clear();
    QVERIFY(poster->openPicture(path));
    QVERIFY(!windows.calls.isEmpty());
    QCOMPARE(windows.calls.constLast().picture, poster->pictureView().picture().cacheKey());
    QCOMPARE(windows.calls.constLast().windowSize, poster->size());
    QCOMPARE(poster->pictureView().picture().size(), QSize(70, 30));
    QCOMPARE(windows.calls.constLast().background, poster->palette().color(QPalette::Base));
    QVERIFY(poster->isPaintedByWindowSystem());
}

void ServerPictureTest::posterPaintsWhereTheWindowSystemDoesNot()
{
    TestEnv env;
    ShowingWindowSystem windows;
    PosterTable &table = env.start(&windows);
    PosterWindow *poster = table.openPoster(0);
    QVERIFY(poster->isPaintedByWindowSystem());
    // The window system cannot show the next picture, so Qt paints it again,
    // as it paints every picture where there is no native layer.
    windows.shows = false;
    QVERIFY(poster->openPicture(env.writePicture(QStringLiteral("p.png"), QSize(40, 40), "PNG")));
    QVERIFY(!poster->isPaintedByWindowSystem());
    QVERIFY(!poster->testAttribute(Qt::WA_PaintOnScreen));
    QVERIFY(poster->autoFillBackground());
    QVERIFY(poster->pictureView().isPainted());
    // And what it paints is the picture over the window's background.
    const QImage shot = poster->grab().toImage();
    QCOMPARE(shot.pixelColor(5, 5), QColor(40, 90, 200));
}

// Another program may resize a poster. Once the resize is over, the window
// system's picture is created again for the new size (a background pixmap
// smaller than its window would be tiled across it).
void ServerPictureTest::aWindowResizedElsewhereIsShownAgain()
{
    TestEnv env;
    ShowingWindowSystem windows;
    PosterTable &table = env.start(&windows);
    PosterWindow *poster = table.openPoster(0);
    QVERIFY(poster->isPaintedByWindowSystem());
    windows.calls.clear();
    poster->resize(poster->size() + QSize(30, 20));
    QTRY_COMPARE(windows.calls.size(), 1);
    QCOMPARE(windows.calls.constLast().windowSize, poster->size());
    QCOMPARE(windows.calls.constLast().picture, poster->pictureView().picture().cacheKey());

    // A new picture resizes the window twice (width, then height) and is
    // shown at once at its final size; nothing follows.
    windows.calls.clear();
    QVERIFY(poster->openPicture(env.writePicture(QStringLiteral("p.png"), QSize(40, 30), "PNG")));
    QCoreApplication::processEvents();
    for (const ShowingWindowSystem::Call &call : std::as_const(windows.calls))
        QCOMPARE(call.windowSize, poster->size());

    // Moved to another screen (of another scale, maybe), it is shown again.
    windows.calls.clear();
    Q_EMIT poster->windowHandle()->screenChanged(poster->screen());
    QCOMPARE(windows.calls.size(), 1);
}

QTEST_MAIN(ServerPictureTest)
#include "tst_serverpicture.moc"
