// One running program per store: the run lock, the hand-over to the running
// program (raising its posters, or opening pictures in it), what passes
// through its socket and where the socket is, connections that never
// finish, a program that is quitting, and locks left by killed programs.
#include "TestEnv.h"
#include "app/HandOver.h"
#include "app/SingleInstance.h"
#include "core/FileLock.h"
#include "platform/LocalSocket.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QLocalSocket>
#include <QSignalSpy>
#include <QSysInfo>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <atomic>
#include <csignal>
#include <cstring>

#include <poll.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

using qv::privateFolderFault;
using qv::SingleInstance;
using qv::handover::Reader;
Q_DECLARE_METATYPE(Reader::State)

class InstanceTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void secondStartHandsOver();
    void secondStartAsksForPasteOrCapture();
    void otherStoresRunApart();
    void missingFolderIsMade();
    void killedProgramsLockIsTakenOver_data();
    void killedProgramsLockIsTakenOver();
    void holderThatDoesNotAnswer_data();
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
    void socketOnlyInAPrivateFolder_data();
    void socketOnlyInAPrivateFolder();
    void senderThatHangsUpAtOnce();
    void socketFolder_data();
    void socketFolder();
    void idleConnectionsAreLimited();
    void outOfDescriptorsDoesNotSpin();
    void endingProgramIsWaitedFor_data();
    void endingProgramIsWaitedFor();
    void waitingConnectionsAreToldAtTheEnd_data();
    void waitingConnectionsAreToldAtTheEnd();
};

namespace
{
// Runs work on another thread, as another process would, while this
// thread's event loop serves the running program, and returns its result.
template <typename Work> auto elsewhere(Work work)
{
    decltype(work()) result{};
    std::unique_ptr<QThread> thread(QThread::create([&result, &work] { result = work(); }));
    thread->start();
    while (!thread->isFinished())
        QTest::qWait(5);
    thread->wait();
    return result;
}

// Connects to the socket at path as any local program would, without Qt,
// running the event loop while the socket's queue is full. Returns -1 when
// it cannot connect.
int rawConnect(const QString &path)
{
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const QByteArray name = QFile::encodeName(path);
    std::memcpy(address.sun_path, name.constData(), size_t(name.size()));
    QElapsedTimer waited;
    waited.start();
    while (waited.elapsed() < 5000) {
        const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
        if (fd < 0)
            return -1;
        if (::connect(fd, reinterpret_cast<const sockaddr *>(&address), sizeof address) == 0)
            return fd;
        const int why = errno;
        ::close(fd);
        if (why != EAGAIN)
            return -1;
        QTest::qWait(1);
    }
    return -1;
}

// Whether the other end closed the connection (ignoring anything it sent
// before).
bool hungUp(int fd)
{
    char piece[64];
    for (;;) {
        const ssize_t got = ::recv(fd, piece, sizeof piece, MSG_DONTWAIT);
        if (got == 0)
            return true;
        if (got < 0)
            return errno != EAGAIN && errno != EWOULDBLOCK;
    }
}

// Everything that arrives on fd until the other end hangs up, waiting at
// most 5 s.
QByteArray readToTheEnd(int fd)
{
    QByteArray got;
    char piece[256];
    QElapsedTimer waited;
    waited.start();
    while (waited.elapsed() < 5000) {
        pollfd watched{fd, POLLIN, 0};
        if (::poll(&watched, 1, 100) <= 0)
            continue;
        const ssize_t n = ::recv(fd, piece, sizeof piece, MSG_DONTWAIT);
        if (n <= 0)
            break;
        got.append(piece, n);
    }
    return got;
}

int openDescriptors()
{
    // A socket's entry is a link to no file, which QDir lists only as a
    // "system" entry.
    return int(QDir(QStringLiteral("/proc/self/fd"))
                   .entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot)
                   .size());
}

// CPU time of the process, in milliseconds.
qint64 cpuMs()
{
    rusage usage{};
    ::getrusage(RUSAGE_SELF, &usage);
    return qint64(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) * 1000 +
           (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1000;
}

// Starts a second program's instance on another thread, as a second process
// would, while this thread's event loop serves the first.
SingleInstance::Outcome startElsewhere(const QString &store, const QStringList &pictures = {},
                                       QStringList *leftOut = nullptr)
{
    // The store and the pictures are copied into the work, but leftOut points at the caller's
    // list. The work writes it on the other thread and the caller reads it after elsewhere() has
    // returned, so the two do not touch it at the same time.
    return elsewhere([store, pictures, leftOut] {
        // Made, started and destroyed on the other thread, since a QObject belongs to the thread
        // that makes it.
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
    // The other thread runs no event loop here, so the socket is driven by the blocking waitFor
    // calls, each limited to 2 seconds.
    return elsewhere([store, bytes, hangUp] {
        QLocalSocket socket;
        socket.connectToServer(SingleInstance::socketPath(store));
        // The texts in parentheses are unlike the program's answers, "ok" and "refused", so a
        // failed comparison shows at which point the exchange stopped.
        if (!socket.waitForConnected(2000))
            return QByteArray("(no connection)");
        socket.write(bytes);
        // write() may leave the bytes in the socket's buffer, and this loop pushes them out. It
        // has to come before abort(), which drops what is still buffered: the hang-up is meant to
        // follow a message that was sent.
        while (socket.bytesToWrite() > 0 && socket.waitForBytesWritten(2000)) {
        }
        if (hangUp) {
            // Qt's own sockets make the whole process ignore SIGPIPE. The program uses
            // none of them, so it does not ignore SIGPIPE.
            std::signal(SIGPIPE, SIG_DFL);
            socket.abort();
            return QByteArray("(hung up)");
        }
        QByteArray got;
        // An answer may come in pieces, so they are joined until the program closes the
        // connection. If it answers but does not close, the loop ends after 2 seconds of silence.
        while (socket.state() == QLocalSocket::ConnectedState && socket.waitForReadyRead(2000))
            got += socket.readAll();
        // Bytes that came in together with the close can still be in the buffer when the loop's
        // condition turns false.
        return got + socket.readAll();
    });
}

// Every byte a file name may hold (all but NUL) after the leading slash.
QByteArray everyByte()
{
    QByteArray path("/");
    // The values 1 to 255 after the slash make a path of 256 bytes, among them a newline, a
    // percent sign and further slashes. The counter is an int because a char could not reach 256.
    for (int b = 1; b < 256; ++b)
        path += char(b);
    return path;
}

// Feeds a message in pieces of the given size and returns the state after
// each piece.
QList<Reader::State> feedInPieces(Reader &reader, const QByteArray &message, qsizetype piece)
{
    QList<Reader::State> states;
    // mid() cuts the last piece short: 10 bytes in pieces of 7 give pieces of 7 and 3, so two
    // states. An empty message gives no states, and the callers' constLast() needs at least one.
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
    QVERIFY(!QFile::exists(store)); // the second instance touched no store
}

// --paste, --capture and --toggle are handed over as requests of their own;
// the old requests stay as they were.
void InstanceTest::secondStartAsksForPasteOrCapture()
{
    QTemporaryDir dir;
    const QString store = dir.filePath(QStringLiteral("s.ini"));
    SingleInstance first(store);
    QCOMPARE(first.start(), SingleInstance::Outcome::First);
    QSignalSpy raised(&first, &SingleInstance::raiseRequested);
    QSignalSpy pasted(&first, &SingleInstance::pasteRequested);
    QSignalSpy captured(&first, &SingleInstance::captureRequested);
    QSignalSpy toggled(&first, &SingleInstance::toggleRequested);
    const auto ask = [&store](SingleInstance::Request request) {
        return elsewhere([store, request] { return SingleInstance(store).start(request, 2000); });
    };
    QCOMPARE(ask(SingleInstance::Request::Paste), SingleInstance::Outcome::HandedOver);
    QTRY_COMPARE(pasted.count(), 1);
    QCOMPARE(ask(SingleInstance::Request::Capture), SingleInstance::Outcome::HandedOver);
    QTRY_COMPARE(captured.count(), 1);
    QCOMPARE(ask(SingleInstance::Request::Toggle), SingleInstance::Outcome::HandedOver);
    QTRY_COMPARE(toggled.count(), 1);
    QCOMPARE(raised.count(), 0);
    QCOMPARE(sendElsewhere(store, QByteArrayLiteral("toggle\ntoggle\n")), qv::handover::Refused);
    QCOMPARE(toggled.count(), 1);
    QCOMPARE(sendElsewhere(store, qv::handover::PasteRequest), qv::handover::Done);
    QTRY_COMPARE(pasted.count(), 2);
    QCOMPARE(sendElsewhere(store, QByteArrayLiteral("paste now\n")), qv::handover::Refused);
    QCOMPARE(sendElsewhere(store, QByteArrayLiteral("capture\ncapture\n")), qv::handover::Refused);
    QCOMPARE(captured.count(), 1);
    // With no program running, this one becomes the running program.
    SingleInstance alone(dir.filePath(QStringLiteral("t.ini")));
    QCOMPARE(alone.start(SingleInstance::Request::Capture), SingleInstance::Outcome::First);
}

void InstanceTest::otherStoresRunApart()
{
    QTemporaryDir dir;
    SingleInstance first(dir.filePath(QStringLiteral("a.ini")));
    QCOMPARE(first.start(), SingleInstance::Outcome::First);
    SingleInstance other(dir.filePath(QStringLiteral("b.ini")));
    // Both instances are alive in one process here, so the second First can only come from a lock
    // of its own, not from the other having ended.
    QCOMPARE(other.start(), SingleInstance::Outcome::First);
    QVERIFY(SingleInstance::socketPath(dir.filePath(QStringLiteral("a.ini"))) !=
            SingleInstance::socketPath(dir.filePath(QStringLiteral("b.ini"))));
}

// A new user's first start: the store's folder does not exist yet, and the
// run lock is still created in it.
void InstanceTest::missingFolderIsMade()
{
    QTemporaryDir dir;
    // Two levels are missing, "home" and ".config" inside it, so making just the last folder would
    // not be enough.
    const QString store = dir.filePath(QStringLiteral("home/.config/store.ini"));
    SingleInstance first(store);
    QCOMPARE(first.start(), SingleInstance::Outcome::First);
    // The lock's name is the whole store name with a suffix, here store.ini.instance.lock. It is
    // looked for while the instance lives, because the lock goes with it.
    QVERIFY(QFileInfo::exists(store + QStringLiteral(".instance.lock")));
}

void InstanceTest::killedProgramsLockIsTakenOver_data()
{
    QTest::addColumn<bool>("killedHere");
    QTest::addColumn<QByteArray>("left"); // what else the lock file contains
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
    // What a killed program leaves behind: its lock, naming a process that no
    // longer exists, and its socket.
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

void InstanceTest::holderThatDoesNotAnswer_data()
{
    QTest::addColumn<int>("timeoutMs");
    QTest::addColumn<bool>("signalled"); // the second instance was asked to end while it waited
    QTest::addColumn<QString>("said");
    QTest::newRow("its time runs out")
        << 300 << false
        << QStringLiteral("(process <pid>) runs the posters of this store but does not answer");
    QTest::newRow("a signal stops the wait")
        << 60000 << true << QStringLiteral("asked to end while it waited");
}

void InstanceTest::holderThatDoesNotAnswer()
{
    QFETCH(int, timeoutMs);
    QFETCH(bool, signalled);
    QFETCH(QString, said);
    QTemporaryDir dir;
    const QString store = dir.filePath(QStringLiteral("s.ini"));
    SingleInstance first(store);
    QCOMPARE(first.start(), SingleInstance::Outcome::First);
    // This thread does not serve the socket while the second instance waits.
    SingleInstance second(store);
    second.setInterrupted([signalled] { return signalled; });
    QCOMPARE(second.start(timeoutMs), SingleInstance::Outcome::Unreachable);
    said.replace(QLatin1String("<pid>"), QString::number(QCoreApplication::applicationPid()));
    QVERIFY2(second.errorString().contains(said), qPrintable(second.errorString()));
}

// The running program takes its lock before it opens its socket. A second
// instance that starts in between waits for the socket, within its timeout.
void InstanceTest::secondStartWaitsForTheSocket()
{
    QTemporaryDir dir;
    const QString store = dir.filePath(QStringLiteral("s.ini"));
    SingleInstance first(store);
    QCOMPARE(first.start(), SingleInstance::Outcome::First);
    const QByteArray socket = QFile::encodeName(SingleInstance::socketPath(store));
    const QByteArray away = socket + ".away";
    QCOMPARE(::rename(socket.constData(), away.constData()), 0);
    QTimer::singleShot(300, &first, [&] { QCOMPARE(::rename(away.constData(), socket.constData()), 0); });
    QSignalSpy raised(&first, &SingleInstance::raiseRequested);
    QCOMPARE(startElsewhere(store), SingleInstance::Outcome::HandedOver);
    QCOMPARE(raised.count(), 1);
}

void InstanceTest::messagesReadInAnyPieces_data()
{
    QTest::addColumn<QList<QByteArray>>("paths"); // none: a raise request
    QTest::newRow("raise") << QList<QByteArray>{};
    QTest::newRow("one picture") << QList<QByteArray>{"/home/u/a.jpg"};
    // The second path shows that the reader finds the end of the first one, although that holds a
    // newline itself.
    QTest::newRow("every byte but NUL") << QList<QByteArray>{everyByte(), "/b"};
    QTest::newRow("newlines, percent signs and requests inside names")
        << QList<QByteArray>{"/p/new\nline.jpg", "/p/100%25 %.png", "/raise\n", "/p/\nok\n", "/p/open 2\n/x"};
    // The bytes ff and fe do not occur in UTF-8, and e3 81 is a three-byte character without its
    // last byte. Decoding such names to text and back would change them, so they have to travel as
    // bytes.
    QTest::newRow("names that are not UTF-8") << QList<QByteArray>{"/p/\xff\xfe.jpg", "/p/\xe3\x81.png"};
    // The slash and MaxPathBytes - 1 further bytes make exactly the limit. A byte written as a %XX
    // escape takes three characters, so this is also close to the longest line a valid request can
    // hold.
    QTest::newRow("the longest path")
        << QList<QByteArray>{"/" + QByteArray(qv::handover::MaxPathBytes - 1, '\xe3')};
    QList<QByteArray> most;
    // The number in each name makes a lost, repeated or misplaced path show in the comparison.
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
    // Pieces of one byte cut at every possible place, inside the header and inside escapes too;
    // pieces of 7 put several bytes on either side of a cut; the last size gives the message
    // whole.
    for (const qsizetype piece : {qsizetype(1), qsizetype(7), message.size()}) {
        Reader reader;
        const QList<Reader::State> states = feedInPieces(reader, message, piece);
        QCOMPARE(states.constLast(), complete);
        // Before the last piece the reader must not report a complete request, even when whole
        // paths have been read, since the header's count is not yet reached.
        for (qsizetype i = 0; i + 1 < states.size(); ++i)
            QCOMPARE(states[i], Reader::State::Incomplete);
        QCOMPARE(reader.paths(), paths);
    }
}

void InstanceTest::badMessagesAreRefused_data()
{
    const qsizetype longest = qv::handover::MaxPathBytes;
    QTest::addColumn<QByteArray>("message");
    // Holds a part of the refusal's text, not all of it, because the test looks for it with
    // contains().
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
    // These 24 characters have no newline, so the refusal has to come from the length alone.
    // Waiting for the line's end would let a sender make the reader store any amount.
    QTest::newRow("a header without its end")
        << QByteArray("open 1 and a long way on") << QStringLiteral("a line longer than 16 bytes");
    // One byte more than three times MaxPathBytes, which is what the longest path takes with every
    // byte escaped. Again no newline follows.
    QTest::newRow("a line longer than any path")
        << "open 1\n/" + QByteArray(3 * longest, 'a') << QStringLiteral("a line longer than");
    // One byte over the limit for a path but well within that for a line, so it is the path's own
    // length that is refused.
    QTest::newRow("a path longer than the system's") << "open 1\n/" + QByteArray(longest, 'a') + "\n"
                                                     << QStringLiteral("a path longer than 4096 bytes");
    QTest::newRow("a relative path") << QByteArray("open 1\nhome/a.jpg\n") << QStringLiteral("not absolute");
    QTest::newRow("an empty path") << QByteArray("open 1\n\n") << QStringLiteral("an empty path");
    QTest::newRow("a NUL") << QByteArray("open 1\n/a%00b\n") << QStringLiteral("a path with a NUL byte");
    // The length is passed because the constructor would otherwise stop at the NUL: 7 bytes of
    // header with its newline and 5 of path make 12.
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
        // In pieces of one byte the reader is fed on after it has refused, and the last state must
        // still be Refused.
        QCOMPARE(feedInPieces(reader, message, piece).constLast(), Reader::State::Refused);
        QVERIFY2(reader.refusal().contains(why), qPrintable(reader.refusal()));
        // Paths read before the fault must not remain. In "open 1\n/a\n/b\n" the path /a was valid
        // and complete before the extra bytes came.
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
    // The first picture comes again at the end: the order and the repetition have to survive the
    // hand-over.
    const QStringList pictures{QStringLiteral("/p/a.jpg"), QStringLiteral("/p/new\nline \"q\" 100%.png"),
                               QStringLiteral("/p/ポスター/raise\n"), QStringLiteral("/p/a.jpg")};
    // Filled beforehand, so that the empty list expected below shows that it was really written.
    QStringList leftOut{QStringLiteral("not called")};
    QCOMPARE(startElsewhere(store, pictures, &leftOut), SingleInstance::Outcome::HandedOver);
    QCOMPARE(opened.count(), 1);
    QCOMPARE(opened.at(0).at(0).toStringList(), pictures);
    // Opening pictures is a request of its own and does not count as a raise as well.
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
    QTest::addColumn<bool>("ending");
    QTest::newRow("an older program's raise, in one go")
        << QByteArray("raise\n") << QByteArray("ok\n") << 1 << QStringList() << false;
    QTest::newRow("an open request") << QByteArray("open 2\n/p/a%0Ab.jpg\n/p/%E3%83%9D.png\n")
                                     << QByteArray("ok\n") << 0
                                     << QStringList{QStringLiteral("/p/a\nb.jpg"),
                                                    QStringLiteral("/p/ポ.png")}
                                     << false;
    QTest::newRow("junk") << QByteArray("GET / HTTP/1.0\r\n\r\n") << QByteArray("refused\n") << 0
                          << QStringList() << false;
    QTest::newRow("a count beyond the limit")
        << QByteArray("open 9999\n") << QByteArray("refused\n") << 0 << QStringList() << false;
    QTest::newRow("a relative path") << QByteArray("open 1\n../x.jpg\n") << QByteArray("refused\n") << 0
                                     << QStringList() << false;
    QTest::newRow("an oversized line") << "open 1\n/" + QByteArray(20000, 'a') + "\n"
                                       << QByteArray("refused\n") << 0 << QStringList() << false;
    // The quit has begun, so anything handed over now would be lost.
    QTest::newRow("an open request while ending")
        << QByteArray("open 1\n/p/a.jpg\n") << QByteArray("ending\n") << 0 << QStringList() << true;
    QTest::newRow("a raise while ending")
        << QByteArray("raise\n") << QByteArray("ending\n") << 0 << QStringList() << true;
    QTest::newRow("junk while ending")
        << QByteArray("quit\n") << QByteArray("refused\n") << 0 << QStringList() << true;
}

// Whatever another of the user's programs sends, the running program opens
// nothing that was not validly requested, answers, and still serves the
// next second instance.
void InstanceTest::whatArrivesOnTheSocket()
{
    QFETCH(QByteArray, sent);
    QFETCH(QByteArray, answer);
    QFETCH(int, raised);
    QFETCH(QStringList, opened);
    QFETCH(bool, ending);
    QTemporaryDir dir;
    const QString store = dir.filePath(QStringLiteral("s.ini"));
    SingleInstance first(store);
    QCOMPARE(first.start(), SingleInstance::Outcome::First);
    first.setEnding([ending] { return ending; });
    QSignalSpy openSpy(&first, &SingleInstance::openRequested);
    QSignalSpy raiseSpy(&first, &SingleInstance::raiseRequested);
    QCOMPARE(sendElsewhere(store, sent), answer);
    QCOMPARE(raiseSpy.count(), raised);
    QCOMPARE(openSpy.count(), opened.isEmpty() ? 0 : 1);
    if (!opened.isEmpty())
        QCOMPARE(openSpy.at(0).at(0).toStringList(), opened);
    first.setEnding({});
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
    // With the path inserted below there are MaxPaths + 5 pictures: MaxPaths are handed over and
    // five are left out.
    for (int i = 0; i < qv::handover::MaxPaths + 4; ++i)
        pictures << QStringLiteral("/p/%1.jpg").arg(i);
    const QString tooLong = QLatin1Char('/') + QString(qv::handover::MaxPathBytes, QLatin1Char('a'));
    // Placed near the front, so that it has to be skipped in the middle and must not use up one of
    // the MaxPaths places.
    pictures.insert(1, tooLong);
    QStringList leftOut;
    QCOMPARE(startElsewhere(store, pictures, &leftOut), SingleInstance::Outcome::HandedOver);
    QCOMPARE(opened.count(), 1);
    QStringList handed = pictures;
    handed.removeAt(1);
    QCOMPARE(opened.at(0).at(0).toStringList(), handed.mid(0, qv::handover::MaxPaths));
    // The path that is too long comes first, then the four beyond the limit in their given order.
    QCOMPARE(leftOut, QStringList{tooLong} + handed.mid(qv::handover::MaxPaths));
}

// Only the user can access the socket and the lock, and both are removed
// when the program ends.
void InstanceTest::filesOfTheRun()
{
    QTemporaryDir dir;
    const QString store = dir.filePath(QStringLiteral("s.ini"));
    const QByteArray socket = QFile::encodeName(SingleInstance::socketPath(store));
    const QByteArray lock = QFile::encodeName(store + QStringLiteral(".instance.lock"));
    {
        SingleInstance first(store);
        QCOMPARE(first.start(), SingleInstance::Outcome::First);
        // lstat() looks at the entry itself and does not follow a symbolic link, so a link to a
        // socket would not pass.
        struct stat info;
        QCOMPARE(::lstat(socket.constData(), &info), 0);
        QVERIFY(S_ISSOCK(info.st_mode));
        // The mask drops the file type from the mode; 0600 lets the owner read and write and gives
        // the others nothing.
        QCOMPARE(info.st_mode & 0777, mode_t(0600));
        QCOMPARE(::lstat(lock.constData(), &info), 0);
        QCOMPARE(info.st_mode & 0777, mode_t(0600));
    }
    // The inner block has ended, so the instance has been destroyed by now.
    QVERIFY(!QFileInfo::exists(QFile::decodeName(socket)));
    QVERIFY(!QFileInfo::exists(QFile::decodeName(lock)));
}

// A sender that disconnects before the answer is written does not harm the
// running program (no SIGPIPE), and the next second instance is served.
void InstanceTest::senderThatHangsUpAtOnce()
{
    QTemporaryDir dir;
    const QString store = dir.filePath(QStringLiteral("s.ini"));
    SingleInstance first(store);
    QCOMPARE(first.start(), SingleInstance::Outcome::First);
    QSignalSpy raised(&first, &SingleInstance::raiseRequested);
    QCOMPARE(sendElsewhere(store, qv::handover::RaiseRequest, true), QByteArray("(hung up)"));
    // This sender does not wait for an answer, so its thread may finish before the running program
    // has read the message. The count is therefore awaited, unlike in the other tests.
    QTRY_COMPARE(raised.count(), 1);
    QCOMPARE(startElsewhere(store), SingleInstance::Outcome::HandedOver);
    QCOMPARE(raised.count(), 2);
}

void InstanceTest::socketOnlyInAPrivateFolder_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("refusal"); // empty: it listens
    QTest::newRow("the user's own folder") << QStringLiteral("own") << QString();
    QTest::newRow("a folder others may enter")
        << QStringLiteral("open") << QStringLiteral("its mode is 0755");
    QTest::newRow("a symbolic link to the user's own folder")
        << QStringLiteral("link") << QStringLiteral("it is a symbolic link");
    QTest::newRow("no folder") << QStringLiteral("missing") << QStringLiteral("No such file");
}

// The socket is created only where nobody else can place, replace or reach
// it. There, only the user can reach it, nothing else is left in the
// folder, and a message gets its answer.
void InstanceTest::socketOnlyInAPrivateFolder()
{
    QFETCH(QString, kind);
    QFETCH(QString, refusal);
    QTemporaryDir dir;
    const QByteArray own = QFile::encodeName(dir.filePath(QStringLiteral("own")));
    QCOMPARE(::mkdir(own.constData(), 0700), 0);
    QByteArray folder = own;
    if (kind == QLatin1String("open")) {
        folder = QFile::encodeName(dir.filePath(QStringLiteral("open")));
        QCOMPARE(::mkdir(folder.constData(), 0755), 0);
        QCOMPARE(::chmod(folder.constData(), 0755), 0);
    } else if (kind == QLatin1String("link")) {
        folder = QFile::encodeName(dir.filePath(QStringLiteral("link")));
        QCOMPARE(::symlink(own.constData(), folder.constData()), 0);
    } else if (kind == QLatin1String("missing")) {
        folder = QFile::encodeName(dir.filePath(QStringLiteral("missing")));
    }
    const QString path = QFile::decodeName(folder + "/socket");
    qv::LocalServer server;
    QCOMPARE(server.listen(path), refusal.isEmpty());
    if (!refusal.isEmpty()) {
        QVERIFY2(server.errorString().contains(QFile::decodeName(folder)) &&
                     server.errorString().contains(refusal),
                 qPrintable(server.errorString()));
        QVERIFY(QDir(QFile::decodeName(own))
                    .isEmpty(QDir::AllEntries | QDir::System | QDir::Hidden | QDir::NoDotAndDotDot));
        return;
    }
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
    const qv::LocalAnswer answer =
        elsewhere([path] { return qv::askLocalServer(path, "hello\n", 2000, 100); });
    QCOMPARE(int(answer.status), int(qv::LocalAnswer::Status::Answered));
    QCOMPARE(answer.bytes, QByteArray("HELLO\n"));
}

void InstanceTest::socketFolder_data()
{
    // What is at XDG_RUNTIME_DIR and at the program's own folder (in
    // XDG_CACHE_HOME), which of them is used, and what is reported about the
    // others.
    QTest::addColumn<QString>("runtime");
    QTest::addColumn<QString>("own");
    QTest::addColumn<QString>("used"); // "runtime", "own" or "none"
    QTest::addColumn<QString>("said"); // <runtime> and <own> are replaced by the folders
    QTest::newRow("the user's own runtime folder")
        << QStringLiteral("private") << QStringLiteral("missing") << QStringLiteral("runtime") << QString();
    QTest::newRow("a runtime folder not made yet")
        << QStringLiteral("missing") << QStringLiteral("missing") << QStringLiteral("runtime") << QString();
    QTest::newRow("no XDG_RUNTIME_DIR")
        << QStringLiteral("unset") << QStringLiteral("missing") << QStringLiteral("own") << QString();
    QTest::newRow("no XDG_RUNTIME_DIR, the own folder made before")
        << QStringLiteral("unset") << QStringLiteral("private") << QStringLiteral("own") << QString();
    QTest::newRow("a runtime folder others may enter")
        << QStringLiteral("open") << QStringLiteral("missing") << QStringLiteral("own")
        << QStringLiteral("XDG_RUNTIME_DIR (<runtime>) is not used: its mode is 0755, not 0700");
    QTest::newRow("a runtime folder that is a symbolic link")
        << QStringLiteral("link") << QStringLiteral("missing") << QStringLiteral("own")
        << QStringLiteral("XDG_RUNTIME_DIR (<runtime>) is not used: it is a symbolic link");
    QTest::newRow("a relative runtime folder")
        << QStringLiteral("relative") << QStringLiteral("missing") << QStringLiteral("own")
        << QStringLiteral("XDG_RUNTIME_DIR (<runtime>) is not used: it is not an absolute path");
    QTest::newRow("an own folder others may enter")
        << QStringLiteral("unset") << QStringLiteral("open") << QStringLiteral("none")
        << QStringLiteral("the folder <own> is not used: its mode is 0755, not 0700");
    QTest::newRow("an own folder that is a symbolic link")
        << QStringLiteral("unset") << QStringLiteral("link") << QStringLiteral("none")
        << QStringLiteral("the folder <own> is not used: it is a symbolic link");
    QTest::newRow("a file at the own folder's place")
        << QStringLiteral("unset") << QStringLiteral("file") << QStringLiteral("none")
        << QStringLiteral("the folder <own> is not used: it is not a folder");
}

// The socket is created only in a folder that belongs to the user alone.
// Without one, the first instance reports it and runs, and a second
// instance reports that the running program does not answer.
void InstanceTest::socketFolder()
{
    QFETCH(QString, runtime);
    QFETCH(QString, own);
    QFETCH(QString, used);
    QFETCH(QString, said);
    QTemporaryDir dir;
    // Something of the user's own that a symbolic link may lead to.
    const QByteArray elsewhereFolder = QFile::encodeName(dir.filePath(QStringLiteral("elsewhere")));
    QCOMPARE(::mkdir(elsewhereFolder.constData(), 0700), 0);
    auto make = [&](const QString &kind, const QString &path) {
        const QByteArray name = QFile::encodeName(path);
        if (kind == QLatin1String("private") || kind == QLatin1String("open")) {
            QVERIFY(::mkdir(name.constData(), 0700) == 0 &&
                    ::chmod(name.constData(), kind == QLatin1String("open") ? 0755 : 0700) == 0);
        } else if (kind == QLatin1String("link")) {
            QCOMPARE(::symlink(elsewhereFolder.constData(), name.constData()), 0);
        } else if (kind == QLatin1String("file")) {
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
        }
    };
    const QString runtimeFolder = dir.filePath(QStringLiteral("runtime"));
    const QString cache = dir.filePath(QStringLiteral("cache"));
    const QString ownFolder = cache + QStringLiteral("/quillmere-veilpane");
    QVERIFY(QDir().mkpath(cache));
    make(runtime, runtimeFolder);
    make(own, ownFolder);
    const QString runtimeValue =
        runtime == QLatin1String("relative") ? QStringLiteral("runtime") : runtimeFolder;
    EnvironmentVariable runtimeVariable("XDG_RUNTIME_DIR", runtime == QLatin1String("unset")
                                                               ? QByteArray()
                                                               : QFile::encodeName(runtimeValue));
    EnvironmentVariable cacheVariable("XDG_CACHE_HOME", QFile::encodeName(cache));

    const qv::SocketFolder folder = SingleInstance::socketFolder();
    const QString expected = used == QLatin1String("runtime") ? runtimeFolder
                             : used == QLatin1String("own")   ? ownFolder
                                                              : QString();
    QCOMPARE(folder.path, expected);
    said.replace(QLatin1String("<runtime>"), runtimeValue).replace(QLatin1String("<own>"), ownFolder);
    QCOMPARE(folder.problems.join(u'|'), said);
    if (!expected.isEmpty())
        QCOMPARE(privateFolderFault(expected), QString());

    const QString store = dir.filePath(QStringLiteral("s.ini"));
    SingleInstance first(store);
    QCOMPARE(first.start(), SingleInstance::Outcome::First);
    if (expected.isEmpty()) {
        // Nothing of the user's was placed where others could.
        QVERIFY2(
            first.errorString().contains(QLatin1String("a second instance over this store cannot reach")) &&
                first.errorString().contains(folder.problems.join(QStringLiteral("; "))),
            qPrintable(first.errorString()));
        QVERIFY(QDir(QFile::decodeName(elsewhereFolder))
                    .isEmpty(QDir::AllEntries | QDir::System | QDir::Hidden | QDir::NoDotAndDotDot));
        SingleInstance second(store);
        QCOMPARE(second.start(300), SingleInstance::Outcome::Unreachable);
        QVERIFY2(second.errorString().contains(QLatin1String("does not answer")),
                 qPrintable(second.errorString()));
        return;
    }
    QVERIFY(SingleInstance::socketPath(store).startsWith(expected + u'/'));
    QVERIFY2(said.isEmpty() ? first.errorString().isEmpty()
                            : first.errorString().contains(folder.problems.first()),
             qPrintable(first.errorString()));
    QSignalSpy raised(&first, &SingleInstance::raiseRequested);
    QCOMPARE(startElsewhere(store), SingleInstance::Outcome::HandedOver);
    QCOMPARE(raised.count(), 1);
}

// Connections that never send their message (from a program that opens
// them and waits) hold at most MaxConnections descriptors, the oldest being
// closed to make room, and none after the deadline. A second instance is
// served meanwhile.
void InstanceTest::idleConnectionsAreLimited()
{
    QTemporaryDir dir;
    const QString store = dir.filePath(QStringLiteral("s.ini"));
    SingleInstance first(store);
    QCOMPARE(first.start(), SingleInstance::Outcome::First);
    const QString path = SingleInstance::socketPath(store);
    const int before = openDescriptors();
    constexpr int Idle = qv::LocalServer::MaxConnections + 8;
    QList<int> idle;
    for (int i = 0; i < Idle; ++i) {
        const int fd = rawConnect(path);
        QVERIFY(fd >= 0);
        idle << fd;
    }
    // The oldest eight were closed to make room.
    QTRY_VERIFY(std::all_of(idle.begin(), idle.begin() + 8, hungUp));
    QVERIFY(std::none_of(idle.begin() + 8, idle.end(), hungUp));
    const int held = openDescriptors() - before - Idle;
    QVERIFY2(held <= qv::LocalServer::MaxConnections, qPrintable(QString::number(held)));
    QSignalSpy raised(&first, &SingleInstance::raiseRequested);
    QCOMPARE(startElsewhere(store), SingleInstance::Outcome::HandedOver);
    QCOMPARE(raised.count(), 1);
    // After the deadline, none is kept open.
    QTRY_VERIFY_WITH_TIMEOUT(std::all_of(idle.begin(), idle.end(), hungUp),
                             qv::LocalServer::ConnectionDeadlineMs * 3);
    QTRY_VERIFY(openDescriptors() - before - Idle <= 0);
    for (const int fd : std::as_const(idle))
        ::close(fd);
}

// With every file descriptor in use, a waiting connection cannot be
// accepted. The program waits for a descriptor to be free, reports this
// once, and does not spin.
void InstanceTest::outOfDescriptorsDoesNotSpin()
{
    QTemporaryDir dir;
    const QString store = dir.filePath(QStringLiteral("s.ini"));
    SingleInstance first(store);
    QCOMPARE(first.start(), SingleInstance::Outcome::First);
    QSignalSpy raised(&first, &SingleInstance::raiseRequested);
    StderrCapture stderrText;
    int client = -1;
    {
        NoDescriptorsLeft none(1);
        QVERIFY(none.exhausted());
        client = rawConnect(SingleInstance::socketPath(store)); // the last one
        QVERIFY(client >= 0);
        QCOMPARE(::send(client, "raise\n", 6, MSG_NOSIGNAL), ssize_t(6));
        QElapsedTimer wall;
        wall.start();
        const qint64 cpuBefore = cpuMs();
        QTest::qWait(1000);
        const qint64 cpu = cpuMs() - cpuBefore;
        // A spinning loop would use the whole wait as CPU time.
        QVERIFY2(cpu * 4 < wall.elapsed(),
                 qPrintable(QStringLiteral("%1 ms of CPU in %2 ms").arg(cpu).arg(wall.elapsed())));
        QCOMPARE(raised.count(), 0);
    }
    // Once descriptors are free again, the waiting connection is served.
    QTRY_COMPARE(raised.count(), 1);
    QCOMPARE(readToTheEnd(client), QByteArray("ok\n"));
    ::close(client);
    const QString text = stderrText.text();
    QCOMPARE(text.count(QLatin1String("takes no connections for a moment: Too many open files")), 1);
}

void InstanceTest::endingProgramIsWaitedFor_data()
{
    QTest::addColumn<QString>("then"); // what happens while the second instance waits
    QTest::newRow("it ends in time") << QStringLiteral("ends");
    QTest::newRow("it does not end") << QStringLiteral("lasts");
    QTest::newRow("a signal stops the wait") << QStringLiteral("signal");
}

// A second instance that hands pictures over to a program that is already
// quitting (waiting for its lock, or showing its failure message) is
// notified, waits for that program to end, and then runs in its place with
// its pictures. It waits only for a limited time, and stops waiting when
// it is asked to end itself.
void InstanceTest::endingProgramIsWaitedFor()
{
    QFETCH(QString, then);
    const bool ends = then == QLatin1String("ends");
    QTemporaryDir dir;
    const QString store = dir.filePath(QStringLiteral("s.ini"));
    auto first = std::make_unique<SingleInstance>(store);
    QCOMPARE(first->start(), SingleInstance::Outcome::First);
    std::atomic<bool> asked = false;
    first->setEnding([&asked] {
        asked = true;
        return true;
    });
    int opened = 0;
    QObject::connect(first.get(), &SingleInstance::openRequested, [&opened] { ++opened; });
    SingleInstance::Outcome outcome = SingleInstance::Outcome::HandedOver;
    QString error;
    QStringList leftOut{QStringLiteral("not set")};
    StderrCapture stderrText;
    std::unique_ptr<QThread> second(QThread::create([&] {
        SingleInstance instance(store);
        if (then == QLatin1String("signal"))
            instance.setInterrupted([&asked] { return bool(asked); });
        outcome =
            instance.start({QStringLiteral("/p/a.jpg")}, 2000, then == QLatin1String("lasts") ? 300 : 60000);
        error = instance.errorString();
        leftOut = instance.leftOut();
    }));
    second->start();
    QTRY_VERIFY(asked);
    if (ends)
        first.reset(); // the program ends
    while (!second->isFinished())
        QTest::qWait(5);
    second->wait();
    QCOMPARE(opened, 0);
    const QString text = stderrText.text();
    if (ends) {
        QVERIFY2(text.contains(QLatin1String("is ending; this start waits for it to end")), qPrintable(text));
        QCOMPARE(outcome, SingleInstance::Outcome::First);
        QCOMPARE(error, QString());
        QCOMPARE(leftOut, QStringList());
    } else {
        QCOMPARE(outcome, SingleInstance::Outcome::Unreachable);
        const QString said = then == QLatin1String("lasts") ? QStringLiteral("did not end within 0.3 s")
                                                            : QStringLiteral("asked to end while it waited");
        QVERIFY2(error.contains(said), qPrintable(error));
    }
}

void InstanceTest::waitingConnectionsAreToldAtTheEnd_data()
{
    QTest::addColumn<QByteArray>("sent");
    QTest::addColumn<bool>("taken"); // the program accepted the connection and read the request
    QTest::newRow("a whole message in the queue") << QByteArray("open 1\n/p/a.jpg\n") << false;
    QTest::newRow("half a message, taken") << QByteArray("open 1\n") << true;
}

// When the program ends, every second instance still waiting on its socket
// is notified that it ended, rather than hung up on: it runs in its place.
void InstanceTest::waitingConnectionsAreToldAtTheEnd()
{
    QFETCH(QByteArray, sent);
    QFETCH(bool, taken);
    QTemporaryDir dir;
    const QString store = dir.filePath(QStringLiteral("s.ini"));
    auto first = std::make_unique<SingleInstance>(store);
    QCOMPARE(first->start(), SingleInstance::Outcome::First);
    const int client = rawConnect(SingleInstance::socketPath(store));
    QVERIFY(client >= 0);
    QCOMPARE(::send(client, sent.constData(), size_t(sent.size()), MSG_NOSIGNAL), ssize_t(sent.size()));
    if (taken)
        QTest::qWait(50);
    first.reset();
    QCOMPARE(readToTheEnd(client), QByteArray("ending\n"));
    ::close(client);
}

// Runs with a QCoreApplication: the tests need an event loop but no display.
QTEST_GUILESS_MAIN(InstanceTest)
#include "tst_instance.moc"
