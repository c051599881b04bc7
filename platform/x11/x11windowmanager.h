#pragma once

#include "x11/x11atoms.h"

#include <QAbstractNativeEventFilter>
#include <QList>
#include <QObject>
#include <QSet>

#include <xcb/xcb.h>

namespace platform {

// Everything the programs say to and read from the X11 window manager, in one place: the requests
// about the program's own windows (states, restacking, raising), and one watch of the screen, which
// knows whether a manager runs and tells when the order of the screen's windows changed. It also keeps
// the toolkit from reporting as faults its reads of manager frames that went away meanwhile.
//
// The watch reads the events the toolkit's own connection brings, before the toolkit handles them, as
// KDE's KWindowSystem does; it asks the server for nothing while nothing changes, and other programs'
// windows moving cost it nothing:
// - the program's own top-level windows, and the frames a manager put them in, tell of each of their
//   moves and restacks (whoever made them), their showing and hiding;
// - a manager's stacking list, a property of the root, tells of the order it keeps;
// - the user's clicks in the program's windows tell that the user acted;
// - a manager taking the screen tells the root (ICCCM's MANAGER message), and one ending destroys the
//   window that owned the screen's manager selection, which the watch follows as a selection watcher
//   does.
class X11WindowManager : public QObject, public QAbstractNativeEventFilter
{
    Q_OBJECT

public:
    // The process's one instance, made on first use and owned by the application; null where the
    // program does not run on X11, and once the application is gone.
    static X11WindowManager *instance();
    ~X11WindowManager() override;

    // How long after the first change of a burst the watch tells of it: a manager restacks a window
    // in steps, and a program raises several windows one after another.
    static constexpr int BurstMs = 30;

    // Starts hearing of the screen's changes, for the signals below.
    void watch();

    // Whether a window manager owns the screen (ICCCM's WM_Sn selection), as the events read so far
    // tell: a manager that started before the user's latest action was read counts. Asks the server
    // only the first time.
    bool managerRunning();

    // The server's time of the user's latest press of a key or a button in the program's windows, as
    // the events read so far tell; 0 before the first. (The toolkit's own user time also moves on
    // when the program shows or activates a window by itself.)
    quint32 lastUserPress();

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
    // Asks the manager to add or remove up to two states of a mapped window.
    void askForStates(xcb_window_t window, bool add, X11Atoms::Atom first,
                      X11Atoms::Atom second = X11Atoms::AtomCount);

    // Puts `window` directly above `sibling` (or on top with no sibling). Without a manager the
    // server does it; with one, the manager is asked as a pager asks, for the user.
    void restackAbove(xcb_window_t window, xcb_window_t sibling);
    // Raises `window` as the user's last action on the program would: its user time becomes the time
    // of that action first, so that a manager preventing focus stealing takes the raise as the user's.
    void raiseAsUser(xcb_window_t window, quint32 userTime);

    // Asks the manager a question it answers once it has handled everything the program asked of it
    // before (managers handle what reaches them in order): the frame it would give a window (EWMH),
    // or, from a manager that does not say it answers that, what its selection converts to (ICCCM).
    // managerAnswered() tells of the answer. False, and nothing asked, where no manager runs.
    bool askForAnswer();

    // The manager's WM_STATE of a window: 0 when it has none or says withdrawn.
    quint32 managedState(xcb_window_t window);
    // Waits (up to the bound) until the manager has taken the window in (`managed`), or let it go:
    // it gives a window it takes in a WM_STATE, and deletes that or says withdrawn when it is done
    // with it. The thread sleeps until the property changes. False when the bound passed first.
    bool waitForManagedState(xcb_window_t window, bool managed, int timeoutMs);
    // Returns once the server has handled every request the toolkit sent before.
    void roundTrip();

    // Where each window lies among the screen's top-level windows, counted from the bottom (under a
    // manager, where the frame it gave the window lies); -1 for a window that is not on the screen.
    QList<int> stackLevels(const QList<xcb_window_t> &windows);

    bool nativeEventFilter(const QByteArray &eventType, void *message, long *result) override;

signals:
    // Once for a burst of changes of the screen's windows or of the manager's lists, or of the user's
    // clicks in the program's windows.
    void stackingChanged();
    // A window manager started or ended.
    void managerChanged(bool running);
    // The manager answered a question of askForAnswer().
    void managerAnswered();

private:
    X11WindowManager(xcb_connection_t *connection, int screen, xcb_window_t root);
    void handle(const xcb_generic_event_t *event);
    // A press of a button or a key told by the X Input extension; false for its other events.
    bool isInputPress(const xcb_generic_event_t *event, quint32 *time, bool *button) const;
    bool isWindowGoneMeanwhile(const xcb_generic_error_t *error) const;
    void notice();
    void noticeOwn(xcb_window_t window);
    void followFrameOf(xcb_window_t window);
    void followManager();
    xcb_window_t managerOwner();
    bool answersFrames();
    bool isOwnTopLevel(xcb_window_t window) const;

    xcb_connection_t *m_connection; // the toolkit's
    int m_screen;
    xcb_window_t m_root;
    const X11Atoms m_atoms;
    // The window that owns the screen's manager selection, as last seen; none without a manager.
    xcb_window_t m_managerOwner = XCB_WINDOW_NONE;
    // The program's own window, never mapped, that the manager's answers are sent to, and whether the
    // manager answers for frames.
    xcb_window_t m_answers = XCB_WINDOW_NONE;
    bool m_answersFrames = false;
    // The frames managers put the program's windows in, listened to.
    QSet<xcb_window_t> m_frames;
    quint32 m_lastUserPress = 0;
    // The X Input extension's events carry the presses where the toolkit asked for them (XI2); 0
    // without the extension.
    quint8 m_inputExtension = 0;
    bool m_watching = false;
    bool m_burstPending = false;
};

} // namespace platform
