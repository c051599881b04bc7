#pragma once

// Reads the X server's stacking order and runs a real window manager on the test's display, for tests
// of which window lies above which with and without a window manager.

#include <QHash>
#include <QByteArray>
#include <QRgb>
#include <QList>
#include <QObject>
#include <QPoint>
#include <QProcess>
#include <QRect>
#include <QStringList>

class QWidget;

class XStackOrder
{
public:
    // The root window's children from bottom to top, as the server stacks them.
    static QList<quint32> rootStack();
    // Where the widget's window lies in that stack (its frame's place under a window manager, which
    // puts each window into a frame of its own); -1 when it is not mapped on the root.
    static int levelOf(const QWidget *widget);
    // Whether each of `upper` lies above every one of `lower` that is on screen.
    static bool above(const QList<const QWidget *> &upper, const QList<const QWidget *> &lower);
    // The widgets by name from bottom to top, for a failure's message.
    static QString describe(const QList<QPair<QString, const QWidget *>> &widgets);
    // The root's child that shows at the point, the uppermost there: what a click there reaches (a
    // window itself on a bare server, a manager's frame or the manager's own window otherwise).
    static quint32 topAt(const QPoint &point);
    // The root's child that holds the window: the window itself on a bare server, the frame a manager
    // gave it otherwise; 0 once it is gone.
    static quint32 topOf(quint32 window);

private:
    XStackOrder() = delete;
};

// What a window manager says of the screen's windows (EWMH), read by the test as a pager or taskbar would.
class XManagerView
{
public:
    // _NET_CLIENT_LIST_STACKING: the managed windows from bottom to top.
    static QList<quint32> clientStacking();
    // _NET_CLIENT_LIST: the managed windows in the order they were mapped.
    static QList<quint32> clients();
    // _NET_ACTIVE_WINDOW; 0 when none.
    static quint32 activeWindow();
    // The window's _NET_WM_STATE, by atom name ("_NET_WM_STATE_ABOVE", ...).
    static QStringList states(quint32 window);
    // The widget's own X window (not the frame a manager gave it); 0 when it has none.
    static quint32 windowOf(const QWidget *widget);
    // A property's bytes, of any type; null when the window has none.
    static QByteArray property(quint32 window, quint32 atom);
    // An atom's name, and the atom of a name.
    static QString atomName(quint32 atom);
    static quint32 atom(const char *name);
    // Waits (up to the bound) until nothing has changed on the screen for `quietMs`: no window of the
    // root's tree mapped, moved, restacked or given a new property, past every correction a program or
    // manager makes. False when it never got quiet.
    static bool waitUntilQuiet(int quietMs = 100, int timeoutMs = 15000);

private:
    XManagerView() = delete;
};

// One read of the screen's windows, the server grabbed while it lasts so that nothing changes half-way:
// the server's stacking order and what the window manager says of the windows it manages. On a bare
// server the mapped top-level windows a manager would take in stand for its lists, bottom to top.
class XDesktopRead
{
public:
    struct Window
    {
        quint32 id = 0;
        // The root's child that holds it: the window itself on a bare server, its frame under a manager.
        quint32 top = 0;
        // _NET_WM_PID; 0 when the window does not say.
        qint64 pid = 0;
        // _NET_WM_NAME.
        QString title;
        // _NET_WM_STATE, by atom name.
        QStringList states;
        // Mapped, and every window above it too: on the screen unless covered.
        bool viewable = false;
        // Its place and size on the screen.
        QRect geometry;
    };

    // Reads the screen once; `alsoRead` names windows to describe besides the listed ones.
    static XDesktopRead take(const QList<quint32> &alsoRead = {});

    // Whether a window manager owned the screen at the read.
    bool managed = false;
    // The root's children from bottom to top, as the server stacks them.
    QList<quint32> serverStack;
    // _NET_CLIENT_LIST_STACKING, bottom to top; _NET_CLIENT_LIST, in the order the windows were mapped.
    QList<quint32> clientStacking;
    QList<quint32> clients;
    // _NET_ACTIVE_WINDOW; 0 when none.
    quint32 activeWindow = 0;
    // Every listed window, the active one and those asked for, by id.
    QHash<quint32, Window> windows;

    // Where the window lies in the server's stack (its frame's place under a manager); -1 when it is
    // not on the screen or was not read.
    int serverLevel(quint32 window) const;
    // Where the window lies in the manager's stacking list; -1 when it is not listed.
    int managerLevel(quint32 window) const;
    // The listed windows of one process.
    QList<quint32> clientsOf(qint64 pid) const;
};

// A desktop picture of coloured tiles under every window, for as long as the object lives: what a desktop
// shows where no window lies, which the server draws itself (a desktop window at the bottom of the stack,
// with the tiles as its background). Not black, so that a window or overlay
// that shows black where the desktop should show is told from it.
class DesktopPicture
{
public:
    DesktopPicture();
    ~DesktopPicture();
    DesktopPicture(const DesktopPicture &) = delete;
    DesktopPicture &operator=(const DesktopPicture &) = delete;

    // Puts it back under every window (a manager started since may have stacked its own below it).
    void lower();
    // What it shows at a point of the screen (it covers the screen from its top-left corner).
    static QRgb colourAt(const QPoint &point);

private:
    quint32 m_window = 0;
    quint32 m_tile = 0;
};

// A real window manager on the test's own display, for as long as the object lives.
class WindowManagerRun
{
public:
    // xfwm4 runs with its compositor on, as Xfce starts it; icewm with its taskbar; metacity, mutter
    // (GNOME's) and kwin_x11 (KDE Plasma's) as their desktops start them, each compositing.
    enum Manager { Openbox, Xfwm4, Icewm, Metacity, Mutter, Kwin };

    explicit WindowManagerRun(Manager manager = Openbox) : m_manager(manager) {}
    ~WindowManagerRun();
    WindowManagerRun(const WindowManagerRun &) = delete;
    WindowManagerRun &operator=(const WindowManagerRun &) = delete;

    static QString name(Manager manager);
    // The processes whose parent is `pid` (a manager's own helpers, say), read from /proc.
    static QList<qint64> childrenOf(qint64 pid);
    // Starts it and waits (up to the bound) until it manages the screen; false if it did not.
    bool start(int timeoutMs = 30000);
    // Ends it and waits until the screen's selection is free again.
    void stop();
    // Whether some window manager owns the screen's selection.
    static bool managing();
    // Waits (up to the bound) until the window manager has handled all the X server gave it before the
    // call, a click's raise included: it answers a request for frame extents after them. Without a
    // manager, until the server has handled this client's requests. False if no answer came.
    static bool settle(int timeoutMs = 10000);

private:
    // Whether the manager has put up its EWMH check window: its lists are kept from then on.
    static bool ewmhReady();

    Manager m_manager;
    QProcess m_process;
};
