#include "TerminationSignals.h"

#include <QCoreApplication>
#include <QSocketNotifier>

#if defined(Q_OS_UNIX)
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <unistd.h>
#endif

namespace lan {
namespace {

#if defined(Q_OS_UNIX)
constexpr int HandledSignals[] = {SIGTERM, SIGHUP, SIGINT};

// The pipe's two ends: the handler writes, the event loop reads.
int wakeFds[2] = {-1, -1};

extern "C" void wakeEventLoop(int number)
{
    const int savedErrno = errno;
    const auto byte = static_cast<unsigned char>(number);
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

// The first signal waiting in the pipe, and the rest drained.
int drain()
{
    int first = 0;
    unsigned char bytes[16];
    ssize_t got = 0;
    while ((got = ::read(wakeFds[0], bytes, sizeof bytes)) > 0)
        if (first == 0)
            first = bytes[0];
    return first;
}
#endif

} // namespace

TerminationSignals::TerminationSignals(QObject* parent)
    : QObject(parent)
{
#if defined(Q_OS_UNIX)
    if (wakeFds[0] >= 0 || !makePipe())
        return;
    m_notifier = new QSocketNotifier(wakeFds[0], QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, [this] {
        const int number = drain();
        // A second signal ends the process even when this close stalls.
        setDisposition(SIG_DFL);
        emit received(number);
    });
    setDisposition(&wakeEventLoop);
#endif
}

TerminationSignals::~TerminationSignals()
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

void TerminationSignals::quitApplicationOnTermination()
{
    auto* application = QCoreApplication::instance();
    if (!application)
        return;
    auto* watcher = new TerminationSignals(application);
    connect(watcher, &TerminationSignals::received, application,
            [](int number) { QCoreApplication::exit(128 + number); });
}

} // namespace lan
