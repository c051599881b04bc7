#include "walker.h"

#include "walkcast.h"
#include "walkconnection.h"
#include "walkdriver.h"
#include "walkeventwatch.h"
#include "walkjudge.h"
#include "walkmodel.h"
#include "walkopenfaults.h"
#include "walkscreenread.h"
#include "walkuser.h"

#include "desktop/windowsystem.h"
#include "desktoppicture.h"
#include "drawletrun.h"
#include "screenjudge.h"
#include "testdesktop.h"
#include "toolbar/stackingpolicy.h"
#include "toolbarfixture.h"
#include "windowmanagerrun.h"
#include "x11/x11windowwatch.h"
#include "xmanagerview.h"

#include <QDir>
#include <QElapsedTimer>
#include <QRandomGenerator>
#include <QTest>

#include <memory>

namespace {

// How long the screen may take to show what an action leads to: a loaded desktop takes seconds.
const int ShownMs = 20000;
// Actions towards what the walk has not taken yet weigh this much more in the draw; it looks so many
// actions ahead for them.
const int NewWeight = 200;
// A walk that goes on past its faults keeps the screen of its first ones.
const int KeptScreens = 10;
const int LookAhead = 8;

// Until the screen has been quiet for 100 ms, the manager has answered a question asked after that, and
// the main program's stacking policy has looked at the screen as it came to rest (its watch tells of a
// burst of changes BurstMs after the first); a correction it made then is waited out in turn.
// Whether the program has handled all the user did: every event the server sent it until now. What the
// screen shows before says nothing of the action yet: the bar let go at an edge stands there until the
// program, busy, reads the release, and only then hides to show again docked.
bool inputHandled(Lumidesk &bar)
{
    const auto handled = std::make_shared<bool>(false);
    platform::WindowSystem::afterEventsSentNow(&bar, [handled] { *handled = true; });
    return QTest::qWaitFor([handled] { return *handled; }, ShownMs);
}

bool atRest(Lumidesk &bar)
{
    StackingPolicy *policy = bar.stackingPolicy();
    for (int round = 0; round < 10; ++round) {
        const int before = policy->corrections();
        if (!XManagerView::waitUntilQuiet(100) || !WindowManagerRun::settle()
            || !toolbar::outlastTimer(platform::X11WindowWatch::BurstMs) || !toolbar::runQueued(bar)
            || !QTest::qWaitFor([policy] { return !policy->lookPending(); }, 15000))
            return false;
        if (policy->corrections() == before)
            return true;
    }
    return false;
}

// Actions not yet taken in the mode the walk is in weigh more; so does the first step towards the nearest
// mode with such an action, where the walk has taken every action of its own mode.
int draw(QRandomGenerator &chooser, const WalkState &state, const WalkCoverage &coverage)
{
    const QList<int> possible = WalkModel::possible(state);
    const auto untaken = [&coverage](const WalkState &s, int action) { return coverage.times(s, action) == 0; };
    const int toward = WalkModel::firstStepToward(state, untaken, LookAhead);
    QList<int> weights;
    int total = 0;
    for (int action : possible) {
        weights << (untaken(state, action) || action == toward ? NewWeight : 1);
        total += weights.last();
    }
    int pick = int(chooser.bounded(quint32(total)));
    for (int i = 0; i < possible.size(); ++i) {
        pick -= weights.at(i);
        if (pick < 0)
            return possible.at(i);
    }
    return possible.last();
}

QString savedScreen(int desktop, quint32 seed, int step)
{
    const QString path = QDir::temp().filePath(QStringLiteral("walk-%1-seed%2-step%3.png")
                                                       .arg(TestDesktop::name(desktop))
                                                       .arg(seed)
                                                       .arg(step));
    ScreenJudge::screen(QGuiApplication::primaryScreen()->geometry()).save(path);
    return path;
}

} // namespace

Walker::Walker(int desktop)
    : m_desktop(desktop)
{
}

QStringList Walker::actionsToReplay()
{
    const QString listed = qEnvironmentVariable("LUMIDESK_WALK_ACTIONS");
    QStringList actions;
    for (const QString &action : listed.split(QLatin1Char(','), Qt::SkipEmptyParts))
        actions << action.trimmed();
    return actions;
}

int Walker::stepsOr(int steps)
{
    bool number = false;
    const int asked = qEnvironmentVariableIntValue("LUMIDESK_WALK_STEPS", &number);
    return number && asked > 0 ? asked : steps;
}

bool Walker::keepGoing()
{
    return qEnvironmentVariableIntValue("LUMIDESK_WALK_KEEP_GOING") > 0;
}

QStringList Walker::plan(quint32 seed, int steps, WalkCoverage &taken)
{
    QRandomGenerator chooser(seed);
    WalkState state = WalkModel::start();
    QStringList actions;
    for (int step = 0; step < steps; ++step) {
        const int action = draw(chooser, state, taken);
        taken.count(state, action);
        actions << WalkModel::catalogue().at(action).name;
        state = WalkModel::catalogue().at(action).next(state);
    }
    return actions;
}

Walker::Result Walker::walk(quint32 seed, const QStringList &replay, bool keepGoing)
{
    Result result;
    const QString name = TestDesktop::name(m_desktop);
    // Says what did not hold after the step; false once the walk is to stop.
    const auto fault = [&](int step, const QString &mode, const QStringList &lines, bool goOn) {
        result.faults.append({step, mode, lines});
        const QStringList actions = result.actions.mid(0, step);
        result.report += QStringLiteral("walk on %1, seed %2, %3 in %4:\n   %5\n the actions: %6\n replay: "
                                        "LUMIDESK_DESKTOP=%1 LUMIDESK_WALK_ACTIONS=\"%7\"  (or LUMIDESK_WALK_SEED=%2)\n"
                                        " the screen: %8\n")
                                 .arg(name)
                                 .arg(seed)
                                 .arg(step == 0 ? QStringLiteral("at the start")
                                                : QStringLiteral("after action %1 (\"%2\")")
                                                          .arg(step)
                                                          .arg(actions.last()),
                                      mode, lines.join(QStringLiteral("\n   ")), actions.join(QStringLiteral(", ")),
                                      actions.join(QLatin1Char(',')),
                                      result.faults.size() <= KeptScreens ? savedScreen(m_desktop, seed, step)
                                                                          : QStringLiteral("not kept"));
        return goOn && keepGoing;
    };
    // Takes the known open faults out of what did not hold, saying each. A walk that is to stop at its
    // first fault stops at an open one too, but passes: what follows an open fault is no longer the state
    // the model has, and would only tell of it again.
    bool endedOnOpen = false;
    const auto stillFaults = [&](int step, const QStringList &lines) {
        QStringList open;
        const QStringList faults = WalkOpenFaults::withoutOpen(lines, name, result.actions.value(step - 1), &open);
        for (const QString &line : open)
            result.open << QStringLiteral("after action %1: %2").arg(step).arg(line);
        endedOnOpen = !open.isEmpty() && !keepGoing;
        return faults;
    };
    const auto endedOpen = [&result] {
        result.cutShort = true;
        result.passed = result.faults.isEmpty();
        return result;
    };
    const auto stopped = [&result] {
        result.cutShort = true;
        return result;
    };

    TestDesktop desktop(m_desktop);
    const QString started = desktop.start();
    if (!started.isEmpty()) {
        fault(0, QString(), {started}, false);
        return stopped();
    }
    toolbar::plugTwoCameras();
    toolbar::writeSettings({});
    std::unique_ptr<Lumidesk> bar = toolbar::makeToolbar();
    Drawlet drawlet;
    WalkConnection x;
    if (!drawlet.start(*bar) || !x.connected()) {
        fault(0, QString(), {QStringLiteral("DrawletApp did not start, or the walker has no connection of its own")},
              false);
        return stopped();
    }
    WalkUser user(x);
    WalkCast cast(*bar, drawlet.pid());
    WalkDriver driver(cast, x, user);
    WalkJudge judge(cast, x, drawlet, m_desktop);
    WalkEventWatch watch;

    // Which windows are the programs': the ids each program's windows share.
    QSet<quint32> bits{x.clientBits(XManagerView::windowOf(bar.get()))};
    const bool drawletSeen = QTest::qWaitFor(
            [&] {
                const WalkScreenRead read = judge.read();
                for (const WalkScreenRead::Window &window : read.windows) {
                    if (window.pid == drawlet.pid())
                        bits.insert(x.clientBits(window.id));
                }
                return bits.size() == 2;
            },
            ShownMs);
    if (!drawletSeen) {
        fault(0, QString(), {QStringLiteral("DrawletApp has no window on the server")}, false);
        return stopped();
    }
    // The tests' desktop picture is made on the test's own connection, which the main program shares.
    const QSet<quint32> ignored{DesktopPicture::shown()};

    WalkState state = WalkModel::start();
    static_cast<void>(QTest::qWaitFor([&] { return judge.showsTheState(state); }, ShownMs));
    QStringList faults = atRest(*bar) ? stillFaults(0, judge.afterAction(state, driver.strokes()))
                                      : QStringList{QStringLiteral("the desktop never came to rest")};
    if (!faults.isEmpty() && !fault(0, state.describe(), faults, true))
        return stopped();
    if (endedOnOpen)
        return endedOpen();

    for (int step = 1; step <= replay.size(); ++step) {
        const int action = WalkModel::indexOf(replay.at(step - 1));
        if (action < 0 || !WalkModel::catalogue().at(action).possible(state)) {
            fault(step - 1, state.describe(),
                  {QStringLiteral("the model has no action \"%1\" in this state").arg(replay.at(step - 1))}, false);
            return stopped();
        }
        const WalkModel::Action &taken = WalkModel::catalogue().at(action);
        const WalkState next = taken.next(state);
        result.actions << taken.name;
        result.coverage.count(state, action);
        driver.setChances(seed * 7919u + quint32(step));

        WalkJudge::During during;
        during.stateBefore = state;
        during.stateAfter = next;
        faults.clear();
        if (!watch.start(bits, ignored)) {
            fault(step, next.describe(), {QStringLiteral("the event watch did not start")}, false);
            return stopped();
        }
        QElapsedTimer clock;
        clock.start();
        QList<qint64> laps;
        during.before = judge.read();
        const QString notTaken = driver.take(taken.name, state);
        laps << clock.elapsed();
        if (notTaken.isEmpty()) {
            static_cast<void>(inputHandled(*bar));
            static_cast<void>(QTest::qWaitFor([&] { return judge.showsTheState(next); }, ShownMs));
            laps << clock.elapsed();
            if (!atRest(*bar))
                faults << QStringLiteral("the desktop never came to rest");
            laps << clock.elapsed();
        }
        watch.stop();
        if (!notTaken.isEmpty()) {
            const QStringList lines = stillFaults(step, {QStringLiteral("the user could not take it: ") + notTaken});
            if (lines.isEmpty())
                return endedOpen();
            fault(step, state.describe(), lines, false);
            return stopped();
        }
        during.after = judge.read();
        during.moments = watch.moments();
        during.listings = watch.listings();
        during.clicked = driver.clicked();
        during.dragged = driver.dragged();
        faults << judge.duringAction(during);
        laps << clock.elapsed();
        faults << judge.afterAction(next, driver.strokes());
        laps << clock.elapsed();
        if (qEnvironmentVariableIsSet("LUMIDESK_WALK_TIMES")) {
            QStringList text;
            for (qint64 lap : laps)
                text << QString::number(lap);
            qInfo("times %s: %s", qPrintable(taken.name), qPrintable(text.join(QLatin1Char(' '))));
        }
        faults = stillFaults(step, faults);
        if (!faults.isEmpty() && !fault(step, next.describe(), faults, true))
            return stopped();
        if (endedOnOpen)
            return endedOpen();
        state = next;
    }
    result.passed = result.faults.isEmpty();
    return result;
}
