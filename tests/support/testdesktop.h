#pragma once

// The desktops the window tests run on: a bare X server, or one of the window managers most Linux
// desktops run, as those desktops start them, or openbox under the compositor picom (the lightweight
// desktops' way to composite), each over the tests' known desktop picture. CTest runs
// one entry per desktop, side by side, each naming its desktop in LUMIDESK_DESKTOP; a run without it
// covers every desktop in turn.

#include <QList>
#include <QString>

#include <memory>

class DesktopPicture;
class WindowManagerRun;

class TestDesktop
{
public:
    enum Kind { Bare, Openbox, Xfwm4, Icewm, Metacity, Mutter, Kwin, Picom };

    static QList<int> all();
    // The desktops among `among` that this run covers.
    static QList<int> ofThisRun(const QList<int> &among = all());
    // "bare", or the name of the desktop's manager as its program is called; "picom" for openbox under
    // that compositor.
    static QString name(int kind);
    static bool managed(int kind) { return kind != Bare; }
    // Whether the manager composites the screen as its desktop runs it.
    static bool composites(int kind);

    // The desktop of a kind on the test's display, for as long as the object lives: the known picture
    // under every window, and the kind's window manager.
    explicit TestDesktop(int kind);
    ~TestDesktop();
    TestDesktop(const TestDesktop &) = delete;
    TestDesktop &operator=(const TestDesktop &) = delete;

    // Starts its manager and waits until the desktop is at rest. Empty when it runs as its kind does;
    // else what went wrong (a manager that did not start or does not answer, one that runs on a bare
    // server, a compositor that is not seen to composite).
    QString start();
    int kind() const { return m_kind; }
    bool composited() const { return composites(m_kind); }
    // The manager's process (a session bus's runner for some); 0 on a bare server.
    qint64 managerProcess() const;
    // The desktop of the test now; null when none runs.
    static const TestDesktop *current();

private:
    int m_kind;
    std::unique_ptr<DesktopPicture> m_picture;
    std::unique_ptr<WindowManagerRun> m_manager;
};
