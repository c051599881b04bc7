// What the programs learn from and ask of the window system, on a real X server with and without a
// real window manager: whether one runs (also one started or ended while the program runs), a
// window kept out of the taskbar, and one window put directly above another.
#include "desktop/taskbarentry.h"
#include "desktop/windowsystem.h"
#include "xstackorder.h"

#include <QDeadlineTimer>
#include <QSignalSpy>
#include <QWidget>
#include <QWindow>
#include <QtTest>

#include <memory>

using platform::TaskbarEntry;
using platform::WindowSystem;

namespace {

std::unique_ptr<QWidget> shownWindow(const QRect &place, QWidget *parent = nullptr,
                                     Qt::WindowFlags flags = Qt::Window, bool entry = false)
{
    auto window = std::make_unique<QWidget>(parent, flags);
    if (entry)
        TaskbarEntry::give(window.get());
    window->setGeometry(place);
    window->show();
    return window;
}

// A manager that has just taken the screen may still drop what reaches it (openbox does, a window's
// map included): it is running once it answers.
std::unique_ptr<WindowManagerRun> startedManager(int manager)
{
    if (manager < 0)
        return nullptr;
    auto run = std::make_unique<WindowManagerRun>(WindowManagerRun::Manager(manager));
    if (!run->start())
        return nullptr;
    QDeadlineTimer deadline(30000);
    while (!deadline.hasExpired()) {
        if (WindowManagerRun::settle(1000))
            return run;
    }
    return nullptr;
}

} // namespace

class TestWindowSystem : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void managerFollowed_data();
    void managerFollowed();
    void keptOutOfTheTaskbar_data();
    void keptOutOfTheTaskbar();
    void restackedAboveASibling_data();
    void restackedAboveASibling();

private:
    void addManagers(bool bare);
};

void TestWindowSystem::initTestCase()
{
    QCOMPARE(QGuiApplication::platformName(), QStringLiteral("xcb"));
    TaskbarEntry::keepOutAllButEntries();
}

void TestWindowSystem::addManagers(bool bare)
{
    QTest::addColumn<int>("manager");
    if (bare)
        QTest::newRow("bare") << -1;
    for (WindowManagerRun::Manager each : {WindowManagerRun::Openbox, WindowManagerRun::Xfwm4, WindowManagerRun::Icewm})
        QTest::newRow(qPrintable(WindowManagerRun::name(each))) << int(each);
}

void TestWindowSystem::managerFollowed_data()
{
    addManagers(false);
}

// The program is already running when the manager starts and when it ends: a maximise or a minimise
// asked for right then must know.
void TestWindowSystem::managerFollowed()
{
    QFETCH(int, manager);
    QSignalSpy changed(WindowSystem::instance(), &WindowSystem::managerChanged);
    QVERIFY(!WindowSystem::managerRunning());
    auto run = std::make_unique<WindowManagerRun>(WindowManagerRun::Manager(manager));
    QVERIFY(run->start());
    QVERIFY(WindowSystem::managerRunning());
    QVERIFY(WindowSystem::canMinimize());
    QTRY_VERIFY(!changed.isEmpty() && changed.last().at(0).toBool());
    run.reset();
    QVERIFY(!WindowSystem::managerRunning());
    QVERIFY(!WindowSystem::canMinimize());
    QTRY_VERIFY(!changed.last().at(0).toBool());
}

void TestWindowSystem::keptOutOfTheTaskbar_data()
{
    addManagers(true);
}

// A window without an entry of its own is kept out of the taskbar and the pager at every showing; one
// given an entry keeps it.
void TestWindowSystem::keptOutOfTheTaskbar()
{
    QFETCH(int, manager);
    const auto run = startedManager(manager);
    QCOMPARE(bool(run), manager >= 0);
    auto owner = shownWindow(QRect(100, 100, 300, 200), nullptr, Qt::Window, true);
    auto dialog = shownWindow(QRect(500, 100, 300, 200), owner.get(), Qt::Dialog);
    QVERIFY(QTest::qWaitForWindowExposed(owner.get()));
    QVERIFY(QTest::qWaitForWindowExposed(dialog.get()));
    const QStringList skip = {QStringLiteral("_NET_WM_STATE_SKIP_TASKBAR"), QStringLiteral("_NET_WM_STATE_SKIP_PAGER")};
    const auto keptOut = [&skip](QWidget *window) {
        const QStringList states = XManagerView::states(XManagerView::windowOf(window));
        return states.contains(skip.at(0)) && states.contains(skip.at(1));
    };
    // A manager starved of the processor (the suite beside busy loops) can take seconds over each
    // showing.
    const int managerMs = manager >= 0 ? 60000 : 5000;
    for (int round = 0; round < 3; ++round) {
        // Taken in first, so that the hide below is of a window the manager holds.
        if (manager >= 0)
            QTRY_VERIFY_WITH_TIMEOUT(XManagerView::clients().contains(XManagerView::windowOf(dialog.get())), managerMs);
        QTRY_VERIFY2_WITH_TIMEOUT(keptOut(dialog.get()),
                                  qPrintable(QStringLiteral("round %1: %2").arg(round).arg(XManagerView::states(XManagerView::windowOf(dialog.get())).join(QLatin1Char(' ')))),
                                  managerMs);
        QVERIFY(!keptOut(owner.get()));
        // Shown again once the manager has let it go, which drops the states the window held. (Shown
        // again before that, icewm may re-take the window with its states gone.)
        dialog->hide();
        // Openbox just started can take its time over it (over 20 s seen beside a sanitizer build).
        if (manager >= 0)
            QTRY_VERIFY_WITH_TIMEOUT(!XManagerView::clients().contains(XManagerView::windowOf(dialog.get())), managerMs);
        dialog->show();
        QVERIFY(QTest::qWaitForWindowExposed(dialog.get()));
    }
}

void TestWindowSystem::restackedAboveASibling_data()
{
    addManagers(true);
}

// The second window goes directly above the first, which lies above it afterwards whatever the manager
// (one that takes no restack request is asked with a raise as the user's).
void TestWindowSystem::restackedAboveASibling()
{
    QFETCH(int, manager);
    const auto run = startedManager(manager);
    QCOMPARE(bool(run), manager >= 0);
    auto lower = shownWindow(QRect(100, 100, 300, 200));
    auto upper = shownWindow(QRect(200, 150, 300, 200));
    QVERIFY(QTest::qWaitForWindowExposed(lower.get()));
    QVERIFY(QTest::qWaitForWindowExposed(upper.get()));
    QTRY_VERIFY(XStackOrder::above({upper.get()}, {lower.get()}));
    QVERIFY(WindowManagerRun::settle());

    // Now the first is put above the second.
    WindowSystem::restackAbove(lower->windowHandle(), upper->windowHandle());
    QVERIFY(WindowManagerRun::settle());
    if (manager == WindowManagerRun::Xfwm4) {
        // xfwm4 takes no restack request: the raise as the user's does it.
        QVERIFY(!XStackOrder::above({lower.get()}, {upper.get()}));
        WindowSystem::raiseAsUser(lower->windowHandle());
        QVERIFY(WindowManagerRun::settle());
    }
    QTRY_VERIFY(XStackOrder::above({lower.get()}, {upper.get()}));
    QVERIFY(!XManagerView::states(XManagerView::windowOf(lower.get())).contains(QStringLiteral("_NET_WM_STATE_DEMANDS_ATTENTION")));
}

QTEST_MAIN(TestWindowSystem)
#include "tst_windowsystem.moc"
