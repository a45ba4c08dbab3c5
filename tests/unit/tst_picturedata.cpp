// Pictures in and out as data: what a paste reads from the clipboard's data
// and what the save-as command writes.
#include "TestEnv.h"

#include "picture/ClipboardPicture.h"
#include "picture/PictureExport.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImageReader>
#include <QMimeData>
#include <QTest>
#include <QUrl>

#include <sys/stat.h>

using namespace qv;
using Kind = ClipboardPicture::Kind;

namespace
{
constexpr qint64 MB = 1024 * 1024;

// QImage's constructor leaves the pixels uninitialised, so the fill is what makes the content the
// same on each run. RGB32 has no alpha; tests about transparency pass an ARGB format.
QImage filled(QSize size, QColor colour, QImage::Format format = QImage::Format_RGB32)
{
    QImage picture(size, format);
    picture.fill(colour);
    return picture;
}

QByteArray encoded(const QImage &picture, const char *format)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    // The format has to be named here, because a buffer has no file suffix for Qt to choose a
    // writer from.
    picture.save(&buffer, format);
    return bytes;
}

// Sets the memory limit alone and leaves the other fields at their defaults. 512 MB is far above
// the 30 x 20 pictures used here, so memory matters only in a test that lowers it.
PictureLimits limits(qint64 memoryBytes = 512 * MB)
{
    PictureLimits l;
    l.memoryBytes = memoryBytes;
    return l;
}

// Turns the kind into text, so that the data rows can hold it as a plain string and a failed
// comparison prints a readable word.
QString kindName(Kind kind)
{
    switch (kind) {
    case Kind::Files:
        return QStringLiteral("files");
    case Kind::Picture:
        return QStringLiteral("picture");
    case Kind::Refused:
        return QStringLiteral("refused");
    // Leaves the switch for the return below it, which also gives a result for a value outside the
    // enumeration.
    case Kind::Nothing:
        break;
    }
    return QStringLiteral("nothing");
}
} // namespace

// Checks pictures entering through readClipboardPicture() and leaving through exportPicture(). Qt
// Test runs each slot once per row of the slot with the same name plus "_data", or once if there
// is none, and each run builds its own clipboard data and temporary folder, so no state passes
// between rows. The input tests compare the kind, the type it was read from and the decoded image;
// the output tests read the written file back with Qt's own reader.
class PictureDataTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // What the clipboard's owner offers: each MIME type with its bytes (for
    // text/uri-list, names of files created in the test's folder), and what a
    // paste gets from it.
    void clipboard_data()
    {
        QTest::addColumn<QStringList>("types");
        QTest::addColumn<QList<QByteArray>>("contents");
        QTest::addColumn<QString>("kind");
        // Compared only for rows of kind "picture" or "refused"; the empty string in the other
        // rows is not checked.
        QTest::addColumn<QString>("readFrom");
        // Whether the result must also carry PNG bytes beside the decoded image.
        QTest::addColumn<bool>("keptAsItCame");

        const QImage red = filled(QSize(30, 20), Qt::red);
        const QByteArray png = encoded(red, "PNG");
        const QByteArray jpeg = encoded(red, "JPEG");
        const QByteArray bmp = encoded(red, "BMP");
        QTest::newRow("PNG") << QStringList{"image/png"} << QList<QByteArray>{png} << "picture" << "image/png"
                             << true;
        QTest::newRow("JPEG") << QStringList{"image/jpeg"} << QList<QByteArray>{jpeg} << "picture"
                              << "image/jpeg" << false;
        QTest::newRow("BMP") << QStringList{"image/bmp"} << QList<QByteArray>{bmp} << "picture" << "image/bmp"
                             << false;
        // The order of the offered types does not decide: PNG wins although the BMP is listed
        // first.
        QTest::newRow("PNG before the owner's first")
            << QStringList{"image/bmp", "image/png"} << QList<QByteArray>{bmp, png} << "picture"
            << "image/png" << true;
        // The PNG bytes decode under the JPEG name, but they are not expected back as PNG, since
        // the type they were read from is image/jpeg.
        QTest::newRow("type named wrongly: the content decides")
            << QStringList{"image/jpeg"} << QList<QByteArray>{png} << "picture" << "image/jpeg" << false;
        // A type offered without bytes is passed over and does not count as a refusal.
        QTest::newRow("an empty PNG, then a BMP")
            << QStringList{"image/png", "image/bmp"} << QList<QByteArray>{QByteArray(), bmp} << "picture"
            << "image/bmp" << false;
        // A PNG's end chunk takes 12 bytes, so losing 20 also damages the chunk before it. The
        // start is still recognisably a PNG, hence "refused"; the row with bytes that are no
        // picture expects "nothing".
        QTest::newRow("a PNG cut short")
            << QStringList{"image/png"} << QList<QByteArray>{png.left(png.size() - 20)} << "refused"
            << "image/png" << false;
        // A refusal is not final: a later type that decodes still wins. The first 60 bytes hold
        // the signature and the header chunk (8 + 25 bytes), so the cut comes after the size is
        // known.
        QTest::newRow("a cut PNG, then a whole JPEG")
            << QStringList{"image/png", "image/jpeg"} << QList<QByteArray>{png.left(60), jpeg} << "picture"
            << "image/jpeg" << false;
        QTest::newRow("text only") << QStringList{"text/plain"} << QList<QByteArray>{"a note"} << "nothing"
                                   << "" << false;
        QTest::newRow("bytes that are no picture")
            << QStringList{"image/png"} << QList<QByteArray>{"not a picture"} << "nothing" << "" << false;
        QTest::newRow("empty") << QStringList{} << QList<QByteArray>{} << "nothing" << "" << false;
        QTest::newRow("copied pictures")
            << QStringList{"text/uri-list"} << QList<QByteArray>{"a.png b.jpg"} << "files" << "" << false;
        QTest::newRow("copied files come before picture data")
            << QStringList{"text/uri-list", "image/png"} << QList<QByteArray>{"a.png", png} << "files" << ""
            << false;
        // One file exists but is text, the other does not exist. Neither may appear in the list of
        // files, and the picture data is used instead.
        QTest::newRow("copied files that are no pictures, and picture data")
            << QStringList{"text/uri-list", "image/png"} << QList<QByteArray>{"notes.txt missing.png", png}
            << "picture" << "image/png" << true;
        // empty.png has a picture's suffix but no bytes, so the name alone must not make it count.
        QTest::newRow("copied files that are no pictures")
            << QStringList{"text/uri-list"} << QList<QByteArray>{"notes.txt empty.png"} << "nothing" << ""
            << false;
    }
    // Creates the files the rows can name, builds the clipboard data from the two parallel lists,
    // and compares the result. missing.png is deliberately not created.
    void clipboard()
    {
        QFETCH(QStringList, types);
        QFETCH(QList<QByteArray>, contents);
        QFETCH(QString, kind);
        QFETCH(QString, readFrom);
        QFETCH(bool, keptAsItCame);

        QTemporaryDir dir;
        const QImage red = filled(QSize(30, 20), Qt::red);
        red.save(dir.filePath(QStringLiteral("a.png")), "PNG");
        red.save(dir.filePath(QStringLiteral("b.jpg")), "JPEG");
        // Opening the temporary QFile for writing creates an empty file, which is closed when the
        // statement ends.
        QFile(dir.filePath(QStringLiteral("empty.png"))).open(QIODevice::WriteOnly);
        QFile notes(dir.filePath(QStringLiteral("notes.txt")));
        QVERIFY(notes.open(QIODevice::WriteOnly));
        notes.write("a note");
        notes.close();

        QMimeData data;
        QStringList expectedFiles;
        for (qsizetype i = 0; i < types.size(); ++i) {
            // For this type the contents are names separated by spaces, which have to become URLs
            // of the temporary folder; its path is not known when the rows are made.
            if (types[i] == QLatin1String("text/uri-list")) {
                QList<QUrl> urls;
                for (const QByteArray &name : contents[i].split(' ')) {
                    const QString path = dir.filePath(QString::fromUtf8(name));
                    urls << QUrl::fromLocalFile(path);
                    // Only these two are readable pictures, so the other names are offered but not
                    // expected back.
                    if (name == "a.png" || name == "b.jpg")
                        expectedFiles << path;
                }
                data.setUrls(urls);
            } else {
                data.setData(types[i], contents[i]);
            }
        }
        const ClipboardPicture found = readClipboardPicture(&data, limits());
        QCOMPARE(kindName(found.kind), kind);
        // Checked for every kind: a row that ends in a picture or in nothing must report no files.
        QCOMPARE(found.files, expectedFiles);
        if (kind == QLatin1String("picture") || kind == QLatin1String("refused"))
            QCOMPARE(found.format, readFrom);
        if (kind == QLatin1String("picture")) {
            QCOMPARE(found.picture.image.size(), QSize(30, 20));
            QCOMPARE(found.picture.image.format(), QImage::Format_RGB32);
            // JPEG is lossy, so red may come back slightly below 255.
            QCOMPARE(QColor(found.picture.image.pixel(5, 5)).red() > 240, true);
        }
        QCOMPARE(!found.png.isEmpty(), keptAsItCame);
    }

    // A picture that another Qt program put there in Qt's own image format.
    void qtPicture()
    {
        QMimeData data;
        // An alpha of 128 makes the picture translucent, so the result must be in the
        // premultiplied format with alpha, not in RGB32.
        data.setImageData(filled(QSize(7, 5), QColor(0, 0, 255, 128), QImage::Format_ARGB32));
        const ClipboardPicture found = readClipboardPicture(&data, limits());
        QCOMPARE(kindName(found.kind), QStringLiteral("picture"));
        QCOMPARE(found.format, QStringLiteral("application/x-qt-image"));
        QCOMPARE(found.picture.image.format(), QImage::Format_ARGB32_Premultiplied);
        QCOMPARE(found.picture.image.size(), QSize(7, 5));
        // The owner offered no encoded bytes, so there are none to hand on.
        QVERIFY(found.png.isEmpty());
        QCOMPARE(kindName(readClipboardPicture(nullptr, limits()).kind), QStringLiteral("nothing"));
    }

    // A picture beyond the memory the posters may use, or beyond a window,
    // is refused before it is decoded, whatever form it comes in.
    void limitsApply_data()
    {
        QTest::addColumn<bool>("asPng");
        QTest::addColumn<int>("maxSide");
        QTest::addColumn<int>("refusal");
        QTest::newRow("PNG beyond the memory") << true << 32767 << int(PictureRefusal::TooLarge);
        QTest::newRow("Qt's picture beyond the memory") << false << 32767 << int(PictureRefusal::TooLarge);
        QTest::newRow("PNG beyond a window") << true << 1000 << int(PictureRefusal::BeyondWindow);
        QTest::newRow("Qt's picture beyond a window") << false << 1000 << int(PictureRefusal::BeyondWindow);
    }
    // The picture needs 1500 x 1000 x 4 = 6,000,000 bytes. In the memory rows the limit is 2 MB
    // (2,097,152 bytes) and the side of 32767 is ample; in the window rows 512 MB is ample and the
    // width of 1500 exceeds 1000. Each row thus breaks one limit only, which makes the expected
    // refusal unambiguous.
    void limitsApply()
    {
        QFETCH(bool, asPng);
        QFETCH(int, maxSide);
        QFETCH(int, refusal);
        const QImage big = filled(QSize(1500, 1000), Qt::gray);
        QMimeData data;
        if (asPng)
            data.setData(QStringLiteral("image/png"), encoded(big, "PNG"));
        else
            data.setImageData(big);
        PictureLimits small = limits(maxSide == 32767 ? 2 * MB : 512 * MB);
        small.maxSide = maxSide;
        const ClipboardPicture found = readClipboardPicture(&data, small);
        QCOMPARE(kindName(found.kind), QStringLiteral("refused"));
        QCOMPARE(int(found.picture.refusal), refusal);
        QVERIFY(found.picture.image.isNull());
    }

    // Every format the save-as command offers writes a file that reads back
    // as the picture, under the name chosen, replacing a file there.
    void exports_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("format");
        QTest::addColumn<bool>("keepsAlpha");
        QTest::newRow("PNG") << "out.png" << QByteArray("png") << true;
        // The capital suffix checks that the format is found whatever the case of the name.
        QTest::newRow("JPEG") << "out.JPG" << QByteArray("jpeg") << false;
        QTest::newRow("JPEG, long suffix") << "out.jpeg" << QByteArray("jpeg") << false;
        QTest::newRow("BMP") << "out.bmp" << QByteArray("bmp") << false;
        QTest::newRow("WebP") << "out.webp" << QByteArray("webp") << true;
    }
    void exports()
    {
        QFETCH(QString, name);
        QFETCH(QByteArray, format);
        QFETCH(bool, keepsAlpha);
        const QList<ExportFormat> formats = exportFormats();
        const ExportFormat *chosen = exportFormatOf(formats, name);
        // Only WebP may be skipped, as its writer comes in a separate plugin; any other missing
        // format fails below.
        if (format == "webp" && !chosen)
            QSKIP("no WebP writer installed (qt6-image-formats-plugins)");
        QVERIFY(chosen);
        QCOMPARE(chosen->name, format);

        QTemporaryDir dir;
        const QString path = dir.filePath(name);
        QFile old(path);
        QVERIFY(old.open(QIODevice::WriteOnly));
        old.write("an older file");
        old.close();
        // With the usual umask of 022 a new file gets 0644, and private temporary files commonly
        // have 0600. 0640 differs from both, so the check at the end shows that the mode was
        // carried over.
        QVERIFY(::chmod(QFile::encodeName(path).constData(), 0640) == 0);

        // Half of it transparent.
        QImage picture = filled(QSize(16, 8), QColor(200, 20, 20), QImage::Format_ARGB32_Premultiplied);
        // Columns 8 to 15 become transparent black. Formats without alpha must show them white, so
        // a writer that merely dropped the alpha would leave black and fail.
        for (int y = 0; y < 8; ++y)
            for (int x = 8; x < 16; ++x)
                picture.setPixel(x, y, qRgba(0, 0, 0, 0));
        // An empty string means success; otherwise the comparison prints the error text.
        QCOMPARE(exportPicture(picture, path, chosen->name), QString());
        QImageReader reader(path);
        QCOMPARE(reader.format(), format);
        const QImage back = reader.read();
        QCOMPARE(back.size(), QSize(16, 8));
        // Columns 2 and 12 lie well away from the edge at 8, where lossy compression mixes the
        // colours; the tolerance of 12 covers what loss remains.
        QVERIFY(qAbs(QColor(back.pixel(2, 2)).red() - 200) < 12);
        const QColor clear = back.pixelColor(12, 4);
        if (keepsAlpha)
            QCOMPARE(clear.alpha(), 0);
        else
            QVERIFY2(clear.red() > 240 && clear.green() > 240 && clear.blue() > 240, "over white");
        // The old file's mode is kept, and no other file is left beside it.
        struct stat info;
        QVERIFY(::stat(QFile::encodeName(path).constData(), &info) == 0);
        QCOMPARE(int(info.st_mode & 0777), 0640);
        // Hidden files are counted too, so a leftover temporary file whose name starts with a dot
        // is noticed.
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).size(), 1);
    }

    // The folder "missing" is never created, so the file cannot be opened for writing. The error
    // must name the path, and the export must not create the folder to succeed.
    void exportFailureIsSaid()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("missing/out.png"));
        const QString error = exportPicture(filled(QSize(4, 4), Qt::red), path, "png");
        QVERIFY(error.contains(path));
        QVERIFY(!QFile::exists(path));
        QCOMPARE(exportFormatOf(exportFormats(), QStringLiteral("out.tiff")), nullptr);
        // A bare "png" is a name without a suffix, so it selects no format.
        QCOMPARE(exportFormatOf(exportFormats(), QStringLiteral("png")), nullptr);
    }
};

// The class is defined in a .cpp file, so the moc output has to be included after it; without that
// the Q_OBJECT members have no definitions and linking fails.
QTEST_MAIN(PictureDataTest)
#include "tst_picturedata.moc"
