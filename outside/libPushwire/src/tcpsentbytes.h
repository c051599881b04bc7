#pragma once

#include <QSet>
#include <QtGlobal>

// What a TCP connection that a library opened for us has really sent: the bytes its peer acknowledged,
// as the kernel counts them. A write only hands bytes to the socket's buffers, which go on taking them
// for seconds at a stream's rate while the peer takes nothing.
class TcpSentBytes
{
public:
    // The sockets of the process that are connected to a peer now.
    static QSet<int> connectedSockets();
    // Of the sockets connected since `before` was taken, the one connected to the peer port; -1 when
    // there is none.
    static int connectedSince(const QSet<int> &before, quint16 peerPort);
    // The bytes the peer acknowledged on the socket; -1 when the kernel does not say.
    static qint64 acknowledged(int socket);

private:
    TcpSentBytes() = delete;
};
