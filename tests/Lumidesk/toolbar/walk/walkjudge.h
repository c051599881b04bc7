#pragma once

// What must hold whatever the user did, judged by the X server and the screen against the model's state:
// every window the model shows is on the screen and drawn, in its tier (cameras < bar < its pop-ups; the
// small camera window above the large one; while the pen is in use the programs' windows < the pen's
// layer < its toolbar and pop-ups, the whiteboard over everything); every stroke the pen's layer holds
// is seen where it was drawn; a way out is on the screen; nothing asks for attention; no pop-up or panel
// is in a taskbar; and while the action ran, no window showed, even for a moment, at a place other than
// where it was before or where the action put it.

#include "walkeventwatch.h"
#include "walkscreenread.h"
#include "walkstate.h"
#include "walkstroke.h"

#include <QList>
#include <QSet>
#include <QStringList>

class Drawlet;
class WalkCast;
class WalkConnection;

class WalkJudge
{
public:
    WalkJudge(WalkCast &cast, WalkConnection &x, Drawlet &drawlet, int desktop);

    // A read of the screen on the walker's connection.
    WalkScreenRead read() const;
    // Whether the screen has every window the state shows on it, and no other window of the programs'.
    bool showsTheState(const WalkState &state) const;
    // Faults of the screen at rest after an action that left `state`; empty when everything holds.
    QStringList afterAction(const WalkState &state, const QList<WalkStroke> &strokes) const;

    // What an action did to the screen while it ran, the moments the event watch saw.
    struct During
    {
        QList<WalkEventWatch::Moment> moments;
        QList<QList<quint32>> listings;
        WalkScreenRead before;
        WalkScreenRead after;
        WalkState stateBefore;
        WalkState stateAfter;
        // The windows the hand dragged, and those it pressed on.
        QSet<quint32> dragged;
        QSet<quint32> clicked;
    };
    QStringList duringAction(const During &during) const;

private:
    QStringList shownAsTheState(const WalkState &state, const WalkScreenRead &read) const;
    QStringList order(const WalkState &state, const WalkScreenRead &read) const;
    QStringList wayOut(const WalkState &state, const WalkScreenRead &read) const;
    QStringList listed(const WalkState &state, const WalkScreenRead &read) const;
    QStringList drawn(const WalkState &state, const WalkScreenRead &read, const QList<WalkStroke> &strokes) const;
    QStringList strokesSeen(const WalkState &state, const WalkScreenRead &read,
                            const QList<WalkStroke> &strokes) const;
    QStringList placesDuring(const During &during) const;
    QStringList orderDuring(const During &during) const;
    QStringList attention(const WalkScreenRead &read) const;
    QString describeStack(const WalkScreenRead &read, bool server) const;
    QSet<qint64> pids() const;

    WalkCast &m_cast;
    WalkConnection &m_x;
    Drawlet &m_drawlet;
    int m_desktop;
};
