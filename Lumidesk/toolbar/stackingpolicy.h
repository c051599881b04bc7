#pragma once

#include <QList>
#include <QObject>
#include <QSet>
#include <QTimer>

#include <functional>

class QWidget;

// Keeps the order the program's windows must have among themselves on the screen, with the window
// manager rather than against it. The order comes in tiers, from the bottom up: every window of a tier
// must lie above every window of the tiers below; within a tier any order goes.
//
// What each window is the windows tell the manager themselves (states, transient-for relations), and
// most of the order follows from that. A manager still raises what the user clicks within its layer,
// which can put a window above one that must stay over it: the policy sees the screen's stack change
// and puts back what is wrong, each window directly above the one it must cover. A manager that does
// not take such requests is asked by raising the window as the user's latest action would; what a
// manager made of a correction is judged once it says it has handled it, however busy it is. When a
// correction does not hold, or is undone without the user or the program having done anything, it is
// tried a few times and then given up, said once in the log: the manager has its own idea of the
// order, and a fight would only keep it and the program busy. Giving up ends that episode only: the
// program's next change of its windows, or the user's next action, starts a new one, as bounded.
class StackingPolicy : public QObject
{
    Q_OBJECT

public:
    using Tiers = QList<QList<QWidget *>>;

    // `tiers` gives the windows as they must lie now, bottom tier first; hidden ones are skipped.
    explicit StackingPolicy(std::function<Tiers()> tiers, QObject *parent = nullptr);

    // Tries a correction this many times in a row, in one episode, before giving up.
    static constexpr int MaxTries = 3;
    // How long a correction is waited for where no manager answers for it (no change on the screen at
    // all) ...
    static constexpr int SilenceMs = 300;
    // ... and how long a manager's answer, after which the correction counts as ignored.
    static constexpr int AnswerBoundMs = 10000;

    // The program changed its windows (a layout, a swap, a pop-up): the order is looked at anew, and
    // a correction needed now is no sign of a manager undoing the last one.
    void check();

    // Raises a window of the tiers as far as its tier allows: directly under the lowest window of the
    // tiers above that is on the screen (on top where none is), then `dialogs` directly above it, one
    // above the other. The program's own raises so leave nothing to correct. A window of no tier goes
    // on top.
    void raiseWithinTier(QWidget *window, const QList<QWidget *> &dialogs = {});

    // Corrections made so far (each one puts one or more windows back), and whether the policy gave up
    // on the order as it is now (until the next change of the program's or action of the user).
    int corrections() const { return m_corrections; }
    // How often the policy fell back from asking for a restack to raising as the user's, for a manager
    // that did not take the request; it keeps raising so until another manager starts.
    int fallBacks() const { return m_fallBacks; }
    bool gaveUp() const { return m_gaveUp; }
    // Whether a look at the order is still to come: one asked for, or a correction waited for.
    bool lookPending() const { return m_verifyPending || m_silence.isActive() || m_answersAwaited > 0; }

private:
    enum class Method { Restack, RaiseAsUser };

    void watch();
    void scheduleVerify();
    void verify();
    void noteShown(const Tiers &tiers, const QList<int> &levels);
    void endEpisode();
    // Whether the order is to be put back now: not while a correction awaits the manager's answer, nor
    // once given up until a new episode; counts the tries of an episode.
    bool worthCorrecting();
    void correct(const Tiers &tiers, const QList<int> &levels);
    // Where the tiers' windows lie now, in the order tiers() gives them; -1 when not on the screen.
    static QList<int> levelsOf(const Tiers &tiers);
    static bool holds(const Tiers &tiers, const QList<int> &levels);
    void giveUp();

    std::function<Tiers()> m_tiers;
    QSet<QWidget *> m_lastShown;
    QTimer m_silence;
    Method m_method = Method::Restack;
    bool m_watching = false;
    bool m_verifyPending = false;
    bool m_correctionPending = false;
    bool m_programChanged = false;
    bool m_showingAnnounced = false;
    quint32 m_userTimeAtCorrection = 0;
    int m_answersAwaited = 0;
    int m_tries = 0;
    int m_corrections = 0;
    int m_fallBacks = 0;
    bool m_gaveUp = false;
    int m_giveUpsSaid = 0;
};
