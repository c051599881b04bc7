#pragma once

#include <QDeadlineTimer>
#include <QString>
#include <QStringList>

namespace platform {

// Lets a start wait for what it waits for instead of looking again and again: an entry of one of the
// given names in a folder being made or moved in (a socket that begins to serve), or closed (the holder
// of a lock file letting go of it), or a process ending (the holder of a lock dying, which frees it).
//
// The watch is made before the caller looks at the places, so that nothing that happens after the
// look is missed; the caller looks again after every wake-up, since a wake-up only says that something
// may have changed. The caller's own opening and closing of a watched file wakes it as well: it keeps
// its descriptors open while it waits. With no names given, every entry of the folder is watched.
//
// Making a watch is cheap, ending one is not: the kernel lets it go only after a grace period of its
// own (milliseconds, more on a busy machine). A start makes one only once it has something to wait for.
class PlaceWatch
{
public:
    PlaceWatch(const QString &folder, const QStringList &names);
    ~PlaceWatch();
    PlaceWatch(const PlaceWatch &) = delete;
    PlaceWatch &operator=(const PlaceWatch &) = delete;

    // False when the folder cannot be watched (no inotify instance left, no folder); wait() then
    // wakes only for the process or at the deadline.
    bool isWatching() const { return m_inotify >= 0; }

    // Wakes wait() when the process ends; 0 or a process that cannot be watched watches none.
    void watchProcess(qint64 pid);

    // Returns true when something happened to a watched entry or the watched process ended, false
    // when the deadline passed first.
    bool wait(const QDeadlineTimer &deadline);

private:
    // True when the events read name a watched entry.
    bool readEvents();
    void forgetProcess();

    QStringList m_names;
    int m_inotify = -1;
    int m_pidfd = -1;
    qint64 m_pid = 0;
};

} // namespace platform
