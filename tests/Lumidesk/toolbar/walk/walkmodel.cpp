#include "walkmodel.h"

#include <QHash>
#include <QQueue>

namespace {

using State = WalkState;

bool penOff(const State &s)
{
    return s.pen == State::Off;
}

// The bar takes clicks: it is up and nothing modal lies over the program.
bool barFree(const State &s)
{
    return penOff(s) && s.opened == State::Nothing;
}

bool annotationFree(const State &s)
{
    return s.penInUse();
}

State withLayout(State s, State::Layout layout)
{
    s.layout = layout;
    s.opened = State::Nothing;
    s.openedFor = 0;
    s.maximised = 0;
    s.minimised = 0;
    s.swapped = false;
    return s;
}

State withPen(State s, State::Pen pen)
{
    s.pen = pen;
    if (pen != State::Off)
        s.penMode = pen;
    s.opened = State::Nothing;
    s.openedFor = 0;
    return s;
}

QList<WalkModel::Action> makeCatalogue()
{
    QList<WalkModel::Action> actions;
    const auto add = [&actions](const QString &name, std::function<bool(const State &)> possible,
                                std::function<State(const State &)> next) {
        actions.append({name, std::move(possible), std::move(next)});
    };

    // The bar and its layout chooser.
    add(QStringLiteral("bar: layouts"), barFree, [](State s) {
        s.opened = State::Chooser;
        return s;
    });
    const QList<QPair<QString, State::Layout>> layouts{{QStringLiteral("no camera"), State::NoCamera},
                                                       {QStringLiteral("one camera"), State::OneCamera},
                                                       {QStringLiteral("two cameras"), State::TwoCameras},
                                                       {QStringLiteral("picture in picture"), State::PictureInPicture}};
    for (const auto &layout : layouts) {
        const State::Layout chosen = layout.second;
        add(QStringLiteral("chooser: ") + layout.first,
            [](const State &s) { return penOff(s) && s.opened == State::Chooser; },
            [chosen](const State &s) { return withLayout(s, chosen); });
    }

    // The pen: taken from the bar, given back by the annotation toolbar's close button.
    add(QStringLiteral("bar: pen"), barFree, [](const State &s) { return withPen(s, s.penMode); });
    add(QStringLiteral("annotation: close"), annotationFree, [](const State &s) { return withPen(s, State::Off); });
    add(QStringLiteral("annotation: mouse mode"), [](const State &s) { return s.penInUse() && s.pen != State::Mouse; },
        [](const State &s) { return withPen(s, State::Mouse); });
    // The pen's tool: drawing again from the mouse mode; on the board or drawing, it stays.
    add(QStringLiteral("annotation: pen"), annotationFree,
        [](const State &s) { return withPen(s, s.pen == State::Mouse ? State::Drawing : s.pen); });
    // Left, the whiteboard gives the screen to the mouse mode.
    add(QStringLiteral("annotation: whiteboard"), annotationFree, [](const State &s) {
        return withPen(s, s.pen == State::Whiteboard ? State::Mouse : State::Whiteboard);
    });
    add(QStringLiteral("stroke"), [](const State &s) { return s.pen == State::Drawing || s.pen == State::Whiteboard; },
        [](State s) {
            if (s.pen == State::Whiteboard)
                ++s.boardStrokes;
            else
                ++s.desktopStrokes;
            return s;
        });

    // The camera windows, clicked where the user sees them: with the pen in use only in the mouse mode,
    // which lets the clicks through to them.
    for (int camera : {1, 2}) {
        add(QStringLiteral("camera %1: picture").arg(camera),
            [camera](const State &s) {
                return (s.pen == State::Off || s.pen == State::Mouse) && s.cameraShown(camera);
            },
            [](const State &s) { return s; });
    }
    return actions;
}

// A state as the walk's reach sees it: strokes count only as none or some.
QString reachKey(State s)
{
    s.desktopStrokes = qMin(s.desktopStrokes, 1);
    s.boardStrokes = qMin(s.boardStrokes, 1);
    return s.describe();
}

} // namespace

const QList<WalkModel::Action> &WalkModel::catalogue()
{
    static const QList<Action> actions = makeCatalogue();
    return actions;
}

int WalkModel::indexOf(const QString &name)
{
    const QList<Action> &actions = catalogue();
    for (int i = 0; i < actions.size(); ++i) {
        if (actions.at(i).name == name)
            return i;
    }
    return -1;
}

QList<int> WalkModel::possible(const WalkState &state)
{
    QList<int> possible;
    const QList<Action> &actions = catalogue();
    for (int i = 0; i < actions.size(); ++i) {
        if (actions.at(i).possible(state))
            possible.append(i);
    }
    return possible;
}

WalkState WalkModel::start()
{
    return WalkState();
}

QString WalkModel::pair(const WalkState &state, int action)
{
    return state.mode() + QStringLiteral(": ") + catalogue().at(action).name;
}

QSet<QString> WalkModel::reachablePairs()
{
    QSet<QString> pairs;
    QSet<QString> seen;
    QQueue<State> queue;
    queue.enqueue(start());
    seen.insert(reachKey(start()));
    while (!queue.isEmpty()) {
        const State state = queue.dequeue();
        for (int action : possible(state)) {
            pairs.insert(pair(state, action));
            State next = catalogue().at(action).next(state);
            next.desktopStrokes = qMin(next.desktopStrokes, 1);
            next.boardStrokes = qMin(next.boardStrokes, 1);
            if (!seen.contains(reachKey(next))) {
                seen.insert(reachKey(next));
                queue.enqueue(next);
            }
        }
    }
    return pairs;
}
