// A poster's view through its keys and the wheel: the zoom, the fit, turns
// and flips, click-through, every poster hidden and shown again, the key
// list, and the View section from one run to the next.
#include "TestEnv.h"

#include "core/PictureKeys.h"
#include "core/ViewKeys.h"
#include "core/Zoom.h"
#include "platform/Screens.h"
#include "settings/StoreLayout.h"
#include "ui/KeyList.h"

#include <QFile>
#include <QKeySequence>
#include <QLabel>
#include <QRegularExpression>
#include <QSettings>
#include <QTest>
#include <QWheelEvent>

using namespace qv;

// Opens posters in a TestEnv and sends key and wheel events straight to a poster's picture view.
// The outcome is read from the poster's view and geometry, from the window state kept in
// env.windows, from grabbed pixels, and from the saved ini file. The helpers below set the scene:
// the store is seeded before start(), since a poster opens from what is saved there. The last two
// tests compare the key list and the written pages with the ViewKeys table, so a key added there
// has to appear in them too.
class ViewTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void keysZoom_data();
    void keysZoom();
    void wheelKeepsThePointUnderThePointer();
    void fitsTheScreen();
    void turnsAndFlips();
    void clickThrough();
    void viewComesBackNextRun();
    void hideAllAndShowAgain();
    void keyListHasEveryCommand();
    void readmeAndManualListEveryKey();
};

namespace
{
// A picture of four coloured quarters.
QString quarters(const TestEnv &env, QSize size)
{
    // Green is top left, yellow top right, white bottom left and blue bottom right. With four
    // different colours, one or two pixels tell a turn from a flip.
    QImage image(size, QImage::Format_RGB32);
    const int w = size.width() / 2, h = size.height() / 2;
    for (int y = 0; y < size.height(); ++y) {
        for (int x = 0; x < size.width(); ++x)
            image.setPixel(x, y,
                           x < w ? (y < h ? qRgb(0, 200, 0) : qRgb(255, 255, 255))
                                 : (y < h ? qRgb(230, 230, 0) : qRgb(0, 0, 200)));
    }
    // The name is fixed, so a second call with the same env writes over the first picture.
    const QString path = env.dir.filePath(QStringLiteral("quarters.png"));
    image.save(path, "PNG");
    return path;
}

// Seeds one poster at 1500,1500 and opens it. Extra lines in view, such as "View/Zoom0=50", join
// the same seed, so they are in the store before the poster is opened.
PosterWindow *posterWith(TestEnv &env, const QString &picture, const QStringList &view = {})
{
    env.seed(QStringList{QStringLiteral("Setting/PosterCount=1"),
                         QStringLiteral("Setting/LastPicture0=") + picture,
                         QStringLiteral("Setting/Left0=1500"), QStringLiteral("Setting/Top0=1500")} +
             view);
    return env.start().openPoster(0);
}

// Each character is one key press without modifiers: "++0" zooms in twice and then returns to 100
// %.
void press(PosterWindow *poster, const QString &keys)
{
    for (const QChar key : keys) {
        // Qt's codes for letters and digits are those of the upper-case characters, so 'f' has to
        // become 'F' to equal Qt::Key_F.
        int code = key.toUpper().unicode();
        if (key == u'+')
            code = Qt::Key_Plus;
        else if (key == u'-')
            code = Qt::Key_Minus;
        pressKey(&poster->pictureView(), code, Qt::NoModifier);
    }
}

// The turn is in eighths of a degree, as Qt counts it: 120 is one notch of a common wheel, and a
// negative value turns the other way.
void wheel(PosterWindow *poster, QPoint at, int eighths, Qt::KeyboardModifiers modifiers)
{
    PictureView &view = poster->pictureView();
    // The screen position is worked out from where the window is now. Once a zoom has moved the
    // window, a pointer that stays still on the screen needs another point of the view.
    QWheelEvent event(QPointF(at), QPointF(view.mapToGlobal(at)), QPoint(), QPoint(0, eighths), Qt::NoButton,
                      modifiers, Qt::NoScrollPhase, false);
    // sendEvent returns after the event is handled, so the caller can check the result on its next
    // line.
    QCoreApplication::sendEvent(&view, &event);
}

// Renders the view afresh and reads one pixel. The point is used as a pixel of the grabbed image,
// which matches the view's coordinates at a device pixel ratio of 1.
QRgb shownAt(PosterWindow *poster, QPoint at)
{
    return poster->pictureView().grab().toImage().pixel(at);
}
} // namespace

void ViewTest::keysZoom_data()
{
    QTest::addColumn<QString>("keys");
    QTest::addColumn<int>("zoom");
    QTest::addColumn<QSize>("window"); // the picture shown and its strip
    // 400 x 300 at 110 % is 440 x 330, and the strip adds one pixel to the width and to the
    // height.
    QTest::newRow("+") << "+" << 110 << QSize(441, 331);
    QTest::newRow("=") << "=" << 110 << QSize(441, 331);
    QTest::newRow("-") << "-" << 90 << QSize(361, 271);
    QTest::newRow("+ + 0") << "++0" << 100 << QSize(401, 301);
    // The zoom stops at 5 %, where 400 x 300 shows as 20 x 15, or 21 x 16 with the strip.
    QTest::newRow("down to the smallest") << QString(14, u'-') << 5 << QSize(21, 16);
    QTest::newRow("up to the largest") << QString(12, u'+') << 800 << QSize(3201, 2401);
}

void ViewTest::keysZoom()
{
    QFETCH(QString, keys);
    QFETCH(int, zoom);
    QFETCH(QSize, window);
    TestEnv env;
    PosterWindow *poster = posterWith(env, quarters(env, QSize(400, 300)));
    // Taken before the keys are pressed: a zoom by key keeps the top left corner and grows or
    // shrinks to the right and down, unlike the wheel, which keeps the point under the pointer.
    const QPoint corner = poster->pos();
    press(poster, keys);
    QCOMPARE(poster->view().zoom, zoom);
    QCOMPARE(poster->size(), window);
    QCOMPARE(poster->pos(), corner);
    // The shape follows the window, and the view shows the whole picture.
    QCOMPARE(env.windows.state(poster).shape, QRegion(QRect(QPoint(0, 0), window)));
    QCOMPARE(poster->pictureView().size(), window - QSize(1, 1));
    const QSize shown = poster->pictureView().size();
    // A quarter and three quarters of the way across are the middles of the green and the blue
    // quarter, away from the seams where scaling mixes colours. At 5 % the points are 5,3 and
    // 15,11.
    QCOMPARE(shownAt(poster, QPoint(shown.width() / 4, shown.height() / 4)), qRgb(0, 200, 0));
    QCOMPARE(shownAt(poster, QPoint(shown.width() * 3 / 4, shown.height() * 3 / 4)), qRgb(0, 0, 200));
}

void ViewTest::wheelKeepsThePointUnderThePointer()
{
    TestEnv env;
    PosterWindow *poster = posterWith(env, quarters(env, QSize(400, 300)));
    const QPoint corner = poster->pos();
    // The wheel alone, or with Ctrl alone (which changes the opacity), does
    // not zoom.
    wheel(poster, QPoint(100, 50), 120, Qt::NoModifier);
    wheel(poster, QPoint(100, 50), 120, Qt::ControlModifier);
    QCOMPARE(poster->view().zoom, 100);
    wheel(poster, QPoint(100, 50), 120, Qt::ControlModifier | Qt::ShiftModifier);
    QCOMPARE(poster->view().zoom, 110);
    // The picture's pixel 100,50 stays under the pointer: 110,55 of the view.
    QCOMPARE(poster->pos(), corner - QPoint(10, 5));
    // Half a notch of a fine wheel waits for the other half.
    wheel(poster, QPoint(110, 55), -60, Qt::ControlModifier | Qt::ShiftModifier);
    QCOMPARE(poster->view().zoom, 110);
    // The two halves add up to one notch back, from 110 to 100 %. The pointer is given as 110,55
    // because the window moved by 10,5, so it is still the same point of the screen and the window
    // returns to its corner.
    wheel(poster, QPoint(110, 55), -60, Qt::ControlModifier | Qt::ShiftModifier);
    QCOMPARE(poster->view().zoom, 100);
    QCOMPARE(poster->pos(), corner);
}

void ViewTest::fitsTheScreen()
{
    TestEnv env;
    const QRect area = currentScreens().constFirst().available;
    // Three screens wide and two high: the width decides the fit, at no more than 33 %.
    PosterWindow *poster = posterWith(env, quarters(env, QSize(area.width() * 3, area.height() * 2)));
    press(poster, QStringLiteral("f"));
    const QSize upright(area.width() * 3, area.height() * 2);
    // The expected value comes from the same rule the viewer uses, with 1 x 1 for the strip. The
    // check below 50 is a bound that does not depend on that rule.
    QCOMPARE(poster->view().zoom, fittingZoom(upright, QSize(1, 1), area.size()));
    QVERIFY(poster->view().zoom < 50);
    // A fitting size is not enough: the window must also lie wholly inside the available area,
    // wherever it stood before the key.
    QVERIFY(area.contains(poster->geometry()));
    // A picture that fits shows at 100 %, never larger.
    TestEnv small;
    // Starting at a saved 50 % makes the key do something: if it did nothing, the zoom would still
    // be 50 and not 100.
    PosterWindow *fits = posterWith(small, quarters(small, QSize(40, 30)), {QStringLiteral("View/Zoom0=50")});
    press(fits, QStringLiteral("f"));
    QCOMPARE(fits->view().zoom, 100);
}

void ViewTest::turnsAndFlips()
{
    TestEnv env;
    PosterWindow *poster = posterWith(env, quarters(env, QSize(200, 100)));
    press(poster, QStringLiteral("2"));
    QCOMPARE(poster->view().turn.tag(), 6);
    // A quarter turn swaps the sides: 200 x 100 shows as 100 x 200, plus the strip.
    QCOMPARE(poster->size(), QSize(101, 201));
    // Turned clockwise, the green top left quarter is top right.
    QCOMPARE(shownAt(poster, QPoint(75, 25)), qRgb(0, 200, 0));
    QCOMPARE(shownAt(poster, QPoint(25, 25)), qRgb(255, 255, 255));
    // The flip acts on the picture as shown, after the turn, so green goes from top right back to
    // top left.
    press(poster, QStringLiteral("3"));
    QCOMPARE(poster->view().turn.tag(), 5);
    QCOMPARE(shownAt(poster, QPoint(25, 25)), qRgb(0, 200, 0));
    // From tag 5, a quarter anticlockwise gives tag 4, and the flip top to bottom brings back tag
    // 1.
    press(poster, QStringLiteral("14"));
    QCOMPARE(poster->view().turn.tag(), 1);
    QCOMPARE(poster->size(), QSize(201, 101));
    // Turned at a zoom: both at once.
    press(poster, QStringLiteral("-1"));
    // 90 % of 200 x 100 is 180 x 90, turned to 90 x 180, plus the strip. Anticlockwise, the green
    // quarter goes to the bottom left.
    QCOMPARE(poster->size(), QSize(91, 181));
    QCOMPARE(shownAt(poster, QPoint(20, 160)), qRgb(0, 200, 0));
}

void ViewTest::clickThrough()
{
    TestEnv env;
    PosterWindow *poster = posterWith(env, quarters(env, QSize(40, 30)));
    QVERIFY(!env.windows.state(poster).clickThrough);
    press(poster, QStringLiteral("t"));
    QVERIFY(poster->view().clickThrough);
    // The flag in the view and the state of the window are checked apart, since a key could change
    // one and not the other.
    QVERIFY(env.windows.state(poster).clickThrough);
    // With Ctrl it is the desktop's shortcut, not the view's.
    pressKey(&poster->pictureView(), Qt::Key_T, Qt::ControlModifier);
    QVERIFY(poster->view().clickThrough);
    press(poster, QStringLiteral("t"));
    QVERIFY(!env.windows.state(poster).clickThrough);
}

void ViewTest::viewComesBackNextRun()
{
    TestEnv env;
    PosterWindow *poster = posterWith(env, quarters(env, QSize(400, 300)));
    // Two steps out go from 100 to 90 and then 75 %; after them come a quarter clockwise and
    // click-through.
    press(poster, QStringLiteral("--2t"));
    env.table->quit();
    QCOMPARE(env.endStatus, 0);
    QSettings ini(env.storePath(), QSettings::IniFormat);
    QCOMPARE(ini.value(QStringLiteral("View/Zoom0")).toString(), QStringLiteral("75"));
    QCOMPARE(ini.value(QStringLiteral("View/Turn0")).toString(), QStringLiteral("6"));
    QCOMPARE(ini.value(QStringLiteral("View/ClickThrough0")).toString(), QStringLiteral("1"));
    // The Setting section keeps exactly its own keys.
    ini.beginGroup(QStringLiteral("Setting"));
    // One key more than the SettingKeys table holds is expected in this group. A View key written
    // here by mistake would change the count.
    QCOMPARE(ini.childKeys().size(), int(std::size(store::SettingKeys)) + 1);
    ini.endGroup();

    TestEnv next;
    // The copy has to come before the store is reopened, or the new run would not read it. The
    // saved picture path still points into env's directory, so env must outlive this second run.
    QFile::copy(env.storePath(), next.storePath());
    next.store = next.reopenStore();
    PosterWindow *again = next.start().openPoster(0);
    QCOMPARE(again->view().zoom, 75);
    QCOMPARE(again->view().turn.tag(), 6);
    QVERIFY(again->view().clickThrough);
    QVERIFY(next.windows.state(again).clickThrough);
    // 75 % of 400 x 300 is 300 x 225, turned to 225 x 300, plus the strip.
    QCOMPARE(again->size(), QSize(226, 301));
}

void ViewTest::hideAllAndShowAgain()
{
    TestEnv env;
    env.seed({QStringLiteral("Setting/PosterCount=3"), QStringLiteral("Setting/Left1=3000"),
              QStringLiteral("Setting/Left2=4500")});
    PosterTable &table = env.start();
    QList<PosterWindow *> posters{table.openPoster(0), table.openPoster(1), table.openPoster(2)};
    // The key goes to one poster, the second, and has to hide the other two as well.
    press(posters[1], QStringLiteral("h"));
    QVERIFY(table.isHidden());
    for (PosterWindow *poster : posters)
        QVERIFY(!poster->isVisible());
    QCOMPARE(table.openPosterCount(), 3); // hidden, not closed
    table.toggleHidden();
    for (PosterWindow *poster : posters)
        QVERIFY(poster->isVisible());
    // A new poster while hidden shows them all first.
    table.toggleHidden();
    table.newPoster();
    QVERIFY(!table.isHidden());
    for (PosterWindow *poster : posters)
        QVERIFY(poster->isVisible());
    QVERIFY(table.openPoster(3)->isVisible());
    // A quit while hidden saves them as they were.
    table.closePoster(3);
    table.toggleHidden();
    table.quit();
    QCOMPARE(env.endStatus, 0);
    QSettings ini(env.storePath(), QSettings::IniFormat);
    QCOMPARE(ini.value(QStringLiteral("Setting/PosterCount")).toString(), QStringLiteral("3"));
    // Neither hiding and showing nor the quit while hidden may change the saved positions.
    QCOMPARE(ini.value(QStringLiteral("Setting/Left1")).toString(), QStringLiteral("3000"));
    QCOMPARE(ini.value(QStringLiteral("Setting/Left2")).toString(), QStringLiteral("4500"));
}

void ViewTest::keyListHasEveryCommand()
{
    const QList<KeyListRow> rows = keyListRows();
    // A set, because keys can share a command: "+" and "=" both zoom in and take one row between
    // them.
    QSet<int> commands;
    for (const ViewKey &key : ViewKeys)
        commands.insert(int(key.command));
    // Four gestures, a row for each view command, then one for each picture
    // key, each with its keys and action.
    QCOMPARE(rows.size(), 4 + commands.size() + qsizetype(std::size(PictureKeys)));
    QCOMPARE(rows.constLast().keys,
             QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_T).toString(QKeySequence::NativeText));
    for (const KeyListRow &row : rows) {
        QVERIFY(!row.keys.isEmpty());
        QVERIFY(!row.action.isEmpty());
    }
    QVERIFY(std::any_of(rows.begin(), rows.end(), [](const KeyListRow &row) { return row.keys == "+ / ="; }));
    TestEnv env;
    // No picture is needed: F1 opens the list from an empty poster too.
    PosterWindow *poster = posterWith(env, QString());
    QVERIFY(!env.table->keyList());
    pressKey(&poster->pictureView(), Qt::Key_F1, Qt::NoModifier);
    QVERIFY(env.table->keyList() && env.table->keyList()->isVisible());
    QCOMPARE(env.table->keyList()->findChildren<QLabel *>(QStringLiteral("keys0")).size(), 1);
}

namespace
{
// Returns an empty string if the file cannot be opened; the caller checks for that before it looks
// for keys.
QString sourceText(const char *path)
{
    QFile file(QStringLiteral(QV_SOURCE_DIR "/") + QLatin1String(path));
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}
// Gives the text from the start of from up to, but not including, to. The search for to begins
// after from, so the heading cannot end its own section. Without from the result is empty.
QString between(const QString &text, const QString &from, const QString &to)
{
    const qsizetype begin = text.indexOf(from);
    return begin < 0 ? QString() : text.mid(begin, text.indexOf(to, begin + from.size()) - begin);
}
} // namespace

// The users' page and the manual page list the keys in the table.
void ViewTest::readmeAndManualListEveryKey()
{
    // The section runs to the next heading of the second level. A "### " heading does not end it,
    // as its third character is not a space.
    const QString readme =
        between(sourceText("README.md"), QStringLiteral("### Keys and gestures"), QStringLiteral("\n## "));
    QString manual = between(sourceText("packaging/quillmere-veilpane.1"), QStringLiteral(".SH USAGE"),
                             QStringLiteral(".SH OPTIONS"));
    QVERIFY(!readme.isEmpty() && !manual.isEmpty());
    // Splitting at bars, commas and white space leaves whole words, so a key such as "F" must
    // stand by itself and is not found inside another word.
    const QStringList readmeWords = readme.split(QRegularExpression(QStringLiteral("[|,\\s]+")));
    // The manual page's source writes a minus as "\-", which must become "-" before the words are
    // compared with the key's name.
    const QStringList manualWords = manual.replace(QLatin1String("\\-"), QLatin1String("-"))
                                        .split(QRegularExpression(QStringLiteral("[\"\\s]+")));
    for (const ViewKey &key : ViewKeys) {
        // Portable text gives the same names on each platform and in each language, as the pages
        // have to.
        const QString name = QKeySequence(key.key).toString(QKeySequence::PortableText);
        QVERIFY2(readmeWords.contains(name), qPrintable(QStringLiteral("README.md lacks the key ") + name));
        QVERIFY2(manualWords.contains(name),
                 qPrintable(QStringLiteral("the manual page lacks the key ") + name));
    }
}

// The posters are widgets, so this main makes a full application object before the tests run.
QTEST_MAIN(ViewTest)
#include "tst_view.moc"
