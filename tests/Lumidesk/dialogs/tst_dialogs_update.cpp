/*
 * Tests the software update flow of the start-up dialog (SwUpdateDialog) and the update page
 * (UpgradeDialog) against a local ScriptedHttpServer that each test routes as it needs. serve()
 * publishes an update.cfg naming an offered version, a package URL on that same server and the
 * package's SHA-256. The dialogs are then driven by clicks through the offer, the download, the
 * verification and the install. The packages are real zip archives, built once in initTestCase by
 * zipsOf(), whose install.sh scripts prove that they ran by writing to the marker file named in
 * LUMIDESK_TEST_MARKER. init() removes the settings file and starts a fresh server before every
 * test function and data row, so stored reminders and request counts never carry over from one row
 * to the next. UpdateInstaller is also driven on its own, with the log captured, to check its
 * limits and how it reports a failure.
 */
#include "analytics/bigdata.h"
#include "capturedlog.h"
#include "logcapture.h"
#include "journix.h"
#include "analytics/googleanalytic.h"
#include "common/settingspath.h"
#include "dialogs/swupdatedialog.h"
#include "dialogs/updateinstaller.h"
#include "dialogs/upgradedialog.h"
#include "formchild.h"
#include "notificationdialog.h"
#include "scriptedhttpserver.h"
#include "vantoupdater.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QNetworkProxy>
#include <QProcess>
#include <QProgressBar>
#include <QSettings>
#include <QSignalSpy>
#include <QStackedWidget>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QToolButton>
#include <QTranslator>
#include <QUrlQuery>
#include <QtTest>

#include <memory>

using Reply = ScriptedHttpServer::Reply;
using TextMap = QMap<QString, QString>;

namespace {

// The path the dialogs fetch the update configuration from, under the base URL that init() points
// VantoUpdater at; tests re-route it to change what a new check finds.
const QByteArray ConfigPath = "/Tivlo/check4Update/update.cfg";
// The package path; serve() writes its full URL on the local server into update.cfg, so the
// download also reaches the test server.
const QByteArray PackagePath = "/packages/LinuxUpdater.zip";
// The day handed to the dialogs through setCurrentDate, so that reminder ages and stored dates do
// not depend on the clock.
const QDate Today(2026, 3, 15);

// Lower-case hex digest, the form serve() writes as LinuxInstallerSha256; a package matches only
// if the dialogs compute the same text.
QByteArray sha256(const QByteArray &data)
{
    return QCryptographicHash::hash(data, QCryptographicHash::Sha256).toHex();
}

using Entries = QList<QPair<QString, QByteArray>>;

// Real zip archives with the given entries, written by Python's zipfile (one run for all, Python
// starts slowly).
QMap<QString, QByteArray> zipsOf(const QMap<QString, Entries> &archives, const QString &folder)
{
    // One manifest line per entry: archive path, entry name and source file, separated by tabs,
    // matching the script's split('\t').
    QByteArray manifest;
    // The counter runs across all archives, so every entry gets its own source file even when two
    // archives hold entries with the same name.
    int source = 0;
    for (auto archive = archives.cbegin(); archive != archives.cend(); ++archive) {
        for (const auto &entry : archive.value()) {
            const QString path = folder + QStringLiteral("/entry%1").arg(source++);
            QFile file(path);
            // Any file that cannot be written ends the whole build with an empty map, which
            // initTestCase's size check then reports.
            if (!file.open(QIODevice::WriteOnly))
                return {};
            file.write(entry.second);
            manifest += (folder + QLatin1Char('/') + archive.key() + QLatin1Char('\t') + entry.first
                         + QLatin1Char('\t') + path + QLatin1Char('\n'))
                            .toUtf8();
        }
    }
    // The script opens each archive in append mode, which creates it on its first entry and adds
    // later entries to it, compressed with deflate.
    QProcess python;
    python.start(QStringLiteral("python3"),
                 {QStringLiteral("-c"), QStringLiteral("import sys, zipfile\n"
                                                       "for line in sys.stdin.read().splitlines():\n"
                                                       "    archive, name, source = line.split('\\t')\n"
                                                       "    with zipfile.ZipFile(archive, 'a', zipfile.ZIP_DEFLATED) as z:\n"
                                                       "        z.writestr(name, open(source, 'rb').read())\n")});
    // The whole manifest is written before the write channel is closed; the script reads stdin to
    // its end before it makes any archive.
    python.write(manifest);
    python.closeWriteChannel();
    // A minute is allowed for the one interpreter run; a timeout or a non-zero exit status yields
    // an empty map, as a failed write does.
    if (!python.waitForFinished(60000) || python.exitCode() != 0)
        return {};
    // Archives are read back by name; one that cannot be opened is simply left out, so the caller
    // finds fewer entries than it asked for.
    QMap<QString, QByteArray> zips;
    for (const QString &name : archives.keys()) {
        QFile zip(folder + QLatin1Char('/') + name);
        if (zip.open(QIODevice::ReadOnly))
            zips.insert(name, zip.readAll());
    }
    return zips;
}

// A reply with only a status and a short body, used to make the configuration fetch fail, for
// example with 404 or 500.
Reply statusReply(int status)
{
    Reply reply;
    reply.status = status;
    reply.body = "no";
    return reply;
}

// Each call opens the settings file afresh, so it sees what the dialog has written, not a cached
// copy.
QVariant stored(const QString &key)
{
    return QSettings(_GUID_SETTING_INI, QSettings::IniFormat).value(key);
}

// The temporary QSettings writes its change back to the file when it is destroyed at the end of
// the statement, before the dialog under test reads it.
void store(const QString &key, const QVariant &value)
{
    QSettings(_GUID_SETTING_INI, QSettings::IniFormat).setValue(key, value);
}

// The download-complete reports among the usage hits, as "installed version | offered Windows version".
QStringList downloadReports(const QSignalSpy &hits)
{
    // Each spied hit carries the hit's query string as its first argument; hits of any other event
    // category are skipped.
    QStringList reports;
    for (const QList<QVariant> &hit : hits) {
        const QUrlQuery pairs(QString::fromUtf8(hit.first().toByteArray()));
        if (pairs.queryItemValue(QStringLiteral("ec")) == QLatin1String("Event_updateSWVersion"))
            reports << pairs.queryItemValue(QStringLiteral("ea")) + QStringLiteral(" | ")
                           + pairs.queryItemValue(QStringLiteral("el"));
    }
    return reports;
}

// Every connection of the program goes to it in place of the network while it lives, and is closed at
// once: what it counts is what would have left the computer.
class NetworkTrap
{
public:
    // The previous application proxy is kept so that the destructor can restore it; the tests
    // after this one must reach their local server directly again.
    NetworkTrap()
        : m_before(QNetworkProxy::applicationProxy())
    {
        QObject::connect(&m_server, &QTcpServer::newConnection, [this] {
            // Every pending connection is counted and aborted at once, so nothing sent through the
            // proxy gets an answer.
            while (QTcpSocket *socket = m_server.nextPendingConnection()) {
                ++m_connections;
                socket->abort();
                socket->deleteLater();
            }
        });
        // The proxy is set only if the server listens; otherwise the program's traffic is not
        // trapped, and the caller checks isListening() before relying on a count of 0.
        if (m_server.listen(QHostAddress::LocalHost))
            QNetworkProxy::setApplicationProxy(
                QNetworkProxy(QNetworkProxy::HttpProxy, QStringLiteral("127.0.0.1"), m_server.serverPort()));
    }
    ~NetworkTrap() { QNetworkProxy::setApplicationProxy(m_before); }

    bool isListening() const { return m_server.isListening(); }
    int connections() const { return m_connections; }

private:
    // The application proxy as it was before this trap was made.
    QNetworkProxy m_before;
    QTcpServer m_server;
    // Connections accepted so far; a test expects 0 when no request may leave the computer.
    int m_connections = 0;
};

// Every text through it comes out marked, so a text the page did not take from the catalogue shows.
class MarkingTranslator : public QTranslator
{
public:
    // The translator loads no catalogue file, so it reports itself as not empty.
    bool isEmpty() const override { return false; }
    QString translate(const char *, const char *sourceText, const char *, int) const override
    {
        // For example, "Yes" comes back as "de:Yes"; any text shown without the prefix was not
        // passed through translation.
        return QStringLiteral("de:") + QString::fromUtf8(sourceText);
    }
};

} // namespace

// Each test function builds its own dialog and serves its own configuration; the fields shared
// between them are the server, the temporary folder with its packages, and the current marker
// path.
class TestUpdateDialogs : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void installOnlyAVerifiedDownload_data();
    void installOnlyAVerifiedDownload();
    void failurePageSaysWhyTheDownloadBroke_data();
    void failurePageSaysWhyTheDownloadBroke();
    void weeklyReminder_data();
    void weeklyReminder();
    void closingStoresTheReminder_data();
    void closingStoresTheReminder();
    void updateCheckShowsTheOffer_data();
    void updateCheckShowsTheOffer();
    void aLanguageChangeSetsEveryText_data();
    void aLanguageChangeSetsEveryText();
    void packageMustFitOnTheDownloadVolume_data();
    void packageMustFitOnTheDownloadVolume();
    void tickingTheBoxRemembersTheOfferedVersion_data();
    void tickingTheBoxRemembersTheOfferedVersion();
    void progressCountsLargeAndUnknownSizes();
    void installerGivesUpOnAHungScript();
    void failedInstallIsLoggedLineByLine_data();
    void failedInstallIsLoggedLineByLine();
    void reUpdateAsksTheServerAgain_data();
    void reUpdateAsksTheServerAgain();
    void closingWhileAskingAgainEndsTheCheck_data();
    void closingWhileAskingAgainEndsTheCheck();
    void forms();

private:
    void serve(const QByteArray &version, const Reply &package, const QByteArray &checksum);
    // Serves one of the prebuilt archives under the offered version 1.0.1003.7; rightChecksum
    // false publishes the digest of a different text, so verification must fail.
    void servePackage(const QString &name, int status = 200, bool rightChecksum = true);
    // Starts the download on either dialog and returns once it has ended.
    void download(QWidget *dialog);
    // Checks the failure page of either dialog, including the order and overlap of its labels and
    // button.
    void checkFailurePage(QWidget *dialog, const QString &reason);
    // The object name of the stacked widget's current page, such as "DownloadPage" or
    // "UpdateInfoPage".
    static QString currentPage(QWidget *dialog);

    // Recreated by init() and destroyed by cleanup(), so each row starts with a fresh server and
    // request count.
    std::unique_ptr<ScriptedHttpServer> m_server;
    // Holds the prebuilt archives, the markers and the install folders for the whole run, and is
    // removed when the test object is destroyed.
    QTemporaryDir m_folder;
    // The marker file for the current row, named after its data tag, so that a mark left by one
    // row is never taken for another row's.
    QString m_marker;
    // The archives built in initTestCase, by file name.
    QMap<QString, QByteArray> m_packages;
};

void TestUpdateDialogs::initTestCase()
{
    // The application name is set before any dialog is made.
    QApplication::setApplicationName(QStringLiteral("Lumidesk"));
    QVERIFY(m_folder.isValid());
    // The install scripts learn where to leave their mark from the environment the program hands on.
    const QByteArray readme = "new program";
    // Writes "working directory|LUMIDESK_APP_DIR" to the marker; installOnlyAVerifiedDownload
    // splits the marker on '|' and checks both parts.
    const QByteArray installs = "printf '%s|%s' \"$PWD\" \"$LUMIDESK_APP_DIR\" > \"$LUMIDESK_TEST_MARKER\"\n";
    // Six archives: one that installs, one whose script fails with status 3, one without
    // install.sh, one whose script sleeps a minute, one that prints 51 lines and fails, and one
    // whose script waits until the marker file exists.
    m_packages = zipsOf({{QStringLiteral("installs.zip"), {{"bin/readme.txt", readme}, {"install.sh", installs}}},
                         {QStringLiteral("fails.zip"), {{"bin/readme.txt", readme}, {"install.sh", "exit 3\n"}}},
                         {QStringLiteral("noscript.zip"), {{"bin/readme.txt", readme}}},
                         {QStringLiteral("hangs.zip"), {{"install.sh", "sleep 60\n"}}},
                         {QStringLiteral("noisy.zip"),
                          {{"install.sh", "i=1; while [ $i -le 50 ]; do echo \"line $i\"; i=$((i+1)); done\n"
                                          "printf '\\033[31mred\\033[0m %0300d' 0; exit 3\n"}}},
                         {QStringLiteral("waits.zip"),
                          {{"install.sh", "while [ ! -e \"$LUMIDESK_TEST_MARKER\" ]; do sleep 0.05; done\n"}}}},
                        m_folder.path());
    // All six must have come back; zipsOf returns fewer, or none, when writing or the interpreter
    // failed.
    QCOMPARE(m_packages.size(), 6);
}

void TestUpdateDialogs::init()
{
    // Settings written by an earlier row, such as a put-off version, would otherwise change what
    // the dialogs offer.
    QFile::remove(_GUID_SETTING_INI);
    m_server = std::make_unique<ScriptedHttpServer>();
    // A row cannot run without its server, so a failed listen fails the row here.
    QVERIFY(m_server->listen());
    VantoUpdater::setUpdateServerBase(m_server->url());
    // QTest::currentDataTag() is empty for tests without data rows, which then share the name
    // "installed-".
    m_marker = m_folder.filePath(QStringLiteral("installed-%1").arg(QString::fromLatin1(QTest::currentDataTag())));
    // A marker left from an earlier run would make an install look as if it had happened.
    QFile::remove(m_marker);
    // Set in the test's own environment; the install scripts read it from the environment the
    // program hands on to them.
    qputenv("LUMIDESK_TEST_MARKER", m_marker.toUtf8());
}

void TestUpdateDialogs::cleanup()
{
    // Destroying the server closes it, so no connection outlives its row.
    m_server.reset();
}

void TestUpdateDialogs::serve(const QByteArray &version, const Reply &package, const QByteArray &checksum)
{
    Reply config;
    // update.cfg is a set of quoted key=value lines; the package URL is absolute and points back
    // to this same server.
    config.body = "LinuxVersion=\"" + version + "\"\nWindowsVersion=\"2.0.0.1\"\nLinuxInstallerPath=\""
        + m_server->url(QString::fromLatin1(PackagePath)).toEncoded() + "\"\nLinuxInstallerSha256=\"" + checksum
        + "\"\n";
    // Routes set later for the same path take the place of these, which is how tests change what a
    // second check finds.
    m_server->route(ConfigPath, config);
    m_server->route(PackagePath, package);
}

void TestUpdateDialogs::servePackage(const QString &name, int status, bool rightChecksum)
{
    Reply package;
    package.body = m_packages.value(name);
    package.status = status;
    // 1.0.1003.7 is newer than the installed 1.0.1003.6 that the tests read from the dialogs, so a
    // check makes an offer.
    serve("1.0.1003.7", package, rightChecksum ? sha256(package.body) : sha256("something else"));
}

void TestUpdateDialogs::download(QWidget *dialog)
{
    // The update page needs Init() before its check button is clicked; the start-up dialog must
    // find an offer first, and is shown only once it has.
    if (auto *page = qobject_cast<UpgradeDialog *>(dialog)) {
        page->Init();
        QTest::mouseClick(child<QToolButton>(page, "btnCheckSw"), Qt::LeftButton);
    } else {
        QVERIFY(static_cast<SwUpdateDialog *>(dialog)->CheckSWVersion());
        dialog->show();
    }
    // Yes on the offer page starts the download.
    QTest::mouseClick(child<QToolButton>(dialog, "btnYes"), Qt::LeftButton);
}

void TestUpdateDialogs::installOnlyAVerifiedDownload_data()
{
    // Which of the two dialogs the row drives.
    QTest::addColumn<QString>("dialog");
    // Empty for no action, "cancel" or "close" for what is done once the download has ended.
    QTest::addColumn<QString>("afterDownload");
    QTest::addColumn<QString>("package");
    // The HTTP status the package is served with.
    QTest::addColumn<int>("packageStatus");
    QTest::addColumn<bool>("rightChecksum");
    // Whether the install script must have run and closed the program.
    QTest::addColumn<bool>("installed");
    // What the failure page says under "Fail to update!".
    QTest::addColumn<QString>("reason");

    // The reason shown both when install.sh fails and when the package holds none.
    const QString notInstalled = QStringLiteral("The package could not be installed.");
    // Every case runs on both dialogs, with the dialog's name leading the row's tag.
    for (const char *dialog : {"start-up dialog", "update page"}) {
        const QString name = QString::fromLatin1(dialog);
        // Adds a row tagged "<dialog>: <case>" and returns it, so that the row's values can
        // follow.
        auto row = [&](const char *what) -> QTestData & {
            return QTest::newRow(qPrintable(name + QStringLiteral(": ") + QLatin1String(what)));
        };
        // The only row that installs: a package served with 200 whose checksum matches, and
        // nothing done after the download.
        row("installs and closes") << name << "" << "installs.zip" << 200 << true << true << "";
        row("failing script") << name << "" << "fails.zip" << 200 << true << false << notInstalled;
        row("no install.sh in the package") << name << "" << "noscript.zip" << 200 << true << false << notInstalled;
        row("package not found (404)") << name << "" << "installs.zip" << 404 << true << false
                                       << "The update server did not provide the package.";
        row("wrong checksum") << name << "" << "installs.zip" << 200 << false << false
                              << "The downloaded package is damaged: its checksum does not match.";
        // The download verifies, but the install it leaves pending must not start once the
        // download page has been left.
        row("cancel after the download") << name << "cancel" << "installs.zip" << 200 << true << false << "";
        row("close after the download") << name << "close" << "installs.zip" << 200 << true << false << "";
    }
}

void TestUpdateDialogs::installOnlyAVerifiedDownload()
{
    QFETCH(QString, dialog);
    QFETCH(QString, afterDownload);
    QFETCH(QString, package);
    QFETCH(int, packageStatus);
    QFETCH(bool, rightChecksum);
    QFETCH(bool, installed);
    QFETCH(QString, reason);
    servePackage(package, packageStatus, rightChecksum);

    // Owns either dialog through its QDialog base; the installer pointer belongs to the dialog and
    // is read before the dialog is handed to the unique_ptr.
    std::unique_ptr<QDialog> widget;
    UpdateInstaller *installer = nullptr;
    if (dialog == QLatin1String("update page")) {
        auto *page = new UpgradeDialog;
        // The install starts 50 ms after a verified download, so it is still pending when the test
        // reads that state and when the cancel and close rows act.
        page->setInstallDelay(50);
        installer = page->installer();
        widget.reset(page);
    } else {
        auto *startup = new SwUpdateDialog;
        startup->setInstallDelay(50);
        installer = startup->installer();
        widget.reset(startup);
    }
    // Connected by name, because the two dialog classes each declare these signals.
    QSignalSpy closeSystem(widget.get(), SIGNAL(closeSystem()));
    QSignalSpy closeSettings(widget.get(), SIGNAL(closeSettings()));
    QSignalSpy installEnded(installer, &UpdateInstaller::finished);
    // Collects every usage hit built while the row runs; downloadReports picks the download
    // reports out of them.
    QSignalSpy hits(BigData::RequireBigData()->hitSender(), &GoogleAnalytic::hitBuilt);
    download(widget.get());
    // One request for update.cfg and one for the package, whatever became of the download.
    QCOMPARE(m_server->requestCount(), 2);
    // A download is reported once it is verified, with the installed and the offered Windows version.
    const bool verified = packageStatus == 200 && rightChecksum;
    QCOMPARE(downloadReports(hits), verified ? QStringList{"1.0.1003.6 | 2.0.0.1"} : QStringList());
    // Both classes have isInstallPending(), but it is not reached through a common base, so the
    // lambda casts to whichever dialog the row built.
    auto installPending = [&] {
        if (auto *page = qobject_cast<UpgradeDialog *>(widget.get()))
            return page->isInstallPending();
        return static_cast<SwUpdateDialog *>(widget.get())->isInstallPending();
    };
    QCOMPARE(installPending(), verified);

    if (afterDownload == QLatin1String("cancel")) {
        QTest::mouseClick(child<QToolButton>(widget.get(), "btnCancel"), Qt::LeftButton);
    } else if (afterDownload == QLatin1String("close")) {
        if (auto *page = qobject_cast<UpgradeDialog *>(widget.get())) {
            // As the general settings dialog does when the page asks to close.
            connect(page, &UpgradeDialog::closeSettings, page, &UpgradeDialog::cancelUpgrade);
            QTest::mouseClick(child<QToolButton>(page, "btnClose3"), Qt::LeftButton);
        } else {
            // On the start-up dialog Escape closes it, as closingStoresTheReminder also checks.
            QTest::keyClick(widget.get(), Qt::Key_Escape);
        }
    }

    if (installed) {
        // Closing the program is the dialog's last step after a successful install; it can take up
        // to the install script's run time.
        QTRY_COMPARE_WITH_TIMEOUT(closeSystem.count(), 1, 20000);
        QCOMPARE(closeSettings.count(), 1);
        QFile marker(m_marker);
        QVERIFY(marker.open(QIODevice::ReadOnly));
        // The marker holds "working directory|program directory", as written by the installs.zip
        // script.
        const QList<QByteArray> facts = marker.readAll().split('|');
        // The script ran in the unpacked package, and learnt where the program lives.
        QVERIFY(facts.value(0).endsWith("/package"));
        QVERIFY(QFile::exists(QString::fromUtf8(facts.value(0)) + QStringLiteral("/bin/readme.txt")));
        // The LUMIDESK_APP_DIR the script saw must be the test program's own directory.
        QCOMPARE(facts.value(1), QCoreApplication::applicationDirPath().toUtf8());
        return;
    }
    // A verified package whose install fails or has no script still starts the installer; the row
    // waits for it to end with false.
    if (verified && afterDownload.isEmpty()) {
        QVERIFY(installEnded.wait(20000));
        QCOMPARE(installEnded.first().first().toBool(), false);
    }
    // Nothing is left to start an install later: the only way to one is the pending wait.
    QVERIFY(!installPending());
    // Whatever the row did, nothing is installing and no mark was left.
    QVERIFY(!installer->isRunning());
    QCOMPARE(closeSystem.count(), 0);
    QVERIFY(!QFile::exists(m_marker));
    // Rows that cancelled or closed after the download have no failure page to check.
    if (afterDownload.isEmpty()) {
        checkFailurePage(widget.get(), reason);
        return;
    }
    // The download page can be left and the update tried again.
    QVERIFY(child<QToolButton>(widget.get(), "btnCancel")->isEnabled());
}

// The page heads with "Fail to update!" and says why under it; on both dialogs "re-update" under them
// leads back to the offer.
void TestUpdateDialogs::checkFailurePage(QWidget *dialog, const QString &reason)
{
    // Failures show on the download page itself, not on a page of their own.
    QCOMPARE(currentPage(dialog), QStringLiteral("DownloadPage"));
    QCOMPARE(child<QLabel>(dialog, "label_12")->text(), QStringLiteral("Fail to update!"));
    auto *why = child<QLabel>(dialog, "lbFailReason");
    QCOMPARE(why->text(), reason);
    QVERIFY(why->isVisibleTo(dialog));
    // The reason must sit below the heading, not over it.
    QVERIFY(why->geometry().top() >= child<QLabel>(dialog, "label_12")->geometry().bottom());
    QVERIFY(child<QProgressBar>(dialog, "progressBar")->isHidden());
    auto *button = child<QToolButton>(dialog, "btnCancel");
    QVERIFY(button->isVisibleTo(dialog) && button->isEnabled());
    // After a failure the Cancel button is relabelled "re-update"; reUpdateAsksTheServerAgain
    // clicks it to ask the server again.
    QCOMPARE(button->text(), QStringLiteral("re-update"));
    QVERIFY(!button->geometry().intersects(why->geometry()));
    // Only the start-up dialog has btnClose in its title bar; the update page's close button is
    // btnClose3.
    if (!qobject_cast<UpgradeDialog *>(dialog))
        QVERIFY(child<QToolButton>(dialog, "btnClose")->isEnabled());
}

QString TestUpdateDialogs::currentPage(QWidget *dialog)
{
    // Both dialogs name their pages' stacked widget "stackedWidget".
    return child<QStackedWidget>(dialog, "stackedWidget")->currentWidget()->objectName();
}

void TestUpdateDialogs::failurePageSaysWhyTheDownloadBroke_data()
{
    QTest::addColumn<QString>("dialog");
    QTest::addColumn<QString>("how");
    QTest::addColumn<QString>("reason");

    // Each failure is tried on both dialogs.
    for (const char *dialog : {"start-up dialog", "update page"}) {
        const QString name = QString::fromLatin1(dialog);
        // "cut" sends half of the body and then stops.
        QTest::newRow(qPrintable(name + QStringLiteral(": connection lost")))
            << name << "cut" << "The connection to the update server was lost.";
        // "drip" announces a huge length and sends it too slowly to ever finish.
        QTest::newRow(qPrintable(name + QStringLiteral(": too slow")))
            << name << "drip" << "The download was too slow.";
    }
}

void TestUpdateDialogs::failurePageSaysWhyTheDownloadBroke()
{
    QFETCH(QString, dialog);
    QFETCH(QString, how);
    QFETCH(QString, reason);
    Reply package;
    package.body = m_packages.value(QStringLiteral("installs.zip"));
    // With installs.zip, only half of the archive's bytes are sent before the connection ends.
    if (how == QLatin1String("cut")) {
        package.bodyBytesToSend = package.body.size() / 2;
    } else {
        // 1 GiB announced, a byte every 50 ms.
        package.announcedLength = qint64(1) << 30;
        package.pieceBytes = 1;
        package.pieceDelayMsecs = 50;
    }
    // The checksum is right, so the failure can come only from the transfer.
    serve("1.0.1003.7", package, sha256(package.body));

    std::unique_ptr<QDialog> widget;
    VantoUpdater *updater = nullptr;
    if (dialog == QLatin1String("update page")) {
        auto *page = new UpgradeDialog;
        // The update page is shown before the download; the start-up dialog is shown by download()
        // once its check finds the offer.
        page->show();
        updater = page->updater();
        widget.reset(page);
    } else {
        auto *startup = new SwUpdateDialog;
        updater = startup->updater();
        widget.reset(startup);
    }
    // The package's limits with short times: its rate over 0.6 s after 0.3 s.
    DownloadLimits limits = DownloadLimits::package();
    // After 0.3 s of grace, a rate measured over a 0.6 s window decides; the dripping server fails
    // it within about a second.
    limits.graceMsecs = 300;
    limits.rateWindowMsecs = 600;
    updater->setPackageLimits(limits);
    // Ends the download after 20 s if neither limit has, so that a broken limit fails the row
    // instead of leaving it hanging.
    QTimer::singleShot(20000, updater, &VantoUpdater::abortDownload);
    download(widget.get());

    checkFailurePage(widget.get(), reason);
    if (dialog == QLatin1String("start-up dialog")) {
        // Its title bar's close button leaves the failure too.
        QTest::mouseClick(child<QToolButton>(widget.get(), "btnClose"), Qt::LeftButton);
        QVERIFY(!widget->isVisible());
    }
}

void TestUpdateDialogs::weeklyReminder_data()
{
    // The value stored as Update/byWeekCheck, that is the ticked reminder box.
    QTest::addColumn<bool>("weekly");
    QTest::addColumn<QString>("skipped");
    // The stored day the version was put off, in yyyy/MM/dd, or text in another form.
    QTest::addColumn<QString>("skippedOn");
    QTest::addColumn<QByteArray>("offered");
    QTest::addColumn<bool>("shown");

    // Days before Today, in the same yyyy/MM/dd form the dialog stores.
    auto daysAgo = [](int days) { return Today.addDays(-days).toString(QStringLiteral("yyyy/MM/dd")); };
    QTest::newRow("not weekly") << false << "1.0.1003.7" << daysAgo(1) << QByteArray("1.0.1003.7") << true;
    // Put off 6 or 7 days ago, the offer stays hidden; from 8 days it is shown again.
    QTest::newRow("put off 6 days ago") << true << "1.0.1003.7" << daysAgo(6) << QByteArray("1.0.1003.7") << false;
    QTest::newRow("put off 7 days ago") << true << "1.0.1003.7" << daysAgo(7) << QByteArray("1.0.1003.7") << false;
    QTest::newRow("put off 8 days ago") << true << "1.0.1003.7" << daysAgo(8) << QByteArray("1.0.1003.7") << true;
    // A missing or unreadable date does not hold back the offer.
    QTest::newRow("no date") << true << "1.0.1003.7" << "" << QByteArray("1.0.1003.7") << true;
    QTest::newRow("a date in another form") << true << "1.0.1003.7" << "14.03.2026" << QByteArray("1.0.1003.7") << true;
    // Numbers, not text: "1.0.1003.10" sorts before "1.0.1003.9" as text but is the newer version.
    QTest::newRow("newer by number, older as text") << true << "1.0.1003.9" << daysAgo(1) << QByteArray("1.0.1003.10")
                                                    << true;
    QTest::newRow("older by number, newer as text") << true << "1.0.1003.10" << daysAgo(1) << QByteArray("1.0.1003.9")
                                                    << false;
    // An offered version equal to the installed 1.0.1003.6 is never shown, even with no reminder
    // stored.
    QTest::newRow("nothing newer than the program") << false << "" << "" << QByteArray("1.0.1003.6") << false;
}

void TestUpdateDialogs::weeklyReminder()
{
    QFETCH(bool, weekly);
    QFETCH(QString, skipped);
    QFETCH(QString, skippedOn);
    QFETCH(QByteArray, offered);
    QFETCH(bool, shown);
    store(QStringLiteral("Update/byWeekCheck"), weekly);
    store(QStringLiteral("Update/Version"), skipped);
    store(QStringLiteral("Update/Time"), skippedOn);
    // The empty package reply and this 64-character checksum are never fetched, because this test
    // does not download.
    serve(offered, Reply(), QByteArray(64, 'a'));

    SwUpdateDialog dialog;
    dialog.setCurrentDate(Today);
    // CheckSWVersion() returns whether the dialog has an offer to show.
    QCOMPARE(dialog.CheckSWVersion(), shown);
    dialog.show();
    // The box reflects the stored setting whether or not an offer is shown.
    QCOMPARE(child<QCheckBox>(&dialog, "checkBox")->isChecked(), weekly);
    if (shown) {
        QCOMPARE(child<QLabel>(&dialog, "lbNewVersion")->text(), QString::fromLatin1(offered));
        QCOMPARE(child<QLabel>(&dialog, "lbCurrentVersion")->text(), QStringLiteral("1.0.1003.6"));
    }

    // A configuration that cannot be fetched shows nothing.
    m_server->route(ConfigPath, statusReply(404));
    QVERIFY(!dialog.CheckSWVersion());
}

void TestUpdateDialogs::closingStoresTheReminder_data()
{
    QTest::addColumn<QString>("how");
    QTest::addColumn<bool>("ticked");
    // Each way of saying no is tried with the box ticked; "close button" only with it ticked.
    QTest::newRow("No, ticked") << "no" << true;
    QTest::newRow("No, not ticked") << "no" << false;
    QTest::newRow("close button, ticked") << "close" << true;
    QTest::newRow("Escape, ticked") << "escape" << true;
    QTest::newRow("Escape, not ticked") << "escape" << false;
}

void TestUpdateDialogs::closingStoresTheReminder()
{
    QFETCH(QString, how);
    QFETCH(bool, ticked);
    // An older version put off long ago, so 1.0.1003.8 is offered and the stored values show
    // whether closing changed them.
    store(QStringLiteral("Update/Version"), QStringLiteral("1.0.1000.1"));
    store(QStringLiteral("Update/Time"), QStringLiteral("2020/01/01"));
    serve("1.0.1003.8", Reply(), QByteArray(64, 'a'));
    SwUpdateDialog dialog;
    dialog.setCurrentDate(Today);
    QSignalSpy closed(&dialog, &SwUpdateDialog::closeSWUpdate);
    QVERIFY(dialog.CheckSWVersion());
    dialog.show();
    // Ticked before closing; only the state of the box at the close counts.
    child<QCheckBox>(&dialog, "checkBox")->setChecked(ticked);

    if (how == QLatin1String("no"))
        QTest::mouseClick(child<QToolButton>(&dialog, "btnNo"), Qt::LeftButton);
    else if (how == QLatin1String("close"))
        QTest::mouseClick(child<QToolButton>(&dialog, "btnClose"), Qt::LeftButton);
    else
        QTest::keyClick(&dialog, Qt::Key_Escape);

    QCOMPARE(closed.count(), 1);
    QVERIFY(!dialog.isVisible());
    // Ticked stores the offered version and Today as yyyy/MM/dd; unticked leaves both as they
    // were.
    QCOMPARE(stored(QStringLiteral("Update/byWeekCheck")).toBool(), ticked);
    QCOMPARE(stored(QStringLiteral("Update/Version")).toString(),
             ticked ? QStringLiteral("1.0.1003.8") : QStringLiteral("1.0.1000.1"));
    QCOMPARE(stored(QStringLiteral("Update/Time")).toString(),
             ticked ? QStringLiteral("2026/03/15") : QStringLiteral("2020/01/01"));
}

void TestUpdateDialogs::updateCheckShowsTheOffer_data()
{
    // "local" uses the test server; any other value becomes the update server base, an empty one
    // included.
    QTest::addColumn<QString>("server");
    QTest::addColumn<int>("configStatus");
    QTest::addColumn<QByteArray>("offered");
    QTest::addColumn<bool>("offer");
    QTest::addColumn<QString>("answer");
    const QString upToDate = QStringLiteral("Your software is up to date.");
    const QString notMade = QStringLiteral("The update check could not be made.");
    // 1.0.1003.10 is newer than 1.0.1003.6 only when compared number by number.
    QTest::newRow("newer version") << "local" << 200 << QByteArray("1.0.1003.10") << true << "";
    QTest::newRow("up to date") << "local" << 200 << QByteArray("1.0.1003.6") << false << upToDate;
    // A check that failed is never shown as up to date.
    QTest::newRow("configuration not fetched") << "local" << 500 << QByteArray("1.0.1003.10") << false << notMade;
    // A loopback address where the test expects no answer, so the check cannot be made; the trap
    // is not used for 127.* hosts.
    QTest::newRow("no answer at all") << "http://127.0.0.1:9/" << 200 << QByteArray() << false << notMade;
    // Nor is a build without a server; it never reaches the network either.
    QTest::newRow("no server in the build") << "" << 200 << QByteArray() << false << notMade;
    QTest::newRow("a reserved name") << "http://update.qorv.example/" << 200 << QByteArray() << false << notMade;
    QTest::newRow("a reserved example site") << "https://updates.example.com/" << 200 << QByteArray() << false
                                             << notMade;
}

void TestUpdateDialogs::updateCheckShowsTheOffer()
{
    QFETCH(QString, server);
    QFETCH(int, configStatus);
    QFETCH(QByteArray, offered);
    QFETCH(bool, offer);
    QFETCH(QString, answer);
    const QString notMade = QStringLiteral("The update check could not be made.");
    // Routed even for rows pointed elsewhere; those rows must not reach this server.
    serve(offered, Reply(), QByteArray(64, 'a'));
    if (configStatus != 200)
        m_server->route(ConfigPath, statusReply(configStatus));
    std::unique_ptr<NetworkTrap> trap;
    if (server != QLatin1String("local")) {
        VantoUpdater::setUpdateServerBase(QUrl(server));
        // For hosts outside loopback, including an empty one, every connection is caught, so the
        // test can show that none was even tried.
        if (!QUrl(server).host().startsWith(QLatin1String("127.")))
            trap = std::make_unique<NetworkTrap>();
        QVERIFY(!trap || trap->isListening());
    }
    UpgradeDialog page;
    page.Init();
    QCOMPARE(child<QLabel>(&page, "SW_Version")->text(), QStringLiteral("1.0.1003.6"));
    page.show();
    QTest::mouseClick(child<QToolButton>(&page, "btnCheckSw"), Qt::LeftButton);
    if (trap)
        QCOMPARE(trap->connections(), 0);

    // Whatever the answer, the check moves to page 1, the offer page.
    QCOMPARE(child<QStackedWidget>(&page, "stackedWidget")->currentIndex(), 1);
    QCOMPARE(child<QLabel>(&page, "label_7")->text(), QStringLiteral("Software Update"));
    // These widgets make up an offer; all of them are shown only with one.
    for (const char *name : {"lbTiltle", "lbVersion", "btnYes", "btnNo", "label_9"})
        QCOMPARE(child<QWidget>(&page, name)->isVisible(), offer);
    // label_5 and btnBack carry the answer when there is no offer.
    QCOMPARE(child<QWidget>(&page, "label_5")->isVisible(), !offer);
    QCOMPARE(child<QWidget>(&page, "btnBack")->isVisible(), !offer);
    // A check that could not be made offers no version to be put off.
    for (const char *name : {"checkBox", "label_2"})
        QCOMPARE(child<QWidget>(&page, name)->isVisible(), answer != notMade);
    QCOMPARE(child<QLabel>(&page, "lbNewVersion")->text(), offer ? QString::fromLatin1(offered) : QString());
    QCOMPARE(child<QLabel>(&page, "lbCurrentVersion")->text(), offer ? QStringLiteral("1.0.1003.6") : QString());
    if (!offer)
        QCOMPARE(child<QLabel>(&page, "label_5")->text(), answer);

    // No on an offer, or Back on an answer, returns to page 0.
    QTest::mouseClick(child<QToolButton>(&page, offer ? "btnNo" : "btnBack"), Qt::LeftButton);
    QCOMPARE(child<QStackedWidget>(&page, "stackedWidget")->currentIndex(), 0);
}

void TestUpdateDialogs::aLanguageChangeSetsEveryText_data()
{
    QTest::addColumn<QString>("state");
    // Texts of the catalogue, by object, in the language the page was given.
    QTest::addColumn<TextMap>("texts");
    // Texts that are no texts of the catalogue, which the change leaves as they were.
    QTest::addColumn<TextMap>("values");

    // The installed version number, the one text every state keeps as it was.
    const TextMap versions{{"SW_Version", "1.0.1003.6"}};
    QTest::newRow("offer") << "offer"
                           << TextMap{{"label_7", "Software Update"},
                                      {"lbTiltle", "New software version is available"},
                                      {"lbVersion", "Current software version:"},
                                      {"label_9", "Want to update now?"},
                                      {"label_2", "Do not remind me this version in this week."},
                                      {"btnYes", "Yes"},
                                      {"btnNo", "No"},
                                      {"label", "Sofware version number:"},
                                      {"btnCheckSw", "Update Check"}}
                           << TextMap{{"SW_Version", "1.0.1003.6"},
                                      {"lbNewVersion", "1.0.1003.7"},
                                      {"lbCurrentVersion", "1.0.1003.6"}};
    QTest::newRow("up to date") << "up to date"
                                << TextMap{{"label_7", "Software Update"},
                                           {"label_5", "Your software is up to date."},
                                           {"btnBack", "Back"}}
                                << versions;
    QTest::newRow("check not made") << "check not made"
                                    << TextMap{{"label_5", "The update check could not be made."}} << versions;
    QTest::newRow("firmware up to date") << "firmware up to date"
                                         << TextMap{{"label_7", "Firmware Upgrade"},
                                                    {"lbTiltle", "New firmware version is available"},
                                                    {"label_5", "Your firmware is up to date."}}
                                         << versions;
    // A 404 for the package gives this failure reason.
    QTest::newRow("download failed") << "download failed"
                                     << TextMap{{"label_8", "Software Update"},
                                                {"label_12", "Fail to update!"},
                                                {"lbFailReason", "The update server did not provide the package."},
                                                {"btnCancel", "re-update"}}
                                     << versions;
    // The free space probe reports -1 KiB, so the download cannot fit; labelTitle and labelMessage
    // are looked up in the notification when the page has no such object.
    QTest::newRow("disk full") << "disk full"
                               << TextMap{{"label_12", "Fail to update!"},
                                          {"lbFailReason", "Not enough free disk space for the package."},
                                          {"btnCancel", "re-update"},
                                          {"labelTitle", "Update failed"}}
                               << versions;
    // The waits.zip script keeps the installer running until the marker file exists, so the texts
    // of a running install can be read.
    QTest::newRow("installing") << "installing" << TextMap{{"label_12", "Installing... please wait"}} << versions;
}

// After a language change every text the page shows comes from the catalogue again, as the page's
// state has it, never the form's design texts; version numbers stay.
void TestUpdateDialogs::aLanguageChangeSetsEveryText()
{
    QFETCH(QString, state);
    QFETCH(TextMap, texts);
    QFETCH(TextMap, values);
    // Each state is reached through the server's answer: a failing configuration, nothing newer, a
    // 404 package, or a package that installs or waits.
    if (state == QLatin1String("check not made"))
        m_server->route(ConfigPath, statusReply(500));
    else if (state.endsWith(QLatin1String("up to date")))
        serve("1.0.1003.6", Reply(), QByteArray(64, 'a'));
    else
        servePackage(state == QLatin1String("installing") ? QStringLiteral("waits.zip") : QStringLiteral("installs.zip"),
                     state == QLatin1String("download failed") ? 404 : 200);

    UpgradeDialog page;
    // No delay for "installing", so the install starts at once; the other download states keep it
    // pending for a minute, which this test never reaches.
    page.setInstallDelay(state == QLatin1String("installing") ? 0 : 60000);
    if (state == QLatin1String("disk full"))
        page.setFreeSpaceProbe([](const QString &) { return qint64(-1); });
    page.show();
    if (state == QLatin1String("firmware up to date")) {
        page.Init();
        // The firmware check is called directly; the test expects it to relabel the same pages for
        // firmware.
        page.firmWareUpgradeCheck();
    } else if (state == QLatin1String("offer") || state.contains(QLatin1String("up to date"))
               || state == QLatin1String("check not made")) {
        page.Init();
        QTest::mouseClick(child<QToolButton>(&page, "btnCheckSw"), Qt::LeftButton);
    } else {
        download(&page);
    }
    if (state == QLatin1String("installing"))
        QTRY_VERIFY_WITH_TIMEOUT(page.installer()->isRunning(), 20000);

    MarkingTranslator translator;
    // The translator is installed only for updateString() and removed at once, so no other text in
    // the run is marked.
    QVERIFY(QCoreApplication::installTranslator(&translator));
    page.updateString();
    QCoreApplication::removeTranslator(&translator);

    // Only labels and buttons are compared; any other widget counts as having no text.
    auto textOf = [](QObject *object) {
        if (auto *label = qobject_cast<QLabel *>(object))
            return label->text();
        if (auto *button = qobject_cast<QAbstractButton *>(object))
            return button->text();
        return QString();
    };
    auto shown = [&](const QString &name) {
        QObject *object = child<QStackedWidget>(&page, "stackedWidget")->findChild<QObject *>(name);
        // Objects outside the stacked widget are looked up in the page's notification dialog,
        // which holds the disk-full texts.
        return textOf(object ? object : child<QObject>(page.notification(), qPrintable(name)));
    };
    for (auto text = texts.cbegin(); text != texts.cend(); ++text)
        QCOMPARE(shown(text.key()), QStringLiteral("de:") + text.value());
    for (auto value = values.cbegin(); value != values.cend(); ++value)
        QCOMPARE(shown(value.key()), value.value());
    // No text of any page is left in the form's design language; only version numbers are no texts.
    const QStringList numbers{"SW_Version", "lbNewVersion", "lbCurrentVersion", "lbVersion_2"};
    QStringList untranslated;
    // Every widget in the page's own window is checked, and those in other windows, such as the
    // notification, are skipped; "..." is a tool button's default text and is not a text of the
    // catalogue.
    for (QWidget *widget : page.findChildren<QWidget *>()) {
        const QString text = textOf(widget);
        if (widget->window() == &page && !text.isEmpty() && text != QLatin1String("...")
            && !text.startsWith(QLatin1String("de:")) && !numbers.contains(widget->objectName()))
            untranslated << widget->objectName() + QStringLiteral(": ") + text;
    }
    // The failure message lists each untranslated widget as "name: text".
    QVERIFY2(untranslated.isEmpty(), qPrintable(untranslated.join(QStringLiteral(", "))));
    if (state == QLatin1String("disk full"))
        QVERIFY(shown(QStringLiteral("labelMessage"))
                    .contains(QStringLiteral("de:Destination disk drive is full. Please free up sufficient space on "
                                             "the disk drive.")));

    // Creating the marker ends the waits.zip script; the test waits for the installer so that no
    // running install outlives the page.
    if (state == QLatin1String("installing")) {
        QFile go(m_marker);
        QVERIFY(go.open(QIODevice::WriteOnly));
        go.close();
        QTRY_VERIFY_WITH_TIMEOUT(!page.installer()->isRunning(), 20000);
    }
}

void TestUpdateDialogs::packageMustFitOnTheDownloadVolume_data()
{
    // Free space beyond the package, in KiB, that the probe reports.
    QTest::addColumn<qint64>("spareKiB");
    QTest::addColumn<bool>("fits");
    QTest::newRow("exactly the package") << qint64(0) << true;
    QTest::newRow("one KiB short") << qint64(-1) << false;
}

void TestUpdateDialogs::packageMustFitOnTheDownloadVolume()
{
    QFETCH(qint64, spareKiB);
    QFETCH(bool, fits);
    Reply package;
    package.body = QByteArray(300 * 1024 + 100, 'z');
    serve("1.0.1003.7", package, sha256(package.body));
    const qint64 packageKiB = package.body.size() / 1024;

    UpgradeDialog page;
    page.setInstallDelay(60000);
    QStringList measured;
    // Records each path the page measures and reports the package size plus the row's spare.
    page.setFreeSpaceProbe([&](const QString &path) {
        measured.append(path);
        return packageKiB + spareKiB;
    });
    page.show();
    download(&page);

    QVERIFY(!measured.isEmpty());
    // The first measurement is of the updater's download folder.
    QCOMPARE(measured.first(), page.updater()->downloadFolder());
    QCOMPARE(page.isInstallPending(), fits);
    // Only a package that does not fit shows the notification.
    QCOMPARE(page.notification()->isVisible(), !fits);
    if (fits)
        return;
    checkFailurePage(&page, QStringLiteral("Not enough free disk space for the package."));
    QCOMPARE(child<QLabel>(page.notification(), "labelTitle")->text(), QStringLiteral("Update failed"));
    QVERIFY(child<QLabel>(page.notification(), "labelMessage")->text().contains(
        QStringLiteral("Destination disk drive is full. Please free up sufficient space on the disk drive.")));
    page.notification()->close();

    // "re-update" leads back to the offer; Yes starts again with the texts reset.
    QTest::mouseClick(child<QToolButton>(&page, "btnCancel"), Qt::LeftButton);
    QCOMPARE(child<QStackedWidget>(&page, "stackedWidget")->currentIndex(), 1);
    // A probe reporting 2^40 KiB free, so the second try fits.
    page.setFreeSpaceProbe([](const QString &) { return qint64(1) << 40; });
    QTest::mouseClick(child<QToolButton>(&page, "btnYes"), Qt::LeftButton);
    // The retry restores the download page as it was before: Cancel, a visible bar and no reason.
    QCOMPARE(child<QToolButton>(&page, "btnCancel")->text(), QStringLiteral("Cancel"));
    QVERIFY(child<QProgressBar>(&page, "progressBar")->isVisible());
    QVERIFY(child<QLabel>(&page, "lbFailReason")->isHidden());
    QVERIFY(page.isInstallPending());
}

void TestUpdateDialogs::tickingTheBoxRemembersTheOfferedVersion_data()
{
    QTest::addColumn<QByteArray>("offered");
    QTest::addColumn<QString>("remembered");
    QTest::newRow("newer version offered") << QByteArray("1.0.1004.0") << "1.0.1004.0";
    // Nothing newer is offered, so the stored Update/Version keeps the value "kept" stored above.
    QTest::newRow("nothing newer") << QByteArray("1.0.1003.6") << "kept";
}

void TestUpdateDialogs::tickingTheBoxRemembersTheOfferedVersion()
{
    QFETCH(QByteArray, offered);
    QFETCH(QString, remembered);
    store(QStringLiteral("Update/Version"), QStringLiteral("kept"));
    serve(offered, Reply(), QByteArray(64, 'a'));
    UpgradeDialog page;
    page.setCurrentDate(Today);
    // Init() makes the one request of this test; the box's effects below must not fetch again.
    page.Init();
    auto *box = child<QCheckBox>(&page, "checkBox");
    // Ticking stores at once, without a close: the weekly flag, Today, and the offered version if
    // it is newer.
    box->setChecked(true);
    QCOMPARE(m_server->requestCount(), 1);
    QCOMPARE(stored(QStringLiteral("Update/byWeekCheck")).toBool(), true);
    QCOMPARE(stored(QStringLiteral("Update/Time")).toString(), QStringLiteral("2026/03/15"));
    QCOMPARE(stored(QStringLiteral("Update/Version")).toString(), remembered);

    // Unticking clears only the weekly flag; the stored version stays.
    box->setChecked(false);
    QCOMPARE(m_server->requestCount(), 1);
    QCOMPARE(stored(QStringLiteral("Update/byWeekCheck")).toBool(), false);
    QCOMPARE(stored(QStringLiteral("Update/Version")).toString(), remembered);
}

// Sizes beyond what an int holds, and a server that names no size, still give a sensible bar.
void TestUpdateDialogs::progressCountsLargeAndUnknownSizes()
{
    Reply slow;
    // 20000 bytes sent in 1000-byte pieces 40 ms apart, so the download lasts about 0.8 s and
    // reports its progress more than once.
    slow.body = QByteArray(20000, 's');
    slow.pieceBytes = 1000;
    slow.pieceDelayMsecs = 40;
    serve("1.0.1003.7", slow, sha256(slow.body));
    SwUpdateDialog dialog;
    // The install stays pending for a minute, so only the download is observed.
    dialog.setInstallDelay(60000);
    QPair<int, int> large;
    QPair<int, int> unknown;
    QVERIFY(dialog.CheckSWVersion());
    dialog.show();
    auto *bar = child<QProgressBar>(&dialog, "progressBar");
    // Told while the package comes: on its first report, when the rest of it is still to come.
    bool told = false;
    // Connected to the updater's own progress signal, the one the dialog's bar follows.
    connect(dialog.updater(), &VantoUpdater::dataReadProgress, &dialog, [&] {
        // The signals emitted below re-enter this handler; the flag makes it act only on the first
        // report.
        if (told)
            return;
        told = true;
        // 3 GiB of 4 GiB does not fit an int; the bar is expected to show 750 of 1000, the same
        // three quarters on a scale of 1000.
        emit dialog.updater()->dataReadProgress(qint64(3) << 30, qint64(4) << 30);
        large = {bar->value(), bar->maximum()};
        // A total of -1 means the server named no size; a range of 0 to 0 gives QProgressBar's
        // busy indicator.
        emit dialog.updater()->dataReadProgress(1000, -1);
        unknown = {bar->minimum(), bar->maximum()};
    });
    QTest::mouseClick(child<QToolButton>(&dialog, "btnYes"), Qt::LeftButton);
    QVERIFY(told);
    QCOMPARE(large, qMakePair(750, 1000));
    QCOMPARE(unknown, qMakePair(0, 0));
    // The real reports that follow set the bar again, and at the end it stands full.
    QCOMPARE(bar->value(), bar->maximum());
    QVERIFY(dialog.isInstallPending());
}

// An install that never ends would keep the settings dialog from ever closing.
void TestUpdateDialogs::failedInstallIsLoggedLineByLine_data()
{
    QTest::addColumn<QByteArray>("archive");
    QTest::addColumn<QByteArray>("said");
    QTest::addColumn<QByteArray>("lastLine");
    QTest::addColumn<int>("lines");

    // 50 echoed lines plus a final line without a newline make 51; only the last 20 are expected
    // in the log.
    QTest::newRow("a script that prints and fails")
            << m_packages.value(QStringLiteral("noisy.zip"))
            << QByteArray("Update install failed: install.sh ended with status 3; the last 20 of its 51 lines follow.")
            << QByteArray("install.sh: ?[31mred?[0m 0000") << 20;
    // Bytes that are no zip archive make the unzip step fail; the count of its lines is not fixed,
    // so -1 asks only for at least 2.
    QTest::newRow("an archive unzip cannot read") << QByteArray("no zip at all, only words")
                                                  << QByteArray("Update install failed: unzip ended with status 9")
                                                  << QByteArray("unzip: ") << -1;
}

// A failed step is told readably and within bounds: its last lines, a record each, cut to their
// bound, with no control character reaching the log or a terminal.
void TestUpdateDialogs::failedInstallIsLoggedLineByLine()
{
    QFETCH(QByteArray, archive);
    QFETCH(QByteArray, said);
    QFETCH(QByteArray, lastLine);
    QFETCH(int, lines);

    // The installer is given this folder and the archive's name within it.
    const QString folder = m_folder.filePath(QStringLiteral("noisy"));
    QVERIFY(QDir().mkpath(folder));
    QFile file(folder + QStringLiteral("/LinuxUpdater.zip"));
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(archive);
    file.close();

    CapturedLog log;
    // Only records of warning level and above are captured.
    const LogCapture capture(log, Journix::Warning);
    QVERIFY(capture.started());
    UpdateInstaller installer;
    QSignalSpy ended(&installer, &UpdateInstaller::finished);
    QVERIFY(installer.start(folder, QStringLiteral("LinuxUpdater.zip")));
    QVERIFY(ended.wait(30000));
    QCOMPARE(ended.first().first().toBool(), false);

    const QList<QByteArray> records = log.lines();
    // Exactly one summary record; if it fails, the first captured record is shown.
    QVERIFY2(log.count(said) == 1, log.lines().value(0).constData());
    // The step's name up to the colon, "install.sh:" or "unzip:".
    const QByteArray step = lastLine.left(lastLine.indexOf(':') + 1);
    // Counts records with ": <step>: ", one per line of the step's output.
    const int stepLines = log.count(": " + step + ' ');
    if (lines >= 0)
        QCOMPARE(stepLines, lines);
    else
        QVERIFY2(stepLines >= 2, qPrintable(QString::number(stepLines)));
    QVERIFY2(records.last().contains(lastLine), records.last().constData());
    for (const QByteArray &record : records) {
        // No escape character may reach the log, and no record may run much past
        // OutputTail::MaxLineBytes.
        QVERIFY(!record.contains('\x1b'));
        QVERIFY(record.size() <= OutputTail::MaxLineBytes + 100);
    }
}

void TestUpdateDialogs::installerGivesUpOnAHungScript()
{
    const QString folder = m_folder.filePath(QStringLiteral("hung"));
    // The same archive in a second folder beside the install folder, reachable only through "..".
    for (const QString &where : {folder, m_folder.filePath(QStringLiteral("other"))}) {
        QVERIFY(QDir().mkpath(where));
        QFile archive(where + QStringLiteral("/LinuxUpdater.zip"));
        QVERIFY(archive.open(QIODevice::WriteOnly));
        archive.write(m_packages.value(QStringLiteral("hangs.zip")));
    }

    // Only the script's own limit can end it in time: unpacking may take longer than the whole wait.
    UpdateInstaller installer;
    // A two-minute first limit and a short second one; the test expects the second to end the
    // sleeping script well within its 40 s wait.
    installer.setTimeLimits(120000, 300);
    QSignalSpy finished(&installer, &UpdateInstaller::finished);
    // A name that leads out of the folder, or to no file, is refused without starting.
    QVERIFY(!installer.start(folder, QStringLiteral("../other/LinuxUpdater.zip")));
    QVERIFY(!installer.start(folder, QStringLiteral("missing.zip")));
    QVERIFY(installer.start(folder, QStringLiteral("LinuxUpdater.zip")));
    QVERIFY(installer.isRunning());
    // A second start while one is running is refused.
    QVERIFY(!installer.start(folder, QStringLiteral("LinuxUpdater.zip")));
    // The script sleeps a minute; only its limit ends it within the wait.
    QVERIFY(finished.wait(40000));
    // A script ended by the limit counts as a failed install.
    QCOMPARE(finished.first().first().toBool(), false);
    QVERIFY(!installer.isRunning());
}

void TestUpdateDialogs::reUpdateAsksTheServerAgain_data()
{
    QTest::addColumn<QString>("dialog");
    // What the server says when asked again: "corrected" offers a newer version whose checksum now
    // matches the package, "up to date" offers nothing newer, "no answer" fails the configuration.
    QTest::addColumn<QString>("server");
    // What the start-up dialog says under "Fail to update!", the update page on its offer page.
    QTest::addColumn<QString>("answer");

    // Each server answer is tried on both dialogs.
    for (const char *dialog : {"start-up dialog", "update page"}) {
        const QString name = QString::fromLatin1(dialog);
        const bool page = name == QLatin1String("update page");
        auto row = [&](const char *server) -> QTestData & {
            return QTest::newRow(qPrintable(name + QStringLiteral(": ") + QLatin1String(server)));
        };
        row("corrected") << name << "corrected" << "";
        // The two dialogs tell a withdrawn offer differently: the update page with its usual
        // answer, the start-up dialog with a failure reason.
        const char *upToDate = page ? "Your software is up to date."
                                    : "The update server no longer offers a newer version.";
        row("up to date") << name << "up to date" << upToDate;
        row("no answer") << name << "no answer" << "The update check could not be made.";
    }
}

// The first download is refused: update.cfg names a checksum the package does not have. "re-update"
// asks the server again rather than going back to the offer read before, so a package the server has
// corrected meanwhile is downloaded and installed, and an offer it withdrew, or a check that fails, is
// told.
void TestUpdateDialogs::reUpdateAsksTheServerAgain()
{
    QFETCH(QString, dialog);
    QFETCH(QString, server);
    QFETCH(QString, answer);
    // The package is served with a wrong checksum, so the first download is refused.
    servePackage(QStringLiteral("installs.zip"), 200, false);

    std::unique_ptr<QDialog> widget;
    if (dialog == QLatin1String("update page")) {
        auto *page = new UpgradeDialog;
        page->setInstallDelay(50);
        widget.reset(page);
    } else {
        auto *startup = new SwUpdateDialog;
        startup->setInstallDelay(50);
        widget.reset(startup);
    }
    QSignalSpy closeSystem(widget.get(), SIGNAL(closeSystem()));
    download(widget.get());
    checkFailurePage(widget.get(), QStringLiteral("The downloaded package is damaged: its checksum does not match."));
    // The count after the failed download; each later request is counted from here.
    const int requests = m_server->requestCount();

    // The new configuration offers 1.0.1003.8 with the checksum of the same package, so this time
    // the download verifies.
    if (server == QLatin1String("corrected")) {
        Reply package;
        package.body = m_packages.value(QStringLiteral("installs.zip"));
        serve("1.0.1003.8", package, sha256(package.body));
    } else if (server == QLatin1String("up to date")) {
        serve("1.0.1003.6", Reply(), QByteArray(64, 'a'));
    } else {
        m_server->route(ConfigPath, statusReply(500));
    }
    QTest::mouseClick(child<QToolButton>(widget.get(), "btnCancel"), Qt::LeftButton);
    // One click makes exactly one new request, for update.cfg, and leaves the button enabled once
    // it has answered.
    QCOMPARE(m_server->requestCount(), requests + 1);
    QCOMPARE(m_server->requests().last().path, ConfigPath);
    QVERIFY(child<QToolButton>(widget.get(), "btnCancel")->isEnabled());

    if (server != QLatin1String("corrected")) {
        // The start-up dialog stays on its failure page and shows the answer as the new reason.
        if (!qobject_cast<UpgradeDialog *>(widget.get())) {
            checkFailurePage(widget.get(), answer);
            return;
        }
        QCOMPARE(currentPage(widget.get()), QStringLiteral("UpdateInfoPage"));
        QCOMPARE(child<QLabel>(widget.get(), "label_5")->text(), answer);
        // No offer is left, so Yes is hidden.
        QVERIFY(!child<QToolButton>(widget.get(), "btnYes")->isVisibleTo(widget.get()));
        return;
    }
    QCOMPARE(currentPage(widget.get()), QStringLiteral("UpdateInfoPage"));
    QCOMPARE(child<QLabel>(widget.get(), "lbNewVersion")->text(), QStringLiteral("1.0.1003.8"));
    auto *yes = child<QToolButton>(widget.get(), "btnYes");
    QVERIFY(yes->isVisibleTo(widget.get()) && yes->isEnabled());
    QTest::mouseClick(yes, Qt::LeftButton);

    // The package once more, and the download page as it was before the failure.
    QCOMPARE(m_server->requestCount(), requests + 2);
    QCOMPARE(m_server->requests().last().path, PackagePath);
    QCOMPARE(currentPage(widget.get()), QStringLiteral("DownloadPage"));
    QCOMPARE(child<QToolButton>(widget.get(), "btnCancel")->text(), QStringLiteral("Cancel"));
    QVERIFY(child<QLabel>(widget.get(), "lbFailReason")->isHidden());
    QVERIFY(!child<QProgressBar>(widget.get(), "progressBar")->isHidden());
    // The corrected package installs and closes the program, leaving its mark.
    QTRY_COMPARE_WITH_TIMEOUT(closeSystem.count(), 1, 20000);
    QVERIFY(QFile::exists(m_marker));
}

void TestUpdateDialogs::closingWhileAskingAgainEndsTheCheck_data()
{
    QTest::addColumn<QString>("dialog");
    QTest::newRow("start-up dialog") << "start-up dialog";
    QTest::newRow("update page") << "update page";
}

// While a dialog asks the server again its button does nothing more, and closing it ends the check at
// once; the start-up dialog stays closed, and the answer that never came changes nothing in it.
void TestUpdateDialogs::closingWhileAskingAgainEndsTheCheck()
{
    QFETCH(QString, dialog);
    // A 404 for the package ends the first download on the failure page.
    servePackage(QStringLiteral("installs.zip"), 404);
    std::unique_ptr<QDialog> widget;
    std::unique_ptr<QSignalSpy> closed;
    // The start-up dialog's close button; the update page uses btnClose3, set below.
    const char *close = "btnClose";
    if (dialog == QLatin1String("update page")) {
        auto *page = new UpgradeDialog;
        // As the general settings dialog does when the page asks to close.
        connect(page, &UpgradeDialog::closeSettings, page, &UpgradeDialog::cancelUpgrade);
        close = "btnClose3";
        widget.reset(page);
    } else {
        auto *startup = new SwUpdateDialog;
        // Only the start-up dialog has closeSWUpdate; the update page's row ends after the check
        // has been shown to end.
        closed = std::make_unique<QSignalSpy>(startup, &SwUpdateDialog::closeSWUpdate);
        widget.reset(startup);
    }
    download(widget.get());
    const QString reason = QStringLiteral("The update server did not provide the package.");
    checkFailurePage(widget.get(), reason);

    Reply silent;
    // The configuration answer comes only after two minutes, so the check is still waiting when
    // the dialog is closed.
    silent.delayMsecs = 120000;
    m_server->route(ConfigPath, silent);
    auto *again = child<QToolButton>(widget.get(), "btnCancel");
    bool enabledMeanwhile = true;
    bool endedByTheClose = false;
    // From the check's own wait, not from inside the server's reading of the request.
    connect(m_server.get(), &ScriptedHttpServer::requestReceived, widget.get(), [&] {
        // A zero timer runs these steps from the event loop the check waits in, after the server
        // has handled the request.
        QTimer::singleShot(0, widget.get(), [&] {
            // Read while the check is waiting: the re-update button must be disabled then.
            enabledMeanwhile = again->isEnabled();
            QTest::mouseClick(child<QToolButton>(widget.get(), close), Qt::LeftButton);
            // Still inside the check: the close has dropped its connection, long before any limit of
            // its own.
            endedByTheClose = QTest::qWaitFor([&] { return m_server->openConnections() == 0; }, 5000);
        });
    });
    // The click returns once the check is over; the queued steps have run within it.
    QTest::mouseClick(again, Qt::LeftButton);
    QVERIFY(!enabledMeanwhile);
    QCOMPARE(m_server->requests().last().path, ConfigPath);
    QVERIFY(endedByTheClose);
    if (dialog == QLatin1String("update page"))
        return;
    QCOMPARE(closed->count(), 1);
    QVERIFY(!widget->isVisible());
    // The late answer never came, so the start-up dialog still shows the reason from before.
    QCOMPARE(child<QLabel>(widget.get(), "lbFailReason")->text(), reason);
}

void TestUpdateDialogs::forms()
{
    // The start-up dialog, made at every start, builds its form only when it is shown.
    SwUpdateDialog startup;
    // No stacked widget exists before show(); the form is made on demand.
    QVERIFY(!startup.findChild<QStackedWidget *>());
    startup.show();
    QCOMPARE(startup.size(), QSize(400, 293));
    QVERIFY(startup.windowFlags().testFlag(Qt::FramelessWindowHint));
    QVERIFY(startup.isModal());
    QCOMPARE(child<QLabel>(&startup, "selectLb")->text(), QStringLiteral("Software Update"));
    QCOMPARE(child<QLabel>(&startup, "label_2")->text(), QStringLiteral("Do not remind me this version in this week."));
    // Shown on its first page, with no text on the progress bar.
    QCOMPARE(child<QStackedWidget>(&startup, "stackedWidget")->currentIndex(), 0);
    QVERIFY(!child<QProgressBar>(&startup, "progressBar")->isTextVisible());
    // One close button, in the title bar, for both pages.
    QVERIFY(!startup.findChild<QToolButton *>(QStringLiteral("btnClose3")));
    // Its only close button is parented directly to the dialog, not to one of its pages.
    QCOMPARE(child<QToolButton>(&startup, "btnClose")->parentWidget(), &startup);

    UpgradeDialog page;
    // The update page builds its form at once; its stacked widget has three pages.
    QCOMPARE(page.size(), QSize(400, 365));
    QCOMPARE(child<QLabel>(&page, "label")->text(), QStringLiteral("Sofware version number:"));
    QCOMPARE(child<QToolButton>(&page, "btnCheckSw")->text(), QStringLiteral("Update Check"));
    QVERIFY(child<QToolButton>(&page, "btnBack")->isHidden());
    QCOMPARE(child<QStackedWidget>(&page, "stackedWidget")->count(), 3);
    // The close icon and the four states of the choice button must be in the resources at these
    // sizes.
    QCOMPARE(QPixmap(QStringLiteral(":/liveStream/resources/liveStream/close.png")).size(), QSize(22, 22));
    for (const char *state : {"normal", "hover", "pressed", "disabled"})
        QCOMPARE(QPixmap(QStringLiteral(":/otherSetting/resources/setting/btn_choose_%1.png").arg(QLatin1String(state)))
                     .size(),
                 QSize(75, 25));
}

// QTEST_MAIN creates the QApplication the dialogs need before the tests run.
QTEST_MAIN(TestUpdateDialogs)
#include "tst_dialogs_update.moc"
