#pragma once

// Connections that come and go, as a program of the user that connects in a loop makes them, to a
// server on the loopback interface: each burst is made, and sent its bytes, before the server's event
// loop runs again, and closes as the next burst comes, before the server has read the ends.

#include <QByteArray>
#include <QTcpSocket>

#include <memory>
#include <vector>

class PassingConnections
{
public:
    explicit PassingConnections(quint16 port)
        : m_port(port)
    {
    }

    // Closes the last burst and makes count connections, each sent bytes; false when one could not connect.
    bool next(int count, const QByteArray &bytes);
    void close();

private:
    quint16 m_port;
    std::vector<std::unique_ptr<QTcpSocket>> m_open;
};
