// The main program's dialogs on a real X display, on a bare server and under the window managers most
// desktops run, read off the screen as a user sees them: each shows what it painted, at its form's
// size, and outside its form's rounded plate the desktop shows, never black.

#include "../camerasettings/camsettingsfixture.h"

#include "core/platformbackend.h"
#include "dialogs/livestreamsettingdialog.h"
#include "dialogs/navigationdialog.h"
#include "dialogs/othersettingdialog.h"
#include "dialogs/swupdatedialog.h"
#include "notificationdialog.h"
#include "toolbar/pipwidget.h"
#include "vantoqrcode.h"
#include "dialogplates.h"
#include "screenjudge.h"
#include "testdesktop.h"
#include "xmanagerview.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QScreen>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QX11Info>
#include <QtTest>

#include <xcb/xcb.h>

#include <memory>

namespace {

// Beside the desktops of every window test: a bare server where a program owns the compositing
// manager's selection and composites nothing, as a manager may (xfwm4 on a virtual server did): what
// the window system says of compositing is no proof of it.
const int Claimed = TestDesktop::Picom + 1;

QString nameOf(int desktop)
{
    return desktop == Claimed ? QStringLiteral("claimed") : TestDesktop::name(desktop);
}

// The claimed desktop, where this run covers it.
QList<int> claimedOfThisRun()
{
    const QString chosen = qEnvironmentVariable("LUMIDESK_DESKTOP");
    return chosen.isEmpty() || chosen == nameOf(Claimed) ? QList<int>{Claimed} : QList<int>{};
}

// The compositing manager's selection of the screen, owned by a window of the test for as long as the
// object lives.
class CompositingClaim
{
public:
    CompositingClaim()
    {
        xcb_connection_t *c = QX11Info::connection();
        m_window = xcb_generate_id(c);
        xcb_create_window(c, XCB_COPY_FROM_PARENT, m_window, QX11Info::appRootWindow(), 0, 0, 1, 1, 0,
                          XCB_WINDOW_CLASS_INPUT_ONLY, XCB_COPY_FROM_PARENT, 0, nullptr);
        xcb_set_selection_owner(c, m_window, selection(), XCB_CURRENT_TIME);
        xcb_flush(c);
    }
    ~CompositingClaim()
    {
        xcb_destroy_window(QX11Info::connection(), m_window);
        xcb_flush(QX11Info::connection());
    }
    CompositingClaim(const CompositingClaim &) = delete;
    CompositingClaim &operator=(const CompositingClaim &) = delete;

private:
    static quint32 selection()
    {
        return XManagerView::atom(qPrintable(QStringLiteral("_NET_WM_CM_S%1").arg(QX11Info::appScreen())));
    }

    xcb_window_t m_window = 0;
};

// A few languages for the language page, as the installed program finds its catalogues.
void addLanguage(const QString &root, const QString &code, const QByteArray &name)
{
    QDir(root).mkpath(code);
    QFile file(root + QLatin1Char('/') + code + QStringLiteral("/Lumi_") + code + QStringLiteral(".txt"));
    if (file.open(QIODevice::WriteOnly))
        file.write(name);
}

} // namespace

class TestDialogsDesktop : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void cleanup();
    void whatTheUserSees_data();
    void whatTheUserSees();

private:
    // Shows the dialog the row names, as its owner shows it; null when there is no such dialog.
    QWidget *show(const QString &dialog);
    // Runs the desktop of a row; empty when it runs, else why not.
    QString enter(int desktop);

    QTemporaryDir m_languages;
    std::unique_ptr<Fixture> m_camera;
    // The dialog of the row, unless it is the camera fixture's.
    std::unique_ptr<QWidget> m_shown;
    int m_desktop = -1;
    std::unique_ptr<TestDesktop> m_run;
    std::unique_ptr<CompositingClaim> m_claim;
};

void TestDialogsDesktop::initTestCase()
{
    QCOMPARE(QGuiApplication::platformName(), QStringLiteral("xcb"));
    QApplication::setApplicationName(QStringLiteral("Lumidesk"));
    platform::PlatformBackend::select(platform::PlatformBackend::Simulated);
    addLanguage(m_languages.path(), QStringLiteral("de_DE"), "Deutsch");
    addLanguage(m_languages.path(), QStringLiteral("fr_FR"), "Fran\xc3\xa7" "ais");
}

void TestDialogsDesktop::cleanupTestCase()
{
    m_camera.reset();
    m_claim.reset();
    m_run.reset();
}

void TestDialogsDesktop::cleanup()
{
    m_shown.reset();
    m_camera.reset();
}

QString TestDialogsDesktop::enter(int desktop)
{
    if (desktop == m_desktop)
        return QString();
    m_claim.reset();
    m_run.reset();
    m_desktop = -1;
    m_run = std::make_unique<TestDesktop>(desktop == Claimed ? int(TestDesktop::Bare) : desktop);
    const QString started = m_run->start();
    if (!started.isEmpty())
        return nameOf(desktop) + QStringLiteral(": ") + started;
    if (desktop == Claimed) {
        m_claim = std::make_unique<CompositingClaim>();
        // The program learns of it as it learns of a compositing manager that starts.
        if (!QTest::qWaitFor([] { return QX11Info::isCompositingManagerRunning(); }))
            return QStringLiteral("the claim to composite is not seen");
        if (ScreenJudge::compositingSeen(false))
            return QStringLiteral("the screen is composited");
    }
    m_desktop = desktop;
    return QString();
}

QWidget *TestDialogsDesktop::show(const QString &dialog)
{
    const QString settingsPage = QStringLiteral("general settings, page ");
    if (dialog.startsWith(settingsPage)) {
        auto settings = std::make_unique<OtherSettingDialog>(nullptr, m_languages.path(), std::make_unique<VantoQRCode>());
        settings->loadLiveSetting();
        settings->findChild<QTabWidget *>(QStringLiteral("settingTab"))
                ->setCurrentIndex(dialog.mid(settingsPage.size()).toInt());
        settings->show();
        m_shown = std::move(settings);
        return m_shown.get();
    }
    if (dialog == QLatin1String("live stream settings")) {
        auto live = std::make_unique<LiveStreamSettingDialog>(LiveStreamSettingDialog::Desktop);
        live->setFrameSize(1280, 720);
        live->loadSetting();
        live->showSetting();
        m_shown = std::move(live);
        return m_shown.get();
    }
    if (dialog.startsWith(QLatin1String("update dialog"))) {
        auto update = std::make_unique<SwUpdateDialog>();
        if (dialog.endsWith(QLatin1String("download page")))
            update->changeToDownloadPage();
        update->show();
        m_shown = std::move(update);
        return m_shown.get();
    }
    if (dialog.startsWith(QLatin1String("first-run guide, page "))) {
        auto guide = std::make_unique<NavigationDialog>();
        const int page = dialog.right(1).toInt();
        if (page == 2)
            guide->changeToPage2();
        else if (page == 3)
            guide->changeToPage3();
        guide->show();
        guide->autoAdjustSize();
        m_shown = std::move(guide);
        return m_shown.get();
    }
    if (dialog == QLatin1String("notice")) {
        auto notice = std::make_unique<NotificationDialog>();
        notice->setTitle(QStringLiteral("Notice"));
        notice->setMessage(QStringLiteral("The camera is in use by another program."));
        notice->show();
        notice->autoAdjustSize(0);
        m_shown = std::move(notice);
        return m_shown.get();
    }
    if (dialog.startsWith(QLatin1String("camera settings"))) {
        SimulatedCameras::instance()->reset();
        m_camera = std::make_unique<Fixture>(firstCamera());
        m_camera->bind();
        CameraSettingDialog *settings = &m_camera->dialog;
        settings->showCameraSetting();
        settings->show();
        // Another sensor mode chosen on the output page: the dialog shrinks to ask for a restart.
        if (dialog.endsWith(QLatin1String("restart question"))) {
            m_camera->invoke("showVideoOutputMode");
            auto *sensor = m_camera->widget<QComboBox>("cbSensorMode");
            sensor->setCurrentIndex(sensor->currentIndex() == 0 ? 1 : 0);
            if (settings->size() != QSize(485, 208))
                return nullptr;
        }
        return settings;
    }
    if (dialog.startsWith(QLatin1String("layout chooser"))) {
        auto chooser = std::make_unique<PipWidget>(nullptr, dialog.endsWith(QLatin1String("camera open"))
                                                                    ? PipWidget::SingleCamera
                                                                    : PipWidget::NoCamera);
        chooser->show();
        m_shown = std::move(chooser);
        return m_shown.get();
    }
    return nullptr;
}

void TestDialogsDesktop::whatTheUserSees_data()
{
    QTest::addColumn<int>("desktop");
    QTest::addColumn<QString>("dialog");
    // The size of its window in that state, where its form does not fix it (the message of a notice
    // decides its height).
    QTest::addColumn<QSize>("size");
    const QList<QPair<QString, QSize>> dialogs = {{QStringLiteral("general settings, page 0"), QSize()},
                                                  {QStringLiteral("general settings, page 1"), QSize()},
                                                  {QStringLiteral("general settings, page 2"), QSize()},
                                                  {QStringLiteral("live stream settings"), QSize()},
                                                  {QStringLiteral("update dialog"), QSize()},
                                                  {QStringLiteral("update dialog, download page"), QSize()},
                                                  {QStringLiteral("first-run guide, page 1"), QSize()},
                                                  {QStringLiteral("first-run guide, page 2"), QSize()},
                                                  {QStringLiteral("first-run guide, page 3"), QSize()},
                                                  {QStringLiteral("notice"), QSize()},
                                                  {QStringLiteral("camera settings"), QSize(405, 425)},
                                                  {QStringLiteral("camera settings, restart question"), QSize(485, 208)},
                                                  {QStringLiteral("layout chooser"), QSize(800, 229)},
                                                  {QStringLiteral("layout chooser, camera open"), QSize(608, 229)}};
    for (int desktop : TestDesktop::ofThisRun(TestDesktop::all()) + claimedOfThisRun()) {
        for (const auto &dialog : dialogs) {
            QTest::newRow(qPrintable(nameOf(desktop) + QStringLiteral(": ") + dialog.first))
                    << desktop << dialog.first << dialog.second;
        }
    }
}

// Each dialog, once on the screen, shows what it painted at its form's size, and the desktop outside its
// form's plate (its rounded corners, the band below the general settings' pages): the user sees
// neither black nor an empty window, with a compositing manager or without one.
void TestDialogsDesktop::whatTheUserSees()
{
    QFETCH(int, desktop);
    QFETCH(QString, dialog);
    QFETCH(QSize, size);
    const QString entered = enter(desktop);
    QVERIFY2(entered.isEmpty(), qPrintable(entered));

    QWidget *window = show(dialog);
    QVERIFY(window);
    QVERIFY(QTest::qWaitForWindowExposed(window));
    QVERIFY(XManagerView::waitUntilQuiet());

    QList<ScreenJudge::Window> windows = withDialogPlates(ScreenJudge::ownWindows());
    bool known = false;
    for (ScreenJudge::Window &each : windows) {
        if (each.id != XManagerView::windowOf(window))
            continue;
        if (!size.isEmpty())
            each.size = size;
        known = !each.plates.isEmpty() && !each.size.isEmpty();
    }
    if (dialog != QLatin1String("notice"))
        QVERIFY2(known, "the dialog's form is not known");
    const QStringList faults = ScreenJudge::faults(windows);
    QVERIFY2(faults.isEmpty(), qPrintable(faults.join(QLatin1Char('\n'))));
    window->close();
    QTRY_VERIFY(!window->isVisible());
}

QTEST_MAIN(TestDialogsDesktop)
#include "tst_dialogs_desktop.moc"
