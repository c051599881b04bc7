#include "telegate.h"

#include "connectionstate.h"
#include "logratelimit.h"
#include "logsource.h"
#include "peerowner.h"
#include "telegateframe.h"

#include <QElapsedTimer>
#include <QLoggingCategory>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

#include <algorithm>

#ifndef LUMIDESK_REMOTE_PORT
#define LUMIDESK_REMOTE_PORT 30380
#endif

Q_LOGGING_CATEGORY(lcTelegate, "lumidesk.telegate")

namespace {

QString peerName(const QAbstractSocket &client)
{
    const QString address = client.peerAddress().toString();
    const QString host = client.peerAddress().protocol() == QAbstractSocket::IPv6Protocol
            ? QStringLiteral("[%1]").arg(address)
            : address;
    return QStringLiteral("%1:%2").arg(host).arg(client.peerPort());
}

} // namespace

quint16 Telegate::defaultPort()
{
    return quint16(LUMIDESK_REMOTE_PORT);
}

QHostAddress Telegate::defaultAddress()
{
#ifdef LUMIDESK_REMOTE_LISTEN_ANY
    return QHostAddress(QHostAddress::Any);
#else
    return QHostAddress(QHostAddress::LocalHost);
#endif
}

Telegate::Telegate(QObject *parent)
    : Telegate(defaultAddress(), defaultPort(), parent)
{
}

Telegate::Telegate(const QHostAddress &address, quint16 port, QObject *parent)
    : QObject(parent)
    , m_server(new QTcpServer(this))
    , m_peerUid([](const QAbstractSocket &connection) { return PeerOwner::uidOf(connection); })
    , m_refusalLog(std::make_unique<LogRateLimit>([](int heldBack, int intervalMs) {
        qCWarning(lcTelegate, "refused %d more connections within %d s, not logged one by one", heldBack,
                  intervalMs / 1000);
    }))
    , m_closingLog(std::make_unique<LogRateLimit>([](int heldBack, int intervalMs) {
        qCWarning(lcTelegate, "closed %d more phones within %d s, not logged one by one", heldBack, intervalMs / 1000);
    }))
    , m_connectedLog(std::make_unique<LogRateLimit>(
          LogRateLimit::toCategory(lcTelegate(), QtInfoMsg, "phone connections")))
    , m_holdLimit(new QTimer(this))
    , m_paceCheck(new QTimer(this))
{
    m_clock.start();
    m_holdLimit->setSingleShot(true);
    connect(m_holdLimit, &QTimer::timeout, this, [this] { handOnWaiting(true); });
    m_paceCheck->setSingleShot(true);
    connect(m_paceCheck, &QTimer::timeout, this, [this] { handOnWaiting(false); });
    connect(m_server, &QTcpServer::newConnection, this, &Telegate::acceptClients);
    listen(address, port);
}

Telegate::~Telegate()
{
    // The sockets are the server's children; they go with it, and say nothing on the way.
    for (const Client &client : m_clients)
        client.socket->disconnect(this);
}

void Telegate::listen(const QHostAddress &address, quint16 port)
{
    if (m_server->listen(address, port))
        return;
    const QString refusal = m_server->errorString();
    // Another program holds the port: a free one still lets phones that pair by the code connect. That
    // is no fault, so it goes to the log only; a server that cannot listen at all is one.
    if (port != 0 && m_server->listen(address, 0)) {
        qCInfo(lcTelegate, "port %u of %s is taken (%s): listening on port %u instead", unsigned(port),
               qUtf8Printable(address.toString()), qUtf8Printable(refusal), unsigned(m_server->serverPort()));
        return;
    }
    qCWarning(lcTelegate, "cannot listen on %s:%u: %s", qUtf8Printable(address.toString()), unsigned(port),
              qUtf8Printable(refusal));
}

bool Telegate::isListening() const
{
    return m_server->isListening();
}

QHostAddress Telegate::serverAddress() const
{
    return m_server->serverAddress();
}

quint16 Telegate::serverPort() const
{
    return m_server->isListening() ? m_server->serverPort() : 0;
}

void Telegate::acceptClients()
{
    while (QTcpSocket *client = m_server->nextPendingConnection()) {
        if (!isOwnUsersPeer(*client)) {
            client->abort();
            client->deleteLater();
            continue;
        }
        if (int(m_clients.size()) >= MaxClients)
            makeRoom();
        addClient(client);
        // It may have written before we looked.
        readFrames(client);
    }
}

bool Telegate::isOwnUsersPeer(const QTcpSocket &client)
{
    if (!m_server->serverAddress().isLoopback())
        return true;
    const std::optional<uint> owner = m_peerUid ? m_peerUid(client) : std::nullopt;
    const uint us = PeerOwner::currentUid();
    if (owner == us)
        return true;
    if (!m_refusalLog->admit())
        return false;
    const QString peer = peerName(client);
    if (owner)
        qCWarning(lcTelegate, "refused the connection from %s: it belongs to user %u, not to user %u who runs this",
                  qUtf8Printable(peer), *owner, us);
    else
        qCWarning(lcTelegate, "refused the connection from %s: the user it belongs to cannot be found",
                  qUtf8Printable(peer));
    return false;
}

void Telegate::addClient(QTcpSocket *client)
{
    // Above a whole frame (64 KiB and its header), so a frame always fits.
    client->setReadBufferSize(ReadBufferBytes);
    Client added;
    added.socket = client;
    added.lastHeard = ++m_heardCount;
    added.tookAt = m_clock.elapsed();
    m_clients.push_back(added);
    connect(client, &QTcpSocket::readyRead, this, [this, client] { readFrames(client); });
    connect(client, &QTcpSocket::bytesWritten, this, [this, client] { tookWritten(client); });
    connect(client, &QTcpSocket::disconnected, this, [this, client] { forgetClient(client); });
    QTimer::singleShot(m_firstFrameTimeout, Qt::PreciseTimer, client, [this, client] { closeIfStillQuiet(client); });
    // A program that connects in a loop must not fill the log at level 6 either.
    if (lcTelegate().isInfoEnabled() && m_connectedLog->admit())
        qCInfo(lcTelegate, "phone connected from %s", qUtf8Printable(peerName(*client)));
    emit clientCountChanged(clientCount());
}

void Telegate::makeRoom()
{
    // A connection its peer closed stays listed until its end is read, which may come after the next
    // connections: a program that connects in a loop would otherwise fill the list and push the
    // user's phone out.
    if (dropEnded())
        return;
    // A connection that never sent a command is no phone yet, and is closed first; a phone that stays
    // quiet for a while is still one.
    const auto quieter = [](const Client &a, const Client &b) {
        return std::make_pair(a.sentCommand, a.lastHeard) < std::make_pair(b.sentCommand, b.lastHeard);
    };
    const auto quietest = std::min_element(m_clients.begin(), m_clients.end(), quieter);
    if (quietest == m_clients.end())
        return;
    dropClient(quietest->socket, quietest->sentCommand ? "room for a further phone: this one was silent longest"
                                                       : "room for a further phone: this one sent no command");
}

bool Telegate::dropEnded()
{
    std::vector<QTcpSocket *> ended;
    for (Client &client : m_clients) {
        quint32 id = 0;
        quint32 length = 0;
        if (nextFrame(client, &id, &length) != NextFrame::Whole
            && ConnectionState::closedByPeer(*client.socket))
            ended.push_back(client.socket);
    }
    // Gone as a connection that closes is gone: nothing to log.
    for (QTcpSocket *client : ended) {
        forgetClient(client);
        client->abort();
    }
    return !ended.empty();
}

Telegate::NextFrame Telegate::nextFrame(Client &client, quint32 *id, quint32 *length)
{
    // A socket with a bounded read buffer reads on only once all it holds was read: a frame's beginning
    // left in it, the rest behind it in the kernel, would wait for good. So the frame is gathered here.
    QByteArray &head = client.head;
    if (head.size() < TelegateFrame::HeaderSize)
        head += client.socket->read(TelegateFrame::HeaderSize - head.size());
    if (head.size() < TelegateFrame::HeaderSize)
        return NextFrame::Partial;
    switch (TelegateFrame::readHeader(head.constData(), id, length)) {
    case TelegateFrame::TooLarge:
        return NextFrame::TooLarge;
    case TelegateFrame::NotACommand:
        return NextFrame::NotACommand;
    case TelegateFrame::Valid:
        break;
    }
    const int whole = TelegateFrame::HeaderSize + int(*length);
    if (head.size() < whole)
        head += client.socket->read(whole - head.size());
    return head.size() < whole ? NextFrame::Partial : NextFrame::Whole;
}

void Telegate::readFrames(QTcpSocket *socket, bool oneCommand)
{
    QPointer<Telegate> self(this);
    QPointer<QTcpSocket> client(socket);
    int frames = 0;
    QElapsedTimer turn;
    turn.start();
    while (self && client && findClient(client)) {
        Client &known = *findClient(client);
        quint32 id = 0;
        quint32 length = 0;
        switch (nextFrame(known, &id, &length)) {
        case NextFrame::Partial:
            return; // the rest is on its way
        case NextFrame::TooLarge:
            dropClient(client, "a frame over 64 KiB");
            return;
        case NextFrame::NotACommand:
            dropClient(client, "a frame that is not a command");
            return;
        case NextFrame::Whole:
            break;
        }
        if (paced()) {
            waitForTurn(client, m_paceCheck, StallMs);
            return;
        }
        if (heldBack(id) && !(oneCommand && frames == 0)) {
            waitForTurn(client, m_holdLimit, MaxHoldMs);
            return;
        }
        // Commands that each start a recording or a stream take long: the turn ends after a time too.
        if (frames == FramesPerTurn || (frames > 0 && turn.elapsed() >= TurnMs)) {
            // The others' turn; this one goes on from the event loop.
            QTimer::singleShot(0, client, [self, client] {
                if (self)
                    self->readFrames(client);
            });
            return;
        }
        ++frames;
        const QByteArray payload = known.head.mid(TelegateFrame::HeaderSize);
        known.head.clear();
        heardFrom(client);
        // What the command causes is logged as this phone's.
        const LogSource::Scope from("phone " + client->peerAddress().toString().toLatin1() + ':'
                                    + QByteArray::number(client->peerPort()));
        emit fromClientCmd(id, payload);
    }
}

bool Telegate::paced()
{
    const qint64 pace = m_maxBacklog / PaceShare;
    const qint64 now = m_clock.elapsed();
    bool behind = false;
    for (Client &client : m_clients) {
        if (client.socket->bytesToWrite() <= pace)
            continue;
        // Qt hears that the peer took some only once the kernel has room for much of what it holds,
        // seconds later for a phone that reads slowly: the kernel's count tells at once.
        const quint64 acknowledged = ConnectionState::bytesAcknowledged(*client.socket);
        if (acknowledged != client.acknowledged) {
            client.acknowledged = acknowledged;
            client.tookAt = now;
        }
        behind = behind || now - client.tookAt < StallMs;
    }
    return behind;
}

bool Telegate::isHeldBack(Client &client)
{
    quint32 id = 0;
    quint32 length = 0;
    return nextFrame(client, &id, &length) == NextFrame::Whole && heldBack(id);
}

void Telegate::waitForTurn(QTcpSocket *client, QTimer *limit, int ms)
{
    const bool waiting = std::any_of(m_waiting.cbegin(), m_waiting.cend(),
                                     [client](const QPointer<QTcpSocket> &each) { return each == client; });
    if (!waiting)
        m_waiting.emplace_back(client);
    if (!limit->isActive())
        limit->start(ms);
}

void Telegate::resume()
{
    // From the event loop: the owner says so from inside what a command caused.
    scheduleHandOn();
}

void Telegate::scheduleHandOn()
{
    if (m_handOnScheduled || m_waiting.empty())
        return;
    m_handOnScheduled = true;
    QTimer::singleShot(0, this, [this] {
        m_handOnScheduled = false;
        handOnWaiting(false);
    });
}

void Telegate::handOnWaiting(bool oneCommandEach)
{
    m_holdLimit->stop();
    m_paceCheck->stop();
    // Each takes its turn in the order it came. One whose next command is still held keeps its place;
    // one held back again after its turn goes to the end of the line.
    QPointer<Telegate> self(this);
    std::deque<QPointer<QTcpSocket>> line;
    line.swap(m_waiting);
    std::deque<QPointer<QTcpSocket>> keepingPlace;
    for (const QPointer<QTcpSocket> &client : line) {
        if (!self)
            return;
        Client *known = client ? findClient(client) : nullptr;
        if (!known)
            continue;
        if (paced() || (!oneCommandEach && isHeldBack(*known)))
            keepingPlace.push_back(client);
        else
            readFrames(client, oneCommandEach);
    }
    for (auto it = keepingPlace.rbegin(); it != keepingPlace.rend(); ++it) {
        if (std::find(m_waiting.cbegin(), m_waiting.cend(), *it) == m_waiting.cend())
            m_waiting.push_front(*it);
    }
    if (m_waiting.empty() || m_holdLimit->isActive() || m_paceCheck->isActive())
        return;
    if (paced())
        m_paceCheck->start(StallMs);
    else
        m_holdLimit->start(MaxHoldMs);
}

void Telegate::heardFrom(QTcpSocket *client)
{
    if (Client *known = findClient(client)) {
        known->lastHeard = ++m_heardCount;
        known->sentCommand = true;
    }
}

void Telegate::closeIfStillQuiet(QTcpSocket *client)
{
    const Client *known = findClient(client);
    if (known && !known->sentCommand)
        dropClient(client, "no command came after it connected");
}

Telegate::Client *Telegate::findClient(const QTcpSocket *client)
{
    const auto found = std::find_if(m_clients.begin(), m_clients.end(),
                                    [client](const Client &known) { return known.socket == client; });
    return found == m_clients.end() ? nullptr : &*found;
}

int Telegate::sendDataToClient(unsigned id, QByteArray payload)
{
    const QByteArray frame = TelegateFrame::encode(id, payload);
    int sent = 0;
    std::vector<QTcpSocket *> clients;
    for (const Client &client : m_clients)
        clients.push_back(client.socket);
    for (QTcpSocket *client : clients) {
        if (client->bytesToWrite() + frame.size() > m_maxBacklog) {
            dropClient(client, "it stopped reading");
            continue;
        }
        // A phone behind is judged by what it takes from here on.
        Client *known = findClient(client);
        if (known && client->bytesToWrite() == 0)
            known->tookAt = m_clock.elapsed();
        client->write(frame);
        ++sent;
    }
    if (sent > 0)
        scheduleFlush();
    return sent;
}

void Telegate::scheduleFlush()
{
    // Qt writes a socket's buffer a piece at each pass of the event loop, which a flood's turns, one
    // after the other, make far slower than a phone reads.
    if (m_flushScheduled)
        return;
    m_flushScheduled = true;
    QMetaObject::invokeMethod(this, [this] {
        m_flushScheduled = false;
        flushClients();
    }, Qt::QueuedConnection);
}

void Telegate::flushClients()
{
    std::vector<QPointer<QTcpSocket>> clients;
    for (const Client &client : m_clients)
        clients.emplace_back(client.socket);
    for (const QPointer<QTcpSocket> &client : clients) {
        // A write that fails closes the socket, which is then forgotten.
        if (client && findClient(client) && client->bytesToWrite() > 0)
            client->flush();
    }
}

void Telegate::tookWritten(QTcpSocket *client)
{
    Client *known = findClient(client);
    if (!known)
        return;
    known->tookAt = m_clock.elapsed();
    // The socket wrote a piece as its peer made room: the rest goes as far as the peer takes it now.
    if (client->bytesToWrite() > 0)
        client->flush();
    if (m_paceCheck->isActive() && !paced())
        scheduleHandOn();
}

void Telegate::stopListening()
{
    m_server->close();
}

void Telegate::close()
{
    stopListening();
    m_holdLimit->stop();
    m_paceCheck->stop();
    m_waiting.clear();
    const std::vector<Client> clients = m_clients;
    for (const Client &client : clients) {
        forgetClient(client.socket);
        client.socket->flush();
        client.socket->disconnectFromHost();
    }
}

void Telegate::dropClient(QTcpSocket *client, const char *reason)
{
    if (m_closingLog->admit())
        qCWarning(lcTelegate, "closing the phone at %s: %s", qUtf8Printable(peerName(*client)), reason);
    forgetClient(client);
    client->abort();
}

void Telegate::forgetClient(QTcpSocket *client)
{
    const auto known = std::find_if(m_clients.begin(), m_clients.end(),
                                    [client](const Client &c) { return c.socket == client; });
    if (known == m_clients.end())
        return;
    m_clients.erase(known);
    client->disconnect(this);
    client->deleteLater();
    emit clientCountChanged(clientCount());
}
