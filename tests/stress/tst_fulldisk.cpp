// The running program on a full disk: run by store-faults.sh with
// QV_FULL_DISK_DIR naming an empty folder on a small file system of its own.
// Opening a picture writes the recent list mid-run; on a full disk that
// write fails, is reported, and leaves the store on disk as it was, and the
// change is written once there is room again.
#include "TestEnv.h"

#include "poster/PosterWindow.h"

#include <QDir>
#include <QFile>
#include <QStorageInfo>
#include <QTest>

using namespace qv;

namespace
{
QByteArray readAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Fills the file system of folder until a write of one more block fails.
void fill(const QString &folder)
{
    QFile filler(QDir(folder).filePath(QStringLiteral("filler")));
    QVERIFY(filler.open(QIODevice::WriteOnly | QIODevice::Unbuffered));
    const QByteArray block(4096, '\0');
    while (filler.write(block) == block.size()) {
    }
}
} // namespace

class FullDiskTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void recentListWriteOnAFullDisk();
};

void FullDiskTest::recentListWriteOnAFullDisk()
{
    const QString folder = qEnvironmentVariable("QV_FULL_DISK_DIR");
    QVERIFY2(!folder.isEmpty() && QStorageInfo(folder).bytesTotal() < 64 * 1024 * 1024,
             "QV_FULL_DISK_DIR must name a folder on a small file system of its own");
    const QString path = QDir(folder).filePath(QStringLiteral("Quillmere Veilpane.ini"));
    const QByteArray before = "[Recent]\n1=/tmp/one.jpg\n[Setting]\nPosterCount=2\nLeft1=900\n";
    {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        QCOMPARE(file.write(before), before.size());
    }
    fill(folder);

    TestEnv env;
    env.store = std::make_unique<IniSettingsStore>(path);
    const QString picture = env.writePicture(QStringLiteral("chosen.jpg"), QSize(40, 30));
    env.prompts.nextFile = picture;
    PosterWindow *poster = env.start().openPoster(0);
    menuItem(poster, QStringLiteral("mnuOpen"))->trigger();

    QCOMPARE(poster->pictureFile(), picture);
    QCOMPARE(readAll(path), before);
    QCOMPARE(env.prompts.messages.size(), 1);
    QVERIFY2(env.prompts.messages[0].text.contains(path), qPrintable(env.prompts.messages[0].text));

    // With room again, the next write includes the change that failed.
    QVERIFY(QFile::remove(QDir(folder).filePath(QStringLiteral("filler"))));
    const QString second = env.writePicture(QStringLiteral("second.jpg"), QSize(20, 10));
    env.prompts.nextFile = second;
    menuItem(poster, QStringLiteral("mnuOpen"))->trigger();
    QCOMPARE(env.prompts.messages.size(), 1);
    IniSettingsStore next(path);
    QCOMPARE(next.read(QStringLiteral("Recent"), QStringLiteral("1")), QStringLiteral("/tmp/one.jpg"));
    QCOMPARE(next.read(QStringLiteral("Recent"), QStringLiteral("2")), picture);
    QCOMPARE(next.read(QStringLiteral("Recent"), QStringLiteral("3")), second);
    QCOMPARE(next.read(QStringLiteral("Setting"), QStringLiteral("Left1")), QStringLiteral("900"));
}

QTEST_MAIN(FullDiskTest)
#include "tst_fulldisk.moc"
