// A picture scaled, turned and flipped a part at a time, as a poster shows it.
#include "core/Zoom.h"
#include "picture/ZoomedPicture.h"

#include <QPainter>
#include <QTest>

using namespace qv;

class ZoomedPictureTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void shrinkingAverages_data();
    void shrinkingAverages();
    void partsMatchTheWhole_data();
    void partsMatchTheWhole();
    void largeZoomsShowSquares();
    void smoothUpToTwice();
    void turnsAsTheOrientationSays();
    void halvedCopies();
    void reducedCopiesAreMadeOnce();
    void screenPixelsShowAtTheirRatio();
};

namespace
{
QImage filled(QSize size, const std::function<QRgb(int, int)> &colour)
{
    QImage picture(size, QImage::Format_RGB32);
    for (int y = 0; y < size.height(); ++y) {
        for (int x = 0; x < size.width(); ++x)
            picture.setPixel(x, y, colour(x, y));
    }
    return picture;
}

QImage checker(QSize size)
{
    return filled(size, [](int x, int y) { return (x + y) % 2 ? qRgb(255, 255, 255) : qRgb(0, 0, 0); });
}

// A picture whose every pixel differs from its neighbours, to see where each went.
QImage varied(QSize size)
{
    return filled(size, [](int x, int y) {
        return qRgb((x * 37 + y * 11) & 255, (x * 5 + y * 29) & 255, (x ^ y) & 255);
    });
}
} // namespace

void ZoomedPictureTest::shrinkingAverages_data()
{
    QTest::addColumn<int>("percent");
    // Every n-th pixel of a checker board would be all black or all white.
    QTest::newRow("50 %") << 50;
    QTest::newRow("25 %") << 25;
    QTest::newRow("10 %") << 10;
    QTest::newRow("33 %") << 33;
}

void ZoomedPictureTest::shrinkingAverages()
{
    QFETCH(int, percent);
    ZoomedPicture picture(checker(QSize(400, 200)));
    picture.setView(percent, Orientation());
    const QImage shown = picture.part(QRect(QPoint(0, 0), picture.size()));
    QCOMPARE(shown.size(), zoomedSize(QSize(400, 200), percent));
    // Away from the edges each pixel covers about as much white as black.
    for (int y = 1; y < shown.height() - 1; y += 3) {
        for (int x = 1; x < shown.width() - 1; x += 3) {
            const int grey = qRed(shown.pixel(x, y));
            QVERIFY2(qAbs(grey - 128) <= 8,
                     qPrintable(QStringLiteral("%1,%2 is %3").arg(x).arg(y).arg(grey)));
        }
    }
}

void ZoomedPictureTest::partsMatchTheWhole_data()
{
    QTest::addColumn<int>("percent");
    QTest::addColumn<int>("tag");
    for (int percent : {5, 27, 33, 50, 67, 90, 100, 110, 175, 200, 300, 800}) {
        for (int tag : {1, 2, 6, 7}) {
            QTest::addRow("%d %%, orientation %d", percent, tag) << percent << tag;
        }
    }
}

// A window paints its picture in parts (the exposed area, in bands), and
// the parts join without a seam.
void ZoomedPictureTest::partsMatchTheWhole()
{
    QFETCH(int, percent);
    QFETCH(int, tag);
    ZoomedPicture picture(varied(QSize(157, 93)));
    picture.setView(percent, Orientation::fromTag(tag));
    const QSize size = picture.size();
    const QImage whole = picture.part(QRect(QPoint(0, 0), size));
    QCOMPARE(whole.size(), size);
    const QList<QRect> parts{
        QRect(0, 0, 1, 1), QRect(size.width() / 3, size.height() / 4, size.width() / 2, 7),
        QRect(size.width() - 5, size.height() - 3, 5, 3), QRect(3, 1, size.width() - 4, size.height() - 1)};
    for (const QRect &rect : parts) {
        const QRect inside = rect.intersected(QRect(QPoint(0, 0), size));
        QCOMPARE(picture.part(rect), whole.copy(inside));
    }
    // Past the picture there is nothing.
    QVERIFY(picture.part(QRect(QPoint(size.width(), 0), QSize(4, 4))).isNull());
}

void ZoomedPictureTest::largeZoomsShowSquares()
{
    const QImage source = varied(QSize(5, 4));
    ZoomedPicture picture(source);
    picture.setView(300, Orientation());
    const QImage shown = picture.part(QRect(QPoint(0, 0), picture.size()));
    QCOMPARE(shown.size(), QSize(15, 12));
    for (int y = 0; y < 12; ++y) {
        for (int x = 0; x < 15; ++x)
            QCOMPARE(shown.pixel(x, y), source.pixel(x / 3, y / 3));
    }
}

void ZoomedPictureTest::smoothUpToTwice()
{
    // A ramp stays a ramp: each pixel between its neighbours, none a square.
    ZoomedPicture picture(filled(QSize(20, 2), [](int x, int) { return qRgb(x * 10, 0, 0); }));
    picture.setView(200, Orientation());
    const QImage shown = picture.part(QRect(QPoint(0, 0), picture.size()));
    QCOMPARE(shown.size(), QSize(40, 4));
    for (int x = 2; x < 38; ++x)
        QVERIFY2(qRed(shown.pixel(x, 0)) > qRed(shown.pixel(x - 1, 0)), qPrintable(QString::number(x)));
}

void ZoomedPictureTest::turnsAsTheOrientationSays()
{
    const QImage source = varied(QSize(7, 3));
    for (int tag = Orientation::FirstTag; tag <= Orientation::LastTag; ++tag) {
        const Orientation turn = Orientation::fromTag(tag);
        ZoomedPicture picture(source);
        picture.setView(100, turn);
        QImage expected(turn.orientedSize(source.size()), QImage::Format_RGB32);
        QPainter painter(&expected);
        painter.setTransform(turn.transform(source.size()));
        painter.drawImage(0, 0, source);
        painter.end();
        QCOMPARE(picture.part(QRect(QPoint(0, 0), picture.size())), expected);
    }
}

void ZoomedPictureTest::halvedCopies()
{
    QImage source(3, 3, QImage::Format_RGB32);
    source.fill(qRgb(0, 0, 0));
    source.setPixel(0, 0, qRgb(200, 100, 40));
    source.setPixel(2, 2, qRgb(80, 80, 80));
    const QImage half = halved(source);
    QCOMPARE(half.size(), QSize(2, 2));
    QCOMPARE(half.pixel(0, 0), qRgb(50, 25, 10)); // the average of four
    QCOMPARE(half.pixel(1, 1), qRgb(80, 80, 80)); // the odd corner is itself
    QCOMPARE(half.pixel(1, 0), qRgb(0, 0, 0));
}

void ZoomedPictureTest::reducedCopiesAreMadeOnce()
{
    ZoomedPicture picture(checker(QSize(800, 600)));
    QCOMPARE(picture.reducedBytes(), 0);
    picture.setView(90, Orientation());
    picture.part(QRect(0, 0, 10, 10));
    QCOMPARE(picture.reducedBytes(), 0); // averaged from the picture itself
    picture.setView(20, Orientation());
    picture.part(QRect(0, 0, 10, 10));
    // Halves of 400 x 300 and 200 x 150; 100 x 75 would be smaller than 160 x 120.
    const qint64 bytes = (400 * 300 + 200 * 150) * 4;
    QCOMPARE(picture.reducedBytes(), bytes);
    picture.setView(25, Orientation());
    picture.part(QRect(0, 0, 10, 10));
    QCOMPARE(picture.reducedBytes(), bytes);
}

// A screen captured at a scale of 2 has two device pixels a side for each
// pixel shown: at 100 % it is shown at its logical size, averaged.
void ZoomedPictureTest::screenPixelsShowAtTheirRatio()
{
    QImage screen = checker(QSize(80, 40));
    screen.setDevicePixelRatio(2);
    ZoomedPicture picture(screen);
    picture.setView(100, Orientation());
    QCOMPARE(picture.size(), QSize(40, 20));
    const QImage shown = picture.part(QRect(QPoint(0, 0), picture.size()));
    QCOMPARE(shown.size(), QSize(40, 20));
    QCOMPARE(shown.devicePixelRatio(), 1.0);
    QVERIFY(qAbs(qRed(shown.pixel(10, 10)) - 128) <= 1);
    // At 200 % each device pixel is a pixel shown, as it is.
    picture.setView(200, Orientation::fromTag(2));
    QImage mirrored = screen.mirrored(true, false);
    mirrored.setDevicePixelRatio(1);
    QCOMPARE(picture.part(QRect(QPoint(0, 0), picture.size())), mirrored);
}

QTEST_GUILESS_MAIN(ZoomedPictureTest)
#include "tst_zoomedpicture.moc"
