// The rules of a poster's view as plain functions: the zoom's steps, sizes,
// the fit and the point kept under the pointer; turns and flips composed
// as photo orientation tags number them; the keys' table.
#include "core/Orientation.h"
#include "core/ViewKeys.h"
#include "core/Zoom.h"

#include <QImage>
#include <QPainter>
#include <QTest>

#include <cmath>
#include <set>

using namespace qv;

// Checks the rules of the view as plain functions, without a window, mostly from tables of worked
// inputs and results. Each _data method fills columns that the test of the same name fetches by
// name and type, so the two must change together. Orientations are also checked on pixels: a small
// picture is drawn through the transform and compared with one made another way. The declaration
// on this line lets a ZoomFilter be held in a test column.
Q_DECLARE_METATYPE(qv::ZoomFilter)

class ViewRulesTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void zoomSteps_data();
    void zoomSteps();
    void zoomedSizes_data();
    void zoomedSizes();
    void fit_data();
    void fit();
    void anchorKeepsThePointUnderThePointer_data();
    void anchorKeepsThePointUnderThePointer();
    void filters_data();
    void filters();
    void tagsAsPhotosNumberThem_data();
    void tagsAsPhotosNumberThem();
    void turnsAndFlipsCompose_data();
    void turnsAndFlipsCompose();
    void rectsMapAsPixelsDo();
    void keys_data();
    void keys();
    void controlAlone_data();
    void controlAlone();
};

void ViewRulesTest::zoomSteps_data()
{
    QTest::addColumn<int>("percent");
    QTest::addColumn<int>("in");
    QTest::addColumn<int>("out");
    QTest::newRow("100 %") << 100 << 110 << 90;
    // At the ends the zoom stays where it is: out from 5 gives 5, and in from 800 gives 800.
    QTest::newRow("the smallest") << 5 << 10 << 5;
    QTest::newRow("the largest") << 800 << 800 << 600;
    QTest::newRow("a third") << 33 << 50 << 25;
    // A fitted zoom lies between steps: each key moves to the next step.
    QTest::newRow("a fitted 27 %") << 27 << 33 << 25;
    QTest::newRow("a fitted 99 %") << 99 << 100 << 90;
}

void ViewRulesTest::zoomSteps()
{
    QFETCH(int, percent);
    QFETCH(int, in);
    QFETCH(int, out);
    QCOMPARE(zoomedIn(percent), in);
    QCOMPARE(zoomedOut(percent), out);
}

void ViewRulesTest::zoomedSizes_data()
{
    QTest::addColumn<QSize>("picture");
    QTest::addColumn<int>("percent");
    QTest::addColumn<QSize>("shown");
    QTest::newRow("100 %") << QSize(6000, 4000) << 100 << QSize(6000, 4000);
    // 33 % is taken as exactly 33 hundredths, not as a third: 6000 gives 1980 and not 2000.
    QTest::newRow("a third, rounded") << QSize(6000, 4000) << 33 << QSize(1980, 1320);
    // 5 % of 50 is 2.5, and 5 % of 70 is 3.5: ties go to the even pixel.
    QTest::newRow("ties to even") << QSize(50, 70) << 5 << QSize(2, 4);
    // 5 % of 3 and of 1 both round to 0. Each side is held to at least one pixel, so there is
    // still something to show.
    QTest::newRow("never nothing") << QSize(3, 1) << 5 << QSize(1, 1);
    QTest::newRow("800 %") << QSize(320, 240) << 800 << QSize(2560, 1920);
}

void ViewRulesTest::zoomedSizes()
{
    QFETCH(QSize, picture);
    QFETCH(int, percent);
    QFETCH(QSize, shown);
    QCOMPARE(zoomedSize(picture, percent), shown);
}

void ViewRulesTest::fit_data()
{
    QTest::addColumn<QSize>("picture");
    QTest::addColumn<QSize>("available");
    QTest::addColumn<int>("percent");
    const QSize screen(1920, 1050);
    // 4000 * 26 % = 1040, + 1 for the strip: 1041 fits; 27 % would need 1081.
    QTest::newRow("a 24 MP photo") << QSize(6000, 4000) << screen << 26;
    // Here the width decides: 8000 * 23 % = 1840, + 1 for the strip, fits in 1920, while 24 %
    // would need 1921.
    QTest::newRow("wide") << QSize(8000, 1000) << screen << 23;
    QTest::newRow("already fits: 100 %, never larger") << QSize(320, 240) << screen << 100;
    // 1919 + 1 and 1049 + 1 fill the screen to the pixel, which still counts as fitting. The next
    // row is one pixel wider and drops to 99 %.
    QTest::newRow("exactly fits with its strip") << QSize(1919, 1049) << screen << 100;
    QTest::newRow("one pixel too large") << QSize(1920, 1049) << screen << 99;
    // 5 % of 32000 is 1600, larger than the screen both ways. The smallest zoom is the answer all
    // the same, so a caller cannot take the result as proof that the window fits.
    QTest::newRow("too large even at 5 %") << QSize(32000, 32000) << QSize(800, 600) << 5;
}

// Besides the expected number, this checks what makes it right: the window fits, and one percent
// more would not.
void ViewRulesTest::fit()
{
    QFETCH(QSize, picture);
    QFETCH(QSize, available);
    QFETCH(int, percent);
    const QSize edge(1, 1);
    QCOMPARE(fittingZoom(picture, edge, available), percent);
    const QSize window = zoomedSize(picture, percent) + edge;
    // At the smallest zoom the window may be larger than the screen, so there is nothing to check.
    if (percent > SmallestZoom) {
        QVERIFY(window.width() <= available.width() && window.height() <= available.height());
    }
    // At 100 % a larger zoom might fit too, as the fit stops there by rule and not for want of
    // room. At the smallest zoom even the present size may be too large.
    if (percent < ActualSize && percent > SmallestZoom) {
        const QSize larger = zoomedSize(picture, percent + 1) + edge;
        QVERIFY(larger.width() > available.width() || larger.height() > available.height());
    }
}

void ViewRulesTest::anchorKeepsThePointUnderThePointer_data()
{
    QTest::addColumn<QPoint>("topLeft");
    QTest::addColumn<QPointF>("pointer");
    QTest::addColumn<QSize>("oldShown");
    QTest::addColumn<QSize>("newShown");
    QTest::addColumn<QPoint>("newTopLeft");
    // The pointer is 50,30 inside the window, which becomes 100,60 at twice the size. The new
    // corner is 150 - 100 and 130 - 60, so 50,70.
    QTest::newRow("twice the size, pointer in the middle")
        << QPoint(100, 100) << QPointF(150, 130) << QSize(100, 60) << QSize(200, 120) << QPoint(50, 70);
    QTest::newRow("half the size") << QPoint(0, 0) << QPointF(200, 100) << QSize(400, 200) << QSize(200, 100)
                                   << QPoint(100, 50);
    // At the corner the distance to scale is zero, so the window grows without moving.
    QTest::newRow("pointer at the corner stays at the corner")
        << QPoint(-40, 30) << QPointF(-40, 30) << QSize(400, 200) << QSize(440, 220) << QPoint(-40, 30);
    // The pointer is 1010,10 inside the window, and ten percent more makes it 1111,11. The corner
    // goes to 10 - 1111 = -1101 and 10 - 11 = -1: positions left of or above the screen are kept
    // and not cut to zero.
    QTest::newRow("a window off the screen's left")
        << QPoint(-1000, 0) << QPointF(10, 10) << QSize(6000, 4000) << QSize(6600, 4400) << QPoint(-1101, -1);
}

void ViewRulesTest::anchorKeepsThePointUnderThePointer()
{
    QFETCH(QPoint, topLeft);
    QFETCH(QPointF, pointer);
    QFETCH(QSize, oldShown);
    QFETCH(QSize, newShown);
    QFETCH(QPoint, newTopLeft);
    QCOMPARE(anchoredTopLeft(topLeft, pointer, oldShown, newShown), newTopLeft);
}

void ViewRulesTest::filters_data()
{
    QTest::addColumn<int>("percent");
    QTest::addColumn<ZoomFilter>("filter");
    QTest::newRow("5 %") << 5 << ZoomFilter::AreaAverage;
    // The rows stand on both sides of each change: 99, 100 and 110 around the exact size, and 200
    // and 250 where smooth scaling gives way to squares.
    QTest::newRow("99 %") << 99 << ZoomFilter::AreaAverage;
    QTest::newRow("100 %") << 100 << ZoomFilter::Exact;
    QTest::newRow("110 %") << 110 << ZoomFilter::Smooth;
    QTest::newRow("200 %") << 200 << ZoomFilter::Smooth;
    QTest::newRow("250 %") << 250 << ZoomFilter::Squares;
    QTest::newRow("800 %") << 800 << ZoomFilter::Squares;
}

void ViewRulesTest::filters()
{
    QFETCH(int, percent);
    QFETCH(ZoomFilter, filter);
    QCOMPARE(zoomFilter(percent), filter);
    // The same from the sizes, for a picture of one pixel by one pixel.
    const QSize picture(6000, 4000);
    // The picture is large enough that 99 % gives a different size, 5940 x 3960. In a very small
    // picture, rounding could make both sizes equal and the two answers differ.
    QCOMPARE(zoomFilter(picture, zoomedSize(picture, percent)), filter);
}

namespace
{
// A picture of 3 x 2 pixels, each its own colour, to see where each ends up.
QImage numbered()
{
    // The sides differ, so a quarter turn that forgets to swap them shows up as a wrong size.
    QImage picture(3, 2, QImage::Format_RGB32);
    for (int y = 0; y < 2; ++y) {
        // Red tells the column and green the row: pixel 2,1 is 20,110,0, and no two of the six are
        // alike.
        for (int x = 0; x < 3; ++x)
            picture.setPixel(x, y, qRgb(10 * x, 100 + 10 * y, 0));
    }
    return picture;
}

// Draws the picture through the orientation's transform. The transform takes the size before the
// turn, while the image drawn on needs the size after it: 3 x 2 becomes 2 x 3 for a quarter turn.
QImage oriented(const QImage &picture, Orientation orientation)
{
    // The new image starts with undefined pixels, so a transform that misses part of it shows up
    // in the comparison.
    QImage out(orientation.orientedSize(picture.size()), QImage::Format_RGB32);
    QPainter painter(&out);
    painter.setTransform(orientation.transform(picture.size()));
    painter.drawImage(0, 0, picture);
    return out;
}
} // namespace

void ViewRulesTest::tagsAsPhotosNumberThem_data()
{
    QTest::addColumn<int>("tag");
    QTest::addColumn<QImage>("shown");
    // The expected pictures come from QImage's own mirroring and turning, so a mistake in
    // Orientation cannot hide in both sides of the comparison.
    const QImage p = numbered();
    // What each tag shows, as a photo viewer shows it.
    QTest::newRow("1 as it is") << 1 << p;
    QTest::newRow("2 mirrored left to right") << 2 << p.mirrored(true, false);
    QTest::newRow("3 half round") << 3 << p.transformed(QTransform().rotate(180));
    QTest::newRow("4 mirrored top to bottom") << 4 << p.mirrored(false, true);
    QTest::newRow("5 along the main diagonal")
        << 5 << p.transformed(QTransform().rotate(90)).mirrored(true, false);
    QTest::newRow("6 a quarter clockwise") << 6 << p.transformed(QTransform().rotate(90));
    QTest::newRow("7 along the other diagonal")
        << 7 << p.transformed(QTransform().rotate(270)).mirrored(true, false);
    QTest::newRow("8 a quarter anticlockwise") << 8 << p.transformed(QTransform().rotate(270));
}

void ViewRulesTest::tagsAsPhotosNumberThem()
{
    QFETCH(int, tag);
    QFETCH(QImage, shown);
    const Orientation orientation = Orientation::fromTag(tag);
    // The tag must survive the way in and out, since it is the form in which a turn is saved.
    QCOMPARE(orientation.tag(), tag);
    // Both sides are brought to one format, as images of different formats do not compare equal
    // even when they look the same.
    QCOMPARE(oriented(numbered(), orientation), shown.convertToFormat(QImage::Format_RGB32));
}

void ViewRulesTest::turnsAndFlipsCompose_data()
{
    QTest::addColumn<int>("from");
    QTest::addColumn<QString>("keys");
    QTest::addColumn<int>("to");
    QTest::newRow("clockwise") << 1 << "2" << 6;
    QTest::newRow("anticlockwise") << 1 << "1" << 8;
    QTest::newRow("left to right") << 1 << "3" << 2;
    QTest::newRow("top to bottom") << 1 << "4" << 4;
    QTest::newRow("four quarters come round") << 1 << "2222" << 1;
    QTest::newRow("a turn undone") << 6 << "1" << 1;
    QTest::newRow("both flips: half round") << 1 << "34" << 3;
    QTest::newRow("a flip undone") << 5 << "33" << 5;
    QTest::newRow("a turned photo mirrored") << 6 << "3" << 5;
    // The order matters: mirrored and then turned clockwise gives tag 7, while the row above,
    // turned and then mirrored, gives tag 5.
    QTest::newRow("a mirrored photo turned") << 2 << "2" << 7;
    // Numbers outside 1 to 8 are no orientation; they read as tag 1 and do not fail.
    QTest::newRow("tag 0 reads as shown") << 0 << "" << 1;
    QTest::newRow("tag 9 reads as shown") << 9 << "" << 1;
}

// Follows the keys in two ways: orientation gathers them into one value, while shown is redrawn
// after each key. Drawing the gathered orientation once must give the same picture as all the
// steps in turn.
void ViewRulesTest::turnsAndFlipsCompose()
{
    QFETCH(int, from);
    QFETCH(QString, keys);
    QFETCH(int, to);
    Orientation orientation = Orientation::fromTag(from);
    QImage shown = oriented(numbered(), orientation);
    for (const QChar key : keys) {
        // Each key acts on what is shown.
        Orientation step;
        switch (key.unicode()) {
        case '1':
            step = step.turnedAnticlockwise();
            orientation = orientation.turnedAnticlockwise();
            break;
        case '2':
            step = step.turnedClockwise();
            orientation = orientation.turnedClockwise();
            break;
        case '3':
            step = step.flippedLeftToRight();
            orientation = orientation.flippedLeftToRight();
            break;
        // The rows use the keys 1 to 4, so what is left for this case is 4.
        default:
            step = step.flippedTopToBottom();
            orientation = orientation.flippedTopToBottom();
            break;
        }
        shown = oriented(shown, step);
    }
    QCOMPARE(orientation.tag(), to);
    QCOMPARE(oriented(numbered(), orientation), shown);
    // An orientation followed by its inverse must leave nothing. This also covers the turns that
    // are not their own inverse, such as tags 6 and 8.
    QCOMPARE(orientation.then(orientation.inverted()), Orientation());
}

// A rectangle's pixels go where the transform takes each of them.
void ViewRulesTest::rectsMapAsPixelsDo()
{
    // The sides differ and the rectangle lies off the centre, so swapped sides or a wrong edge put
    // it in another place.
    const QSize size(7, 4);
    const QRect rect(1, 2, 3, 1);
    for (int tag = Orientation::FirstTag; tag <= Orientation::LastTag; ++tag) {
        const Orientation orientation = Orientation::fromTag(tag);
        const QTransform transform = orientation.transform(size);
        const QRect mapped = orientation.mapRect(rect, size);
        // A turn may swap the sides but keeps the number of pixels. Together with the check of
        // each pixel below, this rules out a result that is too large.
        QCOMPARE(mapped.width() * mapped.height(), rect.width() * rect.height());
        for (int y = rect.top(); y <= rect.bottom(); ++y) {
            for (int x = rect.left(); x <= rect.right(); ++x) {
                // The middle of a pixel is mapped, as its corner lies on a border that a mirror
                // moves to the neighbour. Mirrored in a width of 7, pixel 1 has its middle at 5.5,
                // in pixel 5, while its corner at 1 would go to 6.
                const QPointF centre = transform.map(QPointF(x + 0.5, y + 0.5));
                QVERIFY2(mapped.contains(QPoint(int(std::floor(centre.x())), int(std::floor(centre.y())))),
                         qPrintable(QString::number(tag)));
            }
        }
        // The way back starts from the turned picture, so the inverse needs the turned size: 4 x 7
        // for a quarter turn.
        QCOMPARE(orientation.inverted().mapRect(mapped, orientation.orientedSize(size)), rect);
    }
}

void ViewRulesTest::keys_data()
{
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("modifiers");
    QTest::addColumn<int>("command"); // -1: none
    QTest::newRow("+") << int(Qt::Key_Plus) << int(Qt::NoModifier) << int(ViewCommand::ZoomIn);
    // "+" is Shift and "=" on many keyboards, and the keypad's has its own flag.
    QTest::newRow("Shift and +") << int(Qt::Key_Plus) << int(Qt::ShiftModifier) << int(ViewCommand::ZoomIn);
    // The keypad's flag and Shift must not hide a key of the view, unlike Ctrl and Alt in the rows
    // further down.
    QTest::newRow("the keypad's +") << int(Qt::Key_Plus) << int(Qt::KeypadModifier)
                                    << int(ViewCommand::ZoomIn);
    QTest::newRow("=") << int(Qt::Key_Equal) << int(Qt::NoModifier) << int(ViewCommand::ZoomIn);
    QTest::newRow("-") << int(Qt::Key_Minus) << int(Qt::NoModifier) << int(ViewCommand::ZoomOut);
    QTest::newRow("0") << int(Qt::Key_0) << int(Qt::NoModifier) << int(ViewCommand::ActualSize);
    QTest::newRow("F") << int(Qt::Key_F) << int(Qt::NoModifier) << int(ViewCommand::Fit);
    QTest::newRow("1") << int(Qt::Key_1) << int(Qt::NoModifier) << int(ViewCommand::TurnAnticlockwise);
    QTest::newRow("4") << int(Qt::Key_4) << int(Qt::NoModifier) << int(ViewCommand::FlipTopToBottom);
    QTest::newRow("T") << int(Qt::Key_T) << int(Qt::NoModifier) << int(ViewCommand::ClickThrough);
    QTest::newRow("H") << int(Qt::Key_H) << int(Qt::NoModifier) << int(ViewCommand::HideAll);
    QTest::newRow("F1") << int(Qt::Key_F1) << int(Qt::NoModifier) << int(ViewCommand::KeyList);
    // Ctrl and Alt shortcuts belong to the desktop and the menu, not the view.
    QTest::newRow("Ctrl and +") << int(Qt::Key_Plus) << int(Qt::ControlModifier) << -1;
    QTest::newRow("Alt and F") << int(Qt::Key_F) << int(Qt::AltModifier) << -1;
    QTest::newRow("5 is no key of the view") << int(Qt::Key_5) << int(Qt::NoModifier) << -1;
    // Pressing Ctrl sends a key event of its own, before any second key, and that must not run a
    // command.
    QTest::newRow("Ctrl alone") << int(Qt::Key_Control) << int(Qt::ControlModifier) << -1;
}

void ViewRulesTest::keys()
{
    QFETCH(int, key);
    QFETCH(int, modifiers);
    QFETCH(int, command);
    const auto found = viewCommandForKey(key, Qt::KeyboardModifiers(modifiers));
    // No command comes back as an empty result, which is compared as -1, the mark used in the
    // table.
    QCOMPARE(found ? int(*found) : -1, command);
    // One command for each key of the table.
    std::set<int> keys;
    for (const ViewKey &row : ViewKeys)
        QVERIFY(keys.insert(row.key).second);
}

// Left and right Ctrl are codes 37 and 105; Shift is 50, A is 38.
void ViewRulesTest::controlAlone_data()
{
    QTest::addColumn<QList<int>>("held");
    QTest::addColumn<bool>("alone");
    // No other key is held here either, but at least one Ctrl key must be down for the answer to
    // be true.
    QTest::newRow("nothing held") << QList<int>{} << false;
    QTest::newRow("left Ctrl") << QList<int>{37} << true;
    // Two Ctrl keys still count as Ctrl alone: what matters is that no key outside the set of
    // control keys is held.
    QTest::newRow("both Ctrl keys") << QList<int>{37, 105} << true;
    QTest::newRow("Ctrl and Shift") << QList<int>{37, 50} << false;
    QTest::newRow("Ctrl and a letter") << QList<int>{105, 38} << false;
    QTest::newRow("Shift alone") << QList<int>{50} << false;
}

void ViewRulesTest::controlAlone()
{
    QFETCH(QList<int>, held);
    QFETCH(bool, alone);
    // The codes of the Ctrl keys are handed in with the call, so the rule itself does not depend
    // on a keyboard's numbering.
    const QSet<int> controlKeys{37, 105};
    QCOMPARE(qv::controlAloneHeld(QSet<int>(held.begin(), held.end()), controlKeys), alone);
}

// No window system is needed: the pictures are drawn on QImage, without text or widgets.
QTEST_GUILESS_MAIN(ViewRulesTest)
#include "tst_viewrules.moc"
