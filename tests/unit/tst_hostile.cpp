// Hostile stored values: counts, opacities, edges, placements and picture
// paths that this program never writes at a quit. With each of them the
// program must start without a crash or a hang, show what the store's rules
// prescribe, and write a sound value at the next quit.
#include "TestEnv.h"
#include "platform/Screens.h"

#include "poster/PosterWindow.h"
#include "resources/UiText.h"

#include <QFile>
#include <QGuiApplication>
#include <QLocale>
#include <QScreen>
#include <QTest>

#include <sys/stat.h>

#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <mutex>
#include <thread>

using namespace qv;

namespace
{

const QString Setting = QStringLiteral("Setting");

// Ends the test run when the guarded code has not returned in time (for
// example a blocking read, such as opening a pipe that nobody writes to).
class HangGuard
{
public:
    explicit HangGuard(const char *what, std::chrono::seconds limit = std::chrono::seconds(60))
        : m_thread([this, what, limit] {
              std::unique_lock lock(m_mutex);
              if (!m_done.wait_for(lock, limit, [this] { return m_finished; })) {
                  std::fprintf(stderr, "FAIL: %s did not come back within %llds\n", what,
                               static_cast<long long>(limit.count()));
                  std::abort();
              }
          })
    {
    }
    ~HangGuard()
    {
        {
            std::lock_guard lock(m_mutex);
            m_finished = true;
        }
        m_done.notify_one();
        m_thread.join();
    }
    HangGuard(const HangGuard &) = delete;
    HangGuard &operator=(const HangGuard &) = delete;

private:
    std::mutex m_mutex;
    std::condition_variable m_done;
    bool m_finished = false;
    std::thread m_thread;
};

// Starts the program on the seeded store, with a time limit.
PosterTable &startGuarded(TestEnv &env)
{
    HangGuard guard("the start");
    return env.start();
}

// What the next run reads from the file the quit wrote.
QString stored(const TestEnv &env, const QString &key)
{
    return env.reopenStore()->read(Setting, key, QStringLiteral("<absent>"));
}

// A number as text, which the next start reads back as a 32-bit float.
bool isSingleText(const QString &text)
{
    bool ok = false;
    const double value = QLocale::c().toDouble(text, &ok);
    return ok && std::isfinite(value) &&
           std::fabs(value) <= static_cast<double>(std::numeric_limits<float>::max());
}

QByteArray fileBytes(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<unreadable>");
}

} // namespace

class HostileTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void posterCount_data();
    void posterCount();
    void opacity_data();
    void opacity();
    void edge_data();
    void edge();
    void placement_data();
    void placement();
    void picturePath_data();
    void picturePath();
};

// --- PosterCount -------------------------------------------------------------

void HostileTest::posterCount_data()
{
    QTest::addColumn<QString>("count");
    QTest::addColumn<int>("posters");
    // A count above the table's size restores 256 posters, however large it is;
    // zero or less restores none, and the program ends.
    QTest::newRow("300") << QStringLiteral("300") << 256;
    QTest::newRow("32768") << QStringLiteral("32768") << 256;
    QTest::newRow("32769") << QStringLiteral("32769") << 256;
    QTest::newRow("1e5") << QStringLiteral("1e5") << 256;
    QTest::newRow("-5") << QStringLiteral("-5") << 0;
    QTest::newRow("-32768") << QStringLiteral("-32768") << 0;
    // A count that does not convert is treated as absent: one poster.
    QTest::newRow("abc") << QStringLiteral("abc") << 1;
    QTest::newRow("empty") << QString() << 1;
    QTest::newRow("NaN") << QStringLiteral("NaN") << 1;
    QTest::newRow("inf") << QStringLiteral("inf") << 1;
    // The last window index is count - 1, rounded half to even.
    QTest::newRow("2.5") << QStringLiteral("2.5") << 3;
    QTest::newRow("spaces around 3") << QStringLiteral(" 3 ") << 3;
}

void HostileTest::posterCount()
{
    QFETCH(QString, count);
    QFETCH(int, posters);
    TestEnv env;
    env.seed({QStringLiteral("Setting/PosterCount=") + count, QStringLiteral("Setting/Left0=600")});
    const QByteArray before = fileBytes(env.storePath());
    PosterTable &base = startGuarded(env);
    QCOMPARE(int(base.openPosterCount()), posters);
    QCOMPARE(int(base.createdCount()), posters);
    for (int w = 0; w < posters; ++w) {
        PosterWindow *poster = base.openPoster(qint16(w));
        QVERIFY(poster);
        QCOMPARE(int(poster->posterNumber()), w);
        QVERIFY(poster->isVisible());
    }
    QVERIFY(env.prompts.messages.isEmpty());
    if (posters == 0) {
        // Nothing to show: the program ends and the store stays as it was.
        QCOMPARE(fileBytes(env.storePath()), before);
        return;
    }
    QCOMPARE(base.openPoster(0)->leftTwips(), 600.0f);
    base.quit();
    QCOMPARE(env.ended, 1);
    QCOMPARE(env.endStatus, 0);
    QCOMPARE(stored(env, QStringLiteral("PosterCount")), QString::number(posters));
    QCOMPARE(stored(env, QStringLiteral("Left0")), QStringLiteral("600"));
    QCOMPARE(stored(env, QStringLiteral("ZPosition%1").arg(posters - 1)), QStringLiteral("2"));
    QCOMPARE(stored(env, QStringLiteral("ZPosition%1").arg(posters)), QStringLiteral("<absent>"));
}

// --- BlendFunction -----------------------------------------------------------

void HostileTest::opacity_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("opacity");
    // Outside 0..255 or not a number: the default 235.
    QTest::newRow("-1") << QStringLiteral("-1") << 235;
    QTest::newRow("256") << QStringLiteral("256") << 235;
    QTest::newRow("1e9") << QStringLiteral("1e9") << 235;
    QTest::newRow("x") << QStringLiteral("x") << 235;
    // Rounded half to even, and above the low-opacity guard.
    QTest::newRow("5.5") << QStringLiteral("5.5") << 6;
}

void HostileTest::opacity()
{
    QFETCH(QString, text);
    QFETCH(int, opacity);
    TestEnv env;
    env.seed({QStringLiteral("Setting/BlendFunction0=") + text});
    PosterTable &base = startGuarded(env);
    QCOMPARE(int(base.openPosterCount()), 1);
    PosterWindow *poster = base.openPoster(0);
    QCOMPARE(int(poster->opacity()), opacity);
    QCOMPARE(int(env.windows.state(poster).opacity), opacity);
    QVERIFY(env.prompts.messages.isEmpty());
    base.quit();
    QCOMPARE(stored(env, QStringLiteral("BlendFunction0")), QString::number(opacity));
}

// --- Top and Left ------------------------------------------------------------

void HostileTest::edge_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("text");
    QTest::addColumn<double>("twips"); // NaN: any place the window can be
    struct Row {
        const char *text;
        double twips;
    };
    const double any = std::numeric_limits<double>::quiet_NaN();
    // -1 means the screen's far edge: a place that no screen shows is moved
    // onto the screen there.
    const double farEdge = -1;
    // Beyond a 32-bit float or not a number: the default 10.
    const Row rows[] = {{"1e39", 10},  {"-1e39", 10},     {"NaN", 10},
                        {"3e38", any}, {"1e10", farEdge}, {"40000", farEdge},
                        {"-4000", 0},  {"-1500", -1500},  {"1234.5", 1234.5}};
    for (const char *key : {"Top", "Left"}) {
        for (const Row &row : rows)
            QTest::addRow("%s %s", key, row.text)
                << QString::fromLatin1(key) << QString::fromLatin1(row.text) << row.twips;
    }
}

void HostileTest::edge()
{
    QFETCH(QString, key);
    QFETCH(QString, text);
    QFETCH(double, twips);
    const bool top = key == QLatin1String("Top");
    const QString other = top ? QStringLiteral("Left0") : QStringLiteral("Top0");
    TestEnv env;
    env.seed({QStringLiteral("Setting/") + key + QStringLiteral("0=") + text,
              QStringLiteral("Setting/") + other + QStringLiteral("=750")});
    PosterTable &base = startGuarded(env);
    QCOMPARE(int(base.openPosterCount()), 1);
    PosterWindow *poster = base.openPoster(0);
    if (twips == -1) {
        const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
        twips =
            top ? (area.bottom() + 1 - poster->height()) * 15.0 : (area.right() + 1 - poster->width()) * 15.0;
    }
    // Wherever it was stored, the poster is reachable.
    QVERIFY(screenHoldingQuarter(poster->geometry(), currentScreens()) >= 0);
    const float restored = top ? poster->topTwips() : poster->leftTwips();
    QVERIFY2(std::isfinite(restored), qPrintable(QString::number(restored)));
    if (!std::isnan(twips))
        QCOMPARE(double(restored), twips);
    QCOMPARE(top ? poster->leftTwips() : poster->topTwips(), 750.0f);
    base.quit();
    QCOMPARE(env.endStatus, 0);
    const QString saved = stored(env, key + QLatin1Char('0'));
    QVERIFY2(isSingleText(saved), qPrintable(saved));
    if (!std::isnan(twips))
        QCOMPARE(QLocale::c().toDouble(saved), twips);
    QCOMPARE(stored(env, other), QStringLiteral("750"));
}

// --- ZPosition ---------------------------------------------------------------

void HostileTest::placement_data()
{
    QTest::addColumn<QString>("text");
    // None of these is a placement the program knows, so the poster is free.
    QTest::newRow("3") << QStringLiteral("3");
    QTest::newRow("-1") << QStringLiteral("-1");
    QTest::newRow("256") << QStringLiteral("256");
    QTest::newRow("x") << QStringLiteral("x");
}

void HostileTest::placement()
{
    QFETCH(QString, text);
    TestEnv env;
    env.seed({QStringLiteral("Setting/ZPosition0=") + text});
    PosterTable &base = startGuarded(env);
    PosterWindow *poster = base.openPoster(0);
    QVERIFY(poster);
    QCOMPARE(int(int(poster->placement())), 2);
    QVERIFY(isMarked(poster, QStringLiteral("mnuOnFree")));
    QVERIFY(!isMarked(poster, QStringLiteral("mnuOnTop")));
    QVERIFY(!isMarked(poster, QStringLiteral("mnuOnDesktop")));
    QCOMPARE(int(env.windows.state(poster).stacking), int(Stacking::Normal));
    base.quit();
    QCOMPARE(stored(env, QStringLiteral("ZPosition0")), QStringLiteral("2"));
}

// --- LastPicture -------------------------------------------------------------

void HostileTest::picturePath_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QSize>("picture"); // empty: the built-in picture
    QTest::newRow("folder") << QStringLiteral("folder") << QSize();
    QTest::newRow("FIFO") << QStringLiteral("fifo") << QSize();
    QTest::newRow("device") << QStringLiteral("device") << QSize();
    QTest::newRow("symlink loop") << QStringLiteral("loop") << QSize();
    QTest::newRow("5000 characters") << QStringLiteral("long") << QSize();
    // A newline is a valid character of a file name: the picture opens.
    QTest::newRow("newline in the name") << QStringLiteral("newline") << QSize(50, 40);
}

void HostileTest::picturePath()
{
    QFETCH(QString, kind);
    QFETCH(QSize, picture);
    TestEnv env;
    QString path;
    if (kind == QLatin1String("folder")) {
        path = env.dir.path();
    } else if (kind == QLatin1String("fifo")) {
        path = env.dir.filePath(QStringLiteral("pipe.jpg"));
        QCOMPARE(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
    } else if (kind == QLatin1String("device")) {
        path = QStringLiteral("/dev/null");
    } else if (kind == QLatin1String("loop")) {
        path = env.dir.filePath(QStringLiteral("a.jpg"));
        QVERIFY(QFile::link(env.dir.filePath(QStringLiteral("b.jpg")), path));
        QVERIFY(QFile::link(path, env.dir.filePath(QStringLiteral("b.jpg"))));
    } else if (kind == QLatin1String("long")) {
        path = env.dir.filePath(QString());
        path += QString(5000 - path.size(), QLatin1Char('p'));
        QCOMPARE(path.size(), 5000);
    } else {
        path = env.writePicture(QStringLiteral("two\nlines.jpg"), QSize(50, 40));
        QVERIFY(QFile::exists(path));
    }
    env.seed({QStringLiteral("Setting/LastPicture0=") + path});
    QCOMPARE(env.store->read(Setting, QStringLiteral("LastPicture0")), path);
    PosterTable &base = startGuarded(env);
    QCOMPARE(int(base.openPosterCount()), 1);
    PosterWindow *poster = base.openPoster(0);
    QVERIFY(poster->isVisible());
    QCOMPARE(poster->pictureFile(), path);
    if (picture.isEmpty()) {
        // The built-in picture, with at most the message that it did not open.
        QCOMPARE(poster->size(), QSize(320, 240));
        QVERIFY(env.prompts.messages.size() <= 1);
        if (!env.prompts.messages.isEmpty())
            QCOMPARE(env.prompts.messages[0].text, text::openFailed());
    } else {
        QCOMPARE(poster->pictureView().picture().size(), picture);
        QVERIFY(env.prompts.messages.isEmpty());
    }
    {
        HangGuard guard("the quit");
        base.quit();
    }
    QCOMPARE(env.endStatus, 0);
    QCOMPARE(stored(env, QStringLiteral("PosterCount")), QStringLiteral("1"));
    QCOMPARE(stored(env, QStringLiteral("LastPicture0")), path);
}

QTEST_MAIN(HostileTest)
#include "tst_hostile.moc"
