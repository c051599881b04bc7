#pragma once

#include "x11/x11atoms.h"

#include <QList>
#include <QObject>
#include <QRect>

#include <xcb/xcb.h>

namespace platform {

class X11EventMarks;
class X11WindowWatch;

// What the programs ask of the X11 window manager about their own windows, in one place: their states
// before and after mapping, restacking and raising, and questions the manager answers once it has
// handled all that came before. What the program learns of the screen comes through the one watch
// (X11WindowWatch) it keeps beside these requests, on the same connection, the toolkit's.
class X11WindowManager : public QObject
{
    Q_OBJECT

public:
    // The process's one instance, made on first use and owned by the application; null where the
    // program does not run on X11, and once the application is gone.
    static X11WindowManager *instance();
    ~X11WindowManager() override;

    // The watch of the screen, started.
    X11WindowWatch *watch();

    // States of a window that is not mapped yet, where the manager reads them when it takes the
    // window in (the toolkit keeps what it finds there when it adds its own).
    void setStatesBeforeMap(xcb_window_t window, const QList<X11Atoms::Atom> &states);
    // Takes a state out of what a withdrawn window holds: a manager that does not remove the property
    // when it lets a window go leaves its own last states there, which the toolkit carries over into
    // the window's next showing and the manager then takes for the program's wish.
    void dropStateBeforeMap(xcb_window_t window, X11Atoms::Atom state);
    // Hints a window that is not mapped to start in the normal state rather than as an icon (ICCCM's
    // WM_HINTS), keeping the rest of its hints.
    void hintStartNormal(xcb_window_t window);
    // Takes WM_TAKE_FOCUS out of the protocols a window that is not mapped takes part in, keeping the
    // others: with no input hint, it then never takes the focus in ICCCM's terms (No Input).
    void dropTakeFocus(xcb_window_t window);
    // Makes `window` transient for `owner` (ICCCM's WM_TRANSIENT_FOR), whether it is mapped or not; a
    // manager keeps a transient window above its owner. Without an owner, for the program's group.
    void setTransientFor(xcb_window_t window, xcb_window_t owner);
    // Takes the window's WM_TRANSIENT_FOR away: it stands on its own for the manager.
    void dropTransientFor(xcb_window_t window);
    // Asks the manager to add or remove up to two states of a mapped window.
    void askForStates(xcb_window_t window, bool add, X11Atoms::Atom first,
                      X11Atoms::Atom second = X11Atoms::AtomCount);

    // Puts `window` directly above `sibling` (or on top with no sibling), or directly below it (or at
    // the bottom). Without a manager the server does it, for a window mapped or not (a window is
    // mapped where it stands in the stack); with one, the manager is asked as a pager asks, for the
    // user.
    void restackAbove(xcb_window_t window, xcb_window_t sibling);
    void restackBelow(xcb_window_t window, xcb_window_t sibling);
    // Raises `window` as the user's last action on the program would: its user time becomes the time
    // of that action first, so that a manager preventing focus stealing takes the raise as the user's.
    void raiseAsUser(xcb_window_t window, quint32 userTime);

    // Asks the manager a question it answers once it has handled everything the program asked of it
    // before (managers handle what reaches them in order): the frame it would give a window (EWMH),
    // or, from a manager that does not say it answers that, what its selection converts to (ICCCM).
    // The watch tells of the answer by the question's number, which this returns; 0, and nothing
    // asked, where no manager runs.
    quint64 askForAnswer();

    // Whether a window's _NET_WM_STATE holds the state: under a manager, what it made of the program's
    // requests (EWMH). One round trip.
    bool holdsState(xcb_window_t window, X11Atoms::Atom state);
    // Returns once the server has handled every request the toolkit sent before.
    void roundTrip();

    // Whether the pointer lies now over `area` of the window (in the window's coordinates), and over the
    // window itself there, not over a window above it or a part its shape leaves out: asked of the server,
    // one round trip and one for each step up from the window to the frame a manager put it in.
    bool pointerOver(xcb_window_t window, const QRect &area);
    // The marks in the stream of the server's events, made on first use.
    X11EventMarks *eventMarks();

private:
    X11WindowManager(xcb_connection_t *connection, int screen, xcb_window_t root);
    void restack(xcb_window_t window, xcb_window_t sibling, quint32 mode);
    // Takes `atom` out of a window's property that lists atoms, keeping the others.
    void dropFromList(xcb_window_t window, X11Atoms::Atom list, X11Atoms::Atom atom);

    xcb_connection_t *m_connection; // the toolkit's
    xcb_window_t m_root;
    const X11Atoms m_atoms;
    X11WindowWatch *m_watch;
    X11EventMarks *m_eventMarks = nullptr;
};

} // namespace platform
