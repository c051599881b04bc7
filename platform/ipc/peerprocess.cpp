#include "ipc/peerprocess.h"

#include <QFile>
#include <QFileInfo>

#include <sys/socket.h>
#include <unistd.h>

namespace platform {

namespace {

QString procPath(qint64 pid, const char *entry)
{
    return QStringLiteral("/proc/%1/%2").arg(pid).arg(QLatin1String(entry));
}

QByteArray procText(qint64 pid, const char *entry)
{
    QFile file(procPath(pid, entry));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The kernel marks the target of a process's program link when the file was removed or replaced
// while it runs (a package update); it is still the program that was installed there.
QString withoutDeletedMark(QString target)
{
    static const QString mark = QStringLiteral(" (deleted)");
    if (target.endsWith(mark))
        target.chop(mark.size());
    return target;
}

} // namespace

PeerProcess::PeerProcess(qint64 pid, qint64 uid)
    : m_pid(pid > 0 ? pid : 0)
    , m_uid(uid)
{
}

PeerProcess PeerProcess::ofSocket(qintptr descriptor)
{
    ucred credentials{};
    socklen_t size = sizeof credentials;
    if (descriptor < 0 || ::getsockopt(int(descriptor), SOL_SOCKET, SO_PEERCRED, &credentials, &size) != 0
        || size != sizeof credentials)
        return PeerProcess();
    return PeerProcess(credentials.pid, credentials.uid);
}

PeerProcess PeerProcess::self()
{
    return PeerProcess(::getpid(), ::getuid());
}

QString PeerProcess::program() const
{
    if (!isKnown())
        return QString();
    return QFileInfo(procPath(m_pid, "exe")).symLinkTarget();
}

bool PeerProcess::runs(const QString &path) const
{
    const QString target = program();
    if (target.isEmpty() || path.isEmpty())
        return false;
    const QString wanted = withoutDeletedMark(path);
    const QString canonical = QFileInfo(wanted).canonicalFilePath();
    return withoutDeletedMark(target) == (canonical.isEmpty() ? wanted : canonical);
}

QString PeerProcess::name() const
{
    if (!isKnown())
        return QString();
    return QString::fromLocal8Bit(procText(m_pid, "comm").trimmed());
}

bool PeerProcess::isStopped() const
{
    if (!isKnown())
        return false;
    // "4242 (name with) spaces) T 1 ...": the state follows the last parenthesis.
    const QByteArray stat = procText(m_pid, "stat");
    const int end = stat.lastIndexOf(')');
    if (end < 0 || end + 2 >= stat.size())
        return false;
    const char state = stat.at(end + 2);
    return state == 'T' || state == 't';
}

} // namespace platform
