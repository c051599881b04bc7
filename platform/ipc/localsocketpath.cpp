#include "ipc/localsocketpath.h"

#include "desktop/desktoppaths.h"
#include "desktop/placecheck.h"
#include "ipc/startlock.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QLocalServer>
#include <QLocalSocket>

#include <cerrno>

#include <unistd.h>

namespace platform {

namespace {

// Connecting to a local socket completes at once when a server listens; the wait only matters when a
// busy server's backlog is full, and then the socket counts as in use.
const int ConnectTimeoutMs = 250;
// A claim holds the socket lock for a look, a removal and a listen: moments. One held longer is no
// claim under way.
const int ClaimLockWaitMs = 2000;

const char SocketRole[] = "the socket";
const char LockRole[] = "the socket lock";

void setError(QString *error, const QString &text)
{
    if (error)
        *error = text;
}

QString lockPath(const QString &path)
{
    return path + QStringLiteral(".lock");
}

// What in the socket's place no start may clear away; empty when nothing does.
QString refusalOfPlace(const QString &path, const PlaceCheck &place)
{
    const QString role = QLatin1String(SocketRole);
    // A folder may hold someone's files; it is never removed to make room for a socket.
    if (place.isFolder())
        return place.kindRefusal(role);
    if (place.isSymbolicLink() && PlaceCheck(path, PlaceCheck::LinkTarget).isFolder())
        return QStringLiteral("a symbolic link to a folder is in the place of %1 %2").arg(role, path);
    return place.ownerRefusal(role);
}

// What keeps the socket from being made at path, after removing a stale socket file there; empty when
// the place is free.
QString clearPlace(const QString &path)
{
    const PlaceCheck place(path);
    if (place.isFree())
        return QString();
    if (!place.failure().isEmpty())
        return place.failure(QLatin1String(SocketRole));
    const QString unusable = refusalOfPlace(path, place);
    if (!unusable.isEmpty())
        return unusable;
    if (LocalSocketPath::isServing(path))
        return QStringLiteral("another program already serves %1").arg(path);
    if (::unlink(QFile::encodeName(path).constData()) != 0) {
        const int failure = errno;
        if (failure != ENOENT)
            return QStringLiteral("%1 that nothing answers is in the place of the socket %2 and cannot be "
                                  "removed (%3)").arg(place.kind(), path, qt_error_string(failure));
    }
    return QString();
}

// Takes the socket lock, waiting while another claim holds it; a lock held past the wait, or a place
// that cannot hold the lock, fails the claim with what is in the way.
bool takeClaimLock(StartLock &lock, const QString &path, QString *error)
{
    const QString lockFile = lockPath(path);
    QString reason;
    switch (lock.takeWithin(lockFile, QDeadlineTimer(ClaimLockWaitMs), &reason)) {
    case StartLock::Taken:
        return true;
    case StartLock::Unusable:
        setError(error, reason);
        return false;
    case StartLock::HeldByAnother:
        break;
    }
    setError(error, QStringLiteral("%1 %2 is held by %3 for longer than %4 s")
                        .arg(QLatin1String(LockRole), lockFile, StartLock::describe(StartLock::holderOf(lockFile)))
                        .arg(ClaimLockWaitMs / 1000));
    return false;
}

} // namespace

QString LocalSocketPath::fullPath(const QString &name)
{
    const QString folder = DesktopPaths::runtimeFolder();
    if (folder.isEmpty() || name.isEmpty())
        return QString();
    return folder + QLatin1Char('/') + name;
}

bool LocalSocketPath::isServing(const QString &path)
{
    if (path.isEmpty())
        return false;
    QLocalSocket probe;
    probe.connectToServer(path);
    const bool connected = probe.state() == QLocalSocket::ConnectedState
                           || probe.waitForConnected(ConnectTimeoutMs);
    if (connected)
        probe.abort();
    return connected;
}

QString LocalSocketPath::unusablePlace(const QString &path)
{
    if (path.isEmpty())
        return QString();
    const PlaceCheck place(path);
    if (!place.failure().isEmpty() || place.isFree())
        return QString();
    return refusalOfPlace(path, place);
}

bool LocalSocketPath::removeStale(const QString &path)
{
    return clearPlace(path).isEmpty();
}

bool LocalSocketPath::listen(QLocalServer *server, const QString &name, QString *error)
{
    return claim(name, [server](const QString &path, QString *error) {
        server->setSocketOptions(QLocalServer::UserAccessOption);
        if (server->listen(path))
            return true;
        setError(error, server->errorString());
        return false;
    }, error);
}

bool LocalSocketPath::claim(const QString &name, const ListenAt &listenAt, QString *error)
{
    const QString path = fullPath(name);
    if (path.isEmpty()) {
        setError(error, QStringLiteral("no private runtime folder for the socket %1").arg(name));
        return false;
    }

    // Two programs starting at once must not both find the name free and then remove each other's
    // fresh socket: the check, the removal and the listen happen under one lock. The kernel's, so that
    // what a crash leaves in its place (an empty or half-written file) never holds a claim off.
    StartLock lock{QLatin1String(LockRole)};
    if (!takeClaimLock(lock, path, error))
        return false;
    const QString inTheWay = clearPlace(path);
    if (!inTheWay.isEmpty()) {
        setError(error, inTheWay);
        return false;
    }
    return listenAt(path, error);
}

bool LocalSocketPath::canClaim(const QString &name, QString *error)
{
    return claim(name, [](const QString &, QString *) { return true; }, error);
}

} // namespace platform
