#pragma once

#include "journixglobal.h"

#include <QByteArray>

// Who causes the lines written now, when a peer does: a phone's connection, a program's on the local
// link. The limits of kinds (LogRateLimit::ofKind()) are kept apart per source, as journald keeps its
// limits per service: a peer's flood mutes its own lines, never the user's or another peer's.
//
// A Scope names the source while the peer's message is carried out, in that thread; what the message
// causes later (the file of a recording it started, written when the recording ends) is logged in a
// Scope of the source kept meanwhile (current()).
class JOURNIX_EXPORT LogSource
{
public:
    class JOURNIX_EXPORT Scope
    {
    public:
        // An empty source: the user, or the program itself.
        explicit Scope(const QByteArray &source);
        // The source before it is the current one again.
        ~Scope();
        Scope(const Scope &) = delete;
        Scope &operator=(const Scope &) = delete;

    private:
        QByteArray m_outer;
    };

    // The source of this thread's lines now; empty when no peer causes them.
    static QByteArray current();

private:
    LogSource() = delete;
};
