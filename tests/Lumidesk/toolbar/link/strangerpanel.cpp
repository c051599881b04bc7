// Another program of the user on the main program's link: it greets as the panel does and answers the
// panel's question every time it is asked. It prints every message it gets ("got <text>") and sends each
// line of its standard input as a message.
#include "ipc/localframecodec.h"
#include "ipc/localsocketpath.h"

#include <QCoreApplication>
#include <QLocalSocket>
#include <QSocketNotifier>
#include <QTextStream>

#include <unistd.h>

using platform::LocalFrameCodec;

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QLocalSocket socket;
    socket.connectToServer(platform::LocalSocketPath::fullPath(QStringLiteral("LumideskServer")));
    if (!socket.waitForConnected(10000))
        return 1;
    const auto send = [&socket](const QString &text) {
        socket.write(LocalFrameCodec::encode(text));
        socket.flush();
    };
    QObject::connect(&socket, &QLocalSocket::readyRead, [&] {
        QString text;
        while (LocalFrameCodec::decode(&socket, &text) == LocalFrameCodec::Complete) {
            QTextStream(stdout) << "got " << text << Qt::endl;
            if (text == QLatin1String("cap_getRecordTime"))
                send(QStringLiteral("cap_getRecordTime/p0"));
        }
    });
    QObject::connect(&socket, &QLocalSocket::disconnected, &app, &QCoreApplication::quit);
    QSocketNotifier input(0, QSocketNotifier::Read);
    QObject::connect(&input, &QSocketNotifier::activated, [&] {
        char bytes[4096];
        const ssize_t got = ::read(0, bytes, sizeof bytes);
        if (got <= 0) {
            app.quit();
            return;
        }
        for (const QByteArray &line : QByteArray(bytes, int(got)).split('\n')) {
            if (!line.trimmed().isEmpty())
                send(QString::fromUtf8(line.trimmed()));
        }
    });
    send(QStringLiteral("cap_panelReady"));
    QTextStream(stdout) << "greeted" << Qt::endl;
    return app.exec();
}
