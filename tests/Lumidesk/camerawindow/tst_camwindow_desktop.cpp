#include "camwindowfixture.h"

#include "camerasettings/camerasettingdialog.h"
#include "camerawindow/capturemodemenu.h"
#include "camerawindow/keystonewidget.h"
#include "popupbutton.h"
#include "xdotool.h"
#include "waituntil.h"
#include "camerawindowjudged.h"
#include "screenjudge.h"
#include "testdesktop.h"
#include "windowmanagerrun.h"
#include "xmanagerview.h"

#include <QApplication>
#include <QCursor>
#include <QDeadlineTimer>
#include <QGuiApplication>
#include <QImage>
#include <QScreen>
#include <QSet>
#include <QSettings>
#include <QToolButton>

using namespace camwindow;

namespace {

const QColor Backdrop(255, 0, 255);
// Off every window of the test, and off the screen's edges, which some managers act on.
const QPoint Aside(1700, 1000);

QImage screenAt(const QRect &area)
{
    return QGuiApplication::primaryScreen()->grabWindow(0, area.x(), area.y(), area.width(), area.height()).toImage();
}

// The share of the area's pixels that show the backdrop.
double backdropShare(const QRect &area)
{
    const QImage image = screenAt(area);
    int shown = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x)
            shown += image.pixelColor(x, y) == Backdrop ? 1 : 0;
    }
    return double(shown) / (image.width() * image.height());
}

// Empty once the screen shows the backdrop across the whole area, the window over it gone; else what it
// shows. A compositing manager can leave a strip of it stale (metacity, now and then).
QString backdropUncovered(const QWidget *backdrop, const QRect &area)
{
    if (ScreenJudge::waitUntilShown([&area] { return backdropShare(area) == 1.0; }, quint32(backdrop->winId())))
        return QString();
    return QStringLiteral("the backdrop shows across %1 of the area").arg(backdropShare(area));
}

// A window of one colour below the camera window: where the screen shows it, the camera window and
// its picture are not.
std::unique_ptr<QWidget> showBackdrop()
{
    auto backdrop = std::make_unique<QWidget>();
    QPalette palette;
    palette.setColor(QPalette::Window, Backdrop);
    backdrop->setPalette(palette);
    backdrop->setAutoFillBackground(true);
    backdrop->setGeometry(120, 80, 1300, 900);
    backdrop->show();
    return backdrop;
}

// The middle of the picture on the screen, clear of the controls.
QRect pictureMiddle(const CameraMainWidget &window)
{
    const QWidget *picture = window.previewWindow();
    const QPoint centre = picture->mapToGlobal(picture->rect().center());
    return QRect(centre - QPoint(60, 40), QSize(120, 80));
}

// Every X window of this program's widgets.
QSet<quint32> ourWindows()
{
    QSet<quint32> windows;
    for (QWidget *widget : QApplication::allWidgets()) {
        if (widget->internalWinId())
            windows.insert(quint32(widget->internalWinId()));
    }
    return windows;
}

// The windows of ours the window manager manages (lists in its taskbar and pager, focuses, raises).
QSet<quint32> managedOfOurs()
{
    QSet<quint32> managed;
    const QSet<quint32> ours = ourWindows();
    for (quint32 window : XManagerView::clients()) {
        if (ours.contains(window))
            managed.insert(window);
    }
    return managed;
}

// The user's pointer, through the X server, as the window manager sees it too.
bool movePointer(const QPoint &point)
{
    // Waiting for a move that does not happen would wait for ever.
    if (QCursor::pos() == point)
        return true;
    return xdotool({"mousemove", "--sync", QString::number(point.x()), QString::number(point.y())});
}

bool clickAt(const QPoint &point)
{
    return movePointer(point) && xdotool({"click", "1"});
}

} // namespace

// The camera window on a desktop, with and without a window manager, as a user handles it with the
// pointer: one window to the manager, its picture and keystone outline inside it, maximised through
// the manager where there is one.
class TestCamWindowDesktop : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void oneWindowToTheManager_data();
    void oneWindowToTheManager();
    void pictureGoesWithTheWindow_data();
    void pictureGoesWithTheWindow();
    void maximise_data();
    void maximise();
    void layoutPlacesAMaximisedWindow_data() { maximise_data(); }
    void layoutPlacesAMaximisedWindow();
    void panAndHoverOverThePicture_data();
    void panAndHoverOverThePicture();
    void controlsComeWithTheFirstMove_data() { desktops(); }
    void controlsComeWithTheFirstMove();
    void whatTheUserSees_data() { desktops(); }
    void whatTheUserSees();

private:
    std::unique_ptr<CameraMainWidget> openWindow(QSharedPointer<SimulatedCamera> camera);
    void desktops();
};

void TestCamWindowDesktop::initTestCase()
{
    platform::PlatformBackend::select(platform::PlatformBackend::Simulated);
    QVERIFY(DocCamManager::getDocCamManager());
    QCOMPARE(QGuiApplication::platformName(), QStringLiteral("xcb"));
    QVERIFY2(xdotool({"version"}), "xdotool is needed to act as the user");
}

void TestCamWindowDesktop::init()
{
    QFile::remove(_GUID_SETTING_INI);
}

void TestCamWindowDesktop::cleanup()
{
    // Off every window, so that the next one is entered afresh.
    QVERIFY(movePointer(Aside));
}

void TestCamWindowDesktop::desktops()
{
    QTest::addColumn<int>("desktop");
    for (int desktop : TestDesktop::ofThisRun())
        QTest::newRow(qPrintable(TestDesktop::name(desktop))) << desktop;
}

std::unique_ptr<CameraMainWidget> TestCamWindowDesktop::openWindow(QSharedPointer<SimulatedCamera> camera)
{
    plugOnly({camera});
    auto window = makeWindow();
    window->setGeometry(300, 200, 700, 460);
    window->comboBoxSource->setCurrentIndex(1);
    if (!window->getSourceCamera() || !QTest::qWaitForWindowExposed(window.get()))
        return nullptr;
    // Where the manager put it, once it is done.
    XManagerView::waitUntilQuiet();
    return window;
}

void TestCamWindowDesktop::oneWindowToTheManager_data()
{
    QTest::addColumn<int>("desktop");
    for (int desktop : TestDesktop::ofThisRun({TestDesktop::Openbox, TestDesktop::Xfwm4, TestDesktop::Icewm, TestDesktop::Metacity, TestDesktop::Mutter, TestDesktop::Kwin, TestDesktop::Picom}))
        QTest::newRow(qPrintable(TestDesktop::name(desktop))) << desktop;
}

// The picture and the keystone outline are no windows of their own: the manager lists, focuses and
// raises the camera window only.
void TestCamWindowDesktop::oneWindowToTheManager()
{
    QFETCH(int, desktop);
    TestDesktop run(desktop);
    const QString started = run.start();
    QVERIFY2(started.isEmpty(), qPrintable(started));
    auto window = openWindow(makeCamera(0, 0x0815, QStringLiteral("Doc")));
    QVERIFY(window);
    window->switchCaptureMode(CameraMainWidget::KeyStoneCapture);
    QVERIFY(window->keyStone()->isVisible());
    const QSet<quint32> camera{XManagerView::windowOf(window.get())};
    WAIT_UNTIL_COMPARE(managedOfOurs(), camera);

    // A click on the picture makes the camera window the active one, nothing else of ours.
    QVERIFY(clickAt(pictureMiddle(*window).center()));
    QVERIFY(WindowManagerRun::settle());
    WAIT_UNTIL_COMPARE(XManagerView::activeWindow(), XManagerView::windowOf(window.get()));
    QVERIFY(XManagerView::waitUntilQuiet());
    QCOMPARE(managedOfOurs(), camera);
    QCOMPARE(XManagerView::activeWindow(), XManagerView::windowOf(window.get()));
    window->switchCaptureMode(CameraMainWidget::NormalCapture);
}

void TestCamWindowDesktop::pictureGoesWithTheWindow_data()
{
    desktops();
}

// Minimised (hidden without a window manager), given back, hidden and closed: the picture is on the
// screen exactly while the window is.
void TestCamWindowDesktop::pictureGoesWithTheWindow()
{
    QFETCH(int, desktop);
    TestDesktop run(desktop);
    const QString started = run.start();
    QVERIFY2(started.isEmpty(), qPrintable(started));
    const auto backdrop = showBackdrop();
    QVERIFY(QTest::qWaitForWindowExposed(backdrop.get()));
    auto window = openWindow(makeCamera(0, 0x0815, QStringLiteral("Doc")));
    QVERIFY(window);
    const QRect picture = pictureMiddle(*window);
    WAIT_UNTIL_COMPARE_WITH_TIMEOUT(backdropShare(picture), 0.0, 20000);

    window->btnMainMin->click();
    if (desktop == TestDesktop::Bare)
        QVERIFY(window->isHidden());
    else
        WAIT_UNTIL_VERIFY(window->isMinimized());
    QCOMPARE(backdropUncovered(backdrop.get(), picture), QString());

    // Given back as the layout chooser gives it back.
    window->show();
    WAIT_UNTIL_COMPARE(backdropShare(picture), 0.0);
    QVERIFY(XManagerView::waitUntilQuiet());
    QCOMPARE(pictureMiddle(*window), picture);
    QCOMPARE(backdropShare(picture), 0.0);

    window->hide();
    QCOMPARE(backdropUncovered(backdrop.get(), picture), QString());
    window->show();
    WAIT_UNTIL_COMPARE(backdropShare(picture), 0.0);

    window->btnMainClose->click();
    QVERIFY(window->isClosed());
    QCOMPARE(backdropUncovered(backdrop.get(), picture), QString());
}

void TestCamWindowDesktop::maximise_data()
{
    desktops();
}

// The maximise button sizes the window to the area it is given (the toolbar gives it the available
// area less the band at the edge where it is docked), with or without a manager, which neither takes it
// for maximised nor for a full-screen window and leaves it there. Pressed again, it gives the window
// back exactly where it was.
void TestCamWindowDesktop::maximise()
{
    QFETCH(int, desktop);
    TestDesktop run(desktop);
    const QString started = run.start();
    QVERIFY2(started.isEmpty(), qPrintable(started));
    const auto camera = makeCamera(0, 0x0815, QStringLiteral("Doc"));
    auto window = openWindow(camera);
    QVERIFY(window);
    const QRect before = window->geometry();
    const quint32 id = XManagerView::windowOf(window.get());
    // As the toolbar docked at the bottom gives it.
    const QRect area = window->screen()->availableGeometry().adjusted(0, 0, 0, -56);
    window->setAvailableGeometryProvider([area] { return area; });

    window->btnMainMax->click();
    QVERIFY(window->isMaximizedState());
    WAIT_UNTIL_COMPARE(window->geometry(), area);
    QVERIFY(XManagerView::waitUntilQuiet());
    const QStringList states = XManagerView::states(id);
    for (const char *state : {"_NET_WM_STATE_FULLSCREEN", "_NET_WM_STATE_MAXIMIZED_VERT", "_NET_WM_STATE_MAXIMIZED_HORZ"})
        QVERIFY2(!states.contains(QLatin1String(state)), qPrintable(states.join(' ')));
    QCOMPARE(window->geometry(), area);
    // The picture fills the maximised window as the relayout places it.
    QVERIFY(window->isAncestorOf(window->previewWindow()));
    QCOMPARE(QRect(window->previewWindow()->mapTo(window.get(), QPoint(0, 0)), window->previewWindow()->size()),
             QRect(3, 30, area.width() - 4, area.height() - 32));
    QCOMPARE(window->keyStone()->geometry(), window->previewWindow()->geometry());
    const QStringList faults = ScreenJudge::faults(judgedOwnWindows({{window.get(), camera}}));
    QVERIFY2(faults.isEmpty(), qPrintable(faults.join(QLatin1Char('\n'))));

    // The area changes (the toolbar docked at another edge): a maximised window fills it again.
    const QRect beside = window->screen()->availableGeometry().adjusted(0, 0, -56, 0);
    window->setAvailableGeometryProvider([beside] { return beside; });
    window->keepMaximizedClear();
    WAIT_UNTIL_COMPARE(window->geometry(), beside);
    QVERIFY(XManagerView::waitUntilQuiet());
    QCOMPARE(window->geometry(), beside);

    window->btnMainMax->click();
    QVERIFY(!window->isMaximizedState());
    WAIT_UNTIL_COMPARE(window->geometry(), before);
    QVERIFY(XManagerView::waitUntilQuiet());
    QCOMPARE(window->geometry(), before);
    QCOMPARE(window->previewWindow()->size(), QSize(before.width() - 4, before.height() - 32));
}

// A layout chosen in the toolbar places a window anew, maximised or not (resetUi, then its size and
// place): the manager lets go of a window it maximised, so the window goes where the layout puts it.
void TestCamWindowDesktop::layoutPlacesAMaximisedWindow()
{
    QFETCH(int, desktop);
    TestDesktop run(desktop);
    const QString started = run.start();
    QVERIFY2(started.isEmpty(), qPrintable(started));
    auto window = openWindow(makeCamera(0, 0x0815, QStringLiteral("Doc")));
    QVERIFY(window);
    const quint32 id = XManagerView::windowOf(window.get());
    // As the toolbar docked at the bottom gives it.
    const QRect area = window->screen()->availableGeometry().adjusted(0, 0, 0, -56);
    window->setAvailableGeometryProvider([area] { return area; });
    window->btnMainMax->click();
    WAIT_UNTIL_COMPARE(window->geometry(), area);
    QVERIFY(XManagerView::waitUntilQuiet());

    const QRect place(500, 300, 800, 482);
    window->resetUi();
    QVERIFY(!window->isMaximizedState());
    window->resize(place.size());
    window->move(place.topLeft());
    window->show();
    WAIT_UNTIL_COMPARE(window->geometry(), place);
    QVERIFY(XManagerView::waitUntilQuiet());
    QCOMPARE(window->geometry(), place);
    QVERIFY2(!XManagerView::states(id).contains(QStringLiteral("_NET_WM_STATE_MAXIMIZED_VERT")),
             qPrintable(XManagerView::states(id).join(' ')));
    // Maximised again from there, it comes back to the layout's place.
    window->btnMainMax->click();
    WAIT_UNTIL_COMPARE(window->geometry(), area);
    window->btnMainMax->click();
    WAIT_UNTIL_COMPARE(window->geometry(), place);
}

void TestCamWindowDesktop::panAndHoverOverThePicture_data()
{
    QTest::addColumn<int>("desktop");
    for (int desktop : TestDesktop::ofThisRun({TestDesktop::Bare, TestDesktop::Openbox, TestDesktop::Xfwm4}))
        QTest::newRow(qPrintable(TestDesktop::name(desktop))) << desktop;
}

// The pointer over the picture shows the controls and the open hand of a zoomed picture, a drag on it
// pans, and leaving the window hides the controls, even after the picture was raised as the toolbar
// raises it.
void TestCamWindowDesktop::panAndHoverOverThePicture()
{
    QFETCH(int, desktop);
    TestDesktop run(desktop);
    const QString started = run.start();
    QVERIFY2(started.isEmpty(), qPrintable(started));
    // A camera without a zoom of its own: the window zooms and pans by cropping.
    auto camera = makeCamera(0, 0x0815, QStringLiteral("Fixed"));
    camera->uvc().removeControl(1, 0x0b);
    camera->uvc().removeControl(1, 0x0c);
    auto window = openWindow(camera);
    QVERIFY(window);
    window->btnZoomIn->click();
    window->btnZoomIn->click();
    QCOMPARE(window->zoomPan().level(), 3);
    window->previewWindow()->raise();
    window->hideCameraWidgetContent();
    QVERIFY(!window->bottomBar->isVisible());

    const QPoint start = pictureMiddle(*window).center();
    QVERIFY(movePointer(start));
    WAIT_UNTIL_VERIFY(window->bottomBar->isVisible());
    WAIT_UNTIL_COMPARE(window->cursor().shape(), Qt::OpenHandCursor);

    const QPointF origin = window->zoomPan().origin();
    const QPoint placed = window->pos();
    QVERIFY(xdotool(QStringList{"mousedown", "1"}));
    for (int step = 1; step <= 6; ++step)
        QVERIFY(movePointer(start + QPoint(10 * step, 0)));
    QVERIFY(xdotool(QStringList{"mouseup", "1"}));
    // Dragged to the right, the crop moves left.
    WAIT_UNTIL_VERIFY2(window->zoomPan().origin().x() < origin.x() - 1e-4,
                 qPrintable(QStringLiteral("%1 -> %2").arg(origin.x()).arg(window->zoomPan().origin().x())), 5000);
    QCOMPARE(window->zoomPan().origin().y(), origin.y());
    // The picture pans; the window stays where it is.
    QCOMPARE(window->pos(), placed);

    QVERIFY(movePointer(Aside));
    WAIT_UNTIL_VERIFY(!window->bottomBar->isVisible());
}

// A window that goes from over a camera window leaves the pointer over its picture without the user
// moving it there: the toolbar handing the screen to the pen, which tells the camera window so. The
// controls stay down, so that the pen's still of the screen taken then does not keep them over the
// picture once its layer covers the window; the first move over the picture brings them.
void TestCamWindowDesktop::controlsComeWithTheFirstMove()
{
    QFETCH(int, desktop);
    TestDesktop run(desktop);
    const QString started = run.start();
    QVERIFY2(started.isEmpty(), qPrintable(started));
    auto window = openWindow(makeCamera(0, 0x0815, QStringLiteral("Doc")));
    QVERIFY(window);
    window->hideCameraWidgetContent();
    QVERIFY(!window->bottomBar->isVisible());

    // Over the picture and on its own, as the pen's windows and the toolbar are to the camera window.
    const QPoint resting = pictureMiddle(*window).center();
    QWidget cover(nullptr, Qt::FramelessWindowHint | Qt::X11BypassWindowManagerHint);
    cover.setGeometry(QRect(resting - QPoint(50, 50), QSize(100, 100)));
    cover.show();
    QVERIFY(QTest::qWaitForWindowExposed(&cover));
    QVERIFY(movePointer(resting));
    WAIT_UNTIL_VERIFY(cover.underMouse());
    window->awaitPointerMove();
    cover.hide();
    // Told the pointer is over it, the window has handled its coming.
    WAIT_UNTIL_VERIFY(window->underMouse());
    QVERIFY(!window->bottomBar->isVisible());
    QVERIFY(!window->verticalWidgetRight->isVisible());

    QVERIFY(movePointer(resting + QPoint(6, 0)));
    WAIT_UNTIL_VERIFY(window->bottomBar->isVisible());
    QVERIFY(window->verticalWidgetRight->isVisible());
}

// The window, its capture-mode pop-up and its settings dialog as they come up, each shows on the screen
// what it painted, in its form's outline, and the window its camera's picture: no black or empty window
// or pop-up, with a compositing manager or without one.
void TestCamWindowDesktop::whatTheUserSees()
{
    QFETCH(int, desktop);
    TestDesktop run(desktop);
    const QString started = run.start();
    QVERIFY2(started.isEmpty(), qPrintable(started));
    // A camera with high-quality pictures, at a size that offers them: the window has a mode button.
    QSettings settings(_GUID_SETTING_INI, QSettings::IniFormat);
    settings.setValue(QStringLiteral("Resolution/FirstWidth"), 1920);
    settings.setValue(QStringLiteral("Resolution/FirstHeight"), 1080);
    settings.sync();
    const auto camera = makeCamera(0, 0x0701, QStringLiteral("Doc"));
    auto window = openWindow(camera);
    QVERIFY(window);
    // Its mode button opens a menu of the two modes of the three the window is not in.
    const MenuRows menus{{window->captureModeMenu(), captureMenuRows(true)}};
    const auto screenShowsAll = [&](const QString &when) {
        const QStringList faults = ScreenJudge::faults(judgedOwnWindows({{window.get(), camera}}, menus));
        return faults.isEmpty() ? QString() : when + QStringLiteral(": ") + faults.join(QStringLiteral("; "));
    };
#define SHOWS(when) do { const QString fault = screenShowsAll(when); QVERIFY2(fault.isEmpty(), qPrintable(fault)); } while (false)
    SHOWS("the window opened");

    // The pointer over the picture brings up the controls; the mode button opens the pop-up.
    QVERIFY(movePointer(pictureMiddle(*window).center()));
    WAIT_UNTIL_VERIFY(window->bottomBar->isVisible());
    WAIT_UNTIL_VERIFY(window->btnSwitch->isVisible());
    QVERIFY(clickAt(window->btnSwitch->mapToGlobal(window->btnSwitch->rect().center())));
    CaptureModeMenu *menu = window->captureModeMenu();
    WAIT_UNTIL_VERIFY(menu->isVisible());
    QVERIFY(QTest::qWaitForWindowExposed(menu->windowHandle()));
    // Cut to its rows' rounded plates (the judge holds it to their outline): their corners show what
    // lies below, not the pop-up's background.
    SHOWS("the capture-mode pop-up opened");
    // A row takes a click anywhere on its plate, off its icon too: chosen, and chosen back.
    QSignalSpy chosen(menu, &CaptureModeMenu::switchBtnMode);
    for (int pass = 0; pass < 2; ++pass) {
        if (pass > 0) {
            QVERIFY(clickAt(window->btnSwitch->mapToGlobal(window->btnSwitch->rect().center())));
            WAIT_UNTIL_VERIFY(menu->isVisible());
            QVERIFY(QTest::qWaitForWindowExposed(menu->windowHandle()));
        }
        const int mode = pass == 0 ? menu->offeredModes().constFirst() : chosen.constFirst().at(0).toInt() == 0 ? 1 : 0;
        QVERIFY(menu->offeredModes().contains(mode));
        const QWidget *row = menu->button(mode);
        QVERIFY(clickAt(row->mapToGlobal(QPoint(12, row->height() / 2))));
        WAIT_UNTIL_VERIFY(!menu->isVisible());
        QCOMPARE(chosen.count(), pass + 1);
        QCOMPARE(chosen.last().at(0).toInt(), mode);
    }

    // The camera settings.
    WAIT_UNTIL_VERIFY(window->btnCameraSettting->isEnabled());
    QVERIFY(clickAt(window->btnCameraSettting->mapToGlobal(window->btnCameraSettting->rect().center())));
    CameraSettingDialog *dialog = window->cameraSettingDialog();
    WAIT_UNTIL_VERIFY(dialog->isVisible());
    QVERIFY(QTest::qWaitForWindowExposed(dialog));
    QVERIFY(XManagerView::waitUntilQuiet());
    SHOWS("the camera settings opened");
    dialog->findChild<QToolButton *>(QStringLiteral("btnClose"))->click();
    WAIT_UNTIL_VERIFY(!dialog->isVisible());
#undef SHOWS
}

QTEST_MAIN(TestCamWindowDesktop)
#include "tst_camwindow_desktop.moc"
