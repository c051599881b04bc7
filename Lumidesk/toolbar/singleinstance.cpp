#include "toolbar/singleinstance.h"

#include "toolbar/link/localserver.h"

#include "ipc/localsocketpath.h"

#include <QElapsedTimer>
#include <QThread>

namespace {

// How often a start waiting for the lock's holder looks again.
const int AnswerPollMs = 50;

} // namespace

const char SingleInstance::AlreadyRunningText[] = "Lumidesk is already running.";

SingleInstance::SingleInstance()
    : m_socketPath(platform::LocalSocketPath::fullPath(QLatin1String(LocalServer::ServerName)))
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
    case platform::StartLock::HeldByAnother:
        return awaitTheHolder();
    case platform::StartLock::Unusable:
        return refuse(reason);
    case platform::StartLock::Taken:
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
// is up, and a holder that ends meanwhile leaves the lock to this start.
SingleInstance::Outcome SingleInstance::awaitTheHolder()
{
    QElapsedTimer waited;
    waited.start();
    platform::StartLock::Holder holder = platform::StartLock::holderOf(m_lockPath);
    for (;;) {
        if (platform::LocalSocketPath::isServing(m_socketPath))
            return AlreadyRunning;
        QString reason;
        switch (m_lock.take(m_lockPath, &reason)) {
        case platform::StartLock::Taken:
            return takeTheLink();
        case platform::StartLock::Unusable:
            return refuse(reason);
        case platform::StartLock::HeldByAnother:
            break;
        }
        // Another program never comes to answer as Lumidesk.
        const bool mayAnswer = holder.pid == 0 || holder.runsThisProgram;
        if (!mayAnswer || waited.hasExpired(AnswerWaitMs))
            return refuse(silentHolder(holder));
        QThread::msleep(AnswerPollMs);
        // Not known at the first look, the holder may be now: the lock may have been between holders.
        if (holder.pid == 0)
            holder = platform::StartLock::holderOf(m_lockPath);
    }
}

QString SingleInstance::silentHolder(const platform::StartLock::Holder &holder) const
{
    if (holder.runsThisProgram)
        return QStringLiteral("another start of Lumidesk (process %1) holds the start lock %2 and has not answered "
                              "on %3 within %4 s; it may still be starting")
            .arg(holder.pid).arg(m_lockPath, m_socketPath).arg(AnswerWaitMs / 1000);
    if (holder.pid != 0)
        return QStringLiteral("%1, which is not this Lumidesk program, holds the start lock %2 and does not answer "
                              "on %3")
            .arg(platform::StartLock::describe(holder), m_lockPath, m_socketPath);
    return QStringLiteral("%1 holds the start lock %2 and has not answered on %3 within %4 s")
        .arg(platform::StartLock::describe(holder), m_lockPath, m_socketPath)
        .arg(AnswerWaitMs / 1000);
}

SingleInstance::Outcome SingleInstance::refuse(const QString &reason)
{
    m_lock.release();
    m_refusal = reason;
    return Refused;
}
