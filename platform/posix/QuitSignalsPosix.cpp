#include "platform/QuitSignals.h"

#include <QSocketNotifier>

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

namespace qv
{

namespace
{
// The write end of the self-pipe and the flag, the only state the signal
// handler touches.
volatile sig_atomic_t g_writeFd = -1;
volatile sig_atomic_t g_arrived = 0;

extern "C" void onQuitSignal(int signalNumber)
{
    const int savedErrno = errno;
    g_arrived = 1;
    const unsigned char byte = static_cast<unsigned char>(signalNumber);
    if (g_writeFd >= 0) {
        [[maybe_unused]] const ssize_t written = ::write(g_writeFd, &byte, 1);
    }
    errno = savedErrno;
}

constexpr int Watched[] = {SIGTERM, SIGINT, SIGHUP};
} // namespace

struct QuitSignals::Watch {
    int fds[2] = {-1, -1};
    QSocketNotifier *notifier = nullptr;
};

QuitSignals::QuitSignals(QObject *parent) : QObject(parent)
{
}

QuitSignals::~QuitSignals()
{
    if (!m_watch)
        return;
    struct sigaction action = {};
    action.sa_handler = SIG_DFL;
    for (int sig : Watched)
        ::sigaction(sig, &action, nullptr);
    g_writeFd = -1;
    ::close(m_watch->fds[0]);
    ::close(m_watch->fds[1]);
    delete m_watch;
}

bool QuitSignals::arrived() const
{
    return m_watch && g_arrived != 0;
}

bool QuitSignals::install()
{
    if (m_watch)
        return true;
    auto *watch = new Watch;
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, watch->fds) != 0) {
        delete watch;
        return false;
    }
    ::fcntl(watch->fds[0], F_SETFL, ::fcntl(watch->fds[0], F_GETFL) | O_NONBLOCK);
    ::fcntl(watch->fds[1], F_SETFL, ::fcntl(watch->fds[1], F_GETFL) | O_NONBLOCK);
    m_watch = watch;
    g_writeFd = watch->fds[1];

    watch->notifier = new QSocketNotifier(watch->fds[0], QSocketNotifier::Read, this);
    connect(watch->notifier, &QSocketNotifier::activated, this, [this] {
        unsigned char byte = 0;
        while (::read(m_watch->fds[0], &byte, 1) == 1)
            Q_EMIT received(byte);
    });

    // A write to a pipe nobody reads any more (the stderr of a closed
    // terminal, of a pager the user quit) fails with EPIPE instead of ending
    // the program before its posters are saved.
    struct sigaction ignore = {};
    ignore.sa_handler = SIG_IGN;
    ::sigaction(SIGPIPE, &ignore, nullptr);

    struct sigaction action = {};
    action.sa_handler = onQuitSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (int sig : Watched)
        ::sigaction(sig, &action, nullptr);
    return true;
}

} // namespace qv
