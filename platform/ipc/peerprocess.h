#pragma once

#include <QString>

namespace platform {

// A process of this machine as the kernel tells of it: the one at the other end of a local socket
// connection (the credentials it had when it connected or began to listen), or the one holding a lock.
// What it runs, its name and whether it is stopped are read when asked, from /proc.
class PeerProcess
{
public:
    PeerProcess() = default;
    explicit PeerProcess(qint64 pid, qint64 uid = -1);

    // The peer of the connected local socket with that descriptor; an unknown one (pid 0) when the
    // kernel does not say or the peer lives in a process namespace this one cannot see.
    static PeerProcess ofSocket(qintptr descriptor);
    static PeerProcess self();

    bool isKnown() const { return m_pid > 0; }
    qint64 pid() const { return m_pid; }
    // The user the peer ran as; -1 when unknown.
    qint64 uid() const { return m_uid; }

    // The program file it runs; empty when it is gone or cannot be looked at.
    QString program() const;
    // Whether it runs the program file at path (the same file, also after being replaced on disk).
    bool runs(const QString &path) const;
    // Its command name ("sleep"); empty when unknown.
    QString name() const;
    // Stopped by a signal (SIGSTOP, Ctrl-Z) or held by a debugger: it answers nothing until continued.
    bool isStopped() const;

private:
    qint64 m_pid = 0;
    qint64 m_uid = -1;
};

} // namespace platform
