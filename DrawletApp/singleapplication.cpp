#include "singleapplication.h"

#include "ipc/localsocketpath.h"
#include "ipc/locallistener.h"
#include "logratelimit.h"

#include <QDebug>
#include <QLocalSocket>
#include <QLoggingCategory>
#include <QTextStream>
#include <QTimer>

#include <memory>

namespace drawlet {
namespace application {

const char SingleApplication::ApplicationName[] = "Drawlet";
const char SingleApplication::HandOverKind[] = "hand-overs";

SingleApplication::SingleApplication(int &argc, char **argv)
    : QApplication(argc, argv)
{
    setApplicationName(QLatin1String(ApplicationName));
    const QString name = applicationName();
    const QString path = platform::LocalSocketPath::fullPath(name);

    if (handOver(path)) {
        m_running = true;
        return;
    }
    qDebug() << "Can't connect to server,build a server";
    m_localServer = new platform::LocalListener(this);
    connect(m_localServer, &platform::LocalListener::newConnection, this,
            &SingleApplication::newLocalConnection);
    QString error;
    if (m_localServer->listen(name, &error))
        return;
    // Two starts at the same moment: the other one took the name first, so it is the one to run.
    if (platform::LocalSocketPath::isServing(path) && handOver(path)) {
        m_running = true;
        return;
    }
    qWarning().noquote() << "Running without the single-instance guard:" << error;
}

SingleApplication::~SingleApplication()
{
    // Hand-overs still open when the program ends are dropped, not read and logged one by one while
    // their sockets go.
    for (QLocalSocket *socket : findChildren<QLocalSocket *>(QString(), Qt::FindDirectChildrenOnly))
        socket->disconnect();
}

bool SingleApplication::isGuarding() const
{
    return m_localServer && m_localServer->isListening();
}

bool SingleApplication::handOver(const QString &path)
{
    if (path.isEmpty())
        return false;
    QLocalSocket socket;
    socket.connectToServer(path, QIODevice::ReadWrite);
    if (!socket.waitForConnected(ConnectTimeoutMs))
        return false;
    const QStringList args = arguments();
    if (args.size() >= 2)
        socket.write(args.last().toUtf8());
    socket.flush();
    qDebug() << "Connected server,program will quit";
    if (socket.bytesToWrite() > 0)
        socket.waitForBytesWritten(30000);
    socket.disconnectFromServer();
    return true;
}

void SingleApplication::newLocalConnection(QLocalSocket *socket)
{
    if (!socket)
        return;
    socket->setParent(this);
    // The other start writes and goes; its text is complete when it disconnects, or taken as it is
    // after a second. Nothing here waits on the event loop's thread. What arrives is kept as it
    // comes: a socket the peer closed has nothing left to read (and Qt warns of every read of it).
    auto received = std::make_shared<QByteArray>();
    const auto take = [socket, received] {
        const qint64 wanted = qMin<qint64>(socket->bytesAvailable(), HandOverLimitBytes - received->size());
        if (wanted > 0)
            received->append(socket->read(wanted));
    };
    const auto finish = [this, socket, received, take] {
        take();
        readHandOver(socket, *received);
    };
    auto *deadline = new QTimer(socket);
    deadline->setSingleShot(true);
    connect(deadline, &QTimer::timeout, socket, finish);
    connect(socket, &QLocalSocket::disconnected, socket, finish);
    connect(socket, &QLocalSocket::readyRead, socket, [take, finish, received] {
        take();
        if (received->size() >= HandOverLimitBytes)
            finish();
    });
    deadline->start(HandOverWaitMs);
    if (socket->state() != QLocalSocket::ConnectedState)
        finish();
}

void SingleApplication::readHandOver(QLocalSocket *socket, const QByteArray &received)
{
    if (socket->property("handedOver").toBool())
        return;
    socket->setProperty("handedOver", true);
    QString text = QString::fromUtf8(received);
    QString word;
    QTextStream(&text) >> word;
    // Any program of the user can connect in a loop: the hand-overs' records go through their kind's
    // limit, so the log takes a few of them a minute.
    if (LogRateLimit::admitKind(HandOverKind, *QLoggingCategory::defaultCategory(), QtDebugMsg))
        qDebug() << "The value is: " << word;
    socket->abort();
    socket->deleteLater();
}

} // namespace application
} // namespace drawlet
