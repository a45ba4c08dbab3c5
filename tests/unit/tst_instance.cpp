// One running program per store: the run lock, the hand-over to the running
// program (bringing its posters to the front, or opening pictures in it),
// what passes through its socket, and locks left by programs that were
// killed.
#include "app/HandOver.h"
#include "app/SingleInstance.h"
#include "core/FileLock.h"
#include "platform/LocalSocket.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocalSocket>
#include <QSignalSpy>
#include <QSysInfo>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <csignal>
#include <future>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using qv::handover::Reader;
Q_DECLARE_METATYPE(Reader::State)

class InstanceTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void secondStartHandsOver();
    void otherStoresRunApart();
    void missingFolderIsMade();
    void killedProgramsLockIsTakenOver_data();
    void killedProgramsLockIsTakenOver();
    void holderThatDoesNotAnswer();
    void secondStartWaitsForTheSocket();

    void messagesReadInAnyPieces_data();
    void messagesReadInAnyPieces();
    void badMessagesAreRefused_data();
    void badMessagesAreRefused();
    void picturesAreHandedOver();
    void whatArrivesOnTheSocket_data();
    void whatArrivesOnTheSocket();
    void picturesBeyondTheLimitAreLeftOut();
    void filesOfTheRun();
    void socketInAnyFolder_data();
    void socketInAnyFolder();
    void senderThatHangsUpAtOnce();
};

namespace
{
// Runs work on another thread, as another process would, while this
// thread's event loop serves the running program; its result.
template <typename Work> auto elsewhere(Work work)
{
    auto result = std::async(std::launch::async, std::move(work));
    while (result.wait_for(std::chrono::milliseconds(0)) != std::future_status::ready)
        QTest::qWait(5);
    return result.get();
}

// Starts a second program's instance on another thread, as a second process
// would, while this thread's event loop serves the first.
SingleInstance::Outcome startElsewhere(const QString &store, const QStringList &pictures = {},
                                       QStringList *leftOut = nullptr)
{
    return elsewhere([store, pictures, leftOut] {
        SingleInstance second(store);
        const SingleInstance::Outcome result = second.start(pictures, 2000);
        if (leftOut)
            *leftOut = second.leftOut();
        return result;
    });
}

// Sends bytes to the running program's socket from another thread, as
// another local program would, and returns all it answered before it hung up.
QByteArray sendElsewhere(const QString &store, const QByteArray &bytes, bool hangUp = false)
{
    return elsewhere([store, bytes, hangUp] {
        QLocalSocket socket;
        socket.connectToServer(SingleInstance::socketPath(store));
        if (!socket.waitForConnected(2000))
            return QByteArray("(no connection)");
        socket.write(bytes);
        while (socket.bytesToWrite() > 0 && socket.waitForBytesWritten(2000)) {
        }
        if (hangUp) {
            // Qt's own sockets have the whole process ignore SIGPIPE; the
            // program has none of them and does not.
            std::signal(SIGPIPE, SIG_DFL);
            socket.abort();
            return QByteArray("(hung up)");
        }
        QByteArray got;
        while (socket.state() == QLocalSocket::ConnectedState && socket.waitForReadyRead(2000))
            got += socket.readAll();
        return got + socket.readAll();
    });
}

// Every byte a file name may hold (all but NUL) after the leading slash.
QByteArray everyByte()
{
    QByteArray path("/");
    for (int b = 1; b < 256; ++b)
        path += char(b);
    return path;
}

// Feeds a message in pieces of the given size; the state after each piece.
QList<Reader::State> feedInPieces(Reader &reader, const QByteArray &message, qsizetype piece)
{
    QList<Reader::State> states;
    for (qsizetype at = 0; at < message.size(); at += piece)
        states << reader.feed(message.mid(at, piece));
    return states;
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

void InstanceTest::killedProgramsLockIsTakenOver_data()
{
    QTest::addColumn<bool>("killedHere");
    QTest::addColumn<QByteArray>("left"); // what stands in the lock otherwise
    QTest::newRow("a lock naming a process that is gone")
        << false << "999999999\nquillmere-veilpane\n" + QSysInfo::machineHostName().toUtf8() + "\n";
    QTest::newRow("a lock left empty") << false << QByteArray();
    QTest::newRow("a holder killed while it ran") << true << QByteArray();
}

void InstanceTest::killedProgramsLockIsTakenOver()
{
    QFETCH(bool, killedHere);
    QFETCH(QByteArray, left);
    QTemporaryDir dir;
    const QString store = dir.filePath(QStringLiteral("s.ini"));
    // What a killed program leaves: its lock, naming a process that is gone,
    // and its socket.
    if (killedHere) {
        int ready[2];
        QCOMPARE(::pipe(ready), 0);
        const pid_t child = ::fork();
        if (child == 0) {
            SingleInstance holder(store);
            const bool first = holder.start() == SingleInstance::Outcome::First;
            [[maybe_unused]] const ssize_t told = ::write(ready[1], first ? "1" : "0", 1);
            ::pause();
            ::_exit(0);
        }
        char told = 0;
        QCOMPARE(::read(ready[0], &told, 1), ssize_t(1));
        QCOMPARE(told, '1');
        SingleInstance meanwhile(store);
        QCOMPARE(meanwhile.start(100), SingleInstance::Outcome::Unreachable);
        ::kill(child, SIGKILL);
        QCOMPARE(::waitpid(child, nullptr, 0), child);
        ::close(ready[0]);
        ::close(ready[1]);
    } else {
        QFile lock(store + QStringLiteral(".instance.lock"));
        QVERIFY(lock.open(QIODevice::WriteOnly));
        lock.write(left);
        lock.close();
        QFile socket(SingleInstance::socketPath(store));
        QVERIFY(socket.open(QIODevice::WriteOnly));
        socket.close();
    }
    QVERIFY(QFileInfo::exists(SingleInstance::socketPath(store)));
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

// The running program takes its lock before it opens its socket: a later
// start in between waits for the socket, within its time.
void InstanceTest::secondStartWaitsForTheSocket()
{
    QTemporaryDir dir;
    const QString store = dir.filePath(QStringLiteral("s.ini"));
    SingleInstance first(store);
    qv::FileLock starting(store + QStringLiteral(".instance.lock"));
    QCOMPARE(starting.lock(), qv::FileLock::Result::Taken);
    QTimer::singleShot(300, &first, [&] {
        starting.unlock();
        QCOMPARE(first.start(), SingleInstance::Outcome::First);
    });
    QSignalSpy raised(&first, &SingleInstance::raiseRequested);
    QCOMPARE(startElsewhere(store), SingleInstance::Outcome::HandedOver);
    QCOMPARE(raised.count(), 1);
}

void InstanceTest::messagesReadInAnyPieces_data()
{
    QTest::addColumn<QList<QByteArray>>("paths"); // none: a raise request
    QTest::newRow("raise") << QList<QByteArray>{};
    QTest::newRow("one picture") << QList<QByteArray>{"/home/u/a.jpg"};
    QTest::newRow("every byte but NUL") << QList<QByteArray>{everyByte(), "/b"};
    QTest::newRow("newlines, percent signs and requests inside names")
        << QList<QByteArray>{"/p/new\nline.jpg", "/p/100%25 %.png", "/raise\n", "/p/\nok\n", "/p/open 2\n/x"};
    QTest::newRow("names that are not UTF-8") << QList<QByteArray>{"/p/\xff\xfe.jpg", "/p/\xe3\x81.png"};
    QTest::newRow("the longest path")
        << QList<QByteArray>{"/" + QByteArray(qv::handover::MaxPathBytes - 1, '\xe3')};
    QList<QByteArray> most;
    for (int i = 0; i < qv::handover::MaxPaths; ++i)
        most << "/p/" + QByteArray::number(i) + ".jpg";
    QTest::newRow("the most pictures") << most;
}

void InstanceTest::messagesReadInAnyPieces()
{
    QFETCH(QList<QByteArray>, paths);
    const QByteArray message =
        paths.isEmpty() ? qv::handover::RaiseRequest : qv::handover::openRequest(paths);
    // One line per path and the header, whatever bytes the names hold.
    QCOMPARE(message.count('\n'), paths.isEmpty() ? 1 : paths.size() + 1);
    const Reader::State complete = paths.isEmpty() ? Reader::State::Raise : Reader::State::Open;
    for (const qsizetype piece : {qsizetype(1), qsizetype(7), message.size()}) {
        Reader reader;
        const QList<Reader::State> states = feedInPieces(reader, message, piece);
        QCOMPARE(states.constLast(), complete);
        for (qsizetype i = 0; i + 1 < states.size(); ++i)
            QCOMPARE(states[i], Reader::State::Incomplete);
        QCOMPARE(reader.paths(), paths);
    }
}

void InstanceTest::badMessagesAreRefused_data()
{
    const qsizetype longest = qv::handover::MaxPathBytes;
    QTest::addColumn<QByteArray>("message");
    QTest::addColumn<QString>("why");
    QTest::newRow("an unknown word") << QByteArray("quit\n") << QStringLiteral("an unknown request");
    QTest::newRow("raise with a carriage return")
        << QByteArray("raise\r\n") << QStringLiteral("an unknown request");
    QTest::newRow("two requests") << QByteArray("raise\nraise\n") << QStringLiteral("bytes after the end");
    QTest::newRow("bytes after the pictures")
        << QByteArray("open 1\n/a\n/b\n") << QStringLiteral("bytes after the end");
    QTest::newRow("no pictures") << QByteArray("open 0\n") << QStringLiteral("a count of pictures");
    QTest::newRow("too many pictures") << QByteArray("open 257\n") << QStringLiteral("a count of pictures");
    QTest::newRow("a signed count") << QByteArray("open +1\n/a\n") << QStringLiteral("a count of pictures");
    QTest::newRow("a count with a leading zero")
        << QByteArray("open 01\n/a\n") << QStringLiteral("a count of pictures");
    QTest::newRow("a count that is no number")
        << QByteArray("open two\n") << QStringLiteral("a count of pictures");
    QTest::newRow("a header without its end")
        << QByteArray("open 1 and a long way on") << QStringLiteral("a line longer than 16 bytes");
    QTest::newRow("a line longer than any path")
        << "open 1\n/" + QByteArray(3 * longest, 'a') << QStringLiteral("a line longer than");
    QTest::newRow("a path longer than the system's") << "open 1\n/" + QByteArray(longest, 'a') + "\n"
                                                     << QStringLiteral("a path longer than 4096 bytes");
    QTest::newRow("a relative path") << QByteArray("open 1\nhome/a.jpg\n") << QStringLiteral("not absolute");
    QTest::newRow("an empty path") << QByteArray("open 1\n\n") << QStringLiteral("an empty path");
    QTest::newRow("a NUL") << QByteArray("open 1\n/a%00b\n") << QStringLiteral("a path with a NUL byte");
    QTest::newRow("a raw NUL") << QByteArray("open 1\n/a\0b\n", 12) << QStringLiteral("not percent-encoded");
    QTest::newRow("a raw space") << QByteArray("open 1\n/a b\n") << QStringLiteral("not percent-encoded");
    QTest::newRow("a bad escape") << QByteArray("open 1\n/a%G0\n") << QStringLiteral("not percent-encoded");
    QTest::newRow("an escape cut short")
        << QByteArray("open 1\n/a%4\n") << QStringLiteral("not percent-encoded");
}

void InstanceTest::badMessagesAreRefused()
{
    QFETCH(QByteArray, message);
    QFETCH(QString, why);
    for (const qsizetype piece : {qsizetype(1), message.size()}) {
        Reader reader;
        QCOMPARE(feedInPieces(reader, message, piece).constLast(), Reader::State::Refused);
        QVERIFY2(reader.refusal().contains(why), qPrintable(reader.refusal()));
        QVERIFY(reader.paths().isEmpty());
        // Refused for good.
        QCOMPARE(reader.feed("raise\n"), Reader::State::Refused);
    }
}

void InstanceTest::picturesAreHandedOver()
{
    QTemporaryDir dir;
    const QString store = dir.filePath(QStringLiteral("s.ini"));
    SingleInstance first(store);
    QCOMPARE(first.start(), SingleInstance::Outcome::First);
    QSignalSpy opened(&first, &SingleInstance::openRequested);
    QSignalSpy raised(&first, &SingleInstance::raiseRequested);
    const QStringList pictures{QStringLiteral("/p/a.jpg"), QStringLiteral("/p/new\nline \"q\" 100%.png"),
                               QStringLiteral("/p/ポスター/raise\n"), QStringLiteral("/p/a.jpg")};
    QStringList leftOut{QStringLiteral("not called")};
    QCOMPARE(startElsewhere(store, pictures, &leftOut), SingleInstance::Outcome::HandedOver);
    QCOMPARE(opened.count(), 1);
    QCOMPARE(opened.at(0).at(0).toStringList(), pictures);
    QCOMPARE(raised.count(), 0);
    QCOMPARE(leftOut, QStringList());
    QVERIFY(!QFile::exists(store));
}

void InstanceTest::whatArrivesOnTheSocket_data()
{
    QTest::addColumn<QByteArray>("sent");
    QTest::addColumn<QByteArray>("answer");
    QTest::addColumn<int>("raised");
    QTest::addColumn<QStringList>("opened"); // one open request's pictures
    QTest::newRow("an older program's raise, in one go")
        << QByteArray("raise\n") << QByteArray("ok\n") << 1 << QStringList();
    QTest::newRow("an open request") << QByteArray("open 2\n/p/a%0Ab.jpg\n/p/%E3%83%9D.png\n")
                                     << QByteArray("ok\n") << 0
                                     << QStringList{QStringLiteral("/p/a\nb.jpg"),
                                                    QStringLiteral("/p/ポ.png")};
    QTest::newRow("junk") << QByteArray("GET / HTTP/1.0\r\n\r\n") << QByteArray("refused\n") << 0
                          << QStringList();
    QTest::newRow("a count beyond the limit")
        << QByteArray("open 9999\n") << QByteArray("refused\n") << 0 << QStringList();
    QTest::newRow("a relative path") << QByteArray("open 1\n../x.jpg\n") << QByteArray("refused\n") << 0
                                     << QStringList();
    QTest::newRow("an oversized line") << "open 1\n/" + QByteArray(20000, 'a') + "\n"
                                       << QByteArray("refused\n") << 0 << QStringList();
}

// Whatever another program of the user's sends, the running program opens
// nothing it did not validly ask for, answers, and serves the next start.
void InstanceTest::whatArrivesOnTheSocket()
{
    QFETCH(QByteArray, sent);
    QFETCH(QByteArray, answer);
    QFETCH(int, raised);
    QFETCH(QStringList, opened);
    QTemporaryDir dir;
    const QString store = dir.filePath(QStringLiteral("s.ini"));
    SingleInstance first(store);
    QCOMPARE(first.start(), SingleInstance::Outcome::First);
    QSignalSpy openSpy(&first, &SingleInstance::openRequested);
    QSignalSpy raiseSpy(&first, &SingleInstance::raiseRequested);
    QCOMPARE(sendElsewhere(store, sent), answer);
    QCOMPARE(raiseSpy.count(), raised);
    QCOMPARE(openSpy.count(), opened.isEmpty() ? 0 : 1);
    if (!opened.isEmpty())
        QCOMPARE(openSpy.at(0).at(0).toStringList(), opened);
    QCOMPARE(startElsewhere(store, {QStringLiteral("/p/next.jpg")}), SingleInstance::Outcome::HandedOver);
    QCOMPARE(openSpy.constLast().at(0).toStringList(), QStringList{QStringLiteral("/p/next.jpg")});
}

void InstanceTest::picturesBeyondTheLimitAreLeftOut()
{
    QTemporaryDir dir;
    const QString store = dir.filePath(QStringLiteral("s.ini"));
    SingleInstance first(store);
    QCOMPARE(first.start(), SingleInstance::Outcome::First);
    QSignalSpy opened(&first, &SingleInstance::openRequested);
    QStringList pictures;
    for (int i = 0; i < qv::handover::MaxPaths + 4; ++i)
        pictures << QStringLiteral("/p/%1.jpg").arg(i);
    const QString tooLong = QLatin1Char('/') + QString(qv::handover::MaxPathBytes, QLatin1Char('a'));
    pictures.insert(1, tooLong);
    QStringList leftOut;
    QCOMPARE(startElsewhere(store, pictures, &leftOut), SingleInstance::Outcome::HandedOver);
    QCOMPARE(opened.count(), 1);
    QStringList handed = pictures;
    handed.removeAt(1);
    QCOMPARE(opened.at(0).at(0).toStringList(), handed.mid(0, qv::handover::MaxPaths));
    QCOMPARE(leftOut, QStringList{tooLong} + handed.mid(qv::handover::MaxPaths));
}

// The socket and the lock are the user's alone, and go with the program.
void InstanceTest::filesOfTheRun()
{
    QTemporaryDir dir;
    const QString store = dir.filePath(QStringLiteral("s.ini"));
    const QByteArray socket = QFile::encodeName(SingleInstance::socketPath(store));
    const QByteArray lock = QFile::encodeName(store + QStringLiteral(".instance.lock"));
    {
        SingleInstance first(store);
        QCOMPARE(first.start(), SingleInstance::Outcome::First);
        struct stat info;
        QCOMPARE(::lstat(socket.constData(), &info), 0);
        QVERIFY(S_ISSOCK(info.st_mode));
        QCOMPARE(info.st_mode & 0777, mode_t(0600));
        QCOMPARE(::lstat(lock.constData(), &info), 0);
        QCOMPARE(info.st_mode & 0777, mode_t(0600));
    }
    QVERIFY(!QFileInfo::exists(QFile::decodeName(socket)));
    QVERIFY(!QFileInfo::exists(QFile::decodeName(lock)));
}

// A sender gone before the answer is written costs the running program
// nothing (no SIGPIPE), and the next start is served.
void InstanceTest::senderThatHangsUpAtOnce()
{
    QTemporaryDir dir;
    const QString store = dir.filePath(QStringLiteral("s.ini"));
    SingleInstance first(store);
    QCOMPARE(first.start(), SingleInstance::Outcome::First);
    QSignalSpy raised(&first, &SingleInstance::raiseRequested);
    QCOMPARE(sendElsewhere(store, qv::handover::RaiseRequest, true), QByteArray("(hung up)"));
    QTRY_COMPARE(raised.count(), 1);
    QCOMPARE(startElsewhere(store), SingleInstance::Outcome::HandedOver);
    QCOMPARE(raised.count(), 2);
}

void InstanceTest::socketInAnyFolder_data()
{
    QTest::addColumn<int>("mode");
    QTest::newRow("the user's own folder") << 0700;
    QTest::newRow("a folder others may enter") << 0755;
}

// Wherever the socket is made, only the user can reach it, nothing else is
// left in the folder, and a message gets its answer.
void InstanceTest::socketInAnyFolder()
{
    QFETCH(int, mode);
    QTemporaryDir dir;
    const QByteArray folder = QFile::encodeName(dir.filePath(QStringLiteral("f")));
    QCOMPARE(::mkdir(folder.constData(), mode_t(mode)), 0);
    QCOMPARE(::chmod(folder.constData(), mode_t(mode)), 0);
    const QString path = QFile::decodeName(folder + "/socket");
    qv::LocalServer server;
    QVERIFY(server.listen(path));
    struct stat info;
    QCOMPARE(::lstat(QFile::encodeName(path).constData(), &info), 0);
    QVERIFY(S_ISSOCK(info.st_mode));
    QCOMPARE(info.st_mode & 0777, mode_t(0600));
    QCOMPARE(QDir(QFile::decodeName(folder))
                 .entryList(QDir::AllEntries | QDir::System | QDir::Hidden | QDir::NoDotAndDotDot),
             QStringList{QStringLiteral("socket")});
    QObject::connect(&server, &qv::LocalServer::connected, [](qv::LocalConnection *connection) {
        QObject::connect(connection, &qv::LocalConnection::readyRead, connection,
                         [connection] { connection->answerAndClose(connection->readAll().toUpper()); });
    });
    QCOMPARE(
        elsewhere([path] { return qv::askLocalServer(path, "hello\n", QDeadlineTimer(2000), 2000, 100); }),
        std::optional<QByteArray>("HELLO\n"));
}

QTEST_GUILESS_MAIN(InstanceTest)
#include "tst_instance.moc"
