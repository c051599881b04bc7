#pragma once

#include "ipc/startlock.h"

#include <QString>

// One Lumidesk per user. A second toolbar would write the same settings file and fight the first for
// the local link and the panel, so a start first looks for a running Lumidesk of the same user: one
// that holds the start lock beside the link's socket. Found, this start must end before it makes any
// window, server, thread or child, and leave the running one alone.
//
// The lock is the kernel's, held from the look until the program ends, so two starts at the same
// moment cannot both go on, and a lock whose holder died, or a file a crash left behind, is simply
// taken over. Since every Lumidesk holds it, something that answers on the link's socket while this
// start holds the lock is some other program; and a holder of the lock is a running Lumidesk only
// once it answers there.
class SingleInstance
{
public:
    enum Outcome { Go, AlreadyRunning, Refused };

    // What a start that finds another says on standard error.
    static const char AlreadyRunningText[];
    // How long a start waits for a Lumidesk that holds the lock to answer on its socket: a start under
    // way answers within moments, once its link is up.
    static const int AnswerWaitMs = 10000;

    SingleInstance();

    // Go when this start may go on: no other Lumidesk of this user runs or is starting, and the link's
    // places will serve. AlreadyRunning when the holder of the lock answers on the link's socket.
    // Refused, with the reason in refusal(), when the lock's or the link's places cannot serve, or the
    // lock's holder does not answer (a start still under way, stopped before its link, or another
    // program). A running Lumidesk is only connected to and left at once; a socket file nobody answers
    // on is removed while this start holds the lock.
    Outcome claim();
    QString refusal() const { return m_refusal; }

private:
    Outcome takeTheLink();
    Outcome awaitTheHolder();
    QString silentHolder(const platform::StartLock::Holder &holder) const;
    Outcome refuse(const QString &reason);

    QString m_socketPath;
    QString m_lockPath;
    QString m_refusal;
    platform::StartLock m_lock;
};
