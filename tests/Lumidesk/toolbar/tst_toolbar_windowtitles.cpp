/*
 * Checks, under an Openbox desktop started on the xcb platform, how the window manager lists this
 * process's windows: each line from XWindowList reads "title: entry" or "title: kept out", and
 * each check compares those lines with a sorted expected list. Every test starts from two
 * simulated cameras and empty settings, builds a toolbar and picks a camera layout through the
 * chooser's buttons. eachLayout and eachPopup are data-driven. A row gives either a layout mode
 * with the windows it must list, or an Opener lambda that opens one pop-up, returns its widget,
 * and names the title it must carry. openLayout is the shared path to a chosen layout.
 */
#include "toolbarfixture.h"

#include "camerasettings/camerasettingdialog.h"
#include "camerawindow/cameramainwidget.h"
#include "dialogs/livestreamsettingdialog.h"
#include "dialogs/navigationdialog.h"
#include "dialogs/othersettingdialog.h"
#include "dialogs/swupdatedialog.h"
#include "livewarningdialog.h"
#include "manager/doccammanager.h"
#include "progressdialog.h"
#include "simulated/simulatedcamera.h"
#include "simulated/simulatedcameras.h"
#include "toolbar/pipwidget.h"
#include "ui_pipwidget.h"
#include "waituntil.h"
#include "warningdialog.h"
#include "xwindowlist.h"
#include "testdesktop.h"
#include "windowmanagerrun.h"

#include <QToolButton>

#include <algorithm>
#include <functional>

using namespace toolbar;
using platform::SimulatedCamera;
using platform::SimulatedCameras;

namespace {

// Upper bound in milliseconds for each wait on the window manager, which takes in and drops
// windows on its own schedule.
const int WaitMs = 10000;
const QString Entry = QStringLiteral("entry");
const QString KeptOut = QStringLiteral("kept out");

// Each window the window manager lists for this process.
QStringList listed()
{
    return XWindowList::taskbarLines(QCoreApplication::applicationPid());
}

// Takes the list by value, so the caller's list stays as it was. Expected lists pass through here
// before they are compared with listed().
QStringList sorted(QStringList lines)
{
    std::sort(lines.begin(), lines.end());
    return lines;
}

// The program's own titles: its name, and after it what the window is.
bool readable(const QString &line)
{
    // The title is everything before the first ": ". For example, "Lumidesk - Notice: kept out"
    // gives "Lumidesk - Notice", which passes the startsWith test.
    const QString title = line.section(QStringLiteral(": "), 0, 0);
    return title == QLatin1String("Lumidesk") || title.startsWith(QLatin1String("Lumidesk - "));
}

// Numbers the cameras from 1. For example, a count of 2 gives "Lumidesk - Camera 1: entry" and
// then "Lumidesk - Camera 2: entry".
QStringList cameraWindows(int count)
{
    QStringList lines;
    for (int order = 1; order <= count; ++order) {
        const QString camera = QStringLiteral("Lumidesk - Camera %1").arg(order);
        // One window each: the picture and the keystone outline are parts of it.
        lines << camera + QStringLiteral(": entry");
    }
    return lines;
}

// The mode indexes the buttons in the order none, single, dual, picture in picture, so it must lie
// in 0..3 and match the PipWidget mode values the tests pass.
QToolButton *layoutButton(PipWidget *chooser, int mode)
{
    Ui::PipWidget *form = chooser->form();
    const QList<QToolButton *> buttons = {form->noCameraBtn, form->singleCameraBtn, form->dualCameraBtn,
                                          form->pipCameraBtn};
    return buttons.at(mode);
}

using Opener = std::function<QWidget *(Lumidesk &)>;

} // namespace

// Lets Opener serve as a QTest column type for addColumn and QFETCH.
Q_DECLARE_METATYPE(Opener)

// What a taskbar or window list shows of the program under a real window manager: every window has
// a title a user can read, the toolbar and the camera windows have their entries, and the pop-ups
// that belong to them are kept out of the taskbar and the pager, whenever they are shown.
class TestWindowTitles : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void eachLayout_data();
    void eachLayout();
    void eachPopup_data();
    void eachPopup();
    void titlesFollowTheLanguage();

private:
    std::unique_ptr<Lumidesk> openLayout(int mode);

    // Started once in initTestCase; every listing depends on the window manager it runs.
    TestDesktop m_desktop{TestDesktop::Openbox};
};

void TestWindowTitles::initTestCase()
{
    useSimulatedDevices();
    QVERIFY(DocCamManager::getDocCamManager());
    // XWindowList reads X server windows, so the tests need the xcb platform.
    QCOMPARE(QGuiApplication::platformName(), QStringLiteral("xcb"));
    const QString started = m_desktop.start();
    // start() returns an error text, which is empty on success; that text becomes the failure
    // message.
    QVERIFY2(started.isEmpty(), qPrintable(started));
}

void TestWindowTitles::init()
{
    // init runs before every test and every data row, so each one begins with two cameras plugged
    // and settings written empty.
    plugTwoCameras();
    writeSettings({});
}

// Waits for the chooser the toolbar shows on start, clicks the mode's button, then waits until the
// mode is taken and the chooser has closed. It returns null on either timeout, so the caller's
// QVERIFY(bar) stops the test there.
std::unique_ptr<Lumidesk> TestWindowTitles::openLayout(int mode)
{
    auto bar = makeToolbar();
    PipWidget *chooser = bar->layoutChooser();
    if (!QTest::qWaitFor([&] { return chooser->isVisible(); }, WaitMs))
        return nullptr;
    layoutButton(chooser, mode)->click();
    if (!QTest::qWaitFor([&] { return bar->layoutMode() == mode && !chooser->isVisible(); }, WaitMs))
        return nullptr;
    return bar;
}

void TestWindowTitles::eachLayout_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<QStringList>("windows");
    // The toolbar's own entry is in every row. Picture in picture still lists two separate camera
    // windows, the same as the dual layout.
    const QStringList bar = {QStringLiteral("Lumidesk: entry")};
    QTest::newRow("desktop only") << int(PipWidget::NoCamera) << bar;
    QTest::newRow("one camera") << int(PipWidget::SingleCamera) << bar + cameraWindows(1);
    QTest::newRow("two cameras") << int(PipWidget::DualCamera) << bar + cameraWindows(2);
    QTest::newRow("picture in picture") << int(PipWidget::PipCamera) << bar + cameraWindows(2);
}

void TestWindowTitles::eachLayout()
{
    QFETCH(int, mode);
    QFETCH(QStringList, windows);

    auto bar = makeToolbar();
    PipWidget *chooser = bar->layoutChooser();
    WAIT_UNTIL_VERIFY(chooser->isVisible());
    // The chooser the toolbar opens at start belongs to it.
    WAIT_UNTIL_COMPARE_WITH_TIMEOUT(listed(),
                              sorted({QStringLiteral("Lumidesk: entry"), QStringLiteral("Lumidesk - Camera Layout: kept out")}),
                              WaitMs);

    // Once the chooser closes, its kept-out line must be gone, because the final comparison lists
    // only entries.
    layoutButton(chooser, mode)->click();
    WAIT_UNTIL_COMPARE(bar->layoutMode(), mode);
    WAIT_UNTIL_COMPARE_WITH_TIMEOUT(listed(), sorted(windows), WaitMs);
}

void TestWindowTitles::eachPopup_data()
{
    QTest::addColumn<Opener>("open");
    QTest::addColumn<QString>("title");

    // Each Opener opens its pop-up through a button, a call or a direct show(), and returns the
    // widget that should now be on screen.
    QTest::newRow("toolbar notice") << Opener([](Lumidesk &bar) -> QWidget * {
        bar.showNotificationDialog(QStringLiteral("Stream Notification"), QStringLiteral("A notice."), 0);
        return bar.notification();
    }) << "Lumidesk - Notice";
    QTest::newRow("general settings") << Opener([](Lumidesk &bar) -> QWidget * {
        bar.settingsBtn->click();
        return bar.settingDialog();
    }) << "Lumidesk - Settings";
    QTest::newRow("desktop stream setting") << Opener([](Lumidesk &bar) -> QWidget * {
        bar.streamingBtn->click();
        return bar.liveSettingDialog();
    }) << "Lumidesk - Stream Setting";
    QTest::newRow("layout chooser") << Opener([](Lumidesk &bar) -> QWidget * {
        bar.selectLayoutBtn->click();
        return bar.layoutChooser();
    }) << "Lumidesk - Camera Layout";
    // The guide is opened from inside the chooser, a pop-up of a pop-up, and must still be kept
    // out.
    QTest::newRow("guide from the chooser") << Opener([](Lumidesk &bar) -> QWidget * {
        bar.selectLayoutBtn->click();
        bar.layoutChooser()->form()->questionBtn->click();
        return bar.layoutChooser()->guide();
    }) << "Lumidesk - Guide";
    QTest::newRow("software update") << Opener([](Lumidesk &bar) -> QWidget * {
        bar.updateDialog()->show();
        return bar.updateDialog();
    }) << "Lumidesk - Software Update";
    QTest::newRow("camera settings") << Opener([](Lumidesk &bar) -> QWidget * {
        // The camera rows rely on the single-camera layout that eachPopup sets up, so
        // firstCameraWindow() has a window to return.
        bar.firstCameraWindow()->btnCameraSettting->click();
        return bar.firstCameraWindow()->cameraSettingDialog();
    }) << "Lumidesk - Camera Settings";
    QTest::newRow("camera stream setting") << Opener([](Lumidesk &bar) -> QWidget * {
        bar.firstCameraWindow()->btnStartLive->click();
        return bar.firstCameraWindow()->liveStreamSettingDialog();
    }) << "Lumidesk - Stream Setting";
    QTest::newRow("camera notice") << Opener([](Lumidesk &bar) -> QWidget * {
        bar.firstCameraWindow()->showNotificationDialog(QStringLiteral("Tivlo"), QStringLiteral("A notice."), 0);
        return bar.firstCameraWindow()->notification();
    }) << "Lumidesk - Notice";
    QTest::newRow("camera frame-rate warning") << Opener([](Lumidesk &bar) -> QWidget * {
        bar.firstCameraWindow()->btnWarring->click();
        return bar.firstCameraWindow()->findChild<WarningDialog *>();
    }) << "Lumidesk - Warning";
    QTest::newRow("camera stream warning") << Opener([](Lumidesk &bar) -> QWidget * {
        bar.firstCameraWindow()->btnLiveWarring->click();
        return bar.firstCameraWindow()->findChild<LiveWarningDialog *>();
    }) << "Lumidesk - Stream Warning";
    QTest::newRow("high-quality capture") << Opener([](Lumidesk &bar) -> QWidget * {
        bar.firstCameraWindow()->hqProgressDialog()->show();
        return bar.firstCameraWindow()->hqProgressDialog();
    }) << "Lumidesk - HQ Capture";
}

void TestWindowTitles::eachPopup()
{
    QFETCH(Opener, open);
    QFETCH(QString, title);

    auto bar = openLayout(PipWidget::SingleCamera);
    QVERIFY(bar);
    // The baseline before any pop-up opens: the toolbar and one camera window, both with entries.
    WAIT_UNTIL_COMPARE_WITH_TIMEOUT(listed(), sorted(QStringList{QStringLiteral("Lumidesk: entry")} + cameraWindows(1)),
                              WaitMs);
    CameraMainWidget *camera = bar->firstCameraWindow();
    // Waits until the camera's controls are enabled, so that the clicks in the camera rows take
    // effect.
    WAIT_UNTIL_VERIFY(camera->btnCameraSettting->isEnabled());

    QWidget *popup = open(*bar);
    QVERIFY(popup);
    // For example, the title "Lumidesk - Settings" gives the line "Lumidesk - Settings: kept out".
    const QString line = title + QStringLiteral(": kept out");
    // Joins the current lines so that a failed wait reports everything the manager lists.
    const auto shown = [] { return listed().join(QLatin1Char('\n')); };
    WAIT_UNTIL_VERIFY2(listed().contains(line), qPrintable(shown()), WaitMs);
    // Beside it, only the toolbar and the camera window have entries.
    const QStringList entries = {QStringLiteral("Lumidesk: entry"), camera->windowTitle() + QStringLiteral(": entry")};
    for (const QString &each : listed()) {
        QVERIFY2(readable(each), qPrintable(each));
        QVERIFY2(each.endsWith(QLatin1String(": kept out")) || entries.contains(each), qPrintable(each));
    }

    // Hidden, the window manager lets go of it and drops its states: shown again, it is kept out again,
    // whether the manager was through with the hiding first or not.
    popup->hide();
    // The hide must be reflected in the listing before the popup is shown again.
    WAIT_UNTIL_VERIFY2(!listed().contains(line), qPrintable(shown()), WaitMs);
    popup->show();
    WAIT_UNTIL_VERIFY2(listed().contains(line), qPrintable(shown()), WaitMs);
    // Finds the frame window the manager has put the popup in, matched by X window id; returns 0
    // when the popup is not among the mapped windows.
    const auto frameOf = [popup] {
        for (const XListedWindow &window : XWindowList::mappedWindowsOf(QCoreApplication::applicationPid())) {
            if (window.id == popup->internalWinId())
                return window.frame;
        }
        return quint32(0);
    };
    // The manager may take it in again before it has let go of it: a few times over, so that happens.
    for (int round = 0; round < 3; ++round) {
        const quint32 before = frameOf();
        // The popup must be framed before each round, or the later comparison against before would
        // mean nothing.
        QVERIFY(before);
        popup->hide();
        // Shows the popup immediately after hiding it, with no wait, so the manager may get the
        // new map before it has finished the unmap.
        popup->show();
        // Taken in anew, in a frame of its own.
        WAIT_UNTIL_VERIFY2(frameOf() && frameOf() != before, qPrintable(shown()), WaitMs);
        // A new frame alone is not enough: the reframed popup must also be kept out again.
        WAIT_UNTIL_VERIFY2(listed().contains(line), qPrintable(shown()), WaitMs);
    }
}

void TestWindowTitles::titlesFollowTheLanguage()
{
    auto bar = openLayout(PipWidget::SingleCamera);
    QVERIFY(bar);
    // Emitting the settings dialog's langChanged signal switches the language without going
    // through the dialog's controls.
    emit bar->settingDialog()->langChanged(QStringLiteral("de_DE"));
    QCOMPARE(bar->currentLanguage(), QStringLiteral("de_DE"));
    // Reopens the chooser so its title is checked in the new language alongside the toolbar and
    // the camera window.
    bar->selectLayoutBtn->click();
    const QStringList german = {QStringLiteral("Lumidesk: entry"), QStringLiteral("Lumidesk - Kamera 1: entry"),
                                QStringLiteral("Lumidesk - Kameralayout: kept out")};
    // The bare program name stays the same, while "Camera" and "Camera Layout" take their German
    // forms.
    WAIT_UNTIL_COMPARE_WITH_TIMEOUT(listed(), sorted(german), WaitMs);
}

QTEST_MAIN(TestWindowTitles)
#include "tst_toolbar_windowtitles.moc"
