/*
 * Runs the relay on two threads. The one that start() launches accepts a single publisher,
 * connects to the server, and copies the publisher's bytes there while recording them in m_sent. A
 * second thread, started from the first, copies the server's answers back. m_mutex guards the
 * pause, stop and close flags and m_sent, and m_changed wakes whoever waits on them. Polls of
 * PollMs let each loop notice a stop.
 */
#include "rtmprelay.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>

namespace {

// The relay's own receive buffer: small, so that a paused relay stops the publisher soon.
constexpr int ReceiveBufferBytes = 16 * 1024;
constexpr int PollMs = 50;

int connectTo(int port)
{
    // Returns a descriptor connected to the port on loopback, or -1, closing the socket when
    // connect fails.
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(quint16(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (fd >= 0 && ::connect(fd, reinterpret_cast<const sockaddr *>(&address), sizeof address) == 0)
        return fd;
    if (fd >= 0)
        ::close(fd);
    return -1;
}

bool writeAll(int fd, const char *bytes, ssize_t size)
{
    while (size > 0) {
        // MSG_NOSIGNAL keeps a closed peer from raising SIGPIPE; the error return then ends the
        // copy.
        const ssize_t written = ::send(fd, bytes, size_t(size), MSG_NOSIGNAL);
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            return false;
        bytes += written;
        size -= written;
    }
    return true;
}

// Whether the descriptor has something to read (or its end) within a poll's time.
bool readable(int fd)
{
    pollfd entry{fd, POLLIN, 0};
    // Hang-ups and errors count as readable too, so the recv that follows returns 0 or -1 and its
    // loop ends.
    return ::poll(&entry, 1, PollMs) > 0;
}

} // namespace

RtmpRelay::RtmpRelay() = default;

RtmpRelay::~RtmpRelay()
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_stopping = true;
        m_paused = false;
    }
    m_changed.notify_all();
    // m_published is joined first because it is the thread that starts m_answers, so m_answers is
    // only settled once it has ended.
    if (m_published.joinable())
        m_published.join();
    if (m_answers.joinable())
        m_answers.join();
    for (const int fd : {m_listener, m_publisher, m_server}) {
        if (fd >= 0)
            ::close(fd);
    }
}

bool RtmpRelay::start(int serverPort)
{
    m_listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (m_listener < 0)
        return false;
    // Taken over by the accepted connection, before the window it offers is agreed.
    ::setsockopt(m_listener, SOL_SOCKET, SO_RCVBUF, &ReceiveBufferBytes, sizeof ReceiveBufferBytes);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    // Port 0 lets the system choose a free port, which getsockname reads back for m_port.
    if (::bind(m_listener, reinterpret_cast<const sockaddr *>(&address), sizeof address) != 0
        || ::listen(m_listener, 1) != 0
        || ::getsockname(m_listener, reinterpret_cast<sockaddr *>(&address), &length) != 0)
        return false;
    m_port = ntohs(address.sin_port);
    m_published = std::thread(&RtmpRelay::relay, this, serverPort);
    return true;
}

QString RtmpRelay::url(const QString &application) const
{
    return QStringLiteral("rtmp://127.0.0.1:%1/%2").arg(m_port).arg(application);
}

void RtmpRelay::pause()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_paused = true;
}

void RtmpRelay::resume()
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_paused = false;
    }
    m_changed.notify_all();
}

bool RtmpRelay::stopping()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_stopping;
}

void RtmpRelay::relay(int serverPort)
{
    // Polls rather than blocking in accept, so that a destructor run before any connection can end
    // this thread.
    while (!readable(m_listener)) {
        if (stopping())
            return;
    }
    m_publisher = ::accept4(m_listener, nullptr, nullptr, SOCK_CLOEXEC);
    // When accept or connect fails nothing is carried, but m_closed is still set below, so
    // waitForClose does not wait out its time.
    m_server = m_publisher >= 0 ? connectTo(serverPort) : -1;
    if (m_server >= 0) {
        m_answers = std::thread(&RtmpRelay::carryAnswers, this);
        carryPublished();
    }
    std::lock_guard<std::mutex> lock(m_mutex);
    m_closed = true;
    m_changed.notify_all();
}

void RtmpRelay::carryPublished()
{
    char buffer[65536];
    for (;;) {
        {
            std::unique_lock<std::mutex> lock(m_mutex);
            // A paused relay blocks here without reading, so the small receive buffer fills and
            // the publisher's sends stall.
            m_changed.wait(lock, [this] { return !m_paused || m_stopping; });
            if (m_stopping)
                return;
        }
        if (!readable(m_publisher))
            continue;
        const ssize_t got = ::recv(m_publisher, buffer, sizeof buffer, 0);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            break;
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            // The bytes are recorded before they are forwarded, so sent() holds them even when the
            // write to the server fails.
            m_sent.append(buffer, int(got));
        }
        if (!writeAll(m_server, buffer, got))
            break;
    }
    // The server sees the publisher's end as the publisher made it.
    ::shutdown(m_server, SHUT_WR);
}

void RtmpRelay::carryAnswers()
{
    char buffer[65536];
    while (!stopping()) {
        if (!readable(m_server))
            continue;
        const ssize_t got = ::recv(m_server, buffer, sizeof buffer, 0);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0 || !writeAll(m_publisher, buffer, got))
            break;
    }
    ::shutdown(m_publisher, SHUT_WR);
}

bool RtmpRelay::waitForClose(int timeoutMs)
{
    std::unique_lock<std::mutex> lock(m_mutex);
    // Returns false when the time runs out before relay has set m_closed.
    return m_changed.wait_for(lock, std::chrono::milliseconds(timeoutMs), [this] { return m_closed; });
}

QByteArray RtmpRelay::sent() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_sent;
}
