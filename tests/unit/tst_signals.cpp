// What the system's signals do to a running program.
#include "platform/QuitSignals.h"

#include <QCoreApplication>
#include <QTest>

#include <csignal>

#include <sys/wait.h>
#include <unistd.h>

using qv::QuitSignals;

class SignalsTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void aPipeNobodyReadsDoesNotEndTheProgram();
};

// The program's messages go to stderr, which may be a pipe without a reader
// (a closed terminal, a pager the user quit). Writing there must fail and
// leave the program running, with its posters still to be saved, rather
// than kill it with SIGPIPE.
void SignalsTest::aPipeNobodyReadsDoesNotEndTheProgram()
{
    const pid_t child = ::fork();
    QVERIFY(child >= 0);
    if (child == 0) {
        std::signal(SIGPIPE, SIG_DFL); // as a program starts
        QuitSignals quit;
        if (!quit.install())
            ::_exit(2);
        int ends[2];
        if (::pipe(ends) != 0)
            ::_exit(3);
        ::close(ends[0]);
        const ssize_t written = ::write(ends[1], "message\n", 8);
        ::_exit(written < 0 && errno == EPIPE ? 0 : 4);
    }
    int status = 0;
    QCOMPARE(::waitpid(child, &status, 0), child);
    QVERIFY2(!WIFSIGNALED(status), qPrintable(QStringLiteral("ended by signal %1").arg(WTERMSIG(status))));
    QCOMPARE(WEXITSTATUS(status), 0);
}

QTEST_GUILESS_MAIN(SignalsTest)
#include "tst_signals.moc"
