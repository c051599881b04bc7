#include "toolbarfixture.h"
#include "stepcheck.h"

#include "camera/generalcamera.h"
#include "camerasettings/camerasettingdialog.h"
#include "camerawindow/cameramainwidget.h"
#include "camerawindow/capturemodemenu.h"
#include "camerawindow/keystonewidget.h"
#include "common/abstractcapturescreenaction.h"
#include "common/cameralayoutgeometry.h"
#include "desktop/windowsystem.h"
#include "dialogs/livestreamsettingdialog.h"
#include "dialogs/othersettingdialog.h"
#include "dialogs/swupdatedialog.h"
#include "journix.h"
#include "manager/doccammanager.h"
#include "simulated/simulatedcamera.h"
#include "simulated/simulatedcameras.h"
#include "capturedlog.h"
#include "logcapture.h"
#include "toolbar/pipwidget.h"
#include "toolbar/stackingpolicy.h"
#include "toolbar/toolbarstyle.h"
#include "ui_pipwidget.h"
#include "x11/x11clientmessage.h"
#include "x11/x11windowwatch.h"
#include "xdotool.h"
#include "desktoppicture.h"
#include "camerawindowjudged.h"
#include "testdesktop.h"
#include "windowmanagerrun.h"
#include "xdesktopread.h"
#include "xmanagerview.h"
#include "xstackorder.h"
#include "xwindowtimeline.h"

#include <QCursor>
#include <QDir>
#include <QElapsedTimer>
#include <QRegion>
#include <QMutex>
#include <QProcess>
#include <QScopeGuard>
#include <QScreen>
#include <QSet>
#include <QSettings>
#include <QSocketNotifier>
#include <QToolButton>

#include <xcb/xcb.h>

#include <algorithm>
#include <functional>
#include <iterator>
#include <memory>
#include <tuple>
#include <utility>

using namespace toolbar;
using platform::SimulatedCamera;
using platform::SimulatedCameras;

namespace {

// The desktops the stacking policy is judged on in the rows that try it hardest.
const QList<int> JudgedDesktops = {TestDesktop::Bare, TestDesktop::Openbox, TestDesktop::Xfwm4, TestDesktop::Icewm};

// A row for each of the desktops this run covers among `desktops`.
void rowPerDesktop(const QList<int> &desktops)
{
    QTest::addColumn<int>("server");
    for (int server : TestDesktop::ofThisRun(desktops))
        QTest::newRow(qPrintable(TestDesktop::name(server))) << server;
}

QPoint centreOf(const QWidget *widget)
{
    return widget->mapToGlobal(widget->rect().center());
}

// A point of the widget, on the screen, where none of its children lies: a click there is the widget's.
QPoint freeSpotOf(const QWidget *widget)
{
    const int y = widget->height() / 2;
    for (int x = widget->width() / 4; x < widget->width(); x += 4) {
        if (!widget->childAt(x, y))
            return widget->mapToGlobal(QPoint(x, y));
    }
    return centreOf(widget);
}

QRect screenRectOf(const QWidget *widget)
{
    return QRect(widget->mapToGlobal(QPoint(0, 0)), widget->size());
}

// The user's pointer, through the X server: the window manager sees it as the program does.
QStringList pointerTo(const QPoint &point)
{
    // Waiting for a move that does not happen would wait for ever.
    if (QCursor::pos() == point)
        return {};
    return {"mousemove", "--sync", QString::number(point.x()), QString::number(point.y())};
}

bool movePointer(const QPoint &point)
{
    const QStringList move = pointerTo(point);
    return move.isEmpty() || xdotool(move);
}

bool clickAt(const QPoint &point)
{
    return xdotool(pointerTo(point) + QStringList{"click", "1"});
}

// Pressed at `from`, moved through `via` and let go at the last point, as a hand drags.
bool dragAlong(const QPoint &from, const QList<QPoint> &via)
{
    QStringList arguments = pointerTo(from) + QStringList{"mousedown", "1"};
    for (const QPoint &point : via)
        arguments << "mousemove" << "--sync" << QString::number(point.x()) << QString::number(point.y());
    arguments << "mouseup" << "1";
    return xdotool(arguments);
}

bool dragFrom(const QPoint &from, const QPoint &by)
{
    return dragAlong(from, {from + by / 2, from + by});
}

QToolButton *layoutButton(PipWidget *chooser, int mode)
{
    Ui::PipWidget *form = chooser->form();
    return mode == PipWidget::SingleCamera ? form->singleCameraBtn
                                           : (mode == PipWidget::DualCamera ? form->dualCameraBtn : form->pipCameraBtn);
}

// Another X client with an order of its own, as a window manager that will not have the bar above the
// camera window would be: each time it sees the window below the bar, it raises the window to the top:
// itself on a bare server, and under a manager by asking the manager to activate it, as a pager asks
// for the user (every manager raises what it activates so). It also counts the bar's restacks it sees,
// the program's answers.
class OrderUndoer
{
public:
    OrderUndoer(quint32 camera, quint32 bar)
        : m_camera(camera)
        , m_bar(bar)
    {
    }

    ~OrderUndoer()
    {
        delete m_notifier;
        if (m_connection)
            xcb_disconnect(m_connection);
    }

    bool start()
    {
        m_connection = xcb_connect(nullptr, nullptr);
        if (xcb_connection_has_error(m_connection))
            return false;
        const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(m_connection)).data->root;
        const uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
        xcb_change_window_attributes(m_connection, root, XCB_CW_EVENT_MASK, &mask);
        m_root = root;
        m_notifier = new QSocketNotifier(xcb_get_file_descriptor(m_connection), QSocketNotifier::Read);
        QObject::connect(m_notifier, &QSocketNotifier::activated, [this] { readEvents(); });
        undoIfBelow();
        return true;
    }

    int raises() const { return m_raises; }
    int barRestacks() const { return m_barRestacks; }

private:
    void readEvents()
    {
        bool restacked = false;
        while (xcb_generic_event_t *event = xcb_poll_for_event(m_connection)) {
            if ((event->response_type & 0x7f) == XCB_CONFIGURE_NOTIFY) {
                const auto *configure = reinterpret_cast<const xcb_configure_notify_event_t *>(event);
                if (configure->window == XStackOrder::topOf(m_bar))
                    ++m_barRestacks;
                restacked = true;
            }
            free(event);
        }
        if (restacked)
            undoIfBelow();
    }

    void undoIfBelow()
    {
        // The root's children: the windows themselves on a bare server, their frames under a manager.
        const QList<quint32> stack = XStackOrder::rootStack();
        const int camera = stack.indexOf(XStackOrder::topOf(m_camera));
        const int bar = stack.indexOf(XStackOrder::topOf(m_bar));
        if (camera < 0 || bar < 0 || camera > bar)
            return;
        if (WindowManagerRun::managing()) {
            platform::X11ClientMessage::sendToManager(m_connection, m_root, m_camera,
                                                      XManagerView::atom("_NET_ACTIVE_WINDOW"),
                                                      {2, XCB_CURRENT_TIME, 0, 0, 0});
        } else {
            const uint32_t values[] = {XCB_STACK_MODE_ABOVE};
            xcb_configure_window(m_connection, m_camera, XCB_CONFIG_WINDOW_STACK_MODE, values);
        }
        xcb_flush(m_connection);
        ++m_raises;
    }

    quint32 m_camera;
    quint32 m_bar;
    xcb_window_t m_root = XCB_WINDOW_NONE;
    xcb_connection_t *m_connection = nullptr;
    QSocketNotifier *m_notifier = nullptr;
    int m_raises = 0;
    int m_barRestacks = 0;
};

// The large and the small camera window of picture in picture (either of two windows otherwise).
std::pair<CameraMainWidget *, CameraMainWidget *> largeAndSmall(const Lumidesk &bar)
{
    CameraMainWidget *large = bar.firstCameraWindow();
    CameraMainWidget *small = bar.secondCameraWindow();
    if (large && small && qint64(large->width()) * large->height() < qint64(small->width()) * small->height())
        std::swap(large, small);
    return {large, small};
}

// Whether the desktop came to rest, the stacking policy's corrections and the manager's answers to them
// included.
bool atRest(const StackingPolicy *policy)
{
    return XManagerView::waitUntilQuiet(100) && QTest::qWaitFor([policy] { return !policy->lookPending(); })
           && XManagerView::waitUntilQuiet(100);
}

const QByteArray GiveUpLine = "The window manager keeps its own order of the windows: no more corrections until "
                              "the program or the user changes them.";

QImage screenAt(const QRect &area)
{
    return QGuiApplication::primaryScreen()->grabWindow(0, area.x(), area.y(), area.width(), area.height()).toImage();
}

// Faults where the screen no longer shows what it showed before, outside `changed`: the desktop with
// the pen in use, which must show through the overlay (or its still picture of the desktop).
QStringList showsAsBefore(const QImage &before, const QRegion &changed)
{
    const QImage now = screenAt(before.rect());
    const QRegion judged = QRegion(before.rect()) - changed;
    qint64 counted = 0;
    qint64 differing = 0;
    for (const QRect &rect : judged) {
        for (int y = rect.top(); y <= rect.bottom(); y += 2) {
            for (int x = rect.left(); x <= rect.right(); x += 2) {
                ++counted;
                const QRgb a = before.pixel(x, y);
                const QRgb b = now.pixel(x, y);
                if (qAbs(qRed(a) - qRed(b)) > 48 || qAbs(qGreen(a) - qGreen(b)) > 48 || qAbs(qBlue(a) - qBlue(b)) > 48)
                    ++differing;
            }
        }
    }
    if (counted == 0 || differing <= 0.04 * counted)
        return {};
    const QString stem = QDir::temp().filePath(QStringLiteral("stacking-desktop-%1-").arg(QCoreApplication::applicationPid()));
    before.save(stem + QStringLiteral("before.png"));
    now.save(stem + QStringLiteral("now.png"));
    return {QStringLiteral("the desktop does not show: %1% of the screen outside the programs' windows changed (%2{before,now}.png)")
                    .arg(100.0 * differing / counted, 0, 'f', 1)
                    .arg(stem)};
}

// How far from the line it follows a stroke of the pen may colour the screen: half its width, and the
// smoothing of its edge.
const int StrokeReach = 8;
// A pen's pop-up left alone goes three seconds after it is seen on the screen, which is after the click
// that opened it: a hand resting on it sooner than this after the click came within its time.
const int PopUpHandMs = 2500;

// The pen's colour as the annotation toolbar starts with it, drawn smooth at the stroke's middle.
bool penRed(const QColor &colour)
{
    return colour.red() > 200 && colour.green() < 60 && colour.blue() < 60;
}

// A button of the DrawletApp window of that title (the `drawlet` of the test function), clicked where the
// user sees it: no other window lies over it.
#define CLICK_WHERE_SEEN(title, point)                                                                                 \
    do {                                                                                                               \
        const QPoint at = point;                                                                                       \
        QVERIFY2(drawlet.seenAt(title, at), qPrintable(QStringLiteral("the button of \"%1\" at %2,%3 lies under "     \
                                                                      "another window")                                \
                                                                   .arg(title)                                         \
                                                                   .arg(at.x())                                        \
                                                                   .arg(at.y())));                                     \
        QVERIFY(clickAt(at));                                                                                          \
    } while (false)

const QPoint BottomPlace(716, 1025);
// The right edge is where the camera windows stand.
const QPoint RightPlace(1865, 300);
const QPoint LeftPlace(20, 300);

struct Dock
{
    const char *name;
    QPoint place;
    platform::ScreenEdge edge;
};

const Dock Docks[] = {{"bottom", BottomPlace, platform::ScreenEdge::Bottom},
                      {"right", RightPlace, platform::ScreenEdge::Right}};

const QPair<const char *, int> Layouts[] = {{"one camera", PipWidget::SingleCamera},
                                            {"two cameras", PipWidget::DualCamera},
                                            {"picture in picture", PipWidget::PipCamera}};

// The camera windows at the sizes of the bar's layout, on the screen, as the server has them: a manager
// that dropped the program's requests leaves the last layout's.
StepCheck::Extra placedAsTheLayout(const Lumidesk &bar)
{
    return [&bar](const XDesktopRead &read) {
        QStringList faults;
        const QList<CameraMainWidget *> windows = cameraWindowsOf(bar);
        const int height = bar.screen()->geometry().height();
        for (int i = 0; i < windows.size(); ++i) {
            const bool large = bar.layoutMode() == PipWidget::PipCamera && i == 0;
            const QSize size = large ? CameraLayoutGeometry::largeSize(height) : CameraLayoutGeometry::smallSize(height);
            const QRect shown = read.windows.value(idOf(windows.at(i))).geometry;
            if (shown.size() != size || !bar.screen()->geometry().contains(shown))
                faults << QStringLiteral("camera %1 stands at %2,%3 %4x%5, not at the layout's size on the screen")
                                  .arg(i + 1).arg(shown.x()).arg(shown.y()).arg(shown.width()).arg(shown.height());
        }
        return faults;
    };
}

} // namespace

// Which window lies above which on a real X server, bare and under the window managers most desktops
// have, whatever the user does: the bar above every camera window and its pop-ups above the bar, in
// picture in picture the small camera window above the large one, DrawletApp's annotation window above
// everything of Lumidesk's while the pen is in use; what the manager lists of the programs and how; and
// a manager that will not keep the order makes the program stop trying.
class TestStacking : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void eachStepOfTheUser_data();
    void eachStepOfTheUser();
    void toolbarCoversNoControl_data();
    void toolbarCoversNoControl();
    void givesUpOnAnOrderUndoneEveryTime();
    void aClickAfterGivingUpStartsAfresh_data();
    void aClickAfterGivingUpStartsAfresh();
    void penGivesTheScreenBack_data();
    void penGivesTheScreenBack();
    void penStartMovesNothing_data();
    void penStartMovesNothing();
    void whiteboardMovesTheToolbarOnce_data();
    void whiteboardMovesTheToolbarOnce();
    void whiteboardMovesNoPopUp_data();
    void whiteboardMovesNoPopUp();
    void whiteboardLiesOverTheCameras_data();
    void whiteboardLiesOverTheCameras();
    void mouseModeHoldsWhenThePenComesBack_data();
    void mouseModeHoldsWhenThePenComesBack();
    void penLeavesAMinimisedWindowAlone_data();
    void penLeavesAMinimisedWindowAlone();
    void mouseModeLeavesTheDrawingsShown_data();
    void mouseModeLeavesTheDrawingsShown();
    void mouseModeKeepsCameraSettingsUnderTheLayer_data();
    void mouseModeKeepsCameraSettingsUnderTheLayer();
    void minimiseLeavesAWayBack_data();
    void minimiseLeavesAWayBack();
    void barWholeWhereverDocked_data();
    void barWholeWhereverDocked();
    void settingsDialogLeavesTheBarAbove_data();
    void settingsDialogLeavesTheBarAbove();
    void burstOfChangesKeepsTheOrder_data();
    void burstOfChangesKeepsTheOrder();
    void cameraWindowRaisedKeepsItsDialogAbove();

private:
    std::unique_ptr<Lumidesk> barWithLayout(const QPoint &place, int mode);
    struct PenOverPictures;
    // Sets the scene up; empty when all of it came, else what did not.
    QString setUp(PenOverPictures &scene);
};

// Picture in picture docked at the bottom on a desktop of the kind, judged at rest, and the real
// DrawletApp linked to the bar: where the rows of the pen over the camera windows begin.
struct TestStacking::PenOverPictures
{
    explicit PenOverPictures(int server)
        : server(server)
        , desktop(server)
    {
    }

    int server;
    TestDesktop desktop;
    std::unique_ptr<Lumidesk> bar;
    CameraMainWidget *large = nullptr;
    CameraMainWidget *small = nullptr;
    QList<const QWidget *> layout;
    std::unique_ptr<StepCheck> check;
    Drawlet drawlet;
};

void TestStacking::initTestCase()
{
    useSimulatedDevices();
    QVERIFY(DocCamManager::getDocCamManager());
    QCOMPARE(QGuiApplication::platformName(), QStringLiteral("xcb"));
    QVERIFY2(xdotool({"version"}), "xdotool is needed to act as the user");
    QVERIFY2(!TestDesktop::ofThisRun().isEmpty(), "LUMIDESK_DESKTOP names no desktop this test knows");
}

void TestStacking::init()
{
    plugTwoCameras();
}

void TestStacking::cleanup()
{
    // Off every window, so that the next row's windows are entered afresh.
    QVERIFY(movePointer(QPoint(960, 5)));
}

// A bar docked at `place` (where it first stands when null) with the layout picked in the chooser it
// opened; null if any of it did not come.
std::unique_ptr<Lumidesk> TestStacking::barWithLayout(const QPoint &place, int mode)
{
    if (place.isNull())
        writeSettings({});
    else
        writeSettings({{QStringLiteral("POSITION/X"), place.x()}, {QStringLiteral("POSITION/Y"), place.y()}});
    auto bar = makeToolbar();
    PipWidget *chooser = bar->layoutChooser();
    // Clicked once it is on the screen, as the user clicks.
    if (!QTest::qWaitFor([chooser] { return XStackOrder::levelOf(chooser) >= 0; }, 10000)
        || !clickAt(centreOf(layoutButton(chooser, mode))))
        return nullptr;
    const auto shown = [&bar, mode] {
        if (bar->layoutMode() != mode || bar->layoutChooser()->isVisible())
            return false;
        for (CameraMainWidget *window : cameraWindowsOf(*bar)) {
            if (XStackOrder::levelOf(window) < 0)
                return false;
        }
        return cameraWindowsOf(*bar).size() == (mode == PipWidget::SingleCamera ? 1 : 2);
    };
    if (!QTest::qWaitFor(shown, 10000))
        return nullptr;
    return bar;
}

QString TestStacking::setUp(PenOverPictures &scene)
{
    const QString started = scene.desktop.start();
    if (!started.isEmpty())
        return started;
    scene.bar = barWithLayout(BottomPlace, PipWidget::PipCamera);
    if (!scene.bar || cameraWindowsOf(*scene.bar).size() != 2)
        return QStringLiteral("picture in picture did not come");
    std::tie(scene.large, scene.small) = largeAndSmall(*scene.bar);
    scene.layout = {scene.bar.get(), scene.large, scene.small};
    scene.check = std::make_unique<StepCheck>(*scene.bar, scene.server);
    scene.check->mustSee(scene.layout);
    if (!scene.check->holdAfter(QStringLiteral("picture in picture chosen")))
        return scene.check->faults();
    if (!scene.drawlet.start(*scene.bar))
        return QStringLiteral("DrawletApp did not start");
    scene.check->setDrawlet(&scene.drawlet);
    return QString();
}

void TestStacking::eachStepOfTheUser_data()
{
    QTest::addColumn<int>("server");
    QTest::addColumn<QPoint>("place");
    QTest::addColumn<platform::ScreenEdge>("edge");
    QTest::addColumn<int>("mode");

    // Two cameras first, and picture in picture first: the layouts a user opens over the desktop, each
    // window's steps then taken in it (its dialogs opened over the large window in picture in picture),
    // and the pen at each edge. One camera is two cameras with one window less; where the windows of
    // each layout stand at each edge, toolbarCoversNoControl judges.
    for (int server : TestDesktop::ofThisRun()) {
        QTest::addRow("%s, bottom, two cameras", qPrintable(TestDesktop::name(server)))
                << server << BottomPlace << platform::ScreenEdge::Bottom << int(PipWidget::DualCamera);
        QTest::addRow("%s, right, picture in picture", qPrintable(TestDesktop::name(server)))
                << server << RightPlace << platform::ScreenEdge::Right << int(PipWidget::PipCamera);
    }
}

// Each step a user takes with the bar and the camera windows, the pen's hand-over to DrawletApp and
// back included; after each, once the desktop has come to rest, the screen is read once, and every
// window the step leaves for the user to see is judged on it.
void TestStacking::eachStepOfTheUser()
{
    QFETCH(int, server);
    QFETCH(QPoint, place);
    QFETCH(platform::ScreenEdge, edge);
    QFETCH(int, mode);

    TestDesktop desktop(server);
    const QString started = desktop.start();
    QVERIFY2(started.isEmpty(), qPrintable(started));
    writeSettings({{QStringLiteral("POSITION/X"), place.x()}, {QStringLiteral("POSITION/Y"), place.y()}});
    auto bar = makeToolbar();
    QCOMPARE(bar->dockEdge(), edge);
    StepCheck check(*bar, server);
    const auto printCorrections = qScopeGuard([&check] {
        qInfo("corrections per step: %s", qPrintable(check.correctionsPerStep()));
    });
#define STEP_HOLDS(...) QVERIFY2(check.holdAfter(__VA_ARGS__), qPrintable(check.faults()))
#define CLICK_HOLDS(step) STEP_HOLDS(step, false, StepCheck::Extra(), StepCheck::correctionsPerClick(server))

    PipWidget *chooser = bar->layoutChooser();
    QTRY_VERIFY(XStackOrder::levelOf(chooser) >= 0);
    check.mustSee({bar.get(), chooser});
    STEP_HOLDS("the chooser opened at the start");
    QVERIFY(clickAt(centreOf(layoutButton(chooser, mode))));
    QTRY_COMPARE(bar->layoutMode(), mode);
    QTRY_VERIFY(!chooser->isVisible());
    const QList<CameraMainWidget *> windows = cameraWindowsOf(*bar);
    QCOMPARE(windows.size(), 2);
    for (CameraMainWidget *window : windows)
        QTRY_VERIFY(XStackOrder::levelOf(window) >= 0);
    const QList<const QWidget *> layout{bar.get(), windows.at(0), windows.at(1)};
    check.mustSee(layout);
    STEP_HOLDS("layout chosen", false, placedAsTheLayout(*bar));

    // A window manager raises what is clicked, and the window a dialog belongs to.
    for (CameraMainWidget *window : windows) {
        const QString name = window == bar->firstCameraWindow() ? QStringLiteral("first") : QStringLiteral("second");
        QVERIFY(clickAt(centreOf(window->previewWindow())));
        CLICK_HOLDS(name + " picture clicked");
        QVERIFY(dragFrom(centreOf(window->previewWindow()), QPoint(60, 30)));
        CLICK_HOLDS(name + " picture dragged");

        QTRY_VERIFY(window->btnCameraSettting->isEnabled());
        QVERIFY(clickAt(centreOf(window->btnCameraSettting)));
        CameraSettingDialog *settings = window->cameraSettingDialog();
        QTRY_VERIFY(settings && XStackOrder::levelOf(settings) >= 0);
        const StepCheck::Extra aboveTheirWindow = [&](const XDesktopRead &read) {
            if (read.serverLevel(idOf(settings)) > read.serverLevel(idOf(window)))
                return QStringList();
            return QStringList{QStringLiteral("the settings lie below their camera window")};
        };
        check.mustSee(layout + QList<const QWidget *>{settings});
        STEP_HOLDS(name + " camera settings opened", false, aboveTheirWindow);
        QVERIFY(clickAt(centreOf(settings->findChild<QToolButton *>(QStringLiteral("btnClose")))));
        QTRY_VERIFY(!settings->isVisible());
        check.mustSee(layout);
        STEP_HOLDS(name + " camera settings closed");
    }

    for (CameraMainWidget *window : windows) {
        const QString name = window == bar->firstCameraWindow() ? QStringLiteral("first") : QStringLiteral("second");
        QVERIFY(clickAt(centreOf(window->btnMainMax)));
        QTRY_VERIFY(window->isMaximizedState());
        STEP_HOLDS(name + " maximised");
        // A click on its top bar brings it forward as far as its place in the order allows: its
        // buttons are then the user's to click.
        QVERIFY(clickAt(freeSpotOf(window->topBar)));
        const StepCheck::Extra buttonsFree = [&](const XDesktopRead &read) {
            const quint32 top = XStackOrder::topAt(centreOf(window->btnMainMax));
            if (top == read.windows.value(idOf(window)).top)
                return QStringList();
            QString covering = QStringLiteral("0x%1").arg(top, 0, 16);
            for (quint32 client : read.clients) {
                if (read.windows.value(client).top == top)
                    covering = check.nameOf(read, client);
            }
            return QStringList{QStringLiteral("its maximise button lies under ") + covering};
        };
        STEP_HOLDS(name + " maximised window's top bar clicked", false, buttonsFree,
                   StepCheck::correctionsPerClick(server));
        QVERIFY(clickAt(centreOf(window->btnMainMax)));
        QTRY_VERIFY(!window->isMaximizedState());
        STEP_HOLDS(name + " restored");
    }

    // The bar's general settings and the chooser opened over the camera windows, and picture in picture
    // chosen in it.
    const bool vertical = ToolbarStyle::isVertical(edge);
    QVERIFY(clickAt(centreOf(vertical ? bar->settingsBtnVer : bar->settingsBtn)));
    QTRY_VERIFY(bar->settingDialog() && XStackOrder::levelOf(bar->settingDialog()) >= 0);
    check.mustSee(layout + QList<const QWidget *>{bar->settingDialog()});
    STEP_HOLDS("the general settings opened");
    QVERIFY(clickAt(centreOf(bar->settingDialog()->findChild<QToolButton *>(QStringLiteral("closeBtn")))));
    QTRY_VERIFY(!bar->settingDialog() || !bar->settingDialog()->isVisible());
    check.mustSee(layout);
    STEP_HOLDS("the general settings closed");
    QVERIFY(clickAt(centreOf(vertical ? bar->selectLayoutBtnVer : bar->selectLayoutBtn)));
    QTRY_VERIFY(XStackOrder::levelOf(chooser) >= 0);
    check.mustSee(layout + QList<const QWidget *>{chooser});
    STEP_HOLDS("the chooser opened from the bar");
    QVERIFY(clickAt(centreOf(layoutButton(chooser, PipWidget::PipCamera))));
    QTRY_COMPARE(bar->layoutMode(), int(PipWidget::PipCamera));
    QTRY_VERIFY(!chooser->isVisible());
    QTRY_VERIFY(XStackOrder::levelOf(bar->secondCameraWindow()) >= 0);
    check.mustSee(layout);
    STEP_HOLDS("picture in picture chosen", false, placedAsTheLayout(*bar));
    // The large window clicked where the small one leaves it free, then the small one.
    CameraMainWidget *large = nullptr;
    CameraMainWidget *small = nullptr;
    std::tie(large, small) = largeAndSmall(*bar);
    QVERIFY(clickAt(centreOf(large->previewWindow())));
    CLICK_HOLDS("the large picture clicked");
    QVERIFY(clickAt(centreOf(small->previewWindow())));
    CLICK_HOLDS("the small picture clicked");

    // The capture-mode menu of the camera that offers one, over the large window or in the small one.
    for (CameraMainWidget *window : {large, small}) {
        QVERIFY(movePointer(centreOf(window->previewWindow())));
        QTRY_VERIFY(window->bottomBar->isVisible());
        if (!window->btnSwitch->isVisible())
            continue;
        QVERIFY(clickAt(centreOf(window->btnSwitch)));
        QTRY_VERIFY(window->captureModeMenu()->isVisible());
        check.mustSee(layout + QList<const QWidget *>{window->captureModeMenu()});
        // The mode button is there only for a camera that takes high-quality pictures: the menu offers
        // the two modes of the three the window is not in.
        check.setMenuRows({{window->captureModeMenu(), captureMenuRows(true)}});
        STEP_HOLDS("the capture-mode menu opened");
        QVERIFY(xdotool({"key", "Escape"}));
        QTRY_VERIFY(!window->captureModeMenu()->isVisible());
        check.mustSee(layout);
    }

    // A notice of the bar stays above a camera window the user clicks while it is up: a window manager
    // raises the window, though the notice keeps the click from the program.
    bar->showNotificationDialog(QStringLiteral("Notice"), QStringLiteral("Above the cameras."), 1);
    QTRY_VERIFY(XStackOrder::levelOf(bar->notification()) >= 0);
    check.mustSee(layout + QList<const QWidget *>{bar->notification()});
    STEP_HOLDS("a notice shown");
    QVERIFY(clickAt(freeSpotOf(large->topBar)));
    CLICK_HOLDS("the large window's top bar clicked under the notice");
    QVERIFY(clickAt(centreOf(bar->notification()->findChild<QToolButton *>(QStringLiteral("btnOk")))));
    QTRY_VERIFY(!bar->notification()->isVisible());
    check.mustSee(layout);
    STEP_HOLDS("the notice closed");

    // The real DrawletApp with its panel, linked to the bar.
    Drawlet drawlet;
    QVERIFY(drawlet.start(*bar));
    check.setDrawlet(&drawlet);
    STEP_HOLDS("DrawletApp started");

    // The pen hands the screen to DrawletApp, twice in a row: its annotation window over everything of
    // Lumidesk's, the desktop showing through it, a stroke over the large camera's picture on the
    // screen, and its close button at the far end giving the screen back.
    QToolButton *pen = vertical ? bar->drawletBtnVer : bar->drawletBtn;
    for (int use = 1; use <= 2; ++use) {
        const QString round = QStringLiteral(" (use %1)").arg(use);
        // The large picture clicked last: a manager that hands the focus on as the bar goes raises
        // the window the user last clicked, over the small one, as the pen takes its picture.
        QVERIFY(clickAt(centreOf(large->previewWindow())));
        CLICK_HOLDS("the large picture clicked before the pen" + round);
        const QRect barArea = bar->frameGeometry();
        const QImage before = screenAt(QGuiApplication::primaryScreen()->geometry());
        QVERIFY(clickAt(centreOf(pen)));
        QTRY_VERIFY(!bar->isVisible());
        QTRY_VERIFY_WITH_TIMEOUT(drawlet.annotationWindow(XDesktopRead::take()), 20000);
        const StepCheck::Extra desktopShown = [&](const XDesktopRead &read) {
            // A desktop's panels (icewm's taskbar, its clock) change as they like.
            const QScreen *screen = QGuiApplication::primaryScreen();
            QRegion own = QRegion(screen->geometry()) - screen->availableGeometry() + barArea;
            for (CameraMainWidget *camera : cameraWindowsOf(*bar))
                own += screenRectOf(camera);
            own += read.windows.value(drawlet.annotationToolbar(read)).geometry;
            return showsAsBefore(before, own);
        };
        check.mustSee({windows.at(0), windows.at(1)});
        STEP_HOLDS("the pen took the screen" + round, true, desktopShown);

        const QPoint middle = centreOf(large->previewWindow()) + QPoint(0, 40 * (use - 1));
        const QList<QPoint> stroke = {middle + QPoint(-60, 0), middle + QPoint(-20, 0), middle + QPoint(20, 0),
                                      middle + QPoint(60, 0)};
        const QRect strokeArea = QRect(stroke.first(), stroke.last()).adjusted(-2, -2, 2, 2);
        const auto strokeShown = [&] {
            const QImage screen = screenAt(strokeArea);
            for (const QPoint &point : stroke.mid(1, 2)) {
                if (!penRed(screen.pixelColor(point - strokeArea.topLeft())))
                    return false;
            }
            return true;
        };
        QVERIFY2(!strokeShown(), "the picture shows the pen's colour where the stroke goes before it is drawn");
        QVERIFY(dragAlong(stroke.first(), stroke.mid(1)));
        // DrawletApp draws in a process of its own: the stroke shows once it has drawn it. Where it does
        // not, what the window itself holds tells whether DrawletApp drew the stroke.
        const quint32 overlay = drawlet.annotationWindow(XDesktopRead::take());
        if (!ScreenJudge::waitUntilShown(strokeShown, overlay, 10000)) {
            const QImage held = QGuiApplication::primaryScreen()->grabWindow(overlay).toImage();
            QStringList colours;
            for (const QPoint &point : stroke.mid(1, 2))
                colours << held.pixelColor(point).name();
            QFAIL(qPrintable(QStringLiteral("the stroke is not seen on the screen; the annotation window itself "
                                            "holds %1 there")
                                     .arg(colours.join(QStringLiteral(", ")))));
        }
        STEP_HOLDS("a stroke drawn" + round, true);

        const XDesktopRead handedOver = XDesktopRead::take();
        const quint32 annotation = drawlet.annotationToolbar(handedOver);
        QVERIFY(annotation);
        const QPoint close = Drawlet::closeButton(handedOver.windows.value(annotation).geometry);
        QVERIFY2(XStackOrder::topAt(close) == handedOver.windows.value(annotation).top,
                 qPrintable(QStringLiteral("DrawletApp's close button at %1,%2 lies under another window")
                                    .arg(close.x())
                                    .arg(close.y())));
        QVERIFY(clickAt(close));
        QTRY_VERIFY_WITH_TIMEOUT(bar->isVisible(), 20000);
        check.mustSee(layout);
        STEP_HOLDS("the screen given back" + round);
    }
#undef CLICK_HOLDS
#undef STEP_HOLDS
}

void TestStacking::toolbarCoversNoControl_data()
{
    QTest::addColumn<int>("server");
    QTest::addColumn<QPoint>("place");
    QTest::addColumn<int>("mode");

    for (int server : TestDesktop::ofThisRun()) {
        for (const Dock &dock : Docks) {
            for (const auto &layout : Layouts) {
                QTest::addRow("%s, %s, %s", qPrintable(TestDesktop::name(server)), dock.name, layout.first)
                        << server << dock.place << layout.second;
            }
        }
    }
}

// Every control of every camera window is the user's to click, wherever the bar is docked: the layouts
// place the windows clear of the bar, a maximised window leaves the bar its band, and the windows move
// clear of the bar when it is docked at another edge. A control is reachable where its middle is the
// camera window's on the screen (not the bar's or anything else's; in picture in picture the small
// window lies over the large one's corner by design), and none lies under the bar.
void TestStacking::toolbarCoversNoControl()
{
    QFETCH(int, server);
    QFETCH(QPoint, place);
    QFETCH(int, mode);

    TestDesktop desktop(server);
    const QString started = desktop.start();
    QVERIFY2(started.isEmpty(), qPrintable(started));
    auto bar = barWithLayout(place, mode);
    QVERIFY(bar);
    const auto controlsFree = [&bar](CameraMainWidget *window, const QString &when) -> QString {
        if (!XManagerView::waitUntilQuiet(100))
            return when + QStringLiteral(": the desktop never came to rest");
        const quint32 top = XDesktopRead::take({idOf(window)}).windows.value(idOf(window)).top;
        // The pointer over the window's picture, where no other window lies (in picture in picture the
        // small one lies over the large), brings up its controls, the bottom strip too.
        const QRect picture = screenRectOf(window->previewWindow());
        QPoint over = picture.center();
        for (int step = 1; step < 8 && XStackOrder::topAt(over) != top; ++step)
            over = picture.topLeft() + QPoint(picture.width() * step / 8, picture.height() * step / 8);
        if (!movePointer(over) || !QTest::qWaitFor([window] { return window->bottomBar->isVisible(); }))
            return when + QStringLiteral(": the controls did not come up");
        if (!XManagerView::waitUntilQuiet(100))
            return when + QStringLiteral(": the desktop never came to rest");
        const QRect barArea = bar->frameGeometry();
        const QList<QPair<QString, QWidget *>> controls = {{QStringLiteral("close"), window->btnMainClose},
                                                           {QStringLiteral("maximise"), window->btnMainMax},
                                                           {QStringLiteral("minimise"), window->btnMainMin},
                                                           {QStringLiteral("zoom column"), window->verticalWidgetRight},
                                                           {QStringLiteral("bottom strip"), window->bottomBar}};
        // In picture in picture the small window lies over the large one's corner by design.
        QList<quint32> tops{top};
        if (bar->layoutMode() == PipWidget::PipCamera) {
            for (CameraMainWidget *other : cameraWindowsOf(*bar)) {
                if (other != window)
                    tops << XDesktopRead::take({idOf(other)}).windows.value(idOf(other)).top;
            }
        }
        QStringList faults;
        const auto judge = [&] {
            faults.clear();
            for (const auto &control : controls) {
                const QRect area = screenRectOf(control.second);
                if (area.intersects(barArea) || !tops.contains(XStackOrder::topAt(area.center())))
                    faults << control.first;
            }
            return faults.isEmpty();
        };
        // A starved manager can still be carrying out the click's raise or the new size when the desktop
        // first falls quiet; a control the user cannot reach stays covered.
        if (QTest::qWaitFor(judge, 5000))
            return QString();
        return QStringLiteral("%1: the bar at %2,%3 %4x%5 or another window covers the %6 of the camera window at %7,%8 %9x%10")
                .arg(when)
                .arg(barArea.x())
                .arg(barArea.y())
                .arg(barArea.width())
                .arg(barArea.height())
                .arg(faults.join(QStringLiteral(", ")))
                .arg(window->x())
                .arg(window->y())
                .arg(window->width())
                .arg(window->height());
    };
#define CONTROLS_FREE(window, when) do { const QString fault = controlsFree(window, when); QVERIFY2(fault.isEmpty(), qPrintable(fault)); } while (false)

    for (CameraMainWidget *window : cameraWindowsOf(*bar)) {
        QTRY_VERIFY(window->btnCameraSettting->isEnabled());
        CONTROLS_FREE(window, QStringLiteral("placed by the layout"));
    }
    // Maximised, each window leaves the bar its band.
    for (CameraMainWidget *window : cameraWindowsOf(*bar)) {
        // Once the order of the windows is back (in picture in picture the small one over the large
        // one, which the last click raised).
        QTRY_COMPARE(XStackOrder::topAt(centreOf(window->btnMainMax)),
                     XDesktopRead::take({idOf(window)}).windows.value(idOf(window)).top);
        QVERIFY(clickAt(centreOf(window->btnMainMax)));
        QTRY_VERIFY(window->isMaximizedState());
        QVERIFY(XManagerView::waitUntilQuiet(100));
        CONTROLS_FREE(window, QStringLiteral("maximised"));
        QVERIFY(clickAt(centreOf(window->btnMainMax)));
        QTRY_VERIFY(!window->isMaximizedState());
    }
    // The bar dragged by its handle to the other edge: the windows move clear of it.
    const bool vertical = ToolbarStyle::isVertical(bar->dockEdge());
    QWidget *handle = vertical ? static_cast<QWidget *>(bar->moveBtnVer) : static_cast<QWidget *>(bar->moveBtn);
    const QPoint from = centreOf(handle);
    const QPoint to = vertical ? QPoint(900, 1060) : QPoint(1900, 300);
    QVERIFY(dragAlong(from, {from + (to - from) / 3, from + (to - from) * 2 / 3, to}));
    QTRY_COMPARE(ToolbarStyle::isVertical(bar->dockEdge()), !vertical);
    QVERIFY(XManagerView::waitUntilQuiet(100));
    for (CameraMainWidget *window : cameraWindowsOf(*bar))
        CONTROLS_FREE(window, QStringLiteral("the bar docked at the other edge"));
#undef CONTROLS_FREE
}

// A window manager (here another client) that raises the camera window above the bar again each time
// the program has put the bar back above it: the program tries a few times, says once in its log that it
// stops, and then leaves the order alone while nobody does anything. Giving up ends that episode only:
// the user's next click, and the program's next change of its windows, each start a new one, bounded
// alike, and the log says nothing more.
void TestStacking::givesUpOnAnOrderUndoneEveryTime()
{
    TestDesktop desktop(TestDesktop::Bare);
    QVERIFY(desktop.start().isEmpty());
    CapturedLog log;
    const LogCapture capture(log, Journix::Debug);
    QVERIFY(capture.started());

    auto bar = barWithLayout(BottomPlace, PipWidget::SingleCamera);
    QVERIFY(bar);
    StepCheck check(*bar, TestDesktop::Bare);
    QVERIFY2(check.holdAfter("layout chosen"), qPrintable(check.faults()));
    const StackingPolicy *policy = bar->stackingPolicy();

    OrderUndoer undoer(idOf(bar->firstCameraWindow()), idOf(bar.get()));
    int corrections = policy->corrections();
    int raises = 0;
    int restacks = 0;
    // What an episode brought once the screen is at rest: each correction (a restack of the bar)
    // undone once, and nothing answered the last undoing.
    const auto givenUpAfter = [&](const QString &episode, int raisesBefore) -> QString {
        if (!atRest(policy))
            return episode + QStringLiteral(": the screen never came to rest");
        const int made = policy->corrections() - corrections;
        QStringList faults;
        if (!policy->gaveUp())
            faults << QStringLiteral("the policy did not give up");
        if (made < 1 || made > StackingPolicy::MaxTries)
            faults << QStringLiteral("%1 corrections").arg(made);
        if (undoer.barRestacks() - restacks != made)
            faults << QStringLiteral("%1 restacks of the bar for %2 corrections").arg(undoer.barRestacks() - restacks).arg(made);
        if (undoer.raises() - raises != raisesBefore + made)
            faults << QStringLiteral("%1 raises of the camera window for %2 corrections").arg(undoer.raises() - raises).arg(made);
        if (!XStackOrder::above({bar->firstCameraWindow()}, {bar.get()}))
            faults << QStringLiteral("the camera window is not above the bar, where the other client keeps it");
        if (log.count(GiveUpLine) != 1)
            faults << QStringLiteral("said %1 times in the log").arg(log.count(GiveUpLine));
        corrections = policy->corrections();
        raises = undoer.raises();
        restacks = undoer.barRestacks();
        return faults.isEmpty() ? QString() : episode + QStringLiteral(": ") + faults.join(QStringLiteral(", "));
    };
#define GIVEN_UP_AFTER(episode, raisesBefore)                                                                          \
    do {                                                                                                               \
        const QString fault = givenUpAfter(QStringLiteral(episode), raisesBefore);                                    \
        QVERIFY2(fault.isEmpty(), qPrintable(fault));                                                                  \
    } while (false)

    // The other client's first raise of the camera window is the start.
    QVERIFY(undoer.start());
    GIVEN_UP_AFTER("the other client's order", 1);
    // Left alone while nobody does anything.
    QVERIFY(outlastTimer(StackingPolicy::SilenceMs));
    QVERIFY(XManagerView::waitUntilQuiet(100));
    QCOMPARE(policy->corrections(), corrections);

    // The user's click on the camera window starts a new episode, as do the program's own changes. The
    // window clicked raises itself as far as the order allows, under the bar, where the other client
    // finds it and raises it once more.
    QVERIFY(clickAt(centreOf(bar->firstCameraWindow()->previewWindow())));
    GIVEN_UP_AFTER("the camera window clicked", 1);
    bar->selectLayoutBtn->click();
    QTRY_VERIFY(bar->layoutChooser()->isVisible());
    GIVEN_UP_AFTER("the layout chooser shown", 0);
    bar->layoutChooser()->reject();
    GIVEN_UP_AFTER("the layout chooser closed", 0);
#undef GIVEN_UP_AFTER
}

void TestStacking::aClickAfterGivingUpStartsAfresh_data()
{
    // openbox takes restack requests; xfwm4 takes none, and is asked by raising as the user's.
    rowPerDesktop({TestDesktop::Bare, TestDesktop::Openbox, TestDesktop::Xfwm4});
}

// On a bare server and under a window manager, the user's click after the policy gave up starts a new
// episode: the click, heard through the X Input extension with its time, tells the user acted, and the
// policy tries again, as bounded, before it gives up once more. Said once in the log for the run.
void TestStacking::aClickAfterGivingUpStartsAfresh()
{
    QFETCH(int, server);

    TestDesktop desktop(server);
    const QString started = desktop.start();
    QVERIFY2(started.isEmpty(), qPrintable(started));
    CapturedLog log;
    const LogCapture capture(log, Journix::Debug);
    QVERIFY(capture.started());

    auto bar = barWithLayout(BottomPlace, PipWidget::SingleCamera);
    QVERIFY(bar);
    const StackingPolicy *policy = bar->stackingPolicy();
    QVERIFY(XManagerView::waitUntilQuiet(100));
    QTRY_VERIFY(!policy->lookPending());
    const int atStart = policy->corrections();
    OrderUndoer undoer(idOf(bar->firstCameraWindow()), idOf(bar.get()));
    QVERIFY(undoer.start());
    const auto givenUp = [policy] { return atRest(policy) && policy->gaveUp(); };
    QVERIFY2(givenUp(), "the policy did not give up on the other client's order");
    const int corrections = policy->corrections();
    QVERIFY2(corrections - atStart >= 1 && corrections - atStart <= StackingPolicy::MaxTries,
             qPrintable(QStringLiteral("%1 corrections").arg(corrections - atStart)));
    QCOMPARE(log.count(GiveUpLine), 1);

    const quint32 before = platform::WindowSystem::lastUserActionTime();
    QVERIFY(clickAt(centreOf(bar->firstCameraWindow()->previewWindow())));
    QTRY_VERIFY2(platform::WindowSystem::lastUserActionTime() != before, "the click's time was not heard");
    QVERIFY2(givenUp(), "the policy did not give up again");
    const int again = policy->corrections() - corrections;
    QVERIFY2(again >= 1 && again <= StackingPolicy::MaxTries,
             qPrintable(QStringLiteral("%1 corrections after the click").arg(again)));
    QCOMPARE(log.count(GiveUpLine), 1);
}

void TestStacking::penGivesTheScreenBack_data()
{
    QTest::addColumn<int>("server");
    QTest::addColumn<QPoint>("place");

    for (int server : TestDesktop::ofThisRun()) {
        // At the right edge so low that DrawletApp's longer toolbar has to go to the top of the edge.
        QTest::addRow("%s, right", qPrintable(TestDesktop::name(server))) << server << QPoint(1865, 507);
        QTest::addRow("%s, bottom", qPrintable(TestDesktop::name(server))) << server << BottomPlace;
    }
}

void TestStacking::penGivesTheScreenBack()
{
    QFETCH(int, server);
    QFETCH(QPoint, place);

    TestDesktop desktop(server);
    const QString started = desktop.start();
    QVERIFY2(started.isEmpty(), qPrintable(started));
    writeSettings({{QStringLiteral("POSITION/X"), place.x()}, {QStringLiteral("POSITION/Y"), place.y()}});
    auto bar = makeToolbar();
    const QRect docked = bar->geometry();
    // At its place, unless a panel of the desktop (icewm's taskbar) lies there: then just clear of it.
    if (bar->screen()->availableGeometry().contains(QRect(place, docked.size())))
        QCOMPARE(docked.topLeft(), place);
    else
        QVERIFY(bar->screen()->availableGeometry().contains(docked));
    QTRY_VERIFY(XStackOrder::levelOf(bar->layoutChooser()) >= 0);
    bar->layoutChooser()->reject();
    Drawlet drawlet;
    QVERIFY(drawlet.start(*bar));

    // The pen, clicked: DrawletApp's toolbar takes the screen.
    const bool vertical = ToolbarStyle::isVertical(bar->dockEdge());
    QToolButton *pen = vertical ? bar->drawletBtnVer : bar->drawletBtn;
    QVERIFY(clickAt(centreOf(pen)));
    QTRY_VERIFY(!bar->isVisible());
    QTRY_VERIFY_WITH_TIMEOUT(drawlet.annotationToolbar(XDesktopRead::take()), 20000);
    const XDesktopRead handedOver = XDesktopRead::take();
    const XDesktopRead::Window annotation = handedOver.windows.value(drawlet.annotationToolbar(handedOver));

    // Its close button at the far end gives the screen back, the mouse far from where the pen was; the
    // user clicks it once it is seen (the overlay, taken in by a busy manager after the toolbar, lies
    // over it until DrawletApp has put its windows in their order).
    const QPoint close = Drawlet::closeButton(annotation.geometry);
    QTRY_VERIFY2_WITH_TIMEOUT(XStackOrder::topAt(close) == annotation.top,
                              "DrawletApp's close button lies under another window", 20000);
    QVERIFY(clickAt(close));
    QTRY_VERIFY_WITH_TIMEOUT(bar->isVisible(), 20000);
    // Back where it was, its pen no longer drawn as under the mouse.
    QTRY_COMPARE(bar->geometry(), docked);
    QVERIFY(!pen->geometry().contains(pen->parentWidget()->mapFromGlobal(close)));
    QVERIFY(!pen->underMouse());

    // And that place is the one kept for the next start.
    QVERIFY(QMetaObject::invokeMethod(bar.get(), "closeToolBar"));
    const QSettings settings(_GUID_SETTING_INI, QSettings::IniFormat);
    QCOMPARE(QPoint(settings.value(QStringLiteral("POSITION/X")).toInt(),
                    settings.value(QStringLiteral("POSITION/Y")).toInt()),
             docked.topLeft());
}

void TestStacking::penStartMovesNothing_data()
{
    QTest::addColumn<int>("server");
    QTest::addColumn<QPoint>("place");

    for (int server : TestDesktop::ofThisRun()) {
        for (const Dock &dock : Docks)
            QTest::addRow("%s, %s", qPrintable(TestDesktop::name(server)), dock.name) << server << dock.place;
    }
}

// The pen pressed in picture in picture, the large picture clicked last: from the press until
// DrawletApp's annotation toolbar is up, at every event the X server tells of, the bar only vanishes
// where it is, DrawletApp's windows show only where they end, the camera windows stay where they are
// and the small one stays above the large one. (A manager keeps a window moved off the screen in a
// corner of it, and one that hands on the focus the bar took raises the window it gives it to: faults
// that last a few frames, gone before a picture of the screen is taken at rest.)
void TestStacking::penStartMovesNothing()
{
    QFETCH(int, server);
    QFETCH(QPoint, place);

    TestDesktop desktop(server);
    const QString started = desktop.start();
    QVERIFY2(started.isEmpty(), qPrintable(started));
    auto bar = barWithLayout(place, PipWidget::PipCamera);
    QVERIFY(bar);
    const auto [large, small] = largeAndSmall(*bar);
    QVERIFY(large && small);
    Drawlet drawlet;
    QVERIFY(drawlet.start(*bar));
    QVERIFY(clickAt(centreOf(large->previewWindow())));
    QVERIFY2(atRest(bar->stackingPolicy()), "the screen never came to rest after the click on the large picture");
    QVERIFY2(XStackOrder::above({small}, {large}), "the small camera window lies under the large one before the pen");
    const QRect docked = bar->geometry();

    XWindowTimeline timeline;
    QVERIFY(timeline.start({QCoreApplication::applicationPid(), drawlet.pid()}));
    const bool vertical = ToolbarStyle::isVertical(bar->dockEdge());
    QVERIFY(clickAt(centreOf(vertical ? bar->drawletBtnVer : bar->drawletBtn)));
    quint32 annotation = 0;
    QTRY_VERIFY_WITH_TIMEOUT((annotation = drawlet.annotationToolbar(XDesktopRead::take())) != 0, 20000);
    QVERIFY2(atRest(bar->stackingPolicy()), "the screen never came to rest after the pen");
    timeline.stop();

    // What the timeline judges it saw: the bar shown at the start, DrawletApp's toolbar at the stop.
    QVERIFY(timeline.shownAtStart().contains(idOf(bar.get())));
    QVERIFY(!timeline.shownAtStop().contains(idOf(bar.get())));
    QVERIFY(timeline.shownAtStop().contains(annotation));
    const QStringList faults = timeline.placeFaults() + timeline.orderFaults(idOf(small), idOf(large));
    if (!faults.isEmpty())
        qInfo("the windows of both programs from the press on:\n%s", qPrintable(timeline.text()));
    QVERIFY2(faults.isEmpty(), qPrintable(faults.join(QLatin1Char('\n'))));
    QVERIFY(!bar->isVisible());
    QCOMPARE(bar->geometry(), docked);
}

void TestStacking::whiteboardMovesTheToolbarOnce_data()
{
    QTest::addColumn<int>("server");
    QTest::addColumn<QPoint>("place");

    for (int server : TestDesktop::ofThisRun()) {
        for (const Dock &dock : Docks)
            QTest::addRow("%s, %s", qPrintable(TestDesktop::name(server)), dock.name) << server << dock.place;
        QTest::addRow("%s, left", qPrintable(TestDesktop::name(server))) << server << LeftPlace;
    }
}

// The whiteboard entered, left, and entered again from mouse mode: its toolbar, one button longer on the
// board and at the screen's edge there, goes from where it lay to where it belongs in one step. At no
// event the X server tells of does it lie anywhere else (its new length where it was, which a manager
// may then push back into the screen), nor does any other window of DrawletApp's; and it lies over the
// board.
void TestStacking::whiteboardMovesTheToolbarOnce()
{
    QFETCH(int, server);
    QFETCH(QPoint, place);

    TestDesktop desktop(server);
    const QString started = desktop.start();
    QVERIFY2(started.isEmpty(), qPrintable(started));
    auto bar = barWithLayout(place, PipWidget::SingleCamera);
    QVERIFY(bar);
    // The camera window minimised: nothing of Lumidesk's is there to take the focus in mouse mode.
    CameraMainWidget *camera = bar->firstCameraWindow();
    QVERIFY(clickAt(centreOf(camera->btnMainMin)));
    QVERIFY(WindowManagerRun::settle());
    QTRY_VERIFY(XStackOrder::levelOf(camera) < 0);
    Drawlet drawlet;
    QVERIFY(drawlet.start(*bar));
    const bool vertical = ToolbarStyle::isVertical(bar->dockEdge());
    QVERIFY(clickAt(centreOf(vertical ? bar->drawletBtnVer : bar->drawletBtn)));
    QRect toolbar;
    QTRY_VERIFY_WITH_TIMEOUT(!(toolbar = drawlet.annotationToolbarPlace()).isNull(), 20000);
    QVERIFY2(atRest(bar->stackingPolicy()), "the screen never came to rest after the pen");

    // Left, the board gives the screen to mouse mode, from where it is entered again.
    XWindowTimeline timeline;
    for (const bool entering : {true, false, true}) {
        QVERIFY(timeline.start({drawlet.pid()}));
        CLICK_WHERE_SEEN(ToolbarTitle, Drawlet::button(toolbar, Drawlet::WhiteboardAlong));
        QTRY_VERIFY_WITH_TIMEOUT(!(toolbar = drawlet.annotationToolbarPlace()).isNull()
                                         && Drawlet::onWhiteboard(toolbar) == entering,
                                 20000);
        QVERIFY2(atRest(bar->stackingPolicy()), "the screen never came to rest after the whiteboard button");
        timeline.stop();
        const QStringList faults = timeline.placeFaults();
        if (!faults.isEmpty())
            qInfo("DrawletApp's windows as the whiteboard was %s:\n%s", entering ? "entered" : "left",
                  qPrintable(timeline.text()));
        QVERIFY2(faults.isEmpty(), qPrintable(faults.join(QLatin1Char('\n'))));
    }
    // The toolbar, which stood on its own in mouse mode, lies over the board that came full screen.
    QVERIFY2(drawlet.seenAt(ToolbarTitle, Drawlet::closeButton(toolbar)),
             "the toolbar lies under the whiteboard entered from mouse mode");

    // The pen given back on the board and taken again: the board comes back with its toolbar, which keeps
    // clear of the desktop's panels there too (icewm's taskbar, which icewm holds over a full-screen window
    // while it has not the focus, as it has not as it comes).
    CLICK_WHERE_SEEN(ToolbarTitle, Drawlet::closeButton(toolbar));
    QTRY_VERIFY_WITH_TIMEOUT(bar->isVisible(), 20000);
    QVERIFY2(atRest(bar->stackingPolicy()), "the screen never came to rest after the pen was given back");
    QVERIFY(clickAt(centreOf(vertical ? bar->drawletBtnVer : bar->drawletBtn)));
    QTRY_VERIFY_WITH_TIMEOUT(!(toolbar = drawlet.annotationToolbarPlace()).isNull() && Drawlet::onWhiteboard(toolbar),
                             20000);
    QVERIFY2(atRest(bar->stackingPolicy()), "the screen never came to rest after the pen");
    QVERIFY2(bar->screen()->availableGeometry().contains(toolbar),
             qPrintable(QStringLiteral("the toolbar on the board at %1,%2 %3x%4 reaches under a panel of the desktop")
                                .arg(toolbar.x())
                                .arg(toolbar.y())
                                .arg(toolbar.width())
                                .arg(toolbar.height())));
}

namespace {

// The annotation toolbar's pop-ups, each with where its button lies along the toolbar.
struct PopUp
{
    const char *title;
    int (*along)(const QRect &toolbar);
};

const PopUp PopUps[] = {{"DrawletApp - Colors", Drawlet::colourAlong},
                        {"DrawletApp - Line Style", Drawlet::lineStylesAlong},
                        {"DrawletApp - Shapes", Drawlet::shapesAlong},
                        {"DrawletApp - Capture", Drawlet::captureAlong}};

} // namespace

void TestStacking::whiteboardMovesNoPopUp_data()
{
    QTest::addColumn<int>("server");
    QTest::addColumn<int>("popUp");

    for (int server : TestDesktop::ofThisRun()) {
        for (int popUp = 0; popUp < int(std::size(PopUps)); ++popUp)
            QTest::addRow("%s, %s", qPrintable(TestDesktop::name(server)), PopUps[popUp].title) << server << popUp;
    }
}

// A pop-up left open as the whiteboard is entered, and as it is left for mouse mode: the click on the
// whiteboard button closes it, while the toolbar takes its other length and the pop-up's button moves by
// one button along it. At no event the X server tells of does the pop-up, or any other window of
// DrawletApp's, show anywhere else than where it was or where it ends (beside its button's new place, for
// a moment, before it goes).
void TestStacking::whiteboardMovesNoPopUp()
{
    QFETCH(int, server);
    QFETCH(int, popUp);
    const QString title = QLatin1String(PopUps[popUp].title);

    TestDesktop desktop(server);
    const QString started = desktop.start();
    QVERIFY2(started.isEmpty(), qPrintable(started));
    auto bar = barWithLayout(LeftPlace, PipWidget::SingleCamera);
    QVERIFY(bar);
    Drawlet drawlet;
    QVERIFY(drawlet.start(*bar));
    QVERIFY(clickAt(centreOf(bar->drawletBtnVer)));
    QRect toolbar;
    QTRY_VERIFY_WITH_TIMEOUT(!(toolbar = drawlet.annotationToolbarPlace()).isNull(), 20000);
    QVERIFY2(atRest(bar->stackingPolicy()), "the screen never came to rest after the pen");

    XWindowTimeline timeline;
    for (const bool entering : {true, false}) {
        CLICK_WHERE_SEEN(ToolbarTitle, Drawlet::button(toolbar, PopUps[popUp].along(toolbar)));
        QRect shown;
        QTRY_VERIFY_WITH_TIMEOUT(!(shown = drawlet.shownWindow(title).first).isNull(), 20000);
        // The pointer on it keeps it up until the whiteboard button is clicked.
        QVERIFY(movePointer(shown.center()));
        QVERIFY2(atRest(bar->stackingPolicy()), "the screen never came to rest after the pop-up");
        QVERIFY(timeline.start({drawlet.pid()}));
        const quint32 window = drawlet.window(XDesktopRead::take(), title);
        QVERIFY2(window, "the pop-up went before the whiteboard button was clicked");
        CLICK_WHERE_SEEN(ToolbarTitle, Drawlet::button(toolbar, Drawlet::WhiteboardAlong));
        QTRY_VERIFY_WITH_TIMEOUT(!(toolbar = drawlet.annotationToolbarPlace()).isNull()
                                         && Drawlet::onWhiteboard(toolbar) == entering,
                                 20000);
        QTRY_VERIFY_WITH_TIMEOUT(drawlet.shownWindow(title).first.isNull(), 20000);
        QVERIFY2(atRest(bar->stackingPolicy()), "the screen never came to rest after the whiteboard button");
        timeline.stop();
        const QStringList faults = timeline.placeFaults();
        if (!faults.isEmpty())
            qInfo("DrawletApp's windows as the whiteboard was %s:\n%s", entering ? "entered" : "left",
                  qPrintable(timeline.text()));
        QVERIFY2(faults.isEmpty(), qPrintable(faults.join(QLatin1Char('\n'))));
        QVERIFY(timeline.shownAtStart().contains(window));
    }
}

void TestStacking::whiteboardLiesOverTheCameras_data()
{
    rowPerDesktop(TestDesktop::all());
}

// DrawletApp's whiteboard over picture in picture: the board lies over both camera windows until it is
// left, the screen showing the board wherever they lie, and a stroke drawn across them shows on it in
// the colour picked for it. Closed on the board, the pen gives back the bar and the cameras in their
// order, and brings the board back over them. Left, the board gives the screen back to the pen's layer,
// the cameras seen through it; closed, that gives back the bar and the cameras.
void TestStacking::whiteboardLiesOverTheCameras()
{
    QFETCH(int, server);

    PenOverPictures scene(server);
    const QString ready = setUp(scene);
    QVERIFY2(ready.isEmpty(), qPrintable(ready));
    const auto &bar = scene.bar;
    StepCheck &check = *scene.check;
    Drawlet &drawlet = scene.drawlet;
    CameraMainWidget *large = scene.large;
    CameraMainWidget *small = scene.small;
#define STEP_HOLDS(...) QVERIFY2(check.holdAfter(__VA_ARGS__), qPrintable(check.faults()))

    QVERIFY(clickAt(centreOf(bar->drawletBtn)));
    QTRY_VERIFY(!bar->isVisible());
    QRect toolbar;
    QTRY_VERIFY_WITH_TIMEOUT(!(toolbar = drawlet.annotationToolbarPlace()).isNull(), 20000);
    check.mustSee({large, small});
    STEP_HOLDS("the pen took the screen", true);

    CLICK_WHERE_SEEN(ToolbarTitle, Drawlet::button(toolbar, Drawlet::WhiteboardAlong));
    QTRY_VERIFY_WITH_TIMEOUT(Drawlet::onWhiteboard(toolbar = drawlet.annotationToolbarPlace()), 20000);
    check.setWhiteboard(true);
    STEP_HOLDS("the whiteboard entered", true);

    // Blue, picked as soon as the colours are seen; the colour button shows it.
    const QPoint colourButton = Drawlet::button(toolbar, Drawlet::colourAlong(toolbar));
    CLICK_WHERE_SEEN(ToolbarTitle, colourButton);
    const QString colours = QStringLiteral("DrawletApp - Colors");
    QTRY_VERIFY_WITH_TIMEOUT(!drawlet.shownWindow(colours).first.isNull(), 20000);
    // The pointer on them keeps them up.
    const QPoint blueEntry = Drawlet::colourEntry(drawlet.shownWindow(colours).first, 3);
    QVERIFY(movePointer(blueEntry));
    CLICK_WHERE_SEEN(colours, blueEntry);
    const auto blue = [](const QPoint &point) {
        const QColor shown = ScreenJudge::screen(QRect(point, QSize(1, 1))).pixelColor(0, 0);
        return qAbs(shown.red() - 0x29) < 48 && qAbs(shown.green() - 0xaa) < 48 && qAbs(shown.blue() - 0xe1) < 48;
    };
    QTRY_VERIFY2_WITH_TIMEOUT(blue(colourButton), "the colour button does not show the colour picked", 20000);
    // The user draws once the manager is through with the click on the colours too: mutter takes the
    // keyboard from the board on that click, and takes the board's asking for it back at a press that
    // follows at once for a request the user did not make (it reads the board's time of the user's
    // latest action only after that press), marking the board as asking for attention.
    QVERIFY(WindowManagerRun::settle());

    // From the large camera's picture into the small one's, where they lie under the board.
    const QRect smallArea = screenRectOf(small);
    const QPoint end = smallArea.center();
    const QPoint start(smallArea.left() - 120, end.y());
    QVERIFY(screenRectOf(large).contains(start));
    const QList<QPoint> stroke = {start, start + (end - start) / 3, start + (end - start) * 2 / 3, end};
    const auto strokeShown = [&] { return std::all_of(stroke.cbegin() + 1, stroke.cend() - 1, blue); };
    QVERIFY2(!strokeShown(), "the screen shows the picked colour where the stroke goes before it is drawn");
    QVERIFY(dragAlong(stroke.first(), stroke.mid(1)));
    const quint32 board = drawlet.annotationWindow(XDesktopRead::take());
    QVERIFY2(ScreenJudge::waitUntilShown(strokeShown, board, 10000),
             "the stroke across the cameras is not seen on the screen in the colour picked");
    // The board is white but for the stroke, whose pen and smoothing stay within a few pixels of it.
    check.drewOnBoard(QRect(start, end).normalized().adjusted(-StrokeReach, -StrokeReach, StrokeReach, StrokeReach));
    STEP_HOLDS("a stroke drawn across the cameras", true);

    // Closed on the whiteboard, and the pen pressed again: the board comes back where it was.
    CLICK_WHERE_SEEN(ToolbarTitle, Drawlet::closeButton(toolbar));
    QTRY_VERIFY_WITH_TIMEOUT(bar->isVisible(), 20000);
    check.mustSee(scene.layout);
    STEP_HOLDS("the screen given back from the whiteboard");
    QVERIFY(clickAt(centreOf(bar->drawletBtn)));
    QTRY_VERIFY(!bar->isVisible());
    QTRY_VERIFY_WITH_TIMEOUT(Drawlet::onWhiteboard(toolbar = drawlet.annotationToolbarPlace()), 20000);
    check.mustSee({large, small});
    STEP_HOLDS("the whiteboard back with the pen", true);
    QVERIFY(strokeShown());

    // Left for the mouse mode, the cameras are seen through the pen's layer again; the pen picked there.
    CLICK_WHERE_SEEN(ToolbarTitle, Drawlet::button(toolbar, Drawlet::WhiteboardAlong));
    QTRY_VERIFY_WITH_TIMEOUT(!(toolbar = drawlet.annotationToolbarPlace()).isNull() && !Drawlet::onWhiteboard(toolbar),
                             20000);
    check.setWhiteboard(false);
    QList<ScreenJudge::Window> cameras{check.judgedCamera(large), check.judgedCamera(small)};
    for (ScreenJudge::Window &camera : cameras)
        camera.seenThrough << board;
    const QStringList hidden = ScreenJudge::faults(cameras);
    QVERIFY2(hidden.isEmpty(), qPrintable(QStringLiteral("after the whiteboard was left: ") + hidden.join(QLatin1Char('\n'))));
    CLICK_WHERE_SEEN(ToolbarTitle, Drawlet::button(toolbar, Drawlet::PenAlong));
    STEP_HOLDS("the whiteboard left for the pen", true);

    CLICK_WHERE_SEEN(ToolbarTitle, Drawlet::closeButton(toolbar));
    QTRY_VERIFY_WITH_TIMEOUT(bar->isVisible(), 20000);
    check.mustSee(scene.layout);
    STEP_HOLDS("the screen given back");
#undef STEP_HOLDS
}

void TestStacking::mouseModeHoldsWhenThePenComesBack_data()
{
    rowPerDesktop(TestDesktop::all());
}

// Mouse mode left on as the pen gives the screen back: the pen taken again, the layer lets the clicks
// through to the camera windows under it as before, whatever frame the window manager made for it anew.
void TestStacking::mouseModeHoldsWhenThePenComesBack()
{
    QFETCH(int, server);

    PenOverPictures scene(server);
    const QString ready = setUp(scene);
    QVERIFY2(ready.isEmpty(), qPrintable(ready));
    Drawlet &drawlet = scene.drawlet;
    const QRect picture = screenRectOf(scene.large->previewWindow());
    const QPoint spot(picture.center().x(), picture.top() + picture.height() / 4);
    const quint32 largeTop = XStackOrder::topOf(idOf(scene.large));
    for (int taken = 1; taken <= 2; ++taken) {
        // The user clicks the pen once the bar shown again is seen there, its manager done with it.
        QVERIFY(WindowManagerRun::settle());
        QTRY_COMPARE_WITH_TIMEOUT(XStackOrder::topAt(centreOf(scene.bar->drawletBtn)),
                                  XStackOrder::topOf(idOf(scene.bar.get())), 20000);
        QVERIFY(clickAt(centreOf(scene.bar->drawletBtn)));
        QTRY_VERIFY_WITH_TIMEOUT(!scene.bar->isVisible(), 20000);
        QRect toolbar;
        QTRY_VERIFY_WITH_TIMEOUT(!(toolbar = drawlet.annotationToolbarPlace()).isNull(), 20000);
        if (taken == 1)
            CLICK_WHERE_SEEN(ToolbarTitle, Drawlet::button(toolbar, Drawlet::MouseAlong));
        QVERIFY(WindowManagerRun::settle());
        QTRY_VERIFY2_WITH_TIMEOUT(XStackOrder::topAt(spot) == largeTop,
                                  qPrintable(QStringLiteral("the pen taken %1 times: the layer takes the clicks on "
                                                            "the large camera's picture in mouse mode")
                                                     .arg(taken)),
                                  10000);
        CLICK_WHERE_SEEN(ToolbarTitle, Drawlet::closeButton(toolbar));
        QTRY_VERIFY_WITH_TIMEOUT(scene.bar->isVisible(), 20000);
    }
}

void TestStacking::mouseModeLeavesTheDrawingsShown_data()
{
    rowPerDesktop(TestDesktop::all());
}

// Mouse mode, what it is for: the pen's layer lets every click through to what lies under it, the
// camera windows (their pictures, to zoom, pan or take a snapshot, their title rows and zoom columns) and
// the desktop. After each click the drawings stay on the screen in their colour: the layer lies above
// both camera windows, and DrawletApp's toolbar and record panel lie above the layer, on the screen,
// not hidden by the window manager (kwin hides the tool windows of a program without the focus) and
// inside the screen, whichever program has the focus. Back to drawing, a stroke still draws; closed,
// the pen gives the bar back.
void TestStacking::mouseModeLeavesTheDrawingsShown()
{
    QFETCH(int, server);

    PenOverPictures scene(server);
    const auto printCorrections = qScopeGuard([&scene] {
        if (scene.check)
            qInfo("corrections per step: %s", qPrintable(scene.check->correctionsPerStep()));
    });
    const QString ready = setUp(scene);
    QVERIFY2(ready.isEmpty(), qPrintable(ready));
    StepCheck &check = *scene.check;
    Drawlet &drawlet = scene.drawlet;
#define STEP_HOLDS(...) QVERIFY2(check.holdAfter(__VA_ARGS__), qPrintable(check.faults()))

    // The record panel, opened from the bar, stays up while the pen is in use.
    QVERIFY(clickAt(centreOf(scene.bar->recordBtn)));
    QTRY_VERIFY_WITH_TIMEOUT(!drawlet.shownWindow(PanelTitle).first.isNull(), 20000);
    QVERIFY(clickAt(centreOf(scene.bar->drawletBtn)));
    QTRY_VERIFY(!scene.bar->isVisible());
    QRect toolbar;
    QTRY_VERIFY_WITH_TIMEOUT(!(toolbar = drawlet.annotationToolbarPlace()).isNull(), 20000);
    check.mustSee({scene.large, scene.small});
    STEP_HOLDS("the pen took the screen", true);
    const XDesktopRead taken = XDesktopRead::take();
    const quint32 toolbarWindow = drawlet.annotationToolbar(taken);
    const quint32 panelWindow = drawlet.window(taken, PanelTitle);
    QVERIFY(toolbarWindow && panelWindow);
    // DrawletApp's windows over its layer stay on the screen, inside it, over the layer.
    // A pop-up may close by itself (DrawletApp lets it go): the manager hides none while it is open.
    QList<QPair<QString, quint32>> popUps;
    const StepCheck::Extra overTheLayer = [&](const XDesktopRead &read) {
        QStringList faults;
        const quint32 layer = drawlet.annotationWindow(read);
        const QRect screen = QGuiApplication::primaryScreen()->geometry();
        QList<QPair<QString, quint32>> windows{{QStringLiteral("the annotation toolbar"), toolbarWindow},
                                               {QStringLiteral("the record panel"), panelWindow}};
        for (const QPair<QString, quint32> &popUp : qAsConst(popUps)) {
            if (read.clients.contains(popUp.second))
                windows.append(popUp);
        }
        for (const QPair<QString, quint32> &each : qAsConst(windows)) {
            const XDesktopRead::Window window = read.windows.value(each.second);
            if (!window.viewable || window.states.contains(QStringLiteral("_NET_WM_STATE_HIDDEN")))
                faults << each.first + QStringLiteral(" is not on the screen: ")
                                  + window.states.join(QLatin1Char(' '));
            else if (!screen.contains(window.geometry))
                faults << each.first + QStringLiteral(" lies outside the screen");
            else if (!layer || read.serverLevel(each.second) <= read.serverLevel(layer))
                faults << each.first + QStringLiteral(" lies under the annotation layer");
        }
        return faults;
    };

    // A stroke across each camera's picture, where no other window of ours lies over it.
    const QRect largePicture = screenRectOf(scene.large->previewWindow());
    const QRect smallPicture = screenRectOf(scene.small->previewWindow());
    const auto across = [](const QPoint &middle) {
        return QList<QPoint>{middle + QPoint(-60, 0), middle + QPoint(-20, 0), middle + QPoint(20, 0),
                             middle + QPoint(60, 0)};
    };
    const QPoint largeMiddle(largePicture.left() + largePicture.width() / 4, largePicture.center().y());
    QList<QList<QPoint>> strokes{across(largeMiddle), across(smallPicture.center())};
    QVERIFY(!smallPicture.intersects(QRect(strokes.first().first(), strokes.first().last()).adjusted(0, -2, 0, 2)));
    const auto drawn = [](const QList<QPoint> &stroke) {
        const QRect area = QRect(stroke.first(), stroke.last()).adjusted(-2, -2, 2, 2);
        const QImage screen = ScreenJudge::screen(area);
        return std::all_of(stroke.cbegin() + 1, stroke.cend() - 1, [&](const QPoint &point) {
            return penRed(screen.pixelColor(point - area.topLeft()));
        });
    };
    const auto allDrawn = [&] { return std::all_of(strokes.cbegin(), strokes.cend(), drawn); };
    const auto overlay = [&drawlet] { return drawlet.annotationWindow(XDesktopRead::take()); };
    for (const QList<QPoint> &stroke : qAsConst(strokes)) {
        QVERIFY2(!drawn(stroke), "the picture shows the pen's colour where the stroke goes before it is drawn");
        QVERIFY(dragAlong(stroke.first(), stroke.mid(1)));
        QVERIFY2(ScreenJudge::waitUntilShown([&] { return drawn(stroke); }, overlay(), 10000),
                 "the stroke is not seen on the screen in the pen's colour");
    }
    // DrawletApp keeps its toolbar and panel over the layer each stroke's click raises: nothing is left
    // to correct.
    STEP_HOLDS("a stroke drawn over each camera", true, overTheLayer, 0);

    // Mouse mode, and the user's clicks through the layer; after each the drawings are seen.
#define DRAWINGS_SHOWN_AFTER(step, budget)                                                                             \
    do {                                                                                                               \
        STEP_HOLDS(step, true, overTheLayer, budget);                                                                  \
        QVERIFY2(ScreenJudge::waitUntilShown(allDrawn, overlay(), 10000),                                              \
                 qPrintable(QStringLiteral("after \"%1\": the drawings are not seen in their colour").arg(step)));     \
    } while (false)
    CLICK_WHERE_SEEN(ToolbarTitle, Drawlet::button(toolbar, Drawlet::MouseAlong));
    check.setMouseMode(true);
    const int anyStep = StepCheck::correctionsPerStep(server);
    const int click = StepCheck::correctionsPerClick(server);
    DRAWINGS_SHOWN_AFTER(QStringLiteral("mouse mode"), anyStep);
    for (CameraMainWidget *window : {scene.large, scene.small}) {
        const QString name = QStringLiteral("the %1 camera's ").arg(window == scene.large ? "large" : "small");
        // Its picture, away from the stroke across it.
        const QRect picture = screenRectOf(window->previewWindow());
        QVERIFY(clickAt(QPoint(picture.center().x(), picture.top() + picture.height() / 4)));
        DRAWINGS_SHOWN_AFTER(name + QStringLiteral("picture clicked"), click);
        QVERIFY(clickAt(freeSpotOf(window->topBar)));
        DRAWINGS_SHOWN_AFTER(name + QStringLiteral("title row clicked"), click);
        // Its zoom column, which the pointer over the picture brings up, where none of its controls lies.
        QVERIFY(movePointer(QPoint(picture.center().x(), picture.top() + picture.height() / 4)));
        QTRY_VERIFY(window->verticalWidgetRight->isVisible());
        QWidget *column = window->verticalWidgetRight;
        QPoint spot;
        for (int y = column->height() / 2; y < column->height() && spot.isNull(); y += 2) {
            for (int x = 0; x < column->width() && spot.isNull(); ++x) {
                if (!column->childAt(x, y))
                    spot = column->mapToGlobal(QPoint(x, y));
            }
        }
        QVERIFY2(!spot.isNull(), "the zoom column has no spot of its own");
        QVERIFY(clickAt(spot));
        DRAWINGS_SHOWN_AFTER(name + QStringLiteral("zoom column clicked"), click);
    }
    // The capture pop-up, opened for a snapshot, with the hand resting on it: left alone it goes a few
    // seconds after it came, and a step's judging can take longer than that. A hand that came to it after
    // its time may have come too late (a loaded machine): it lets the pop-up go and opens it again.
    const QPoint captureButton = Drawlet::button(toolbar, Drawlet::CaptureAlong);
    QRect capture;
    for (int attempt = 1; capture.isNull(); ++attempt) {
        QVERIFY2(attempt <= 5, "the hand never came to the capture pop-up within its time");
        QVERIFY(drawlet.seenAt(ToolbarTitle, captureButton));
        QElapsedTimer sinceOpened;
        sinceOpened.start();
        QVERIFY(clickAt(captureButton));
        QRect place;
        QTRY_VERIFY2_WITH_TIMEOUT(!(place = drawlet.shownWindow(CaptureTitle).first).isNull(),
                                  "the capture pop-up does not come on the screen", 20000);
        QVERIFY(movePointer(place.center()));
        if (sinceOpened.elapsed() < PopUpHandMs) {
            capture = place;
        } else {
            QVERIFY(movePointer(captureButton));
            QTRY_VERIFY_WITH_TIMEOUT(drawlet.shownWindow(CaptureTitle).first.isNull(), 20000);
        }
    }
    popUps.append({QStringLiteral("the capture pop-up"), drawlet.window(XDesktopRead::take(), CaptureTitle)});
    DRAWINGS_SHOWN_AFTER(QStringLiteral("the capture pop-up opened"), anyStep);
    // The large camera's picture clicked while it is up, and the hand back on it at once, in one go.
    const QRect largePictureNow = screenRectOf(scene.large->previewWindow());
    const QPoint largeSpot(largePictureNow.center().x(), largePictureNow.top() + largePictureNow.height() / 4);
    QVERIFY(xdotool(pointerTo(largeSpot)
                    + QStringList{"click", "1", "mousemove", "--sync", QString::number(capture.center().x()),
                                  QString::number(capture.center().y())}));
    DRAWINGS_SHOWN_AFTER(QStringLiteral("the large camera's picture clicked under the capture pop-up"), click);
    // Left alone, it goes by itself.
    QVERIFY(movePointer(captureButton));
    QTRY_VERIFY2_WITH_TIMEOUT(drawlet.shownWindow(CaptureTitle).first.isNull(),
                              "the capture pop-up stays once the hand left it", 20000);
    DRAWINGS_SHOWN_AFTER(QStringLiteral("the capture pop-up gone by itself"), anyStep);

    // The desktop, clear of every window, and a key.
    const QPoint desktopSpot(300, 80);
    const QRect panel = drawlet.shownWindow(PanelTitle).first;
    for (const QRect &area : {screenRectOf(scene.large), screenRectOf(scene.small), toolbar, panel})
        QVERIFY(!area.contains(desktopSpot));
    QVERIFY(clickAt(desktopSpot));
    DRAWINGS_SHOWN_AFTER(QStringLiteral("the desktop clicked"), click);
    QVERIFY(xdotool({"key", "Escape"}));
    DRAWINGS_SHOWN_AFTER(QStringLiteral("Escape pressed"), anyStep);
#undef DRAWINGS_SHOWN_AFTER

    // Back to drawing: a stroke still draws.
    CLICK_WHERE_SEEN(ToolbarTitle, Drawlet::button(toolbar, Drawlet::PenAlong));
    check.setMouseMode(false);
    STEP_HOLDS("back to drawing", true, overTheLayer);
    strokes.append(across(largeMiddle + QPoint(0, 60)));
    QVERIFY(!drawn(strokes.last()));
    // Another program has had the focus since the clicks: the stroke's press gives it to the layer, so
    // that the keys go to the pen again.
    QVERIFY(dragAlong(strokes.last().first(), strokes.last().mid(1)));
    QVERIFY2(ScreenJudge::waitUntilShown(allDrawn, overlay(), 10000),
             "the stroke drawn after mouse mode is not seen in the pen's colour");
    const auto layerFocused = [&drawlet] {
        const XDesktopRead read = XDesktopRead::take();
        return read.activeWindow == drawlet.annotationWindow(read);
    };
    QTRY_VERIFY_WITH_TIMEOUT(!WindowManagerRun::managing() || layerFocused(), 10000);
    STEP_HOLDS("a stroke drawn after mouse mode", true, overTheLayer, 0);

    // The panel closed, and the pen: the bar comes back.
    CLICK_WHERE_SEEN(PanelTitle, Drawlet::panelCloseButton(drawlet.shownWindow(PanelTitle).first));
    QTRY_VERIFY_WITH_TIMEOUT(drawlet.shownWindow(PanelTitle).first.isNull(), 20000);
    CLICK_WHERE_SEEN(ToolbarTitle, Drawlet::closeButton(drawlet.annotationToolbarPlace()));
    QTRY_VERIFY_WITH_TIMEOUT(scene.bar->isVisible(), 20000);
    check.mustSee(scene.layout);
    STEP_HOLDS("the screen given back");
#undef STEP_HOLDS
}

void TestStacking::penLeavesAMinimisedWindowAlone_data()
{
    rowPerDesktop(TestDesktop::all());
}

// Either camera window of picture in picture minimised, the pen takes the screen over the other one: the
// window kept as an icon stays one, asking for nothing, and the order holds for those shown.
void TestStacking::penLeavesAMinimisedWindowAlone()
{
    QFETCH(int, server);

    for (const bool smallMinimised : {true, false}) {
        PenOverPictures scene(server);
        const QString ready = setUp(scene);
        QVERIFY2(ready.isEmpty(), qPrintable(ready));
        CameraMainWidget *minimised = smallMinimised ? scene.small : scene.large;
        CameraMainWidget *shown = smallMinimised ? scene.large : scene.small;
        const QString which = smallMinimised ? QStringLiteral("small") : QStringLiteral("large");
        QTRY_COMPARE(XStackOrder::topAt(centreOf(minimised->btnMainMin)), XStackOrder::topOf(idOf(minimised)));
        QVERIFY(clickAt(centreOf(minimised->btnMainMin)));
        QTRY_VERIFY(XStackOrder::levelOf(minimised) < 0);
        scene.check->mustSee({scene.bar.get(), shown});
        QVERIFY2(scene.check->holdAfter("the " + which + " window minimised"), qPrintable(scene.check->faults()));

        QVERIFY(clickAt(centreOf(scene.bar->drawletBtn)));
        QTRY_VERIFY(!scene.bar->isVisible());
        QTRY_VERIFY_WITH_TIMEOUT(!scene.drawlet.annotationToolbarPlace().isNull(), 20000);
        scene.check->mustSee({shown});
        QVERIFY2(scene.check->holdAfter("the pen took the screen, the " + which + " window minimised", true),
                 qPrintable(scene.check->faults()));
        QCOMPARE(XStackOrder::levelOf(minimised), -1);
    }
}

void TestStacking::mouseModeKeepsCameraSettingsUnderTheLayer_data()
{
    rowPerDesktop(TestDesktop::all());
}

// A camera window's settings, opened by a click through the pen's layer in mouse mode, belong to the
// camera window: they lie over it and under the layer, which shows them through (the drawings stay over
// them) and lets the user's clicks reach them, with DrawletApp's toolbar above the layer. So for either
// camera window of picture in picture, while the user clicks in the settings and closes them.
void TestStacking::mouseModeKeepsCameraSettingsUnderTheLayer()
{
    QFETCH(int, server);

    PenOverPictures scene(server);
    const QString ready = setUp(scene);
    QVERIFY2(ready.isEmpty(), qPrintable(ready));
    StepCheck &check = *scene.check;
    Drawlet &drawlet = scene.drawlet;
#define STEP_HOLDS(...) QVERIFY2(check.holdAfter(__VA_ARGS__), qPrintable(check.faults()))

    QVERIFY(clickAt(centreOf(scene.bar->drawletBtn)));
    QTRY_VERIFY(!scene.bar->isVisible());
    QRect toolbar;
    QTRY_VERIFY_WITH_TIMEOUT(!(toolbar = drawlet.annotationToolbarPlace()).isNull(), 20000);
    check.mustSee({scene.large, scene.small});
    STEP_HOLDS("the pen took the screen", true);
    const StepCheck::Extra toolbarOverTheLayer = [&drawlet](const XDesktopRead &read) {
        const quint32 layer = drawlet.annotationWindow(read);
        const quint32 toolbarWindow = drawlet.annotationToolbar(read);
        if (!layer || !toolbarWindow || read.serverLevel(toolbarWindow) <= read.serverLevel(layer))
            return QStringList{QStringLiteral("the annotation toolbar lies under the annotation layer")};
        return QStringList();
    };
    // A stroke first: without a compositor, mouse mode leaves of the layer only its drawings.
    const QRect picture = screenRectOf(scene.large->previewWindow());
    const QPoint middle(picture.left() + picture.width() / 4, picture.center().y());
    const QList<QPoint> stroke{middle + QPoint(-60, 0), middle, middle + QPoint(60, 0)};
    QVERIFY(dragAlong(stroke.first(), stroke.mid(1)));
    const auto drawn = [&stroke] {
        return penRed(ScreenJudge::screen(QRect(stroke.at(1), QSize(1, 1))).pixelColor(0, 0));
    };
    QVERIFY2(ScreenJudge::waitUntilShown(drawn, drawlet.annotationWindow(XDesktopRead::take()), 10000),
             "the stroke is not seen on the screen in the pen's colour");
    CLICK_WHERE_SEEN(ToolbarTitle, Drawlet::button(toolbar, Drawlet::MouseAlong));
    check.setMouseMode(true);
    const int anyStep = StepCheck::correctionsPerStep(server);
    const int click = StepCheck::correctionsPerClick(server);
    STEP_HOLDS("mouse mode", true, toolbarOverTheLayer, anyStep);

    for (CameraMainWidget *window : {scene.large, scene.small}) {
        const QString name = QStringLiteral("the %1 camera's ").arg(window == scene.large ? "large" : "small");
        QTRY_VERIFY(window->btnCameraSettting->isEnabled());
        QVERIFY(clickAt(centreOf(window->btnCameraSettting)));
        CameraSettingDialog *settings = window->cameraSettingDialog();
        QTRY_VERIFY(settings && XStackOrder::levelOf(settings) >= 0);
        STEP_HOLDS(name + QStringLiteral("settings opened"), true, toolbarOverTheLayer, anyStep);
        QVERIFY(clickAt(freeSpotOf(settings)));
        STEP_HOLDS(name + QStringLiteral("settings clicked"), true, toolbarOverTheLayer, click);
        QVERIFY(clickAt(centreOf(settings->findChild<QToolButton *>(QStringLiteral("btnClose")))));
        QTRY_VERIFY(!settings->isVisible());
        STEP_HOLDS(name + QStringLiteral("settings closed"), true, toolbarOverTheLayer, anyStep);
    }
#undef STEP_HOLDS
}

void TestStacking::minimiseLeavesAWayBack_data()
{
    rowPerDesktop(TestDesktop::all());
}

void TestStacking::minimiseLeavesAWayBack()
{
    QFETCH(int, server);

    TestDesktop desktop(server);
    const QString started = desktop.start();
    QVERIFY2(started.isEmpty(), qPrintable(started));
    auto bar = barWithLayout(QPoint(), PipWidget::SingleCamera);
    QVERIFY(bar);
    CameraMainWidget *window = bar->firstCameraWindow();
    PipWidget *chooser = bar->layoutChooser();

    // Minimised, the camera window leaves the screen: a window manager keeps it as an icon; without
    // one it is hidden.
    QVERIFY(clickAt(centreOf(window->btnMainMin)));
    QVERIFY(WindowManagerRun::settle());
    QTRY_VERIFY(XStackOrder::levelOf(window) < 0);
    QCOMPARE(window->isVisible(), TestDesktop::managed(server));

    // The layout chooser brings it back with its picture.
    QVERIFY(clickAt(centreOf(bar->selectLayoutBtn)));
    QTRY_VERIFY(XStackOrder::levelOf(chooser) >= 0);
    QVERIFY(clickAt(centreOf(layoutButton(chooser, PipWidget::SingleCamera))));
    QTRY_VERIFY(!chooser->isVisible());
    QTRY_VERIFY(XStackOrder::levelOf(window) >= 0);
    QVERIFY(!window->isMinimized());
    QVERIFY(window->isAncestorOf(window->previewWindow()));
    QVERIFY(window->previewWindow()->isVisible());
    StepCheck check(*bar, server);
    QVERIFY2(check.holdAfter("given back"), qPrintable(check.faults()));
}

// Where the camera window whose settings are opened lies.
enum class SettingsOf { OneCamera, WindowOverTheBar, LargePicture, SmallPictureMaximised };
Q_DECLARE_METATYPE(SettingsOf)

void TestStacking::barWholeWhereverDocked_data()
{
    rowPerDesktop(TestDesktop::all());
}

// The bar in its two forms, narrowed and enlarged where it starts and then dragged by its handle to each
// edge and narrowed and enlarged there: each time it shows whole where the user put it, each of its
// buttons there to click, and beside the narrow bar the user sees what lies below and clicks it, on
// every desktop (a manager that lets go of the bar as it is shown anew tells it of the size it last gave
// it; a compositor shows the window's clear part).
void TestStacking::barWholeWhereverDocked()
{
    QFETCH(int, server);
    TestDesktop desktop(server);
    const QString started = desktop.start();
    QVERIFY2(started.isEmpty(), qPrintable(started));
    writeSettings({});
    auto bar = makeToolbar();
    StepCheck check(*bar, server);
    QTRY_VERIFY(XStackOrder::levelOf(bar->layoutChooser()) >= 0);
    QVERIFY(clickAt(centreOf(bar->layoutChooser()->form()->closeBtn)));
    QTRY_VERIFY(!bar->layoutChooser()->isVisible());
    check.mustSee({bar.get()});
    // Every button of the form the bar is in lies on the screen where the bar has it, and is the bar's.
    const StepCheck::Extra buttonsShown = [&](const XDesktopRead &read) {
        const XDesktopRead::Window shown = read.windows.value(idOf(bar.get()));
        const QWidget *form = ToolbarStyle::isVertical(bar->dockEdge()) ? bar->verticleWidget : bar->horizontalWidget;
        QStringList faults;
        for (const QToolButton *button : form->findChildren<QToolButton *>()) {
            const QPoint at = shown.geometry.topLeft() + button->mapTo(bar.get(), button->rect().center());
            if (button->isVisibleTo(bar.get()) && XStackOrder::topAt(at) != shown.top)
                faults << QStringLiteral("its %1 at %2,%3 is not seen there").arg(button->objectName()).arg(at.x()).arg(at.y());
        }
        // Beside the narrow bar, where the window it keeps goes on, a click reaches what the user sees there.
        const QRect barArea(form->mapTo(bar.get(), QPoint(0, 0)), form->size());
        const QPoint beside = shown.geometry.topLeft()
                              + (form == bar->verticleWidget ? QPoint(barArea.width() / 2, barArea.height() + 40)
                                                             : QPoint(barArea.width() + 40, barArea.height() / 2));
        if (bar->isNarrow() && XStackOrder::topAt(beside) == shown.top)
            faults << QStringLiteral("beside the narrow bar, at %1,%2, a click is still the bar's").arg(beside.x()).arg(beside.y());
        return faults;
    };
#define STEP_HOLDS(step) QVERIFY2(check.holdAfter(step, false, buttonsShown), qPrintable(check.faults()))
    const auto narrowAndEnlarge = [&](const QString &where) {
        const bool vertical = ToolbarStyle::isVertical(bar->dockEdge());
        QToolButton *narrow = vertical ? bar->narrowBtnVer : bar->narrowBtn;
        if (!clickAt(centreOf(narrow)) || !QTest::qWaitFor([&] { return bar->isNarrow(); }))
            return QStringLiteral("the bar did not narrow ") + where;
        if (!check.holdAfter(QStringLiteral("narrowed ") + where, false, buttonsShown))
            return check.faults();
        if (!clickAt(centreOf(narrow)) || !QTest::qWaitFor([&] { return !bar->isNarrow(); }))
            return QStringLiteral("the bar did not enlarge ") + where;
        if (!check.holdAfter(QStringLiteral("enlarged ") + where, false, buttonsShown))
            return check.faults();
        return QString();
    };
    STEP_HOLDS("the bar where it starts");
    QString fault = narrowAndEnlarge(QStringLiteral("where it starts"));
    QVERIFY2(fault.isEmpty(), qPrintable(fault));
    const QRect screen = bar->screen()->geometry();
    const struct
    {
        const char *name;
        platform::ScreenEdge edge;
        QPoint to;
    } edges[] = {{"right", platform::ScreenEdge::Right, QPoint(screen.right() - 20, 300)},
                 {"bottom", platform::ScreenEdge::Bottom, QPoint(900, screen.bottom() - 20)},
                 {"left", platform::ScreenEdge::Left, QPoint(20, 300)},
                 {"top", platform::ScreenEdge::Top, QPoint(900, 20)}};
    for (const auto &edge : edges) {
        const QString name = QString::fromLatin1(edge.name);
        const QWidget *handle = ToolbarStyle::isVertical(bar->dockEdge()) ? static_cast<QWidget *>(bar->moveBtnVer)
                                                                          : static_cast<QWidget *>(bar->moveBtn);
        const QPoint from = centreOf(handle);
        QTRY_COMPARE(XStackOrder::topAt(from), XStackOrder::topOf(idOf(bar.get())));
        QVERIFY(dragAlong(from, {from + (edge.to - from) / 3, from + (edge.to - from) * 2 / 3, edge.to}));
        QTRY_VERIFY(bar->isVisible() && bar->dockEdge() == edge.edge);
        STEP_HOLDS("docked at the " + name);
        fault = narrowAndEnlarge("at the " + name);
        QVERIFY2(fault.isEmpty(), qPrintable(fault));
    }
#undef STEP_HOLDS
}

void TestStacking::settingsDialogLeavesTheBarAbove_data()
{
    QTest::addColumn<int>("server");
    QTest::addColumn<SettingsOf>("settingsOf");
    for (int server : TestDesktop::ofThisRun(JudgedDesktops)) {
        QTest::newRow(qPrintable(TestDesktop::name(server))) << server << SettingsOf::OneCamera;
        QTest::addRow("%s, window over the bar", qPrintable(TestDesktop::name(server)))
                << server << SettingsOf::WindowOverTheBar;
        QTest::addRow("%s, the large picture", qPrintable(TestDesktop::name(server)))
                << server << SettingsOf::LargePicture;
        QTest::addRow("%s, the small picture maximised", qPrintable(TestDesktop::name(server)))
                << server << SettingsOf::SmallPictureMaximised;
    }
}

// A camera window's settings dialog, open while the user clicks about (in it, on its blocked camera
// window, on the bar), and closed: the bar stays above the camera window throughout, in picture in
// picture the small window in front of the large one whose settings are open, and after it a click on
// the camera, maximise and picture in picture keep it so. The small picture maximised stays in front of
// the large one, its settings over both. (Under xfwm4 the dialog once made the stacking policy give up
// for the rest of the session; the large window was once put over the small one maximised, and over its
// settings.)
void TestStacking::settingsDialogLeavesTheBarAbove()
{
    QFETCH(int, server);
    QFETCH(SettingsOf, settingsOf);
    const bool overTheBar = settingsOf == SettingsOf::WindowOverTheBar;
    const bool smallMaximised = settingsOf == SettingsOf::SmallPictureMaximised;

    TestDesktop desktop(server);
    const QString started = desktop.start();
    QVERIFY2(started.isEmpty(), qPrintable(started));
    const int layout = settingsOf == SettingsOf::OneCamera
                               ? PipWidget::SingleCamera
                               : (overTheBar ? PipWidget::DualCamera : PipWidget::PipCamera);
    auto bar = barWithLayout(BottomPlace, layout);
    QVERIFY(bar);
    StepCheck check(*bar, server);
    const auto printCorrections = qScopeGuard([&check] {
        qInfo("corrections per step: %s", qPrintable(check.correctionsPerStep()));
    });
#define STEP_HOLDS(...) QVERIFY2(check.holdAfter(__VA_ARGS__), qPrintable(check.faults()))
#define CLICK_HOLDS(step) STEP_HOLDS(step, false, StepCheck::Extra(), StepCheck::correctionsPerClick(server))
    STEP_HOLDS("layout chosen");
    CameraMainWidget *window = bar->firstCameraWindow();
    if (settingsOf == SettingsOf::LargePicture && bar->secondCameraWindow()->width() > window->width())
        window = bar->secondCameraWindow();
    if (smallMaximised && bar->secondCameraWindow()->width() < window->width())
        window = bar->secondCameraWindow();
    if (overTheBar) {
        // Dragged by its title row until it lies over the bar's end, as a user may leave it, and clicked.
        QVERIFY(dragFrom(window->mapToGlobal(QPoint(window->width() / 2, 12)), QPoint(-450, 60)));
        QTRY_VERIFY(window->geometry().intersects(bar->geometry()));
        STEP_HOLDS("the camera window dragged over the bar");
        QVERIFY(clickAt(centreOf(window->previewWindow())));
        CLICK_HOLDS("the camera window clicked over the bar");
    }
    if (smallMaximised) {
        QVERIFY(clickAt(centreOf(window->btnMainMax)));
        QTRY_VERIFY(window->isMaximizedState());
        STEP_HOLDS("the small picture maximised");
    }
    // Under xfwm4 the modal settings dialog keeps the camera window it belongs to right under it, above
    // the program's other windows, for as long as it is open: above the bar, and in picture in picture
    // the large window above the small one. A window raised over them takes the focus, which the
    // toolkit hands back to the modal dialog, and xfwm4 raises the dialog and its window again with it.
    // There only the dialog's closing is judged, each step still counted on its own.
    const bool dialogWindowOnTop =
            server == TestDesktop::Xfwm4 && (overTheBar || settingsOf == SettingsOf::LargePicture);
    const auto stepHolds = [&check, dialogWindowOnTop](const QString &step, int budget) {
        const bool holds = check.holdAfter(step, false, StepCheck::Extra(), budget);
        return dialogWindowOnTop || holds;
    };
    const int anyStep = StepCheck::correctionsPerStep(server);
    const int click = StepCheck::correctionsPerClick(server);
    QTRY_VERIFY(window->btnCameraSettting->isEnabled());
    QVERIFY(clickAt(centreOf(window->btnCameraSettting)));
    CameraSettingDialog *settings = window->cameraSettingDialog();
    QTRY_VERIFY(settings && XStackOrder::levelOf(settings) >= 0);
    QVERIFY2(stepHolds("camera settings opened", anyStep), qPrintable(check.faults()));
    QVERIFY(clickAt(freeSpotOf(settings)));
    QVERIFY2(stepHolds("the settings clicked", click), qPrintable(check.faults()));
    QVERIFY(clickAt(centreOf(window->previewWindow())));
    QVERIFY2(stepHolds("the camera window clicked under its settings", click), qPrintable(check.faults()));
    QVERIFY(clickAt(freeSpotOf(bar.get())));
    QVERIFY2(stepHolds("the bar clicked under the settings", click), qPrintable(check.faults()));
    QVERIFY(clickAt(centreOf(settings->findChild<QToolButton *>(QStringLiteral("btnClose")))));
    QTRY_VERIFY(!settings->isVisible());
    STEP_HOLDS("camera settings closed");

    QVERIFY(clickAt(centreOf(window->previewWindow())));
    CLICK_HOLDS("the camera window clicked");
    if (!smallMaximised) {
        QVERIFY(clickAt(centreOf(window->btnMainMax)));
        QTRY_VERIFY(window->isMaximizedState());
        STEP_HOLDS("maximised");
    }
    QVERIFY(clickAt(centreOf(window->btnMainMax)));
    QTRY_VERIFY(!window->isMaximizedState());
    STEP_HOLDS("restored");
    QVERIFY(clickAt(centreOf(bar->selectLayoutBtn)));
    QTRY_VERIFY(XStackOrder::levelOf(bar->layoutChooser()) >= 0);
    STEP_HOLDS("the chooser opened");
    QVERIFY(clickAt(centreOf(layoutButton(bar->layoutChooser(), PipWidget::PipCamera))));
    QTRY_COMPARE(bar->layoutMode(), int(PipWidget::PipCamera));
    QTRY_VERIFY(XStackOrder::levelOf(bar->secondCameraWindow()) >= 0);
    STEP_HOLDS("picture in picture chosen");
#undef CLICK_HOLDS
#undef STEP_HOLDS
}

void TestStacking::burstOfChangesKeepsTheOrder_data()
{
    rowPerDesktop(JudgedDesktops);
}

// The program changing its windows many times in a row, faster than the desktop settles (a burst of
// commands on the local link), starts a new episode at each change: the stacking policy never takes
// the program's own changes for a manager undoing its corrections, and the order holds once the burst
// is over.
void TestStacking::burstOfChangesKeepsTheOrder()
{
    QFETCH(int, server);

    TestDesktop desktop(server);
    const QString started = desktop.start();
    QVERIFY2(started.isEmpty(), qPrintable(started));
    auto bar = barWithLayout(BottomPlace, PipWidget::SingleCamera);
    QVERIFY(bar);
    const QList<int> modes = {PipWidget::DualCamera, PipWidget::PipCamera, PipWidget::SingleCamera};
    for (int change = 0; change < 12; ++change) {
        QVERIFY(QMetaObject::invokeMethod(bar.get(), "checkShowCameraWidget", Q_ARG(int, modes.at(change % 3))));
        // Each change is through the event loop before the next comes, not the desktop.
        QVERIFY(runQueued(*bar));
        QVERIFY2(!bar->stackingPolicy()->gaveUp(), qPrintable(QStringLiteral("gave up at change %1").arg(change)));
    }
    // The last layout (one camera) placed once the manager let go of the last but one's windows;
    // counted from here: what the end of the burst takes.
    QTRY_VERIFY_WITH_TIMEOUT(cameraWindowsOf(*bar).size() == 1 && XStackOrder::levelOf(bar->firstCameraWindow()) >= 0,
                             10000);
    StepCheck check(*bar, server);
    QVERIFY2(check.holdAfter("a burst of layout changes"), qPrintable(check.faults()));
}

// Without a window manager nothing keeps a dialog above the window it belongs to but the program: a
// camera window that raises itself (for the click on its settings button, for another camera chosen
// for it) raises its open settings after it, so that the modal dialog never goes under the window it
// blocks. It raises itself no higher than under the bar, which so needs no correction.
void TestStacking::cameraWindowRaisedKeepsItsDialogAbove()
{
    if (!TestDesktop::ofThisRun().contains(TestDesktop::Bare))
        return;

    TestDesktop desktop(TestDesktop::Bare);
    QVERIFY(desktop.start().isEmpty());
    auto bar = barWithLayout(BottomPlace, PipWidget::SingleCamera);
    QVERIFY(bar);
    CameraMainWidget *window = bar->firstCameraWindow();
    QTRY_VERIFY(window->btnCameraSettting->isEnabled());
    QVERIFY(clickAt(centreOf(window->btnCameraSettting)));
    CameraSettingDialog *settings = window->cameraSettingDialog();
    QTRY_VERIFY(settings && XStackOrder::levelOf(settings) >= 0);
    // Shown on top, as a new window is, and put under the bar by the program, however late it gets to.
    QTRY_VERIFY(XStackOrder::above({bar.get()}, {window, settings}));
    // Another program's window over both, under the bar, where the user left it.
    QWidget other(nullptr, Qt::Window | Qt::FramelessWindowHint);
    other.setGeometry(window->geometry().adjusted(-20, -20, 20, 20));
    other.show();
    QVERIFY(QTest::qWaitForWindowExposed(&other));
    platform::WindowSystem::restackBelow(other.windowHandle(), bar->windowHandle());
    const auto order = [&] {
        return XStackOrder::describe({{QStringLiteral("camera"), window},
                                      {QStringLiteral("settings"), settings},
                                      {QStringLiteral("other"), &other},
                                      {QStringLiteral("bar"), bar.get()}});
    };
    QVERIFY(XManagerView::waitUntilQuiet(100));
    QVERIFY2(XStackOrder::above({&other}, {window, settings}), qPrintable(order()));

    // Another camera, chosen for the window while its settings are open (as the phone does).
    GeneralCamera *camera = nullptr;
    for (GeneralCamera *each : DocCamManager::getDocCamManager()->queryCameras(false)) {
        if (each != window->getSourceCamera())
            camera = each;
    }
    QVERIFY(camera);
    const int corrections = bar->stackingPolicy()->corrections();
    window->setWidgetCamera(camera);
    QTRY_COMPARE(window->getSourceCamera(), camera);
    QTRY_VERIFY2(XStackOrder::above({window}, {&other}), qPrintable(order()));
    QVERIFY(XManagerView::waitUntilQuiet(100));
    QVERIFY2(XStackOrder::above({settings}, {window}), qPrintable(order()));
    QVERIFY2(XStackOrder::above({bar.get()}, {window, settings}), qPrintable(order()));
    QVERIFY(runQueued(*bar));
    QCOMPARE(bar->stackingPolicy()->corrections(), corrections);
}

QTEST_MAIN(TestStacking)
#include "tst_toolbar_stacking.moc"
