// What the programs learn from and ask of the window system, on a real X server with and without a
// real window manager: whether one runs (also one started or ended while the program runs), what the
// watch of the screen hears and what it leaves alone, a window kept out of the taskbar, one window put
// directly above another, a wait for the manager's word, and a window's place kept true.
#include "desktop/taskbarentry.h"
#include "desktop/windowsystem.h"
#include "x11/x11clientmessage.h"
#include "x11/x11windowwatch.h"
#include "xdotool.h"
#include "tardymanager.h"
#include "testdesktop.h"
#include "windowmanagerrun.h"
#include "xdesktopread.h"
#include "xmanagerview.h"
#include "xstackorder.h"

#include <QSignalSpy>
#include <QElapsedTimer>
#include <QScopeGuard>
#include <QWidget>
#include <QWindow>
#include <QX11Info>
#include <QtTest>

#include <xcb/xcb.h>

#include <cstdlib>
#include <cstring>
#include <memory>

using platform::TaskbarEntry;
using platform::X11ClientMessage;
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

// Two windows of the program, the second shown over a part of the first.
struct OverlappingPair
{
    std::unique_ptr<QWidget> lower = shownWindow(QRect(100, 100, 300, 200));
    std::unique_ptr<QWidget> upper = shownWindow(QRect(200, 150, 300, 200));

    // Both on the screen, the second above.
    bool shown() const
    {
        return QTest::qWaitForWindowExposed(lower.get()) && QTest::qWaitForWindowExposed(upper.get())
               && QTest::qWaitFor([this] { return XStackOrder::above({upper.get()}, {lower.get()}); });
    }
};

std::unique_ptr<WindowManagerRun> startedManager(int manager)
{
    if (!TestDesktop::managed(manager))
        return nullptr;
    auto run = std::make_unique<WindowManagerRun>(TestDesktop::Kind(manager));
    return run->start() ? std::move(run) : nullptr;
}

// The sequence number the toolkit's connection is at: each request the program sends moves it on by
// one (the reading itself included), whether or not it waits for an answer.
unsigned int requestsSent()
{
    xcb_connection_t *c = QX11Info::connection();
    const xcb_get_input_focus_cookie_t cookie = xcb_get_input_focus(c);
    xcb_discard_reply(c, cookie.sequence);
    return cookie.sequence;
}

// Waits until a timer of twice ms, started now, has fired: a timer of this thread started before with
// an interval of ms has fired by then, however late either ran.
bool outlastTimer(int ms)
{
    bool fired = false;
    QTimer::singleShot(2 * ms, [&fired] { fired = true; });
    return QTest::qWaitFor([&fired] { return fired; }, 2 * ms + 10000);
}

// A window of another program, on a connection of its own, that its user drags about.
class OtherProgramsWindow
{
public:
    ~OtherProgramsWindow()
    {
        if (m_connection)
            xcb_disconnect(m_connection);
    }

    // Mapped at `place`, and taken in by the manager when one runs.
    bool open(const QRect &place, bool managed)
    {
        m_connection = xcb_connect(nullptr, nullptr);
        if (xcb_connection_has_error(m_connection))
            return false;
        const xcb_screen_t *screen = xcb_setup_roots_iterator(xcb_get_setup(m_connection)).data;
        m_root = screen->root;
        m_window = xcb_generate_id(m_connection);
        xcb_create_window(m_connection, XCB_COPY_FROM_PARENT, m_window, m_root, int16_t(place.x()),
                          int16_t(place.y()), uint16_t(place.width()), uint16_t(place.height()), 0,
                          XCB_WINDOW_CLASS_INPUT_OUTPUT, screen->root_visual, 0, nullptr);
        xcb_map_window(m_connection, m_window);
        xcb_flush(m_connection);
        return QTest::qWaitFor(
                [&] { return managed ? XManagerView::clients().contains(m_window) : origin() != QPoint(-1, -1); },
                30000);
    }

    // Raises a window of the screen, the root's child `top`, as a program that keeps its own order
    // would, behind the manager's back.
    void raise(quint32 top)
    {
        const quint32 values[] = {XCB_STACK_MODE_ABOVE};
        xcb_configure_window(m_connection, top, XCB_CONFIG_WINDOW_STACK_MODE, values);
        xcb_flush(m_connection);
    }

    // Moved by `by`, as its user drags it; returns once it stands elsewhere.
    bool moveBy(const QPoint &by)
    {
        const QPoint before = origin();
        m_place += by;
        const quint32 values[] = {quint32(m_place.x()), quint32(m_place.y())};
        xcb_configure_window(m_connection, m_window, XCB_CONFIG_WINDOW_X | XCB_CONFIG_WINDOW_Y, values);
        xcb_flush(m_connection);
        return QTest::qWaitFor([&] { return origin() != before; }, 10000);
    }

private:
    // Where the window is on the screen, as its own connection reads it.
    QPoint origin() const
    {
        const std::unique_ptr<xcb_translate_coordinates_reply_t, decltype(&free)> reply(
                xcb_translate_coordinates_reply(m_connection,
                                                xcb_translate_coordinates(m_connection, m_window, m_root, 0, 0),
                                                nullptr),
                &free);
        return reply ? QPoint(reply->dst_x, reply->dst_y) : QPoint(-1, -1);
    }

    xcb_connection_t *m_connection = nullptr;
    xcb_window_t m_root = XCB_WINDOW_NONE;
    xcb_window_t m_window = XCB_WINDOW_NONE;
    QPoint m_place = QPoint(600, 300);
};

// What the toolkit reports of the window system's errors, for as long as the object lives.
class ReportedErrors
{
public:
    ReportedErrors() { s_previous = qInstallMessageHandler(&ReportedErrors::take); }
    ~ReportedErrors() { qInstallMessageHandler(s_previous); }

    static QStringList lines() { return s_lines; }

private:
    static void take(QtMsgType type, const QMessageLogContext &context, const QString &message)
    {
        if (message.contains(QLatin1String("XCB error")))
            s_lines.append(message);
        s_previous(type, context, message);
    }

    static QtMessageHandler s_previous;
    static QStringList s_lines;
};

QtMessageHandler ReportedErrors::s_previous = nullptr;
QStringList ReportedErrors::s_lines;

// Tells the toolkit, as a manager would, that the widget's window stands at the screen's corner.
class CornerReport : public QObject
{
public:
    explicit CornerReport(QWidget *window)
        : m_window(window)
    {
        window->installEventFilter(this);
    }

    // Whether the toolkit took the report: its record of the window's place was the corner once.
    bool taken() const { return m_taken; }

    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched != m_window)
            return false;
        if (event->type() == QEvent::Show && !m_sent) {
            // Sent before the toolkit maps the window: the report comes before its first exposure.
            m_sent = true;
            xcb_configure_notify_event_t report;
            memset(&report, 0, sizeof report);
            report.response_type = XCB_CONFIGURE_NOTIFY;
            report.event = report.window = xcb_window_t(m_window->winId());
            report.width = uint16_t(m_window->width());
            report.height = uint16_t(m_window->height());
            xcb_connection_t *c = QX11Info::connection();
            xcb_send_event(c, 0, report.window, XCB_EVENT_MASK_STRUCTURE_NOTIFY, reinterpret_cast<const char *>(&report));
            xcb_flush(c);
        } else if (event->type() == QEvent::Move && m_window->pos() == QPoint(0, 0)) {
            m_taken = true;
        }
        return false;
    }

private:
    QWidget *m_window;
    bool m_sent = false;
    bool m_taken = false;
};

} // namespace

class TestWindowSystem : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void managerFollowed_data();
    void managerFollowed();
    void otherProgramsWindowsCostNothing_data();
    void otherProgramsWindowsCostNothing();
    void keptOutOfTheTaskbar_data();
    void keptOutOfTheTaskbar();
    void restackedAboveASibling_data();
    void restackedAboveASibling();
    void settledOnTheManagersWord();
    void caughtUpOnTheAnswerToItsOwnQuestion_data();
    void caughtUpOnTheAnswerToItsOwnQuestion();
    void placeKeptPastAReportOfTheCorner();
    void framesGoneMeanwhileAreNoFault();
    void userPressesHeard();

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
        QTest::newRow("bare") << int(TestDesktop::Bare);
    for (int each : {TestDesktop::Openbox, TestDesktop::Xfwm4, TestDesktop::Icewm})
        QTest::newRow(qPrintable(TestDesktop::name(each))) << each;
}

void TestWindowSystem::managerFollowed_data()
{
    addManagers(false);
}

// The program is already running when the manager starts and when it ends: a maximise or a minimise
// asked for after that must know. The program knows from the manager's own word, once it has read what
// came before (as it reads a user's later click after it), without asking the server each time.
void TestWindowSystem::managerFollowed()
{
    QFETCH(int, manager);
    QSignalSpy changed(WindowSystem::instance(), &WindowSystem::managerChanged);
    QVERIFY(!WindowSystem::managerRunning());
    auto run = std::make_unique<WindowManagerRun>(TestDesktop::Kind(manager));
    QVERIFY(run->start());
    QTRY_VERIFY(WindowSystem::managerRunning());
    QVERIFY(WindowSystem::canMinimize());
    QCOMPARE(changed.count(), 1);
    QVERIFY(changed.last().at(0).toBool());
    const unsigned int before = requestsSent();
    for (int ask = 0; ask < 10; ++ask)
        QVERIFY(WindowSystem::managerRunning());
    QCOMPARE(requestsSent() - before, 1u);
    run.reset();
    QTRY_VERIFY(!WindowSystem::managerRunning());
    QVERIFY(!WindowSystem::canMinimize());
    QCOMPARE(changed.count(), 2);
    QVERIFY(!changed.last().at(0).toBool());
}

void TestWindowSystem::otherProgramsWindowsCostNothing_data()
{
    addManagers(true);
}

// The watch of the screen follows only what can change the order of the program's own windows: another
// program's window dragged about makes the program read nothing; one of its own raised is heard, also
// when another program raises it behind the manager's back (the manager's list then stays as it was).
void TestWindowSystem::otherProgramsWindowsCostNothing()
{
    QFETCH(int, manager);
    const auto run = startedManager(manager);
    QCOMPARE(bool(run), TestDesktop::managed(manager));
    OverlappingPair pair;
    QVERIFY(pair.shown());
    QWidget *lower = pair.lower.get();
    OtherProgramsWindow other;
    QVERIFY(other.open(QRect(600, 300, 200, 150), TestDesktop::managed(manager)));
    QVERIFY(XManagerView::waitUntilQuiet(100));
    QVERIFY(outlastTimer(platform::X11WindowWatch::BurstMs));

    QSignalSpy changes(WindowSystem::instance(), &WindowSystem::stackingChanged);
    for (int move = 0; move < 100; ++move)
        QVERIFY(other.moveBy(QPoint(3, 2)));
    QVERIFY(XManagerView::waitUntilQuiet(100));
    QVERIFY(outlastTimer(platform::X11WindowWatch::BurstMs));
    QVERIFY2(changes.isEmpty(),
             qPrintable(QStringLiteral("%1 reads of the stack for 100 moves of another program's window")
                                .arg(changes.count())));

    const quint32 lowerId = XManagerView::windowOf(lower);
    other.raise(XDesktopRead::take({lowerId}).windows.value(lowerId).top);
    // (xfwm4 puts it back at once: heard all the same.)
    QTRY_VERIFY(!changes.isEmpty());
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
    QCOMPARE(bool(run), TestDesktop::managed(manager));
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
    const int managerMs = TestDesktop::managed(manager) ? 60000 : 5000;
    for (int round = 0; round < 3; ++round) {
        // Taken in first, so that the hide below is of a window the manager holds.
        if (TestDesktop::managed(manager))
            QTRY_VERIFY_WITH_TIMEOUT(XManagerView::clients().contains(XManagerView::windowOf(dialog.get())), managerMs);
        QTRY_VERIFY2_WITH_TIMEOUT(keptOut(dialog.get()),
                                  qPrintable(QStringLiteral("round %1: %2").arg(round).arg(XManagerView::states(XManagerView::windowOf(dialog.get())).join(QLatin1Char(' ')))),
                                  managerMs);
        QVERIFY(!keptOut(owner.get()));
        // Shown again once the manager has let it go, which drops the states the window held. (Shown
        // again before that, icewm may re-take the window with its states gone.)
        dialog->hide();
        // Openbox just started can take its time over it (over 20 s seen beside a sanitizer build).
        if (TestDesktop::managed(manager))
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
// (one that takes no restack request is asked with a raise as the user's). The program's own account
// of the order follows once it has heard of the change, and is kept: reading it again asks the server
// nothing.
void TestWindowSystem::restackedAboveASibling()
{
    QFETCH(int, manager);
    const auto run = startedManager(manager);
    QCOMPARE(bool(run), TestDesktop::managed(manager));
    OverlappingPair pair;
    QVERIFY(pair.shown());
    QWidget *lower = pair.lower.get();
    QWidget *upper = pair.upper.get();
    QVERIFY(WindowManagerRun::settle());

    // Now the first is put above the second.
    WindowSystem::restackAbove(lower->windowHandle(), upper->windowHandle());
    QVERIFY(WindowManagerRun::settle());
    if (manager == TestDesktop::Xfwm4) {
        // xfwm4 takes no restack request: the raise as the user's does it.
        QVERIFY(!XStackOrder::above({lower}, {upper}));
        WindowSystem::raiseAsUser(lower->windowHandle());
        QVERIFY(WindowManagerRun::settle());
    }
    QTRY_VERIFY(XStackOrder::above({lower}, {upper}));
    QVERIFY(!XManagerView::states(XManagerView::windowOf(lower)).contains(QStringLiteral("_NET_WM_STATE_DEMANDS_ATTENTION")));
    const QList<QWindow *> both = {lower->windowHandle(), upper->windowHandle()};
    QTRY_VERIFY(WindowSystem::stackLevels(both).at(0) > WindowSystem::stackLevels(both).at(1));
    const unsigned int before = requestsSent();
    for (int read = 0; read < 10; ++read)
        QVERIFY(WindowSystem::stackLevels(both).at(1) >= 0);
    QCOMPARE(requestsSent() - before, 1u);
}

// The wait for a slow manager to take a window in, or to let it go, ends at the manager's word (well
// before its bound), heard by the event loop: the program goes on meanwhile (what it queued runs
// first), and the wait asks the server next to nothing on the program's connection. The manager
// answers a second late: a wait that asked again every few milliseconds would send scores of requests.
void TestWindowSystem::settledOnTheManagersWord()
{
    TardyManager manager(1000);
    QVERIFY(manager.start());
    QTRY_VERIFY(WindowSystem::managerRunning());
    auto window = shownWindow(QRect(100, 100, 300, 200));
    QTRY_COMPARE(TardyManager::stateOf(window.get()), 1u);
    const int bound = 30000;
    for (bool shown : {false, true}) {
        window->setVisible(shown);
        bool queuedRan = false;
        QTimer::singleShot(0, [&queuedRan] { queuedRan = true; });
        const unsigned int before = requestsSent();
        QElapsedTimer waited;
        waited.start();
        bool settled = false;
        bool queuedFirst = false;
        WindowSystem::whenSettled(window->windowHandle(), window.get(), [&] {
            settled = true;
            queuedFirst = queuedRan;
        }, bound);
        QVERIFY2(!settled, "settled before the manager said so");
        QTRY_VERIFY_WITH_TIMEOUT(settled, bound);
        QVERIFY2(waited.elapsed() < bound / 2, qPrintable(QString::number(waited.elapsed())));
        QCOMPARE(TardyManager::stateOf(window.get()), shown ? 1u : 0u);
        // The toolkit's own for the showing and its painting, and a handful of the wait's: not one for
        // each moment of the wait.
        QVERIFY2(requestsSent() - before <= 30, qPrintable(QString::number(requestsSent() - before)));
        QVERIFY2(queuedFirst, "the program stood still while the manager caught up");
    }
}

void TestWindowSystem::caughtUpOnTheAnswerToItsOwnQuestion_data()
{
    // The manager that ran before the slow one: a manager gone leaves the list of what it supported on
    // the screen (icewm does), which says nothing of the next one.
    QTest::addColumn<int>("before");
    QTest::newRow("first manager") << int(TestDesktop::Bare);
    QTest::newRow("after icewm") << int(TestDesktop::Icewm);
}

// The wait for the manager to catch up ends at the answer to its own question: a late answer to one
// asked before, whose wait reached its bound meanwhile, comes while the manager has yet to do what was
// asked of it in between, and says nothing of that. Its own answer comes well before its bound.
void TestWindowSystem::caughtUpOnTheAnswerToItsOwnQuestion()
{
    QFETCH(int, before);
    if (auto earlier = startedManager(before)) {
        QTRY_VERIFY(WindowSystem::managerRunning());
        earlier.reset();
        QTRY_VERIFY(!WindowSystem::managerRunning());
    }
    // Slow to take a window in and to restack one; its answers come at once, in the order asked.
    TardyManager manager(1000, 1000);
    QVERIFY(manager.start());
    QTRY_VERIFY(WindowSystem::managerRunning());
    auto lower = shownWindow(QRect(100, 100, 300, 200));
    QTRY_COMPARE_WITH_TIMEOUT(TardyManager::stateOf(lower.get()), 1u, 10000);

    // The manager takes the second window in, on top; answers the first question, long after its wait
    // ended; then puts the first window above the second, and answers the second question.
    auto upper = shownWindow(QRect(200, 150, 300, 200));
    bool firstEnded = false;
    WindowSystem::whenManagerCaughtUp(this, [&firstEnded] { firstEnded = true; }, 50);
    WindowSystem::restackAbove(lower->windowHandle(), upper->windowHandle());
    bool caughtUp = false;
    bool restacked = false;
    const int bound = 30000;
    QElapsedTimer waited;
    waited.start();
    WindowSystem::whenManagerCaughtUp(this, [&] {
        caughtUp = true;
        restacked = XStackOrder::above({lower.get()}, {upper.get()});
    }, bound);
    QTRY_VERIFY_WITH_TIMEOUT(caughtUp, bound);
    QVERIFY(firstEnded);
    QVERIFY2(restacked, "caught up before the manager had restacked the window");
    QVERIFY2(waited.elapsed() < bound / 2, qPrintable(QStringLiteral("caught up after %1 ms").arg(waited.elapsed())));
}

// A report of the window's place that the toolkit takes before the window is first on the screen (a
// manager's answer, turned into a place by asking the server too early, tells the screen's corner) is
// set right once the window is exposed: the program's record is where it put the window again.
void TestWindowSystem::placeKeptPastAReportOfTheCorner()
{
    QWidget window(nullptr, Qt::Window | Qt::FramelessWindowHint);
    window.setGeometry(300, 200, 320, 240);
    WindowSystem::followPlace(&window);
    CornerReport report(&window);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QVERIFY(report.taken());
    QTRY_COMPARE(window.pos(), QPoint(300, 200));
    QCOMPARE(XStackOrder::topAt(QPoint(310, 210)), quint32(window.winId()));
}

// The toolkit walks the window tree with reads it does not wait on, and a manager may destroy the frame
// a read reaches meanwhile: an error for a window of another client's that is gone (here a window made
// and destroyed by another connection, read as the toolkit reads) is no fault to report. One for a
// window of the program's own still is.
void TestWindowSystem::framesGoneMeanwhileAreNoFault()
{
    QVERIFY(WindowSystem::instance());
    const ReportedErrors reported;
    xcb_connection_t *other = xcb_connect(nullptr, nullptr);
    QVERIFY(!xcb_connection_has_error(other));
    const auto closing = qScopeGuard([other] { xcb_disconnect(other); });
    const xcb_window_t root = QX11Info::appRootWindow();
    const xcb_window_t frame = xcb_generate_id(other);
    xcb_create_window(other, XCB_COPY_FROM_PARENT, frame, root, 0, 0, 10, 10, 0, XCB_WINDOW_CLASS_INPUT_ONLY,
                      XCB_COPY_FROM_PARENT, 0, nullptr);
    xcb_destroy_window(other, frame);
    free(xcb_get_input_focus_reply(other, xcb_get_input_focus(other), nullptr));

    xcb_connection_t *c = QX11Info::connection();
    const xcb_window_t own = xcb_generate_id(c);
    xcb_create_window(c, XCB_COPY_FROM_PARENT, own, root, 0, 0, 10, 10, 0, XCB_WINDOW_CLASS_INPUT_ONLY,
                      XCB_COPY_FROM_PARENT, 0, nullptr);
    xcb_destroy_window(c, own);
    // Unchecked, as the toolkit asks: there is no answer but the error, which comes as an event.
    xcb_query_tree_unchecked(c, frame);
    xcb_translate_coordinates_unchecked(c, frame, root, 0, 0);
    xcb_query_tree_unchecked(c, own);
    xcb_flush(c);
    // The errors come in order: once the one for the program's own window is reported, the others
    // were read before it.
    const QString ownId = QStringLiteral("resource id: %1,").arg(own);
    QTRY_VERIFY(!ReportedErrors::lines().filter(ownId).isEmpty());
    const QString frameId = QStringLiteral("resource id: %1,").arg(frame);
    QVERIFY2(ReportedErrors::lines().filter(frameId).isEmpty(), qPrintable(ReportedErrors::lines().join('\n')));
}

QTEST_MAIN(TestWindowSystem)
// A click and a key press in a window of the program are the user's latest action, as the server has
// them, however the toolkit takes the pointer and keyboard (through the X Input extension where the
// server has it), and a click is told as a change the order may have had.
void TestWindowSystem::userPressesHeard()
{
    auto window = shownWindow(QRect(200, 200, 300, 200));
    QVERIFY(QTest::qWaitForWindowExposed(window.get()));
    const QPoint inside = window->geometry().center();
    QSignalSpy changes(WindowSystem::instance(), &WindowSystem::stackingChanged);
    const quint32 before = WindowSystem::lastUserActionTime();
    QVERIFY(xdotool({QStringLiteral("mousemove"), QString::number(inside.x()), QString::number(inside.y()),
                     QStringLiteral("click"), QStringLiteral("1")}));
    QTRY_VERIFY(WindowSystem::lastUserActionTime() != before);
    QTRY_VERIFY(!changes.isEmpty());
    const quint32 clicked = WindowSystem::lastUserActionTime();
    QVERIFY(xdotool({QStringLiteral("key"), QStringLiteral("shift")}));
    QTRY_VERIFY(WindowSystem::lastUserActionTime() != clicked);
}

#include "tst_windowsystem.moc"
