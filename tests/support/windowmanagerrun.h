#pragma once

// A real window manager on the test's own display, for as long as the object lives.

#include "testdesktop.h"

#include <QList>
#include <QProcess>

class QDeadlineTimer;

class WindowManagerRun
{
public:
    // The manager of a managed desktop, as that desktop starts it (see TestDesktop).
    explicit WindowManagerRun(TestDesktop::Kind desktop = TestDesktop::Openbox) : m_desktop(desktop) {}
    ~WindowManagerRun();
    WindowManagerRun(const WindowManagerRun &) = delete;
    WindowManagerRun &operator=(const WindowManagerRun &) = delete;

    // The processes whose parent is `pid` (a manager's own helpers, say), read from /proc.
    static QList<qint64> childrenOf(qint64 pid);
    // The command name of a running process, read from /proc; empty once it is gone.
    static QByteArray commandOf(qint64 pid);
    // Starts it and waits (up to the bound) until it manages the screen and answers, past its own
    // start-up; false if it did not.
    bool start(int timeoutMs = 30000);
    // Ends it and waits until the screen's selection is free again.
    void stop();
    // The process that runs it (a session bus's runner for some): 0 when it does not run.
    qint64 processId() const { return m_process.processId(); }
    // Whether some window manager owns the screen's selection.
    static bool managing();
    // Waits (up to the bound) until the window manager has handled all the X server gave it before the
    // call, a click's raise included: it answers a request for frame extents after them. Without a
    // manager, until the server has handled this client's requests. False if no answer came.
    static bool settle(int timeoutMs = 10000);

private:
    // Whether the manager has put up its EWMH check window: its lists are kept from then on.
    static bool ewmhReady();
    // Whether some client owns the selection.
    static bool owned(const QByteArray &selection);
    static void end(QProcess &process);
    // Starts a desktop's compositor of its own and waits until it composites the screen.
    bool startCompositor(const QProcessEnvironment &environment, const QDeadlineTimer &deadline);

    TestDesktop::Kind m_desktop;
    QProcess m_process;
    // picom, on the desktop that runs it beside the manager.
    QProcess m_compositor;
};
