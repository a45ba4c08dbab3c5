// What the open command asks the open dialog for: the folder it starts in
// (the last picture's, the pictures folder, home) and its filters, the last
// one naming every picture format the program reads.
#include "TestEnv.h"

#include "picture/PictureLoader.h"
#include "platform/MemoryLimits.h"
#include "resources/UiText.h"
#include "ui/OpenPictureRequest.h"

#include <QDir>
#include <QFile>
#include <QImageReader>
#include <QImageWriter>
#include <QScopeGuard>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

using namespace qv;

namespace
{

bool makeFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write("x") == 1;
}

} // namespace

class OpenDialogTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void startFolder_data();
    void startFolder();
    void startFolderOfThisUser_data();
    void startFolderOfThisUser();
    void filters();
    void patterns_data();
    void patterns();
    void everyListedFormatOpens_data();
    void everyListedFormatOpens();
    void openCommandStartsWhereTheLastPictureWas();
};

void OpenDialogTest::startFolder_data()
{
    QTest::addColumn<QString>("lastOpened"); // in the sandbox when it starts with "/"
    QTest::addColumn<QString>("pictures");   // what is at the pictures folder's path: folder, file, none
    QTest::addColumn<QString>("starts");     // photos, pictures or home
    const QString folder = QStringLiteral("folder"), file = QStringLiteral("file"),
                  none = QStringLiteral("none");
    const QString photos = QStringLiteral("photos"), pictures = QStringLiteral("pictures"),
                  home = QStringLiteral("home");
    QTest::newRow("the last picture's folder") << QStringLiteral("/photos/a.jpg") << folder << photos;
    QTest::newRow("the last picture's folder, no pictures folder")
        << QStringLiteral("/photos/a.jpg") << none << photos;
    QTest::newRow("the last picture gone, its folder there")
        << QStringLiteral("/photos/gone.jpg") << folder << photos;
    QTest::newRow("its folder gone") << QStringLiteral("/gone/a.jpg") << folder << pictures;
    QTest::newRow("a file where its folder was") << QStringLiteral("/notes/a.jpg") << folder << pictures;
    QTest::newRow("nothing opened yet") << QString() << folder << pictures;
    QTest::newRow("nothing opened yet, no pictures folder") << QString() << none << home;
    QTest::newRow("its folder gone, no pictures folder") << QStringLiteral("/gone/a.jpg") << none << home;
    QTest::newRow("a file where the pictures folder is") << QString() << file << home;
    // A relative name was relative to a working folder that may have changed.
    QTest::newRow("a relative name") << QStringLiteral("photos/a.jpg") << folder << pictures;
    QTest::newRow("a name from another system") << QStringLiteral("C:\\photos\\a.jpg") << folder << pictures;
}

void OpenDialogTest::startFolder()
{
    QFETCH(QString, lastOpened);
    QFETCH(QString, pictures);
    QFETCH(QString, starts);
    QTemporaryDir sandbox;
    QVERIFY(sandbox.isValid());
    const QDir root(sandbox.path());
    QVERIFY(root.mkpath(QStringLiteral("photos")) && root.mkpath(QStringLiteral("home")));
    QVERIFY(makeFile(root.filePath(QStringLiteral("photos/a.jpg"))));
    QVERIFY(makeFile(root.filePath(QStringLiteral("notes"))));
    const QString picturesFolder = root.filePath(QStringLiteral("Pictures"));
    if (pictures == QLatin1String("folder"))
        QVERIFY(root.mkpath(QStringLiteral("Pictures")));
    else if (pictures == QLatin1String("file"))
        QVERIFY(makeFile(picturesFolder));
    // From here, the relative name would refer to an existing folder.
    const QString working = QDir::currentPath();
    const auto back = qScopeGuard([&working] { QDir::setCurrent(working); });
    QVERIFY(QDir::setCurrent(sandbox.path()));

    const QString last = lastOpened.startsWith(QLatin1Char('/')) ? sandbox.path() + lastOpened : lastOpened;
    const QString expected = starts == QLatin1String("photos")     ? root.filePath(QStringLiteral("photos"))
                             : starts == QLatin1String("pictures") ? picturesFolder
                                                                   : root.filePath(QStringLiteral("home"));
    QCOMPARE(openDialogFolder(last, picturesFolder, root.filePath(QStringLiteral("home"))), expected);
}

// The user's pictures folder as the desktop names it (the XDG user folders),
// else Pictures in the home folder; the home folder when it is not there.
void OpenDialogTest::startFolderOfThisUser_data()
{
    QTest::addColumn<QString>("userDirs"); // the user-dirs.dirs file; empty: none
    QTest::addColumn<QString>("made");     // the folder made in the home folder; empty: none
    QTest::addColumn<QString>("starts");   // in the home folder; empty: the home folder itself
    QTest::newRow("Pictures") << QString() << QStringLiteral("Pictures") << QStringLiteral("Pictures");
    QTest::newRow("no Pictures") << QString() << QString() << QString();
    QTest::newRow("the desktop's name for it") << QStringLiteral("XDG_PICTURES_DIR=\"$HOME/Bilder\"\n")
                                               << QStringLiteral("Bilder") << QStringLiteral("Bilder");
    QTest::newRow("the desktop's name for it, not there")
        << QStringLiteral("XDG_PICTURES_DIR=\"$HOME/Bilder\"\n") << QStringLiteral("Pictures") << QString();
}

void OpenDialogTest::startFolderOfThisUser()
{
    QFETCH(QString, userDirs);
    QFETCH(QString, made);
    QFETCH(QString, starts);
    QTemporaryDir sandbox;
    QVERIFY(sandbox.isValid());
    const QDir root(sandbox.path());
    QVERIFY(root.mkpath(QStringLiteral("home")) && root.mkpath(QStringLiteral("config")));
    const QString home = root.filePath(QStringLiteral("home"));
    const QString config = root.filePath(QStringLiteral("config"));
    if (!made.isEmpty())
        QVERIFY(QDir(home).mkpath(made));
    if (!userDirs.isEmpty()) {
        QFile file(QDir(config).filePath(QStringLiteral("user-dirs.dirs")));
        QVERIFY(file.open(QIODevice::WriteOnly));
        QVERIFY(file.write(userDirs.toUtf8()) > 0);
    }
    const EnvironmentVariable homeVariable("HOME", home);
    const EnvironmentVariable configVariable("XDG_CONFIG_HOME", config);
    QCOMPARE(QDir::homePath(), home);
    QCOMPARE(openDialogFolder(QString()), starts.isEmpty() ? home : QDir(home).filePath(starts));
}

// The JPEG and bitmap filters as always, with the JPEG one selected, then
// one for every picture format the program reads.
void OpenDialogTest::filters()
{
    const OpenFileRequest request = openPictureRequest(QString());
    QCOMPARE(request.title, text::openDialogTitle());
    QCOMPARE(request.filters.size(), 3);
    QCOMPARE(request.filters[0].label, text::jpegFilter());
    QCOMPARE(request.filters[0].patterns, (QStringList{QStringLiteral("*.jpg"), QStringLiteral("*.jpeg"),
                                                       QStringLiteral("*.JPG"), QStringLiteral("*.JPEG")}));
    QCOMPARE(request.filters[1].label, text::bitmapFilter());
    QCOMPARE(request.filters[1].patterns, (QStringList{QStringLiteral("*.bmp"), QStringLiteral("*.BMP")}));
    QCOMPARE(request.selectedFilter, 0);

    const QStringList patterns = picturePatterns();
    QVERIFY(!patterns.isEmpty());
    QCOMPARE(request.filters[2].patterns, patterns);
    // Listed by the lower-case half of its patterns.
    QCOMPARE(request.filters[2].label, text::allPicturesFilter(patterns.mid(0, patterns.size() / 2)));
    QVERIFY2(request.filters[2].label.startsWith(QStringLiteral("すべての画像ファイル (*.")),
             qPrintable(request.filters[2].label));
}

// A format is listed when Qt's installed readers read it and the loader
// opens it; formats Qt reads but the loader refuses are not.
void OpenDialogTest::patterns_data()
{
    QTest::addColumn<QByteArray>("format");
    QTest::addColumn<bool>("loaderOpens");
    for (const char *format : {"jpeg", "jpg", "png", "gif", "bmp", "tif", "tiff", "webp", "ico", "cur",
                               "icns", "pbm", "pgm", "ppm", "wbmp", "xpm"})
        QTest::newRow(format) << QByteArray(format) << true;
    for (const char *format : {"xbm", "tga", "mng", "svg", "svgz", "heic"})
        QTest::newRow(format) << QByteArray(format) << false;
}

void OpenDialogTest::patterns()
{
    QFETCH(QByteArray, format);
    QFETCH(bool, loaderOpens);
    const bool qtReads = QImageReader::supportedImageFormats().contains(format);
    const QStringList patterns = picturePatterns();
    const QString lower = QStringLiteral("*.") + QString::fromLatin1(format);
    const QString upper = lower.toUpper();
    QCOMPARE(patterns.contains(lower), loaderOpens && qtReads);
    QCOMPARE(patterns.contains(upper), loaderOpens && qtReads);
    QCOMPARE(patterns.count(lower), patterns.contains(lower) ? 1 : 0);
    QCOMPARE(readablePictureFormats().contains(format), loaderOpens && qtReads);
}

void OpenDialogTest::everyListedFormatOpens_data()
{
    QTest::addColumn<QString>("extension");
    for (const QString &pattern : picturePatterns()) {
        const QString extension = pattern.mid(2);
        if (QImageWriter::supportedImageFormats().contains(extension.toLower().toLatin1()))
            QTest::newRow(qPrintable(extension)) << extension;
    }
}

// A picture that Qt writes in a listed format opens, whatever the case of
// its name.
void OpenDialogTest::everyListedFormatOpens()
{
    QFETCH(QString, extension);
    TestEnv env;
    QImage image(16, 16, QImage::Format_RGB32); // square, as icon formats require
    image.fill(QColor(40, 90, 200));
    const QString path = env.dir.filePath(QStringLiteral("picture.") + extension);
    QImageWriter writer(path, extension.toLower().toLatin1());
    QVERIFY2(writer.write(image), qPrintable(writer.errorString()));
    const LoadedPicture loaded = loadPicture(path, PictureLimits{memoryBudgetOfThisMachine()});
    QCOMPARE(int(loaded.refusal), int(PictureRefusal::None));
    QCOMPARE(loaded.image.size(), QSize(16, 16));
}

// The open command asks the dialog to start in the folder of the picture
// opened last, which a picture opened through it becomes.
void OpenDialogTest::openCommandStartsWhereTheLastPictureWas()
{
    TestEnv env;
    const QDir root(env.dir.path());
    for (const char *folder : {"older", "newer", "third"})
        QVERIFY(root.mkpath(QLatin1String(folder)));
    env.seed({QStringLiteral("Recent/1=") + root.filePath(QStringLiteral("older/a.jpg")),
              QStringLiteral("Recent/2=") + root.filePath(QStringLiteral("newer/b.jpg"))});
    PosterWindow *poster = env.start().openPoster(0);
    env.prompts.nextFile = env.writePicture(QStringLiteral("third/c.jpg"), QSize(30, 20));
    poster->runCommand(MenuItem::Open);
    QCOMPARE(env.prompts.messages.size(), 0);
    QCOMPARE(poster->pictureView().picture().size(), QSize(30, 20));
    env.prompts.nextFile.reset();
    poster->runCommand(MenuItem::Open);

    QCOMPARE(env.prompts.fileRequests.size(), 2);
    QCOMPARE(env.prompts.fileRequests[0].folder, root.filePath(QStringLiteral("newer")));
    QCOMPARE(env.prompts.fileRequests[1].folder, root.filePath(QStringLiteral("third")));
    const OpenFileRequest expected = openPictureRequest(QString());
    QCOMPARE(env.prompts.fileRequests[0].filters.size(), expected.filters.size());
    QCOMPARE(env.prompts.fileRequests[0].filters.last().label, expected.filters.last().label);
}

QTEST_MAIN(OpenDialogTest)
#include "tst_opendialog.moc"
