#include "walkmodel.h"

#include <QHash>
#include <QQueue>

namespace {

using State = WalkState;

bool penOff(const State &s)
{
    return s.pen == State::Off;
}

// The bar takes clicks: it is up, whole, and nothing modal lies over the program.
bool barFree(const State &s)
{
    return penOff(s) && s.opened == State::Nothing && !s.narrow;
}

// A camera window the user sees and can click: not minimised, nor under the other one filling the screen;
// the pen's layer lets the clicks through in the mouse mode.
bool cameraClickable(const State &s, int camera)
{
    return s.cameraShown(camera) && (s.maximised == 0 || s.maximised == camera)
           && (s.pen == State::Off || s.pen == State::Mouse) && !s.penPopUpOpen();
}

// Its controls answer: no dialog of the main program holds its clicks.
bool cameraControls(const State &s, int camera)
{
    return cameraClickable(s, camera) && !s.modalOpen();
}

State closePenPopUp(State s)
{
    if (s.penPopUpOpen())
        s.opened = State::Nothing;
    return s;
}

State opening(State s, State::Opened opened, int camera = 0)
{
    s.opened = opened;
    s.openedFor = camera;
    return s;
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

// The pen taken, given back, or put in another mode; the toolbar's pop-ups close.
State withPen(State s, State::Pen pen)
{
    // Entering the whiteboard takes the pen tool.
    if (pen == State::Whiteboard && s.pen != State::Whiteboard)
        s.tool = State::Freehand;
    s.pen = pen;
    if (pen != State::Off)
        s.penMode = pen;
    return closePenPopUp(s);
}

// A tool of the pen's toolbar: from the mouse mode it draws again.
State withTool(State s, State::Tool tool)
{
    s.tool = tool;
    if (s.pen == State::Mouse)
        s = withPen(s, State::Drawing);
    return closePenPopUp(s);
}

// Undo takes the layer's last step back, redo takes the last one undone again: the strokes it drew go or
// come back, those it cleared come back or go.
State stepped(State s, bool undo)
{
    State::Sheet &sheet = s.sheet();
    QList<State::Sheet::Step> &from = undo ? sheet.undo : sheet.redo;
    QList<State::Sheet::Step> &to = undo ? sheet.redo : sheet.undo;
    const State::Sheet::Step step = from.takeLast();
    for (int stroke : undo ? step.added : step.cleared)
        sheet.shown.removeAll(stroke);
    sheet.shown += undo ? step.cleared : step.added;
    to.append(step);
    return s;
}

bool drawsNow(const State &s)
{
    return (s.pen == State::Drawing || s.pen == State::Whiteboard) && !s.penPopUpOpen();
}

QList<WalkModel::Action> makeCatalogue()
{
    QList<WalkModel::Action> actions;
    const auto add = [&actions](const QString &name, std::function<bool(const State &)> possible,
                                std::function<State(const State &)> next) {
        actions.append({name, std::move(possible), std::move(next)});
    };
    const auto same = [](const State &s) { return s; };

    // The bar, its layout chooser and its dialogs.
    add(QStringLiteral("bar: layouts"), barFree, [](const State &s) { return opening(s, State::Chooser); });
    const QList<QPair<QString, State::Layout>> layouts{{QStringLiteral("no camera"), State::NoCamera},
                                                       {QStringLiteral("one camera"), State::OneCamera},
                                                       {QStringLiteral("two cameras"), State::TwoCameras},
                                                       {QStringLiteral("picture in picture"), State::PictureInPicture}};
    for (const auto &layout : layouts) {
        const State::Layout chosen = layout.second;
        add(QStringLiteral("chooser: ") + layout.first, [](const State &s) { return s.opened == State::Chooser; },
            [chosen](const State &s) { return withLayout(s, chosen); });
    }
    add(QStringLiteral("chooser: close"), [](const State &s) { return s.opened == State::Chooser; },
        [](const State &s) { return opening(s, State::Nothing); });
    add(QStringLiteral("bar: settings"), barFree, [](const State &s) { return opening(s, State::GeneralSettings); });
    add(QStringLiteral("general settings: close"), [](const State &s) { return s.opened == State::GeneralSettings; },
        [](const State &s) { return opening(s, State::Nothing); });
    add(QStringLiteral("bar: live"), barFree, [](const State &s) { return opening(s, State::LiveSettings); });
    add(QStringLiteral("live settings: close"), [](const State &s) { return s.opened == State::LiveSettings; },
        [](const State &s) { return opening(s, State::Nothing); });
    add(QStringLiteral("bar: narrow"), barFree, [](State s) {
        s.narrow = true;
        return s;
    });
    add(QStringLiteral("bar: enlarge"),
        [](const State &s) { return penOff(s) && s.opened == State::Nothing && s.narrow; },
        [](State s) {
            s.narrow = false;
            return s;
        });
    for (State::Edge edge : {State::Bottom, State::Top, State::Left, State::Right}) {
        add(QStringLiteral("bar: dock at the ") + State::edgeName(edge),
            [edge](const State &s) { return barFree(s) && s.edge != edge; },
            [edge](State s) {
                s.edge = edge;
                return s;
            });
    }

    // The pen: taken from the bar, given back by the annotation toolbar's close button.
    add(QStringLiteral("bar: pen"), barFree, [](const State &s) { return withPen(s, s.penMode); });
    add(QStringLiteral("annotation: close"), [](const State &s) { return s.penInUse(); },
        [](const State &s) { return withPen(s, State::Off); });
    add(QStringLiteral("annotation: mouse mode"), [](const State &s) { return s.penInUse() && s.pen != State::Mouse; },
        [](const State &s) { return withPen(s, State::Mouse); });
    // Left, the whiteboard gives the screen to the mouse mode.
    add(QStringLiteral("annotation: whiteboard"), [](const State &s) { return s.penInUse(); },
        [](const State &s) { return withPen(s, s.pen == State::Whiteboard ? State::Mouse : State::Whiteboard); });
    // The selection and the eraser have something to work on only where the layer holds strokes.
    const QList<State::Tool> tools{State::Freehand, State::Highlighter, State::Line,
                                   State::Text,     State::Eraser,      State::Select};
    for (State::Tool tool : tools) {
        const bool needsStrokes = tool == State::Eraser || tool == State::Select;
        add(QStringLiteral("annotation: ") + State::toolName(tool),
            [needsStrokes](const State &s) { return s.penInUse() && (!needsStrokes || !s.sheet().shown.isEmpty()); },
            [tool](const State &s) { return withTool(s, tool); });
    }
    add(QStringLiteral("annotation: shapes"),
        [](const State &s) { return s.penInUse() && !s.modalOpen() && s.opened != State::Shapes; },
        [](const State &s) { return opening(withTool(s, State::Shape), State::Shapes); });
    add(QStringLiteral("shapes: first"), [](const State &s) { return s.opened == State::Shapes; }, same);
    add(QStringLiteral("annotation: undo"), [](const State &s) { return drawsNow(s) && !s.sheet().undo.isEmpty(); },
        [](const State &s) { return stepped(s, true); });
    add(QStringLiteral("annotation: redo"), [](const State &s) { return drawsNow(s) && !s.sheet().redo.isEmpty(); },
        [](const State &s) { return stepped(s, false); });
    add(QStringLiteral("annotation: clear"), [](const State &s) { return s.penInUse() && !s.sheet().shown.isEmpty(); },
        [](State s) {
        s = closePenPopUp(s);
        State::Sheet &sheet = s.sheet();
        sheet.undo.append({{}, sheet.shown});
        sheet.redo.clear();
        sheet.shown.clear();
        return s;
    });
    // The style pickers stay up for more picks, until another button of the toolbar is pressed.
    add(QStringLiteral("annotation: colours"),
        [](const State &s) { return s.coloursEnabled() && !s.modalOpen() && s.opened != State::Colours; },
        [](const State &s) { return opening(closePenPopUp(s), State::Colours); });
    for (int colour = 0; colour < State::colours().size(); ++colour) {
        add(QStringLiteral("colours: ") + State::colourName(colour),
            [](const State &s) { return s.opened == State::Colours; },
            [colour](State s) {
                s.colour = colour;
                return s;
            });
    }
    add(QStringLiteral("annotation: line styles"),
        [](const State &s) { return s.lineStylesEnabled() && !s.modalOpen() && s.opened != State::LineStyles; },
        [](const State &s) { return opening(closePenPopUp(s), State::LineStyles); });
    const QStringList widths{QStringLiteral("small"), QStringLiteral("medium"), QStringLiteral("large")};
    for (int width = 0; width < widths.size(); ++width) {
        add(QStringLiteral("line styles: ") + widths.at(width),
            [](const State &s) { return s.opened == State::LineStyles; },
            [width](State s) {
                s.width = width;
                return s;
            });
    }
    add(QStringLiteral("annotation: captures"),
        [](const State &s) { return s.penInUse() && !s.modalOpen() && s.opened != State::Captures; },
        [](const State &s) { return opening(closePenPopUp(s), State::Captures); });
    // Drawn with the thinnest line: the screen judge holds a camera's picture seen through the pen's layer
    // against the camera's own scene, and a wide stroke that comes to lie over a picture (a window moved,
    // maximised or swapped since) would take whole tiles of it.
    add(QStringLiteral("stroke"),
        [](const State &s) {
            return drawsNow(s) && (s.tool == State::Freehand || s.tool == State::Line) && s.width == 0;
        },
        [](State s) {
        State::Sheet &sheet = s.sheet();
        sheet.shown.append(s.drawn);
        sheet.undo.append({{s.drawn}, {}});
        sheet.redo.clear();
        ++s.drawn;
        return s;
    });

    // The camera windows, clicked where the user sees them.
    for (int camera : {1, 2}) {
        const QString name = QStringLiteral("camera %1: ").arg(camera);
        add(name + QStringLiteral("picture"), [camera](const State &s) { return cameraClickable(s, camera); }, same);
        add(name + QStringLiteral("title row"), [camera](const State &s) { return cameraClickable(s, camera); }, same);
        add(name + QStringLiteral("zoom column"), [camera](const State &s) { return cameraControls(s, camera); }, same);
        add(name + QStringLiteral("maximise"),
            [camera](const State &s) { return cameraControls(s, camera) && s.maximised == 0; },
            [camera](State s) {
                s.maximised = camera;
                return s;
            });
        add(name + QStringLiteral("restore"),
            [camera](const State &s) { return cameraControls(s, camera) && s.maximised == camera; },
            [](State s) {
                s.maximised = 0;
                return s;
            });
        add(name + QStringLiteral("minimise"),
            [camera](const State &s) { return cameraControls(s, camera) && s.maximised == 0; },
            [camera](State s) {
                s.minimised |= camera;
                return s;
            });
        add(name + QStringLiteral("swap"),
            [camera](const State &s) {
                return cameraControls(s, camera) && s.shownCameras().size() == 2 && s.maximised == 0;
            },
            [](State s) {
                s.swapped = !s.swapped;
                return s;
            });
        add(name + QStringLiteral("settings"), [camera](const State &s) { return cameraControls(s, camera); },
            [camera](const State &s) { return opening(s, State::CameraSettings, camera); });
    }
    // Only seen, and clicked, where the pen's layer lets it through.
    add(QStringLiteral("camera settings: close"),
        [](const State &s) {
            return s.opened == State::CameraSettings && (s.pen == State::Off || s.pen == State::Mouse)
                   && !s.penPopUpOpen();
        },
        [](const State &s) { return opening(s, State::Nothing); });

    // Escape goes to the main program's dialog the user sees; a click on the desktop reaches no window of
    // the programs.
    add(QStringLiteral("key: Escape"),
        [](const State &s) { return penOff(s) && (!s.modalOpen() || s.keysToOpened); },
        [](const State &s) { return s.modalOpen() ? opening(s, State::Nothing) : s; });
    add(QStringLiteral("desktop: click"),
        [](const State &s) {
            return (s.pen == State::Off || s.pen == State::Mouse) && !s.penPopUpOpen()
                   && !s.shownCameras().contains(s.maximised);
        },
        same);
    // A dialog that an action opens has the keyboard; any other action takes it elsewhere.
    for (WalkModel::Action &action : actions) {
        action.next = [next = action.next](const State &s) {
            State after = next(s);
            after.keysToOpened = after.modalOpen() && after.opened != s.opened;
            return after;
        };
    }
    return actions;
}

// A state as the walk's reach sees it: what decides which actions are possible (not where the bar is
// docked, the colour, which camera a dialog belongs to, the strokes themselves but whether there are any
// to undo or redo).
quint32 reachKey(const State &s)
{
    quint32 key = 0;
    const auto put = [&key](int value, int bits) { key = (key << bits) | quint32(value); };
    put(s.layout, 2);
    put(s.pen, 2);
    put(s.penMode, 2);
    put(s.opened, 4);
    put(s.narrow, 1);
    put(s.keysToOpened, 1);
    put(s.maximised, 2);
    put(s.minimised, 2);
    put((s.tool == State::Freehand || s.tool == State::Line) && s.width == 0, 1);
    put(!s.desktop.undo.isEmpty(), 1);
    put(!s.desktop.redo.isEmpty(), 1);
    put(!s.board.undo.isEmpty(), 1);
    put(!s.board.redo.isEmpty(), 1);
    return key;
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

int WalkModel::firstStepToward(const WalkState &state, const std::function<bool(const WalkState &, int)> &wanted,
                               int depth)
{
    struct Way
    {
        State state;
        int first;
        int length;
    };
    QQueue<Way> queue;
    QSet<quint32> seen{reachKey(state)};
    queue.enqueue({state, -1, 0});
    while (!queue.isEmpty()) {
        const Way way = queue.dequeue();
        for (int action : possible(way.state)) {
            const int first = way.first < 0 ? action : way.first;
            if (wanted(way.state, action))
                return first;
            if (way.length + 1 >= depth)
                continue;
            const State next = catalogue().at(action).next(way.state);
            if (!seen.contains(reachKey(next))) {
                seen.insert(reachKey(next));
                queue.enqueue({next, first, way.length + 1});
            }
        }
    }
    return -1;
}

QSet<QString> WalkModel::reachablePairs()
{
    static const QSet<QString> reachable = reachFromStart();
    return reachable;
}

QSet<QString> WalkModel::reachFromStart()
{
    QSet<QString> pairs;
    QSet<quint32> seen;
    QQueue<State> queue;
    queue.enqueue(start());
    seen.insert(reachKey(start()));
    while (!queue.isEmpty()) {
        const State state = queue.dequeue();
        for (int action : possible(state)) {
            pairs.insert(pair(state, action));
            const State next = catalogue().at(action).next(state);
            if (!seen.contains(reachKey(next))) {
                seen.insert(reachKey(next));
                queue.enqueue(next);
            }
        }
    }
    return pairs;
}
