#include "connectionstate.h"

#include <QAbstractSocket>

#include <linux/tcp.h>
#include <netinet/in.h>
#include <sys/socket.h>

namespace {

// The state the kernel files an open connection under (TCP_ESTABLISHED of its states).
constexpr quint8 Established = 1;

bool readInfo(const QAbstractSocket &connection, tcp_info *info)
{
    const qintptr descriptor = connection.socketDescriptor();
    if (descriptor < 0)
        return false;
    *info = tcp_info{};
    socklen_t size = sizeof *info;
    return ::getsockopt(int(descriptor), IPPROTO_TCP, TCP_INFO, info, &size) == 0;
}

} // namespace

bool ConnectionState::closedByPeer(const QAbstractSocket &connection)
{
    if (connection.socketDescriptor() < 0)
        return true;
    tcp_info info;
    // The peer's end came (close wait), or the connection is over (reset, or closed on our side).
    return readInfo(connection, &info) && info.tcpi_state != Established;
}

quint64 ConnectionState::bytesAcknowledged(const QAbstractSocket &connection)
{
    tcp_info info;
    return readInfo(connection, &info) ? quint64(info.tcpi_bytes_acked) : 0;
}
