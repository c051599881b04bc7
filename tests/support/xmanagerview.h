#pragma once

#include <xcb/xcb.h>

// What a window manager says of the screen's windows (EWMH), read by the test as a pager or taskbar
// would, and the X server's answers the window tests read besides.

#include <QByteArray>
#include <QList>
#include <QSize>
#include <QString>
#include <QStringList>

class QWidget;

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
    // The window's size as the X server has it; empty once it is gone.
    static QSize sizeOf(quint32 window);
    // A property's bytes, of any type; null when the window has none.
    static QByteArray property(quint32 window, quint32 atom);
    // A property holding 32-bit values (windows, atoms, cardinals), of any type.
    static QList<quint32> values(quint32 window, const char *property);
    // An atom's name, and the atom of a name.
    static QString atomName(quint32 atom);
    static quint32 atom(const char *name);
    // Whether the manager keeps the window as an icon (ICCCM's WM_STATE): a compositing manager (mutter)
    // leaves a minimised window mapped and only stops drawing it.
    static bool iconic(quint32 window);
    // Waits (up to the bound) until the window manager has handled all it was given before the call, and
    // then until nothing has changed on the screen for `quietMs`: no window of the root's tree mapped,
    // moved, restacked or given a new property, past every correction a program or manager makes. False
    // when it never got quiet.
    static bool waitUntilQuiet(int quietMs = 100, int timeoutMs = 15000);
    // Waits until a connection of the test's own has events to read, or `ms` have passed (false then).
    // With `eventLoop`, the application's event loop runs meanwhile; without, nothing of it does. The
    // caller reads what came with xcb_poll_for_event, which it has drained before.
    static bool waitForEvents(xcb_connection_t *watch, int ms, bool eventLoop = true);

private:
    XManagerView() = delete;
};
