#pragma once

#include "ipc/startlock.h"

#include <QDeadlineTimer>
#include <QString>

namespace platform {
class PlaceWatch;
}

// One Lumidesk per user. A second toolbar would write the same settings file and fight the first for
// the local link and the panel, so a start first looks for a running Lumidesk of the same user: one
// that holds the start lock beside the link's socket. Found, this start must end before it makes any
// window, server, thread or child, and leave the running one alone.
//
// The lock is the kernel's, held from the look until the program ends, so two starts at the same
// moment cannot both go on, and a lock whose holder died, or a file a crash left behind, is simply
// taken over. A holder of the lock is a running Lumidesk only once it has answered StartQuestion on
// the link's socket: a socket takes connections while its program is stopped, and any program can
// listen there. Since every Lumidesk holds the lock, something that serves the socket while this start
// holds the lock is some other program.
class SingleInstance
{
public:
    enum Outcome { Go, AlreadyRunning, Refused };

    // What a start that finds another says on standard error.
    static const char AlreadyRunningText[];
    // How long a start waits for a Lumidesk that holds the lock to answer on its socket: a start under
    // way answers within moments, once its link is up.
    static const int AnswerWaitMs = 10000;

    // answerWaitMs: the bound of that wait, AnswerWaitMs but in tests.
    explicit SingleInstance(int answerWaitMs = AnswerWaitMs);

    // Go when this start may go on: no other Lumidesk of this user runs or is starting, and the link's
    // places will serve. AlreadyRunning when the holder of the lock answered the question on the
    // link's socket as Lumidesk. Refused, with the reason in refusal(), when the lock's or the link's
    // places cannot serve, or the lock's holder does not answer within the wait (a start still under
    // way, a stopped one, or another program). The wait sleeps until something happens: the
    // lock is let go, the socket begins to serve, the holder ends or answers. A running Lumidesk is
    // only asked and left; a socket file nobody answers on is removed while this start holds the lock.
    Outcome claim();
    QString refusal() const { return m_refusal; }

private:
    // What came of asking the link's socket whether Lumidesk serves it.
    enum Answer { Answered, NoServer, HungUp, Silent, Foreign };

    Outcome takeTheLink();
    Outcome awaitTheHolder();
    Answer ask(const platform::StartLock::Holder &holder, const QDeadlineTimer &deadline);
    QString silentHolder(const platform::StartLock::Holder &holder) const;
    Outcome refuse(const QString &reason);

    const int m_answerWaitMs;
    QString m_socketPath;
    QString m_lockPath;
    QString m_refusal;
    // Why an answer on the socket was no Lumidesk's.
    QString m_foreign;
    platform::StartLock m_lock;
};
