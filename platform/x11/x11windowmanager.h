#pragma once

#include "x11/x11atoms.h"

#include <QList>
#include <QObject>

#include <xcb/xcb.h>

class QSocketNotifier;

namespace platform {

// Everything the programs say to and read from the X11 window manager, in one place: the requests
// about the program's own windows (states, restacking, raising) on the toolkit's connection, and one
// watch of the screen on a connection of its own, which knows whether a manager runs and tells when
// the screen's windows were restacked.
//
// The watch listens to the root window's children and properties. On the toolkit's connection it
// would also get every request programs send the manager through the root (states, activation,
// minimising), which the toolkit would take for messages to its windows.
class X11WindowManager : public QObject
{
    Q_OBJECT

public:
    // The process's one instance, made on first use; null where the program does not run on X11.
    static X11WindowManager *instance();
    ~X11WindowManager() override;

    // How long after the first change of a burst the watch tells of it: a manager restacks a window
    // in steps, and a program raises several windows one after another.
    static constexpr int BurstMs = 30;

    // Starts hearing of the screen's changes, for the signals below.
    void watch();

    // Whether a window manager owns the screen (ICCCM's WM_Sn selection) now: one round trip, asked
    // where a user's action depends on it, so that a manager started a moment ago counts.
    bool managerRunning() const { return askManagerRunning(m_connection); }

    // States of a window that is not mapped yet, where the manager reads them when it takes the
    // window in (the toolkit keeps what it finds there when it adds its own).
    void setStatesBeforeMap(xcb_window_t window, const QList<X11Atoms::Atom> &states);
    // Asks the manager to add or remove up to two states of a mapped window.
    void askForStates(xcb_window_t window, bool add, X11Atoms::Atom first,
                      X11Atoms::Atom second = X11Atoms::AtomCount);

    // Puts `window` directly above `sibling` (or on top with no sibling). Without a manager the
    // server does it; with one, the manager is asked as a pager asks, for the user.
    void restackAbove(xcb_window_t window, xcb_window_t sibling);
    // Raises `window` as the user's last action on the program would: its user time becomes the time
    // of that action first, so that a manager preventing focus stealing takes the raise as the user's.
    void raiseAsUser(xcb_window_t window, quint32 userTime);

    // The manager's WM_STATE of a window: 0 when it has none or says withdrawn.
    quint32 managedState(xcb_window_t window);
    bool bypassesManager(xcb_window_t window);
    // Returns once the server has handled every request the toolkit sent before.
    void roundTrip();

    // Where each window lies among the screen's top-level windows, counted from the bottom (under a
    // manager, where the frame it gave the window lies); -1 for a window that is not on the screen.
    QList<int> stackLevels(const QList<xcb_window_t> &windows);

signals:
    // Once for a burst of changes of the screen's windows or of the manager's lists.
    void stackingChanged();
    // A window manager started or ended.
    void managerChanged(bool running);

private:
    X11WindowManager(xcb_connection_t *connection, int screen, xcb_window_t root);
    void startWatch();
    void readEvents();
    void notice();
    void checkManager();
    bool askManagerRunning(xcb_connection_t *connection) const;

    xcb_connection_t *m_connection; // the toolkit's
    int m_screen;
    xcb_window_t m_root;
    const X11Atoms &m_atoms;
    xcb_connection_t *m_watch = nullptr;
    QSocketNotifier *m_notifier = nullptr;
    // As the watch last saw it, to tell when that changes.
    bool m_managerRunning = false;
    bool m_watchStarted = false;
    bool m_burstPending = false;
};

} // namespace platform
