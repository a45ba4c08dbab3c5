// A poster's own behaviours: translucency, pictures, placement and shape.
#include "TestEnv.h"

#include "picture/PictureLoader.h"
#include "platform/MemoryLimits.h"
#include "poster/PosterWindow.h"
#include "resources/UiText.h"

#include <QAction>
#include <QBuffer>
#include <QDragEnterEvent>
#include <QFile>
#include <QMimeData>
#include <QTest>

#include <sys/stat.h>

using namespace qv;

// Drives a PosterWindow through commands, pointer moves, keys and drags, and compares its own
// answers with what the window system and prompts in TestEnv recorded. A test builds its own
// TestEnv, so nothing carries over between rows, and most open one poster from it through
// single(). The _data slots supply rows that the slot of the same name fetches by column name, so
// the names and types must match in both. Many expectations rest on a poster that opens 320 by 240
// with no picture.
class PosterTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void translucencySwitch_data();
    void translucencySwitch();
    void markedButOpacityNotShown();
    void openCommand_data();
    void openCommand();
    void badPictures_data();
    void badPictures();
    void formatIsDecidedByContent();
    void placementCommands_data();
    void placementCommands();
    void reapplyFollowsTheMarks();
    void pointerHole_data();
    void pointerHole();
    void ctrlRestoresTheShape();
    void dragHole_data();
    void dragHole();
    void dropsAreRefused_data();
    void dropsAreRefused();
    void edgeStripGivesThinBorder();

private:
    // Starts the environment as well as opening the poster, so stored settings have to be seeded
    // before this call, as openCommand does. The poster is used together with env and must not be
    // used after it.
    static PosterWindow *single(TestEnv &env) { return env.start().openPoster(0); }
};

// --- Translucency ----------------------------------------------------------

void PosterTest::translucencySwitch_data()
{
    QTest::addColumn<int>("opacity");
    QTest::addColumn<int>("afterOn");
    QTest::newRow("128 comes back") << 128 << 128;
    // 255 is also the value shown while translucency is off, so coming back at 255 would look no
    // different; the row expects 180 instead. 0 is a real setting and must not be taken for a
    // missing one.
    QTest::newRow("255 comes back at 180") << 255 << 180;
    QTest::newRow("0 comes back") << 0 << 0;
}

// Runs one off and on cycle. A new poster starts out marked, so the first toggle switches
// translucency off and the second has to bring back the remembered opacity.
void PosterTest::translucencySwitch()
{
    QFETCH(int, opacity);
    QFETCH(int, afterOn);
    TestEnv env;
    PosterWindow *poster = single(env);
    poster->setOpacity(quint8(opacity));
    const QString item = QStringLiteral("mnuUseBlend");

    poster->toggleTranslucency();
    QVERIFY(!isMarked(poster, item));
    QCOMPARE(int(poster->opacity()), 255);
    // The poster's own value and the one handed to the window system are checked separately,
    // because they can differ, as markedButOpacityNotShown demonstrates.
    QCOMPARE(int(env.windows.state(poster).opacity), 255);

    poster->toggleTranslucency();
    QVERIFY(isMarked(poster, item));
    QCOMPARE(int(poster->opacity()), afterOn);
    QCOMPARE(int(env.windows.state(poster).opacity), afterOn);
    QVERIFY(menuItem(poster, item)->isChecked());
}

void PosterTest::markedButOpacityNotShown()
{
    TestEnv env;
    PosterWindow *poster = single(env);
    poster->toggleTranslucency(); // off
    // What the transparency dialog's OK does: mark, and a new opacity.
    poster->markTranslucent();
    poster->setOpacity(127);
    // Marking and setting 127 changes the poster's value but not the window, which still has the
    // 255 from switching off. The 127 reaches the window only with the switch back on below.
    QCOMPARE(int(env.windows.state(poster).opacity), 255);
    poster->toggleTranslucency(); // off again, remembering 127
    QCOMPARE(int(env.windows.state(poster).opacity), 255);
    QVERIFY(!isMarked(poster, QStringLiteral("mnuUseBlend")));
    poster->toggleTranslucency(); // on, at the dialog's value
    QCOMPARE(int(env.windows.state(poster).opacity), 127);
    QCOMPARE(int(poster->opacity()), 127);
}

// --- Pictures ----------------------------------------------------------------

void PosterTest::openCommand_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QSize>("windowSize");
    QTest::addColumn<bool>("recorded");
    QTest::newRow("cancelled") << QStringLiteral("cancel") << QString() << QSize(320, 240) << false;
    // A missing name and a folder give the same message, while a file that exists but holds no
    // picture gives another. In all these cases the window keeps its 320 by 240 size and nothing
    // is recorded as recent.
    QTest::newRow("missing name") << QStringLiteral("missing") << text::chosenFileMissing() << QSize(320, 240)
                                  << false;
    QTest::newRow("folder") << QStringLiteral("folder") << text::chosenFileMissing() << QSize(320, 240)
                            << false;
    QTest::newRow("not a picture") << QStringLiteral("text") << text::openFailed() << QSize(320, 240)
                                   << false;
    // The window comes out one pixel larger each way than the picture: 50 by 40 gives 51 by 41.
    QTest::newRow("50 x 40 JPEG") << QStringLiteral("jpeg") << QString() << QSize(51, 41) << true;
}

void PosterTest::openCommand()
{
    QFETCH(QString, kind);
    QFETCH(QString, message);
    QFETCH(QSize, windowSize);
    QFETCH(bool, recorded);
    TestEnv env;
    // Positions are stored in twips, here 15 to the pixel: 1500 and 750 put the poster at (100,
    // 50). Opening a picture must not move it from there.
    env.seed({QStringLiteral("Setting/Left0=1500"), QStringLiteral("Setting/Top0=750")});
    PosterWindow *poster = single(env);
    // Gives the poster a file name that the cancelled row can find unchanged. Any message this
    // causes is cleared next, so that the count below covers the command alone.
    poster->openPicture(QStringLiteral("/before.jpg"));
    env.prompts.messages.clear();
    QString path;
    if (kind == QLatin1String("missing"))
        path = env.dir.filePath(QStringLiteral("typed-name.jpg"));
    else if (kind == QLatin1String("folder"))
        path = env.dir.path();
    else if (kind == QLatin1String("text"))
        path = env.writeFile(QStringLiteral("notes.jpg"), "plain text, not a picture\n");
    else if (kind == QLatin1String("jpeg"))
        path = env.writePicture(QStringLiteral("small.jpg"), QSize(50, 40));
    // An empty optional stands for a dismissed dialog, which differs from choosing a path that
    // turns out to be unusable.
    env.prompts.nextFile = kind == QLatin1String("cancel") ? std::optional<QString>() : path;

    poster->runCommand(MenuItem::Open);

    QCOMPARE(env.prompts.fileRequests.size(), 1);
    const OpenFileRequest &request = env.prompts.fileRequests[0];
    QCOMPARE(request.title, QStringLiteral("画像ファイルを開く"));
    QCOMPARE(request.filters.size(), 3);
    QCOMPARE(request.filters[0].label, QStringLiteral("JPEG ファイル (*.jpg,*.jpeg)"));
    QVERIFY(request.filters[0].patterns.contains(QStringLiteral("*.jpeg")));
    QCOMPARE(request.filters[1].label, QStringLiteral("ビットマップファイル (*.bmp)"));
    // Then every picture format the program reads (tst_opendialog).
    QVERIFY2(request.filters[2].label.startsWith(QStringLiteral("すべての画像ファイル (*.")),
             qPrintable(request.filters[2].label));
    QVERIFY(request.filters[2].patterns.contains(QStringLiteral("*.png")));
    QCOMPARE(request.selectedFilter, 0);

    // Any chosen path becomes the poster's picture file, even when it cannot be opened; only
    // cancelling keeps the earlier name.
    QCOMPARE(poster->pictureFile(), kind == QLatin1String("cancel") ? QStringLiteral("/before.jpg") : path);
    QCOMPARE(env.prompts.messages.size(), message.isEmpty() ? 0 : 1);
    if (!message.isEmpty()) {
        QCOMPARE(env.prompts.messages[0].text, message);
        QCOMPARE(env.prompts.messages[0].title, QStringLiteral("Quillmere Veilpane"));
    }
    QCOMPARE(poster->size(), windowSize);
    QCOMPARE(poster->pos(), QPoint(100, 50));
    // Reads through a reopened store, so the entry must have been written out and not just held in
    // memory. Unrecorded rows expect an empty string.
    QCOMPARE(env.reopenStore()->read(QStringLiteral("Recent"), QStringLiteral("1")),
             recorded ? path : QString());
    if (kind == QLatin1String("jpeg")) {
        // The size in twips is 15 per picture pixel plus 10: 50 * 15 + 10 = 760 and 40 * 15 + 10 =
        // 610. Divided by 15 that is about 50.67 and 40.67, which agrees with the 51 by 41 window.
        QCOMPARE(poster->widthTwips(), 760.0f);
        QCOMPARE(poster->heightTwips(), 610.0f);
        QCOMPARE(poster->pictureView().size(), QSize(50, 40));
        QCOMPARE(env.windows.state(poster).shape, QRegion(0, 0, 51, 41));
    }
}

void PosterTest::badPictures_data()
{
    QTest::addColumn<QString>("kind");
    QTest::newRow("truncated JPEG") << QStringLiteral("truncated");
    QTest::newRow("header only") << QStringLiteral("header");
    QTest::newRow("empty") << QStringLiteral("empty");
    QTest::newRow("too large to decode") << QStringLiteral("huge");
    QTest::newRow("pipe") << QStringLiteral("fifo");
    // Nothing is written for this row. Unlike the Open command, openPicture reports a missing file
    // with the same message as a damaged one.
    QTest::newRow("missing") << QStringLiteral("missing");
}

// A damaged picture opened through a recent item or the store shows the
// message with the comma, and the poster keeps what it showed.
void PosterTest::badPictures()
{
    QFETCH(QString, kind);
    TestEnv env;
    PosterWindow *poster = single(env);
    // Sets the state that a failed open must leave alone: a 60 by 30 picture in a 61 by 31 window.
    poster->openPicture(env.writePicture(QStringLiteral("good.jpg"), QSize(60, 30)));
    QCOMPARE(poster->size(), QSize(61, 31));

    QString path = env.dir.filePath(QStringLiteral("bad.jpg"));
    if (kind == QLatin1String("truncated") || kind == QLatin1String("header")) {
        QImage image(400, 300, QImage::Format_RGB32);
        image.fill(Qt::darkGreen);
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        image.save(&buffer, "JPG");
        // The first 20 bytes end before any pixel data, while half the file still begins like a
        // sound JPEG and lacks its end.
        env.writeFile(QStringLiteral("bad.jpg"),
                      bytes.left(kind == QLatin1String("header") ? 20 : bytes.size() / 2));
    } else if (kind == QLatin1String("empty")) {
        env.writeFile(QStringLiteral("bad.jpg"), QByteArray());
    } else if (kind == QLatin1String("huge")) {
        // A valid bitmap header announcing 60000 x 60000 pixels.
        QImage small(8, 8, QImage::Format_RGB32);
        small.fill(Qt::blue);
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        small.save(&buffer, "BMP");
        const qint32 side = 60000;
        // A BMP header holds the width at byte 18 and the height at byte 22, four bytes each. Only
        // these change, so the file stays tiny while decoding at 4 bytes a pixel would take 60000
        // * 60000 * 4 bytes, about 14.4 GB.
        bytes.replace(18, 4, reinterpret_cast<const char *>(&side), 4);
        bytes.replace(22, 4, reinterpret_cast<const char *>(&side), 4);
        env.writeFile(QStringLiteral("bad.jpg"), bytes);
    } else if (kind == QLatin1String("fifo")) {
        // An ordinary blocking open of a pipe that has no writer waits for one, so a loader that
        // simply opened the path would hang the test instead of failing it.
        QVERIFY(::mkfifo(QFile::encodeName(path).constData(), 0600) == 0);
    }
    poster->openPicture(path);
    // The messages are not cleared after the good picture, so a count of one also proves that
    // opening it raised none.
    QCOMPARE(env.prompts.messages.size(), 1);
    QCOMPARE(env.prompts.messages[0].text, text::openFailed());
    QCOMPARE(poster->size(), QSize(61, 31));
    QCOMPARE(poster->pictureView().size(), QSize(60, 30));
    // The name moves on to the bad file although the view still shows the good picture, so the two
    // disagree after a failure.
    QCOMPARE(poster->pictureFile(), path);
}

void PosterTest::formatIsDecidedByContent()
{
    TestEnv env;
    // The extension contradicts the contents here and in the next file, so a loader that trusted
    // the name would pick the wrong decoder.
    const QString bmpNamedJpg = env.writePicture(QStringLiteral("really-a-bitmap.jpg"), QSize(33, 22), "BMP");
    const QString jpgNamedBmp = env.writePicture(QStringLiteral("really-a-jpeg.bmp"), QSize(44, 11), "JPG");
    const QString png = env.writePicture(QStringLiteral("picture.png"), QSize(10, 12), "PNG");
    const PictureLimits limits = PictureLimits{memoryBudgetOfThisMachine()};
    QCOMPARE(loadPicture(bmpNamedJpg, limits).image.size(), QSize(33, 22));
    QCOMPARE(loadPicture(jpgNamedBmp, limits).image.size(), QSize(44, 11));
    QCOMPARE(loadPicture(png, limits).image.size(), QSize(10, 12));
    // A folder has no length and yields an empty optional. Below, value_or(0) makes a missing
    // length fail the comparison as well.
    QVERIFY(!fileLength(env.dir.path()));
    QCOMPARE(fileLength(png).value_or(0) > 0, true);
}

// --- Placement -------------------------------------------------------------

void PosterTest::placementCommands_data()
{
    QTest::addColumn<int>("from");
    QTest::addColumn<int>("to");
    // Covers all nine pairs, including choosing the same placement twice, which must leave its
    // mark set and not toggle it off.
    for (int from = 0; from < 3; ++from) {
        for (int to = 0; to < 3; ++to)
            QTest::addRow("%d to %d", from, to) << from << to;
    }
}

void PosterTest::placementCommands()
{
    QFETCH(int, from);
    QFETCH(int, to);
    TestEnv env;
    PosterWindow *poster = single(env);
    auto choose = [poster](int placement) {
        if (placement == 0)
            poster->setPlacement(Placement::OnTop);
        else if (placement == 1)
            poster->setPlacement(Placement::OnDesktop);
        else
            poster->setPlacement(Placement::Free);
    };
    // Both arrays are indexed by the placement number used in choose(), and the check on
    // placement() needs the enum to have the same values: 0 on top, 1 on desktop, 2 free.
    const char *items[] = {"mnuOnTop", "mnuOnDesktop", "mnuOnFree"};
    const Stacking stacking[] = {Stacking::Above, Stacking::Below, Stacking::Normal};
    choose(from);
    choose(to);
    QCOMPARE(int(int(poster->placement())), to);
    for (int i = 0; i < 3; ++i) {
        QCOMPARE(isMarked(poster, QLatin1String(items[i])), i == to);
        QCOMPARE(menuItem(poster, QLatin1String(items[i]))->isChecked(), i == to);
    }
    QCOMPARE(env.windows.state(poster).stacking, stacking[to]);
}

void PosterTest::reapplyFollowsTheMarks()
{
    TestEnv env;
    PosterWindow *poster = single(env);
    poster->setPlacement(Placement::OnDesktop);
    // Something else changed the stacking; activation restores it.
    env.windows.setStacking(poster, Stacking::Normal);
    // Only the recorded stacking was changed, not the poster's marks, so activation has to derive
    // Below again from the marks.
    QVERIFY(activate(poster));
    QCOMPARE(env.windows.state(poster).stacking, Stacking::Below);
    QCOMPARE(poster->placement(), Placement::OnDesktop);
    // A resize applies it again as well.
    env.windows.setStacking(poster, Stacking::Above);
    // The size must really differ from the current one, since Qt sends no resize event for an
    // unchanged size.
    poster->resize(200, 100);
    QCOMPARE(env.windows.state(poster).stacking, Stacking::Below);
}

// --- Shape ---------------------------------------------------------------------

void PosterTest::pointerHole_data()
{
    QTest::addColumn<int>("opacity");
    QTest::addColumn<int>("shift");
    QTest::addColumn<QPoint>("pointer");
    QTest::addColumn<QRegion>("shape");
    const QRegion full(0, 0, 320, 240);
    // The hole is a single pixel, one to the right of and one below the pointer: (10, 20) cuts
    // (11, 21).
    QTest::newRow("no key: hole beside")
        << 200 << 0 << QPoint(10, 20) << full.subtracted(QRegion(11, 21, 1, 1));
    QTest::newRow("Shift") << 200 << 1 << QPoint(10, 20) << full;
    QTest::newRow("Ctrl") << 200 << 2 << QPoint(10, 20) << full;
    QTest::newRow("Alt") << 200 << 4 << QPoint(10, 20) << full;
    // Full opacity is the value that suppresses the hole; the next row shows that 0 does not.
    QTest::newRow("opaque") << 255 << 0 << QPoint(10, 20) << full;
    QTest::newRow("fully transparent") << 0 << 0 << QPoint(0, 0) << full.subtracted(QRegion(1, 1, 1, 1));
    // The hole would fall at x = 320, outside columns 0 to 319, so the shape stays whole. The last
    // row does the same with y = 240.
    QTest::newRow("last column") << 200 << 0 << QPoint(319, 5) << full;
    QTest::newRow("last row") << 200 << 0 << QPoint(5, 239) << full;
}

void PosterTest::pointerHole()
{
    QFETCH(int, opacity);
    QFETCH(int, shift);
    QFETCH(QPoint, pointer);
    QFETCH(QRegion, shape);
    TestEnv env;
    PosterWindow *poster = single(env);
    poster->setOpacity(quint8(opacity));
    // An earlier hole elsewhere is always replaced.
    moveOver(&poster->pictureView(), QPoint(100, 100));
    // In the rows at opacity 200 the first move has already cut (101, 101). Expecting the full
    // shape there means this move restored it, not merely that no new hole was made.
    moveOver(&poster->pictureView(), pointer, modifiersFromCode(shift));
    QCOMPARE(env.windows.state(poster).shape, shape);
}

void PosterTest::ctrlRestoresTheShape()
{
    TestEnv env;
    PosterWindow *poster = single(env);
    moveOver(&poster->pictureView(), QPoint(30, 40));
    const QRegion holed = env.windows.state(poster).shape;
    QVERIFY(!holed.contains(QPoint(31, 41)));
    // Control pressed while Shift is held leaves the hole, whereas Control alone fills it at once,
    // without a pointer move.
    pressKey(&poster->pictureView(), Qt::Key_Control, Qt::ShiftModifier); // Ctrl+Shift: nothing
    QCOMPARE(env.windows.state(poster).shape, holed);
    pressKey(&poster->pictureView(), Qt::Key_Control, Qt::NoModifier);
    QCOMPARE(env.windows.state(poster).shape, QRegion(0, 0, 320, 240));
}

void PosterTest::dragHole_data()
{
    QTest::addColumn<QPoint>("pointer");
    QTest::addColumn<QRegion>("shape"); // empty: unchanged
    const QRegion full(0, 0, 320, 240);
    // A drag cuts two by two pixels starting at the pointer itself, here columns 40 to 41 and rows
    // 30 to 31, unlike the offset single pixel of a plain move.
    QTest::newRow("inside") << QPoint(40, 30) << full.subtracted(QRegion(40, 30, 2, 2));
    QTest::newRow("x is 0") << QPoint(0, 5) << QRegion();
    QTest::newRow("y is 0") << QPoint(5, 0) << QRegion();
    // The square covers columns 319 to 320 and rows 239 to 240. Its one pixel inside the window is
    // removed and the three outside are added, as an exclusive-or of the square with the window
    // would give.
    QTest::newRow("corner: the outside part is added") << QPoint(319, 239)
                                                       << full.subtracted(QRegion(319, 239, 1, 1))
                                                              .united(QRegion(320, 239, 1, 2))
                                                              .united(QRegion(319, 240, 1, 1));
}

void PosterTest::dragHole()
{
    QFETCH(QPoint, pointer);
    QFETCH(QRegion, shape);
    TestEnv env;
    PosterWindow *poster = single(env);
    // Held by value, so the drag cannot alter this snapshot before the two are compared.
    const RecordingWindowSystem::Window before = env.windows.state(poster);
    dragOver(&poster->pictureView(), pointer);
    const RecordingWindowSystem::Window after = env.windows.state(poster);
    if (shape.isEmpty()) {
        QCOMPARE(after.shapeChanges, before.shapeChanges);
    } else {
        QCOMPARE(after.shape, shape);
    }
}

void PosterTest::dropsAreRefused_data()
{
    QTest::addColumn<bool>("file"); // else text
    QTest::addColumn<int>("offered");
    QTest::newRow("text, copy or move") << false << int(Qt::CopyAction | Qt::MoveAction);
    QTest::newRow("text, move only") << false << int(Qt::MoveAction);
    QTest::newRow("file, copy, move or link")
        << true << int(Qt::CopyAction | Qt::MoveAction | Qt::LinkAction);
}

// A drag over a poster cuts the hole under the pointer, but the poster
// accepts no drop: a source notified that its data was moved would delete it.
void PosterTest::dropsAreRefused()
{
    QFETCH(bool, file);
    QFETCH(int, offered);
    TestEnv env;
    PosterWindow *poster = single(env);
    // The events keep a pointer to this data without owning it, so it has to outlive them.
    QMimeData data;
    if (file)
        data.setUrls({QUrl::fromLocalFile(env.writePicture(QStringLiteral("dragged.jpg"), QSize(20, 10)))});
    else
        data.setText(QStringLiteral("selected words"));
    const auto actions = Qt::DropActions(offered);
    PictureView &box = poster->pictureView();

    QDragEnterEvent enter(QPoint(40, 30), actions, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&box, &enter);
    QDragMoveEvent move(QPoint(60, 50), actions, &data, Qt::LeftButton, Qt::NoModifier);
    // Qt's drag events start out ignored, so without this the checks below would pass even if the
    // view did nothing. The view itself must withdraw the acceptance.
    move.acceptProposedAction(); // as the enter left it
    QApplication::sendEvent(&box, &move);
    QVERIFY(!move.isAccepted());
    QCOMPARE(move.dropAction(), Qt::IgnoreAction);
    // Refusing the drop does not stop the hole from following the pointer to its new place.
    QVERIFY(!env.windows.state(poster).shape.contains(QPoint(60, 50)));

    QDropEvent drop(QPointF(60, 50), actions, &data, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(&box, &drop);
    QVERIFY(!drop.isAccepted());
    QCOMPARE(drop.dropAction(), Qt::IgnoreAction);
    // The poster started without a picture, so an empty name shows that the dropped file was not
    // opened.
    QVERIFY(poster->pictureFile().isEmpty());
}

void PosterTest::edgeStripGivesThinBorder()
{
    TestEnv env;
    PosterWindow *poster = single(env);
    QCOMPARE(env.windows.state(poster).border, BorderStyle::None);
    // The move goes to the poster itself, not to its picture view, at x = 320, just past the last
    // picture column, 319.
    moveOver(poster, QPoint(320, 5));
    QCOMPARE(env.windows.state(poster).border, BorderStyle::ThinBorder);
}

// Supplies main() with a QApplication, which the widgets need. The moc output is included below
// because the Q_OBJECT class is declared in this source file and not in a header.
QTEST_MAIN(PosterTest)
#include "tst_poster.moc"
