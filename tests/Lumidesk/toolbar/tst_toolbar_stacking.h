#pragma once

// The stacking rows' shared ground: the test class, the scene the pen's rows start from, and the helpers
// that act as the user and read the screen. The rows are split by concern over tst_toolbar_stacking*.cpp.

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

namespace stackingrows {

// The desktops the stacking policy is judged on in the rows that try it hardest.
const QList<int> JudgedDesktops = {TestDesktop::Bare, TestDesktop::Openbox, TestDesktop::Xfwm4, TestDesktop::Icewm};

// A row for each of the desktops this run covers among `desktops`.
inline void rowPerDesktop(const QList<int> &desktops)
{
    QTest::addColumn<int>("server");
    for (int server : TestDesktop::ofThisRun(desktops))
        QTest::newRow(qPrintable(TestDesktop::name(server))) << server;
}

inline QPoint centreOf(const QWidget *widget)
{
    return widget->mapToGlobal(widget->rect().center());
}

// A point of the widget, on the screen, where none of its children lies: a click there is the widget's.
inline QPoint freeSpotOf(const QWidget *widget)
{
    const int y = widget->height() / 2;
    for (int x = widget->width() / 4; x < widget->width(); x += 4) {
        if (!widget->childAt(x, y))
            return widget->mapToGlobal(QPoint(x, y));
    }
    return centreOf(widget);
}

inline QRect screenRectOf(const QWidget *widget)
{
    return QRect(widget->mapToGlobal(QPoint(0, 0)), widget->size());
}

// The user's pointer, through the X server: the window manager sees it as the program does.
inline QStringList pointerTo(const QPoint &point)
{
    // Waiting for a move that does not happen would wait for ever.
    if (QCursor::pos() == point)
        return {};
    return {"mousemove", "--sync", QString::number(point.x()), QString::number(point.y())};
}

inline bool movePointer(const QPoint &point)
{
    const QStringList move = pointerTo(point);
    return move.isEmpty() || xdotool(move);
}

inline bool clickAt(const QPoint &point)
{
    return xdotool(pointerTo(point) + QStringList{"click", "1"});
}

// Pressed at `from`, moved through `via` and let go at the last point, as a hand drags.
inline bool dragAlong(const QPoint &from, const QList<QPoint> &via)
{
    QStringList arguments = pointerTo(from) + QStringList{"mousedown", "1"};
    for (const QPoint &point : via)
        arguments << "mousemove" << "--sync" << QString::number(point.x()) << QString::number(point.y());
    arguments << "mouseup" << "1";
    return xdotool(arguments);
}

inline bool dragFrom(const QPoint &from, const QPoint &by)
{
    return dragAlong(from, {from + by / 2, from + by});
}

inline QToolButton *layoutButton(PipWidget *chooser, int mode)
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
inline std::pair<CameraMainWidget *, CameraMainWidget *> largeAndSmall(const Lumidesk &bar)
{
    CameraMainWidget *large = bar.firstCameraWindow();
    CameraMainWidget *small = bar.secondCameraWindow();
    if (large && small && qint64(large->width()) * large->height() < qint64(small->width()) * small->height())
        std::swap(large, small);
    return {large, small};
}

// Whether the desktop came to rest, the stacking policy's corrections and the manager's answers to them
// included.
inline bool atRest(const StackingPolicy *policy)
{
    return XManagerView::waitUntilQuiet(100) && QTest::qWaitFor([policy] { return !policy->lookPending(); })
           && XManagerView::waitUntilQuiet(100);
}

const QByteArray GiveUpLine = "The window manager keeps its own order of the windows: no more corrections until "
                              "the program or the user changes them.";

inline QImage screenAt(const QRect &area)
{
    return QGuiApplication::primaryScreen()->grabWindow(0, area.x(), area.y(), area.width(), area.height()).toImage();
}

// Faults where the screen no longer shows what it showed before, outside `changed`: the desktop with
// the pen in use, which must show through the overlay (or its still picture of the desktop).
inline QStringList showsAsBefore(const QImage &before, const QRegion &changed)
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
inline bool penRed(const QColor &colour)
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
inline StepCheck::Extra placedAsTheLayout(const Lumidesk &bar)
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

} // namespace stackingrows

using namespace stackingrows;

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
