#include "walker.h"

#include "manager/doccammanager.h"
#include "testdesktop.h"
#include "toolbarfixture.h"
#include "xdotool.h"

#include <QtTest>

namespace {

// The seeds every desktop walks in CI: together they take every action in every mode where it can be
// taken (the last test function holds them to it).
const QList<quint32> Seeds = {1, 2, 3, 4};
const int Steps = 150;

// The actions of a walk: those LUMIDESK_WALK_ACTIONS lists, or those the model draws from the seed after
// the CI's seeds before it.
QStringList actionsOf(quint32 seed)
{
    const QStringList replay = Walker::actionsToReplay();
    if (!replay.isEmpty())
        return replay;
    WalkCoverage taken;
    for (int i = 0; i < Seeds.indexOf(seed); ++i)
        Walker::plan(Seeds.at(i), Walker::stepsOr(Steps), taken);
    return Walker::plan(seed, Walker::stepsOr(Steps), taken);
}

QList<quint32> seedsOfThisRun()
{
    // A list of actions replays once.
    if (!qEnvironmentVariableIsEmpty("LUMIDESK_WALK_ACTIONS"))
        return {Seeds.first()};
    bool number = false;
    const quint32 seed = quint32(qEnvironmentVariableIntValue("LUMIDESK_WALK_SEED", &number));
    return number ? QList<quint32>{seed} : Seeds;
}

} // namespace

// Walks through the programs as a user, along sequences of actions drawn from a model of their modes, on
// each desktop, judging after every action what must always hold (see Walker). A failing walk says its
// seed and its actions; LUMIDESK_WALK_SEED and LUMIDESK_WALK_ACTIONS replay it, LUMIDESK_WALK_STEPS
// makes the walks longer, LUMIDESK_WALK_KEEP_GOING has them go on past their faults.
class TestWalk : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void plannedWalksTakeEverything();
    void walks_data();
    void walks();
    void everyActionTakenInEveryMode();

private:
    WalkCoverage m_coverage;
    bool m_allWalked = true;
};

void TestWalk::initTestCase()
{
    toolbar::useSimulatedDevices();
    QVERIFY(DocCamManager::getDocCamManager());
    QCOMPARE(QGuiApplication::platformName(), QStringLiteral("xcb"));
    QVERIFY2(xdotool({"version"}), "xdotool is needed to act as the user");
    QVERIFY2(!TestDesktop::ofThisRun().isEmpty(), "LUMIDESK_DESKTOP names no desktop this test knows");
}

// The CI's walks, as the model draws them, take every action in every mode where it can be taken.
void TestWalk::plannedWalksTakeEverything()
{
    WalkCoverage taken;
    for (quint32 seed : Seeds)
        Walker::plan(seed, Walker::stepsOr(Steps), taken);
    qInfo("the planned walks' %s", qPrintable(taken.report()));
    const QStringList missing = taken.missing();
    QVERIFY2(missing.isEmpty(), qPrintable(QStringLiteral("not taken: ") + missing.join(QStringLiteral("; "))));
}

void TestWalk::walks_data()
{
    QTest::addColumn<int>("desktop");
    QTest::addColumn<quint32>("seed");
    for (int desktop : TestDesktop::ofThisRun()) {
        for (quint32 seed : seedsOfThisRun())
            QTest::addRow("%s, seed %u", qPrintable(TestDesktop::name(desktop)), seed) << desktop << seed;
    }
}

void TestWalk::walks()
{
    QFETCH(int, desktop);
    QFETCH(quint32, seed);

    const Walker::Result result = Walker(desktop).walk(seed, actionsOf(seed), Walker::keepGoing());
    qInfo("%s", qPrintable(result.coverage.report()));
    m_coverage.add(result.coverage);
    m_allWalked = m_allWalked && !result.cutShort && Walker::actionsToReplay().isEmpty();
    // Line by line: a failure's message is cut short past a length.
    for (const QString &line : result.report.split(QLatin1Char('\n'), Qt::SkipEmptyParts))
        qInfo("%s", qPrintable(line));
    for (const QString &line : result.open)
        qInfo("known and open, %s", qPrintable(line));
    QVERIFY2(result.passed, qPrintable(QStringLiteral("%1 faults on the walk (said above)").arg(result.faults.size())));
}

// What the seeds took together, on this run's desktops: every action in every mode where it can be.
void TestWalk::everyActionTakenInEveryMode()
{
    qInfo("all walks of this run, %s", qPrintable(m_coverage.report(true)));
    if (!m_allWalked || !seedsOfThisRun().startsWith(Seeds.first()) || seedsOfThisRun().size() != Seeds.size())
        return;
    const QStringList missing = m_coverage.missing();
    QVERIFY2(missing.isEmpty(), qPrintable(QStringLiteral("not taken: ") + missing.join(QStringLiteral("; "))));
}

QTEST_MAIN(TestWalk)
#include "tst_toolbar_walk.moc"
