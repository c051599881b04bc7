#pragma once

#include "toolbar/stackingepisode.h"

#include <QList>
#include <QObject>
#include <QTimer>
#include <QtGui/qwindowdefs.h>

#include <functional>

class QWidget;
class QWindow;

// Keeps the order the program's windows must have among themselves on the screen, with the window
// manager rather than against it. The order comes in tiers, from the bottom up: every window of a tier
// must lie above every window of the tiers below; within a tier any order goes.
//
// What each window is the windows tell the manager themselves (states, transient-for relations), and
// most of the order follows from that. A manager still raises what the user clicks within its layer,
// which can put a window above one that must stay over it: the policy sees the screen's stack change and
// puts back what is wrong, each window directly above the one it must cover. A manager that does not
// take such requests, or did not do what it was asked, is asked by raising the window as the user's
// latest action would; another program's window is not raised so where the manager takes restacks: the
// program's own go directly under it instead. What a manager made of a correction is judged once it says
// it has handled it, however busy it is. When a correction does not hold, or is undone without the user
// or the program having done anything, it is tried a few times and then given up, said once in the log:
// the manager has its own idea of the order, and a fight would only keep it and the program busy. Giving
// up ends that episode only: the program's next change of its windows, or the user's next action, starts
// a new one, as bounded. What is decided when is StackingEpisode's; this class looks at the screen and
// moves the windows.
//
// A tier may hold windows of another program (DrawletApp's, while the pen is in use) by their ids: they
// are judged and moved as the program's own are, but the policy waits for nothing of theirs (the
// manager's taking them in, their showing), which is that program's to wait for.
class StackingPolicy : public QObject
{
    Q_OBJECT

public:
    // A window of the tiers: one of the program's own, or one of another program's by its id.
    struct Window
    {
        Window(QWidget *widget = nullptr)
            : widget(widget)
        {
        }
        static Window foreign(WId id)
        {
            Window window;
            window.id = id;
            return window;
        }
        bool operator==(const Window &other) const { return widget == other.widget && id == other.id; }

        QWidget *widget = nullptr;
        WId id = 0;
    };
    using Tiers = QList<QList<Window>>;

    // `tiers` gives the windows as they must lie now, bottom tier first; hidden ones are skipped.
    explicit StackingPolicy(std::function<Tiers()> tiers, QObject *parent = nullptr);

    // Tries a correction this many times in a row, in one episode, before giving up.
    static constexpr int MaxTries = StackingEpisode::MaxTries;
    // How long a correction is waited for where no manager answers for it (no change on the screen at
    // all) ...
    static constexpr int SilenceMs = 300;
    // ... and how long a manager's answer, after which the correction counts as ignored.
    static constexpr int AnswerBoundMs = 10000;

    // The program changed its windows (a layout, a swap, a pop-up): the order is looked at anew, and
    // a correction needed now is no sign of a manager undoing the last one.
    void check();

    // Raises a window of the tiers as far as its tier allows: directly under the lowest window of the
    // tiers above that is on the screen (another program's too), on top where none is, then `dialogs`
    // directly above it, one above the other. The program's own raises so leave nothing to correct. A
    // window of no tier goes on top.
    void raiseWithinTier(QWidget *window, const QList<QWidget *> &dialogs = {});

    // Corrections made so far (each one puts one or more windows back), and whether the policy gave up
    // on the order as it is now (until the next change of the program's or action of the user).
    int corrections() const { return m_episode.corrections(); }
    // How often the policy fell back from asking for a restack to raising as the user's, for a manager
    // that did not take the request; it keeps raising so until another manager starts.
    int fallBacks() const { return m_episode.fallBacks(); }
    bool gaveUp() const { return m_episode.state() == StackingEpisode::State::GivenUp; }
    // Whether a look at the order is still to come: one asked for, one that waits for the manager to
    // take in a window shown, or a correction waited for.
    bool lookPending() const
    {
        return m_look.isActive() || m_silence.isActive() || m_awaitingManager || m_episode.awaitsAnswer();
    }

    // Calls `then` once the policy has looked at the order after everything the window manager did
    // until now (it may have raised the window it handed the focus to) and waits for no correction:
    // the screen then shows the windows in their order, as far as the manager lets them. At the latest
    // when the bound has passed (a manager starved of the processor answers late, and a correction of
    // its order waits for its answer too), unless `context` is gone by then.
    void whenAtRest(QObject *context, std::function<void()> then, int boundMs = 5000);

signals:
    // No look at the order is pending any more.
    void atRest();

private:
    // A window of the tiers where it lies, in a list of the windows shown, bottom first.
    struct Placed
    {
        Window window;
        int tier;
    };

    void watch();
    void tellIfAtRest();
    // Tells the episode of an event that happened between looks, and looks if it says so.
    void tell(StackingEpisode::Event event);
    void verify();
    // The windows of the tiers shown: the order is judged once the manager has taken them all in.
    QList<QWindow *> shownWindows() const;
    void look();
    // Whether windows were shown or hidden since the last look.
    bool shownChanged(const Tiers &tiers, const QList<int> &levels);
    void correct(const Tiers &tiers, const QList<int> &levels);
    // The index of the highest window of the tiers under `tier`; -1 when none is shown.
    static int highestBelowTier(const QList<Placed> &stack, int tier);
    // Lowers the program's windows of the tiers under `tier` that lie above another program's window of
    // `tier` directly under it, moving them in `stack` too; false, and nothing moved, when the window at
    // `foreignAt` is the program's own or another program's window lies above it too.
    static bool lowerOwnBelow(QList<Placed> &stack, int foreignAt, int tier);
    // Puts a window of the tiers directly above, or below, another (on top, or at the bottom, without
    // one), or raises it as the user's latest action would.
    static void restack(const Window &window, const Window &sibling, bool above);
    static void raiseAsUser(const Window &window);
    static void sayGivenUp();
    // The window's id while it is shown; 0 for none.
    static WId idOf(const Window &window);
    // Where the tiers' windows lie now, in the order tiers() gives them; -1 when not on the screen.
    static QList<int> levelsOf(const Tiers &tiers);
    static QList<int> levelsOf(const QList<Window> &windows);
    static bool holds(const Tiers &tiers, const QList<int> &levels);

    std::function<Tiers()> m_tiers;
    StackingEpisode m_episode;
    QList<Window> m_lastShown;
    // A look once for all that happens in one pass of the event loop.
    QTimer m_look;
    QTimer m_silence;
    bool m_watching = false;
    bool m_awaitingManager = false;
    // The policy's questions to the manager whose answers are still to come, by their number, in the
    // order asked.
    QList<quint64> m_questions;
    quint32 m_userTimeAtCorrection = 0;
};
