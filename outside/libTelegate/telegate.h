#pragma once

#include "telegateglobal.h"

#include <QByteArray>
#include <QHostAddress>
#include <QObject>
#include <QPointer>

#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class LogRateLimit;
class QAbstractSocket;
class QTcpServer;
class QTcpSocket;
class QTimer;

// The phone remote-control server. Phones connect over TCP and exchange frames of TelegateFrame:
// each frame a phone sends becomes one fromClientCmd(); sendDataToClient() sends one frame to every
// phone connected.
//
// The protocol carries no authentication, so by default the server listens on 127.0.0.1 only; the
// build setting LUMIDESK_REMOTE_LISTEN_ANY opens it to the network. Its port is the build setting
// LUMIDESK_REMOTE_PORT; when another program holds that port the server takes any free one, so
// serverPort() is the one to tell a phone (the pairing code carries it).
//
// On the loopback interface every program of the computer can connect, so there only programs of the
// user who runs the server are served; others are refused as they connect. Peers on the network (with
// LUMIDESK_REMOTE_LISTEN_ANY) are served whoever they are, as the protocol has no way to tell.
//
// A client that sends a frame over 64 KiB, or a frame that is not a command, is closed; so is one that
// stops reading while messages pile up for it, and one that has not sent a whole command within
// firstFrameTimeout() of connecting. At most MaxClients phones are served at a time: when a further
// one connects, the client silent longest makes room, one that never sent a command before one that
// did. None of this touches the other clients.
//
// Each refusal and each closing is logged, the first few of a kind a minute one by one, the rest as a
// count at the end of the minute: a program of another user that connects by the thousand, or one
// of the user's that keeps sending garbage, cannot fill the disk through the log.
//
// Clients take turns: at most FramesPerTurn commands of one client are handed on before the event
// loop serves the others, and no more once the turn took TurnMs, so a client sending commands as fast
// as it can never holds up another phone's answer behind everything it sent, however long each of
// its commands takes to carry out (a recording's start makes an encoder); what it sent is kept in a
// bounded read buffer meanwhile (ReadBufferBytes), not in memory without end.
//
// What a command causes may be carried out later (a record start that the panel echoes first): while
// the owner's hold-back check says the program is behind, no command is handed on, and the phones
// wait in the order they came; resume() lets them go on, one turn each in that order. So a phone
// sending commands faster than the program carries them out is served at the program's pace, not
// by a backlog that grows without end. A program that stays behind (a panel that never echoes)
// holds them back for MaxHoldMs at a time: then each waiting phone has one command handed on.
class TELEGATE_EXPORT Telegate : public QObject
{
    Q_OBJECT

public:
    static constexpr int MaxClients = 8;
    // Unsent bytes a client may fall behind by before it is given up.
    static constexpr qint64 MaxBacklog = 16 * 1024 * 1024;
    // A phone sends its greeting as it connects; a connection quiet for this long is no phone.
    static constexpr int DefaultFirstFrameTimeout = 5000;
    static constexpr int FramesPerTurn = 64;
    static constexpr int TurnMs = 10;
    static constexpr int MaxHoldMs = 500;
    static constexpr qint64 ReadBufferBytes = 256 * 1024;

    // The user id owning the far end of a connection; empty when none can be found.
    using PeerUidLookup = std::function<std::optional<uint>(const QAbstractSocket &connection)>;

    // The build settings.
    static quint16 defaultPort();
    static QHostAddress defaultAddress();

    // Listens at the build settings' address and port.
    explicit Telegate(QObject *parent = nullptr);
    // Listens at the given address and port (0: any free port).
    Telegate(const QHostAddress &address, quint16 port, QObject *parent = nullptr);
    ~Telegate() override;

    bool isListening() const;
    QHostAddress serverAddress() const;
    // The port phones reach the server on; 0 when it is not listening.
    quint16 serverPort() const;
    int clientCount() const { return int(m_clients.size()); }

    // Milliseconds a client has, from connecting, to send its first whole command; for clients
    // connecting from now on.
    int firstFrameTimeout() const { return m_firstFrameTimeout; }
    void setFirstFrameTimeout(int msecs) { m_firstFrameTimeout = msecs; }
    // How the owner of a loopback peer is found (PeerOwner::uidOf unless replaced).
    void setPeerUidLookup(PeerUidLookup lookup) { m_peerUid = std::move(lookup); }

    // Sends one message to every phone connected; returns how many it went to.
    int sendDataToClient(unsigned id, QByteArray payload);

    // While check() returns true, commands are held back; empty: never.
    void setHoldBack(std::function<bool()> check) { m_holdBack = std::move(check); }

public slots:
    // The program caught up: the phones held back are served again.
    void resume();

signals:
    void fromClientCmd(unsigned id, QByteArray payload);
    void clientCountChanged(int count);

private:
    struct Client
    {
        QTcpSocket *socket = nullptr;
        // When the client was last heard from (connected or sent a command), as a running count.
        quint64 lastHeard = 0;
        bool sentCommand = false;
    };

    void listen(const QHostAddress &address, quint16 port);
    void acceptClients();
    bool isOwnUsersPeer(const QTcpSocket &client);
    void addClient(QTcpSocket *client);
    void makeRoom();
    // With oneCommand, the client's first command is handed on even while the program is behind.
    void readFrames(QTcpSocket *client, bool oneCommand = false);
    bool heldBack() const { return m_holdBack && m_holdBack(); }
    void waitForTurn(QTcpSocket *client);
    void handOnWaiting(bool oneCommandEach);
    void heardFrom(QTcpSocket *client);
    void closeIfStillQuiet(QTcpSocket *client);
    Client *findClient(const QTcpSocket *client);
    void dropClient(QTcpSocket *client, const char *reason);
    void forgetClient(QTcpSocket *client);

    QTcpServer *m_server;
    std::vector<Client> m_clients;
    quint64 m_heardCount = 0;
    int m_firstFrameTimeout = DefaultFirstFrameTimeout;
    PeerUidLookup m_peerUid;
    std::unique_ptr<LogRateLimit> m_refusalLog;
    std::unique_ptr<LogRateLimit> m_closingLog;
    std::unique_ptr<LogRateLimit> m_connectedLog;
    std::function<bool()> m_holdBack;
    // Clients held back with commands to hand on, first come first.
    std::deque<QPointer<QTcpSocket>> m_waiting;
    bool m_handOnScheduled = false;
    QTimer *m_holdLimit;
};
