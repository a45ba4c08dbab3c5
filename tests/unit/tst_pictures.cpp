// Pictures as users have them: big photos, photos with data after their end
// (a phone's motion photo), photos taken with the camera turned or mirrored,
// truncated files in every format the loader reads, a huge sparse file, and
// pictures too large for a window or the memory limit.
#include "TestEnv.h"
#include "picture/JpegDecoder.h"

#include "picture/PictureLoader.h"
#include "platform/MemoryLimits.h"
#include "poster/PosterWindow.h"
#include "resources/UiText.h"

#include <QBuffer>
#include <QElapsedTimer>
#include <QFile>
#include <QImageWriter>
#include <QRandomGenerator>
#include <QTemporaryFile>
#include <QTest>

#include <algorithm>
#include <cstring>

#include <unistd.h>

using namespace qv;

namespace
{

const QString Recent = QStringLiteral("Recent");

// A picture whose coded data looks like a photo's: gradients with noise.
QImage photo(QSize size)
{
    QImage image(size, QImage::Format_RGB32);
    quint32 seed = 12345;
    for (int y = 0; y < size.height(); ++y) {
        auto *line = reinterpret_cast<QRgb *>(image.scanLine(y));
        for (int x = 0; x < size.width(); ++x) {
            seed = seed * 1664525u + 1013904223u;
            line[x] = qRgb((x * 3 + int(seed >> 28)) & 255, (y * 2) & 255, ((x ^ y) + int(seed >> 27)) & 255);
        }
    }
    return image;
}

QByteArray encoded(const QImage &image, const char *format, bool progressive = false)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, format);
    writer.setProgressiveScanWrite(progressive);
    if (!writer.write(image))
        qFatal("cannot write a %s picture: %s", format, qPrintable(writer.errorString()));
    return bytes;
}

// Where the JPEG's segment with this marker starts (at its FF), walking the
// segments from the start; -1 when the first scan comes before it.
qsizetype jpegSegment(const QByteArray &jpeg, uchar marker)
{
    qsizetype at = 2;
    while (at + 4 <= jpeg.size() && uchar(jpeg[at]) == 0xFF) {
        if (uchar(jpeg[at + 1]) == marker)
            return at;
        if (uchar(jpeg[at + 1]) == 0xDA)
            break;
        at += 2 + (uchar(jpeg[at + 2]) << 8 | uchar(jpeg[at + 3]));
    }
    return -1;
}

// A JPEG of one colour and any size, generated quickly: Qt's encoding of an
// 8 x 8 picture (one MCU) repeated for every MCU, each after a restart
// marker, so that each MCU is encoded the same way.
QByteArray uniformJpeg(QSize size)
{
    QImage tile(8, 8, QImage::Format_RGB32);
    tile.fill(QColor(40, 90, 200));
    const QByteArray one = encoded(tile, "JPG");
    const qsizetype scan = jpegSegment(one, 0xDA);
    const qsizetype coded = scan + 2 + (uchar(one[scan + 2]) << 8 | uchar(one[scan + 3]));
    const QByteArray mcu = one.mid(coded, one.size() - 2 - coded);
    QByteArray head = one.left(scan);
    const qsizetype frame = jpegSegment(head, 0xC0);
    head[frame + 5] = char(size.height() >> 8);
    head[frame + 6] = char(size.height() & 0xFF);
    head[frame + 7] = char(size.width() >> 8);
    head[frame + 8] = char(size.width() & 0xFF);
    int hMax = 1, vMax = 1;
    for (int c = 0; c < uchar(head[frame + 9]); ++c) {
        hMax = std::max(hMax, uchar(head[frame + 11 + 3 * c]) >> 4);
        vMax = std::max(vMax, uchar(head[frame + 11 + 3 * c]) & 15);
    }
    const qint64 mcus =
        qint64((size.width() + 8 * hMax - 1) / (8 * hMax)) * ((size.height() + 8 * vMax - 1) / (8 * vMax));
    QByteArray out = head + QByteArray("\xFF\xDD\x00\x04\x00\x01", 6) + one.mid(scan, coded - scan);
    out.reserve(out.size() + mcus * (mcu.size() + 2) + 2);
    for (qint64 i = 0; i < mcus; ++i) {
        if (i > 0)
            out.append(char(0xFF)).append(char(0xD0 + (i - 1) % 8));
        out.append(mcu);
    }
    return out.append("\xFF\xD9", 2);
}

void appendLittleEndian(QByteArray &out, quint32 value, int bytes)
{
    for (int i = 0; i < bytes; ++i)
        out.append(char((value >> (8 * i)) & 0xFF));
}

// A bitmap with 8-bit run-length encoding: rows of runs of 200 pixels, each
// row terminated, then the end-of-bitmap code; extra codes at the end of the
// first row. Qt cannot write such a file.
QByteArray rle8Bitmap(int width, int height, const QByteArray &pastFirstRow = {})
{
    QByteArray data;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; x += 200) {
            data.append(char(std::min(200, width - x)));
            data.append(char((x / 200 + y) % 4));
        }
        if (y == 0)
            data.append(pastFirstRow);
        data.append("\0\0", 2);
    }
    data.append("\0\1", 2);
    QByteArray out("BM");
    const int offset = 14 + 40 + 4 * 4;
    appendLittleEndian(out, quint32(offset + data.size()), 4);
    appendLittleEndian(out, 0, 4);
    appendLittleEndian(out, offset, 4);
    for (quint32 field : {40u, quint32(width), quint32(height)})
        appendLittleEndian(out, field, 4);
    appendLittleEndian(out, 1, 2);                                         // planes
    appendLittleEndian(out, 8, 2);                                         // bits
    for (quint32 field : {1u, quint32(data.size()), 2835u, 2835u, 4u, 0u}) // RLE8, ..., 4 colours
        appendLittleEndian(out, field, 4);
    for (QRgb colour : {0xff0000u, 0x00ff00u, 0x0000ffu, 0xffffffu})
        appendLittleEndian(out, colour, 4);
    return out + data;
}

// A GIF of 256 colours, encoded with a clear code every 250 pixels so that
// every code is 9 bits wide. Qt cannot write GIF files.
QByteArray gifPicture(QSize size)
{
    QByteArray out("GIF89a");
    appendLittleEndian(out, quint32(size.width()), 2);
    appendLittleEndian(out, quint32(size.height()), 2);
    out.append("\xF7\0\0", 3); // a global table of 256 colours
    for (int i = 0; i < 256; ++i)
        out.append(char(i)).append(char(255 - i)).append(char(i * 7));
    out.append(char(0x2C));
    appendLittleEndian(out, 0, 4);
    appendLittleEndian(out, quint32(size.width()), 2);
    appendLittleEndian(out, quint32(size.height()), 2);
    out.append("\0\x08", 2); // no local table; 8-bit codes
    QByteArray codes;
    quint32 bits = 0;
    int count = 0;
    const auto put = [&](quint32 code) {
        bits |= code << count;
        count += 9;
        while (count >= 8) {
            codes.append(char(bits & 0xFF));
            bits >>= 8;
            count -= 8;
        }
    };
    int sinceClear = 250;
    for (int y = 0; y < size.height(); ++y) {
        for (int x = 0; x < size.width(); ++x) {
            if (sinceClear == 250) {
                put(256);
                sinceClear = 0;
            }
            put(quint32((x * 5 + y * 3) & 255));
            ++sinceClear;
        }
    }
    put(257);
    if (count > 0)
        codes.append(char(bits & 0xFF));
    for (qsizetype at = 0; at < codes.size(); at += 255) {
        const QByteArray block = codes.mid(at, 255);
        out.append(char(block.size()));
        out.append(block);
    }
    out.append("\0;", 2);
    return out;
}

// A BMP header of any size with no pixels after it, enough to be refused by
// its size.
QByteArray bitmapHeader(int width, int height)
{
    QImage small(8, 8, QImage::Format_RGB32);
    small.fill(Qt::blue);
    QByteArray bytes = encoded(small, "BMP");
    const qint32 w = width, h = height;
    bytes.replace(18, 4, reinterpret_cast<const char *>(&w), 4);
    bytes.replace(22, 4, reinterpret_cast<const char *>(&h), 4);
    return bytes;
}

// --- Photos with an orientation ----------------------------------------------

void appendEndian(QByteArray &out, quint32 value, int bytes, bool bigEndian)
{
    for (int i = 0; i < bytes; ++i)
        out.append(char((value >> (8 * (bigEndian ? bytes - 1 - i : i))) & 0xFF));
}

// A TIFF structure as an EXIF block contains it: the byte order, 42, the
// offset of the first IFD (8, right after), and that IFD with one entry and
// no IFD after it. The entry is the orientation tag (0x0112, one SHORT) by
// default.
QByteArray exifTiff(quint32 value, bool bigEndian = false, quint16 tag = 0x0112, quint32 nextIfd = 0)
{
    QByteArray tiff(bigEndian ? "MM" : "II");
    appendEndian(tiff, 42, 2, bigEndian);
    appendEndian(tiff, 8, 4, bigEndian);
    appendEndian(tiff, 1, 2, bigEndian); // entries
    appendEndian(tiff, tag, 2, bigEndian);
    appendEndian(tiff, 3, 2, bigEndian); // SHORT
    appendEndian(tiff, 1, 4, bigEndian); // one of them
    appendEndian(tiff, value, 2, bigEndian);
    appendEndian(tiff, 0, 2, bigEndian); // the rest of the value's four bytes
    appendEndian(tiff, nextIfd, 4, bigEndian);
    return tiff;
}

// A JPEG with an EXIF block (an APP1 segment: "Exif", two zeros, a TIFF
// structure) right after its start marker, where cameras write it.
QByteArray withExif(const QByteArray &jpeg, const QByteArray &tiff)
{
    const QByteArray body = QByteArray("Exif\0\0", 6) + tiff;
    QByteArray segment("\xFF\xE1", 2);
    appendEndian(segment, quint32(body.size() + 2), 2, true);
    return jpeg.left(2) + segment + body + jpeg.mid(2);
}

// 64 x 32 pixels of blue with a red square of 16 pixels in the top left
// corner and a green one in the top right (whole JPEG blocks, so that the
// colours do not bleed): where the squares end up distinguishes a turn from
// a mirror.
QImage markedPicture()
{
    QImage image(64, 32, QImage::Format_RGB32);
    image.fill(QColor(0, 0, 255));
    for (int y = 0; y < 16; ++y) {
        for (int x = 0; x < 16; ++x) {
            image.setPixel(x, y, qRgb(255, 0, 0));
            image.setPixel(63 - x, y, qRgb(0, 255, 0));
        }
    }
    return image;
}

// The marks at the corners of a picture, 4 pixels in from each, as
// "top left, top right / bottom left, bottom right": "red", "green",
// "blue", or the colour's name when it is none of them.
QString cornerMarks(const QImage &image)
{
    const auto mark = [&image](int x, int y) {
        const QColor c = image.pixelColor(x, y);
        const auto near = [&c](int r, int g, int b) {
            return qAbs(c.red() - r) + qAbs(c.green() - g) + qAbs(c.blue() - b) <= 60;
        };
        return near(255, 0, 0)   ? QStringLiteral("red")
               : near(0, 255, 0) ? QStringLiteral("green")
               : near(0, 0, 255) ? QStringLiteral("blue")
                                 : c.name();
    };
    if (image.width() < 9 || image.height() < 9)
        return QStringLiteral("%1 x %2 pixels").arg(image.width()).arg(image.height());
    const int right = image.width() - 5, bottom = image.height() - 5;
    return mark(4, 4) + QLatin1Char(' ') + mark(right, 4) + QStringLiteral(" / ") + mark(4, bottom) +
           QLatin1Char(' ') + mark(right, bottom);
}

const QString Unturned = QStringLiteral("red green / blue blue");

// The transformation each EXIF orientation requires, in Qt's terms.
QImageIOHandler::Transformations transformationOf(int orientation)
{
    static const QImageIOHandler::Transformations ByOrientation[] = {
        QImageIOHandler::TransformationNone,      QImageIOHandler::TransformationNone,
        QImageIOHandler::TransformationMirror,    QImageIOHandler::TransformationRotate180,
        QImageIOHandler::TransformationFlip,      QImageIOHandler::TransformationFlipAndRotate90,
        QImageIOHandler::TransformationRotate90,  QImageIOHandler::TransformationMirrorAndRotate90,
        QImageIOHandler::TransformationRotate270,
    };
    return ByOrientation[orientation];
}

// A TIFF whose orientation tag has the given value.
QByteArray orientedTiff(const QImage &image, int orientation)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "TIFF");
    writer.setTransformation(transformationOf(orientation));
    if (!writer.write(image))
        qFatal("cannot write a TIFF: %s", qPrintable(writer.errorString()));
    return bytes;
}

// One complete file of each format the loader reads, and how the loader
// detects a truncated one: by its own walk (Incomplete) or through the
// format's reader.
struct Sample {
    const char *name;
    QByteArray bytes;
    QSize size;
    bool walked;
    int trailer = 0; // bytes after the last of the pixels
};

QList<Sample> samples()
{
    const QImage picture = photo(QSize(160, 120));
    const QImage icon = photo(QSize(64, 64));
    return {
        {"JPEG", encoded(picture, "JPG"), picture.size(), true},
        {"progressive JPEG", encoded(picture, "JPG", true), picture.size(), true},
        {"24-bit BMP", encoded(picture, "BMP"), picture.size(), true},
        {"8-bit BMP", encoded(picture.convertToFormat(QImage::Format_Indexed8), "BMP"), picture.size(), true},
        {"1-bit BMP", encoded(picture.convertToFormat(QImage::Format_Mono), "BMP"), picture.size(), true},
        // The end-of-bitmap code.
        {"RLE8 BMP", rle8Bitmap(450, 30), QSize(450, 30), true, 2},
        {"PNG", encoded(picture, "PNG"), picture.size(), true},
        // The trailer, the end of the data blocks, and a byte of the end code.
        {"GIF", gifPicture(QSize(90, 70)), QSize(90, 70), true, 3},
        {"TIFF", encoded(picture, "TIFF"), picture.size(), false},
        {"WebP", encoded(picture, "WEBP"), picture.size(), false},
        {"ICO", encoded(icon, "ICO"), icon.size(), false},
        {"CUR", encoded(icon, "CUR"), icon.size(), false},
        {"ICNS", encoded(icon, "ICNS"), icon.size(), false},
        {"PPM", encoded(picture, "PPM"), picture.size(), false},
        {"PGM", encoded(picture, "PGM"), picture.size(), false},
        {"PBM", encoded(picture, "PBM"), picture.size(), false},
        {"XPM", encoded(photo(QSize(40, 30)), "XPM"), QSize(40, 30), false},
        {"WBMP", encoded(picture, "WBMP"), picture.size(), false},
    };
}

QByteArray randomBytes(qsizetype count, quint32 seed)
{
    QRandomGenerator random(seed);
    QByteArray bytes(count, Qt::Uninitialized);
    for (char &b : bytes)
        b = char(random.bounded(256));
    return bytes;
}

// An MP4 as a phone appends it to a motion photo: boxes that contain bytes
// that look like JPEG markers.
QByteArray fakeMp4()
{
    QByteArray mp4("\0\0\0\x18"
                   "ftypmp42\0\0\0\0mp42isom",
                   24);
    QByteArray mdat = randomBytes(3000, 7);
    mdat.append("\xFF\xD9\xFF\xDA\x00\x0C\xFF\xD8\xFF\xE0", 10);
    mp4.append(char(0));
    mp4.append(char(0));
    mp4.append(char((mdat.size() + 8) >> 8));
    mp4.append(char((mdat.size() + 8) & 0xFF));
    mp4.append("mdat");
    return mp4 + mdat;
}

// A poster showing a 60 x 30 picture at pixel (100, 50), whose file is the
// first in the recent list.
struct ShownPoster {
    TestEnv env;
    PosterWindow *poster = nullptr;
    QString before;

    ShownPoster()
    {
        env.seed({QStringLiteral("Setting/Left0=1500"), QStringLiteral("Setting/Top0=750")});
        poster = env.start().openPoster(0);
        before = env.writePicture(QStringLiteral("before.jpg"), QSize(60, 30));
        env.prompts.nextFile = before;
        poster->runCommand(MenuItem::Open);
    }
    // Chooses the file with the open command.
    void open(const QString &path)
    {
        env.prompts.nextFile = path;
        env.prompts.messages.clear();
        poster->runCommand(MenuItem::Open);
    }
    QString recent(int key) const { return env.reopenStore()->read(Recent, QString::number(key)); }
};

} // namespace

class PicturesTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void jpegDecoderMatchesQt_data();
    void jpegDecoderMatchesQt();
    void postersShareOnePicture();
    void bigPhotos_data();
    void bigPhotos();
    void dataAfterTheEnd_data();
    void dataAfterTheEnd();
    void wholeFiles_data();
    void wholeFiles();
    void endsEarly_data();
    void endsEarly();
    void hugeSparseFile_data();
    void hugeSparseFile();
    void refusedPictureKeepsThePoster_data();
    void refusedPictureKeepsThePoster();
    void largestWindowOpens();
    void tooLargeSaysSo();
    void uprightPhotos_data();
    void uprightPhotos();
    void damagedExif_data();
    void damagedExif();
    void memoryOfATurn_data();
    void memoryOfATurn();
};

// Photos above Qt's own 128 MB allocation limit open through the open
// command, in a window sized to them, and are added to the recent list.
void PicturesTest::bigPhotos_data()
{
    QTest::addColumn<QSize>("size");
    QTest::newRow("8000 x 6000") << QSize(8000, 6000);
    QTest::newRow("9248 x 6936, a 64 MP phone") << QSize(9248, 6936);
    QTest::newRow("12000 x 9000") << QSize(12000, 9000);
}

void PicturesTest::bigPhotos()
{
    QFETCH(QSize, size);
    ShownPoster shown;
    const QString path = shown.env.writeFile(QStringLiteral("big.jpg"), uniformJpeg(size));
    shown.open(path);
    QCOMPARE(shown.env.prompts.messages.size(), 0);
    QCOMPARE(shown.poster->pictureView().picture().size(), size);
    // The last MCU has the colour as well.
    const QColor corner =
        shown.poster->pictureView().picture().pixelColor(size.width() - 1, size.height() - 1);
    QVERIFY2(qAbs(corner.red() - 40) + qAbs(corner.green() - 90) + qAbs(corner.blue() - 200) <= 8,
             qPrintable(corner.name()));
    QCOMPARE(shown.poster->size(), size + QSize(1, 1));
    QCOMPARE(shown.poster->pos(), QPoint(100, 50));
    QCOMPARE(shown.recent(2), path);
}

// A JPEG ends at its end-of-image marker, whatever follows it; the other
// formats likewise end where their own data ends.
void PicturesTest::dataAfterTheEnd_data()
{
    QTest::addColumn<QByteArray>("picture");
    QTest::addColumn<QByteArray>("after");
    QTest::addColumn<QSize>("size");
    const QImage image = photo(QSize(120, 80));
    const QByteArray jpeg = encoded(image, "JPG");
    for (quint32 seed = 1; seed <= 8; ++seed)
        QTest::addRow("JPEG + random bytes %u", seed)
            << jpeg << randomBytes(5000 + seed * 777, seed) << image.size();
    QTest::newRow("JPEG + an MP4 (motion photo)") << jpeg << fakeMp4() << image.size();
    QTest::newRow("JPEG + bytes ending in FF DA")
        << jpeg << QByteArray("\xFF\xD9\x12\x34\xFF\xDA", 6) << image.size();
    QTest::newRow("JPEG + bytes ending in FF D9")
        << jpeg << QByteArray("\xFF\xDA\x00\x08\x01\x02\xFF\x00\xFF\xD9", 10) << image.size();
    QTest::newRow("JPEG + many FF D9 and FF DA pairs")
        << jpeg << QByteArray("\xFF\xDA\xFF\xD9\xFF\xDA\xFF\xD9\xFF\xDA", 10).repeated(300) << image.size();
    QTest::newRow("JPEG + another JPEG") << jpeg << encoded(photo(QSize(30, 20)), "JPG") << image.size();
    QTest::newRow("JPEG + a cut JPEG") << jpeg << jpeg.left(jpeg.size() / 2) << image.size();
    QTest::newRow("progressive JPEG + an MP4") << encoded(image, "JPG", true) << fakeMp4() << image.size();
    QTest::newRow("PNG + an MP4") << encoded(image, "PNG") << fakeMp4() << image.size();
    QTest::newRow("GIF + random bytes") << gifPicture(QSize(50, 40)) << randomBytes(999, 3) << QSize(50, 40);
    QTest::newRow("BMP + random bytes") << encoded(image, "BMP") << randomBytes(999, 4) << image.size();
}

void PicturesTest::dataAfterTheEnd()
{
    QFETCH(QByteArray, picture);
    QFETCH(QByteArray, after);
    QFETCH(QSize, size);
    ShownPoster shown;
    const QString path = shown.env.writeFile(QStringLiteral("motion.jpg"), picture + after);
    shown.open(path);
    QCOMPARE(shown.env.prompts.messages.size(), 0);
    QCOMPARE(shown.poster->pictureView().picture().size(), size);
    QCOMPARE(shown.recent(2), path);
    // The same pixels as the picture alone.
    const QString alone = shown.env.writeFile(QStringLiteral("alone.jpg"), picture);
    QCOMPARE(loadPicture(path, PictureLimits{memoryBudgetOfThisMachine()}).image,
             loadPicture(alone, PictureLimits{memoryBudgetOfThisMachine()}).image);
}

void PicturesTest::wholeFiles_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QSize>("size");
    for (const Sample &sample : samples())
        QTest::newRow(sample.name) << sample.bytes << sample.size;
}

// Every format the loader reads opens whole.
void PicturesTest::wholeFiles()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QSize, size);
    TestEnv env;
    const LoadedPicture loaded = loadPicture(env.writeFile(QStringLiteral("whole"), bytes),
                                             PictureLimits{memoryBudgetOfThisMachine()});
    QCOMPARE(int(loaded.refusal), int(PictureRefusal::None));
    QCOMPARE(loaded.image.size(), size);
}

void PicturesTest::endsEarly_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<int>("refusal");
    for (const Sample &sample : samples()) {
        const int refusal = int(sample.walked ? PictureRefusal::Incomplete : PictureRefusal::Unreadable);
        const qsizetype size = sample.bytes.size();
        for (int percent : {10, 50, 90})
            QTest::addRow("%s cut to %d %%", sample.name, percent)
                << sample.bytes.left(size * percent / 100) << refusal;
        if (!sample.walked)
            continue; // their readers tolerate a few missing last bytes, such as an XPM's closing "};"
        QTest::addRow("%s without its last byte of pixels", sample.name)
            << sample.bytes.left(size - sample.trailer - 1) << refusal;
        if (sample.trailer)
            QTest::addRow("%s without what follows its pixels", sample.name)
                << sample.bytes.left(size - sample.trailer) << int(PictureRefusal::None);
    }
    QTest::newRow("PNG without its end chunk's last byte")
        << encoded(photo(QSize(20, 10)), "PNG").chopped(1) << int(PictureRefusal::Incomplete);
    QTest::newRow("JPEG without the last byte of its end marker")
        << encoded(photo(QSize(20, 10)), "JPG").chopped(1) << int(PictureRefusal::Incomplete);
    // A truncated photo whose EXIF thumbnail (a complete JPEG with its own end
    // marker) is still there: the thumbnail's end is not the photo's.
    const QByteArray thumbnail = encoded(photo(QSize(16, 16)), "JPG");
    const QByteArray jpeg = encoded(photo(QSize(200, 150)), "JPG");
    QByteArray app1("\xFF\xE1", 2);
    app1.append(char((thumbnail.size() + 8) >> 8));
    app1.append(char((thumbnail.size() + 8) & 0xFF));
    app1.append("Exif\0\0", 6);
    const QByteArray withThumbnail = jpeg.left(2) + app1 + thumbnail + jpeg.mid(2);
    QTest::newRow("JPEG with a thumbnail, whole") << withThumbnail << int(PictureRefusal::None);
    QTest::newRow("JPEG with a thumbnail, cut after it")
        << withThumbnail.left(withThumbnail.size() - 200) << int(PictureRefusal::Incomplete);
    // A run of one colour may cover a row's padding, as encoders write it;
    // literal pixels past the end of the row make the reader lose its place.
    QTest::newRow("RLE8 BMP with a run into its padding")
        << rle8Bitmap(450, 30, QByteArray("\x03\x01", 2)) << int(PictureRefusal::None);
    QTest::newRow("RLE8 BMP with pixels given past their row")
        << rle8Bitmap(450, 30, QByteArray("\x00\x04\x01\x02\x03\x00", 6)) << int(PictureRefusal::Incomplete);
    // The X bitmap reader shows a truncated file with the rest blank, so it is
    // not read at all.
    const QByteArray xbm = encoded(photo(QSize(40, 30)), "XBM");
    QTest::newRow("XBM, whole") << xbm << int(PictureRefusal::Unreadable);
    QTest::newRow("XBM cut") << xbm.left(xbm.size() / 2) << int(PictureRefusal::Unreadable);
}

// A truncated file is refused in every format, by the loader's own walk
// where the format's reader would show it.
void PicturesTest::endsEarly()
{
    QFETCH(QByteArray, bytes);
    QFETCH(int, refusal);
    TestEnv env;
    const LoadedPicture loaded =
        loadPicture(env.writeFile(QStringLiteral("cut"), bytes), PictureLimits{memoryBudgetOfThisMachine()});
    QCOMPARE(int(loaded.refusal), refusal);
    QCOMPARE(loaded.image.isNull(), refusal != int(PictureRefusal::None));
}

void PicturesTest::hugeSparseFile_data()
{
    QTest::addColumn<QByteArray>("start");
    QTest::addColumn<int>("refusal");
    const QByteArray jpeg = encoded(photo(QSize(640, 480)), "JPG");
    const int incomplete = int(PictureRefusal::Incomplete);
    QTest::newRow("JPEG header, then nothing") << jpeg.left(200) << incomplete;
    QTest::newRow("half a JPEG, then nothing") << jpeg.left(jpeg.size() / 2) << incomplete;
    // A JPEG of 30000 x 30000 pixels truncated in its coded data: the scan may
    // take a while, but must not read 20 GB.
    QByteArray wide = jpeg.left(jpeg.size() / 2);
    const qsizetype frame = jpegSegment(wide, 0xC0);
    QVERIFY(frame > 0);
    wide[frame + 5] = char(30000 >> 8);
    wide[frame + 6] = char(30000 & 0xFF);
    wide[frame + 7] = char(30000 >> 8);
    wide[frame + 8] = char(30000 & 0xFF);
    QTest::newRow("half a 30000 x 30000 JPEG, then nothing") << wide << incomplete;
    QTest::newRow("a whole JPEG, then nothing") << jpeg << int(PictureRefusal::None);
    QTest::newRow("PNG header, then nothing") << encoded(photo(QSize(64, 64)), "PNG").left(100) << incomplete;
    // Zeros end a GIF's data blocks before its codes give all the pixels.
    QTest::newRow("GIF header, then nothing") << gifPicture(QSize(64, 64)).left(900) << incomplete;
}

// A sparse 20 GB file is handled at once, and a truncated picture in it is
// refused.
void PicturesTest::hugeSparseFile()
{
    QFETCH(QByteArray, start);
    QFETCH(int, refusal);
    TestEnv env;
    const QString path = env.writeFile(QStringLiteral("huge.jpg"), start);
    {
        QFile file(path);
        if (!file.resize(20LL * 1024 * 1024 * 1024))
            QSKIP("this file system holds no sparse 20 GB file");
    }
    QElapsedTimer timer;
    timer.start();
    const LoadedPicture loaded = loadPicture(path, PictureLimits{memoryBudgetOfThisMachine()});
    const qint64 ms = timer.elapsed();
    QCOMPARE(int(loaded.refusal), refusal);
    QVERIFY2(ms < 2000, qPrintable(QStringLiteral("took %1 ms").arg(ms)));
}

void PicturesTest::refusedPictureKeepsThePoster_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<qint64>("memoryLimit"); // 0: this machine's
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("stderrHas"); // empty: nothing on stderr
    const QImage image = photo(QSize(300, 200));
    const QByteArray jpeg = encoded(image, "JPG");
    const QByteArray bmp = encoded(image, "BMP");
    const QByteArray png = encoded(image, "PNG");
    const QByteArray gif = gifPicture(QSize(100, 80));
    const QString failed = text::openFailed();
    QTest::newRow("JPEG cut in half") << jpeg.left(jpeg.size() / 2) << qint64(0) << failed << QString();
    QTest::newRow("BMP without its last byte")
        << bmp.left(bmp.size() - 1) << qint64(0) << failed << QString();
    QTest::newRow("BMP cut in half") << bmp.left(bmp.size() / 2) << qint64(0) << failed << QString();
    QTest::newRow("PNG cut") << png.left(png.size() - 20) << qint64(0) << failed << QString();
    QTest::newRow("GIF cut") << gif.left(gif.size() - 20) << qint64(0) << failed << QString();
    QTest::newRow("plain text") << QByteArray("plain text, not a picture\n") << qint64(0) << failed
                                << QString();
    QTest::newRow("40000 x 20 BMP, wider than a window")
        << encoded(photo(QSize(40000, 20)), "BMP") << qint64(0) << failed
        << QStringLiteral("40000 x 20 pixels");
    QTest::newRow("20 x 40000 BMP, taller than a window")
        << encoded(photo(QSize(20, 40000)), "BMP") << qint64(0) << failed
        << QStringLiteral("20 x 40000 pixels");
    QTest::newRow("32768 x 2 BMP") << encoded(photo(QSize(32768, 2)), "BMP") << qint64(0) << failed
                                   << QStringLiteral("32768 x 2 pixels");
    QTest::newRow("a header of 60000 x 60000, then little")
        << bitmapHeader(60000, 60000) << qint64(0) << failed << QString();
    QTest::newRow("beyond the memory limit") << jpeg << qint64(200 * 1024) << text::pictureTooLarge(0, 0)
                                             << QStringLiteral("too large to open: 300 x 200 pixels");
    // A turned photo is refused by the size it is shown at.
    QTest::newRow("20 x 40000 JPEG turned a quarter, wider than a window")
        << withExif(encoded(photo(QSize(20, 40000)), "JPG"), exifTiff(6)) << qint64(0) << failed
        << QStringLiteral("40000 x 20 pixels");
    QTest::newRow("turned a quarter, beyond the memory limit")
        << withExif(jpeg, exifTiff(8)) << qint64(200 * 1024) << text::pictureTooLarge(0, 0)
        << QStringLiteral("too large to open: 200 x 300 pixels");
}

// A refused picture: its message shows, the poster keeps its picture, size
// and place, the name stays in PictureFileName, and the recent list does
// not get it.
void PicturesTest::refusedPictureKeepsThePoster()
{
    QFETCH(QByteArray, bytes);
    QFETCH(qint64, memoryLimit);
    QFETCH(QString, message);
    QFETCH(QString, stderrHas);
    ShownPoster shown;
    QCOMPARE(shown.poster->size(), QSize(61, 31));
    QCOMPARE(shown.recent(1), shown.before);
    if (memoryLimit)
        shown.env.table->setPictureLimits(PictureLimits{memoryLimit});
    const QString path = shown.env.writeFile(QStringLiteral("refused.jpg"), bytes);

    StderrCapture capture;
    shown.open(path);
    const QString said = capture.text();

    QCOMPARE(shown.env.prompts.messages.size(), 1);
    QCOMPARE(shown.env.prompts.messages[0].text, message);
    QCOMPARE(shown.env.prompts.messages[0].title, text::appTitle());
    if (stderrHas.isEmpty()) {
        QCOMPARE(said, QString());
    } else {
        QVERIFY2(said.startsWith(QStringLiteral("quillmere-veilpane: ") + path), qPrintable(said));
        QVERIFY2(said.contains(stderrHas), qPrintable(said));
    }
    QCOMPARE(shown.poster->pictureFile(), path);
    QCOMPARE(shown.poster->pictureView().picture().size(), QSize(60, 30));
    QCOMPARE(shown.poster->size(), QSize(61, 31));
    QCOMPARE(shown.poster->pos(), QPoint(100, 50));
    QCOMPARE(shown.env.windows.state(shown.poster).shape, QRegion(0, 0, 61, 31));
    QCOMPARE(shown.recent(1), shown.before);
    QCOMPARE(shown.recent(2), QString());
    QVERIFY(!menuItem(shown.poster, QStringLiteral("mnuRecent(%1)").arg(2))->isVisible());

    // Through a recent item or the store the same message shows, once.
    shown.env.prompts.messages.clear();
    shown.poster->openPicture(shown.poster->pictureFile());
    QCOMPARE(shown.env.prompts.messages.size(), 1);
    QCOMPARE(shown.env.prompts.messages[0].text, message);
    QCOMPARE(shown.poster->size(), QSize(61, 31));
}

// The widest picture a window can show opens; the window is limited to the
// window system's largest size.
void PicturesTest::jpegDecoderMatchesQt_data()
{
    QTest::addColumn<bool>("progressive");
    QTest::addColumn<int>("quality");
    QTest::addColumn<bool>("whole"); // else cut short
    QTest::addColumn<QSize>("size");
    QTest::addColumn<int>("parts"); // requested; a small or progressive picture is decoded in one part
    const QSize small(161, 97);
    QTest::newRow("baseline, 4:2:0") << false << 80 << true << small << 2;
    QTest::newRow("progressive") << true << 80 << true << small << 2;
    QTest::newRow("quality 100, 4:4:4") << false << 100 << true << small << 2;
    QTest::newRow("cut short: left to Qt's reader") << false << 80 << false << small << 2;
    // Large enough for its memory to be mapped before the rows arrive, and for
    // its parts to be decoded at the same time.
    const QSize big(2401, 1753);
    QTest::newRow("big, one part") << false << 80 << true << big << 1;
    QTest::newRow("big, 4:2:0, two parts") << false << 80 << true << big << 2;
    QTest::newRow("big, 4:4:4, three parts") << false << 100 << true << big << 3;
    QTest::newRow("big, progressive") << true << 80 << true << big << 3;
    QTest::newRow("big, cut short") << false << 80 << false << big << 3;
}

// The decoder produces, in the painting format, what Qt's reader decodes,
// pixel for pixel (both use libjpeg-turbo); what it cannot decode
// completely it leaves to Qt's reader. Its progress reports the returned
// picture row by row from the top, and finishes once, reporting whether the
// picture was complete.
void PicturesTest::jpegDecoderMatchesQt()
{
    QFETCH(bool, progressive);
    QFETCH(int, quality);
    QFETCH(bool, whole);
    QFETCH(QSize, size);
    QFETCH(int, parts);
    QImage photo(size, QImage::Format_RGB32);
    for (int y = 0; y < photo.height(); ++y) {
        auto *row = reinterpret_cast<QRgb *>(photo.scanLine(y));
        for (int x = 0; x < photo.width(); ++x)
            row[x] = qRgb((x * 7 + y) % 256, (y * 5) % 256, (x * y) % 256);
    }
    QByteArray bytes;
    {
        QBuffer buffer(&bytes);
        QVERIFY(buffer.open(QIODevice::WriteOnly));
        QImageWriter writer(&buffer, "jpeg");
        writer.setQuality(quality);
        writer.setProgressiveScanWrite(progressive);
        QVERIFY(writer.write(photo));
    }
    if (!whole)
        bytes.chop(bytes.size() / 3);
    TestEnv env;
    QFile file(env.writeFile(QStringLiteral("photo.jpg"), bytes));
    QVERIFY(file.open(QIODevice::ReadOnly));
    // What Qt's reader makes of a whole file, row by row.
    QImage byQt;
    if (whole) {
        QVERIFY(byQt.loadFromData(bytes, "JPEG"));
        byQt = byQt.convertToFormat(QImage::Format_RGB32);
    }
    QImage followed;
    QList<int> rows;
    QList<int> rowsNotInPlace; // the last row reported, when it did not have its final pixels yet
    QList<bool> finished;
    const DecodeProgress progress{[&](const QImage &picture) { followed = picture; },
                                  [&](int done) {
                                      QCOMPARE(finished.size(), 0);
                                      rows.append(done);
                                      if (whole && std::memcmp(followed.constScanLine(done - 1),
                                                               byQt.constScanLine(done - 1),
                                                               size_t(byQt.bytesPerLine())) != 0)
                                          rowsNotInPlace.append(done - 1);
                                  },
                                  [&](bool wholly) { finished.append(wholly); }};
    const std::optional<QImage> decoded = decodeJpeg(file, progress, parts);
    QCOMPARE(rowsNotInPlace, QList<int>{});
    QCOMPARE(finished, QList<bool>{whole});
    QVERIFY(!rows.isEmpty());
    QVERIFY(std::is_sorted(rows.cbegin(), rows.cend()));
    QVERIFY(rows.first() > 0);
    if (!whole) {
        QVERIFY(!decoded);
        QVERIFY(rows.last() < size.height());
        return;
    }
    QVERIFY(decoded);
    QCOMPARE(rows.last(), size.height());
    QCOMPARE(decoded->cacheKey(), followed.cacheKey());
    QCOMPARE(decoded->format(), QImage::Format_RGB32);
    QCOMPARE(decoded->size(), byQt.size());
    QCOMPARE(*decoded, byQt);
}

// Posters showing the same file share one decoded copy; a file changed on
// disk is read again.
void PicturesTest::postersShareOnePicture()
{
    TestEnv env;
    env.seed({QStringLiteral("Setting/PosterCount=3")});
    PosterTable &table = env.start();
    const QString path = env.writePicture(QStringLiteral("same.png"), QSize(64, 48), "PNG");
    PosterWindow *first = table.openPoster(0);
    PosterWindow *second = table.openPoster(1);
    QVERIFY(first->openPicture(path));
    QVERIFY(second->openPicture(path));
    QCOMPARE(second->pictureView().picture().constBits(), first->pictureView().picture().constBits());

    // The same name, new content: read again.
    QTest::qWait(20); // a later modification time
    env.writePicture(QStringLiteral("same.png"), QSize(64, 48), "PNG", QColor(200, 30, 30));
    PosterWindow *third = table.openPoster(2);
    QVERIFY(third->openPicture(path));
    QVERIFY(third->pictureView().picture().constBits() != first->pictureView().picture().constBits());
    QCOMPARE(third->pictureView().picture().pixelColor(1, 1), QColor(200, 30, 30));
    QCOMPARE(first->pictureView().picture().pixelColor(1, 1), QColor(40, 90, 200));
}

void PicturesTest::largestWindowOpens()
{
    ShownPoster shown;
    const QString path =
        shown.env.writeFile(QStringLiteral("wide.bmp"), encoded(photo(QSize(32767, 2)), "BMP"));
    shown.open(path);
    QCOMPARE(shown.env.prompts.messages.size(), 0);
    QCOMPARE(shown.poster->pictureView().picture().size(), QSize(32767, 2));
    QCOMPARE(shown.poster->size(), QSize(MaxWindowCoordinate, 3));
    QCOMPARE(shown.recent(2), path);
}

// Above the memory limit, the loader reports how much the picture needs,
// before anything is decoded.
void PicturesTest::tooLargeSaysSo()
{
    TestEnv env;
    const QString path = env.writePicture(QStringLiteral("photo.jpg"), QSize(400, 300));
    const PictureLimits limits{400 * 300 * 4 - 1};
    const LoadedPicture loaded = loadPicture(path, limits);
    QCOMPARE(int(loaded.refusal), int(PictureRefusal::TooLarge));
    QVERIFY(loaded.image.isNull());
    QCOMPARE(loaded.size, QSize(400, 300));
    QCOMPARE(loaded.bytesNeeded, qint64(400 * 300 * 4));
    QCOMPARE(loaded.message(), text::pictureTooLarge(0, 0));
    // One byte more and it opens.
    QVERIFY(loadPicture(path, PictureLimits{400 * 300 * 4}).opened());
    // A grey picture is decoded in one byte a pixel, then copied into four.
    const QString grey =
        env.writeFile(QStringLiteral("grey.png"),
                      encoded(photo(QSize(400, 300)).convertToFormat(QImage::Format_Grayscale8), "PNG"));
    QCOMPARE(loadPicture(grey, limits).bytesNeeded, qint64(400 * 300 * 5));

    // With a budget, the room callback decides. It is asked with the upright
    // size and the bytes reading needs, and the message names the budget.
    constexpr qint64 MB = 1024 * 1024;
    QList<QSize> asked;
    PictureLimits budget{512 * MB};
    budget.room = [&asked](QSize shown, qint64 bytes, const QImage &decoded) {
        asked << shown;
        return MemoryRoom{bytes + 200 * MB, decoded.isNull() ? 90 * MB : 0};
    };
    const QString turned = env.writeFile(QStringLiteral("turned.jpg"),
                                         withExif(encoded(photo(QSize(400, 300)), "JPG"), exifTiff(6)));
    const LoadedPicture refused = loadPicture(turned, budget);
    QCOMPARE(int(refused.refusal), int(PictureRefusal::TooLarge));
    QCOMPARE(asked, QList<QSize>{QSize(300, 400)});
    QCOMPARE(refused.room.needed, 400 * 300 * 8 + 200 * MB);
    QCOMPARE(refused.message(), text::pictureTooLarge(512, 90));
    QCOMPARE(refused.detail(turned),
             turned +
                 QStringLiteral(": the picture is too large to open: 300 x 400 pixels need 201 MB, "
                                "and 90 MB are left of the 512 MB the posters' pictures may take in all"));
    budget.room = [](QSize, qint64 bytes, const QImage &) { return MemoryRoom{bytes, bytes}; };
    QVERIFY(loadPicture(turned, budget).opened());
}

// A photo is shown upright: turned and mirrored as its orientation tag
// requires, in a window sized to the upright picture.
void PicturesTest::uprightPhotos_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QSize>("shown");
    QTest::addColumn<QString>("corners");
    const QImage marked = markedPicture();
    const QByteArray jpeg = encoded(marked, "JPG");
    const QSize wide(64, 32), tall(32, 64);
    const struct {
        int orientation;
        const char *what;
        QSize shown;
        const char *corners;
    } rows[] = {
        {1, "upright", wide, "red green / blue blue"},
        {2, "mirrored", wide, "green red / blue blue"},
        {3, "turned a half", wide, "blue blue / green red"},
        {4, "mirrored top to bottom", wide, "blue blue / red green"},
        {5, "mirrored and turned a quarter back", tall, "red blue / green blue"},
        {6, "turned a quarter", tall, "blue red / blue green"},
        {7, "mirrored and turned a quarter", tall, "blue green / blue red"},
        {8, "turned a quarter back", tall, "green blue / red blue"},
    };
    for (const auto &row : rows) {
        QTest::addRow("JPEG %d, %s", row.orientation, row.what)
            << withExif(jpeg, exifTiff(row.orientation)) << row.shown << QString::fromLatin1(row.corners);
        QTest::addRow("TIFF %d, %s", row.orientation, row.what)
            << orientedTiff(marked, row.orientation) << row.shown << QString::fromLatin1(row.corners);
    }
    QTest::newRow("JPEG 6, big-endian EXIF")
        << withExif(jpeg, exifTiff(6, true)) << tall << QStringLiteral("blue red / blue green");
    QTest::newRow("JPEG 3, big-endian EXIF")
        << withExif(jpeg, exifTiff(3, true)) << wide << QStringLiteral("blue blue / green red");
    QTest::newRow("JPEG without EXIF") << jpeg << wide << Unturned;
}

void PicturesTest::uprightPhotos()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QSize, shown);
    QFETCH(QString, corners);
    ShownPoster poster;
    const QString path = poster.env.writeFile(QStringLiteral("photo.jpg"), bytes);
    poster.open(path);
    QCOMPARE(poster.env.prompts.messages.size(), 0);
    const QImage &picture = poster.poster->pictureView().picture();
    QCOMPARE(picture.size(), shown);
    QCOMPARE(cornerMarks(picture), corners);
    QCOMPARE(poster.poster->size(), shown + QSize(1, 1));
    QCOMPARE(poster.poster->pos(), QPoint(100, 50));
    QCOMPARE(poster.env.windows.state(poster.poster).shape,
             QRegion(QRect(QPoint(0, 0), shown + QSize(1, 1))));
    QCOMPARE(poster.recent(2), path);
    // A progress callback follows the decoding only where the picture is shown
    // as decoded, and the picture it follows is the one shown.
    qint64 followed = 0;
    const LoadedPicture loaded =
        loadPicture(path, PictureLimits{memoryBudgetOfThisMachine()},
                    {[&](const QImage &decoded) { followed = decoded.cacheKey(); }, {}, {}});
    QCOMPARE(loaded.size, shown);
    QCOMPARE(followed != 0, bytes.startsWith("\xff\xd8") && corners == Unturned);
    if (followed != 0)
        QCOMPARE(loaded.image.cacheKey(), followed);
}

// An EXIF block that is damaged or has values no camera writes is ignored:
// the photo opens as it is stored.
void PicturesTest::damagedExif_data()
{
    QTest::addColumn<QByteArray>("tiff");
    const QByteArray good = exifTiff(6);
    const auto patched = [](QByteArray tiff, int at, quint32 value, int bytes) {
        QByteArray field;
        appendEndian(field, value, bytes, false);
        return tiff.replace(at, bytes, field);
    };
    // An IFD without the orientation: the width.
    const QByteArray noOrientation = exifTiff(64, false, 0x0100);
    QTest::newRow("orientation 0") << exifTiff(0);
    QTest::newRow("orientation 9") << exifTiff(9);
    QTest::newRow("orientation 65535") << exifTiff(65535);
    // 262 and 1537: the first of their two bytes is 6.
    QTest::newRow("orientation 262") << exifTiff(0x0106);
    QTest::newRow("orientation 1537, big-endian") << exifTiff(0x0601, true);
    QTest::newRow("nothing after the name") << QByteArray();
    QTest::newRow("cut in the byte order") << good.left(1);
    QTest::newRow("cut before the IFD") << good.left(8);
    QTest::newRow("IFD cut after its count") << good.left(10);
    QTest::newRow("IFD cut in its entry") << good.left(15);
    QTest::newRow("IFD cut in the orientation's value") << good.left(19);
    QTest::newRow("unknown byte order") << QByteArray("XY").append(good.mid(2));
    QTest::newRow("not 42") << patched(good, 2, 43, 2);
    QTest::newRow("IFD offset past the end") << patched(good, 4, 4000, 4);
    QTest::newRow("IFD offset 0xFFFFFFFF") << patched(good, 4, 0xFFFFFFFFu, 4);
    QTest::newRow("IFD offset 0x7FFFFFFF") << patched(good, 4, 0x7FFFFFFFu, 4);
    QTest::newRow("IFD offset into the header") << patched(good, 4, 2, 4);
    QTest::newRow("65535 entries, one there") << patched(noOrientation, 8, 65535, 2);
    QTest::newRow("no entries") << patched(good, 8, 0, 2);
    QTest::newRow("next IFD past the end") << patched(noOrientation, 22, 4000, 4);
    QTest::newRow("IFDs in a loop") << patched(noOrientation, 22, 8, 4);
    for (quint32 seed = 1; seed <= 3; ++seed)
        QTest::addRow("random bytes %u", seed) << randomBytes(300, seed);
    for (quint32 seed = 4; seed <= 6; ++seed)
        QTest::addRow("a byte order, then random bytes %u", seed)
            << QByteArray("II\x2A\0", 4) + randomBytes(300, seed);
}

void PicturesTest::damagedExif()
{
    QFETCH(QByteArray, tiff);
    TestEnv env;
    const QString path =
        env.writeFile(QStringLiteral("damaged.jpg"), withExif(encoded(markedPicture(), "JPG"), tiff));
    const LoadedPicture loaded = loadPicture(path, PictureLimits{memoryBudgetOfThisMachine()});
    QCOMPARE(int(loaded.refusal), int(PictureRefusal::None));
    QCOMPARE(loaded.size, QSize(64, 32));
    QCOMPARE(loaded.image.size(), QSize(64, 32));
    QCOMPARE(cornerMarks(loaded.image), Unturned);
}

// A quarter turn makes a second copy of the decoded picture before the
// first is freed; mirrors and the half turn are done in place. The memory
// check that refuses a photo counts the copy.
void PicturesTest::memoryOfATurn_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<qint64>("bytesPerPixel");
    const QImage colour = photo(QSize(400, 300));
    const QImage grey = colour.convertToFormat(QImage::Format_Grayscale8);
    const QByteArray jpeg = encoded(colour, "JPG");
    QTest::newRow("JPEG, upright") << withExif(jpeg, exifTiff(1)) << qint64(4);
    QTest::newRow("JPEG, mirrored") << withExif(jpeg, exifTiff(2)) << qint64(4);
    QTest::newRow("JPEG, turned a half") << withExif(jpeg, exifTiff(3)) << qint64(4);
    QTest::newRow("JPEG, turned a quarter") << withExif(jpeg, exifTiff(6)) << qint64(8);
    QTest::newRow("JPEG, turned a quarter back") << withExif(jpeg, exifTiff(8)) << qint64(8);
    QTest::newRow("JPEG, mirrored and turned") << withExif(jpeg, exifTiff(5)) << qint64(8);
    QTest::newRow("TIFF, turned a quarter") << orientedTiff(colour, 6) << qint64(8);
    // Decoded in one byte a pixel, turned in one byte, then copied into four.
    QTest::newRow("grey JPEG, upright") << withExif(encoded(grey, "JPG"), exifTiff(1)) << qint64(5);
    QTest::newRow("grey JPEG, turned a quarter") << withExif(encoded(grey, "JPG"), exifTiff(6)) << qint64(5);
}

void PicturesTest::memoryOfATurn()
{
    QFETCH(QByteArray, bytes);
    QFETCH(qint64, bytesPerPixel);
    TestEnv env;
    const QString path = env.writeFile(QStringLiteral("photo"), bytes);
    const qint64 needed = 400 * 300 * bytesPerPixel;
    const LoadedPicture refused = loadPicture(path, PictureLimits{needed - 1});
    QCOMPARE(int(refused.refusal), int(PictureRefusal::TooLarge));
    QCOMPARE(refused.bytesNeeded, needed);
    const LoadedPicture opened = loadPicture(path, PictureLimits{needed});
    QCOMPARE(int(opened.refusal), int(PictureRefusal::None));
    QCOMPARE(opened.bytesNeeded, needed);
}

QTEST_MAIN(PicturesTest)
#include "tst_pictures.moc"
