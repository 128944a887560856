#include "SessionEndSignals.h"

#include <QSocketNotifier>

#if defined(Q_OS_UNIX)
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <unistd.h>
#endif

namespace {

#if defined(Q_OS_UNIX)
constexpr int HandledSignals[] = {SIGTERM, SIGHUP, SIGINT};

// The pipe's two ends: the handler writes, the event loop reads.
int wakeFds[2] = {-1, -1};

extern "C" void wakeEventLoop(int)
{
    const int savedErrno = errno;
    const char byte = 1;
    // A full pipe already holds a wake-up; nothing is lost by dropping this one.
    [[maybe_unused]] const ssize_t written = ::write(wakeFds[1], &byte, 1);
    errno = savedErrno;
}

void setDisposition(void (*handler)(int))
{
    struct sigaction action = {};
    action.sa_handler = handler;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (const int number : HandledSignals)
        ::sigaction(number, &action, nullptr);
}

bool makePipe()
{
    if (::pipe(wakeFds) != 0)
        return false;
    for (const int fd : wakeFds) {
        ::fcntl(fd, F_SETFD, FD_CLOEXEC);
        ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);
    }
    return true;
}
#endif

} // namespace

SessionEndSignals::SessionEndSignals(QObject* parent)
    : QObject(parent)
{
#if defined(Q_OS_UNIX)
    if (!makePipe())
        return;
    m_notifier = new QSocketNotifier(wakeFds[0], QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, [this] {
        drain();
        // A second signal ends the process even when this close stalls.
        setDisposition(SIG_DFL);
        emit received();
    });
    setDisposition(&wakeEventLoop);
#endif
}

SessionEndSignals::~SessionEndSignals()
{
#if defined(Q_OS_UNIX)
    if (!m_notifier)
        return;
    setDisposition(SIG_DFL);
    delete m_notifier;
    for (int& fd : wakeFds) {
        ::close(fd);
        fd = -1;
    }
#endif
}

void SessionEndSignals::drain()
{
#if defined(Q_OS_UNIX)
    char bytes[16];
    while (::read(wakeFds[0], bytes, sizeof bytes) > 0) {
    }
#endif
}
