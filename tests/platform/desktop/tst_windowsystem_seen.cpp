// What the window system tells a program of the user as it is now, not as the events it has read so far
// tell: where the pointer lies, whether the screen shows a window (under a compositor, once it has drawn
// it), and that the events sent until now have been handled. A program that could not run for a while
// reads its events late; these hold all the same. On a real X server, bare and under window managers,
// and under a compositor beside the manager.
#include "busymanager.h"
#include "desktop/windowsystem.h"
#include "testdesktop.h"
#include "waitpast.h"
#include "windowmanagerrun.h"

#include <QPainter>
#include <QPointer>
#include <QScopeGuard>
#include <QWidget>
#include <QWindow>
#include <QX11Info>
#include <QtTest>

#include <xcb/xcb.h>

#include <cstdlib>
#include <memory>

using platform::WindowSystem;

namespace {

// A bound, not a wait: a condition met returns at once.
const int WaitMs = 30000;
const QColor Painted(200, 30, 160);

// A window of one colour, with the Enter events it has had.
class PaintedWindow : public QWidget
{
public:
    explicit PaintedWindow(const QRect &place, Qt::WindowFlags flags = Qt::Tool | Qt::FramelessWindowHint)
        : QWidget(nullptr, flags)
    {
        setGeometry(place);
    }

    int entered = 0;

protected:
    bool event(QEvent *event) override
    {
        entered += event->type() == QEvent::Enter;
        return QWidget::event(event);
    }
    void paintEvent(QPaintEvent *) override { QPainter(this).fillRect(rect(), Painted); }
};

// The test's own connection to the display, as another program or a person looking at the screen has
// one: what it does or reads reaches the program only through the server.
class OwnConnection
{
public:
    OwnConnection()
        : m_connection(xcb_connect(nullptr, nullptr))
    {
    }
    ~OwnConnection() { xcb_disconnect(m_connection); }

    bool open() const { return !xcb_connection_has_error(m_connection); }

    // Moves the pointer and returns once the server has done it, and so has sent the program its events.
    void movePointer(const QPoint &to)
    {
        xcb_warp_pointer(m_connection, XCB_WINDOW_NONE, QX11Info::appRootWindow(), 0, 0, 0, 0, int16_t(to.x()),
                         int16_t(to.y()));
        free(xcb_get_input_focus_reply(m_connection, xcb_get_input_focus(m_connection), nullptr));
    }

    // The screen's colour at the point.
    QColor screenAt(const QPoint &point)
    {
        const std::unique_ptr<xcb_get_image_reply_t, decltype(&free)> image(
                xcb_get_image_reply(m_connection,
                                    xcb_get_image(m_connection, XCB_IMAGE_FORMAT_Z_PIXMAP, QX11Info::appRootWindow(),
                                                  int16_t(point.x()), int16_t(point.y()), 1, 1, ~0u),
                                    nullptr),
                &free);
        if (!image || xcb_get_image_data_length(image.get()) < 4)
            return QColor();
        const uint8_t *pixel = xcb_get_image_data(image.get());
        return QColor(pixel[2], pixel[1], pixel[0]);
    }

    // A window of its own, mapped over the rectangle, as another program's.
    void cover(const QRect &place)
    {
        const xcb_screen_t *screen = xcb_setup_roots_iterator(xcb_get_setup(m_connection)).data;
        const xcb_window_t window = xcb_generate_id(m_connection);
        const uint32_t values[] = {screen->black_pixel, 1};
        xcb_create_window(m_connection, XCB_COPY_FROM_PARENT, window, screen->root, int16_t(place.x()),
                          int16_t(place.y()), uint16_t(place.width()), uint16_t(place.height()), 0,
                          XCB_WINDOW_CLASS_INPUT_OUTPUT, screen->root_visual,
                          XCB_CW_BACK_PIXEL | XCB_CW_OVERRIDE_REDIRECT, values);
        xcb_map_window(m_connection, window);
        free(xcb_get_input_focus_reply(m_connection, xcb_get_input_focus(m_connection), nullptr));
    }

private:
    xcb_connection_t *m_connection;
};

// The desktop started, and the window shown on it and taken in by its manager: empty, or why not.
QString shownOn(TestDesktop &run, QWidget &window)
{
    const QString why = run.start();
    if (!why.isEmpty())
        return why;
    window.show();
    if (!QTest::qWaitForWindowExposed(&window))
        return QStringLiteral("the window did not come on the screen");
    return WindowManagerRun::settle() ? QString() : QStringLiteral("the manager did not answer");
}

} // namespace

class TestWindowSystemSeen : public QObject
{
    Q_OBJECT

private slots:
    void pointerAskedOfTheServer_data();
    void pointerAskedOfTheServer();
    void eventsSentBeforeAreHandledFirst_data();
    void eventsSentBeforeAreHandledFirst();
    void seenOnceTheScreenShowsIt_data();
    void seenOnceTheScreenShowsIt();

private:
    static void addDesktops(const QList<int> &desktops);
};

void TestWindowSystemSeen::addDesktops(const QList<int> &desktops)
{
    QTest::addColumn<int>("desktop");
    for (int desktop : TestDesktop::ofThisRun(desktops))
        QTest::newRow(qPrintable(TestDesktop::name(desktop))) << desktop;
}

void TestWindowSystemSeen::pointerAskedOfTheServer_data()
{
    addDesktops({TestDesktop::Bare, TestDesktop::Openbox, TestDesktop::Kwin});
}

// Whether the pointer lies over a part of a window is the server's answer now, before the program has
// read a single event of the pointer's moves: over the part, over the window beside the part, away from
// the window, and over the part with another program's window above it there.
void TestWindowSystemSeen::pointerAskedOfTheServer()
{
    QFETCH(int, desktop);
    TestDesktop run(desktop);
    PaintedWindow window(QRect(500, 400, 300, 60));
    const QString why = shownOn(run, window);
    QVERIFY2(why.isEmpty(), qPrintable(why));
    QWindow *native = window.windowHandle();
    const QRect part(10, 10, 100, 40);
    const QPoint corner = window.mapToGlobal(QPoint(0, 0));
    OwnConnection own;
    QVERIFY(own.open());

    const struct
    {
        const char *where;
        QPoint at;
        bool over;
    } places[] = {{"over the part", corner + QPoint(50, 30), true},
                  {"over the window beside the part", corner + QPoint(200, 30), false},
                  {"away from the window", corner + QPoint(50, 200), false}};
    for (const auto &place : places) {
        own.movePointer(place.at);
        QVERIFY2(WindowSystem::pointerOver(native, part) == place.over, place.where);
    }
    own.movePointer(corner + QPoint(50, 30));
    own.cover(QRect(corner + QPoint(40, 20), QSize(30, 20)));
    QVERIFY2(!WindowSystem::pointerOver(native, part), "under another program's window");
}

void TestWindowSystemSeen::eventsSentBeforeAreHandledFirst_data()
{
    addDesktops({TestDesktop::Bare, TestDesktop::Xfwm4});
}

// The pointer comes onto a window while the program is busy elsewhere: the program has handled its coming
// by the time the wait for the events sent until now is answered, however soon the wait began.
void TestWindowSystemSeen::eventsSentBeforeAreHandledFirst()
{
    QFETCH(int, desktop);
    TestDesktop run(desktop);
    PaintedWindow window(QRect(500, 400, 300, 60));
    const QString why = shownOn(run, window);
    QVERIFY2(why.isEmpty(), qPrintable(why));
    OwnConnection own;
    QVERIFY(own.open());
    own.movePointer(QPoint(100, 100));
    QTRY_COMPARE(window.underMouse(), false);

    for (int round = 0; round < 5; ++round) {
        const int before = window.entered;
        // In and out again, and then in: the program has read none of it yet.
        own.movePointer(window.geometry().center());
        own.movePointer(QPoint(100, 100));
        own.movePointer(window.geometry().center());
        int enteredThen = -1;
        WindowSystem::afterEventsSentNow(&window, [&] { enteredThen = window.entered; });
        QTRY_VERIFY_WITH_TIMEOUT(enteredThen >= 0, WaitMs);
        QVERIFY2(enteredThen >= before + 2, qPrintable(QStringLiteral("round %1: %2 of the 2 Enter events handled first")
                                                               .arg(round).arg(enteredThen - before)));
        own.movePointer(QPoint(100, 100));
        QTRY_VERIFY(!window.underMouse());
    }
}

void TestWindowSystemSeen::seenOnceTheScreenShowsIt_data()
{
    addDesktops({TestDesktop::Bare, TestDesktop::Picom});
}

// A window waited for as the user sees it is on the screen when the wait is answered. Under a compositor
// that does not draw meanwhile (held while the window is mapped and exposed), the wait goes on, however
// long ago the program drew the window, until the compositor goes on and draws it.
void TestWindowSystemSeen::seenOnceTheScreenShowsIt()
{
    QFETCH(int, desktop);
    TestDesktop run(desktop);
    const QString why = run.start();
    QVERIFY2(why.isEmpty(), qPrintable(why));
    // The desktop's compositor of its own, beside its manager, which goes on.
    BusyManager compositor({run.managerProcess()});
    QCOMPARE(compositor.found(), run.composited());
    OwnConnection own;
    QVERIFY(own.open());
    PaintedWindow window(QRect(500, 400, 300, 60));
    const QPoint middle = window.geometry().center();
    QVERIFY(own.screenAt(middle) != Painted);

    for (int showing = 1; showing <= 2; ++showing) {
        // Held for a while at most, should the test stall meanwhile.
        if (compositor.found())
            compositor.holdFor(WaitMs);
        bool exposed = false;
        QColor shownThen;
        window.show();
        WindowSystem::onceShownOnScreen(window.windowHandle(), "test exposed", [&](QWindow *) { exposed = true; });
        WindowSystem::onceShownOnScreen(
                window.windowHandle(), "test seen", [&](QWindow *) { shownThen = own.screenAt(middle); },
                WindowSystem::OnScreen::Seen);
        QTRY_VERIFY_WITH_TIMEOUT(exposed, WaitMs);
        if (compositor.found()) {
            // Past the looks the program takes once it has drawn the window: the compositor drew nothing.
            QVERIFY(waitPast(300));
            QVERIFY2(!shownThen.isValid(), qPrintable(QStringLiteral("showing %1: taken for seen while the screen "
                                                                     "shows %2").arg(showing).arg(shownThen.name())));
            compositor.letGo();
        }
        QTRY_VERIFY_WITH_TIMEOUT(shownThen.isValid(), WaitMs);
        QVERIFY2(shownThen == Painted, qPrintable(QStringLiteral("showing %1: taken for seen while the screen shows %2").arg(showing).arg(shownThen.name())));
        window.hide();
        QTRY_VERIFY_WITH_TIMEOUT(own.screenAt(middle) != Painted, WaitMs);
    }
}

QTEST_MAIN(TestWindowSystemSeen)
#include "tst_windowsystem_seen.moc"
