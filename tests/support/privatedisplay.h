#pragma once

// An X server of a test's own (Xvfb, 1920x1080, 24 bits), which the test may end as a logout or a crash
// ends a user's: the test's own display, which its toolkit is connected to, stays. The server picks a
// free display itself (-displayfd).

#include <QElapsedTimer>
#include <QProcess>
#include <QString>
#include <QStringList>

class PrivateDisplay
{
public:
    PrivateDisplay() = default;
    ~PrivateDisplay() { kill(); }
    PrivateDisplay(const PrivateDisplay &) = delete;
    PrivateDisplay &operator=(const PrivateDisplay &) = delete;

    // True once the server takes connections; name() then says where. With an authority file, the
    // server serves only clients that show one of its cookies.
    bool start(int timeoutMs = 20000, const QString &authorityFile = QString())
    {
        m_server.setProcessChannelMode(QProcess::SeparateChannels);
        QStringList arguments{QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-screen"),
                              QStringLiteral("0"), QStringLiteral("1920x1080x24"), QStringLiteral("-nolisten"),
                              QStringLiteral("tcp")};
        if (!authorityFile.isEmpty())
            arguments << QStringLiteral("-auth") << authorityFile;
        m_server.start(QStringLiteral("Xvfb"), arguments);
        if (!m_server.waitForStarted(timeoutMs))
            return false;
        // The number comes once the server listens.
        QByteArray number;
        QElapsedTimer clock;
        clock.start();
        while (!number.endsWith('\n') && clock.elapsed() < timeoutMs && m_server.state() == QProcess::Running) {
            m_server.waitForReadyRead(int(qMax<qint64>(1, timeoutMs - clock.elapsed())));
            number += m_server.readAllStandardOutput();
        }
        if (!number.endsWith('\n'))
            return false;
        m_name = QLatin1Char(':') + QString::fromLatin1(number.trimmed());
        return true;
    }

    QString name() const { return m_name; }
    qint64 pid() const { return m_server.processId(); }

    // Ends the server at once (SIGKILL), as a crash would, and waits until it has gone.
    void kill()
    {
        if (m_server.state() == QProcess::NotRunning)
            return;
        m_server.kill();
        m_server.waitForFinished(-1);
    }

private:
    QProcess m_server;
    QString m_name;
};
