#include "toolbar/singleinstance.h"

#include "toolbar/link/localserver.h"

#include "ipc/localcommandtext.h"
#include "ipc/localframecodec.h"
#include "ipc/localsocketpath.h"
#include "ipc/peerprocess.h"
#include "ipc/placewatch.h"

#include <QFileInfo>
#include <QLocalSocket>

using platform::LocalFrameCodec;
using platform::PeerProcess;
using platform::StartLock;

namespace {

int remainingMs(const QDeadlineTimer &deadline)
{
    return int(qMax<qint64>(0, deadline.remainingTime()));
}

// The answer of a Lumidesk: the word and the process that serves the socket.
bool answersAsLumidesk(const QString &text, const PeerProcess &server)
{
    const QStringList sections = platform::LocalCommandText::sections(text);
    if (sections.size() != 2 || sections.at(0) != QLatin1String(LocalServer::StartAnswer))
        return false;
    bool number = false;
    const qint64 pid = sections.at(1).toLongLong(&number);
    return number && pid > 0 && (!server.isKnown() || pid == server.pid());
}

} // namespace

const char SingleInstance::AlreadyRunningText[] = "Lumidesk is already running.";

SingleInstance::SingleInstance(int answerWaitMs)
    : m_answerWaitMs(answerWaitMs)
    , m_socketPath(platform::LocalSocketPath::fullPath(QLatin1String(LocalServer::ServerName)))
    , m_lockPath(m_socketPath.isEmpty() ? QString() : m_socketPath + QLatin1String(".start"))
{
}

SingleInstance::Outcome SingleInstance::claim()
{
    // Without a private runtime folder there is neither a lock to hold nor a link for DrawletApp.
    if (m_socketPath.isEmpty())
        return refuse(QStringLiteral("no private runtime folder for the socket %1")
                          .arg(QLatin1String(LocalServer::ServerName)));
    QString reason;
    switch (m_lock.take(m_lockPath, &reason)) {
    case StartLock::HeldByAnother:
        return awaitTheHolder();
    case StartLock::Unusable:
        return refuse(reason);
    case StartLock::Taken:
        break;
    }
    return takeTheLink();
}

// Under the start lock: the link's places must be ones the toolbar's server can take, or the toolbar
// would run a whole session without DrawletApp's panel. A stale socket file goes now.
SingleInstance::Outcome SingleInstance::takeTheLink()
{
    const QString unusable = platform::LocalSocketPath::unusablePlace(m_socketPath);
    if (!unusable.isEmpty())
        return refuse(unusable);
    if (platform::LocalSocketPath::isServing(m_socketPath))
        return refuse(QStringLiteral("%1 is served by a program that holds no start lock, so not by Lumidesk")
                          .arg(m_socketPath));
    QString error;
    if (!platform::LocalSocketPath::canClaim(QLatin1String(LocalServer::ServerName), &error))
        return refuse(error);
    return Go;
}

// The lock is held: a running Lumidesk answers on its socket, a start under way does so once its link
// is up, and a holder that ends meanwhile leaves the lock to this start. Between looks the start
// sleeps until one of these places changes or the holder ends.
SingleInstance::Outcome SingleInstance::awaitTheHolder()
{
    const QDeadlineTimer deadline(m_answerWaitMs);
    const QFileInfo socket(m_socketPath);
    // The link's server listens before it lets go of the socket's claim lock: that closing wakes this
    // start once the socket serves.
    platform::PlaceWatch watch(socket.path(), {socket.fileName(), QFileInfo(m_lockPath).fileName(),
                                               socket.fileName() + QLatin1String(".lock")});
    for (;;) {
        const StartLock::Holder holder = StartLock::holderOf(m_lockPath);
        // Another program never comes to answer as Lumidesk.
        if (holder.pid != 0 && !holder.runsThisProgram)
            return refuse(silentHolder(holder));
        watch.watchProcess(holder.pid);
        QString reason;
        switch (m_lock.take(m_lockPath, &reason)) {
        case StartLock::Taken:
            return takeTheLink();
        case StartLock::Unusable:
            return refuse(reason);
        case StartLock::HeldByAnother:
            break;
        }
        switch (ask(holder, deadline)) {
        case Answered:
            return AlreadyRunning;
        case Foreign:
            return refuse(m_foreign);
        case HungUp:
            // A Lumidesk closes a connection unanswered when it ends or makes room for others: this
            // start looks again at once. Another program's closing is no news worth a look.
            if (holder.runsThisProgram)
                continue;
            break;
        case Silent:
            return refuse(silentHolder(StartLock::holderOf(m_lockPath)));
        case NoServer:
            break;
        }
        if (!watch.wait(deadline) && m_lock.take(m_lockPath) != StartLock::Taken)
            return refuse(silentHolder(StartLock::holderOf(m_lockPath)));
    }
}

// Connects to the link's socket and asks; the answer is waited for until the deadline, on the socket.
SingleInstance::Answer SingleInstance::ask(const StartLock::Holder &holder, const QDeadlineTimer &deadline)
{
    QLocalSocket socket;
    socket.connectToServer(m_socketPath);
    if (socket.state() != QLocalSocket::ConnectedState && !socket.waitForConnected(remainingMs(deadline)))
        return NoServer;
    const PeerProcess server = PeerProcess::ofSocket(socket.socketDescriptor());
    if (holder.pid != 0 && server.isKnown() && server.pid() != holder.pid) {
        m_foreign = QStringLiteral("%1 is served by %2, not by the Lumidesk that holds the start lock %3")
                        .arg(m_socketPath, StartLock::describe(StartLock::Holder{server.pid(), server.name()}),
                             m_lockPath);
        return Foreign;
    }
    socket.write(LocalFrameCodec::encode(QLatin1String(LocalServer::StartQuestion)));
    socket.flush();
    for (;;) {
        QString text;
        switch (LocalFrameCodec::decode(&socket, &text)) {
        case LocalFrameCodec::Complete:
            if (answersAsLumidesk(text, server))
                return Answered;
            Q_FALLTHROUGH();
        case LocalFrameCodec::Corrupt:
            m_foreign = QStringLiteral("%1 is served by %2, which does not answer as Lumidesk")
                            .arg(m_socketPath, StartLock::describe(StartLock::Holder{server.pid(), server.name()}));
            return Foreign;
        case LocalFrameCodec::Incomplete:
            break;
        }
        if (socket.state() != QLocalSocket::ConnectedState)
            return HungUp;
        if (!socket.waitForReadyRead(remainingMs(deadline)))
            return socket.state() == QLocalSocket::ConnectedState ? Silent : HungUp;
    }
}

QString SingleInstance::silentHolder(const StartLock::Holder &holder) const
{
    if (holder.runsThisProgram)
        return QStringLiteral("another start of Lumidesk (process %1) holds the start lock %2 and has not answered "
                              "on %3 within %4 s; %5")
            .arg(holder.pid).arg(m_lockPath, m_socketPath).arg(m_answerWaitMs / 1000)
            .arg(holder.stopped ? QStringLiteral("it is stopped") : QStringLiteral("it may still be starting"));
    if (holder.pid != 0)
        return QStringLiteral("%1, which is not this Lumidesk program, holds the start lock %2 and does not answer "
                              "on %3")
            .arg(StartLock::describe(holder), m_lockPath, m_socketPath);
    return QStringLiteral("%1 holds the start lock %2 and has not answered on %3 within %4 s")
        .arg(StartLock::describe(holder), m_lockPath, m_socketPath)
        .arg(m_answerWaitMs / 1000);
}

SingleInstance::Outcome SingleInstance::refuse(const QString &reason)
{
    m_lock.release();
    m_refusal = reason;
    return Refused;
}
