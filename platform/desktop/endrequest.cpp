#include "desktop/endrequest.h"

#include <QSocketNotifier>

#include <cerrno>
#include <csignal>
#include <cstring>

#include <fcntl.h>
#include <unistd.h>

namespace platform {

namespace {

const int EndSignals[] = {SIGTERM, SIGINT, SIGHUP};

// The pipe's two ends; the write end is all the handler touches.
int pipeEnds[2] = {-1, -1};

bool setHandler(void (*handler)(int))
{
    struct sigaction action;
    std::memset(&action, 0, sizeof action);
    action.sa_handler = handler;
    sigemptyset(&action.sa_mask);
    // Restarted calls: the program's blocking reads and waits go on as if nothing had happened.
    action.sa_flags = SA_RESTART;
    bool all = true;
    for (const int signalNumber : EndSignals)
        all = ::sigaction(signalNumber, &action, nullptr) == 0 && all;
    return all;
}

void closePipe()
{
    for (int &end : pipeEnds) {
        if (end >= 0)
            ::close(end);
        end = -1;
    }
}

} // namespace

EndRequest::EndRequest(QObject *parent)
    : QObject(parent)
{
    if (pipeEnds[0] >= 0 || ::pipe2(pipeEnds, O_CLOEXEC | O_NONBLOCK) != 0)
        return;
    m_notifier = new QSocketNotifier(pipeEnds[0], QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, &EndRequest::readSignals);
    if (!setHandler(&EndRequest::handler)) {
        setHandler(SIG_DFL);
        delete m_notifier;
        m_notifier = nullptr;
        closePipe();
    }
}

EndRequest::~EndRequest()
{
    if (!m_notifier)
        return;
    setHandler(SIG_DFL);
    delete m_notifier;
    m_notifier = nullptr;
    closePipe();
}

void EndRequest::handler(int signalNumber)
{
    // write(2) is async-signal-safe; a full pipe already holds requests enough. errno is kept for the
    // interrupted code.
    const int savedErrno = errno;
    const unsigned char number = static_cast<unsigned char>(signalNumber);
    const ssize_t written = ::write(pipeEnds[1], &number, 1);
    (void)written;
    errno = savedErrno;
}

void EndRequest::readSignals()
{
    unsigned char numbers[64];
    const ssize_t got = ::read(pipeEnds[0], numbers, sizeof numbers);
    for (ssize_t i = 0; i < got; ++i)
        emit requested(numbers[i]);
}

} // namespace platform
