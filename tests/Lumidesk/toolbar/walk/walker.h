#pragma once

// A walk: the real programs on one desktop (the main program in this process with simulated cameras,
// the real DrawletApp beside it), driven through the screen along a sequence of the user's actions that
// the model allows, drawn by a seeded generator that favours what the walk has not yet taken in the mode
// it is in; after every action, once the desktop is at rest, everything that must always hold is judged
// on the screen and the server, and what the screen showed while the action ran too. A walk stops at its
// first fault and says its seed and its actions, from which it replays.

#include "walkcoverage.h"

#include <QString>
#include <QStringList>

class Walker
{
public:
    // What did not hold after one action (step 0: at the start).
    struct Fault
    {
        int step = 0;
        QString mode;
        QStringList lines;
    };

    struct Result
    {
        bool passed = false;
        QList<Fault> faults;
        // The known open faults met on the way (see WalkOpenFaults), each with its step; none fails it.
        QStringList open;
        // Each fault with its seed, the actions up to it, how to replay them and the screen then.
        QString report;
        QStringList actions;
        WalkCoverage coverage;
        // The walk stopped before its last action (a fault, or an action the user could not take).
        bool cutShort = false;
    };

    explicit Walker(int desktop);

    // The actions a walk of `steps` takes from the seed: drawn by the model alone, favouring what neither
    // `taken` (the walks before it) nor the walk itself has taken yet; `taken` gets the walk's too.
    static QStringList plan(quint32 seed, int steps, WalkCoverage &taken);
    // Walks those actions on the desktop, in that order. It stops at the first fault, or, to
    // `keepGoing`, only where the user cannot take the next action.
    Result walk(quint32 seed, const QStringList &actions, bool keepGoing = false);

    // What the environment asks of a run: LUMIDESK_WALK_ACTIONS (a comma-separated list of actions to
    // replay), LUMIDESK_WALK_STEPS, LUMIDESK_WALK_KEEP_GOING (walks on past faults, to see them all).
    // Besides, LUMIDESK_WALK_TIMES prints how long each action and its judging took, and
    // LUMIDESK_WALK_DEBUG the moments the event watch saw of an action where a window strayed.
    static QStringList actionsToReplay();
    static int stepsOr(int steps);
    static bool keepGoing();

private:
    int m_desktop;
};
