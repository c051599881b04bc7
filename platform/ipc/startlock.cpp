#include "ipc/startlock.h"

#include "desktop/placecheck.h"
#include "ipc/peerprocess.h"
#include "ipc/placewatch.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

namespace platform {

namespace {

void setReason(QString *reason, const QString &text)
{
    if (reason)
        *reason = text;
}

// "fe:00:10953230" as /proc/locks writes the file a lock is on.
QByteArray lockedFileKey(const QString &path)
{
    struct stat info{};
    if (::stat(QFile::encodeName(path).constData(), &info) != 0)
        return QByteArray();
    return QByteArray::number(major(info.st_dev), 16).rightJustified(2, '0') + ':'
           + QByteArray::number(minor(info.st_dev), 16).rightJustified(2, '0') + ':'
           + QByteArray::number(quint64(info.st_ino));
}

// The pid /proc/locks gives for the granted lock on the file of that key; 0 when it names none.
qint64 lockingPid(const QByteArray &key)
{
    QFile locks(QStringLiteral("/proc/locks"));
    if (key.isEmpty() || !locks.open(QIODevice::ReadOnly))
        return 0;
    // "1: FLOCK  ADVISORY  WRITE 4242 fe:00:10953230 0 EOF"; a waiter's line has "->" after the number.
    for (const QByteArray &line : locks.readAll().split('\n')) {
        const QList<QByteArray> fields = line.simplified().split(' ');
        if (fields.size() >= 6 && fields.at(1) != "->" && fields.at(5) == key)
            return fields.at(4).toLongLong();
    }
    return 0;
}

} // namespace

StartLock::StartLock(const QString &role)
    : m_role(role)
{
}

StartLock::~StartLock()
{
    release();
}

StartLock::Result StartLock::take(const QString &path, QString *reason)
{
    if (m_fd >= 0 && !m_held && path == m_path)
        return lock(reason);
    release();
    const QByteArray native = QFile::encodeName(path);
    // Looked at before it is opened: a named pipe or a device in the place is never opened.
    const QString before = PlaceCheck(path).ownFileRefusal(m_role);
    if (!before.isEmpty()) {
        setReason(reason, before);
        return Unusable;
    }
    // No link is followed and nothing waits, should the place change between the look and the open;
    // the descriptor is closed in every program this one starts, so no child holds the lock.
    const int fd = ::open(native.constData(), O_RDWR | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0600);
    if (fd < 0) {
        const int failure = errno;
        setReason(reason, QStringLiteral("%1 %2 cannot be opened (%3)")
                              .arg(m_role, QDir::toNativeSeparators(path), qt_error_string(failure)));
        return Unusable;
    }
    const QString opened = PlaceCheck(fd, path).ownFileRefusal(m_role);
    if (!opened.isEmpty()) {
        ::close(fd);
        setReason(reason, opened);
        return Unusable;
    }
    m_fd = fd;
    m_path = path;
    return lock(reason);
}

StartLock::Result StartLock::lock(QString *reason)
{
    if (::flock(m_fd, LOCK_EX | LOCK_NB) == 0) {
        m_held = true;
        return Taken;
    }
    const int failure = errno;
    const QString path = QDir::toNativeSeparators(m_path);
    if (failure == EWOULDBLOCK) {
        setReason(reason, QStringLiteral("%1 %2 is held by another process").arg(m_role, path));
        return HeldByAnother;
    }
    close();
    setReason(reason, QStringLiteral("%1 %2 cannot be locked (%3)").arg(m_role, path, qt_error_string(failure)));
    return Unusable;
}

StartLock::Result StartLock::takeWithin(const QString &path, const QDeadlineTimer &deadline, QString *reason)
{
    // A lock free at once, as it nearly always is, takes no watch: the kernel lets go of a watch only
    // after a grace period of its own, milliseconds that every start would wait for.
    const Result first = take(path, reason);
    if (first != HeldByAnother)
        return first;
    const QFileInfo file(path);
    // Made before the next try, so that a release between that try and the wait still wakes it.
    PlaceWatch watch(file.path(), {file.fileName()});
    for (;;) {
        const Result result = take(path, reason);
        if (result != HeldByAnother)
            return result;
        // A holder that dies without letting go closes the file a moment before the kernel frees the
        // lock; its end, which the kernel reports after that, wakes the wait again.
        watch.watchProcess(holderOf(path).pid);
        if (!watch.wait(deadline))
            return take(path, reason);
    }
}

void StartLock::release()
{
    if (m_held)
        ::flock(m_fd, LOCK_UN);
    m_held = false;
    close();
}

void StartLock::close()
{
    if (m_fd < 0)
        return;
    // The file stays: removing it would let a start that opened it a moment before lock a file
    // nobody else finds any more.
    ::close(m_fd);
    m_fd = -1;
    m_path.clear();
}

StartLock::Holder StartLock::holderOf(const QString &path)
{
    Holder holder;
    holder.pid = lockingPid(lockedFileKey(path));
    if (holder.pid <= 0) {
        holder.pid = 0;
        return holder;
    }
    const PeerProcess process(holder.pid);
    holder.name = process.name();
    holder.runsThisProgram = process.runs(PeerProcess::self().program());
    holder.stopped = process.isStopped();
    return holder;
}

QString StartLock::describe(const Holder &holder)
{
    if (holder.pid == 0)
        return QStringLiteral("a process this one cannot see");
    if (holder.name.isEmpty())
        return QStringLiteral("process %1").arg(holder.pid);
    return QStringLiteral("process %1 (%2)").arg(holder.pid).arg(holder.name);
}

} // namespace platform
