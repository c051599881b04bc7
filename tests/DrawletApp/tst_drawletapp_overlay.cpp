// The overlay window on a real X server (Xvfb, which runs no compositing manager): its geometry and
// window flags, clicks passing through it in mouse mode, and what stands in for see-through drawing
// without a compositor: a still of the desktop behind desktop annotation, taken once the windows under
// the overlay have drawn themselves, and in mouse mode a window cut down to the annotations.
#include "drawletappfixture.h"

#include "annotationeditor.h"
#include "annotationscene.h"
#include "captureaction.h"
#include "colorstyleaction.h"
#include "desktopbackdrop.h"
#include "linewidthandstyleaction.h"
#include "multiskindockwidget.h"
#include "qorvgraphicstextitem.h"
#include "textstylewidget.h"
#include "screenjudge.h"
#include "testdesktop.h"
#include "xmanagerview.h"

#include <QPainter>

#include <algorithm>
#include <QProcess>
#include <QScreen>
#include <QSignalSpy>
#include <QToolButton>
#include <QWindow>
#include <QX11Info>
#include <QtTest>

#include <xcb/xcb.h>

#include <chrono>
#include <iterator>
#include <cstdlib>
#include <thread>

using drawlet::application::DesktopBackdrop;
using drawlet::application::DrawletApp;

namespace {

// Another program's window under the overlay: a block of one colour that counts the clicks it gets.
class DesktopWindow : public QWidget
{
public:
    DesktopWindow()
    {
        setWindowFlags(Qt::FramelessWindowHint);
        setGeometry(300, 300, 400, 300);
        setAutoFillBackground(true);
        QPalette colours = palette();
        colours.setColor(QPalette::Window, QColor(0, 160, 0));
        setPalette(colours);
    }
    int clicks = 0;

protected:
    void mousePressEvent(QMouseEvent *) override { ++clicks; }
};

// Counts the showings of a widget.
class ShowCount : public QObject
{
public:
    explicit ShowCount(QWidget *widget) { widget->installEventFilter(this); }
    int shows = 0;

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        shows += event->type() == QEvent::Show ? 1 : 0;
        return false;
    }
};

// The toolbar's pop-ups, each with the button that opens it.
struct PopUp
{
    const char *owner;
    QWidget *(*of)(DrawletApp *window);
};

const PopUp PopUps[] = {
    {"colorButton", [](DrawletApp *window) -> QWidget * { return window->colorAction()->getSkin(); }},
    {"lineStyleButton", [](DrawletApp *window) -> QWidget * { return window->lineStyleAction()->getSkin(); }},
    {"shapeButton", [](DrawletApp *window) -> QWidget * { return window->shapePanel(); }},
    {"captureButton", [](DrawletApp *window) -> QWidget * { return window->captureAction()->getSkin(); }}};

// A window of another program that draws itself, and late: where it is uncovered, the screen goes on
// showing what lay over it (the X server paints nothing of its own there) until the program, busy
// elsewhere, draws there a while later. It has a connection and a thread of its own, as another
// program has.
class LateWindow
{
public:
    LateWindow(const QRect &geometry, QRgb colour, int lateMs)
        : m_connection(xcb_connect(nullptr, nullptr))
        , m_lateMs(lateMs)
    {
        const xcb_screen_t *screen = xcb_setup_roots_iterator(xcb_get_setup(m_connection)).data;
        m_window = xcb_generate_id(m_connection);
        const quint32 values[] = {XCB_BACK_PIXMAP_NONE, 1, XCB_EVENT_MASK_EXPOSURE};
        xcb_create_window(m_connection, XCB_COPY_FROM_PARENT, m_window, screen->root, int16_t(geometry.x()),
                          int16_t(geometry.y()), uint16_t(geometry.width()), uint16_t(geometry.height()), 0,
                          XCB_WINDOW_CLASS_INPUT_OUTPUT, screen->root_visual,
                          XCB_CW_BACK_PIXMAP | XCB_CW_OVERRIDE_REDIRECT | XCB_CW_EVENT_MASK, values);
        m_paint = xcb_generate_id(m_connection);
        const quint32 foreground = colour & 0xffffff;
        xcb_create_gc(m_connection, m_paint, m_window, XCB_GC_FOREGROUND, &foreground);
        m_size = geometry.size();
        xcb_map_window(m_connection, m_window);
        xcb_flush(m_connection);
        m_thread = std::thread([this] { run(); });
    }
    ~LateWindow()
    {
        // The window's own connection hears of its end, from the test's.
        xcb_destroy_window(QX11Info::connection(), m_window);
        xcb_flush(QX11Info::connection());
        m_thread.join();
        xcb_disconnect(m_connection);
    }

private:
    void run()
    {
        const quint32 structure = XCB_EVENT_MASK_EXPOSURE | XCB_EVENT_MASK_STRUCTURE_NOTIFY;
        xcb_change_window_attributes(m_connection, m_window, XCB_CW_EVENT_MASK, &structure);
        xcb_flush(m_connection);
        while (xcb_generic_event_t *event = xcb_wait_for_event(m_connection)) {
            const uint8_t type = event->response_type & 0x7f;
            const bool lastExposure = type == XCB_EXPOSE && reinterpret_cast<xcb_expose_event_t *>(event)->count == 0;
            free(event);
            if (type == XCB_DESTROY_NOTIFY)
                return;
            if (!lastExposure)
                continue;
            std::this_thread::sleep_for(std::chrono::milliseconds(m_lateMs));
            const xcb_rectangle_t whole = {0, 0, uint16_t(m_size.width()), uint16_t(m_size.height())};
            xcb_poly_fill_rectangle(m_connection, m_window, m_paint, 1, &whole);
            xcb_flush(m_connection);
        }
    }

    xcb_connection_t *m_connection;
    xcb_window_t m_window = XCB_WINDOW_NONE;
    xcb_gcontext_t m_paint = 0;
    QSize m_size;
    int m_lateMs;
    std::thread m_thread;
};

QColor screenPixel(const QPoint &point)
{
    const QImage screen = QGuiApplication::primaryScreen()->grabWindow(0).toImage();
    return screen.pixelColor(point);
}

bool click(const QPoint &point)
{
    return QProcess::execute(QStringLiteral("xdotool"),
                             {"mousemove", QString::number(point.x()), QString::number(point.y()), "click", "1"}) == 0;
}

} // namespace

class TestDrawletAppOverlay : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();
    void coversTheScreenFramelessAndOnTop();
    void clicksPassThroughInMouseMode();
    void desktopStillWithoutACompositor();
    void mouseModeCutToTheAnnotations();
    void stillWaitsForTheDesktopToDrawItself();
    void nothingOfThisWithACompositor();
    void textStylePanelOpensInPlaceTheFirstTime();
    void stillBringsBackNoPopUpClosedMeanwhile_data();
    void stillBringsBackNoPopUpClosedMeanwhile();

private:
    // Hands the screen over and waits until the overlay shows and the X server has it all.
    static void handOver(DrawletApp *window)
    {
        window->moveWindowLocationForLumideskHidedSlot(700, 0);
        QVERIFY(QTest::qWaitForWindowExposed(window));
        QVERIFY(QTest::qWaitForWindowExposed(window->toolbarFrame()));
        QGuiApplication::sync();
    }
    // The same, each window on the screen as it must show.
    void takeScreen(DrawletApp *window)
    {
        handOver(window);
        checkScreen();
    }
    // The program's windows on the screen (the other program's window under them aside); the
    // whiteboard, where it is up, white all over.
    void checkScreen(const QWidget *whiteboard = nullptr)
    {
        QList<ScreenJudge::Window> programs = ScreenJudge::ownWindows();
        const quint32 other = quint32(m_desktop->internalWinId());
        programs.erase(std::remove_if(programs.begin(), programs.end(),
                                      [other](const ScreenJudge::Window &window) { return window.id == other; }),
                       programs.end());
        for (ScreenJudge::Window &window : programs) {
            if (whiteboard && window.id == XManagerView::windowOf(whiteboard))
                window.board = Qt::white;
        }
        const QStringList faults = ScreenJudge::faults(programs);
        QVERIFY2(faults.isEmpty(), qPrintable(faults.join(QLatin1Char('\n'))));
    }
    // Clicks where the overlay lies and waits until its editor got the press, which proves that the
    // window below got nothing.
    static bool clickTakenByTheOverlay(DrawletApp *window, const QPoint &point)
    {
        QSignalSpy pressed(window->editor(), &drawlet::ui::AnnotationEditor::mouseClick);
        return click(point) && (pressed.count() > 0 || pressed.wait(10000));
    }

    std::unique_ptr<TestDesktop> m_run;
    std::unique_ptr<DesktopWindow> m_desktop;
};

void TestDrawletAppOverlay::initTestCase()
{
    m_run = std::make_unique<TestDesktop>(TestDesktop::Bare);
    const QString started = m_run->start();
    QVERIFY2(started.isEmpty(), qPrintable(started));
}

void TestDrawletAppOverlay::cleanupTestCase()
{
    m_run.reset();
}

void TestDrawletAppOverlay::init()
{
    DesktopBackdrop::setCompositingOverride(-1);
    m_desktop = std::make_unique<DesktopWindow>();
    m_desktop->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_desktop.get()));
}

void TestDrawletAppOverlay::cleanup()
{
    m_desktop.reset();
    DesktopBackdrop::setCompositingOverride(-1);
}

void TestDrawletAppOverlay::coversTheScreenFramelessAndOnTop()
{
    auto window = makeWindow();
    // What the program's start does: only the position takes.
    window->setGeometry(0, 0, 1024, 768);
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    QCOMPARE(window->size(), screen.size());
    QCOMPARE(window->minimumSize(), window->maximumSize());
    QCOMPARE(window->pos(), QPoint(0, 0));
    QVERIFY(window->testAttribute(Qt::WA_TranslucentBackground));
    QVERIFY(!window->isVisible());

    takeScreen(window.get());
    const Qt::WindowFlags flags = window->windowHandle()->flags();
    QVERIFY(flags.testFlag(Qt::FramelessWindowHint));
    QVERIFY(flags.testFlag(Qt::WindowStaysOnTopHint));
    QVERIFY(!flags.testFlag(Qt::WindowTransparentForInput));
    const Qt::WindowFlags frameFlags = window->toolbarFrame()->windowHandle()->flags();
    QVERIFY(frameFlags.testFlag(Qt::Tool) && frameFlags.testFlag(Qt::FramelessWindowHint)
            && frameFlags.testFlag(Qt::WindowStaysOnTopHint));
    QCOMPARE(window->geometry(), screen);
}

void TestDrawletAppOverlay::clicksPassThroughInMouseMode()
{
    auto window = makeWindow();
    takeScreen(window.get());
    // Drawing over the desktop: the overlay takes the click.
    QVERIFY(clickTakenByTheOverlay(window.get(), {500, 450}));
    QCOMPARE(m_desktop->clicks, 0);

    // The click goes out only once the X server has the overlay's new input region.
    toolButton(window.get(), "mouseModeButton")->click();
    QVERIFY(window->windowHandle()->flags().testFlag(Qt::WindowTransparentForInput));
    QGuiApplication::sync();
    QVERIFY(click({500, 450}));
    QTRY_COMPARE_WITH_TIMEOUT(m_desktop->clicks, 1, 10000);

    // A drawing tool makes the overlay take the clicks again, once it has a new still of the desktop
    // and covers it whole again.
    toolButton(window.get(), "freehandButton")->click();
    QVERIFY(!window->windowHandle()->flags().testFlag(Qt::WindowTransparentForInput));
    QTRY_VERIFY_WITH_TIMEOUT(!window->backdrop()->isCapturing() && window->mask().isEmpty(), 10000);
    QGuiApplication::sync();
    QVERIFY(clickTakenByTheOverlay(window.get(), {500, 450}));
    QCOMPARE(m_desktop->clicks, 1);
}

void TestDrawletAppOverlay::desktopStillWithoutACompositor()
{
    QVERIFY(DesktopBackdrop::needed());
    auto window = makeWindow();
    window->desktopScene()->addRect(QRectF(320, 320, 40, 40), QPen(Qt::NoPen), QBrush(Qt::blue));
    takeScreen(window.get());
    QTRY_VERIFY(!window->backdrop()->isCapturing());
    QVERIFY(!window->backdrop()->image().isNull());
    // The desktop shows under the drawing, not black, and the overlay is not cut.
    QCOMPARE(screenPixel({500, 450}), QColor(0, 160, 0));
    QCOMPARE(screenPixel({340, 340}), QColor(Qt::blue));
    QVERIFY(window->mask().isEmpty());
    // The whiteboard covers the still, to the screen's last row and column.
    toolButton(window.get(), "whiteboardButton")->click();
    QTRY_COMPARE(screenPixel({500, 450}), QColor(Qt::white));
    QTRY_COMPARE(screenPixel({500, 1079}), QColor(Qt::white));
    QTRY_COMPARE(screenPixel({1919, 1079}), QColor(Qt::white));
    checkScreen(window.get());
}

void TestDrawletAppOverlay::mouseModeCutToTheAnnotations()
{
    auto window = makeWindow();
    takeScreen(window.get());
    toolButton(window.get(), "mouseModeButton")->click();
    window->desktopScene()->addRect(QRectF(1000, 500, 60, 60), QPen(Qt::NoPen), QBrush(Qt::blue));
    // Half-transparent, as a highlighter stroke is.
    window->desktopScene()->addRect(QRectF(1200, 500, 60, 60), QPen(Qt::NoPen), QBrush(QColor(255, 0, 0, 127)));
    QTRY_VERIFY(window->mask().contains(QPoint(1030, 530)));
    QTRY_VERIFY(window->mask().contains(QPoint(1230, 530)));
    QVERIFY(!window->mask().contains(QPoint(500, 450)));
    QTRY_COMPARE(screenPixel({1030, 530}), QColor(Qt::blue));

    // The desktop changes underneath: it is seen live around the drawing.
    QPalette colours = m_desktop->palette();
    colours.setColor(QPalette::Window, QColor(200, 200, 0));
    m_desktop->setPalette(colours);
    m_desktop->update();
    QTRY_COMPARE(screenPixel({500, 450}), QColor(200, 200, 0));

    // Back to drawing: a new still of the desktop as it is now.
    toolButton(window.get(), "freehandButton")->click();
    QTRY_VERIFY(!window->backdrop()->isCapturing());
    QTRY_VERIFY(window->mask().isEmpty());
    QTRY_COMPARE(screenPixel({500, 450}), QColor(200, 200, 0));
    QTRY_COMPARE(screenPixel({1030, 530}), QColor(Qt::blue));
    checkScreen();
}

// Coming back from mouse mode the overlay takes a new still of the desktop, once the windows that lay
// under its own have drawn themselves there. A program that draws its window a while after it was
// uncovered leaves the overlay's last pixels there until then: a still taken meanwhile keeps them, and
// a stroke taken away later stays on the screen.
void TestDrawletAppOverlay::stillWaitsForTheDesktopToDrawItself()
{
    const QColor yellow(200, 200, 0);
    LateWindow late(QRect(800, 200, 400, 300), yellow.rgb(), 300);
    QTRY_COMPARE_WITH_TIMEOUT(screenPixel({1000, 350}), yellow, 10000);
    auto window = makeWindow();
    takeScreen(window.get());
    QGraphicsItem *stroke = window->desktopScene()->addRect(QRectF(950, 300, 100, 100), QPen(Qt::NoPen), QBrush(Qt::blue));
    toolButton(window.get(), "mouseModeButton")->click();
    QTRY_VERIFY(window->mask().contains(QPoint(1000, 350)));
    QTRY_COMPARE(screenPixel({1000, 350}), QColor(Qt::blue));

    toolButton(window.get(), "freehandButton")->click();
    QTRY_VERIFY_WITH_TIMEOUT(!window->backdrop()->isCapturing() && window->mask().isEmpty(), 10000);
    window->desktopScene()->removeItem(stroke);
    delete stroke;
    QTRY_COMPARE_WITH_TIMEOUT(screenPixel({1000, 350}), yellow, 10000);
    checkScreen();
}

void TestDrawletAppOverlay::nothingOfThisWithACompositor()
{
    // The program is told of a compositor the bare server does not have: what the screen shows is not
    // judged.
    DesktopBackdrop::setCompositingOverride(1);
    auto window = makeWindow();
    handOver(window.get());
    QVERIFY(window->backdrop()->image().isNull());
    toolButton(window.get(), "mouseModeButton")->click();
    QSignalSpy changed(window->desktopScene(), &QGraphicsScene::changed);
    window->desktopScene()->addRect(QRectF(1000, 500, 60, 60), QPen(Qt::NoPen), QBrush(Qt::blue));
    // The change has been taken in; a cut would follow it within a few milliseconds.
    QVERIFY(changed.wait(10000));
    QVERIFY(!QTest::qWaitFor([&] { return !window->mask().isEmpty(); }, 2000));
}

// The panel beside a text being typed, shown for the first time once the toolbar frame is on the
// screen: at its own size, ending at the screen's right edge for a text near it.
void TestDrawletAppOverlay::textStylePanelOpensInPlaceTheFirstTime()
{
    auto window = makeWindow();
    takeScreen(window.get());
    drawlet::ui::TextStyleWidget *panel = window->textStylePanel();
    QVERIFY(panel->isHidden());

    drawlet::ui::QorvGraphicsTextItem text;
    panel->showTextStyleWidget(QPoint(1800, 500), &text);
    const QRect expected(1920 - 349, 500 - 58, 349, 58);
    QCOMPARE(panel->geometry(), expected);
    QVERIFY(QTest::qWaitForWindowExposed(panel));
    QTRY_COMPARE(panel->windowHandle()->geometry(), expected);
}

void TestDrawletAppOverlay::stillBringsBackNoPopUpClosedMeanwhile_data()
{
    QTest::addColumn<int>("popUp");
    QTest::addColumn<QString>("from");
    QTest::addColumn<QString>("leave");

    for (int popUp = 0; popUp < int(std::size(PopUps)); ++popUp) {
        QTest::addRow("%s, the board left", PopUps[popUp].owner)
            << popUp << QStringLiteral("whiteboardButton") << QStringLiteral("whiteboardButton");
    }
    // The colours and line styles are not there in mouse mode; the shapes' button itself leaves it.
    QTest::addRow("captureButton, the pen taken in mouse mode")
        << 3 << QStringLiteral("mouseModeButton") << QStringLiteral("freehandButton");
}

// A pop-up open as the user leaves the whiteboard, or mouse mode, with a button of the toolbar: the
// overlay takes a new still of the desktop, with its windows out of the way, and the click closes the
// pop-up meanwhile. Once the still is taken the pop-up stays closed: shown again, it would show beside
// its button's new place on a toolbar that changed its length, where the user never opened it.
void TestDrawletAppOverlay::stillBringsBackNoPopUpClosedMeanwhile()
{
    QFETCH(int, popUp);
    QFETCH(QString, from);
    QFETCH(QString, leave);

    auto window = makeWindow();
    takeScreen(window.get());
    toolButton(window.get(), from)->click();
    QTRY_VERIFY_WITH_TIMEOUT(!window->backdrop()->isCapturing(), 10000);
    QWidget *shown = PopUps[popUp].of(window.get());
    toolButton(window.get(), QLatin1String(PopUps[popUp].owner))->click();
    QVERIFY(QTest::qWaitForWindowExposed(shown));

    ShowCount count(shown);
    toolButton(window.get(), leave)->click();
    QVERIFY2(window->backdrop()->isCapturing(), "no still of the desktop is taken as the button is clicked");
    QTRY_VERIFY_WITH_TIMEOUT(!window->backdrop()->isCapturing(), 10000);
    QVERIFY(shown->isHidden());
    QCOMPARE(count.shows, 0);
    // Nor does the overlay or its toolbar stay away.
    QVERIFY(window->isVisible());
    QVERIFY(window->toolbarFrame()->isVisible());
}

QTEST_MAIN(TestDrawletAppOverlay)
#include "tst_drawletapp_overlay.moc"
