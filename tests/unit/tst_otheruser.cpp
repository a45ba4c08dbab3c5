// Another user on the same machine and the hand-over: nothing of theirs in
// a shared folder is used, nothing is sent to a socket of theirs, and their
// requests are not answered. The test creates two users with useradd (so it
// must run as root) and removes them at its end; without root or useradd,
// it is skipped.
#include "TestEnv.h"
#include "app/SingleInstance.h"
#include "core/FileLock.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#include <csignal>
#include <cstdio>
#include <cstring>

#include <fcntl.h>
#include <grp.h>
#include <poll.h>
#include <pwd.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

using qv::SingleInstance;

namespace
{

// A user created for the test run.
struct TestUser {
    QString name;
    uid_t uid = 0;
    gid_t gid = 0;
};
// The user whose programs run the posters, and another one.
TestUser g_user;
TestUser g_stranger;

// Becomes the user, in a child process after fork(); false when it cannot.
bool become(const TestUser &user)
{
    return ::setgroups(0, nullptr) == 0 && ::setgid(user.gid) == 0 && ::setuid(user.uid) == 0;
}

// The program's start on a store as the user would make it, run in a
// separate process of this test binary (see main()). "first" becomes the
// running program and reports each hand-over; "second" hands pictures over.
class UsersProgram
{
public:
    explicit UsersProgram(const QStringList &arguments, const QProcessEnvironment &environment)
    {
        m_process.setProgram(QCoreApplication::applicationFilePath());
        m_process.setArguments(QStringList{QStringLiteral("--instance")} + arguments);
        m_process.setProcessEnvironment(environment);
        m_process.setChildProcessModifier([] {
            if (!become(g_user))
                ::_exit(99);
        });
        m_process.start();
    }
    ~UsersProgram()
    {
        m_process.kill();
        m_process.waitForFinished();
    }
    // The next line the process prints, waiting at most 10 s.
    QByteArray nextLine()
    {
        while (!m_process.canReadLine() && m_process.waitForReadyRead(10000)) {
        }
        return m_process.readLine().trimmed();
    }
    QByteArray errors() { return m_process.readAllStandardError(); }

private:
    QProcess m_process;
};

// The code a UsersProgram runs: it prints the start's outcome, then, if it
// is the first instance, each hand-over as it arrives.
int runInstance(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const QStringList arguments = app.arguments().mid(2);
    SingleInstance instance(arguments.value(1));
    QObject::connect(&instance, &SingleInstance::openRequested, [](const QStringList &pictures) {
        std::printf("opened %s\n", qPrintable(pictures.join(u' ')));
        std::fflush(stdout);
    });
    const SingleInstance::Outcome outcome = instance.start(arguments.mid(2), 3000);
    std::printf("%d %s\n", int(outcome), qPrintable(instance.errorString()));
    std::fflush(stdout);
    if (arguments.value(0) == QLatin1String("first") && outcome == SingleInstance::Outcome::First)
        return app.exec();
    return 0;
}

// A process of the other user, forked from this one, that makes only plain
// system calls (as a forked child of a threaded program must). It passes
// what it received to this process through a pipe.
class StrangerProcess
{
public:
    ~StrangerProcess()
    {
        if (m_pid > 0) {
            ::kill(m_pid, SIGKILL);
            ::waitpid(m_pid, nullptr, 0);
        }
        for (const int fd : {m_record, m_ready})
            if (fd >= 0)
                ::close(fd);
    }

    // Listens at socket (in folder, which it gives to the other user and opens
    // to everyone) and answers each connection "ok" after reading from it for a
    // while, as a hostile program would. First creates the given symbolic links
    // (name, target) as that user. Returns false when it did not start.
    bool serve(const QByteArray &folder, const QByteArray &socket,
               const QList<QPair<QByteArray, QByteArray>> &links = {}, const QList<QByteArray> &folders = {})
    {
        if (::chown(folder.constData(), g_stranger.uid, g_stranger.gid) != 0 ||
            ::chmod(folder.constData(), 0755) != 0)
            return false;
        return start([&] {
            for (const auto &[name, target] : links)
                if (::symlink(target.constData(), name.constData()) != 0)
                    return 3;
            for (const QByteArray &made : folders)
                if (::mkdir(made.constData(), 0700) != 0)
                    return 4;
            sockaddr_un address{};
            address.sun_family = AF_UNIX;
            std::memcpy(address.sun_path, socket.constData(), size_t(socket.size()));
            const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
            if (fd < 0 || ::bind(fd, reinterpret_cast<const sockaddr *>(&address), sizeof address) != 0 ||
                ::chmod(socket.constData(), 0777) != 0 || ::listen(fd, 8) != 0)
                return 5;
            ready();
            for (;;) {
                const int client = ::accept(fd, nullptr, nullptr);
                if (client < 0)
                    continue;
                for (;;) {
                    pollfd watched{client, POLLIN, 0};
                    char piece[256];
                    if (::poll(&watched, 1, 300) <= 0)
                        break;
                    const ssize_t got = ::recv(client, piece, sizeof piece, 0);
                    if (got <= 0)
                        break;
                    record(piece, size_t(got));
                }
                [[maybe_unused]] const ssize_t sent = ::send(client, "ok\n", 3, MSG_NOSIGNAL);
                ::close(client);
            }
        });
    }

    // Connects to socket as the other user, sends request and records the
    // answer until the other end hangs up (or 3 s pass).
    bool ask(const QByteArray &socket, const QByteArray &request)
    {
        return start([&] {
            sockaddr_un address{};
            address.sun_family = AF_UNIX;
            std::memcpy(address.sun_path, socket.constData(), size_t(socket.size()));
            const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
            if (fd < 0 || ::connect(fd, reinterpret_cast<const sockaddr *>(&address), sizeof address) != 0)
                return 6;
            ready();
            [[maybe_unused]] const ssize_t sent =
                ::send(fd, request.constData(), size_t(request.size()), MSG_NOSIGNAL);
            for (;;) {
                pollfd watched{fd, POLLIN, 0};
                char piece[256];
                if (::poll(&watched, 1, 3000) <= 0)
                    break;
                const ssize_t got = ::recv(fd, piece, sizeof piece, 0);
                if (got <= 0)
                    break;
                record(piece, size_t(got));
            }
            return 0;
        });
    }

    // Whether the process has ended, with status 0.
    bool endedWell()
    {
        int status = 0;
        if (m_pid > 0 && ::waitpid(m_pid, &status, WNOHANG) == m_pid) {
            m_pid = -1;
            m_endedWell = WIFEXITED(status) && WEXITSTATUS(status) == 0;
        }
        return m_endedWell;
    }
    bool running() { return m_pid > 0 && ::waitpid(m_pid, nullptr, WNOHANG) == 0; }

    // Everything the process received.
    QByteArray received()
    {
        QByteArray bytes;
        char piece[256];
        ssize_t got = 0;
        while ((got = ::read(m_record, piece, sizeof piece)) > 0)
            bytes.append(piece, got);
        return bytes;
    }

private:
    template <typename Work> bool start(Work work)
    {
        int record[2];
        int ready[2];
        if (::pipe2(record, O_CLOEXEC) != 0 || ::pipe2(ready, O_CLOEXEC) != 0)
            return false;
        m_pid = ::fork();
        if (m_pid == 0) {
            m_recordOut = record[1];
            m_readyOut = ready[1];
            if (!become(g_stranger))
                ::_exit(2);
            ::_exit(work());
        }
        ::close(record[1]);
        ::close(ready[1]);
        m_record = record[0];
        m_ready = ready[0];
        ::fcntl(m_record, F_SETFL, O_NONBLOCK);
        // Ready once it reports so; a process that ended before that failed.
        char told = 0;
        return m_pid > 0 && ::read(m_ready, &told, 1) == 1;
    }
    void ready() const { [[maybe_unused]] const ssize_t told = ::write(m_readyOut, "1", 1); }
    void record(const char *bytes, size_t size) const
    {
        [[maybe_unused]] const ssize_t written = ::write(m_recordOut, bytes, size);
    }

    pid_t m_pid = -1;
    bool m_endedWell = false;
    int m_record = -1;
    int m_ready = -1;
    int m_recordOut = -1; // in the child
    int m_readyOut = -1;  // in the child
};

// A folder under dir that the other user may pass through.
QString reachable(const QTemporaryDir &dir, const QString &name)
{
    ::chmod(QFile::encodeName(dir.path()).constData(), 0711);
    const QString path = dir.filePath(name);
    QDir().mkpath(path);
    return path;
}

} // namespace

class OtherUserTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void sharedFolderIsNotUsed();
    void strangersSocketIsSentNothing();
    void strangerIsNotAnswered();
};

// A user without XDG_RUNTIME_DIR: another user has already created the
// folders and names a program might use in the shared temporary folder,
// leading to a socket of theirs. The user's own programs still find each
// other, and the other user receives nothing.
void OtherUserTest::sharedFolderIsNotUsed()
{
    QTemporaryDir dir;
    const QString tmp = reachable(dir, QStringLiteral("tmp"));
    QVERIFY(::chmod(QFile::encodeName(tmp).constData(), 01777) == 0);
    const QString theirs = reachable(dir, QStringLiteral("theirs"));
    const QString home = reachable(dir, QStringLiteral("home"));
    QVERIFY(QDir().mkpath(home + QStringLiteral("/config")) &&
            QDir().mkpath(home + QStringLiteral("/cache")));
    for (const QString &folder : {home, home + QStringLiteral("/config"), home + QStringLiteral("/cache")})
        QVERIFY(::chown(QFile::encodeName(folder).constData(), g_user.uid, g_user.gid) == 0);
    const QString store = home + QStringLiteral("/config/s.ini");
    const QByteArray hash =
        QCryptographicHash::hash(QFile::encodeName(store), QCryptographicHash::Sha256).toHex().left(16);
    const QByteArray socket = QFile::encodeName(theirs + QStringLiteral("/socket"));
    const QByteArray shared = QFile::encodeName(tmp);
    StrangerProcess stranger;
    // Where Qt's fallback runtime folder would be, a socket name in the shared
    // folder, and a folder of the program's own there.
    QVERIFY(stranger.serve(
        QFile::encodeName(theirs), socket,
        {{shared + "/quillmere-veilpane-" + hash, socket},
         {shared + "/quillmere-veilpane-" + QByteArray::number(g_user.uid), QFile::encodeName(theirs)}},
        {shared + "/runtime-" + QFile::encodeName(g_user.name)}));

    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.remove(QStringLiteral("XDG_RUNTIME_DIR"));
    environment.insert(QStringLiteral("TMPDIR"), tmp);
    environment.insert(QStringLiteral("HOME"), home);
    environment.insert(QStringLiteral("XDG_CACHE_HOME"), home + QStringLiteral("/cache"));
    UsersProgram first({QStringLiteral("first"), store}, environment);
    QCOMPARE(first.nextLine(), QByteArray("0")); // First, nothing to report
    UsersProgram second({QStringLiteral("second"), store, QStringLiteral("/home/u/p2.png")}, environment);
    QCOMPARE(second.nextLine(), QByteArray("1")); // HandedOver
    QCOMPARE(first.nextLine(), QByteArray("opened /home/u/p2.png"));
    QVERIFY(stranger.running());
    QCOMPARE(stranger.received(), QByteArray());
}

// However a second instance is led to another user's socket (here the
// superuser moved it into place), it sends nothing there and reports it.
void OtherUserTest::strangersSocketIsSentNothing()
{
    QTemporaryDir dir;
    const QString theirs = reachable(dir, QStringLiteral("theirs"));
    const QString store = dir.filePath(QStringLiteral("s.ini"));
    const QByteArray socket = QFile::encodeName(theirs + QStringLiteral("/socket"));
    StrangerProcess stranger;
    QVERIFY(stranger.serve(QFile::encodeName(theirs), socket));
    // The running program holds the lock; its socket's path leads to theirs.
    qv::FileLock running(store + QStringLiteral(".instance.lock"));
    QCOMPARE(running.lock(), qv::FileLock::Result::Taken);
    const QByteArray ours = QFile::encodeName(SingleInstance::socketPath(store));
    QCOMPARE(::rename(socket.constData(), ours.constData()), 0);

    SingleInstance second(store);
    QCOMPARE(second.start({QStringLiteral("/home/u/p2.png")}, 1000), SingleInstance::Outcome::Unreachable);
    QVERIFY2(second.errorString().contains(QStringLiteral("another user (uid %1)").arg(g_stranger.uid)) &&
                 second.errorString().contains(QLatin1String("nothing was sent")),
             qPrintable(second.errorString()));
    QCOMPARE(stranger.received(), QByteArray());
    ::unlink(ours.constData());
}

// Another user who reaches the running program's socket (the superuser can
// reach any; here its folder is opened up) is disconnected without an
// answer, and what they sent has no effect.
void OtherUserTest::strangerIsNotAnswered()
{
    QTemporaryDir dir;
    // A runtime folder of this test's own: opening it up must not make the
    // shared one fail its check for the tests running in parallel.
    EnvironmentVariable runtime("XDG_RUNTIME_DIR", dir.path());
    const QString store = dir.filePath(QStringLiteral("s.ini"));
    SingleInstance first(store);
    QCOMPARE(first.start(), SingleInstance::Outcome::First);
    const QByteArray socket = QFile::encodeName(SingleInstance::socketPath(store));
    const QByteArray folder = QFile::encodeName(QFileInfo(SingleInstance::socketPath(store)).absolutePath());
    QVERIFY(::chmod(folder.constData(), 0711) == 0 && ::chmod(socket.constData(), 0666) == 0);
    QSignalSpy raised(&first, &SingleInstance::raiseRequested);
    StderrCapture stderrText;
    StrangerProcess stranger;
    const bool connected = stranger.ask(socket, "raise\n");
    QVERIFY(::chmod(folder.constData(), 0700) == 0);
    QVERIFY(connected);
    QTRY_VERIFY(stranger.endedWell());
    QCOMPARE(stranger.received(), QByteArray());
    QCOMPARE(raised.count(), 0);
    QVERIFY2(stderrText.text().contains(
                 QStringLiteral("a program of another user (uid %1) connected").arg(g_stranger.uid)),
             "not said");
    // The user's own programs are still served.
    QThread *second = QThread::create([store] { SingleInstance(store).start(); });
    second->start();
    QTRY_COMPARE(raised.count(), 1);
    second->wait();
    delete second;
}

// Creates a user with useradd; false when it cannot.
bool makeUser(const QString &useradd, TestUser &user, const QString &name)
{
    user.name = name;
    if (QProcess::execute(useradd, {QStringLiteral("--system"), QStringLiteral("--no-create-home"),
                                    QStringLiteral("--user-group"), QStringLiteral("--shell"),
                                    QStringLiteral("/usr/sbin/nologin"), name}) != 0)
        return false;
    const passwd *entry = ::getpwnam(qPrintable(name));
    if (!entry)
        return false;
    user.uid = entry->pw_uid;
    user.gid = entry->pw_gid;
    return true;
}

int main(int argc, char *argv[])
{
    if (argc > 1 && std::strcmp(argv[1], "--instance") == 0)
        return runInstance(argc, argv);
    // CTest reads this status as "skipped".
    constexpr int Skipped = 77;
    const QStringList sbin{QStringLiteral("/usr/sbin"), QStringLiteral("/sbin")};
    const QString useradd = QStandardPaths::findExecutable(QStringLiteral("useradd"), sbin);
    const QString userdel = QStandardPaths::findExecutable(QStringLiteral("userdel"), sbin);
    if (::geteuid() != 0 || useradd.isEmpty() || userdel.isEmpty()) {
        std::fprintf(stderr, "skipped: two users are made with useradd, which needs root and useradd (%s)\n",
                     ::geteuid() != 0 ? "not root" : "no useradd or userdel");
        return Skipped;
    }
    QCoreApplication app(argc, argv);
    const QString prefix = QStringLiteral("qv-test-%1-").arg(::getpid());
    int status = Skipped;
    if (makeUser(useradd, g_user, prefix + u'a') && makeUser(useradd, g_stranger, prefix + u'b')) {
        OtherUserTest test;
        status = QTest::qExec(&test, argc, argv);
    } else {
        std::fprintf(stderr, "skipped: useradd could not make the users %sa and %sb\n", qPrintable(prefix),
                     qPrintable(prefix));
    }
    for (const TestUser *user : {&g_user, &g_stranger})
        if (!user->name.isEmpty())
            QProcess::execute(userdel, {user->name});
    return status;
}

#include "tst_otheruser.moc"
