/*
 * Drives the program's start through LumideskStartup and checks what it shows, stores and logs.
 * With no settings file the guide shows over a hidden toolbar and logging begins at level 4; once
 * the guide is closed, or when the settings turn it off, the toolbar shows at its stored place or
 * at the bottom centre. Closing the toolbar stores its place for the next start, and a link server
 * that cannot listen leaves every window hidden. Each test writes the ini file first, so no start
 * depends on an earlier test's.
 */
#include "camerawindow/cameramainwidget.h"
#include "common/logfolder.h"
#include "common/settingspath.h"
#include "dialogs/navigationdialog.h"
#include "toolbar/link/localserver.h"
#include "toolbar/lumidesk.h"
#include "toolbar/lumideskstartup.h"

#include "ipc/localsocketpath.h"

#include "autoserialfilelogger.h"
#include "journix.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QSettings>
#include <QStandardPaths>
#include <QWindow>
#include <QtTest>

namespace {

// Removing the file first leaves only the given keys, so no value from an earlier test reaches the
// next start.
void writeSettings(const QVariantMap &values)
{
    QFile::remove(_GUID_SETTING_INI);
    QSettings settings(_GUID_SETTING_INI, QSettings::IniFormat);
    for (auto it = values.cbegin(); it != values.cend(); ++it)
        settings.setValue(it.key(), it.value());
}

// Reads a key back from the same ini file, to check what the start under test stored there.
QVariant storedValue(const QString &key)
{
    return QSettings(_GUID_SETTING_INI, QSettings::IniFormat).value(key);
}

} // namespace

class TestStartup : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void settingsFileOfTheProgram();
    void firstStartShowsTheGuide();
    void guideClosedShowsTheToolbar_data();
    void guideClosedShowsTheToolbar();
    void laterStartShowsTheToolbarWhereItWas();
    void closingStoresThePosition();
    void noWindowWithoutTheLink();
};

void TestStartup::initTestCase()
{
    // The name is part of QStandardPaths::AppDataLocation, so it must be set before any path below
    // is compared.
    QApplication::setApplicationName(QStringLiteral("Lumidesk"));
}

void TestStartup::settingsFileOfTheProgram()
{
    const QString data = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    QCOMPARE(INIPATH, data + "/Qorv/Tivlo");
    QCOMPARE(_GUID_SETTING_INI, data + "/Qorv/Tivlo/settings.ini");
}

void TestStartup::firstStartShowsTheGuide()
{
    // Neither a settings file nor a log folder: the start is judged as the program's first.
    QFile::remove(_GUID_SETTING_INI);
    QDir(LogFolder::path()).removeRecursively();

    LumideskStartup startup;
    QVERIFY(startup.guide()->isVisible());
    QVERIFY(!startup.toolbar()->isVisible());
    QVERIFY(startup.guide()->form()->checkBox->isChecked());
    QCOMPARE(startup.guide()->parentWidget(), startup.toolbar());
    QCOMPARE(startup.toolbar()->windowFlags() & Lumidesk::BarFlags, Lumidesk::BarFlags);
    QCOMPARE(startup.toolbar()->size(), QSize(488, 55));
    // The first camera window follows the cameras from the start, hidden.
    QVERIFY(startup.toolbar()->firstCameraWindow() && !startup.toolbar()->firstCameraWindow()->isVisible());

    // No Journix/LogLevel is stored, so the start uses level 4.
    QCOMPARE(startup.logLevel(), 4);
    QCOMPARE(Journix::getSysJournix()->logLevel(), 4);
    QVERIFY(Journix::getSysJournix()->isLogging());
    const QString logFile = startup.logger()->currentFileName();
    QVERIFY(logFile.startsWith(LogFolder::path() + "Lumidesk-"));
    QFile log(logFile);
    QVERIFY(log.open(QIODevice::ReadOnly));
    QVERIFY(log.readAll().contains("Tesmera/Lumidesk: Lumidesk starts, log level 4."));
}

void TestStartup::guideClosedShowsTheToolbar_data()
{
    QTest::addColumn<bool>("byEscape");
    QTest::addColumn<bool>("keepGuide");

    QTest::newRow("OK, keep") << false << true;
    QTest::newRow("OK, no more") << false << false;
    QTest::newRow("Escape, no more") << true << false;
}

void TestStartup::guideClosedShowsTheToolbar()
{
    QFETCH(bool, byEscape);
    QFETCH(bool, keepGuide);
    // A stored 5 still shows the guide; closing it stores 1 or 0 after its check box.
    writeSettings({{"Guid/Enabled", 5}});

    LumideskStartup startup;
    NavigationDialog *guide = startup.guide();
    QVERIFY(guide->isVisible());
    guide->form()->checkBox->setChecked(keepGuide);
    if (byEscape)
        QTest::keyClick(guide, Qt::Key_Escape);
    else
        guide->closeDialog();

    QVERIFY(!guide->isVisible());
    QVERIFY(startup.toolbar()->isVisible());
    // Centred at the bottom: x = (1920 - 488) / 2 = 716 and y = 1080 - 55 = 1025.
    QVERIFY(startup.toolbar()->windowHandle()->flags().testFlag(Qt::NoDropShadowWindowHint));
    // Bottom centre of the 1920 x 1080 screen.
    QCOMPARE(startup.toolbar()->geometry(), QRect(716, 1025, 488, 55));
    QCOMPARE(storedValue("Guid/Enabled").toInt(), keepGuide ? 1 : 0);
}

void TestStartup::laterStartShowsTheToolbarWhereItWas()
{
    writeSettings({{"Guid/Enabled", 0}, {"Journix/LogLevel", 7}, {"POSITION/X", 30}, {"POSITION/Y", 400}});

    LumideskStartup startup;
    QVERIFY(!startup.guide()->isVisible());
    QVERIFY(startup.toolbar()->isVisible());
    QVERIFY(startup.toolbar()->windowHandle()->flags().testFlag(Qt::NoDropShadowWindowHint));
    QCOMPARE(startup.logLevel(), 7);
    QCOMPARE(Journix::getSysJournix()->logLevel(), 7);
    // (30, 400) lies in the left fifth: the toolbar stands at the left edge.
    QCOMPARE(startup.toolbar()->dockEdge(), platform::ScreenEdge::Left);
    // Docked at the left, the bar stands upright: width and height swap to 55 x 488, x goes to the
    // edge at 0, and y keeps the stored 400.
    QCOMPARE(startup.toolbar()->geometry(), QRect(0, 400, 55, 488));
    QVERIFY(startup.toolbar()->firstCameraWindow() && !startup.toolbar()->firstCameraWindow()->isVisible());
}

void TestStartup::closingStoresThePosition()
{
    writeSettings({{"Guid/Enabled", 0}});
    {
        LumideskStartup startup;
        // First start without a saved place: bottom centre, docked at the bottom.
        QCOMPARE(startup.toolbar()->geometry(), QRect(716, 1025, 488, 55));
        QCOMPARE(startup.toolbar()->dockEdge(), platform::ScreenEdge::Bottom);
        // At y 0 the bar touches the top edge, so the stored (900, 0) makes the next start dock it
        // at the top, lying at 488 x 55.
        startup.toolbar()->move(900, 0);
        QVERIFY(startup.toolbar()->close());
        QVERIFY(!startup.toolbar()->isVisible());
    }
    QCOMPARE(storedValue("POSITION/X").toInt(), 900);
    QCOMPARE(storedValue("POSITION/Y").toInt(), 0);
    // Closing the toolbar also ends the log.
    QVERIFY(!Journix::getSysJournix()->isLogging());

    LumideskStartup again;
    QCOMPARE(again.toolbar()->dockEdge(), platform::ScreenEdge::Top);
    QCOMPARE(again.toolbar()->geometry(), QRect(900, 0, 488, 55));
}

// Should the link's server not listen after all (its lock's place taken after the start looked), the
// start shows nothing, rather than a toolbar that runs its session without DrawletApp and its panel.
void TestStartup::noWindowWithoutTheLink()
{
    writeSettings({{"Guid/Enabled", 0}});
    const QString socketLock = platform::LocalSocketPath::fullPath(QLatin1String(LocalServer::ServerName)) + ".lock";
    // The lock file the earlier starts' servers left, which every claim may lock again.
    QFile::remove(socketLock);
    // A directory in the lock file's place stands in the way of the claim, so the link's server
    // cannot listen.
    QVERIFY(QDir().mkpath(socketLock));
    {
        LumideskStartup startup;
        QCOMPARE(startup.refusal(), "the link to DrawletApp cannot be served at "
                                        + platform::LocalSocketPath::fullPath(QLatin1String(LocalServer::ServerName)));
        QVERIFY(!startup.toolbar()->isVisible());
        // Not just the toolbar: the guide, the camera window and every other top-level window stay
        // hidden.
        for (QWindow *window : QGuiApplication::topLevelWindows())
            QVERIFY2(!window->isVisible(), qPrintable(window->objectName()));
    }
    // With the directory gone the next start serves the link and shows its toolbar, so the refusal
    // above came from the blocked lock alone.
    QVERIFY(QDir(socketLock).removeRecursively());

    LumideskStartup linked;
    QCOMPARE(linked.refusal(), QString());
    QVERIFY(linked.toolbar()->isVisible());
}

QTEST_MAIN(TestStartup)
#include "tst_toolbar_startup.moc"
