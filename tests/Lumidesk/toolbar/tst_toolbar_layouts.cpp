#include "toolbarfixture.h"

#include "camera/generalcamera.h"
#include "camerawindow/cameramainwidget.h"
#include "common/cameralayoutgeometry.h"
#include "manager/doccammanager.h"
#include "simulated/simulatedcamera.h"
#include "simulated/simulatedcameras.h"
#include "desktop/windowsystem.h"
#include "tardymanager.h"
#include "toolbar/pipwidget.h"
#include "windowmanagerrun.h"
#include "xmanagerview.h"

#include <QScreen>
#include <QX11Info>

#include <xcb/xcb.h>

using namespace toolbar;
using platform::SimulatedCamera;
using platform::SimulatedCameras;
using Edge = platform::ScreenEdge;

namespace {

QSharedPointer<SimulatedCamera> camera(int position, quint16 product, const QString &name)
{
    return SimulatedCamera::makeStandard(product, 0x05100000u + quint32(position) * 0x00100000u, name);
}

void plugOnly(const QList<QSharedPointer<SimulatedCamera>> &cameras)
{
    SimulatedCameras *all = SimulatedCameras::instance();
    for (const auto &each : all->cameras())
        all->unplug(each->info().uniqueId);
    for (const auto &each : cameras)
        all->plug(each);
}

bool viewable(const QWidget *window)
{
    xcb_connection_t *c = QX11Info::connection();
    xcb_get_window_attributes_reply_t *reply
            = xcb_get_window_attributes_reply(c, xcb_get_window_attributes(c, XManagerView::windowOf(window)), nullptr);
    const bool shown = reply && reply->map_state == XCB_MAP_STATE_VIEWABLE;
    free(reply);
    return shown;
}

quint32 locationShown(CameraMainWidget *window)
{
    GeneralCamera *shown = window ? window->getSourceCamera() : nullptr;
    return shown ? shown->getLocationID() : 0;
}

} // namespace

// Camera layouts on a 1920 x 1080 screen: window sizes and places, which simulated camera each window
// gets, closing a window with its own button and swapping the two windows.
class TestLayouts : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void geometryOfTheScreen_data();
    void geometryOfTheScreen();
    void clearOfTheBar_data();
    void clearOfTheBar();
    void layoutsPlaceTheWindows_data();
    void layoutsPlaceTheWindows();
    void supportedCamerasInListOrder();
    void closingAWindowWithItsButton();
    void swapTwiceIsIdentity_data();
    void swapTwiceIsIdentity();
    void sameCameraInBothWindows();
    void layoutChangedBeforeTheManagerCaughtUp();

private:
    void choose(Lumidesk &bar, int mode);
};

void TestLayouts::initTestCase()
{
    useSimulatedDevices();
    QVERIFY(DocCamManager::getDocCamManager());
}

void TestLayouts::init()
{
    writeSettings({});
    plugOnly({camera(0, 0x0815, "Doc one"), camera(1, 0x0701, "Doc two")});
}

void TestLayouts::choose(Lumidesk &bar, int mode)
{
    // As the chooser reports it: queued, once its own click handling is through.
    emit bar.layoutChooser()->doShowCameraMode(mode);
    QTRY_COMPARE(bar.layoutMode(), mode);
}

void TestLayouts::geometryOfTheScreen_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<QRect>("available");
    QTest::addColumn<QRect>("first");
    QTest::addColumn<QRect>("second");

    const QRect screen(0, 0, 1920, 1080);
    // Small: 1080 x 0.38 = 410 high, (410 - 30) / 9 x 16 = 672 wide; large: 850 high, 1456 wide.
    QTest::newRow("one camera") << 1 << screen << QRect(1248, 624, 672, 410) << QRect();
    QTest::newRow("two cameras") << 2 << screen << QRect(1248, 621, 672, 410) << QRect(1248, 0, 672, 410);
    QTest::newRow("picture in picture") << 3 << screen << QRect(464, 181, 1456, 850) << QRect(1248, 621, 672, 410);
    QTest::newRow("two cameras, panel at the top")
            << 2 << QRect(0, 27, 1920, 1053) << QRect(1248, 621, 672, 410) << QRect(1248, 27, 672, 410);
}

void TestLayouts::clearOfTheBar_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<QRect>("bar");
    QTest::addColumn<Edge>("edge");
    QTest::addColumn<QPoint>("firstShift");
    QTest::addColumn<QPoint>("secondShift");

    // Picture in picture on a 1920 x 1080 screen: the large window 464..1919 x 181..1030, the small one
    // in its corner. Both move by the same distance, so the small one stays in the corner.
    QTest::newRow("right, covering") << 3 << QRect(1865, 300, 55, 488) << Edge::Right << QPoint(-55, 0)
                                     << QPoint(-55, 0);
    QTest::newRow("left, clear") << 3 << QRect(0, 300, 55, 488) << Edge::Left << QPoint(0, 0) << QPoint(0, 0);
    // No room beside the large window: it stays on the screen, under the bar's end.
    QTest::newRow("left, wider than the room") << 3 << QRect(0, 300, 480, 488) << Edge::Left << QPoint(0, 0)
                                               << QPoint(0, 0);
    QTest::newRow("bottom, covering the large one")
            << 3 << QRect(716, 1025, 488, 55) << Edge::Bottom << QPoint(0, -6) << QPoint(0, -6);
    QTest::newRow("bottom, right corner") << 3 << QRect(1432, 1025, 488, 55) << Edge::Bottom << QPoint(0, -6)
                                          << QPoint(0, -6);
    QTest::newRow("top, clear") << 3 << QRect(716, 0, 488, 55) << Edge::Top << QPoint(0, 0) << QPoint(0, 0);
    QTest::newRow("top, covering") << 3 << QRect(716, 0, 488, 200) << Edge::Top << QPoint(0, 19) << QPoint(0, 19);
    // Two small windows, one at each end of the right edge (1248..1919 x 0..409 and 621..1030): moved
    // together, the upper one would leave the screen; each moves as far as it needs.
    QTest::newRow("two cameras, bottom, under the lower one")
            << 2 << QRect(1432, 1025, 488, 55) << Edge::Bottom << QPoint(0, -6) << QPoint(0, 0);
    QTest::newRow("two cameras, top, over the upper one")
            << 2 << QRect(1432, 0, 488, 55) << Edge::Top << QPoint(0, 0) << QPoint(0, 55);
}

void TestLayouts::clearOfTheBar()
{
    QFETCH(int, mode);
    QFETCH(QRect, bar);
    QFETCH(Edge, edge);
    QFETCH(QPoint, firstShift);
    QFETCH(QPoint, secondShift);
    const QRect screen(0, 0, 1920, 1080);
    const CameraLayoutGeometry::Places places = CameraLayoutGeometry::dual(mode, screen, screen);
    const CameraLayoutGeometry::Places moved = CameraLayoutGeometry::clearOf(places, bar, edge, screen);
    QCOMPARE(moved.first, places.first.translated(firstShift));
    QCOMPARE(moved.second, places.second.translated(secondShift));
    if (!QByteArray(QTest::currentDataTag()).contains("wider than the room")) {
        QVERIFY(!moved.first.intersects(bar));
        QVERIFY(!moved.second.intersects(bar));
    }
    QVERIFY(screen.contains(moved.first));
    QVERIFY(screen.contains(moved.second));
}

void TestLayouts::geometryOfTheScreen()
{
    QFETCH(int, mode);
    QFETCH(QRect, available);
    QFETCH(QRect, first);
    QFETCH(QRect, second);
    const QRect screen(0, 0, 1920, 1080);
    if (mode == 1) {
        QCOMPARE(CameraLayoutGeometry::single(screen, available), first);
    } else {
        const CameraLayoutGeometry::Places places = CameraLayoutGeometry::dual(mode, screen, available);
        QCOMPARE(places.first, first);
        QCOMPARE(places.second, second);
    }
    QCOMPARE(CameraLayoutGeometry::smallSize(720), QSize(432, 273)); // (273 - 30) / 9 = 27
}

void TestLayouts::layoutsPlaceTheWindows_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<QPoint>("barPlace");
    QTest::addColumn<QRect>("first");
    QTest::addColumn<QRect>("second");

    // The bar at its first place, the bottom's centre (716..1203 across, 1025..1079 down), covers
    // none of the small windows; it would cover the large one's lowest six rows, so picture in picture
    // moves up by them. Docked at the right edge (1865..1919) it would cover the close and maximise
    // buttons and the zoom column of every window the layouts put there: they all move left of it.
    const QPoint bottom(716, 1025);
    const QPoint right(1865, 300);
    QTest::newRow("one camera") << 1 << bottom << QRect(1248, 624, 672, 410) << QRect();
    QTest::newRow("two cameras") << 2 << bottom << QRect(1248, 621, 672, 410) << QRect(1248, 0, 672, 410);
    QTest::newRow("picture in picture") << 3 << bottom << QRect(464, 175, 1456, 850) << QRect(1248, 615, 672, 410);
    QTest::newRow("one camera, bar at the right") << 1 << right << QRect(1193, 624, 672, 410) << QRect();
    QTest::newRow("two cameras, bar at the right")
            << 2 << right << QRect(1193, 621, 672, 410) << QRect(1193, 0, 672, 410);
    QTest::newRow("picture in picture, bar at the right")
            << 3 << right << QRect(409, 181, 1456, 850) << QRect(1193, 621, 672, 410);
}

void TestLayouts::layoutsPlaceTheWindows()
{
    QFETCH(int, mode);
    QFETCH(QPoint, barPlace);
    QFETCH(QRect, first);
    QFETCH(QRect, second);
    QCOMPARE(QGuiApplication::primaryScreen()->availableGeometry(), QRect(0, 0, 1920, 1080));

    writeSettings({{QStringLiteral("POSITION/X"), barPlace.x()}, {QStringLiteral("POSITION/Y"), barPlace.y()}});
    auto bar = makeToolbar();
    QCOMPARE(bar->geometry().topLeft(), barPlace);
    choose(*bar, mode);
    CameraMainWidget *one = bar->firstCameraWindow();
    QVERIFY(one->isVisible());
    // Exactly the layout's place: a pixel more would reach under a bar docked beside it.
    QTRY_COMPARE(one->geometry(), first);
    QVERIFY(locationShown(one) != 0);
    QCOMPARE(bar->layoutChooser()->getCameraCount(), mode);
    if (second.isNull()) {
        QVERIFY(!bar->secondCameraWindow() || !bar->secondCameraWindow()->isVisible());
        QVERIFY(one->btnChange->isHidden());
    } else {
        CameraMainWidget *two = bar->secondCameraWindow();
        QVERIFY(two->isVisible());
        QTRY_COMPARE(two->geometry(), second);
        QCOMPARE(two->getCameraOrder(), 2);
        QVERIFY(!one->btnChange->isHidden());
        QVERIFY(!two->btnChange->isHidden());
        QVERIFY(locationShown(two) != 0);
        QVERIFY(locationShown(two) != locationShown(one));
    }

    // Back to the desktop only: the windows close and stay for the next layout.
    CameraMainWidget *kept = bar->firstCameraWindow();
    choose(*bar, 0);
    QVERIFY(!kept->isVisible());
    QCOMPARE(bar->firstCameraWindow(), kept);
    QCOMPARE(bar->layoutChooser()->getCameraCount(), 0);
}

void TestLayouts::supportedCamerasInListOrder()
{
    // The maker's cameras only, in the manager's order; a product of 0x2000 or above is not one.
    const auto first = camera(0, 0x0815, "Doc one");
    const auto other = camera(1, 0x2001, "Other");
    const auto second = camera(2, 0x0701, "Doc two");
    plugOnly({first, other, second});
    auto bar = makeToolbar();
    choose(*bar, 2);
    QCOMPARE(locationShown(bar->firstCameraWindow()), first->info().locationId);
    QCOMPARE(locationShown(bar->secondCameraWindow()), second->info().locationId);

    // One supported camera in picture in picture: the large window gets it, the small none.
    plugOnly({other, first});
    choose(*bar, 0);
    choose(*bar, 3);
    QCOMPARE(locationShown(bar->firstCameraWindow()), first->info().locationId);
    QCOMPARE(locationShown(bar->secondCameraWindow()), 0u);
}

void TestLayouts::closingAWindowWithItsButton()
{
    auto bar = makeToolbar();
    choose(*bar, 2);
    QSignalSpy analytics(bar.get(), &Lumidesk::sendCommand);
    bar->secondCameraWindow()->btnMainClose->click();
    QCOMPARE(bar->layoutChooser()->getCameraCount(), 1);
    QCOMPARE(countOf(analytics, Lumidesk::LayoutEvent), 1);
    QCOMPARE(firstOf(analytics, Lumidesk::LayoutEvent).at(1).toInt(), 0x12000002);
    QVERIFY(!bar->secondCameraWindow()->getBtnCloseClicked());
    QVERIFY(bar->firstCameraWindow()->btnChange->isHidden());
    QVERIFY(bar->secondCameraWindow()->btnChange->isHidden());

    bar->firstCameraWindow()->btnMainClose->click();
    QCOMPARE(bar->layoutChooser()->getCameraCount(), 0);
    QCOMPARE(countOf(analytics, Lumidesk::LayoutEvent), 2);
    QCOMPARE(analytics.last().at(1).toInt(), 0x12000001);
}

void TestLayouts::swapTwiceIsIdentity_data()
{
    QTest::addColumn<bool>("managed");
    QTest::newRow("bare") << false;
    // The maximised place is the available area less the bar's band, never the screen's size (openbox
    // takes a frameless window the size of the screen for a full-screen one); no manager maximises the
    // windows, and none is left maximised by one.
    QTest::newRow("openbox") << true;
}

void TestLayouts::swapTwiceIsIdentity()
{
    QFETCH(bool, managed);
    WindowManagerRun manager;
    if (managed)
        QVERIFY(manager.start());
    // The bar docked at the top covers no window of the layout.
    writeSettings({{QStringLiteral("POSITION/X"), 716}, {QStringLiteral("POSITION/Y"), 0}});
    auto bar = makeToolbar();
    choose(*bar, 3);
    CameraMainWidget *large = bar->firstCameraWindow();
    CameraMainWidget *small = bar->secondCameraWindow();
    // The layout is where a maximised window goes back to.
    QTRY_COMPARE(large->geometry(), large->restoreRect());
    QTRY_COMPARE(small->geometry(), small->restoreRect());
    const QRect largeAt = large->geometry();
    const QRect smallAt = small->geometry();
    QCOMPARE(smallAt, QRect(1248, 621, 672, 410));
    // Below the bar's band at the top.
    const QRect full = QGuiApplication::primaryScreen()->availableGeometry().adjusted(0, bar->height(), 0, 0);
    large->btnMainMax->click();
    QVERIFY(large->isMaximizedState());
    QTRY_COMPARE(large->geometry(), full);
    const auto maximisedByManager = [](CameraMainWidget *window) {
        return XManagerView::states(XManagerView::windowOf(window)).contains(
                QStringLiteral("_NET_WM_STATE_MAXIMIZED_VERT"));
    };
    QVERIFY(!maximisedByManager(large));

    // One swap: each window takes the other's place, flag and way back.
    emit large->switchScreens();
    QTRY_COMPARE(large->geometry(), smallAt);
    QTRY_COMPARE(small->geometry(), full);
    QVERIFY(!large->isMaximizedState());
    QVERIFY(small->isMaximizedState());
    QCOMPARE(large->restoreRect(), smallAt);
    QCOMPARE(small->restoreRect(), largeAt);
    QVERIFY(!maximisedByManager(small));
    QVERIFY(!maximisedByManager(large));

    // The second swap gives everything back.
    emit small->switchScreens();
    QTRY_COMPARE(large->geometry(), full);
    QTRY_COMPARE(small->geometry(), smallAt);
    QVERIFY(large->isMaximizedState());
    QVERIFY(!small->isMaximizedState());
    QCOMPARE(large->restoreRect(), largeAt);
    QCOMPARE(small->restoreRect(), smallAt);

    // And the maximised window still goes back to its place.
    large->btnMainMax->click();
    QVERIFY(!large->isMaximizedState());
    QTRY_COMPARE(large->geometry(), largeAt);
    QTRY_VERIFY(!maximisedByManager(large));
}

void TestLayouts::sameCameraInBothWindows()
{
    auto bar = makeToolbar();
    choose(*bar, 2);
    CameraMainWidget *one = bar->firstCameraWindow();
    CameraMainWidget *two = bar->secondCameraWindow();
    const quint32 firstShows = locationShown(one);
    QVERIFY(firstShows != 0);
    // The second window picks the first one's camera: it gives way at once, the first keeps it.
    const int index = two->comboBoxSource->findData(int(firstShows), Qt::UserRole);
    QVERIFY(index > 0);
    two->comboBoxSource->setCurrentIndex(index);
    QTRY_COMPARE(locationShown(two), 0u);
    QCOMPARE(locationShown(one), firstShows);
}

// A layout chosen while a slow manager has yet to take in the windows of the one before: no window is
// taken in after the program closed it, to lie on the screen (and in a taskbar) while the program
// takes it for closed. The manager takes more than a second for each window, as one starved of the
// processor does.
void TestLayouts::layoutChangedBeforeTheManagerCaughtUp()
{
    TardyManager manager(1500);
    QVERIFY(manager.start());
    QTRY_VERIFY(platform::WindowSystem::managerRunning());
    auto bar = makeToolbar();
    choose(*bar, 1);
    QTRY_COMPARE_WITH_TIMEOUT(TardyManager::stateOf(bar->firstCameraWindow()), 1u, 10000);

    emit bar->layoutChooser()->doShowCameraMode(3);
    QTRY_VERIFY(bar->secondCameraWindow() && bar->secondCameraWindow()->isVisible());
    QCOMPARE(TardyManager::stateOf(bar->secondCameraWindow()), 0u);
    emit bar->layoutChooser()->doShowCameraMode(1);
    QTRY_COMPARE(bar->layoutMode(), 1);

    CameraMainWidget *second = bar->secondCameraWindow();
    QTRY_VERIFY_WITH_TIMEOUT(bar->firstCameraWindow()->isVisible() && !second->isVisible()
                                     && TardyManager::stateOf(bar->firstCameraWindow()) == 1
                                     && TardyManager::stateOf(second) == 0,
                             30000);
    QVERIFY(WindowManagerRun::settle());
    QVERIFY2(!viewable(second), "the closed window is on the screen");
    QVERIFY(viewable(bar->firstCameraWindow()));
}

QTEST_MAIN(TestLayouts)
#include "tst_toolbar_layouts.moc"
