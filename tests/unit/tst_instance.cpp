// One running program per store: the run lock, the hand-over to the running
// program, and locks left by programs that were killed.
#include "app/SingleInstance.h"

#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <future>

class InstanceTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void secondStartHandsOver();
    void otherStoresRunApart();
    void missingFolderIsMade();
    void killedProgramsLockIsTakenOver();
    void holderThatDoesNotAnswer();
};

namespace
{
// Starts a second program's instance on another thread, as a second process
// would, while this thread's event loop serves the first.
SingleInstance::Outcome startElsewhere(const QString &store)
{
    auto outcome = std::async(std::launch::async, [store] { return SingleInstance(store).start(2000); });
    while (outcome.wait_for(std::chrono::milliseconds(0)) != std::future_status::ready)
        QTest::qWait(5);
    return outcome.get();
}
} // namespace

void InstanceTest::secondStartHandsOver()
{
    QTemporaryDir dir;
    const QString store = dir.filePath(QStringLiteral("s.ini"));
    SingleInstance first(store);
    QCOMPARE(first.start(), SingleInstance::Outcome::First);
    QSignalSpy raised(&first, &SingleInstance::raiseRequested);
    QCOMPARE(startElsewhere(store), SingleInstance::Outcome::HandedOver);
    QCOMPARE(raised.count(), 1);
    QVERIFY(!QFile::exists(store)); // the second start touched no store
}

void InstanceTest::otherStoresRunApart()
{
    QTemporaryDir dir;
    SingleInstance first(dir.filePath(QStringLiteral("a.ini")));
    QCOMPARE(first.start(), SingleInstance::Outcome::First);
    SingleInstance other(dir.filePath(QStringLiteral("b.ini")));
    QCOMPARE(other.start(), SingleInstance::Outcome::First);
    QVERIFY(SingleInstance::socketPath(dir.filePath(QStringLiteral("a.ini"))) !=
            SingleInstance::socketPath(dir.filePath(QStringLiteral("b.ini"))));
}

// A new user's first start: the store's folder does not exist yet, and the
// run lock goes into it all the same.
void InstanceTest::missingFolderIsMade()
{
    QTemporaryDir dir;
    const QString store = dir.filePath(QStringLiteral("home/.config/store.ini"));
    SingleInstance first(store);
    QCOMPARE(first.start(), SingleInstance::Outcome::First);
    QVERIFY(QFileInfo::exists(store + QStringLiteral(".instance.lock")));
}

void InstanceTest::killedProgramsLockIsTakenOver()
{
    QTemporaryDir dir;
    const QString store = dir.filePath(QStringLiteral("s.ini"));
    // What a killed program leaves: its lock, naming a process that is gone,
    // and its socket.
    QFile lock(store + QStringLiteral(".instance.lock"));
    QVERIFY(lock.open(QIODevice::WriteOnly));
    lock.write("999999999\nquillmere-veilpane\n" + QSysInfo::machineHostName().toUtf8() + "\n");
    lock.close();
    QFile socket(SingleInstance::socketPath(store));
    QVERIFY(socket.open(QIODevice::WriteOnly));
    socket.close();
    SingleInstance next(store);
    QCOMPARE(next.start(), SingleInstance::Outcome::First);
    QCOMPARE(startElsewhere(store), SingleInstance::Outcome::HandedOver);
}

void InstanceTest::holderThatDoesNotAnswer()
{
    QTemporaryDir dir;
    const QString store = dir.filePath(QStringLiteral("s.ini"));
    SingleInstance first(store);
    QCOMPARE(first.start(), SingleInstance::Outcome::First);
    // This thread does not serve the socket while the second start waits.
    SingleInstance second(store);
    QCOMPARE(second.start(300), SingleInstance::Outcome::Unreachable);
    QVERIFY2(second.errorString().contains(QString::number(QCoreApplication::applicationPid())),
             qPrintable(second.errorString()));
}

QTEST_GUILESS_MAIN(InstanceTest)
#include "tst_instance.moc"
