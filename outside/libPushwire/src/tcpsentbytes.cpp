/*
 * Finds a TCP socket that other code opened inside this process and reads how many bytes its peer
 * acknowledged. The caller takes connectedSockets() before the connection is made and passes that
 * set with the server's port to connectedSince() afterwards. acknowledged() then reads the
 * kernel's count for that descriptor.
 */
#include "tcpsentbytes.h"

#include <QDir>

#include <linux/tcp.h>
#include <netinet/in.h>
#include <sys/socket.h>

namespace {

// The peer's port of a connected TCP socket, 0 for any other descriptor.
quint16 peerPort(int fd)
{
    sockaddr_storage peer{};
    socklen_t length = sizeof(peer);
    // getpeername fails on descriptors that are not sockets or are not connected, so those give 0.
    if (::getpeername(fd, reinterpret_cast<sockaddr *>(&peer), &length) != 0)
        return 0;
    if (peer.ss_family == AF_INET)
        return ntohs(reinterpret_cast<const sockaddr_in *>(&peer)->sin_port);
    if (peer.ss_family == AF_INET6)
        return ntohs(reinterpret_cast<const sockaddr_in6 *>(&peer)->sin6_port);
    return 0;
}

} // namespace

QSet<int> TcpSentBytes::connectedSockets()
{
    QSet<int> sockets;
    const QStringList names = QDir(QStringLiteral("/proc/self/fd")).entryList(QDir::NoDotAndDotDot | QDir::System
                                                                              | QDir::Files | QDir::Dirs);
    for (const QString &name : names) {
        bool isNumber = false;
        const int fd = name.toInt(&isNumber);
        if (isNumber && peerPort(fd) != 0)
            sockets.insert(fd);
    }
    return sockets;
}

int TcpSentBytes::connectedSince(const QSet<int> &before, quint16 port)
{
    const QSet<int> now = connectedSockets();
    for (const int fd : now) {
        // The first new descriptor with that peer port wins. A second new connection to the same
        // port may be returned in its place.
        if (!before.contains(fd) && peerPort(fd) == port)
            return fd;
    }
    return -1;
}

qint64 TcpSentBytes::acknowledged(int socket)
{
    tcp_info info{};
    socklen_t length = sizeof(info);
    // A kernel whose tcp_info ends before tcpi_bytes_acked returns a shorter length, so this gives
    // -1.
    if (socket < 0 || ::getsockopt(socket, IPPROTO_TCP, TCP_INFO, &info, &length) != 0
        || length < socklen_t(offsetof(tcp_info, tcpi_bytes_acked) + sizeof(info.tcpi_bytes_acked)))
        return -1;
    return qint64(info.tcpi_bytes_acked);
}
