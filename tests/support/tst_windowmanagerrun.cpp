#include "windowmanagerrun.h"

#include <QtTest>

#include <csignal>

// The tests' window manager on their display: a manager that does not end when told still leaves the
// screen to the next one, which every later row of a test needs.
class TestWindowManagerRun : public QObject
{
    Q_OBJECT

private slots:
    void aManagerThatIgnoresTheEndIsEnded_data();
    void aManagerThatIgnoresTheEndIsEnded();
};

namespace {

// The manager process itself, under its session bus's runner.
qint64 managerUnder(qint64 runner, const QString &name)
{
    for (qint64 child : WindowManagerRun::childrenOf(runner)) {
        if (WindowManagerRun::commandOf(child) == name.toLatin1())
            return child;
    }
    return 0;
}

} // namespace

void TestWindowManagerRun::aManagerThatIgnoresTheEndIsEnded_data()
{
    QTest::addColumn<int>("row");
    QTest::newRow("xfwm4") << int(TestDesktop::Xfwm4);
    QTest::newRow("metacity") << int(TestDesktop::Metacity);
}

void TestWindowManagerRun::aManagerThatIgnoresTheEndIsEnded()
{
    QFETCH(int, row);
    const auto desktop = TestDesktop::Kind(row);
    {
        WindowManagerRun first(desktop);
        QVERIFY(first.start());
        const qint64 manager = managerUnder(first.processId(), TestDesktop::name(desktop));
        QVERIFY(manager != 0);
        // Stopped, it takes no signal to end but the one that cannot be caught.
        QCOMPARE(::kill(pid_t(manager), SIGSTOP), 0);
        first.stop();
        QVERIFY2(!WindowManagerRun::managing(), "the screen is still held");
    }
    WindowManagerRun next(desktop);
    QVERIFY2(next.start(), "the next manager did not start");
}

QTEST_MAIN(TestWindowManagerRun)
#include "tst_windowmanagerrun.moc"
