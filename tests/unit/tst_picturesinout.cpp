// Pictures in and out of the posters: a paste, a region capture, the copy
// and save-as commands, the closed posters brought back, and the program's
// own picture files, kept and removed.
#include "TestEnv.h"

#include "core/OwnPictures.h"
#include "core/PictureKeys.h"
#include "poster/PosterWindow.h"
#include "resources/UiText.h"
#include "settings/RecentFiles.h"
#include "ui/CaptureWindow.h"
#include "ui/RegionCapture.h"

#include <QBuffer>
#include <QClipboard>
#include <QCursor>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QImageReader>
#include <QMimeData>
#include <QMouseEvent>
#include <QTest>
#include <QUrl>

#include <sys/stat.h>

using namespace qv;

namespace
{
// Encodes in memory, so a test can put the very same bytes on the clipboard and later compare them
// with what was written to disk.
QByteArray pngOf(QSize size, QColor colour)
{
    QImage picture(size, QImage::Format_RGB32);
    picture.fill(colour);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    picture.save(&buffer, "PNG");
    return bytes;
}

// Replaces the clipboard's content with one format holding the given bytes as they are, without
// checking that they fit the type. The clipboard takes ownership of the data object, so it is not
// deleted here.
void offer(const QString &type, const QByteArray &bytes)
{
    auto *data = new QMimeData;
    // An empty type leaves the object without any format, which is how the "empty" row of
    // nothingToPaste gets an empty clipboard.
    if (!type.isEmpty())
        data->setData(type, bytes);
    QGuiApplication::clipboard()->setMimeData(data);
}

// The poster made last.
PosterWindow *newest(const TestEnv &env)
{
    // Posters are numbered by creation, and closing one does not shift the others. The count of
    // open posters would therefore give the wrong number as soon as one has been closed.
    return env.table->openPoster(env.table->createdCount() - 1);
}

// Reads through a reopened store instead of env.store, so the tests see what the quit stored. The
// number goes into the key: 1 reads LastPicture1.
QString storedPicture(const TestEnv &env, int number)
{
    return env.reopenStore()->read(QStringLiteral("Setting"), QStringLiteral("LastPicture%1").arg(number));
}

// Lists every file in the pictures folder, the user's and hidden ones included, so a leftover of a
// write would show up too. A folder that does not exist gives an empty list. The result is sorted,
// so a list compared with it must be sorted as well.
QStringList ownFiles(const TestEnv &env)
{
    QStringList files = QDir(env.picturesPath()).entryList(QDir::Files | QDir::Hidden);
    files.sort();
    return files;
}

// A window system whose screens cannot be read.
class NoScreens : public RecordingWindowSystem
{
public:
    // Answers before it returns, with no pictures and a reason. captureCancelledOrImpossible
    // relies on this: it checks the failure right after capture() without waiting.
    void grabScreens(std::function<void(const ScreenPictures &)> done) override
    {
        done({{}, QStringLiteral("no portal answers")});
    }
};

// Sends a mouse event straight to the window, given the place in global coordinates. The local
// position is the global one less the window's top left corner: with a window at (10, 0), the
// point (40, 30) becomes (30, 30).
void mouse(QWidget *window, QEvent::Type type, Qt::MouseButton button, QPoint global)
{
    // The second button argument is the set of buttons held after the event, so a release reports
    // none. A move sent with NoButton also reports none held.
    QMouseEvent event(type, QPointF(global - window->geometry().topLeft()), QPointF(global), button,
                      type == QEvent::MouseButtonRelease ? Qt::NoButton : button, Qt::NoModifier);
    // sendEvent delivers at once and does not take ownership, so the event can live on the stack
    // and its effects can be checked on the next line.
    QCoreApplication::sendEvent(window, &event);
}
} // namespace

// Qt Test runs the private slots as tests, and a slot ending in _data supplies the rows for its
// namesake. Apart from keys, each test builds its own TestEnv, so posters, store and prompts are
// not shared. The clipboard is shared, so a test that pastes fills it first.
class PicturesInOutTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // The modifiers are small codes, not Qt's flags: 2 is Ctrl, 3 is Ctrl+Shift and 6 is Ctrl+Alt,
    // which makes them sums of 1 for Shift, 2 for Ctrl and 4 for Alt.
    void keys_data()
    {
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("modifiers");
        QTest::addColumn<int>("command"); // -1: none
        QTest::newRow("Ctrl+V") << int(Qt::Key_V) << 2 << int(PictureCommand::Paste);
        QTest::newRow("Ctrl+C") << int(Qt::Key_C) << 2 << int(PictureCommand::Copy);
        QTest::newRow("Ctrl+S") << int(Qt::Key_S) << 2 << int(PictureCommand::SaveAs);
        QTest::newRow("Ctrl+Shift+T") << int(Qt::Key_T) << 3 << int(PictureCommand::ReopenClosed);
        // The modifiers must match exactly. Ctrl+V with Shift added is no command, and neither is
        // Ctrl+T without it.
        QTest::newRow("V alone") << int(Qt::Key_V) << 0 << -1;
        QTest::newRow("Ctrl+Shift+V") << int(Qt::Key_V) << 3 << -1;
        QTest::newRow("Ctrl+Alt+C") << int(Qt::Key_C) << 6 << -1;
        QTest::newRow("Ctrl+T") << int(Qt::Key_T) << 2 << -1;
    }
    void keys()
    {
        QFETCH(int, key);
        QFETCH(int, modifiers);
        QFETCH(int, command);
        const std::optional<PictureCommand> found = pictureCommandForKey(key, modifiersFromCode(modifiers));
        // Folding "no command" into -1 lets one column hold both outcomes. It works only while no
        // PictureCommand has the value -1.
        QCOMPARE(found ? int(*found) : -1, command);
    }

    // Ctrl+V: a new poster at the pointer shows the picture at once. Its PNG
    // file is written completely afterwards, and the store refers to it at the
    // quit, so that the next start shows it.
    void pasteKeepsThePictureAsAFile()
    {
        TestEnv env;
        env.start();
        // The pointer is set before the paste because the new poster's top left corner is expected
        // exactly there.
        QCursor::setPos(300, 200);
        const QByteArray png = pngOf(QSize(30, 20), Qt::red);
        offer(QStringLiteral("image/png"), png);
        pressKey(&env.table->openPoster(0)->pictureView(), Qt::Key_V, Qt::ControlModifier);
        QCOMPARE(env.table->openPosterCount(), 2);
        PosterWindow *pasted = newest(env);
        QCOMPARE(pasted->pictureView().picture().size(), QSize(30, 20));
        QCOMPARE(pasted->geometry().topLeft(), QPoint(300, 200));
        QVERIFY(env.prompts.messages.isEmpty());
        // The file name stays empty until the write has ended, so the checks on the file have to
        // wait for it while events are processed.
        QTRY_VERIFY(!pasted->pictureFile().isEmpty());
        const QString file = pasted->pictureFile();
        QCOMPARE(QFileInfo(file).absolutePath(), env.picturesPath());
        // An own name is recognised together with a tag made from the store's path, so the check
        // ties the file to this store.
        QVERIFY(ownpictures::isOwnName(QFileInfo(file).fileName(), ownpictures::storeTag(env.storePath())));
        QFile written(file);
        QVERIFY(written.open(QIODevice::ReadOnly));
        QCOMPARE(written.readAll(), png);
        struct stat info;
        QVERIFY(::stat(QFile::encodeName(file).constData(), &info) == 0);
        // The mask drops the file type bits and leaves the permissions: 0600 lets the owner read
        // and write, and nobody else.
        QCOMPARE(int(info.st_mode & 0777), 0600);

        env.table->quit();
        QCOMPARE(env.ended, 1);
        // Poster 0 is the one from the start, so the pasted picture is stored under number 1.
        QCOMPARE(storedPicture(env, 1), file);
        // The next start shows it.
        env.table.reset();
        // The old table is destroyed first, and the reopened store is in place before start makes
        // a new table. What the posters show now can only come from what was stored.
        env.store = env.reopenStore();
        env.start();
        QCOMPARE(env.table->openPosterCount(), 2);
        QCOMPARE(env.table->openPoster(1)->pictureView().picture().size(), QSize(30, 20));
    }

    // The quit waits for a write still in progress.
    void quitWaitsForTheWrite()
    {
        TestEnv env;
        env.start();
        offer(QStringLiteral("image/bmp"), QByteArray());
        auto *data = new QMimeData;
        // Offered as an image, not as encoded bytes, so it still has to be encoded. Its 1600 by
        // 1200 pixels at four bytes each, 7,680,000 bytes in all, keep the write busy for a while.
        QImage big(1600, 1200, QImage::Format_RGB32);
        big.fill(Qt::darkCyan);
        data->setImageData(big);
        QGuiApplication::clipboard()->setMimeData(data);
        env.table->paste();
        QCOMPARE(env.table->openPosterCount(), 2);
        // The test does not wait between the paste and the quit, so the quit itself has to see the
        // write through and store the file name.
        env.table->quit();
        const QString file = storedPicture(env, 1);
        QVERIFY(!file.isEmpty());
        QCOMPARE(QImageReader(file).size(), QSize(1600, 1200));
    }

    // Copied files open as themselves: nothing is written.
    void copiedFilesOpenAsThemselves()
    {
        TestEnv env;
        env.start();
        const QString a = env.writePicture(QStringLiteral("a.png"), QSize(12, 8), "PNG");
        const QString b = env.writePicture(QStringLiteral("b.jpg"), QSize(6, 4), "JPG");
        auto *data = new QMimeData;
        data->setUrls({QUrl::fromLocalFile(a), QUrl::fromLocalFile(b)});
        // The clipboard also offers a 3 by 3 picture. The file addresses must win over it: two
        // files and the first poster make three, with no fourth for the picture.
        data->setData(QStringLiteral("image/png"), pngOf(QSize(3, 3), Qt::blue));
        QGuiApplication::clipboard()->setMimeData(data);
        env.table->paste();
        QCOMPARE(env.table->openPosterCount(), 3);
        QCOMPARE(env.table->openPoster(1)->pictureFile(), a);
        QCOMPARE(env.table->openPoster(2)->pictureFile(), b);
        QCOMPARE(env.table->openPoster(2)->pictureView().picture().size(), QSize(6, 4));
        // Checked without waiting, because a write started by the paste would still be under way
        // here.
        QVERIFY(!env.table->pictureFolder().isWriting());
        QVERIFY(ownFiles(env).isEmpty());
    }

    void nothingToPaste_data()
    {
        QTest::addColumn<QString>("type");
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("message");
        QTest::newRow("empty") << QString() << QByteArray() << text::nothingToPaste();
        QTest::newRow("text") << "text/plain" << QByteArray("notes") << text::nothingToPaste();
        // The first 70 bytes still hold the PNG signature and header, so this counts as a picture
        // that fails to open, not as nothing to paste, and has a message of its own.
        QTest::newRow("a PNG cut short")
            << "image/png" << pngOf(QSize(40, 40), Qt::red).left(70) << text::openFailed();
    }
    // A paste that fails is reported twice, on stderr and in one message to the user, and leaves
    // the first poster as the only one.
    void nothingToPaste()
    {
        QFETCH(QString, type);
        QFETCH(QByteArray, bytes);
        QFETCH(QString, message);
        TestEnv env;
        env.start();
        offer(type, bytes);
        StderrCapture err;
        env.table->paste();
        QVERIFY(!err.text().isEmpty());
        QCOMPARE(env.table->openPosterCount(), 1);
        QCOMPARE(env.prompts.messages.size(), 1);
        QCOMPARE(env.prompts.messages[0].text, message);
    }

    // A picture that cannot be written leaves no poster that would come back
    // without it, and the reason is reported.
    void pictureThatCannotBeKept()
    {
        TestEnv env;
        // A plain file takes the name of the pictures folder, so the folder cannot be made and no
        // write into it can succeed.
        env.writeFile(QStringLiteral("pictures"), "a file where the folder goes");
        env.start();
        offer(QStringLiteral("image/png"), pngOf(QSize(8, 8), Qt::green));
        StderrCapture err;
        env.table->paste();
        // The poster appears at once, before the write has been tried. It goes only when the
        // failure is reported, so the second count has to wait.
        QCOMPARE(env.table->openPosterCount(), 2);
        QTRY_COMPARE(env.table->openPosterCount(), 1);
        QVERIFY(err.text().contains(QLatin1String("not kept")));
        QCOMPARE(env.prompts.messages.size(), 1);
        // With an empty reason the text is just its fixed beginning, so the check holds whatever
        // reason the system gives.
        QVERIFY(env.prompts.messages[0].text.startsWith(text::pictureNotKept(QString())));
        // The poster must not join the closed ones either, or Ctrl+Shift+T would bring back a
        // poster whose picture has no file.
        QVERIFY(!env.table->hasClosedPosters());
    }

    // At the quit, once the store is written, the program's own files that
    // nothing refers to are removed. Those of open posters, closed posters and
    // the recent list are kept, and so is every file of the user's.
    void quitRemovesOnlyWhatNothingNames()
    {
        TestEnv env;
        env.start();
        QStringList pasted;
        for (int i = 0; i < 4; ++i) {
            // The widths run from 5 to 8, so the four pictures differ.
            offer(QStringLiteral("image/png"), pngOf(QSize(5 + i, 5), Qt::red));
            env.table->paste();
            PosterWindow *poster = newest(env);
            QTRY_VERIFY(!poster->pictureFile().isEmpty());
            // Poster 0 was there from the start, so the names are shifted by one: pasted[0]
            // belongs to poster 1 and pasted[3] to poster 4, which stays open and unchanged.
            pasted << QFileInfo(poster->pictureFile()).fileName();
        }
        // 1 shows another picture now, 2 is closed, 3 is in the recent list.
        const QString other = env.writePicture(QStringLiteral("other.png"), QSize(4, 4), "PNG");
        // This takes away the only reference to pasted[0], which makes it the one file the quit
        // should remove.
        QVERIFY(env.table->openPoster(1)->openChosenPicture(other));
        env.table->closePoster(2);
        QVERIFY(RecentFiles(*env.store).add(QDir(env.picturesPath()).filePath(pasted[2])));
        env.table->closePoster(3);
        // It lies in the same folder but does not have one of the program's own names, so it must
        // survive although nothing refers to it.
        env.writeFile(QStringLiteral("pictures/holiday.png"), "the user's");
        env.table->quit();
        QStringList kept{pasted[1], pasted[2], pasted[3], QStringLiteral("holiday.png")};
        kept.sort();
        QCOMPARE(ownFiles(env), kept);
    }

    // Closed posters are brought back newest first, each as it was.
    void closedPostersComeBack()
    {
        TestEnv env;
        // The count is seeded before the start, which then opens posters 0, 1 and 2.
        env.seed({QStringLiteral("Setting/PosterCount=3")});
        env.start();
        const QString picture = env.writePicture(QStringLiteral("p.png"), QSize(40, 30), "PNG");
        PosterWindow *first = env.table->openPoster(1);
        QVERIFY(first->openChosenPicture(picture));
        first->setOpacity(100);
        first->setPlacement(Placement::OnTop);
        first->move(321, 123);
        PosterWindow *second = env.table->openPoster(2);
        second->toggleTranslucency();
        QVERIFY(!second->isTranslucent());
        // The states are copied while the posters are still open, since the closed windows cannot
        // be asked afterwards.
        const PosterState firstState = first->state();
        const PosterState secondState = second->state();
        env.table->closePoster(1);
        // Poster 2 is closed last, so it is the first to come back.
        env.table->closePoster(2);
        QCOMPARE(env.table->openPosterCount(), 1);
        pressKey(&env.table->openPoster(0)->pictureView(), Qt::Key_T,
                 Qt::ControlModifier | Qt::ShiftModifier);
        QCOMPARE(env.table->openPosterCount(), 2);
        QCOMPARE(newest(env)->state(), secondState);
        QVERIFY(!newest(env)->isTranslucent());
        env.table->reopenClosed();
        PosterWindow *back = newest(env);
        QCOMPARE(back->state(), firstState);
        QCOMPARE(back->pictureView().picture().size(), QSize(40, 30));
        QCOMPARE(back->geometry().topLeft(), QPoint(321, 123));
        // The equal state alone would not show that the settings took effect, so the opacity and
        // stacking are also checked as the window system received them.
        QCOMPARE(env.windows.state(back).opacity, 100);
        QCOMPARE(env.windows.state(back).stacking, Stacking::Above);
        QVERIFY(!env.table->hasClosedPosters());
        // With nothing left to bring back, nothing happens.
        env.table->reopenClosed();
        QCOMPARE(env.table->openPosterCount(), 3);
        QVERIFY(env.prompts.messages.isEmpty());
    }

    // Ctrl+C: the picture as shown, and the file's address beside it.
    void copyPutsThePictureAndItsFile()
    {
        TestEnv env;
        env.start();
        PosterWindow *poster = env.table->openPoster(0);
        pressKey(&poster->pictureView(), Qt::Key_C, Qt::ControlModifier);
        const QMimeData *builtIn = QGuiApplication::clipboard()->mimeData();
        QVERIFY(builtIn->hasImage());
        // The picture shown at the start is built in and has no file, so there is no address to
        // offer.
        QVERIFY(!builtIn->hasUrls());
        const QString file = env.writePicture(QStringLiteral("c.png"), QSize(14, 9), "PNG", Qt::yellow);
        QVERIFY(poster->openChosenPicture(file));
        pressKey(&poster->pictureView(), Qt::Key_C, Qt::ControlModifier);
        const QMimeData *data = QGuiApplication::clipboard()->mimeData();
        const QImage copied = qvariant_cast<QImage>(data->imageData());
        QCOMPARE(copied.size(), QSize(14, 9));
        QCOMPARE(copied.pixelColor(3, 3), QColor(Qt::yellow));
        QCOMPARE(data->urls(), QList<QUrl>{QUrl::fromLocalFile(file)});
        // Pasted back, it is the file itself.
        env.table->paste();
        // Needs no wait, unlike a pasted picture: the poster takes the address on the clipboard,
        // and no file has to be written first.
        QCOMPARE(newest(env)->pictureFile(), file);
    }

    // Ctrl+C and Ctrl+S use the picture as the poster shows it: at its zoom,
    // turned and flipped.
    void copyTakesTheView_data()
    {
        QTest::addColumn<QList<int>>("keys");
        QTest::addColumn<QSize>("size");
        QTest::addColumn<QPoint>("redAt"); // where the picture's top left corner went
        QTest::newRow("as stored") << QList<int>{} << QSize(20, 10) << QPoint(0, 0);
        QTest::newRow("zoomed out") << QList<int>{Qt::Key_Minus} << QSize(18, 9) << QPoint(0, 0);
        QTest::newRow("zoomed in") << QList<int>{Qt::Key_Plus} << QSize(22, 11) << QPoint(0, 0);
        QTest::newRow("turned clockwise") << QList<int>{Qt::Key_2} << QSize(10, 20) << QPoint(9, 0);
        QTest::newRow("turned anticlockwise") << QList<int>{Qt::Key_1} << QSize(10, 20) << QPoint(0, 19);
        QTest::newRow("flipped left to right") << QList<int>{Qt::Key_3} << QSize(20, 10) << QPoint(19, 0);
        QTest::newRow("turned and zoomed out")
            << QList<int>{Qt::Key_2, Qt::Key_Minus} << QSize(9, 18) << QPoint(8, 0);
    }
    void copyTakesTheView()
    {
        QFETCH(QList<int>, keys);
        QFETCH(QSize, size);
        QFETCH(QPoint, redAt);
        TestEnv env;
        env.start();
        PosterWindow *poster = env.table->openPoster(0);
        QImage picture(20, 10, QImage::Format_RGB32);
        picture.fill(Qt::blue);
        // Large enough to stay red through the averaging and interpolation.
        for (int y = 0; y < 4; ++y) {
            for (int x = 0; x < 4; ++x)
                picture.setPixel(x, y, qRgb(255, 0, 0));
        }
        // PNG loses nothing, so the colours can be compared exactly after loading.
        const QString file = env.dir.filePath(QStringLiteral("v.png"));
        QVERIFY(picture.save(file));
        QVERIFY(poster->openChosenPicture(file));
        for (const int key : keys)
            pressKey(&poster->pictureView(), key, Qt::NoModifier);
        pressKey(&poster->pictureView(), Qt::Key_C, Qt::ControlModifier);
        const QImage copied = qvariant_cast<QImage>(QGuiApplication::clipboard()->mimeData()->imageData());
        QCOMPARE(copied.size(), size);
        QCOMPARE(QColor(copied.pixel(redAt)), QColor(Qt::red));
        // The corner opposite is the picture's blue.
        const QPoint opposite(size.width() - 1 - redAt.x(), size.height() - 1 - redAt.y());
        // For the clockwise row this is x = 10 - 1 - 9 = 0 and y = 20 - 1 - 0 = 19, the bottom
        // left corner.
        QCOMPARE(QColor(copied.pixel(opposite)), QColor(Qt::blue));
    }

    // Zoomed in so far that the copy would take gigabytes, the picture is
    // copied turned at its own size.
    void copyOfAFarZoomIsTheOwnSize()
    {
        TestEnv env;
        env.start();
        PosterWindow *poster = env.table->openPoster(0);
        const QString file =
            env.writePicture(QStringLiteral("big.png"), QSize(1100, 1000), "PNG", Qt::yellow);
        QVERIFY(poster->openChosenPicture(file));
        pressKey(&poster->pictureView(), Qt::Key_2, Qt::NoModifier);
        for (int step = 0; step < 10; ++step)
            pressKey(&poster->pictureView(), Qt::Key_Plus, Qt::NoModifier);
        // At 800 percent the turned picture would be 8000 by 8800, or 70.4 million pixels.
        QCOMPARE(poster->pictureView().zoomed().percent(), 800);
        pressKey(&poster->pictureView(), Qt::Key_C, Qt::ControlModifier);
        const QImage copied = qvariant_cast<QImage>(QGuiApplication::clipboard()->mimeData()->imageData());
        // The turn is kept and only the zoom is dropped: the stored 1100 by 1000 comes out as 1000
        // by 1100.
        QCOMPARE(copied.size(), QSize(1000, 1100));
    }

    // The name is what the user types and the filter is the index chosen in the dialog. An empty
    // "written" means that no file may be written. The expected format is the name Qt's reader
    // gives, hence "jpeg" for a .jpg file.
    void saveAs_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("filter");
        QTest::addColumn<bool>("exists");
        QTest::addColumn<bool>("replace");
        QTest::addColumn<QString>("written");
        QTest::addColumn<QByteArray>("format");
        QTest::newRow("a new PNG") << "out.png" << 0 << false << false << "out.png" << QByteArray("png");
        QTest::newRow("the suffix decides")
            << "out.bmp" << 0 << false << false << "out.bmp" << QByteArray("bmp");
        QTest::newRow("the filter gives the suffix")
            << "out" << 1 << false << false << "out.jpg" << QByteArray("jpeg");
        QTest::newRow("replaced when the user says so")
            << "out.png" << 0 << true << true << "out.png" << QByteArray("png");
        QTest::newRow("kept when the user says no") << "out.png" << 0 << true << false << "" << QByteArray();
    }
    void saveAs()
    {
        QFETCH(QString, name);
        QFETCH(int, filter);
        QFETCH(bool, exists);
        QFETCH(bool, replace);
        QFETCH(QString, written);
        QFETCH(QByteArray, format);
        TestEnv env;
        env.start();
        PosterWindow *poster = env.table->openPoster(0);
        QVERIFY(poster->openChosenPicture(env.writePicture(QStringLiteral("s.png"), QSize(10, 6), "PNG")));
        const QString folder = env.dir.filePath(QStringLiteral("saved"));
        QVERIFY(QDir().mkpath(folder));
        // When nothing is to be written, the target falls back to the typed name, so that the
        // older file there can be checked.
        const QString target = QDir(folder).filePath(written.isEmpty() ? name : written);
        if (exists)
            env.writeFile(QStringLiteral("saved/") + QFileInfo(target).fileName(), "older");
        // The answers are laid out before the key press, because the save command asks for them
        // while the key is being handled.
        env.prompts.nextSaveFile = ChosenSaveFile{QDir(folder).filePath(name), filter};
        env.prompts.answerYes = replace;
        pressKey(&poster->pictureView(), Qt::Key_S, Qt::ControlModifier);
        QCOMPARE(env.prompts.saveRequests.size(), 1);
        const SaveFileRequest &request = env.prompts.saveRequests[0];
        // The suggested name comes from the file the poster shows, and the first filter offered is
        // PNG, which is filter 0 in the rows.
        QCOMPARE(request.name, QStringLiteral("s.png"));
        QCOMPARE(request.filters[0].patterns, QStringList{QStringLiteral("*.png")});
        // The user is asked about replacing only when the target exists.
        QCOMPARE(env.prompts.questions.size(), exists ? 1 : 0);
        QVERIFY(env.prompts.messages.isEmpty());
        QImageReader reader(target);
        if (written.isEmpty()) {
            QFile old(target);
            QVERIFY(old.open(QIODevice::ReadOnly));
            QCOMPARE(old.readAll(), QByteArray("older"));
            return;
        }
        QCOMPARE(reader.format(), format);
        QCOMPARE(reader.size(), QSize(10, 6));
        // One file only: neither a leftover of the write nor a second file named "out" beside
        // "out.jpg".
        QCOMPARE(QDir(folder).entryList(QDir::Files).size(), 1);
    }

    void saveFailureIsSaid()
    {
        TestEnv env;
        env.start();
        PosterWindow *poster = env.table->openPoster(0);
        // The folder "missing" is never created, so the write has to fail.
        env.prompts.nextSaveFile = ChosenSaveFile{env.dir.filePath(QStringLiteral("missing/out.png")), 0};
        StderrCapture err;
        poster->savePictureAs();
        QVERIFY(err.text().contains(QLatin1String("missing/out.png")));
        QCOMPARE(env.prompts.messages.size(), 1);
        QVERIFY(env.prompts.messages[0].text.startsWith(text::pictureNotSaved(QString())));
        // Cancelled: nothing is asked or written.
        env.prompts.nextSaveFile.reset();
        poster->savePictureAs();
        // Still the one message from the failure before: cancelling is no error and adds none.
        QCOMPARE(env.prompts.messages.size(), 1);
    }

    // A capture: the dragged region becomes a poster placed exactly over it,
    // showing its pixels, which are saved as a file.
    void captureMakesAPosterOnTheRegion()
    {
        TestEnv env;
        env.start();
        env.table->capture();
        RegionCapture *capture = env.table->regionCapture();
        QVERIFY(capture);
        CaptureWindow *window = capture->windows().first();
        // The screen's picture is taken now, because the capture and its windows go away once the
        // region is chosen.
        const QImage screen = window->screen().picture;
        mouse(window, QEvent::MouseButtonPress, Qt::LeftButton, QPoint(40, 30));
        mouse(window, QEvent::MouseMove, Qt::NoButton, QPoint(100, 80));
        // The end point is not part of the region: from (40, 30) to (100, 80) gives 100 - 40 = 60
        // by 80 - 30 = 50 pixels.
        mouse(window, QEvent::MouseButtonRelease, Qt::LeftButton, QPoint(100, 80));
        QCOMPARE(env.table->openPosterCount(), 2);
        PosterWindow *poster = newest(env);
        QCOMPARE(poster->geometry().topLeft(), QPoint(40, 30));
        const QImage shown = poster->pictureView().picture();
        QCOMPARE(shown.size(), QSize(60, 50));
        // Pixel (5, 5) of the region is pixel (45, 35) of the screen, so a region cut from the
        // wrong place would show wherever the colours differ.
        QCOMPARE(shown.pixel(5, 5), screen.copy(40, 30, 60, 50).pixel(5, 5));
        QTRY_VERIFY(!poster->pictureFile().isEmpty());
        QVERIFY(QFileInfo(poster->pictureFile()).fileName().startsWith(QLatin1String("capture-")));
        // The capture is not removed within the release event but later, so the test waits for it.
        QTRY_VERIFY(!env.table->regionCapture());
    }

    void captureCancelledOrImpossible()
    {
        TestEnv env;
        env.start();
        env.table->capture();
        QVERIFY(env.table->regionCapture());
        pressKey(env.table->regionCapture()->windows().first(), Qt::Key_Escape, {});
        QCOMPARE(env.table->openPosterCount(), 1);
        QTRY_VERIFY(!env.table->regionCapture());

        // Declared before the environment that uses it, so it is destroyed after it.
        NoScreens noScreens;
        TestEnv other;
        other.start(&noScreens);
        StderrCapture err;
        other.table->capture();
        QVERIFY(err.text().contains(QLatin1String("no portal answers")));
        // No capture is left behind after the failure, and the reason from the window system
        // reaches both stderr and the message.
        QVERIFY(!other.table->regionCapture());
        QCOMPARE(other.prompts.messages.size(), 1);
        QCOMPARE(other.prompts.messages[0].text, text::captureFailed(QStringLiteral("no portal answers")));
        QCOMPARE(other.table->openPosterCount(), 1);
    }
};

// Supplies main with the application object that the windows and the clipboard need. The moc
// output is included after it because the class with Q_OBJECT is defined in a .cpp file.
QTEST_MAIN(PicturesInOutTest)
#include "tst_picturesinout.moc"
