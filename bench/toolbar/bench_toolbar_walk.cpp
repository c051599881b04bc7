// Walks through the programs on one desktop along fresh seeds, as the walk test does along its fixed ones,
// and prints the faults found (each kind once, with the seeds, actions and screens that found it), the
// actions taken in each mode, and how long an action took with its judging.
//
// Run it on an X display of 1920x1080, e.g.
//   xvfb-run -a -s "-screen 0 1920x1080x24" build/tests/bin/bench_toolbar_walk --desktop mutter --seeds 20
// (--desktop NAME: bare, openbox, xfwm4, icewm, metacity, mutter, kwin_x11 or picom, bare by default;
// --seeds N: N walks, 3 by default; --first SEED: the first seed, the next ones counting up (by default
// one drawn from the clock, printed); --steps N: actions per walk, 150 by default; --stop: each walk stops
// at its first fault, as the test's do, where by default it walks on past them.)

#include "privatehome.h"
#include "testdesktop.h"
#include "toolbarfixture.h"
#include "walker.h"

#include "manager/doccammanager.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QMap>
#include <QRandomGenerator>
#include <QRegularExpression>

#include <cstdio>

namespace {

int desktopNamed(const QString &name)
{
    for (int desktop : TestDesktop::all()) {
        if (TestDesktop::name(desktop) == name)
            return desktop;
    }
    return -1;
}

// A fault's kind: its words without the numbers and window ids that change from walk to walk.
QString kindOf(const QString &line)
{
    QString kind = line;
    kind.replace(QRegularExpression(QStringLiteral("0x[0-9a-f]+")), QStringLiteral("0x?"));
    kind.replace(QRegularExpression(QStringLiteral("\\d+")), QStringLiteral("#"));
    return kind;
}

} // namespace

int main(int argc, char *argv[])
{
    const PrivateHome home;
    const QString runtime = home.path() + QStringLiteral("/run");
    QDir().mkpath(runtime);
    QFile::setPermissions(runtime, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    qputenv("XDG_RUNTIME_DIR", runtime.toUtf8());
    // The bench counts every fault it meets, the known open ones too.
    qputenv("LUMIDESK_WALK_STRICT", "1");
    QApplication app(argc, argv);
    toolbar::useSimulatedDevices();
    if (!DocCamManager::getDocCamManager() || QGuiApplication::platformName() != QLatin1String("xcb")) {
        std::fprintf(stderr, "bench_toolbar_walk: it needs an X display\n");
        return 1;
    }

    const QStringList arguments = QCoreApplication::arguments();
    const auto option = [&arguments](const char *name, const QString &otherwise) {
        const int at = arguments.indexOf(QLatin1String(name));
        return at >= 0 && at + 1 < arguments.size() ? arguments.at(at + 1) : otherwise;
    };
    const int desktop = desktopNamed(option("--desktop", QStringLiteral("bare")));
    const int seeds = option("--seeds", QStringLiteral("3")).toInt();
    const int steps = option("--steps", QStringLiteral("150")).toInt();
    const quint32 first = option("--first", QString::number(QRandomGenerator::global()->bounded(1000000u))).toUInt();
    const bool keepGoing = !arguments.contains(QStringLiteral("--stop"));
    if (desktop < 0 || seeds < 1 || steps < 1) {
        std::fprintf(stderr, "bench_toolbar_walk: see the head of its source for its options\n");
        return 1;
    }
    std::printf("walks on %s: seeds %u to %u, %d actions each\n", qPrintable(TestDesktop::name(desktop)), first,
                first + quint32(seeds) - 1, steps);

    WalkCoverage taken;
    // Each kind of fault: how often, and the report of its first finding.
    QMap<QString, QPair<int, QString>> kinds;
    int actions = 0;
    QElapsedTimer clock;
    clock.start();
    for (quint32 seed = first; seed < first + quint32(seeds); ++seed) {
        WalkCoverage own;
        const Walker::Result result = Walker(desktop).walk(seed, Walker::plan(seed, steps, own), keepGoing);
        taken.add(result.coverage);
        actions += result.actions.size();
        std::printf("seed %u: %d actions, %d faults%s\n", seed, int(result.actions.size()), int(result.faults.size()),
                    result.cutShort ? " (cut short)" : "");
        for (const Walker::Fault &fault : result.faults) {
            for (const QString &line : fault.lines) {
                // The stacks a fault is told with are no fault of their own.
                if (line.startsWith(QLatin1String("the server's stack"))
                    || line.startsWith(QLatin1String("the manager's list")))
                    continue;
                auto &kind = kinds[kindOf(line)];
                if (kind.first++ == 0)
                    kind.second = QStringLiteral("seed %1, action %2 (\"%3\"), in %4:\n    %5\n    replay: "
                                                 "LUMIDESK_DESKTOP=%6 LUMIDESK_WALK_ACTIONS=\"%7\"")
                                          .arg(seed)
                                          .arg(fault.step)
                                          .arg(result.actions.value(fault.step - 1), fault.mode, line,
                                               TestDesktop::name(desktop),
                                               result.actions.mid(0, fault.step).join(QLatin1Char(',')));
            }
        }
        std::fflush(stdout);
    }
    std::printf("\n%d kinds of fault:\n", int(kinds.size()));
    for (auto kind = kinds.cbegin(); kind != kinds.cend(); ++kind)
        std::printf("  x%d, first at %s\n", kind->first, qPrintable(kind->second));
    std::printf("\n%s\n  %d pairs not taken\n", qPrintable(taken.report()), int(taken.missing().size()));
    std::printf("%d actions in %.0f s: %.2f s an action, with its judging\n", actions, clock.elapsed() / 1000.0,
                actions ? clock.elapsed() / 1000.0 / actions : 0.0);
    return 0;
}
