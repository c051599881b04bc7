// Showing a window again while a window manager that lags behind still holds it from its last hiding, on
// a real X server under each desktop's manager: the window comes back on the screen once the manager has
// caught up, a hiding meanwhile keeps it away, and where no manager holds it the showing is at once.
#include "busymanager.h"
#include "windowrelease.h"
#include "testdesktop.h"
#include "windowmanagerrun.h"
#include "xmanagerview.h"

#include <QWidget>
#include <QX11Info>
#include <QtTest>

#include <xcb/xcb.h>

#include <cstdlib>
#include <memory>

using drawlet::ui::WindowRelease;

namespace {

const int WaitMs = 20000;

// Whether the X server shows the widget's native window: mapped, and every window it lies in too.
bool onScreen(const QWidget *widget)
{
    if (!widget->windowHandle())
        return false;
    xcb_connection_t *c = QX11Info::connection();
    std::unique_ptr<xcb_get_window_attributes_reply_t, decltype(&free)> attributes(
            xcb_get_window_attributes_reply(c, xcb_get_window_attributes(c, xcb_window_t(widget->windowHandle()->winId())),
                                            nullptr),
            &free);
    return attributes && attributes->map_state == XCB_MAP_STATE_VIEWABLE;
}

// Whether a window manager has the widget's window on the screen: its WM_STATE says normal (ICCCM).
bool takenIn(const QWidget *widget)
{
    const QByteArray state = XManagerView::property(quint32(widget->winId()), XManagerView::atom("WM_STATE"));
    return state.size() >= 4 && *reinterpret_cast<const quint32 *>(state.constData()) == 1;
}

// A window as the annotation toolbar is one: a frameless tool window kept above the others.
std::unique_ptr<QWidget> toolWindow()
{
    auto window = std::make_unique<QWidget>(nullptr, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
    window->setGeometry(700, 300, 400, 60);
    window->setWindowTitle(QStringLiteral("Tool window"));
    return window;
}

} // namespace

class TestDrawletWindowRelease : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void showingWaitsForTheManager_data();
    void showingWaitsForTheManager();
    void showsAtOnceWithoutAHold();

private:
    // The tool window, shown and taken in by the manager, hidden while the manager is held.
    void hideWhileHeld(const char *step);

    std::unique_ptr<BusyManager> m_busy;
    std::unique_ptr<QWidget> m_window;
};

void TestDrawletWindowRelease::init()
{
    m_window = toolWindow();
}

void TestDrawletWindowRelease::cleanup()
{
    m_busy.reset();
    m_window.reset();
}

void TestDrawletWindowRelease::hideWhileHeld(const char *step)
{
    m_window->show();
    QTRY_VERIFY2_WITH_TIMEOUT(onScreen(m_window.get()) && takenIn(m_window.get()),
                              qPrintable(QStringLiteral("%1: the window is not on the screen, taken in by the manager (%2, %3)")
                                                 .arg(QLatin1String(step))
                                                 .arg(onScreen(m_window.get()) ? "on the screen" : "off it")
                                                 .arg(takenIn(m_window.get()) ? "taken in" : "not taken in")),
                              WaitMs);
    QVERIFY(WindowManagerRun::settle());
    // A second and a half behind: it has not seen the window go when the program wants it back.
    m_busy->holdFor(1500);
    WindowRelease::hideWindow(m_window.get());
    QVERIFY(!m_window->isVisible());
}

// Each manager is a test entry of its own, on a display of its own: one that ends can leave programs
// of its desktop behind (kwin_x11 its global shortcuts' service).
void TestDrawletWindowRelease::showingWaitsForTheManager_data()
{
    QTest::addColumn<int>("desktop");
    for (int desktop : TestDesktop::ofThisRun()) {
        if (TestDesktop::managed(desktop))
            QTest::newRow(qPrintable(TestDesktop::name(desktop))) << desktop;
    }
}

void TestDrawletWindowRelease::showingWaitsForTheManager()
{
    QFETCH(int, desktop);
    WindowManagerRun windowManager{TestDesktop::Kind(desktop)};
    QVERIFY(windowManager.start());
    m_busy = std::make_unique<BusyManager>();
    QVERIFY2(m_busy->found(), "no window manager process to hold");

    // Shown again: on the screen once the manager caught up, taken in by it again, and so it stays.
    hideWhileHeld("first");
    if (QTest::currentTestFailed())
        return;
    WindowRelease::showWindow(m_window.get());
    QTRY_VERIFY_WITH_TIMEOUT(!m_busy->held(), WaitMs);
    QTRY_VERIFY_WITH_TIMEOUT(m_window->isVisible() && onScreen(m_window.get()), WaitMs);
    QVERIFY(XManagerView::waitUntilQuiet());
    QVERIFY2(onScreen(m_window.get()), "the window went off the screen while the program takes it for shown");
    QVERIFY(takenIn(m_window.get()));

    // Shown again and hidden once more before the manager caught up: the last word was to hide it, and
    // it does not come when the manager has let go of it.
    hideWhileHeld("second");
    if (QTest::currentTestFailed())
        return;
    WindowRelease::showWindow(m_window.get());
    WindowRelease::hideWindow(m_window.get());
    QTRY_VERIFY_WITH_TIMEOUT(!m_busy->held(), WaitMs);
    QVERIFY(XManagerView::waitUntilQuiet());
    QVERIFY(!QTest::qWaitFor([this] { return m_window->isVisible() || onScreen(m_window.get()); }, 1000));
}

// A window no manager holds is shown before the showing returns: on a bare server, and one never shown.
void TestDrawletWindowRelease::showsAtOnceWithoutAHold()
{
    QVERIFY(!WindowManagerRun::managing());
    WindowRelease::showWindow(m_window.get());
    QVERIFY(m_window->isVisible());
    QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
    WindowRelease::hideWindow(m_window.get());
    QVERIFY(!m_window->isVisible());
    WindowRelease::showWindow(m_window.get());
    QVERIFY(m_window->isVisible());
}

QTEST_MAIN(TestDrawletWindowRelease)
#include "tst_drawlet_windowrelease.moc"
