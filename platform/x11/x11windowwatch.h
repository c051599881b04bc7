#pragma once

#include "x11/x11answerwindows.h"
#include "x11/x11atoms.h"
#include "x11/x11processwindows.h"
#include "x11/x11stacklevels.h"

#include <QAbstractNativeEventFilter>
#include <QHash>
#include <QObject>
#include <QSet>

#include <xcb/xcb.h>

namespace platform {

// The one watch the program keeps of the screen, on the toolkit's own connection: it reads the events
// that connection brings, before the toolkit handles them, as KDE's KWindowSystem does, and keeps
// what they tell as data (the order of the program's windows on the screen, the WM_STATE of each),
// read once after each change it hears of. It asks the server for nothing while nothing changes, and
// other programs' windows moving cost it nothing:
// - the program's own top-level windows, and the frames a manager put them in, tell of each of their
//   moves and restacks (whoever made them), their showing and hiding; so do, where no manager runs,
//   the windows of another process the program keeps an order with, while it does (windowsOfProcess);
// - a manager's stacking list, a property of the root, tells of the order it keeps;
// - the WM_STATE a manager gives each window of the program tells when it took the window in or let
//   it go (ICCCM);
// - the user's presses in the program's windows tell that the user acted;
// - a manager taking the screen tells the root (ICCCM's MANAGER message), and one ending destroys the
//   window that owned the screen's manager selection, which the watch follows as a selection watcher
//   does;
// - the manager's answers to the program's questions come to windows of the program's own, never
//   mapped, one for each question awaiting its answer.
// It also keeps the toolkit from reporting as faults its reads of manager frames that went away
// meanwhile.
class X11WindowWatch : public QObject, public QAbstractNativeEventFilter
{
    Q_OBJECT

public:
    X11WindowWatch(xcb_connection_t *connection, xcb_window_t root, const X11Atoms &atoms, QObject *parent);
    ~X11WindowWatch() override;

    // How long after the first change of a burst the watch tells of it: a manager restacks a window
    // in steps, and a program raises several windows one after another.
    static constexpr int BurstMs = 30;

    // Starts hearing of the screen's changes, for the signals below.
    void start();

    // Whether a window manager owns the screen (ICCCM's WM_Sn selection), as the events read so far
    // tell: a manager that started before the user's latest action was read counts. Asks the server
    // only the first time.
    bool managerRunning();
    // Whether the manager says it supports what the atom names (EWMH's _NET_SUPPORTED), as the events
    // read so far tell. A manager that does not say it complies with the EWMH supports nothing so.
    bool supports(X11Atoms::Atom atom);
    // Whether the manager says it does not support what the atom names: it says what it supports, and
    // that is not among it.
    bool refuses(X11Atoms::Atom atom);
    // The server's time of the user's latest press of a key or a button in the program's windows, as
    // the events read so far tell; 0 before the first.
    quint32 lastUserPress();
    // A new question to the manager, and the window its answer is to come to (destroyed with the
    // watch).
    X11AnswerWindows::Question newQuestion() { return m_answers.ask(); }
    // The manager's WM_STATE of one of the program's windows (ICCCM), as the events read so far tell:
    // 0 when it has none or says withdrawn.
    quint32 managedState(xcb_window_t window);
    // Where each window of the program lies among the screen's top-level windows, counted from the
    // bottom (under a manager, where the frame it gave the window lies), as the events read so far
    // tell; -1 for none and for a window that is not on the screen.
    QList<int> stackLevels(const QList<xcb_window_t> &windows);
    // The top-level windows of another process of the user's that the program keeps an order with (the
    // pen's annotation program), as its windows say (X11ProcessWindows): none for 0. Where no manager
    // runs, nothing tells of their restacks but they themselves: those found are listened to, their
    // restacks, showings and hidings heard as the program's own are, until another process or none is
    // asked for. Under a manager its stacking list tells, and so do the frames that hold them, once their
    // levels were read: a manager can restack a frame and list the new order later (icewm, after a click
    // it handled itself). Nothing else of other programs is heard.
    QVector<X11ProcessWindows::Window> windowsOfProcess(quint32 pid);
    // Whether a burst of changes has begun that stackingChanged() has yet to tell of.
    bool stackingChangePending() const { return m_burstPending; }

    bool nativeEventFilter(const QByteArray &eventType, void *message, long *result) override;

signals:
    // Once for a burst of changes of the screen's windows or of the manager's lists, or of the user's
    // clicks in the program's windows.
    void stackingChanged();
    // A window manager started or ended.
    void managerChanged(bool running);
    // The manager answered a question of newQuestion(), and so every one asked before it.
    void managerAnswered(quint64 question);
    // The manager gave one of the program's windows a WM_STATE or took it away: it took the window in,
    // or let it go.
    void managedStateChanged(xcb_window_t window);

private:
    void handle(const xcb_generic_event_t *event);
    void handleProperty(const xcb_property_notify_event_t *property);
    // A press of a button or a key told by the X Input extension; false for its other events.
    bool isInputPress(const xcb_generic_event_t *event, quint32 *time, bool *button) const;
    bool isWindowGoneMeanwhile(const xcb_generic_error_t *error) const;
    void hearAnswer(xcb_window_t window);
    void notice();
    void noticeOwn(xcb_window_t window);
    void hearReparent(const xcb_reparent_notify_event_t *reparent);
    void hearDestroy(xcb_window_t window);
    void followFrameOf(xcb_window_t window);
    void followManager();
    xcb_window_t managerOwner();
    void readSupported();
    xcb_window_t windowIn(xcb_window_t window, X11Atoms::Atom property) const;
    bool isOwnTopLevel(xcb_window_t window) const;
    // Listens to the root's children that hold the windows of another process last asked for (the
    // windows themselves where no manager put them in frames), and to no others of it any more.
    void followForeign();

    xcb_connection_t *m_connection; // the toolkit's
    xcb_window_t m_root;
    const X11Atoms &m_atoms;
    // The window that owns the screen's manager selection, as last seen; none without a manager.
    xcb_window_t m_managerOwner = XCB_WINDOW_NONE;
    X11AnswerWindows m_answers;
    // What the manager says it supports; empty without a manager, and for one that does not say it
    // complies.
    QSet<xcb_atom_t> m_supported;
    bool m_complies = false;
    // The frames managers put the program's windows in, listened to.
    QSet<xcb_window_t> m_frames;
    X11StackLevels m_stack;
    // Another process's windows last asked for, and those of them listened to.
    QSet<xcb_window_t> m_foreign;
    QSet<xcb_window_t> m_foreignFollowed;
    // The WM_STATE of the program's windows, by window, from the last read after a change on.
    QHash<xcb_window_t, quint32> m_managedStates;
    quint32 m_lastUserPress = 0;
    // The X Input extension's events carry the presses where the toolkit asked for them (XI2); 0
    // without the extension.
    quint8 m_inputExtension = 0;
    bool m_started = false;
    bool m_burstPending = false;
};

} // namespace platform
