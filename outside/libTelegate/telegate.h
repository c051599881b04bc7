#pragma once

#include "telegateglobal.h"

#include <QByteArray>
#include <QElapsedTimer>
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
// Every message goes to every phone, so a phone flooding commands that are answered makes messages
// for all of them. What is written goes to the connections on the event loop's next pass, and each
// takes as much as its peer does then. No command is handed on while a phone that reads has more
// than the pace backlog (maxBacklog() / PaceShare) still unsent: a flood is carried out at the pace of
// the slowest phone that reads, and a phone that reads is never given up. A phone that has taken
// nothing for StallMs while behind sets the pace no more; it is given up once its backlog passes
// maxBacklog().
//
// What a command causes may be carried out later (a record start that the panel echoes first): while
// the owner's hold-back check says a phone's next command must wait, that phone's commands are not
// handed on, and the phones held wait in the order they came; resume() lets them go on, one turn each
// in that order. So a phone sending such commands faster than the program carries them out is served
// at the program's pace, not by a backlog that grows without end, and the other phones' commands are
// not held. A program that stays behind (a panel that never echoes) holds them back for MaxHoldMs at
// a time: then each waiting phone has one command handed on.
//
// A program that is ending stops taking phones first (stopListening()): a phone that connects then is
// refused rather than left waiting for answers that never come, and the port is free for the next start;
// close() then closes the phones connected once what was written to them has gone.
class TELEGATE_EXPORT Telegate : public QObject
{
    Q_OBJECT

public:
    static constexpr int MaxClients = 8;
    // Unsent bytes a client that stopped reading may fall behind by before it is given up.
    static constexpr qint64 MaxBacklog = 16 * 1024 * 1024;
    // The pace backlog is this share of the largest: a phone that reads never comes near being given up.
    static constexpr int PaceShare = 16;
    static constexpr int StallMs = 1000;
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
    // No further phone is taken; those connected are served on.
    void stopListening();
    // Stops listening and closes every phone once what was written to it has gone.
    void close();

    // Milliseconds a client has, from connecting, to send its first whole command; for clients
    // connecting from now on.
    int firstFrameTimeout() const { return m_firstFrameTimeout; }
    void setFirstFrameTimeout(int msecs) { m_firstFrameTimeout = msecs; }
    // How the owner of a loopback peer is found (PeerOwner::uidOf unless replaced).
    void setPeerUidLookup(PeerUidLookup lookup) { m_peerUid = std::move(lookup); }
    // Unsent bytes of a client that does not read before it is given up (MaxBacklog unless set).
    qint64 maxBacklog() const { return m_maxBacklog; }
    void setMaxBacklog(qint64 bytes) { m_maxBacklog = bytes; }

    // Sends one message to every phone connected; returns how many it went to.
    int sendDataToClient(unsigned id, QByteArray payload);

    // While check(id) returns true for a phone's next command, that phone's commands are held back;
    // empty: never.
    void setHoldBack(std::function<bool(quint32 id)> check) { m_holdBack = std::move(check); }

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
        // When it last took what was written to it, or was written to with nothing outstanding (ms),
        // and the bytes it had acknowledged then.
        qint64 tookAt = 0;
        quint64 acknowledged = 0;
        // The next frame as far as it came, taken out of the socket (see nextFrame()).
        QByteArray head;
    };

    enum class NextFrame {
        Partial,
        Whole,
        TooLarge,
        NotACommand
    };

    void listen(const QHostAddress &address, quint16 port);
    void acceptClients();
    bool isOwnUsersPeer(const QTcpSocket &client);
    void addClient(QTcpSocket *client);
    void makeRoom();
    // Forgets the connections whose peer has closed and which hold no whole command; whether any went.
    bool dropEnded();
    // Gathers the client's next frame in its head and judges it.
    static NextFrame nextFrame(Client &client, quint32 *id, quint32 *length);
    // With oneCommand, the client's first command is handed on even while it is held back.
    void readFrames(QTcpSocket *client, bool oneCommand = false);
    bool heldBack(quint32 id) const { return m_holdBack && m_holdBack(id); }
    // Whether a phone that reads has more unsent than the pace allows.
    bool paced();
    bool isHeldBack(Client &client);
    void waitForTurn(QTcpSocket *client, QTimer *limit, int ms);
    void scheduleHandOn();
    void handOnWaiting(bool oneCommandEach);
    void scheduleFlush();
    void flushClients();
    void tookWritten(QTcpSocket *client);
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
    std::function<bool(quint32 id)> m_holdBack;
    qint64 m_maxBacklog = MaxBacklog;
    // Clients held back with commands to hand on, first come first.
    std::deque<QPointer<QTcpSocket>> m_waiting;
    bool m_handOnScheduled = false;
    bool m_flushScheduled = false;
    QTimer *m_holdLimit;
    // Runs when a phone that sets the pace may have stalled.
    QTimer *m_paceCheck;
    QElapsedTimer m_clock;
};
