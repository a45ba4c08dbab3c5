// The memory budget the posters' pictures share: how large it is on a
// machine and in a memory cgroup, what it counts (decoded pictures, the
// window system's copies and a compositor's, shared ones once), and posters
// that refuse a picture beyond it.
#include "TestEnv.h"
#include "core/MemoryBudget.h"
#include "platform/MemoryLimits.h"
#include "platform/SharedPixmaps.h"
#include "resources/UiText.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTest>

#include <unistd.h>

using namespace qv;

Q_DECLARE_METATYPE(qv::PosterMemory)
Q_DECLARE_METATYPE(qv::PictureChange)

namespace
{
constexpr qint64 MB = 1024 * 1024;
constexpr qint64 GB = 1024 * MB;

// A 24 MP photo (6000 x 4000) and its poster's window.
constexpr QSize PhotoWindow(6001, 4001);
constexpr qint64 PhotoBytes = 6000LL * 4000 * 4;
constexpr qint64 PhotoWindowBytes = 6001LL * 4001 * 4;
// The built-in picture and its window.
constexpr qint64 BuiltInKey = 1;
constexpr qint64 BuiltInBytes = 320 * 240 * 4;

PosterMemory builtIn(bool bySystem = true)
{
    return {BuiltInKey, BuiltInBytes, QSize(320, 240), bySystem};
}
PosterMemory photo(qint64 key, bool bySystem = true)
{
    return {key, PhotoBytes, PhotoWindow, bySystem};
}
// A photo not decoded yet, for the poster at that place.
PictureChange newPhoto(int poster)
{
    return {poster, 0, PhotoBytes, PhotoWindow, false};
}

// A window system that shows every picture from a copy of its own, shared
// by the windows that show one picture at one size, as the X11 one does.
class SharingWindowSystem : public RecordingWindowSystem
{
public:
    SharedPixmaps pixmaps{[](quint32) {}};
    quint32 next = 1;

    bool showPicture(QWidget *window, const QImage &picture, const QColor &background) override
    {
        if (picture.isNull()) {
            pixmaps.release(window);
            return false;
        }
        return pixmaps.show(window, keyOf(window, picture, background, window->size()),
                            [this] { return next++; }) != 0;
    }
    qint64 shownPictureBytes() const override { return pixmaps.heldBytes(); }
    bool holdsPicture(const QWidget *window, const QImage &picture, const QColor &background,
                      QSize windowSize) const override
    {
        return pixmaps.holds(keyOf(window, picture, background, windowSize));
    }
    // How often the program asked whether a compositor runs.
    mutable int compositorAsked = 0;
    bool hasCompositor() const override
    {
        ++compositorAsked;
        return compositor;
    }

private:
    static PicturePixmapKey keyOf(const QWidget *window, const QImage &picture, const QColor &background,
                                  QSize size)
    {
        const qreal ratio = window->devicePixelRatio();
        return {picture.cacheKey(), (QSizeF(size) * ratio).toSize(), ratio, background.rgb(), 24};
    }
};

// Writes a file under root, creating its folders.
void writeUnder(const QString &root, const QString &path, const QByteArray &bytes)
{
    const QString full = QDir(root).filePath(path);
    QVERIFY(QDir().mkpath(QFileInfo(full).path()));
    QFile file(full);
    QVERIFY(file.open(QIODevice::WriteOnly));
    QCOMPARE(file.write(bytes), bytes.size());
}
} // namespace

class BudgetTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void budgetOfTheMachine_data();
    void budgetOfTheMachine();
    void budgetOfThisMachine();
    void pictureFitsTheBudget_data();
    void pictureFitsTheBudget();
    void postersShareTheBudget_data();
    void postersShareTheBudget();
    void zoomedOutCopiesCount();
};

void BudgetTest::budgetOfTheMachine_data()
{
    QTest::addColumn<QByteArray>("cgroups"); // /proc/self/cgroup; "-": none there
    QTest::addColumn<QString>("limitFile");  // under the root; empty: none
    QTest::addColumn<QByteArray>("limit");
    QTest::addColumn<qint64>("physical");
    QTest::addColumn<qint64>("expectedLimit"); // 0: none
    QTest::addColumn<qint64>("expectedBudget");

    const QString v1 = QStringLiteral("sys/fs/cgroup/memory");
    const QString v2 = QStringLiteral("sys/fs/cgroup");
    const QByteArray v1List = "9:name=systemd:/user.slice\n4:memory:/user.slice/qv\n1:cpu:/\n";
    const QString v1File = v1 + QStringLiteral("/user.slice/qv/memory.limit_in_bytes");
    const qint64 ram = 16 * GB;

    QTest::newRow("no cgroups (another system)")
        << QByteArray("-") << QString() << QByteArray() << ram << qint64(0) << 8 * GB;
    QTest::newRow("v1, 1 GB") << v1List << v1File << QByteArray("1073741824\n") << ram << GB << 512 * MB;
    QTest::newRow("v1, no limit") << v1List << v1File << QByteArray("9223372036854771712\n") << ram
                                  << qint64(0) << 8 * GB;
    QTest::newRow("v1, above the physical memory")
        << v1List << v1File << QByteArray("68719476736\n") << ram << 64 * GB << 8 * GB;
    QTest::newRow("v1, memory beside other controllers")
        << QByteArray("3:cpu,memory:/box\n") << v1 + QStringLiteral("/box/memory.limit_in_bytes")
        << QByteArray("2147483648\n") << ram << 2 * GB << GB;
    QTest::newRow("v1, a container that sees only its own group")
        << QByteArray("4:memory:/docker/0123abcd\n") << v1 + QStringLiteral("/memory.limit_in_bytes")
        << QByteArray("3221225472\n") << ram << 3 * GB << qint64(1536 * MB);
    QTest::newRow("v2, 1 GB") << QByteArray("0::/user.slice/app.scope\n")
                              << v2 + QStringLiteral("/user.slice/app.scope/memory.max")
                              << QByteArray("1073741824\n") << ram << GB << 512 * MB;
    QTest::newRow("v2, max") << QByteArray("0::/user.slice/app.scope\n")
                             << v2 + QStringLiteral("/user.slice/app.scope/memory.max") << QByteArray("max\n")
                             << ram << qint64(0) << 8 * GB;
    QTest::newRow("v2, the root group, which has no limit")
        << QByteArray("0::/\n") << QString() << QByteArray() << ram << qint64(0) << 8 * GB;
    // With v1 and v2 mounted together, the v2 tree has no memory controller.
    QTest::newRow("hybrid: v1's memory controller decides")
        << QByteArray("0::/user.slice/a\n4:memory:/user.slice/b\n")
        << v1 + QStringLiteral("/user.slice/b/memory.limit_in_bytes") << QByteArray("1073741824\n") << ram
        << GB << 512 * MB;
    QTest::newRow("not a number") << v1List << v1File << QByteArray("lots\n") << ram << qint64(0) << 8 * GB;
    QTest::newRow("a group that climbs out of the mount")
        << QByteArray("4:memory:/../../etc\n") << v1 + QStringLiteral("/memory.limit_in_bytes")
        << QByteArray("1073741824\n") << ram << qint64(0) << 8 * GB;
    QTest::newRow("no physical memory known, a limit")
        << v1List << v1File << QByteArray("1073741824\n") << qint64(0) << GB << 512 * MB;
    QTest::newRow("nothing known") << QByteArray("-") << QString() << QByteArray() << qint64(0) << qint64(0)
                                   << 2 * GB;
}

// The budget is half of the physical memory, or half of the memory cgroup's
// limit when that is lower, read from the files the system keeps them in
// (here in a temporary folder).
void BudgetTest::budgetOfTheMachine()
{
    QFETCH(QByteArray, cgroups);
    QFETCH(QString, limitFile);
    QFETCH(QByteArray, limit);
    QFETCH(qint64, physical);
    QFETCH(qint64, expectedLimit);
    QFETCH(qint64, expectedBudget);
    QTemporaryDir root;
    if (cgroups != "-")
        writeUnder(root.path(), QStringLiteral("proc/self/cgroup"), cgroups);
    if (!limitFile.isEmpty())
        writeUnder(root.path(), limitFile, limit);
    // A limit the process's group does not have, at the top of both mounts.
    if (!limitFile.endsWith(QLatin1String("memory/memory.limit_in_bytes")))
        writeUnder(root.path(), QStringLiteral("sys/fs/cgroup/memory/memory.limit_in_bytes"), "1048576\n");

    const std::optional<qint64> found = cgroupMemoryLimit(root.path());
    QCOMPARE(found.value_or(0), expectedLimit);
    QCOMPARE(memoryBudgetFor(physical, found), expectedBudget);
}

void BudgetTest::budgetOfThisMachine()
{
    const qint64 memory = qint64(::sysconf(_SC_PHYS_PAGES)) * ::sysconf(_SC_PAGESIZE);
    QCOMPARE(physicalMemory(), memory);
    const qint64 budget = memoryBudgetOfThisMachine();
    QCOMPARE(budget, memoryBudgetFor(memory, cgroupMemoryLimit()));
    QVERIFY(budget <= memory / 2);
    QVERIFY(budget > 0);
}

void BudgetTest::pictureFitsTheBudget_data()
{
    QTest::addColumn<qint64>("budget");
    QTest::addColumn<QList<PosterMemory>>("posters");
    QTest::addColumn<qint64>("systemCopies"); // the window system's, as it counts them
    QTest::addColumn<PictureChange>("change");
    QTest::addColumn<bool>("compositor");
    QTest::addColumn<qint64>("needed");
    QTest::addColumn<qint64>("left");
    QTest::addColumn<bool>("asked"); // whether a compositor runs

    const qint64 budget = 512 * MB;
    // Each poster holds its picture, and the window system holds a copy of its
    // window; a compositor holds one more copy of each window.
    const qint64 photoNeeds = PhotoBytes + PhotoWindowBytes;
    const qint64 growth = PhotoWindowBytes - BuiltInBytes; // a new poster's window, sized to a photo

    // "Open with" opens each photo in a new poster, which starts with the
    // built-in picture (shared, and so is its copy).
    QTest::newRow("the first photo: fits with or without a compositor, not asked")
        << budget << QList<PosterMemory>{builtIn(), builtIn()} << BuiltInBytes << newPhoto(1) << true
        << photoNeeds + growth << budget - 2 * BuiltInBytes - 2 * BuiltInBytes << false;
    const QList<PosterMemory> onePhoto{builtIn(), photo(10), builtIn()};
    const qint64 onePhotoHeld = BuiltInBytes + PhotoBytes + BuiltInBytes + PhotoWindowBytes;
    const qint64 onePhotoWindows = 2 * BuiltInBytes + PhotoWindowBytes;
    QTest::newRow("a second photo, no compositor")
        << budget << onePhoto << BuiltInBytes + PhotoWindowBytes << newPhoto(2) << false << photoNeeds
        << budget - onePhotoHeld << true;
    QTest::newRow("a second photo, a compositor: refused")
        << budget << onePhoto << BuiltInBytes + PhotoWindowBytes << newPhoto(2) << true << photoNeeds + growth
        << budget - onePhotoHeld - onePhotoWindows << true;
    const QList<PosterMemory> twoPhotos{builtIn(), photo(10), photo(11), builtIn()};
    const qint64 twoPhotosHeld = BuiltInBytes + 2 * PhotoBytes + BuiltInBytes + 2 * PhotoWindowBytes;
    QTest::newRow("a third photo, refused without asking")
        << budget << twoPhotos << BuiltInBytes + 2 * PhotoWindowBytes << newPhoto(3) << false << photoNeeds
        << budget - twoPhotosHeld << false;

    // Shared pictures count once.
    QTest::newRow("the photo another poster shows: only the compositor's copy")
        << budget << onePhoto << BuiltInBytes + PhotoWindowBytes
        << PictureChange{2, 10, PhotoBytes, PhotoWindow, true} << true << growth
        << budget - onePhotoHeld - onePhotoWindows << false;
    QTest::newRow("the photo another poster shows, its copy not held")
        << budget << onePhoto << BuiltInBytes + PhotoWindowBytes
        << PictureChange{2, 10, PhotoBytes, PhotoWindow, false} << false << PhotoWindowBytes + growth
        << budget - onePhotoHeld - onePhotoWindows << false;
    QTest::newRow("a poster's own photo again: nothing, beyond the budget too")
        << PhotoBytes << QList<PosterMemory>{photo(10)} << PhotoWindowBytes
        << PictureChange{0, 10, PhotoBytes, PhotoWindow, true} << true << qint64(0) << qint64(0) << false;
    QTest::newRow("a decoded picture no poster shows counts")
        << budget << QList<PosterMemory>{builtIn()} << BuiltInBytes
        << PictureChange{0, 12, PhotoBytes, PhotoWindow, false} << false << photoNeeds + growth
        << budget - 3 * BuiltInBytes << false;

    // Until the new picture shows, its poster keeps the old one and its copy.
    QTest::newRow("another photo in a photo's poster")
        << 300 * MB << QList<PosterMemory>{photo(10)} << PhotoWindowBytes << newPhoto(0) << false
        << photoNeeds << 300 * MB - PhotoBytes - PhotoWindowBytes << false;
    // A window that shrinks needs no more memory in the compositor.
    QTest::newRow("a small picture in a photo's poster, a compositor")
        << PhotoBytes + 2 * PhotoWindowBytes + MB << QList<PosterMemory>{photo(10)} << PhotoWindowBytes
        << PictureChange{0, 0, 400 * 300 * 4, QSize(401, 301), false} << true
        << qint64(400 * 300 * 4 + 401 * 301 * 4) << MB << false;
    // When Qt paints a window itself, it keeps a backing store of the window's size.
    QTest::newRow("Qt paints the windows")
        << budget << QList<PosterMemory>{photo(10, false)} << qint64(0) << newPhoto(-1) << false << photoNeeds
        << budget - PhotoBytes - PhotoWindowBytes << true;

    // The largest picture on a machine of 23 GB: 4 GB decoded, 4 GB in the
    // window system's copy, and 4 GB more while a compositor runs.
    const qint64 machine = 23 * GB / 2;
    const qint64 largest = 32767LL * 32767 * 4;
    const PictureChange largestPicture{0, 0, largest, QSize(32767, 32767), false};
    for (const bool compositor : {false, true}) {
        QTest::addRow("32767 x 32767 on 23 GB, %s", compositor ? "a compositor: refused" : "no compositor")
            << machine << QList<PosterMemory>{builtIn()} << BuiltInBytes << largestPicture << compositor
            << 2 * largest + (compositor ? largest - BuiltInBytes : 0)
            << machine - 2 * BuiltInBytes - (compositor ? BuiltInBytes : 0) << true;
    }
}

void BudgetTest::pictureFitsTheBudget()
{
    QFETCH(qint64, budget);
    QFETCH(QList<PosterMemory>, posters);
    QFETCH(qint64, systemCopies);
    QFETCH(PictureChange, change);
    QFETCH(bool, compositor);
    QFETCH(qint64, needed);
    QFETCH(qint64, left);
    QFETCH(bool, asked);
    bool wasAsked = false;
    const MemoryRoom room = MemoryBudget(budget).roomFor(posters, systemCopies, change, [&] {
        wasAsked = true;
        return compositor;
    });
    QCOMPARE(room.needed, needed);
    QCOMPARE(room.left, left);
    QCOMPARE(wasAsked, asked);
}

void BudgetTest::postersShareTheBudget_data()
{
    QTest::addColumn<bool>("compositor");
    QTest::addColumn<int>("opened"); // how many of three pictures open before one is refused
    QTest::newRow("no compositor") << false << 2;
    QTest::newRow("a compositor") << true << 1;
}

// Pictures opened one after another, each in a poster of its own, open
// until the next one would exceed the budget. That one is refused with a
// message naming the budget, and its poster keeps its picture. A picture
// that the posters already show still opens.
void BudgetTest::postersShareTheBudget()
{
    QFETCH(bool, compositor);
    QFETCH(int, opened);
    TestEnv env;
    SharingWindowSystem windows;
    windows.compositor = compositor;
    PosterTable &table = env.start(&windows);
    // Each 400 x 300 picture needs 480,000 bytes decoded, as many again for its
    // window's copy (401 x 301) and another copy while a compositor runs. The
    // built-in picture's poster needs 2 x 307,200, and 307,200 more.
    table.setPictureLimits(PictureLimits{3 * MB});
    QStringList paths;
    for (const char *name : {"a.jpg", "b.jpg", "c.jpg"})
        paths << env.writePicture(QLatin1String(name), QSize(400, 300));

    StderrCapture capture;
    table.openAsNewPosters(paths);
    const QString said = capture.text();
    QCOMPARE(table.openPosterCount(), 4);
    for (int i = 1; i <= 3; ++i) {
        PosterWindow *poster = table.openPoster(i);
        QCOMPARE(poster->pictureFile(), paths[i - 1]);
        const bool shows = i <= opened;
        QCOMPARE(poster->pictureView().picture().size(), shows ? QSize(400, 300) : QSize(320, 240));
        QCOMPARE(poster->size(), shows ? QSize(401, 301) : QSize(320, 240));
        QCOMPARE(poster->isPaintedByWindowSystem(), true);
    }
    QCOMPARE(env.prompts.messages.size(), 3 - opened);
    for (const auto &message : env.prompts.messages)
        QCOMPARE(message.text, text::pictureTooLarge(3, 0));
    QVERIFY2(said.contains(QStringLiteral("%1: the picture is too large to open: 400 x 300 pixels need ")
                               .arg(paths[opened])),
             qPrintable(said));
    QVERIFY2(said.contains(QLatin1String("of the 3 MB the posters' pictures may take in all")),
             qPrintable(said));

    // The first picture again, in a poster of its own: it is already decoded
    // and its copy exists, so it needs only the compositor's copy of the new
    // window.
    env.prompts.messages.clear();
    const qint64 held = windows.shownPictureBytes();
    table.openAsNewPosters({paths[0]});
    const bool shared = table.openPoster(4)->pictureView().picture().cacheKey() ==
                        table.openPoster(1)->pictureView().picture().cacheKey();
    QCOMPARE(shared, !compositor);
    QCOMPARE(windows.shownPictureBytes(), held);
    QCOMPARE(env.prompts.messages.size(), compositor ? 1 : 0);
    QCOMPARE(windows.compositorAsked > 0, true);
}

// A poster zoomed out keeps halved copies of its picture to average from,
// a third of the picture again at most: they count with it.
void BudgetTest::zoomedOutCopiesCount()
{
    TestEnv env;
    SharingWindowSystem windows;
    PosterTable &table = env.start(&windows);
    table.setPictureLimits(PictureLimits{200 * MB});
    const QString big = env.writePicture(QStringLiteral("big.jpg"), QSize(4000, 2000));
    // Never fits: the message says what is left.
    const QString huge = env.writePicture(QStringLiteral("huge.jpg"), QSize(6000, 6000));
    PosterWindow *poster = table.openPoster(0);
    QVERIFY(poster->openChosenPicture(big));
    for (int step = 0; step < 6; ++step)
        pressKey(&poster->pictureView(), Qt::Key_Minus, Qt::NoModifier);
    QCOMPARE(poster->pictureView().zoomed().percent(), 25);
    const auto leftMB = [&] {
        StderrCapture capture;
        table.openAsNewPosters({huge});
        const QString said = capture.text();
        const QRegularExpressionMatch match =
            QRegularExpression(QStringLiteral("and (\\d+) MB are left of the 200 MB")).match(said);
        return match.hasMatch() ? match.captured(1).toInt() : -1;
    };
    const int before = leftMB();
    QVERIFY(before > 0);
    // Painted as the window system paints it, from copies of 2000 x 1000
    // and 1000 x 500: 10 MB.
    poster->pictureView().zoomed().part(QRect(0, 0, 100, 100));
    QCOMPARE(poster->pictureView().zoomed().reducedBytes(), 10'000'000);
    // The poster the refused picture left with the built-in picture takes
    // about 1 MB more.
    const int after = leftMB();
    QVERIFY2(before - after >= 9,
             qPrintable(QStringLiteral("%1 MB left, then %2 MB").arg(before).arg(after)));
}

QTEST_MAIN(BudgetTest)
#include "tst_budget.moc"
