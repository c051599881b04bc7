#pragma once

#include <QByteArray>

namespace platform {

// Keeps what the process writes on standard error (its file descriptor 2, which libraries write to
// directly, past every message handler) aside in a file of its own memory, until it is let go: then
// it follows where standard error went before, or is dropped. libxcb, for one, writes there the reason
// an X server gave for refusing a connection, and keeps it nowhere else.
//
// Holds nest: an inner one takes what is written while it holds, the outer one the rest.
class StandardErrorHold
{
public:
    // Starts holding; isHolding() says whether it could.
    StandardErrorHold();
    // Lets go, passing on what it holds.
    ~StandardErrorHold();
    StandardErrorHold(const StandardErrorHold &) = delete;
    StandardErrorHold &operator=(const StandardErrorHold &) = delete;

    bool isHolding() const { return m_saved >= 0; }
    // What was written since it began holding.
    QByteArray text() const;
    // Standard error goes where it went before; with passOn, what was written meanwhile follows it
    // there first. Once let go, the hold does nothing more.
    void release(bool passOn);

private:
    int m_saved = -1;
    int m_held = -1;
};

} // namespace platform
