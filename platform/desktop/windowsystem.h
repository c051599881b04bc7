#pragma once

#include <QList>
#include <QObject>
#include <QSize>
#include <QtGui/qwindowdefs.h>

#include <functional>

class QRect;
class QWidget;
class QWindow;

namespace platform {

// What the programs ask of the window system for their windows, and what they learn of it: which
// window manager behaviours there are, a window's states, the order of the screen's windows. On X11
// a window manager does most of it, told through the EWMH and ICCCM; where none runs, the server does
// what the program asks itself. Off X11 (the tests' offscreen platform) nothing happens and the answers
// are those of a desktop that composes and minimises by itself.
class WindowSystem : public QObject
{
    Q_OBJECT

public:
    // The process's one instance, for its signals; made on first use.
    static WindowSystem *instance();

    // Whether a window manager runs (ICCCM: it owns the screen's manager selection).
    static bool managerRunning();
    // Whether a compositing manager draws the display: without one, see-through windows show black
    // where they are transparent.
    static bool compositingActive();
    // The same, asked of the X server rather than taken from the compositing selection, which a manager
    // can own without drawing the screen: whether the screen's windows go to a compositor. A few round
    // trips; ask it where a decision waits on it, not for each paint.
    static bool compositorDraws();
    // Whether a minimised window goes away and can be given back: only a window manager iconifies.
    static bool canMinimize();

    // Keeps the window above normal windows (the EWMH's "above" state).
    static void setStayOnTop(QWindow *window, bool onTop);
    // The window states a manager may hold or drop as it likes.
    enum class State { Above, FullScreen };
    // Whether the window manager holds a shown window in the state, as it says on the window (EWMH):
    // what it made of the program's requests until now. A manager may drop a state the program asked
    // for (xfwm4 drops the above state of a window that goes full screen). False without a manager and
    // off X11. One round trip.
    static bool heldIn(QWindow *window, State state);
    // A hidden window about to be shown for the user's own doing asks for no attention once it is on
    // the screen. A manager that sees a window mapped where another one kept above overlaps it (mutter,
    // metacity) marks it as asking for attention, as it does the second of two overlapping windows
    // kept above mapped together (picture in picture). A manager that leaves its states on a window it
    // let go (mutter) would find the mark of the last showing at the start of this one: it goes too.
    static void needsNoAttentionOnceShown(QWindow *window);
    // A minimised window hidden since is mapped by the toolkit as soon as it takes the minimised state
    // back, hinted still to start as an icon, and before it tells the manager the window's type and
    // states: hidden, the window is hinted to start as a normal window, with the states it asks for
    // (kept above). Call it after the window's flags are set, before its state changes.
    static void startNormalWhenMapped(QWindow *window);
    // What a window on the screen means: exposed to the program, which draws it then; or seen by the user,
    // which under a compositing manager is when the compositor has drawn it, as long after as the
    // compositor takes (a busy one, hundreds of milliseconds and more). Without one the server draws the
    // window as the program does, at its exposure. Judged from what the screen shows where the window
    // lies, whichever compositor draws it and however (faded in, half-transparent); a window the screen
    // does not come to show within a few seconds (covered by another) counts as seen then.
    enum class OnScreen { Exposed, Seen };
    // Calls `then` once the window is on the screen at its next showing; forgotten if it is hidden first.
    // One of each `purpose` waits at a time.
    static void onceShownOnScreen(QWindow *window, const char *purpose, std::function<void(QWindow *)> then,
                                  OnScreen onScreen = OnScreen::Exposed);
    // A window shown with Qt::WindowDoesNotAcceptFocus never takes the keyboard focus: it says so to the
    // window manager in full (ICCCM's No Input model). The toolkit hints no input but still offers to
    // take the focus when asked (WM_TAKE_FOCUS), which a manager then asks it to on a click, and falls
    // back to as another window goes, taking it for focused though it never is (openbox). Call it as
    // the window is shown: the toolkit writes what it offers as it makes the native window.
    static void neverTakesFocus(QWindow *window);
    // Keeps `window` above `owner` as the window manager keeps a window above the one it is transient
    // for; without an owner, it belongs to the program as a whole again. For a window that shows
    // beside another only while that one is shown: a window transient for one that is not mapped is
    // taken for one without an owner, or for a fault (mutter).
    static void setTransientFor(QWindow *window, QWindow *owner);
    // A window that belongs to another (setTransientFor) stands on its own for the window manager from
    // now on, until it is made to belong to one again: one shown now at once, one being shown once the
    // toolkit has shown it (it tells the manager the window's owner at each showing), and so at each
    // showing after. A manager that hides the tool windows of a program that has not the focus (kwin)
    // leaves one that stands on its own on the screen, and shows again one it hid.
    static void standAlone(QWindow *window);
    // Asks the window manager (or compositor) to draw no shadow around the window.
    static void setShadow(QWindow *window, bool shadow);
    // Makes the window system draw the window afresh (the caller marks what is to be painted).
    static void forceRedraw(QWindow *window);
    // Keeps the window on the desktop it was opened on rather than on every desktop.
    static void keepOnCurrentDesktop(QWindow *window);
    // Keeps the window out of the taskbar (or window list) and the pager: it belongs to a window that
    // has an entry of its own. Asked for as the window is shown, before the manager takes it in, and
    // once more of the manager when it is mapped, since a manager drops a window's states when the
    // window is withdrawn and may take a window hidden and shown again at once in before that.
    static void skipTaskbar(QWindow *window);

    // Keeps the toolkit's record of where the window lies true at each showing. A manager that takes
    // a window in tells the toolkit the window's place in the frame it made, which the toolkit turns
    // into a place on the screen by asking the server; asked before the manager has moved the frame
    // where the window asked to be (openbox answers late), the server tells the screen's corner, and
    // nothing tells the toolkit otherwise when the frame moves. What the program then places beside
    // the window goes beside that corner. Once the window is on the screen, a record that differs from
    // where the program put the window is set right by asking for that place again, which the manager
    // answers by telling where the window stands (ICCCM).
    static void followPlace(QWidget *window);

    // Calls `then` once a window manager has taken a shown window in, or let go of a hidden one (its
    // WM_STATE tells), so that it can be hidden or shown again: a window hidden and shown before the
    // manager has caught up can end up withdrawn, off the screen, while the program thinks it shown.
    // At once, before this returns, without a manager or when the manager has caught up; else from the
    // event loop, at the latest when the bound has passed, unless `context` is gone by then. The
    // program goes on meanwhile: nothing waits for the manager.
    static void whenSettled(QWindow *window, QObject *context, std::function<void()> then, int boundMs = 1000);
    // The same for every window of the list, within one bound.
    static void whenSettled(const QList<QWindow *> &windows, QObject *context, std::function<void()> then,
                            int boundMs = 1000);
    // Whether a window manager still holds a window the program hid: it lets go of it some time later
    // (ICCCM: the window's WM_STATE goes, or turns withdrawn or iconic), keeping it on the screen in its
    // frame until then. A window shown again before that can end up off the screen while the program
    // takes it for shown, or on it while the program hid it, and a picture of the screen taken meanwhile
    // shows the frame. False for a shown window and without a manager.
    static bool heldAfterHiding(QWindow *window);
    // Returns once a shown window is on the screen: exposed (and so drawn by the program) and what it
    // drew done by the X server, which runs the requests of a client in order, so a round trip after
    // the drawing is through them all. False when the window was not exposed within the bound.
    static bool waitUntilOnScreen(QWindow *window, int timeoutMs = 1000);

    // Where each window lies among the screen's top-level windows, counted from the bottom (under a
    // window manager, where the frame it gave the window lies); -1 for a window that is not on the
    // screen. As the events read so far tell: the order is read once after each change of it heard.
    static QList<int> stackLevels(const QList<QWindow *> &windows);
    // Puts the window directly above `sibling` (on top without one), or directly below it (at the
    // bottom without one): the server does it where no manager runs, to a window shown or not yet
    // shown (which is shown where it stands); a manager is asked as a pager asks for the user, which
    // managers honour without taking the window for one that wants attention. Not every manager takes
    // such requests (see raiseAsUser).
    static void restackAbove(QWindow *window, QWindow *sibling);
    static void restackBelow(QWindow *window, QWindow *sibling);
    // Whether restackAbove() and restackBelow() are taken: false where the manager says it takes no
    // such request (EWMH: xfwm4 does not list it), and raiseAsUser() is the way left. True without a
    // manager, and for one that says nothing of what it takes.
    static bool managerTakesRestacks();
    // Asks the window manager for an answer it gives once it has handled every request the program
    // sent it before, and returns the question's number; managerAnswered() tells of the answer by that
    // number. 0, and nothing asked, where no manager runs. Numbers grow in the order asked.
    static quint64 askManagerToAnswer();
    // Calls `then` once the window manager has handled everything the program asked of it until now,
    // and the program has heard what the manager did before (a window it raised, the focus it handed
    // on): its answer to a question asked now, or to one asked later. An answer to a question asked
    // before says nothing of that, however late it comes. At once where no manager runs; from the
    // event loop otherwise, at the latest when the bound has passed, unless `context` is gone by then.
    static void whenManagerCaughtUp(QObject *context, std::function<void()> then, int boundMs = 1000);
    // Another program's windows, for an order the program keeps with them (the pen's windows, of the
    // suite's annotation program, above the camera windows), by their window system ids, each with its
    // size: the top-level windows of the process that the window manager lists, or that the X server
    // has where none runs (shown or not: stackLevelsById() tells). Only what tells whose they are and
    // their sizes is read of the screen's windows, in a few round trips: ask it where the order is looked
    // at. Where no manager runs, nothing but the windows themselves tells of their restacks: those found
    // are heard from then on as changes of the stacking (stackingChanged()), until another process, or
    // none (0), is asked for. None off X11.
    struct ProcessWindow
    {
        WId id = 0;
        QSize size;
    };
    static QList<ProcessWindow> windowsOfProcess(qint64 pid);
    // stackLevels(), restackAbove(), restackBelow() and raiseAsUser() for windows by their ids, which may
    // be another program's; 0 for none (for a window not on the screen too). Nothing happens off X11.
    static QList<int> stackLevelsById(const QList<WId> &windows);
    static void restackAboveById(WId window, WId sibling);
    static void restackBelowById(WId window, WId sibling);
    static void raiseAsUserById(WId window);
    // Whether the screen's windows changed in a way that stackingChanged() has yet to tell of.
    static bool stackingChangePending();
    // Returns once the X server has done everything the program asked of it until now (its drawing
    // too), so that another program that reads the screen next finds it drawn. One round trip.
    static void syncWithServer();
    // Raises the window to the top of its layer as the user's latest action on the program would: the
    // window's user time is that action's first, so that a manager that keeps programs from stealing
    // the focus takes the raise as the user's.
    static void raiseAsUser(QWindow *window);
    // Whether the pointer lies over `area` of the window (in the window's coordinates) now, with nothing
    // above the window there: asked of the window system, not told by the events read so far. A program
    // that could not run for a while (a busy machine) reads the pointer's coming and going late, after
    // timers that were due meanwhile. False off X11, where the events tell.
    static bool pointerOver(QWindow *window, const QRect &area);
    // Calls `then` once the program has handled every event the window system sent it until now: what the
    // user did while the program could not run, read late, goes first. From the event loop, unless
    // `context` is gone by then.
    static void afterEventsSentNow(QObject *context, std::function<void()> then);
    // The window system's time of the user's latest press of a key or button in the program; it
    // changes with every such action (0 off X11).
    static quint32 lastUserActionTime();
    // What the program shows next answers an action the user has just taken: the windows it shows from
    // now on carry the time of now as the user's latest action. The toolkit gives a window the time of
    // the last event it read, which a window manager that keeps programs from stealing the focus
    // (mutter, kwin, metacity) takes for older than its own focus changes since (a dialog that the
    // click closed hands the focus on) or than an action the user took in another program of ours (the
    // pen on the main toolbar, the close button of the annotation toolbar): it would leave the windows
    // under the focused one and mark them as asking for attention.
    static void answerUserActionNow();
    // A hidden window about to be shown in answer to an action the user has just taken, here or in
    // another program of ours that passed it on (the main program's bar opens the record and live panel):
    // it carries the time of now as the user's latest action (answerUserActionNow), so that a manager that
    // keeps programs from stealing the focus (kwin) takes it in as the user's rather than marking it as
    // asking for attention, and it asks for no attention once on the screen (needsNoAttentionOnceShown).
    static void answerUserActionWith(QWindow *window);

signals:
    // Once for a burst of changes in the order or the set of the screen's windows, or of the user's
    // clicks in the program's windows (a manager raises what is clicked).
    void stackingChanged();
    // A window manager started or ended.
    void managerChanged(bool running);
    // The window manager answered the question of askManagerToAnswer() that has this number, and so
    // has handled what came before every question asked until then.
    void managerAnswered(quint64 question);
    // A window manager took a window of the program in, or let it go (ICCCM's WM_STATE).
    void managedStateChanged(QWindow *window);

private:
    WindowSystem();
};

} // namespace platform
