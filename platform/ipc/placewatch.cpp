/*
 * Waits in one poll on an inotify watch of a folder and on a process descriptor. The constructor
 * makes the watch, and watchProcess swaps the descriptor. wait polls both until an event names a
 * watched entry, the process ends or the deadline passes, while readEvents empties the nonblocking
 * inotify queue.
 */
#include "ipc/placewatch.h"

#include <QFile>

#include <cerrno>
#include <limits>

#include <poll.h>
#include <sys/inotify.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace platform {

namespace {

// Made (bind, open with O_CREAT), moved in (a socket a server renames into place once it listens),
// closed (a lock's holder letting go).
const uint32_t WatchedEvents = IN_CREATE | IN_MOVED_TO | IN_CLOSE_WRITE | IN_CLOSE_NOWRITE;

// Gives -1 when the descriptor cannot be opened, which watchProcess takes as no process watched.
int openProcessDescriptor(qint64 pid)
{
    // Readable once the process has ended, after the kernel closed its files and with them its locks.
    return int(::syscall(SYS_pidfd_open, pid_t(pid), 0));
}

} // namespace

PlaceWatch::PlaceWatch(const QString &folder, const QStringList &names)
    : m_names(names)
{
    m_inotify = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (m_inotify < 0)
        return;
    // With IN_ONLYDIR, a path that is not a folder fails here, leaving isWatching false.
    if (::inotify_add_watch(m_inotify, QFile::encodeName(folder).constData(), WatchedEvents | IN_ONLYDIR) < 0) {
        ::close(m_inotify);
        m_inotify = -1;
    }
}

PlaceWatch::~PlaceWatch()
{
    forgetProcess();
    if (m_inotify >= 0)
        ::close(m_inotify);
}

void PlaceWatch::watchProcess(qint64 pid)
{
    if (pid == m_pid && m_pidfd >= 0)
        return;
    forgetProcess();
    if (pid <= 0)
        return;
    m_pidfd = openProcessDescriptor(pid);
    if (m_pidfd >= 0)
        m_pid = pid;
}

void PlaceWatch::forgetProcess()
{
    if (m_pidfd >= 0)
        ::close(m_pidfd);
    m_pidfd = -1;
    m_pid = 0;
}

bool PlaceWatch::wait(const QDeadlineTimer &deadline)
{
    for (;;) {
        pollfd watched[2];
        nfds_t count = 0;
        if (m_inotify >= 0)
            watched[count++] = pollfd{m_inotify, POLLIN, 0};
        // processAt is the slot of the process descriptor: 1 with a folder watch, 0 without.
        const nfds_t processAt = count;
        if (m_pidfd >= 0)
            watched[count++] = pollfd{m_pidfd, POLLIN, 0};
        const qint64 remaining = deadline.remainingTime();
        if (remaining == 0)
            return false;
        // A deadline that never expires gives -1, which poll takes as no timeout; longer waits are
        // capped at what an int holds.
        const int timeout = remaining < 0 ? -1 : int(qMin<qint64>(remaining, std::numeric_limits<int>::max()));
        const int ready = ::poll(watched, count, timeout);
        if (ready < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        if (ready == 0)
            return false;
        if (processAt < count && watched[processAt].revents != 0) {
            // It ended; a process is watched once.
            forgetProcess();
            return true;
        }
        // Events that name no watched entry, such as another file of the folder, loop back to poll
        // with what is left of the deadline.
        if (m_inotify >= 0 && watched[0].revents != 0 && readEvents())
            return true;
    }
}

bool PlaceWatch::readEvents()
{
    alignas(inotify_event) char buffer[4096];
    bool named = false;
    for (;;) {
        const ssize_t got = ::read(m_inotify, buffer, sizeof buffer);
        // The descriptor is nonblocking, so once the queue is empty the read fails and the loop
        // ends with what it found.
        if (got <= 0)
            return named;
        for (ssize_t at = 0; at + ssize_t(sizeof(inotify_event)) <= got;) {
            const auto *event = reinterpret_cast<const inotify_event *>(buffer + at);
            // The queue ran over: anything may have happened.
            if (event->mask & IN_Q_OVERFLOW)
                named = true;
            else if (event->len > 0 && (m_names.isEmpty() || m_names.contains(QFile::decodeName(event->name))))
                named = true;
            // Each event is its header followed by len bytes of padded name; the next event starts
            // after both.
            at += ssize_t(sizeof(inotify_event)) + ssize_t(event->len);
        }
    }
}

} // namespace platform
