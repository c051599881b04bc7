#include "desktop/windowsystem.h"
#include "tardymanager.h"
#include "toolbar/stackingpolicy.h"
#include "xmanagerview.h"
#include "xstackorder.h"

#include <QtTest>
#include <QScopeGuard>
#include <QWidget>

#include <xcb/xcb.h>

#include <memory>

using platform::WindowSystem;

namespace {

// A window of another program, made on a connection of its own and saying it belongs to a process of
// that program's (EWMH's _NET_WM_PID), which moves it as that program would.
class OtherProgramsWindow
{
public:
    // Not this process: the program's own windows are never taken for the other program's.
    static constexpr quint32 Process = 0x7ffffff0;

    explicit OtherProgramsWindow(const QRect &place)
    {
        m_connection = xcb_connect(nullptr, nullptr);
        if (xcb_connection_has_error(m_connection))
            return;
        const xcb_screen_t *screen = xcb_setup_roots_iterator(xcb_get_setup(m_connection)).data;
        m_root = screen->root;
        m_window = xcb_generate_id(m_connection);
        const quint32 background = screen->white_pixel;
        xcb_create_window(m_connection, XCB_COPY_FROM_PARENT, m_window, m_root, qint16(place.x()), qint16(place.y()),
                          quint16(place.width()), quint16(place.height()), 0, XCB_WINDOW_CLASS_INPUT_OUTPUT,
                          screen->root_visual, XCB_CW_BACK_PIXEL, &background);
        const quint32 process = Process;
        xcb_change_property(m_connection, XCB_PROP_MODE_REPLACE, m_window, XManagerView::atom("_NET_WM_PID"),
                            XCB_ATOM_CARDINAL, 32, 1, &process);
        xcb_map_window(m_connection, m_window);
        xcb_flush(m_connection);
    }

    ~OtherProgramsWindow()
    {
        if (m_connection)
            xcb_disconnect(m_connection);
    }

    // The list of windows a manager gone left on the root (icewm's stays), naming none of this window's
    // program's; none at all for an empty one.
    void leaveClientList(const QList<quint32> &windows)
    {
        const xcb_atom_t list = XManagerView::atom("_NET_CLIENT_LIST");
        if (windows.isEmpty())
            xcb_delete_property(m_connection, m_root, list);
        else
            xcb_change_property(m_connection, XCB_PROP_MODE_REPLACE, m_root, list, XCB_ATOM_WINDOW, 32,
                                quint32(windows.size()), windows.toVector().constData());
        xcb_flush(m_connection);
    }

    // Lowered to the bottom of the stack, by the program itself.
    void lower()
    {
        const quint32 values[] = {XCB_STACK_MODE_BELOW};
        xcb_configure_window(m_connection, m_window, XCB_CONFIG_WINDOW_STACK_MODE, values);
        xcb_flush(m_connection);
    }

    int level() const { return XStackOrder::rootStack().indexOf(m_window); }

private:
    xcb_connection_t *m_connection = nullptr;
    xcb_window_t m_root = XCB_WINDOW_NONE;
    xcb_window_t m_window = XCB_WINDOW_NONE;
};

// A camera window and the bar above it, the bar shown first; the policy keeps the bar on top.
struct CameraUnderBar
{
    CameraUnderBar()
    {
        camera.setGeometry(100, 100, 400, 300);
        bar.setGeometry(200, 350, 600, 80);
    }

    // The bar alone on the screen, taken in by the manager, and the policy's first look made.
    bool barShown()
    {
        bar.show();
        if (!QTest::qWaitFor([this] { return TardyManager::stateOf(&bar) == 1u; }, 5000))
            return false;
        policy.check();
        return QTest::qWaitFor([this] { return !policy.lookPending(); }, 5000);
    }

    // Once the manager has taken the camera window in (its placing is what the policy puts right) and
    // the policy has come to rest after it, the news of the stack included.
    bool cameraSettled(QObject *context)
    {
        if (!QTest::qWaitFor([this] { return TardyManager::stateOf(&camera) == 1u; }, 10000))
            return false;
        bool atRest = false;
        policy.whenAtRest(context, [&atRest] { atRest = true; }, 10000);
        return QTest::qWaitFor([&atRest] { return atRest; }, 15000);
    }

    bool barAboveCamera() const { return XStackOrder::levelOf(&bar) > XStackOrder::levelOf(&camera); }

    QWidget camera{nullptr, Qt::Window | Qt::FramelessWindowHint};
    QWidget bar{nullptr, Qt::Window | Qt::FramelessWindowHint};
    StackingPolicy policy{[this] { return StackingPolicy::Tiers{{&camera}, {&bar}}; }};
};

} // namespace

// The stacking policy against a window manager of the test's own, slow as a real one on a busy machine.
class TestStackingPolicy : public QObject
{
    Q_OBJECT

private slots:
    void windowsTakenInOneByOneCostOneCorrection();
    void answersToOtherQuestionsAreNotTheCorrections_data();
    void answersToOtherQuestionsAreNotTheCorrections();
    void aManagerThatTakesNoRestacksIsRaisedOn();
    void anotherProgramsWindowsLieAboveTheirTier_data();
    void anotherProgramsWindowsLieAboveTheirTier();
};

// The windows of a layout, shown at once, that a busy manager takes in one after the other, putting
// each on top as managers place a new window: the bar is put back above them once, when the manager
// has taken in the last, not once for each.
void TestStackingPolicy::windowsTakenInOneByOneCostOneCorrection()
{
    TardyManager manager(300);
    QVERIFY(manager.start());
    QTRY_VERIFY(WindowSystem::managerRunning());

    QWidget first(nullptr, Qt::Window | Qt::FramelessWindowHint);
    QWidget second(nullptr, Qt::Window | Qt::FramelessWindowHint);
    QWidget bar(nullptr, Qt::Window | Qt::FramelessWindowHint);
    first.setGeometry(100, 100, 400, 300);
    second.setGeometry(300, 200, 400, 300);
    bar.setGeometry(200, 350, 600, 80);
    StackingPolicy policy([&] { return StackingPolicy::Tiers{{&first, &second}, {&bar}}; });
    bar.show();
    QTRY_COMPARE(TardyManager::stateOf(&bar), 1u);
    policy.check();
    QTRY_VERIFY(!policy.lookPending());
    const int before = policy.corrections();

    first.show();
    second.show();
    policy.check();
    QTRY_VERIFY_WITH_TIMEOUT(TardyManager::stateOf(&first) == 1 && TardyManager::stateOf(&second) == 1, 10000);
    const auto state = [&] {
        return QStringLiteral("%1 corrections, levels %2 %3 under the bar's %4")
                .arg(policy.corrections() - before)
                .arg(XStackOrder::levelOf(&first))
                .arg(XStackOrder::levelOf(&second))
                .arg(XStackOrder::levelOf(&bar));
    };
    QTRY_VERIFY2_WITH_TIMEOUT(!policy.lookPending(), qPrintable(state()), 15000);
    const int barLevel = XStackOrder::levelOf(&bar);
    QVERIFY(XStackOrder::levelOf(&first) >= 0 && XStackOrder::levelOf(&second) >= 0);
    QVERIFY2(barLevel > XStackOrder::levelOf(&first) && barLevel > XStackOrder::levelOf(&second),
             "the bar is not above the windows");
    QCOMPARE(policy.corrections() - before, 1);
}

void TestStackingPolicy::answersToOtherQuestionsAreNotTheCorrections_data()
{
    // How long the manager takes a window in, and the bound of the other question's wait.
    QTest::addColumn<int>("takeInMs");
    QTest::addColumn<int>("otherBoundMs");
    QTest::newRow("answered within its bound") << 300 << 10000;
    // The wait for it has ended by then: the late answer is still the other question's.
    QTest::newRow("answered after its bound") << 1000 << 50;
}

// Another part of the program asks the manager a question just before the policy corrects the order:
// its answer, which comes before the manager has restacked, is not taken for the correction's, so the
// correction is neither judged failed nor made again by raising.
void TestStackingPolicy::answersToOtherQuestionsAreNotTheCorrections()
{
    QFETCH(int, takeInMs);
    QFETCH(int, otherBoundMs);
    TardyManager manager(takeInMs, 300);
    QVERIFY(manager.start());
    QTRY_VERIFY(WindowSystem::managerRunning());

    CameraUnderBar windows;
    QVERIFY(windows.barShown());
    const int corrections = windows.policy.corrections();

    // The manager places the camera window on top, over the bar, and then answers the other question:
    // the policy has sent its correction by then.
    windows.camera.show();
    bool caughtUp = false;
    WindowSystem::whenManagerCaughtUp(this, [&caughtUp] { caughtUp = true; }, otherBoundMs);
    windows.policy.check();
    QTRY_VERIFY_WITH_TIMEOUT(caughtUp, 10000);
    // A policy that waited for the manager past its own bound has looked before, at a window not yet
    // on the screen: it is judged once the manager has taken the window in.
    QVERIFY(windows.cameraSettled(this));
    QVERIFY2(windows.barAboveCamera(), "the bar is not above the camera");
    QCOMPARE(windows.policy.corrections() - corrections, 1);
    QCOMPARE(windows.policy.fallBacks(), 0);
}

// A manager that says it takes no restack request (as xfwm4 does) is asked with a raise as the user's
// from the first correction: none is spent on a request it leaves undone.
void TestStackingPolicy::aManagerThatTakesNoRestacksIsRaisedOn()
{
    TardyManager manager(300, 0, false);
    QVERIFY(manager.start());
    QTRY_VERIFY(WindowSystem::managerRunning());
    QTRY_VERIFY(!WindowSystem::managerTakesRestacks());

    CameraUnderBar windows;
    QVERIFY(windows.barShown());

    // Placed on top as it is taken in, over the bar.
    windows.camera.show();
    windows.policy.check();
    QVERIFY(windows.cameraSettled(this));
    QVERIFY2(windows.barAboveCamera(), "the bar is not above the camera");
    QCOMPARE(windows.policy.corrections(), 1);
    QCOMPARE(windows.policy.fallBacks(), 0);
}

void TestStackingPolicy::anotherProgramsWindowsLieAboveTheirTier_data()
{
    QTest::addColumn<bool>("managed");
    QTest::addColumn<bool>("keepsOursAbove");
    // Asked for a restack first, which that manager refuses; then ours are lowered under the other's.
    QTest::addColumn<int>("fallBacks");
    QTest::newRow("bare") << false << false << 0;
    QTest::newRow("a manager that lists no new order") << true << false << 0;
    QTest::newRow("a manager that keeps our windows over another program's") << true << true << 1;
}

// Another program's windows in a tier above the program's own (the pen's, over the camera windows), on
// a bare server (a manager gone may have left its list of windows on the root, which tells nothing any
// more), and under a manager that restacks them without listing the new order (icewm after a click it
// handled itself), where nothing but the windows themselves, or the frames that hold them, tell of
// their restacks: put back above the program's window it raised over them, and above it when their
// own program lowers them under it, which the policy hears of though nothing of the program's own
// moved; the program's window raised within its tier stays under them, and leaves nothing to correct.
// Under a manager that puts no other program's window over ours (kwin, while a dialog of ours is
// active), the same, by lowering ours once a restack did not hold, never by raising the other's as the
// user's (which kwin answers with an attention mark).
void TestStackingPolicy::anotherProgramsWindowsLieAboveTheirTier()
{
    // A manager and a server beside much other work take seconds to answer.
    constexpr int SettleMs = 30000;
    QFETCH(bool, managed);
    QFETCH(bool, keepsOursAbove);
    QFETCH(int, fallBacks);
    std::unique_ptr<TardyManager> manager;
    if (managed) {
        manager = std::make_unique<TardyManager>(0);
        QVERIFY(manager->start());
        QTRY_VERIFY_WITH_TIMEOUT(WindowSystem::managerRunning(), SettleMs);
    }
    QWidget camera(nullptr, Qt::Window | Qt::FramelessWindowHint);
    camera.setGeometry(100, 100, 400, 300);
    camera.show();
    QVERIFY(QTest::qWaitForWindowExposed(&camera));
    if (keepsOursAbove)
        manager->keepAboveOthers(quint32(camera.winId()));
    OtherProgramsWindow other(QRect(200, 150, 400, 300));
    QTRY_VERIFY_WITH_TIMEOUT(other.level() >= 0, SettleMs);
    // Without a manager the server's windows tell, whatever a manager gone left on the root; the
    // manager here lists nothing.
    other.leaveClientList(managed ? QList<quint32>() : QList<quint32>{quint32(camera.winId())});
    const auto listGone = qScopeGuard([&other] { other.leaveClientList({}); });
    StackingPolicy policy([&camera] {
        StackingPolicy::Tiers tiers{{&camera}, {}};
        for (const WindowSystem::ProcessWindow &window : WindowSystem::windowsOfProcess(OtherProgramsWindow::Process))
            tiers.last().append(StackingPolicy::Window::foreign(window.id));
        return tiers;
    });
    const auto otherAbove = [&] { return other.level() > XStackOrder::levelOf(&camera); };
    const auto atRest = [&policy] {
        return XManagerView::waitUntilQuiet(100) && QTest::qWaitFor([&policy] { return !policy.lookPending(); });
    };

    camera.raise();
    QTRY_VERIFY_WITH_TIMEOUT(!otherAbove(), SettleMs);
    policy.check();
    QTRY_VERIFY2_WITH_TIMEOUT(otherAbove(), "the other program's window is not put back above the program's",
                              SettleMs);
    QVERIFY(atRest());
    QCOMPARE(policy.corrections(), 1 + fallBacks);

    // The lowering reaches the server through the other program's connection and the manager: the
    // order is judged once the policy has seen it and answered.
    other.lower();
    QTRY_COMPARE_WITH_TIMEOUT(policy.corrections(), 2 + fallBacks, SettleMs);
    QTRY_VERIFY2_WITH_TIMEOUT(otherAbove(),
                              "the other program's window lowered under the program's is not put back above it",
                              SettleMs);
    QVERIFY(atRest());
    QCOMPARE(policy.corrections(), 2 + fallBacks);

    camera.lower();
    QTRY_COMPARE_WITH_TIMEOUT(XStackOrder::levelOf(&camera), 0, SettleMs);
    policy.raiseWithinTier(&camera);
    // Directly under the other program's window (where the policy's corrections may have left it).
    QTRY_COMPARE_WITH_TIMEOUT(XStackOrder::levelOf(&camera), other.level() - 1, SettleMs);
    QVERIFY(atRest());
    QVERIFY2(otherAbove(), "the program's window raised itself over the other program's");
    QCOMPARE(policy.corrections(), 2 + fallBacks);
    QVERIFY(!policy.gaveUp());
    QCOMPARE(policy.fallBacks(), fallBacks);
}

QTEST_MAIN(TestStackingPolicy)
#include "tst_toolbar_stackingpolicy.moc"
