#pragma once

#include <QDeadlineTimer>
#include <QString>

namespace platform {

// A lock a program holds for as long as it runs, or for as long as it claims a name: the kernel's
// lock on a file of the user's own, released by the kernel when the process ends however it ends.
// What the file holds does not matter, so a file a crash left empty or half written is simply locked
// again; only a place that is no regular file of this user cannot serve, and says why.
class StartLock
{
public:
    enum Result { Taken, HeldByAnother, Unusable };

    // Who holds a lock, as far as the kernel tells: the process, its command name, whether it runs
    // the same program file as this process and whether it is stopped. A pid of 0 means the holder is
    // not known (one in another pid namespace, or a file system that does not list its locks).
    struct Holder
    {
        qint64 pid = 0;
        QString name;
        bool runsThisProgram = false;
        bool stopped = false;
    };

    // role names the lock in reasons: "the start lock", "the socket lock".
    explicit StartLock(const QString &role = QStringLiteral("the start lock"));
    ~StartLock();
    StartLock(const StartLock &) = delete;
    StartLock &operator=(const StartLock &) = delete;

    // Takes the lock at path, making the file when there is none. Never waits: a lock held by a live
    // process gives HeldByAnother (holderOf says who); a place that cannot be locked gives Unusable
    // and the reason. After HeldByAnother the file stays open, so that taking the same lock again
    // opens and closes nothing a watch of the file would take for its holder letting go.
    Result take(const QString &path, QString *reason = nullptr);
    // The same, waiting until the deadline for the holder to let go or to end (a PlaceWatch on the
    // file and on its holder); HeldByAnother once the deadline has passed.
    Result takeWithin(const QString &path, const QDeadlineTimer &deadline, QString *reason = nullptr);
    // Lets go of the lock before the file is closed, so that a watch of the file wakes only once the
    // lock is free.
    void release();
    bool isHeld() const { return m_held; }

    // The process that holds the lock on the file at path.
    static Holder holderOf(const QString &path);
    // The holder in the words of a message: "process 4242 (sleep)", or "a process this one cannot
    // see".
    static QString describe(const Holder &holder);

private:
    Result lock(QString *reason);
    void close();

    QString m_role;
    QString m_path;
    int m_fd = -1;
    bool m_held = false;
};

} // namespace platform
