#pragma once

// The walker's model of the programs as a user meets them, as data: the actions a user can take, in which
// states each can be taken, and the state each leads to. The walk draws its actions from here and holds
// the screen against the state the model expects after each.

#include "walkstate.h"

#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

#include <functional>

class WalkModel
{
public:
    struct Action
    {
        QString name;
        std::function<bool(const WalkState &)> possible;
        std::function<WalkState(const WalkState &)> next;
    };

    static const QList<Action> &catalogue();
    // The action of that name; -1 when none has it.
    static int indexOf(const QString &name);
    // The actions possible in the state, by index.
    static QList<int> possible(const WalkState &state);
    // The state that starts a walk: the bar just up, its layout chooser open over the desktop.
    static WalkState start();
    // Every (mode, action) pair a walk can reach from the start, as "mode: action".
    static QSet<QString> reachablePairs();
    static QString pair(const WalkState &state, int action);
    // The first action of a shortest way from the state to one where a wanted action is possible (the
    // wanted one itself when it is possible at once), looking `depth` actions ahead; -1 when none is
    // that near.
    static int firstStepToward(const WalkState &state, const std::function<bool(const WalkState &, int)> &wanted,
                               int depth);

private:
    static QSet<QString> reachFromStart();
};
