/*
 * Makes bursts of loopback connections to one port and writes the given bytes to each; next()
 * drops the previous burst first. If a connection fails, the function returns false and the
 * sockets already made stay open until the next call or close().
 */
#include "passingconnections.h"

#include <QHostAddress>

bool PassingConnections::next(int count, const QByteArray &bytes)
{
    close();
    for (int i = 0; i < count; ++i) {
        m_open.push_back(std::make_unique<QTcpSocket>());
        QTcpSocket &connection = *m_open.back();
        connection.connectToHost(QHostAddress::LocalHost, m_port);
        if (!connection.waitForConnected(5000))
            return false;
        connection.write(bytes);
        connection.flush();
    }
    return true;
}

void PassingConnections::close()
{
    for (const auto &gone : m_open)
        gone->disconnectFromHost();
    m_open.clear();
}
