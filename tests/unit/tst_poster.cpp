// A poster's own behaviours: translucency, pictures, placement and shape.
#include "TestEnv.h"

#include "poster/PictureLoader.h"
#include "poster/frmPoster.h"
#include "resources/UiText.h"

#include <QAction>
#include <QBuffer>
#include <QDragEnterEvent>
#include <QFile>
#include <QMimeData>
#include <QTest>

#include <sys/stat.h>

using namespace qv;

class PosterTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void translucencySwitch_data();
    void translucencySwitch();
    void markedButNotLayered();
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
    static frmPoster *single(TestEnv &env) { return env.start().openPoster(0); }
};

// --- Translucency ----------------------------------------------------------

void PosterTest::translucencySwitch_data()
{
    QTest::addColumn<int>("alpha");
    QTest::addColumn<int>("afterOn");
    QTest::newRow("128 comes back") << 128 << 128;
    QTest::newRow("255 comes back at 180") << 255 << 180;
    QTest::newRow("0 comes back") << 0 << 0;
}

void PosterTest::translucencySwitch()
{
    QFETCH(int, alpha);
    QFETCH(int, afterOn);
    TestEnv env;
    frmPoster *poster = single(env);
    poster->setAlpha(quint8(alpha));
    const QString item = QStringLiteral("mnuUseBlend");

    poster->mnuUseBlend_Click();
    QVERIFY(!poster->menu().isMarked(item));
    QCOMPARE(int(poster->Alpha()), 255);
    QVERIFY(!env.services.state(poster).layered());
    QCOMPARE(int(env.services.state(poster).shownAlpha()), 255);

    poster->mnuUseBlend_Click();
    QVERIFY(poster->menu().isMarked(item));
    QCOMPARE(int(poster->Alpha()), afterOn);
    QVERIFY(env.services.state(poster).layered());
    QCOMPARE(int(env.services.state(poster).shownAlpha()), afterOn);
    QVERIFY(poster->menu().item(item)->isChecked());
}

void PosterTest::markedButNotLayered()
{
    TestEnv env;
    frmPoster *poster = single(env);
    poster->mnuUseBlend_Click(); // off
    // What the transparency dialog's OK does: mark, and a new alpha.
    poster->menu().setMarked(QStringLiteral("mnuUseBlend"), true);
    poster->setAlpha(127);
    QCOMPARE(int(env.services.state(poster).shownAlpha()), 255);
    poster->mnuUseBlend_Click(); // off again, remembering 127
    QCOMPARE(int(env.services.state(poster).shownAlpha()), 255);
    QVERIFY(!poster->menu().isMarked(QStringLiteral("mnuUseBlend")));
    poster->mnuUseBlend_Click(); // on, at the dialog's value
    QCOMPARE(int(env.services.state(poster).shownAlpha()), 127);
    QCOMPARE(int(poster->Alpha()), 127);
}

// --- Pictures ----------------------------------------------------------------

void PosterTest::openCommand_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QSize>("windowSize");
    QTest::addColumn<bool>("recorded");
    QTest::newRow("cancelled") << QStringLiteral("cancel") << QString() << QSize(320, 240) << false;
    QTest::newRow("missing name") << QStringLiteral("missing") << text::chosenFileMissing() << QSize(320, 240)
                                  << false;
    QTest::newRow("folder") << QStringLiteral("folder") << text::chosenFileMissing() << QSize(320, 240)
                            << false;
    QTest::newRow("not a picture") << QStringLiteral("text") << text::openFailed() << QSize(320, 240)
                                   << false;
    QTest::newRow("50 x 40 JPEG") << QStringLiteral("jpeg") << QString() << QSize(51, 41) << true;
}

void PosterTest::openCommand()
{
    QFETCH(QString, kind);
    QFETCH(QString, message);
    QFETCH(QSize, windowSize);
    QFETCH(bool, recorded);
    TestEnv env;
    env.seed({QStringLiteral("Setting/Left0=1500"), QStringLiteral("Setting/Top0=750")});
    frmPoster *poster = single(env);
    poster->PictureFileName = QStringLiteral("/before.jpg");
    QString path;
    if (kind == QLatin1String("missing"))
        path = env.dir.filePath(QStringLiteral("typed-name.jpg"));
    else if (kind == QLatin1String("folder"))
        path = env.dir.path();
    else if (kind == QLatin1String("text"))
        path = env.writeFile(QStringLiteral("notes.jpg"), "plain text, not a picture\n");
    else if (kind == QLatin1String("jpeg"))
        path = env.writePicture(QStringLiteral("small.jpg"), QSize(50, 40));
    env.prompts.nextFile = kind == QLatin1String("cancel") ? std::optional<QString>() : path;

    poster->mnuOpen_Click();

    QCOMPARE(env.prompts.fileRequests.size(), 1);
    const OpenFileRequest &request = env.prompts.fileRequests[0];
    QCOMPARE(request.title, QStringLiteral("画像ファイルを開く"));
    QCOMPARE(request.filters.size(), 2);
    QCOMPARE(request.filters[0].label, QStringLiteral("JPEG ファイル (*.jpg,*.jpeg)"));
    QVERIFY(request.filters[0].patterns.contains(QStringLiteral("*.jpeg")));
    QCOMPARE(request.filters[1].label, QStringLiteral("ビットマップファイル (*.bmp)"));
    QCOMPARE(request.selectedFilter, 0);

    QCOMPARE(poster->PictureFileName, kind == QLatin1String("cancel") ? QStringLiteral("/before.jpg") : path);
    QCOMPARE(env.prompts.messages.size(), message.isEmpty() ? 0 : 1);
    if (!message.isEmpty()) {
        QCOMPARE(env.prompts.messages[0].text, message);
        QCOMPARE(env.prompts.messages[0].title, QStringLiteral("Quillmere Veilpane"));
    }
    QCOMPARE(poster->size(), windowSize);
    QCOMPARE(poster->pos(), QPoint(100, 50));
    QCOMPARE(env.reopenStore()->read(QStringLiteral("Recent"), QStringLiteral("1")),
             recorded ? path : QString());
    if (kind == QLatin1String("jpeg")) {
        QCOMPARE(poster->Width(), 760.0f);
        QCOMPARE(poster->Height(), 610.0f);
        QCOMPARE(poster->picture1().size(), QSize(50, 40));
        QCOMPARE(env.services.state(poster).region, QRegion(0, 0, 51, 41));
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
    QTest::newRow("missing") << QStringLiteral("missing");
}

// A damaged picture opened through a recent item or the store: the message
// with the comma, and the poster keeps what it showed.
void PosterTest::badPictures()
{
    QFETCH(QString, kind);
    TestEnv env;
    frmPoster *poster = single(env);
    poster->PictureFileName = env.writePicture(QStringLiteral("good.jpg"), QSize(60, 30));
    poster->OpenPicture();
    QCOMPARE(poster->size(), QSize(61, 31));

    QString path = env.dir.filePath(QStringLiteral("bad.jpg"));
    if (kind == QLatin1String("truncated") || kind == QLatin1String("header")) {
        QImage image(400, 300, QImage::Format_RGB32);
        image.fill(Qt::darkGreen);
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        image.save(&buffer, "JPG");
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
        bytes.replace(18, 4, reinterpret_cast<const char *>(&side), 4);
        bytes.replace(22, 4, reinterpret_cast<const char *>(&side), 4);
        env.writeFile(QStringLiteral("bad.jpg"), bytes);
    } else if (kind == QLatin1String("fifo")) {
        QVERIFY(::mkfifo(QFile::encodeName(path).constData(), 0600) == 0);
    }
    poster->PictureFileName = path;
    poster->OpenPicture();
    QCOMPARE(env.prompts.messages.size(), 1);
    QCOMPARE(env.prompts.messages[0].text, text::openFailed());
    QCOMPARE(poster->size(), QSize(61, 31));
    QCOMPARE(poster->picture1().size(), QSize(60, 30));
    QCOMPARE(poster->PictureFileName, path);
}

void PosterTest::formatIsDecidedByContent()
{
    TestEnv env;
    const QString bmpNamedJpg = env.writePicture(QStringLiteral("really-a-bitmap.jpg"), QSize(33, 22), "BMP");
    const QString jpgNamedBmp = env.writePicture(QStringLiteral("really-a-jpeg.bmp"), QSize(44, 11), "JPG");
    const QString png = env.writePicture(QStringLiteral("picture.png"), QSize(10, 12), "PNG");
    const PictureLimits limits = PictureLimits::forThisMachine();
    QCOMPARE(loadPicture(bmpNamedJpg, limits).image.size(), QSize(33, 22));
    QCOMPARE(loadPicture(jpgNamedBmp, limits).image.size(), QSize(44, 11));
    QCOMPARE(loadPicture(png, limits).image.size(), QSize(10, 12));
    QVERIFY(!fileLength(env.dir.path()));
    QCOMPARE(fileLength(png).value_or(0) > 0, true);
}

// --- Placement -------------------------------------------------------------

void PosterTest::placementCommands_data()
{
    QTest::addColumn<int>("from");
    QTest::addColumn<int>("to");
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
    frmPoster *poster = single(env);
    auto choose = [poster](int placement) {
        if (placement == 0)
            poster->mnuOnTop_Click();
        else if (placement == 1)
            poster->mnuOnDesktop_Click();
        else
            poster->mnuOnFree_Click();
    };
    const char *items[] = {"mnuOnTop", "mnuOnDesktop", "mnuOnFree"};
    const Stacking stacking[] = {Stacking::Topmost, Stacking::Bottom, Stacking::NotTopmost};
    choose(from);
    choose(to);
    QCOMPARE(int(poster->Zpos), to);
    for (int i = 0; i < 3; ++i) {
        QCOMPARE(poster->menu().isMarked(QLatin1String(items[i])), i == to);
        QCOMPARE(poster->menu().item(QLatin1String(items[i]))->isChecked(), i == to);
    }
    QCOMPARE(env.services.state(poster).stacking, stacking[to]);
}

void PosterTest::reapplyFollowsTheMarks()
{
    TestEnv env;
    frmPoster *poster = single(env);
    poster->mnuOnDesktop_Click();
    // Something else changed the stacking; activation puts it back.
    env.services.setStacking(poster, Stacking::NotTopmost);
    poster->Form_Activate();
    QCOMPARE(env.services.state(poster).stacking, Stacking::Bottom);
    QCOMPARE(int(poster->Zpos), 1);
    // The marks decide, not Zpos.
    poster->Zpos = 0;
    poster->ReapplyPlacement();
    QCOMPARE(int(poster->Zpos), 1);
    // A resize re-applies as well.
    env.services.setStacking(poster, Stacking::Topmost);
    poster->resize(200, 100);
    QCOMPARE(env.services.state(poster).stacking, Stacking::Bottom);
}

// --- Shape ---------------------------------------------------------------------

void PosterTest::pointerHole_data()
{
    QTest::addColumn<int>("alpha");
    QTest::addColumn<int>("shift");
    QTest::addColumn<QPoint>("pointer");
    QTest::addColumn<QRegion>("shape");
    const QRegion full(0, 0, 320, 240);
    QTest::newRow("no key: hole beside")
        << 200 << 0 << QPoint(10, 20) << full.subtracted(QRegion(11, 21, 1, 1));
    QTest::newRow("Shift") << 200 << 1 << QPoint(10, 20) << full;
    QTest::newRow("Ctrl") << 200 << 2 << QPoint(10, 20) << full;
    QTest::newRow("Alt") << 200 << 4 << QPoint(10, 20) << full;
    QTest::newRow("opaque") << 255 << 0 << QPoint(10, 20) << full;
    QTest::newRow("fully transparent") << 0 << 0 << QPoint(0, 0) << full.subtracted(QRegion(1, 1, 1, 1));
    QTest::newRow("last column") << 200 << 0 << QPoint(319, 5) << full;
    QTest::newRow("last row") << 200 << 0 << QPoint(5, 239) << full;
}

void PosterTest::pointerHole()
{
    QFETCH(int, alpha);
    QFETCH(int, shift);
    QFETCH(QPoint, pointer);
    QFETCH(QRegion, shape);
    TestEnv env;
    frmPoster *poster = single(env);
    poster->setAlpha(quint8(alpha));
    // An earlier hole elsewhere is always replaced.
    poster->Picture1_MouseMove(0, 0, 100, 100);
    poster->Picture1_MouseMove(0, shift, float(pointer.x()), float(pointer.y()));
    QCOMPARE(env.services.state(poster).region, shape);
}

void PosterTest::ctrlRestoresTheShape()
{
    TestEnv env;
    frmPoster *poster = single(env);
    poster->Picture1_MouseMove(0, 0, 30, 40);
    const QRegion holed = env.services.state(poster).region;
    QVERIFY(!holed.contains(QPoint(31, 41)));
    poster->Picture1_KeyDown(Qt::Key_Control, 3); // Ctrl+Shift: nothing
    QCOMPARE(env.services.state(poster).region, holed);
    poster->Picture1_KeyDown(Qt::Key_Control, 2);
    QCOMPARE(env.services.state(poster).region, QRegion(0, 0, 320, 240));
}

void PosterTest::dragHole_data()
{
    QTest::addColumn<QPoint>("pointer");
    QTest::addColumn<QRegion>("shape"); // empty: unchanged
    const QRegion full(0, 0, 320, 240);
    QTest::newRow("inside") << QPoint(40, 30) << full.subtracted(QRegion(40, 30, 2, 2));
    QTest::newRow("x is 0") << QPoint(0, 5) << QRegion();
    QTest::newRow("y is 0") << QPoint(5, 0) << QRegion();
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
    frmPoster *poster = single(env);
    const WindowState before = env.services.state(poster);
    int effect = 0;
    poster->Picture1_DragOver(effect, 1, 0, float(pointer.x()), float(pointer.y()), 2);
    QCOMPARE(effect, 0); // nothing would be done with a drop
    const WindowState after = env.services.state(poster);
    if (shape.isEmpty()) {
        QCOMPARE(after.regionChanges, before.regionChanges);
    } else {
        QCOMPARE(after.region, shape);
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

// A drag over a poster cuts the hole under the pointer, but the poster takes
// no drop: a source told that its data was moved would delete it.
void PosterTest::dropsAreRefused()
{
    QFETCH(bool, file);
    QFETCH(int, offered);
    TestEnv env;
    frmPoster *poster = single(env);
    QMimeData data;
    if (file)
        data.setUrls({QUrl::fromLocalFile(env.writePicture(QStringLiteral("dragged.jpg"), QSize(20, 10)))});
    else
        data.setText(QStringLiteral("selected words"));
    const auto actions = Qt::DropActions(offered);
    PictureBox &box = poster->picture1();

    QDragEnterEvent enter(QPoint(40, 30), actions, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&box, &enter);
    QDragMoveEvent move(QPoint(60, 50), actions, &data, Qt::LeftButton, Qt::NoModifier);
    move.acceptProposedAction(); // as the enter left it
    QApplication::sendEvent(&box, &move);
    QVERIFY(!move.isAccepted());
    QCOMPARE(move.dropAction(), Qt::IgnoreAction);
    QVERIFY(!env.services.state(poster).region.contains(QPoint(60, 50)));

    QDropEvent drop(QPointF(60, 50), actions, &data, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(&box, &drop);
    QVERIFY(!drop.isAccepted());
    QCOMPARE(drop.dropAction(), Qt::IgnoreAction);
    QVERIFY(poster->PictureFileName.isEmpty());
}

void PosterTest::edgeStripGivesThinBorder()
{
    TestEnv env;
    frmPoster *poster = single(env);
    QCOMPARE(env.services.state(poster).border, BorderStyle::None);
    poster->Form_MouseMove(0, 0, 320, 5);
    QCOMPARE(env.services.state(poster).border, BorderStyle::FixedSingle);
}

QTEST_MAIN(PosterTest)
#include "tst_poster.moc"
