// The program's own pictures: the names it gives them, which of them a quit
// removes, and how they are written to their folder (completely, synced,
// readable by the user only, off the calling thread).
#include "TestEnv.h"

#include "core/OwnPictures.h"
#include "picture/PictureFolder.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImageReader>
#include <QSignalSpy>
#include <QTest>

#include <sys/stat.h>

using namespace qv;
using ownpictures::Origin;

namespace
{
// The accepted names in names_data() spell this tag out in their text, so a change here must be
// made there too.
const QString Tag = QStringLiteral("5f3a9c01");
// Gives the part 20270115-143002-123 in file names: date, time to the second, then three digits of
// milliseconds. It is local time, and givenNamesAreOwn() expects the same clock digits back, so
// fileName() must not shift it to another time zone.
const QDateTime When(QDate(2027, 1, 15), QTime(14, 30, 2, 123));

// RGB32 has no alpha channel, and writesNewFolderAndFile() converts what it reads back to this
// same format before comparing.
QImage colouredPicture(QSize size, QColor colour)
{
    QImage picture(size, QImage::Format_RGB32);
    picture.fill(colour);
    return picture;
}

// Encodes in memory, including text set on the image, which is how
// keepsPngAsItCameAndNamesEachApart() gets bytes it can recognise later.
QByteArray pngOf(const QImage &picture)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    picture.save(&buffer, "PNG");
    return bytes;
}

// The mask keeps the permission bits and drops the file type, so a private folder gives 0700. A
// path that cannot be read gives -1, which equals no expected mode, so a missing file fails the
// comparison.
int modeOf(const QString &path)
{
    struct stat info;
    return ::stat(QFile::encodeName(path).constData(), &info) == 0 ? int(info.st_mode & 07777) : -1;
}

// Writes through the folder and waits for the outcome on the event loop.
PictureFolder::Written writeAndWait(PictureFolder &folder, const QImage &picture, const QByteArray &png = {},
                                    Origin origin = Origin::Paste)
{
    // Ends with this function, so an outcome that arrives after the wait has given up does not
    // reach the lambda, whose captured variable is gone by then.
    QObject context;
    std::optional<PictureFolder::Written> outcome;
    folder.write(picture, png, origin, &context, [&](const PictureFolder::Written &w) { outcome = w; });
    // The wait has to run the event loop, because the outcome is delivered there. After 10 s the
    // caller gets an empty path and an error text that contains neither "pictures" nor "share", so
    // failureIsSaid() cannot pass on a timeout.
    if (!QTest::qWaitFor([&] { return outcome.has_value(); }, 10000))
        return {QString(), QStringLiteral("no outcome")};
    return *outcome;
}
} // namespace

// The slots up to removedAtQuit() work on strings alone and touch no disk. The later ones write
// real files, each in a temporary folder of its own, so they do not depend on each other's
// results.
class OwnPicturesTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Apart from holiday.png, each refused name differs from the accepted paste name in one part,
    // so a failing row points to the part of the check that is too loose.
    void names_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("own");
        QTest::newRow("paste") << "paste-20270115-143002-123-5f3a9c01.png" << true;
        QTest::newRow("capture") << "capture-20270115-143002-123-5f3a9c01.png" << true;
        // The attempt number stands between the tag and the suffix, and a first attempt carries
        // none.
        QTest::newRow("second attempt") << "paste-20270115-143002-123-5f3a9c01-2.png" << true;
        QTest::newRow("copy being written") << "paste-20270115-143002-123-5f3a9c01.png.part" << true;
        // The shape is right, with eight hexadecimal digits for the tag. Only the comparison with
        // this store's tag can refuse it.
        QTest::newRow("another store's") << "paste-20270115-143002-123-00000000.png" << false;
        QTest::newRow("the user's own file") << "holiday.png" << false;
        QTest::newRow("renamed by the user") << "paste-20270115-143002-123-5f3a9c01 (copy).png" << false;
        QTest::newRow("another suffix") << "paste-20270115-143002-123-5f3a9c01.jpg" << false;
        QTest::newRow("short time") << "paste-20270115-1430-123-5f3a9c01.png" << false;
        // The same hexadecimal value as the tag, but the comparison must respect case.
        QTest::newRow("upper-case tag") << "paste-20270115-143002-123-5F3A9C01.png" << false;
        QTest::newRow("attempt zero") << "paste-20270115-143002-123-5f3a9c01-0.png" << false;
        // isOwnName() takes a bare file name, so a path is refused even when its last part would
        // be accepted.
        QTest::newRow("a folder before it") << "x/paste-20270115-143002-123-5f3a9c01.png" << false;
    }
    void names()
    {
        QFETCH(QString, name);
        QFETCH(bool, own);
        QCOMPARE(ownpictures::isOwnName(name, Tag), own);
    }

    void givenNamesAreOwn()
    {
        const QString first = ownpictures::fileName(Origin::Capture, When, Tag);
        QCOMPARE(first, QStringLiteral("capture-20270115-143002-123-5f3a9c01.png"));
        // The attempt number 3 becomes "-3" before the suffix, while the call above, without a
        // number, adds nothing.
        QCOMPARE(ownpictures::fileName(Origin::Paste, When, Tag, 3),
                 QStringLiteral("paste-20270115-143002-123-5f3a9c01-3.png"));
        QVERIFY(ownpictures::isOwnName(ownpictures::partName(first), Tag));
        // Each store has its own tag, the same in every run.
        const QString tag = ownpictures::storeTag(QStringLiteral("/home/u/.config/Quillmere Veilpane.ini"));
        QCOMPARE(tag.size(), 8);
        // The "/./" is dropped before the tag is derived. Otherwise one store reached through two
        // spellings would not recognise its own pictures.
        QCOMPARE(ownpictures::storeTag(QStringLiteral("/home/u/.config/./Quillmere Veilpane.ini")), tag);
        QVERIFY(ownpictures::storeTag(QStringLiteral("/home/v/.config/Quillmere Veilpane.ini")) != tag);
        QVERIFY(ownpictures::isOwnName(ownpictures::fileName(Origin::Paste, When, tag), tag));
    }

    // "entries" holds bare names as a folder listing gives them, "named" holds full paths still
    // referred to, and "removed" holds bare names again.
    void removedAtQuit_data()
    {
        QTest::addColumn<QStringList>("entries");
        QTest::addColumn<QStringList>("named");
        QTest::addColumn<QStringList>("removed");
        const QString a = QStringLiteral("paste-20270115-143002-123-5f3a9c01.png");
        const QString b = QStringLiteral("capture-20270115-143003-000-5f3a9c01.png");
        const QString other = QStringLiteral("paste-20270115-143002-123-00000000.png");
        const QString in = QStringLiteral("/data/pictures/");
        // The result keeps the order of the entries: a starts with "paste" and b with "capture",
        // so a sorted list would come out as b, a and fail.
        QTest::newRow("nothing names them") << QStringList{a, b} << QStringList{} << QStringList{a, b};
        QTest::newRow("one named") << QStringList{a, b} << QStringList{in + a} << QStringList{b};
        QTest::newRow("named through another spelling")
            << QStringList{a} << QStringList{QStringLiteral("/data//pictures/./") + a} << QStringList{};
        QTest::newRow("same name in another folder")
            << QStringList{a} << QStringList{QStringLiteral("/elsewhere/") + a} << QStringList{a};
        QTest::newRow("the user's and another store's stay")
            << QStringList{QStringLiteral("holiday.png"), other, a} << QStringList{} << QStringList{a};
        // The path in use is that of the finished picture, not of its .part copy, so the copy
        // still counts as unnamed and goes.
        QTest::newRow("a copy a killed write left")
            << QStringList{ownpictures::partName(a)} << QStringList{in + a}
            << QStringList{ownpictures::partName(a)};
        QTest::newRow("empty names name nothing")
            << QStringList{a} << QStringList{QString()} << QStringList{a};
    }
    void removedAtQuit()
    {
        QFETCH(QStringList, entries);
        QFETCH(QStringList, named);
        QFETCH(QStringList, removed);
        QCOMPARE(ownpictures::unnamedOwnFiles(QStringLiteral("/data/pictures"), entries, named, Tag),
                 removed);
    }

    // For a new user the folders are created, private to the user, and the
    // picture is a complete PNG file, also private to the user.
    void writesNewFolderAndFile()
    {
        QTemporaryDir dir;
        // None of the three levels exists yet, so the first write has to create them all.
        const QString folderPath = dir.filePath(QStringLiteral("share/quillmere-veilpane/pictures"));
        PictureFolder folder(folderPath, dir.filePath(QStringLiteral("store.ini")));
        const QImage picture = colouredPicture(QSize(40, 30), QColor(10, 200, 30));
        const PictureFolder::Written written = writeAndWait(folder, picture);
        QVERIFY2(written.ok(), qPrintable(written.error));
        QCOMPARE(QFileInfo(written.path).absolutePath(), folderPath);
        // The tag comes from the store path given to the constructor, not from the folder the
        // pictures go to.
        QVERIFY(ownpictures::isOwnName(QFileInfo(written.path).fileName(),
                                       ownpictures::storeTag(dir.filePath(QStringLiteral("store.ini")))));
        QCOMPARE(modeOf(folderPath), 0700);
        // The folder above must be private as well, not just the last one created.
        QCOMPARE(modeOf(dir.filePath(QStringLiteral("share/quillmere-veilpane"))), 0700);
        QCOMPARE(modeOf(written.path), 0600);
        QImageReader reader(written.path);
        QCOMPARE(reader.format(), QByteArray("png"));
        // PNG loses nothing, so the pixels must match exactly. The conversion is needed because
        // images in different formats do not compare equal.
        QCOMPARE(reader.read().convertToFormat(QImage::Format_RGB32), picture);
        // Nothing else is left there.
        QCOMPARE(QDir(folderPath).entryList(QDir::Files | QDir::Hidden).size(), 1);
    }

    // A PNG file that arrived as such keeps its bytes; two pictures written at
    // the same time get different names.
    void keepsPngAsItCameAndNamesEachApart()
    {
        QTemporaryDir dir;
        PictureFolder folder(dir.filePath(QStringLiteral("pictures")), dir.filePath(QStringLiteral("s.ini")));
        const QImage picture = colouredPicture(QSize(8, 8), Qt::red);
        // A comment that `picture` itself does not contain: encoding the picture
        // again would lose it.
        QImage commented = picture;
        commented.setText(QStringLiteral("Comment"), QStringLiteral("as it came"));
        const QByteArray png = pngOf(commented);
        QObject context;
        QStringList paths;
        // All four writes are requested before the event loop runs again, so they can fall within
        // the same millisecond, where the time alone would not tell their names apart.
        for (int i = 0; i < 4; ++i)
            folder.write(picture, png, Origin::Paste, &context,
                         [&](const PictureFolder::Written &w) { paths << w.path; });
        QVERIFY(folder.isWriting());
        QTRY_COMPARE(paths.size(), 4);
        QVERIFY(!folder.isWriting());
        // Equal names collapse in the set, as would the empty paths of two failed writes, and
        // leave fewer than 4.
        QCOMPARE(QSet<QString>(paths.begin(), paths.end()).size(), 4);
        QFile file(paths.first());
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), png);
    }

    // The quit waits for writes in progress, and their results are available
    // at once; a context destroyed meanwhile is not notified.
    void finishWritesRunsWhatIsLeft()
    {
        QTemporaryDir dir;
        PictureFolder folder(dir.filePath(QStringLiteral("pictures")), dir.filePath(QStringLiteral("s.ini")));
        QObject context;
        auto gone = std::make_unique<QObject>();
        QString path;
        int heardByGone = 0;
        // No PNG bytes are given, so this large picture must be encoded first, which makes it
        // likely that the write is still going on when finishWrites() is called.
        folder.write(colouredPicture(QSize(1200, 900), Qt::blue), {}, Origin::Capture, &context,
                     [&](const PictureFolder::Written &w) { path = w.path; });
        folder.write(colouredPicture(QSize(10, 10), Qt::blue), {}, Origin::Capture, gone.get(),
                     [&](const PictureFolder::Written &) { ++heardByGone; });
        // No event loop has run since the write was requested, so its outcome is still undelivered
        // when the context goes.
        gone.reset();
        // Must run the callback itself before it returns: the path is checked below without any
        // events having been processed.
        folder.finishWrites();
        QVERIFY(!folder.isWriting());
        QVERIFY(QFile::exists(path));
        QVERIFY(QFileInfo(path).fileName().startsWith(QLatin1String("capture-")));
        // Lets a notification that was still queued arrive; without this, a count of 0 would prove
        // little.
        QCoreApplication::processEvents();
        QCOMPARE(heardByGone, 0);
    }

    // A folder that cannot be created because a file is in the way: the
    // outcome reports why, and names no file.
    void failureIsSaid_data()
    {
        QTest::addColumn<QString>("blocker");
        QTest::newRow("a file where the folder goes") << "pictures";
        QTest::newRow("a file where a folder above goes") << "share";
    }
    void failureIsSaid()
    {
        QFETCH(QString, blocker);
        QTemporaryDir dir;
        QFile file(dir.filePath(blocker));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.close();
        // For "share" the picture folder lies one level below the blocking file, so creating the
        // parent fails; for "pictures" the file has the folder's own name.
        const QString folderPath = blocker == QLatin1String("share")
                                       ? dir.filePath(QStringLiteral("share/pictures"))
                                       : dir.filePath(QStringLiteral("pictures"));
        PictureFolder folder(folderPath, dir.filePath(QStringLiteral("s.ini")));
        const PictureFolder::Written written = writeAndWait(folder, colouredPicture(QSize(4, 4), Qt::green));
        QVERIFY(!written.ok());
        QVERIFY(written.path.isEmpty());
        QVERIFY2(written.error.contains(blocker), qPrintable(written.error));
    }

    void existingFolderBecomesTheUsersAlone()
    {
        QTemporaryDir dir;
        const QString folderPath = dir.filePath(QStringLiteral("pictures"));
        QVERIFY(QDir().mkpath(folderPath));
        // The mode mkpath() gives depends on the umask. With a umask of 077 the folder would
        // already be 0700 and the test would show nothing.
        QVERIFY(::chmod(QFile::encodeName(folderPath).constData(), 0755) == 0);
        PictureFolder folder(folderPath, dir.filePath(QStringLiteral("s.ini")));
        QVERIFY(writeAndWait(folder, colouredPicture(QSize(4, 4), Qt::green)).ok());
        QCOMPARE(modeOf(folderPath), 0700);
    }

    // Only this store's own pictures that nothing refers to are removed; the
    // user's files, other stores' pictures, folders and links are kept.
    void removesOnlyUnnamedOwnFiles()
    {
        QTemporaryDir dir;
        const QString folderPath = dir.filePath(QStringLiteral("pictures"));
        const QString store = dir.filePath(QStringLiteral("s.ini"));
        PictureFolder folder(folderPath, store);
        const PictureFolder::Written kept = writeAndWait(folder, colouredPicture(QSize(4, 4), Qt::green));
        const PictureFolder::Written unnamed = writeAndWait(folder, colouredPicture(QSize(4, 4), Qt::red));
        QVERIFY(kept.ok() && unnamed.ok());
        const QString tag = ownpictures::storeTag(store);
        const QDir pictures(folderPath);
        // A failed QVERIFY in here leaves only the lambda. The test is marked as failed but
        // carries on.
        const auto touch = [&](const QString &name) {
            QFile f(pictures.filePath(name));
            QVERIFY(f.open(QIODevice::WriteOnly));
        };
        touch(QStringLiteral("holiday.png"));
        touch(ownpictures::fileName(Origin::Paste, When, QStringLiteral("00000000")));
        const QString part = ownpictures::partName(ownpictures::fileName(Origin::Paste, When, tag));
        touch(part);
        // Attempts 2 and 3 give the folder and the link valid own names that differ from the .part
        // file's, so only their kind can save them from removal.
        const QString aFolder = ownpictures::fileName(Origin::Paste, When, tag, 2);
        QVERIFY(pictures.mkdir(aFolder));
        const QString aLink = ownpictures::fileName(Origin::Paste, When, tag, 3);
        QVERIFY(QFile::link(dir.filePath(QStringLiteral("s.ini")), pictures.filePath(aLink)));

        // Named through a link to the folder.
        const QString linkToFolder = dir.filePath(QStringLiteral("linked"));
        QVERIFY(QFile::link(folderPath, linkToFolder));
        // The same file as kept.path, spelled through the link. Comparing the text of the paths
        // would miss it and delete a picture still in use.
        const QString namedPath = QDir(linkToFolder).filePath(QFileInfo(kept.path).fileName());
        // The second path leads nowhere and must not disturb the comparison with the first.
        QStringList removed = folder.removeUnnamed({namedPath, QStringLiteral("/nowhere/x.png")});
        removed.sort();
        QStringList expected{QFileInfo(unnamed.path).fileName(), part};
        expected.sort();
        QCOMPARE(removed, expected);
        QVERIFY(QFile::exists(kept.path));
        QVERIFY(!QFile::exists(unnamed.path));
        // exists() follows links and is false when the target is missing, which holds for aLink as
        // this test creates no s.ini. isSymLink() looks at the link itself.
        for (const QString &name :
             {QStringLiteral("holiday.png"),
              ownpictures::fileName(Origin::Paste, When, QStringLiteral("00000000")), aFolder, aLink})
            QVERIFY2(QFileInfo::exists(pictures.filePath(name)) ||
                         QFileInfo(pictures.filePath(name)).isSymLink(),
                     qPrintable(name));
        // A missing folder removes nothing.
        PictureFolder missing(dir.filePath(QStringLiteral("none")), store);
        QVERIFY(missing.removeUnnamed({}).isEmpty());
    }
};

// Creates the application object before running the slots; the waits for outcomes need its event
// loop.
QTEST_MAIN(OwnPicturesTest)
#include "tst_ownpictures.moc"
