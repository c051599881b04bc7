#pragma once

#include <QtGlobal>

class QAbstractSocket;

// What the kernel knows of a TCP connection that the program has not read or seen yet: Qt learns that
// the peer closed only when it reads the end, on a later pass of the event loop, and that the peer
// took data only when the socket has room for a good part of what it holds.
class ConnectionState
{
public:
    // Whether the peer has closed the connection (or it was reset); a connection without a socket
    // counts as closed.
    static bool closedByPeer(const QAbstractSocket &connection);
    // The bytes the peer has acknowledged so far: they grow while the peer takes what is sent; 0 when
    // the kernel does not tell.
    static quint64 bytesAcknowledged(const QAbstractSocket &connection);

private:
    ConnectionState() = delete;
};
