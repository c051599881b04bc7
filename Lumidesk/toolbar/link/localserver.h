#pragma once

#include "logratelimit.h"

#include <QHash>
#include <QList>
#include <QLocalSocket>
#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>

namespace platform {
class LocalListener;
}

// The main program's end of the local command link. It listens on "LumideskServer", turns every
// message from the record and live panel into a signal and offers one sender per command it sends.
//
// Any program of the user can connect and greet as the panel does, so a greeting only claims the
// panel's place. A connection that greets (PanelGreeting) or sends one of the panel's commands is
// asked PanelQuestion, which the panel answers at once whatever it is doing; only its answer makes the
// connection a panel. Until then it is sent nothing but that question: neither the microphones, nor
// the language, nor any command.
//
// The panel is DrawletApp, which this program starts: once setPanelProgram() named it, a connection
// whose process (as the kernel tells) runs that program, or is one this program started as it, is
// preferred to any other. A connection of another process that answers PanelQuestion becomes current
// only while DrawletApp has no connection open, and never hears of the microphones (their names and
// ids).
//
// Messages go to the current connection: the panel that answered most recently. While no connection
// is current, senders drop their messages and isPanelConnected() is false, so the toolbar carries its
// commands out itself. Messages from every open connection are read. A panel that a newer one
// displaced stays open and is read; when the current connection goes, the newest remaining panel
// becomes current again. Each connection becoming current is announced through localSocketReady(),
// so it is brought up to date.
//
// A command the panel carries out and echoes (record, live, time) may be sent awaiting its echo. A
// connection that lets the echo's deadline pass, or goes, or hangs, is a panel no more: whoever is
// then served (an older panel, or none) becomes current, and what was awaited is handed back, once,
// to be carried out anew. A command sent again while its first sending awaits the echo is awaited
// once. Greeting again does not make it a panel again; it is asked again, and only its answer does.
//
// At most MaxConnections stay open. Room for a new one is made by closing another than the current
// one and the new one itself: first the connection idle longest among those that are no panel, then
// the panel idle longest. The listener keeps the name through a shortage of file descriptors and
// listens again when its socket file goes (platform::LocalListener).
//
// Messages are carried out in the order they came, a turn of TurnMs at a time: a connection sending
// commands faster than they can be carried out holds up nothing else for long. An echo read in time
// and waiting its turn meets its deadline.
//
// What a connection does wrong (messages that are no command, broken frames, socket errors) and the
// comings and goings of connections are logged one by one only the first few times a minute, then
// counted: a program of the user that connects or sends garbage in a loop cannot fill the disk.
class LocalServer : public QObject
{
    Q_OBJECT

public:
    static const char ServerName[];
    static const int MaxConnections = 4;
    // What the panel says first on every connection, so that it is asked PanelQuestion before the
    // user has done anything.
    static const char PanelGreeting[];
    // Asked of a connection that claims to be the panel; its answer is for no one.
    static const char PanelQuestion[];
    // Asked by a second start of Lumidesk; answered at once with StartAnswer and this process's id
    // ("cap_lumideskRuns/p4242"). It makes the connection nothing.
    static const char StartQuestion[];
    static const char StartAnswer[];

    // The panel echoes a command when it has carried it out, in well under this.
    static const int EchoDeadlineMs = 2000;
    // Messages are carried out for at most this long (but at least one) before the event loop serves
    // others; the rest follow on its next pass.
    static const int TurnMs = 10;

    // Runs when the echo it waited for did not come: the command is to be carried out without that
    // connection.
    using EchoMissed = std::function<void()>;
    // Lets expire() run when the deadline of an echo is over; empty: a timer of the deadline. A test
    // holds the deadlines here and lets them pass when it has seen what comes before.
    using DeadlineKeeper = std::function<void(std::function<void()> expire)>;

    explicit LocalServer(QObject *parent = nullptr);
    ~LocalServer() override;

    bool isListening() const;
    bool isPanelConnected() const;
    // Whether commands are still to be carried out: messages read and waiting their turn, or commands
    // sent whose echo has not come. caughtUp() says when none are left.
    bool isBehind() const;
    // Whether the answer to getRecordTime() (record) or getLiveTime() is still to come.
    bool awaitsTime(bool record) const;

    // The program file of DrawletApp: from now on a connection of a process running it is preferred
    // for the panel's place (see above). Connections made before are judged anew.
    void setPanelProgram(const QString &program);
    // A process this program started as DrawletApp.
    void addPanelProcess(qint64 pid);

    void sendMessage(const QString &text);
    void readMessage(const QString &text);
    void disconnectSocket();
    void setEchoDeadline(int ms, const DeadlineKeeper &keeper = {});

    // Hands the screen to the panel (the pen): it holds it until it gives it back (lumideskShow) or its
    // connection goes.
    void hideLumidesk(int x, int y);
    // The process of the panel that holds the screen now; 0 while none does, and while the one that
    // does is not the DrawletApp this program starts.
    qint64 screenHolder() const;
    void changeLang(const QString &lang);
    void showRecordWidget();
    void showLiveWidget();
    void updateAudioList(const QList<QString> &names);
    void updateAudioList(const QList<QString> &names, const QList<QString> &ids);
    void updateAudioSource(const QString &id);
    void updateVolume(int v);
    void showWarningBtn();
    void hideWarningBtn();
    void setAutoRecord(bool on);
    void showNotification();
    void showLiveWarningBtn();
    void hideLiveWarningBtn();
    void updateLiveStatus(int kbps, int fps);
    void getRecordTime(const EchoMissed &missed = {});
    void startRecord(const EchoMissed &missed = {});
    void pauseRecord(const EchoMissed &missed = {});
    void stopRecord(const EchoMissed &missed = {});
    void getLiveTime(const EchoMissed &missed = {});
    void startLive(const EchoMissed &missed = {});
    void stopLive(const EchoMissed &missed = {});

public slots:
    void updateLevelReport(int level);

signals:
    void localSocketReady();
    void caughtUp();
    void lumideskShow(int x, int y);
    // The screen was handed to the panel, or given back.
    void screenHolderChanged();
    void recordStart();
    void recordPause();
    void recordStop(int time);
    void liveStart();
    void liveStop(int time);
    void audioMenuShow();
    void audioSourceChange(QString id, int index);
    void audioSourceChange(QString name, QString uuid, int index);
    void doSaveAudioSetting(QString name);
    void audioSourceRemove();
    void volumeChange(int value);
    void recordWidgetHide();
    void liveWidgetHide();
    void recordTimeGet(int sec);
    void liveTimeGet(int sec);

private slots:
    void socketConnected(QLocalSocket *socket);
    void socketDisconnected();
    void socketDestroyed(QObject *object);
    void socketRead();
    void displayError(QLocalSocket::LocalSocketError socketError);

private:
    struct Awaited
    {
        quint64 id;
        QString word;
        EchoMissed missed;
    };

    struct Peer
    {
        // When it was last heard from, as a count of events; connecting counts as being heard from.
        quint64 lastActivity = 0;
        // When it last answered PanelQuestion, on the same count; 0 while it is no panel.
        quint64 panelSince = 0;
        // PanelQuestion was sent to it and has not been answered.
        bool asked = false;
        // Commands sent to it whose echo has not come, oldest first.
        QList<Awaited> awaited;
        // The process at the other end, as it was when it connected, and the program file it ran.
        qint64 pid = 0;
        QString program;
    };

    // A message read and not yet carried out, with its connection (null once that went); or, with
    // closes, the end of a connection that sent a broken frame.
    struct Received
    {
        QPointer<QLocalSocket> socket;
        QString text;
        bool closes;
    };

    void carryOutReceived();
    void reportIfCaughtUp();
    void scheduleCarryOut();
    // Whether a message of the connection read but not yet carried out echoes word.
    bool echoWaitsInLine(const QLocalSocket *socket, const QString &word) const;
    void receive(QLocalSocket *socket, const QString &text);
    void answerStart(QLocalSocket *socket);
    // Whether the peer is the DrawletApp this program starts (every peer is, while none is named).
    bool isPanelProcess(const Peer &peer) const;
    // Sends text only to a current connection of the DrawletApp this program starts.
    void sendToPanelProcess(const QString &text);
    // Asks a connection that claims to be the panel whether it is; it is asked once until it answers.
    void askWhetherPanel(QLocalSocket *socket);
    void serve(QLocalSocket *socket);
    void write(QLocalSocket *socket, const QString &text);
    // Sends a command to the current connection; with missed set, its echo is awaited there.
    void sendCommand(const QString &word, const EchoMissed &missed);
    void awaitEcho(const QString &word, const EchoMissed &missed);
    // Returns whether the word echoes a command the peer was sent, which is then no longer awaited.
    static bool takeEcho(Peer &peer, const QString &word);
    void echoDeadlinePassed(quint64 id);
    // The connection is no panel until it speaks again; what it was still to echo is handed back.
    void demote(QLocalSocket *socket);
    void handBack(const QList<Awaited> &awaited);
    void forgetSocket(QObject *object);
    void closeSocket(QLocalSocket *socket);
    void closeIdleConnections(QLocalSocket *newcomer);
    void setScreenHolder(QLocalSocket *socket);
    QLocalSocket *connectionToClose(QLocalSocket *newcomer) const;
    QLocalSocket *connectionToServe() const;

    platform::LocalListener *m_listener = nullptr;
    // The connection messages are sent to; null while no open connection is a panel.
    QLocalSocket *m_socket = nullptr;
    // Every open connection, oldest first, and what is known of each.
    QList<QLocalSocket *> m_sockets;
    QHash<QLocalSocket *, Peer> m_peers;
    quint64 m_activityCount = 0;
    quint64 m_awaitedCount = 0;
    int m_echoDeadlineMs = EchoDeadlineMs;
    QString m_panelProgram;
    QList<qint64> m_panelProcesses;
    // The connection the screen was handed to; null while none holds it, and once it went.
    QLocalSocket *m_screenHolder = nullptr;
    DeadlineKeeper m_deadlineKeeper;
    QList<Received> m_received;
    bool m_carryOutScheduled = false;
    LogRateLimit m_messageErrorLog;
    LogRateLimit m_connectionLog;
    LogRateLimit m_socketErrorLog;
};
