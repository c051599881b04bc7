#include "toolbar/link/localserver.h"

#include "common/lumidesklog.h"

#include "ipc/localcommandtext.h"
#include "ipc/localframecodec.h"
#include "ipc/locallistener.h"
#include "ipc/peerprocess.h"
#include "logsource.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QPointer>
#include <QTimer>

#include <algorithm>
#include <limits>

using platform::LocalCommandText;
using platform::LocalFrameCodec;
using platform::LocalListener;

const char LocalServer::ServerName[] = "LumideskServer";
const char LocalServer::PanelGreeting[] = "cap_panelReady";
// The panel answers it at once, with the seconds it recorded, whatever it is doing; answering it asks
// nothing of the toolbar.
const char LocalServer::PanelQuestion[] = "cap_getRecordTime";
// The answer differs from the question, so that a server that echoes what it reads answers wrong.
const char LocalServer::StartQuestion[] = "cap_isLumidesk";
const char LocalServer::StartAnswer[] = "cap_lumideskRuns";

namespace {

// The main program's levels by meaning: 2 errors, 4 state changes, 7 message traces.
const Journix::LogLevel ErrorLevel = Journix::Critical;
const Journix::LogLevel StateLevel = Journix::Warning;
const Journix::LogLevel TraceLevel = Journix::Debug;
static_assert(ErrorLevel == 2 && StateLevel == 4 && TraceLevel == 7, "the link's log levels");

// Three lines a connection (connected, disconnected, destroyed): a minute's panel and a few second
// starts' checks are logged whole.
const int ConnectionLinesLogged = 12;

// The line that stands for the records of one kind the rate limit held back.
LogRateLimit::Summary countOf(Journix::LogLevel level, const char *kind)
{
    return [level, kind](int heldBack, int intervalMs) {
        _LumideskLog::log(level, QStringLiteral("%d more %s within %d s, not logged one by one"), heldBack, kind,
                          intervalMs / 1000);
    };
}

// Bounds for what the panel sends: positions reach window moves (X11 coordinates are 16-bit), the
// volume goes on as a signed 8-bit value, an index picks an audio input, seconds go to statistics and
// remote-control answers.
const int MinCoordinate = -32768;
const int MaxCoordinate = 32767;
const int MinVolume = -128;
const int MaxVolume = 127;
const int MaxAudioDevices = 256;
const int MaxSeconds = std::numeric_limits<int>::max();

QString number(int value)
{
    return QString::number(value);
}

int coordinate(const QString &text, int k)
{
    return LocalCommandText::intArgument(text, k, MinCoordinate, MaxCoordinate);
}

int seconds(const QString &text, int k)
{
    return LocalCommandText::intArgument(text, k, 0, MaxSeconds);
}

struct Command
{
    const char *word;
    void (*read)(LocalServer *server, const QString &text);
};

const Command commands[] = {
    {"cap_showLumidesk", [](LocalServer *s, const QString &t) {
         emit s->lumideskShow(coordinate(t, 1), coordinate(t, 2));
     }},
    {"cap_startRecord", [](LocalServer *s, const QString &) { emit s->recordStart(); }},
    {"cap_pauseRecord", [](LocalServer *s, const QString &) { emit s->recordPause(); }},
    {"cap_stopRecord", [](LocalServer *s, const QString &t) { emit s->recordStop(seconds(t, 1)); }},
    {"cap_startLive", [](LocalServer *s, const QString &) { emit s->liveStart(); }},
    {"cap_stopLive", [](LocalServer *s, const QString &t) { emit s->liveStop(seconds(t, 1)); }},
    {"cap_showAudioMenu", [](LocalServer *s, const QString &) { emit s->audioMenuShow(); }},
    {"cap_changeAudioSource", [](LocalServer *s, const QString &t) {
         emit s->audioSourceChange(LocalCommandText::argument(t, 1),
                                   LocalCommandText::intArgument(t, 2, 0, MaxAudioDevices));
     }},
    {"cap_MacChangeAudioSource", [](LocalServer *s, const QString &t) {
         emit s->audioSourceChange(LocalCommandText::argument(t, 1), LocalCommandText::argument(t, 2),
                                   LocalCommandText::intArgument(t, 3, 0, MaxAudioDevices));
     }},
    {"cap_setAudioSource", [](LocalServer *s, const QString &t) {
         emit s->doSaveAudioSetting(LocalCommandText::argument(t, 1));
     }},
    {"cap_removeAudioSource", [](LocalServer *s, const QString &) { emit s->audioSourceRemove(); }},
    {"cap_changeVolume", [](LocalServer *s, const QString &t) {
         emit s->volumeChange(LocalCommandText::intArgument(t, 1, MinVolume, MaxVolume));
     }},
    {"cap_hideRecordWidget", [](LocalServer *s, const QString &) { emit s->recordWidgetHide(); }},
    {"cap_hideLiveWidget", [](LocalServer *s, const QString &) { emit s->liveWidgetHide(); }},
    {"cap_getRecordTime", [](LocalServer *s, const QString &t) { emit s->recordTimeGet(seconds(t, 1)); }},
    {"cap_getLiveTime", [](LocalServer *s, const QString &t) { emit s->liveTimeGet(seconds(t, 1)); }},
    // Only claims the panel's place for its connection.
    {LocalServer::PanelGreeting, [](LocalServer *, const QString &) {}},
};

// Reads every whole message the socket holds; a partial one stays in the socket until the rest
// arrives, so the GUI thread never waits for data. Returns true when a broken frame ended the reading.
bool readMessages(QLocalSocket *socket, QStringList *texts)
{
    while (socket->bytesAvailable() > 0) {
        QString text;
        switch (LocalFrameCodec::decode(socket, &text)) {
        case LocalFrameCodec::Complete:
            texts->append(text);
            break;
        case LocalFrameCodec::Incomplete:
            return false;
        case LocalFrameCodec::Corrupt:
            return true;
        }
    }
    return false;
}

const Command *findCommand(const QString &text)
{
    for (const Command &command : commands) {
        if (text.startsWith(QLatin1String(command.word)))
            return &command;
    }
    return nullptr;
}

} // namespace

LocalServer::LocalServer(QObject *parent)
    : QObject(parent)
    , m_messageErrorLog(countOf(ErrorLevel, "client message errors"))
    , m_connectionLog(countOf(StateLevel, "socket connections and closings"), ConnectionLinesLogged)
    , m_socketErrorLog(countOf(ErrorLevel, "socket errors"))
{
    m_listener = new LocalListener(this);
    QString error;
    if (!m_listener->listen(QLatin1String(ServerName), &error))
        _LumideskLog::log(ErrorLevel, QStringLiteral("Unable to start the server: %s"),
                          error.toLatin1().constData());
    connect(m_listener, &LocalListener::newConnection, this, &LocalServer::socketConnected);
    // Given back before the toolbar hears of it.
    connect(this, &LocalServer::lumideskShow, this, [this] { setScreenHolder(nullptr); });
}

LocalServer::~LocalServer()
{
    // The sockets are children of the listener; they must not report back while it goes.
    for (QLocalSocket *socket : qAsConst(m_sockets))
        socket->disconnect(this);
    delete m_listener;
    m_listener = nullptr;
}

bool LocalServer::isListening() const
{
    return m_listener && m_listener->isListening();
}

bool LocalServer::isPanelConnected() const
{
    return m_socket && m_socket->state() == QLocalSocket::ConnectedState;
}

void LocalServer::setPanelProgram(const QString &program)
{
    const QString canonical = QFileInfo(program).canonicalFilePath();
    m_panelProgram = canonical.isEmpty() ? program : canonical;
    // A stranger current so far gives the place to the panel that answered, if one did.
    QLocalSocket *chosen = connectionToServe();
    if (chosen != m_socket)
        serve(chosen);
}

void LocalServer::addPanelProcess(qint64 pid)
{
    if (pid > 0 && !m_panelProcesses.contains(pid))
        m_panelProcesses.append(pid);
}

bool LocalServer::isPanelProcess(const Peer &peer) const
{
    if (m_panelProgram.isEmpty())
        return true;
    return (peer.pid > 0 && m_panelProcesses.contains(peer.pid)) || peer.program == m_panelProgram;
}

void LocalServer::sendToPanelProcess(const QString &text)
{
    if (isPanelConnected() && !isPanelProcess(m_peers.value(m_socket))) {
        _LumideskLog::logPeer("link message traces", TraceLevel,
                              QStringLiteral("Not sent to a panel of another program: %s"),
                              LocalCommandText::sections(text).value(0).toLatin1().constData());
        return;
    }
    sendMessage(text);
}

void LocalServer::sendMessage(const QString &text)
{
    _LumideskLog::logPeer("link message traces", TraceLevel, QStringLiteral("Send message = %s"),
                          text.toLatin1().constData());
    if (isPanelConnected())
        write(m_socket, text);
}

void LocalServer::write(QLocalSocket *socket, const QString &text)
{
    socket->write(LocalFrameCodec::encode(text));
    socket->flush();
}

void LocalServer::readMessage(const QString &text)
{
    _LumideskLog::logPeer("link message traces", TraceLevel, QStringLiteral("Read message = %s"),
                          text.toLatin1().constData());
    if (const Command *command = findCommand(text))
        command->read(this, text);
    else if (m_messageErrorLog.admit())
        _LumideskLog::log(ErrorLevel, QStringLiteral("Client message error !"));
}

void LocalServer::disconnectSocket()
{
    if (m_socket)
        m_socket->disconnectFromServer();
}

void LocalServer::setEchoDeadline(int ms, const DeadlineKeeper &keeper)
{
    m_echoDeadlineMs = ms;
    m_deadlineKeeper = keeper;
}

void LocalServer::sendCommand(const QString &word, const EchoMissed &missed)
{
    const bool served = isPanelConnected();
    sendMessage(word);
    if (!missed)
        return;
    if (served)
        awaitEcho(word, missed);
    else
        handBack({Awaited{0, word, missed}});
}

void LocalServer::awaitEcho(const QString &word, const EchoMissed &missed)
{
    // A command sent again before the panel echoed it the first time is awaited once: the first one's
    // deadline stands for both, and what a missed one hands back carries the command out anew, which
    // is all the second would do. A phone that starts and stops in a loop then costs no deadline a
    // command, and no search through thousands of them for each echo.
    QList<Awaited> &awaited = m_peers[m_socket].awaited;
    if (std::any_of(awaited.cbegin(), awaited.cend(), [&word](const Awaited &each) { return each.word == word; }))
        return;
    const quint64 id = ++m_awaitedCount;
    awaited.append(Awaited{id, word, missed});
    if (!m_deadlineKeeper) {
        QTimer::singleShot(m_echoDeadlineMs, this, [this, id] { echoDeadlinePassed(id); });
        return;
    }
    m_deadlineKeeper([server = QPointer<LocalServer>(this), id] {
        if (server)
            server->echoDeadlinePassed(id);
    });
}

bool LocalServer::takeEcho(Peer &peer, const QString &word)
{
    // Answers come in the order of the questions: the oldest of the word is the one answered.
    for (int i = 0; i < peer.awaited.size(); ++i) {
        if (peer.awaited.at(i).word == word) {
            peer.awaited.removeAt(i);
            return true;
        }
    }
    return false;
}

void LocalServer::echoDeadlinePassed(quint64 id)
{
    for (auto peer = m_peers.begin(); peer != m_peers.end(); ++peer) {
        for (const Awaited &awaited : qAsConst(peer->awaited)) {
            if (awaited.id != id)
                continue;
            // Read in time, and waiting its turn to be carried out.
            if (echoWaitsInLine(peer.key(), awaited.word))
                return;
            _LumideskLog::logPeer("missed echoes", StateLevel,
                                  QStringLiteral("No echo of %s: the connection is no panel until it answers again."),
                                  awaited.word.toLatin1().constData());
            demote(peer.key());
            return;
        }
    }
}

void LocalServer::demote(QLocalSocket *socket)
{
    Peer &peer = m_peers[socket];
    peer.panelSince = 0;
    peer.asked = false;
    const QList<Awaited> awaited = std::move(peer.awaited);
    peer.awaited.clear();
    if (socket == m_socket)
        serve(connectionToServe());
    handBack(awaited);
}

void LocalServer::handBack(const QList<Awaited> &awaited)
{
    // Later, from the event loop: the commands are carried out anew from where they began, never from
    // inside this server's own bookkeeping.
    for (const Awaited &each : awaited) {
        if (each.missed)
            QMetaObject::invokeMethod(this, [missed = each.missed] { missed(); }, Qt::QueuedConnection);
    }
    // No echo is awaited from it any more.
    reportIfCaughtUp();
}

void LocalServer::hideLumidesk(int x, int y)
{
    sendMessage(LocalCommandText::build(QStringLiteral("cap_hideLumidesk"), {number(x), number(y)}));
    if (isPanelConnected())
        setScreenHolder(m_socket);
}

qint64 LocalServer::screenHolder() const
{
    const auto holder = m_peers.constFind(m_screenHolder);
    if (!m_screenHolder || holder == m_peers.cend())
        return 0;
    const Peer &peer = *holder;
    return isPanelProcess(peer) ? peer.pid : 0;
}

void LocalServer::setScreenHolder(QLocalSocket *socket)
{
    if (m_screenHolder == socket)
        return;
    m_screenHolder = socket;
    emit screenHolderChanged();
}

void LocalServer::changeLang(const QString &lang)
{
    sendMessage(LocalCommandText::build(QStringLiteral("cap_changeLanguage"), {lang}));
}

void LocalServer::showRecordWidget()
{
    sendMessage(QStringLiteral("cap_showRecordWidget"));
}

void LocalServer::showLiveWidget()
{
    sendMessage(QStringLiteral("cap_showLiveWidget"));
}

void LocalServer::updateAudioList(const QList<QString> &names)
{
    QStringList arguments{number(names.size())};
    arguments += names;
    sendToPanelProcess(LocalCommandText::build(QStringLiteral("cap_updateAudioList"), arguments));
}

void LocalServer::updateAudioList(const QList<QString> &names, const QList<QString> &ids)
{
    // The count is that of the names; a shorter id list sends empty ids rather than reading past it.
    QStringList arguments{number(names.size())};
    for (int i = 0; i < names.size(); ++i) {
        arguments += names.at(i);
        arguments += ids.value(i);
    }
    sendToPanelProcess(LocalCommandText::build(QStringLiteral("cap_MacUpdateAudioList"), arguments));
}

void LocalServer::updateAudioSource(const QString &id)
{
    sendToPanelProcess(LocalCommandText::build(QStringLiteral("cap_updateAudioSource"), {id}));
}

void LocalServer::updateVolume(int v)
{
    sendMessage(LocalCommandText::build(QStringLiteral("cap_updateVolume"), {number(v)}));
}

void LocalServer::updateLevelReport(int level)
{
    sendMessage(LocalCommandText::build(QStringLiteral("cap_updateLevelReport"), {number(level)}));
}

void LocalServer::showWarningBtn()
{
    sendMessage(QStringLiteral("cap_showWarningBtn"));
}

void LocalServer::hideWarningBtn()
{
    sendMessage(QStringLiteral("cap_hideWarningBtn"));
}

void LocalServer::setAutoRecord(bool on)
{
    sendMessage(LocalCommandText::build(QStringLiteral("cap_setAutoRecord"), {number(on ? 1 : 0)}));
}

void LocalServer::showNotification()
{
    sendMessage(QStringLiteral("cap_showNotification"));
}

void LocalServer::showLiveWarningBtn()
{
    sendMessage(QStringLiteral("cap_showLiveWarningBtn"));
}

void LocalServer::hideLiveWarningBtn()
{
    sendMessage(QStringLiteral("cap_hideLiveWarningBtn"));
}

void LocalServer::updateLiveStatus(int kbps, int fps)
{
    sendMessage(LocalCommandText::build(QStringLiteral("cap_updateLiveStatus"), {number(kbps), number(fps)}));
}

void LocalServer::getRecordTime(const EchoMissed &missed)
{
    sendCommand(QStringLiteral("cap_getRecordTime"), missed);
}

void LocalServer::startRecord(const EchoMissed &missed)
{
    sendCommand(QStringLiteral("cap_startRecord"), missed);
}

void LocalServer::pauseRecord(const EchoMissed &missed)
{
    sendCommand(QStringLiteral("cap_pauseRecord"), missed);
}

void LocalServer::stopRecord(const EchoMissed &missed)
{
    sendCommand(QStringLiteral("cap_stopRecord"), missed);
}

void LocalServer::getLiveTime(const EchoMissed &missed)
{
    sendCommand(QStringLiteral("cap_getLiveTime"), missed);
}

void LocalServer::startLive(const EchoMissed &missed)
{
    sendCommand(QStringLiteral("cap_startLive"), missed);
}

void LocalServer::stopLive(const EchoMissed &missed)
{
    sendCommand(QStringLiteral("cap_stopLive"), missed);
}

void LocalServer::socketConnected(QLocalSocket *socket)
{
    if (m_connectionLog.admit())
        _LumideskLog::log(StateLevel, QStringLiteral("Socket connetcted"));
    connect(socket, &QLocalSocket::disconnected, this, &LocalServer::socketDisconnected);
    connect(socket, &QLocalSocket::readyRead, this, &LocalServer::socketRead);
    connect(socket, &QLocalSocket::errorOccurred, this, &LocalServer::displayError);
    connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
    connect(socket, &QObject::destroyed, this, &LocalServer::socketDestroyed);
    m_sockets.append(socket);
    Peer peer;
    peer.lastActivity = ++m_activityCount;
    const platform::PeerProcess process = platform::PeerProcess::ofSocket(socket->socketDescriptor());
    peer.pid = process.pid();
    peer.program = process.program();
    m_peers.insert(socket, peer);
    // Not served before it answers PanelQuestion: a connection that says nothing, or only greets, must
    // not take the panel's place.
    closeIdleConnections(socket);
}

void LocalServer::closeIdleConnections(QLocalSocket *newcomer)
{
    // Every open connection holds a file descriptor; connections nobody closes must not take the
    // process's last ones. The panel needs one, a second start's check another for a moment.
    while (m_sockets.size() > MaxConnections) {
        QLocalSocket *socket = connectionToClose(newcomer);
        if (!socket)
            return;
        if (m_connectionLog.admit())
            _LumideskLog::log(StateLevel, QStringLiteral("Socket closed: too many connections"));
        closeSocket(socket);
    }
}

QLocalSocket *LocalServer::connectionToClose(QLocalSocket *newcomer) const
{
    // A panel rarely writes, so being idle long says little about it; not having answered PanelQuestion
    // says that the connection is no panel. The current one is the one the panel is served on; the
    // newcomer has not had the time to greet.
    QLocalSocket *chosen = nullptr;
    for (QLocalSocket *socket : qAsConst(m_sockets)) {
        if (socket == m_socket || socket == newcomer)
            continue;
        if (!chosen) {
            chosen = socket;
            continue;
        }
        const Peer candidate = m_peers.value(socket);
        const Peer best = m_peers.value(chosen);
        const bool candidatePanel = candidate.panelSince != 0;
        const bool bestPanel = best.panelSince != 0;
        const bool sooner = candidatePanel == bestPanel ? candidate.lastActivity < best.lastActivity : !candidatePanel;
        if (sooner)
            chosen = socket;
    }
    return chosen;
}

QLocalSocket *LocalServer::connectionToServe() const
{
    // The most recent answer wins; while DrawletApp has a connection open, only among its own.
    bool panelProcessOpen = false;
    for (QLocalSocket *socket : qAsConst(m_sockets))
        panelProcessOpen = panelProcessOpen || isPanelProcess(*m_peers.find(socket));
    QLocalSocket *chosen = nullptr;
    quint64 newest = 0;
    for (QLocalSocket *socket : qAsConst(m_sockets)) {
        const Peer &peer = *m_peers.find(socket);
        if (peer.panelSince > newest && (!panelProcessOpen || isPanelProcess(peer))) {
            newest = peer.panelSince;
            chosen = socket;
        }
    }
    return chosen;
}

void LocalServer::serve(QLocalSocket *socket)
{
    m_socket = socket;
    // What was sent while another connection was current, or none, never reached this one.
    if (m_socket)
        emit localSocketReady();
}

void LocalServer::socketDisconnected()
{
    if (m_connectionLog.admit())
        _LumideskLog::log(StateLevel, QStringLiteral("Socket disconnetcted"));
    forgetSocket(sender());
}

void LocalServer::socketDestroyed(QObject *object)
{
    if (m_connectionLog.admit())
        _LumideskLog::log(StateLevel, QStringLiteral("Socket destroyed"));
    forgetSocket(object);
}

void LocalServer::forgetSocket(QObject *object)
{
    // Only the connection that went away is forgotten: the death of another leaves the current one in
    // place. What it was still to echo it never will.
    QList<Awaited> awaited;
    for (int i = m_sockets.size() - 1; i >= 0; --i) {
        if (static_cast<QObject *>(m_sockets.at(i)) == object) {
            awaited += m_peers.take(m_sockets.at(i)).awaited;
            m_sockets.removeAt(i);
        }
    }
    if (static_cast<QObject *>(m_socket) == object)
        serve(connectionToServe());
    if (static_cast<QObject *>(m_screenHolder) == object)
        setScreenHolder(nullptr);
    handBack(awaited);
}

void LocalServer::receive(QLocalSocket *socket, const QString &text)
{
    const auto found = m_peers.find(socket);
    if (found == m_peers.end()) {
        // Gone beneath what it sent (a reply to it failed): what arrived whole is still carried out.
        readMessage(text);
        return;
    }
    Peer &peer = *found;
    peer.lastActivity = ++m_activityCount;
    const QString word = LocalCommandText::sections(text).value(0);
    if (word == QLatin1String(StartQuestion)) {
        answerStart(socket);
        return;
    }
    if (peer.asked && word == QLatin1String(PanelQuestion)) {
        // The answer shows a panel; the seconds it carries are for no one. Served before anything
        // else it sends is carried out: what that makes the toolbar send goes back to it. Another
        // program's answer leaves DrawletApp's panel where it is.
        peer.asked = false;
        peer.panelSince = peer.lastActivity;
        if (connectionToServe() == socket)
            serve(socket);
        return;
    }
    const bool echo = takeEcho(peer, word);
    if (!echo && peer.panelSince == 0 && !peer.asked && findCommand(text))
        askWhetherPanel(socket);
    readMessage(text);
}

void LocalServer::answerStart(QLocalSocket *socket)
{
    write(socket, LocalCommandText::build(QLatin1String(StartAnswer),
                                          {QString::number(QCoreApplication::applicationPid())}));
}

void LocalServer::askWhetherPanel(QLocalSocket *socket)
{
    // No deadline: a connection that never answers is simply never served, and asking it again
    // before it answers would only fill what it does not read.
    m_peers[socket].asked = true;
    _LumideskLog::logPeer("link message traces", TraceLevel, QStringLiteral("Send message = %s"), PanelQuestion);
    write(socket, QLatin1String(PanelQuestion));
}

void LocalServer::socketRead()
{
    auto *socket = qobject_cast<QLocalSocket *>(sender());
    if (!socket)
        return;
    // All whole messages in the socket are read before any is carried out. Carrying one out may answer
    // the connection, and when that write finds the peer gone, Qt closes the socket beneath the
    // connection: a read after that would put "device not open" on the terminal. A partial message
    // stays in the socket until the rest arrives, so the GUI thread never waits for data.
    QStringList texts;
    const bool broken = readMessages(socket, &texts);
    for (const QString &text : qAsConst(texts))
        m_received.append(Received{socket, text, false});
    if (broken) {
        // Nothing after a broken frame can be trusted to start on a message boundary: nothing more is
        // read, and the connection closes once what came before it is carried out.
        disconnect(socket, &QLocalSocket::readyRead, this, &LocalServer::socketRead);
        m_received.append(Received{socket, QString(), true});
    }
    carryOutReceived();
}

void LocalServer::carryOutReceived()
{
    // In turns, in the order the messages came: a connection that sends commands faster than they
    // are carried out (a panel echoing a phone's record starts, each of which makes an encoder) holds
    // the event loop a turn at a time, and a phone of the user is answered in between.
    QPointer<LocalServer> self(this);
    QElapsedTimer turn;
    turn.start();
    bool first = true;
    while (!m_received.isEmpty()) {
        if (!first && turn.elapsed() >= TurnMs) {
            scheduleCarryOut();
            return;
        }
        first = false;
        const Received next = m_received.takeFirst();
        if (!next.closes) {
            // What the message causes is logged as its program's, told apart by its process; the
            // panel that the program started is the user's hand.
            const Peer peer = m_peers.value(next.socket.data());
            const QByteArray program = "the local link's process " + QByteArray::number(peer.pid);
            const LogSource::Scope from(isPanelProcess(peer) ? QByteArray() : program);
            // A connection gone meanwhile: what arrived whole is still carried out.
            receive(next.socket.data(), next.text);
        } else if (next.socket) {
            if (m_messageErrorLog.admit())
                _LumideskLog::log(ErrorLevel, QStringLiteral("Client message error !"));
            closeSocket(next.socket.data());
        }
        if (!self)
            return;
    }
    reportIfCaughtUp();
}

bool LocalServer::isBehind() const
{
    if (!m_received.isEmpty())
        return true;
    return std::any_of(m_peers.cbegin(), m_peers.cend(), [](const Peer &peer) { return !peer.awaited.isEmpty(); });
}

bool LocalServer::awaitsTime(bool record) const
{
    const QString word = record ? QStringLiteral("cap_getRecordTime") : QStringLiteral("cap_getLiveTime");
    return std::any_of(m_peers.cbegin(), m_peers.cend(), [&word](const Peer &peer) {
        return std::any_of(peer.awaited.cbegin(), peer.awaited.cend(),
                           [&word](const Awaited &each) { return each.word == word; });
    });
}

void LocalServer::reportIfCaughtUp()
{
    if (!isBehind())
        emit caughtUp();
}

void LocalServer::scheduleCarryOut()
{
    if (m_carryOutScheduled)
        return;
    m_carryOutScheduled = true;
    QMetaObject::invokeMethod(this, [this] {
        m_carryOutScheduled = false;
        carryOutReceived();
    }, Qt::QueuedConnection);
}

bool LocalServer::echoWaitsInLine(const QLocalSocket *socket, const QString &word) const
{
    return std::any_of(m_received.cbegin(), m_received.cend(), [socket, &word](const Received &each) {
        return each.socket == socket && !each.closes && LocalCommandText::sections(each.text).value(0) == word;
    });
}

void LocalServer::closeSocket(QLocalSocket *socket)
{
    forgetSocket(socket);
    socket->abort();
    socket->deleteLater();
}

void LocalServer::displayError(QLocalSocket::LocalSocketError socketError)
{
    if (socketError == QLocalSocket::PeerClosedError || !m_socketErrorLog.admit())
        return;
    switch (socketError) {
    case QLocalSocket::ConnectionRefusedError:
        _LumideskLog::log(ErrorLevel,
                          QStringLiteral("The connection was refused by the peer.%1Make sure the fortune "
                                         "server is running, and check that the host name and port "
                                         "settings are correct.")
                              .arg(QString(9, QLatin1Char(' '))));
        break;
    case QLocalSocket::ServerNotFoundError:
        _LumideskLog::log(ErrorLevel,
                          QStringLiteral("The host was not found. Please check the host name and%1port "
                                         "settings.")
                              .arg(QString(96, QLatin1Char(' '))));
        break;
    case QLocalSocket::PeerClosedError:
        break;
    default: {
        auto *socket = qobject_cast<QLocalSocket *>(sender());
        const QString reason = socket ? socket->errorString() : QString();
        _LumideskLog::log(ErrorLevel, QStringLiteral("The following error occurred: %s"),
                          reason.toLatin1().constData());
        break;
    }
    }
}
