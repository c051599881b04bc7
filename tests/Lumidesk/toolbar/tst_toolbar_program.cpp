#include "lockholder.h"
#include "phoneclient.h"
#include "scriptedhttpserver.h"
#include "writerprobe.h"

#include <QLocalServer>
#include <QLocalSocket>
#include <QRandomGenerator>
#include <QProcess>
#include <QSettings>
#include <QStandardPaths>
#include <QTcpSocket>
#include <QtTest>

#include <csignal>

#include <sys/socket.h>
#include <sys/un.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

const int WaitMs = 20000;

QString settingsFile()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation)
           + "/Lumidesk/Qorv/Tivlo/settings.ini";
}

// Reads the program's standard output until a line starting with prefix turns up. The test's own
// event loop runs meanwhile, so its servers answer the program.
QString waitForLine(QProcess &program, const QString &prefix)
{
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < WaitMs) {
        while (program.canReadLine()) {
            const QString line = QString::fromUtf8(program.readLine()).trimmed();
            if (line.startsWith(prefix))
                return line;
        }
        if (program.state() == QProcess::NotRunning)
            break;
        // Returns early or at the end of the time: the loop looks again either way.
        (void)QTest::qWaitFor([&program] { return program.canReadLine() || program.state() == QProcess::NotRunning; },
                              int(qMax<qint64>(1, WaitMs - clock.elapsed())));
    }
    // Said before the comparison fails, so that a run that went wrong shows how.
    if (program.state() == QProcess::NotRunning)
        qWarning("no \"%s\" line: the program ended (exit status %d, code %d)", qPrintable(prefix),
                 int(program.exitStatus()), program.exitCode());
    else
        qWarning("no \"%s\" line within %d ms", qPrintable(prefix), WaitMs);
    qWarning("its error output: %s", program.readAllStandardError().right(4000).constData());
    return QString();
}

QString logFolder()
{
    return QStandardPaths::standardLocations(QStandardPaths::DocumentsLocation).first() + "/Qorv/Log/Tivlo";
}

QByteArray logText()
{
    QByteArray all;
    for (const QString &name : QDir(logFolder()).entryList({"Lumidesk-*.log"}, QDir::Files, QDir::Name)) {
        QFile file(logFolder() + "/" + name);
        if (file.open(QIODevice::ReadOnly))
            all += file.readAll();
    }
    return all;
}

QByteArray fileBytes(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void writeLaterStart()
{
    QFile::remove(settingsFile());
    QSettings settings(settingsFile(), QSettings::IniFormat);
    settings.setValue("Guid/Enabled", 0);
    settings.setValue("POSITION/X", 1700);
    settings.setValue("POSITION/Y", 300);
}

// Whether something accepts connections on the program's local link socket.
bool linkAnswers()
{
    QLocalSocket socket;
    socket.connectToServer(QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation) + "/LumideskServer");
    return socket.waitForConnected(5000);
}

QString runtimePath(const QString &name)
{
    return QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation) + "/" + name;
}

// What a crash leaves: a socket file nobody listens on any more.
bool plantDeadSocket(const QString &path)
{
    const QByteArray native = QFile::encodeName(path);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    qstrncpy(address.sun_path, native.constData(), sizeof address.sun_path);
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    const bool bound = fd >= 0 && ::bind(fd, reinterpret_cast<const sockaddr *>(&address), sizeof address) == 0;
    if (fd >= 0)
        ::close(fd);
    return bound;
}

bool writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size();
}

// Nobody's: the user that owns no process of the test.
const uid_t OtherUser = 65534;

// Removes whatever a row planted in the link's places.
void clearLinkPlaces()
{
    for (const char *name : {"LumideskServer", "LumideskServer.start", "LumideskServer.lock"}) {
        const QString path = runtimePath(name);
        if (QFileInfo(path).isDir() && !QFileInfo(path).isSymLink())
            QDir(path).removeRecursively();
        else
            QFile::remove(path);
    }
}

} // namespace

// Runs the test build of the program on the test's own display, drives it through its test hook and
// checks what a user sees: the guide first, then the toolbar, and a clean exit when the toolbar is
// closed. The program users install has no such hook.
class TestProgram : public QObject
{
    Q_OBJECT

private slots:
    void firstStartThenClose();
    void laterStartSurvivesBrokenPipes();
    void installedProgramHasNoTestHook();
    void secondStartEndsBeforeAnyWindow();
    void secondStartWhileTheFirstStarts_data();
    void secondStartWhileTheFirstStarts();
    void secondStartBesideAStoppedFirst_data();
    void secondStartBesideAStoppedFirst();
    void endRequestFinishesTheRecording_data();
    void endRequestFinishesTheRecording();
    void settingsPipeIsNeverOpened();
    void silentUpdateServerHoldsNoWindowBack();
    void standInsOfEndedRunsGoAtTheNextStart();
    void startBesidePlantedLinkPlaces_data();
    void startBesidePlantedLinkPlaces();
    void userInfoPipeIsNeverOpened();
    void whatCannotBeKeptIsToldOnce_data();
    void whatCannotBeKeptIsToldOnce();
    void aPhoneInALoopCostsTheLogAFewLines_data();
    void aPhoneInALoopCostsTheLogAFewLines();

private:
    void start(QProcess &program, const QProcessEnvironment &extra = QProcessEnvironment());
    void closeAndExpectCleanEnd(QProcess &program);
    // The same, keeping what the program said on standard error for the caller.
    QByteArray closeAndTakeErrors(QProcess &program);
};

void TestProgram::start(QProcess &program, const QProcessEnvironment &extra)
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("LUMIDESK_SIMULATE", "1");
    environment.insert(extra);
    program.setProcessEnvironment(environment);
    program.setProcessChannelMode(QProcess::SeparateChannels);
    program.start(qEnvironmentVariable("LUMIDESK_PROGRAM"), QStringList());
    QVERIFY2(program.waitForStarted(), qPrintable(program.errorString()));
}

void TestProgram::firstStartThenClose()
{
    QProcess program;
    start(program);
    QCOMPARE(waitForLine(program, "shown "), QStringLiteral("shown NavigationDialog 950x674+485+203"));

    program.write("ok\n");
    QCOMPARE(waitForLine(program, "shown "), QStringLiteral("shown Lumidesk 488x55+716+1025"));

    program.write("close\n");
    QVERIFY(program.waitForFinished(WaitMs));
    QCOMPARE(program.exitStatus(), QProcess::NormalExit);
    QCOMPARE(program.exitCode(), 0);

    const QSettings settings(settingsFile(), QSettings::IniFormat);
    QCOMPARE(settings.value("Guid/Enabled").toInt(), 1);
    QCOMPARE(settings.value("POSITION/X").toInt(), 716);
    QCOMPARE(settings.value("POSITION/Y").toInt(), 1025);
    const QString logs = QStandardPaths::standardLocations(QStandardPaths::DocumentsLocation).first()
                         + "/Qorv/Log/Tivlo";
    QVERIFY(!QDir(logs).entryList({"Lumidesk-*-001.log"}, QDir::Files).isEmpty());
}

void TestProgram::laterStartSurvivesBrokenPipes()
{
    {
        QSettings settings(settingsFile(), QSettings::IniFormat);
        settings.setValue("Guid/Enabled", 0);
        settings.setValue("POSITION/X", 1700);
        settings.setValue("POSITION/Y", 300);
    }
    QProcess program;
    start(program);
    QCOMPARE(waitForLine(program, "shown "), QStringLiteral("shown Lumidesk 55x488+1865+300"));

    ::kill(pid_t(program.processId()), SIGPIPE);
    QCOMPARE(waitForLine(program, "Caught"), QStringLiteral("Caught SIGPIPE"));
    QCOMPARE(program.state(), QProcess::Running);

    program.write("close\n");
    QVERIFY(program.waitForFinished(WaitMs));
    QCOMPARE(program.exitCode(), 0);
}

void TestProgram::installedProgramHasNoTestHook()
{
    // A hook reading commands from standard input would be a door into every user's program; it
    // must not even be linked in (its class name is in the meta-object data of any build that has it).
    QFile program(qEnvironmentVariable("LUMIDESK_RELEASE_PROGRAM"));
    QVERIFY2(program.open(QIODevice::ReadOnly), qPrintable(program.fileName()));
    const QByteArray bytes = program.readAll();
    QVERIFY(bytes.contains("LumideskStartup"));
    QVERIFY(!bytes.contains("StartupTestHook"));
    QVERIFY(!bytes.contains("LUMIDESK_TEST_HOOK"));

    QFile host(qEnvironmentVariable("LUMIDESK_PROGRAM"));
    QVERIFY(host.open(QIODevice::ReadOnly));
    QVERIFY(host.readAll().contains("StartupTestHook"));
}

void TestProgram::closeAndExpectCleanEnd(QProcess &program)
{
    program.write("close\n");
    QVERIFY2(program.waitForFinished(WaitMs), program.readAllStandardError().right(4000).constData());
    QCOMPARE(program.exitStatus(), QProcess::NormalExit);
    QCOMPARE(program.exitCode(), 0);
}

QByteArray TestProgram::closeAndTakeErrors(QProcess &program)
{
    program.write("close\n");
    const bool ended = program.waitForFinished(WaitMs);
    const QByteArray errors = program.readAllStandardError();
    [&] {
        QVERIFY2(ended, errors.right(4000).constData());
        QCOMPARE(program.exitStatus(), QProcess::NormalExit);
        QCOMPARE(program.exitCode(), 0);
    }();
    return errors;
}

void TestProgram::secondStartEndsBeforeAnyWindow()
{
    writeLaterStart();
    QDir(logFolder()).removeRecursively();
    QProcess first;
    start(first);
    QCOMPARE(waitForLine(first, "shown "), QStringLiteral("shown Lumidesk 55x488+1865+300"));
    const QByteArray settings = fileBytes(settingsFile());
    QVERIFY(!settings.isEmpty());

    // The user has the Lumidesk they started: ending is no failure, and the reason goes to the
    // terminal, not into the running one's log.
    QProcess second;
    start(second);
    QVERIFY2(second.waitForFinished(WaitMs), "the second start did not end");
    QCOMPARE(second.exitStatus(), QProcess::NormalExit);
    QCOMPARE(second.exitCode(), 0);
    QCOMPARE(second.readAllStandardError(), QByteArray("Lumidesk is already running.\n"));
    // No window was ever mapped: the hook reports every one.
    QCOMPARE(second.readAllStandardOutput(), QByteArray());

    // The first one goes on as before: its link still answers, its settings are as they were, its log
    // holds one start, one phone server and no fight over the link.
    QCOMPARE(first.state(), QProcess::Running);
    QVERIFY(linkAnswers());
    QCOMPARE(fileBytes(settingsFile()), settings);
    const QByteArray log = logText();
    QCOMPARE(log.count("Lumidesk starts"), 1);
    QCOMPARE(log.count("Remote-control server listening"), 1);
    QVERIFY(!log.contains("Unable to start the server"));

    closeAndExpectCleanEnd(first);
    // Once it has gone, the next start is the Lumidesk again.
    QProcess next;
    start(next);
    QCOMPARE(waitForLine(next, "shown "), QStringLiteral("shown Lumidesk 55x488+1865+300"));
    closeAndExpectCleanEnd(next);
}

// A start held after its look for a running one, before its toolbar and its link server: a second
// start now finds no socket to answer. It waits for the first to answer, or to end; a first that does
// neither is named, and the second ends with a failure, never with "already running".
void TestProgram::secondStartWhileTheFirstStarts_data()
{
    QTest::addColumn<QString>("first");
    QTest::newRow("the first goes on") << "go";
    QTest::newRow("the first stays where it is") << "stay";
    QTest::newRow("the first is killed") << "kill";
    // Any program may listen on the socket while the start that holds the lock has not taken it yet.
    QTest::newRow("another program serves the socket meanwhile") << "foreign server";
}

void TestProgram::secondStartWhileTheFirstStarts()
{
    QFETCH(QString, first);
    writeLaterStart();
    QProcessEnvironment hold;
    hold.insert("LUMIDESK_TEST_HOLD_START", "1");
    QProcess held;
    start(held, hold);
    QCOMPARE(waitForLine(held, "holding"), QStringLiteral("holding"));

    QLocalServer foreign;
    if (first == "foreign server")
        QVERIFY(foreign.listen(runtimePath("LumideskServer")));
    QProcess second;
    start(second);
    if (first == "go")
        QVERIFY(held.write("go\n") == 3 && held.waitForBytesWritten(WaitMs));
    else if (first == "kill")
        ::kill(pid_t(held.processId()), SIGKILL);

    if (first == "kill") {
        // The lock is free again: this start is the Lumidesk now.
        QCOMPARE(waitForLine(second, "shown "), QStringLiteral("shown Lumidesk 55x488+1865+300"));
        QVERIFY(linkAnswers());
        closeAndExpectCleanEnd(second);
        QVERIFY(held.state() == QProcess::NotRunning || held.waitForFinished(WaitMs));
        return;
    }
    QVERIFY2(second.waitForFinished(WaitMs), "the second start did not end");
    QCOMPARE(second.exitStatus(), QProcess::NormalExit);
    QCOMPARE(second.readAllStandardOutput(), QByteArray());
    if (first == "go") {
        QCOMPARE(second.readAllStandardError(), QByteArray("Lumidesk is already running.\n"));
        QCOMPARE(second.exitCode(), 0);
    } else if (first == "foreign server") {
        QCOMPARE(second.exitCode(), 1);
        const QString errors = QString::fromUtf8(second.readAllStandardError());
        QVERIFY2(errors.startsWith(QStringLiteral("Lumidesk cannot start: %1 is served by process %2 (")
                                       .arg(runtimePath("LumideskServer"))
                                       .arg(QCoreApplication::applicationPid())),
                 qPrintable(errors));
        QVERIFY2(errors.endsWith(", not by the Lumidesk that holds the start lock " + runtimePath("LumideskServer.start")
                                 + ".\n"),
                 qPrintable(errors));
        // With the socket free again, the held start goes on as the Lumidesk.
        foreign.close();
        held.write("go\n");
    } else {
        QCOMPARE(second.exitCode(), 1);
        QCOMPARE(QString::fromUtf8(second.readAllStandardError()),
                 QStringLiteral("Lumidesk cannot start: another start of Lumidesk (process %1) holds the start lock %2 "
                                "and has not answered on %3 within 10 s; it may still be starting.\n")
                     .arg(held.processId())
                     .arg(runtimePath("LumideskServer.start"), runtimePath("LumideskServer")));
        held.write("go\n");
    }
    QCOMPARE(waitForLine(held, "shown "), QStringLiteral("shown Lumidesk 55x488+1865+300"));
    closeAndExpectCleanEnd(held);
}

// A socket takes connections while its program is stopped (Ctrl+Z, SIGSTOP, a debugger): a second
// start asks the running one and waits for its answer, within the bound. A first that is continued
// meanwhile answers; one that is not is named as stopped, and the second ends with a failure.
void TestProgram::secondStartBesideAStoppedFirst_data()
{
    QTest::addColumn<bool>("continued");
    QTest::newRow("continued while the second waits") << true;
    QTest::newRow("stopped for good") << false;
}

void TestProgram::secondStartBesideAStoppedFirst()
{
    QFETCH(bool, continued);
    writeLaterStart();
    QProcess first;
    start(first);
    QCOMPARE(waitForLine(first, "shown "), QStringLiteral("shown Lumidesk 55x488+1865+300"));
    const pid_t firstPid = pid_t(first.processId());
    QCOMPARE(::kill(firstPid, SIGSTOP), 0);

    QProcess second;
    start(second);
    // Whenever it comes, within the bound, the answer is the running one's.
    if (continued)
        QCOMPARE(::kill(firstPid, SIGCONT), 0);
    QVERIFY2(second.waitForFinished(WaitMs), "the second start did not end");
    QCOMPARE(second.exitStatus(), QProcess::NormalExit);
    QCOMPARE(second.readAllStandardOutput(), QByteArray());
    if (continued) {
        QCOMPARE(second.readAllStandardError(), QByteArray("Lumidesk is already running.\n"));
        QCOMPARE(second.exitCode(), 0);
    } else {
        QCOMPARE(QString::fromUtf8(second.readAllStandardError()),
                 QStringLiteral("Lumidesk cannot start: another start of Lumidesk (process %1) holds the start lock %2 "
                                "and has not answered on %3 within 10 s; it is stopped.\n")
                     .arg(firstPid)
                     .arg(runtimePath("LumideskServer.start"), runtimePath("LumideskServer")));
        QCOMPARE(second.exitCode(), 1);
        QCOMPARE(::kill(firstPid, SIGCONT), 0);
    }
    QVERIFY(linkAnswers());
    closeAndExpectCleanEnd(first);
}

// A logout (SIGTERM), Ctrl+C in a terminal (SIGINT) or the terminal closing (SIGHUP) ends the program as
// its close button does: the recording under way is finished and reported written, the settings are
// saved, the private stand-in folder goes, and the exit status is 0.
void TestProgram::endRequestFinishesTheRecording_data()
{
    QTest::addColumn<int>("signalNumber");
    QTest::newRow("SIGTERM") << int(SIGTERM);
    QTest::newRow("SIGINT") << int(SIGINT);
    QTest::newRow("SIGHUP") << int(SIGHUP);
}

void TestProgram::endRequestFinishesTheRecording()
{
    QFETCH(int, signalNumber);
    writeLaterStart();
    QDir(logFolder()).removeRecursively();
    const QString videos = QStandardPaths::standardLocations(QStandardPaths::DocumentsLocation).first()
                           + "/Qorv/Tivlo/Video";
    QDir(videos).removeRecursively();
    // A settings-like file the program refuses gets a stand-in in the run's private folder.
    const QString userInfo = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) + "/UserInfo.ini";
    QVERIFY(QDir().mkpath(QFileInfo(userInfo).path()));
    QFile::remove(userInfo);
    QCOMPARE(::mkfifo(QFile::encodeName(userInfo).constData(), 0600), 0);
    const QDir temporary(QDir::tempPath());
    const QStringList standIns{"Lumidesk-files-*"};

    QProcess program;
    start(program);
    QCOMPARE(waitForLine(program, "shown "), QStringLiteral("shown Lumidesk 55x488+1865+300"));
    QTRY_COMPARE_WITH_TIMEOUT(temporary.entryList(standIns, QDir::Dirs | QDir::Hidden).size(), 1, WaitMs);
    const QRegularExpression listening(QStringLiteral("Remote-control server listening on 127.0.0.1:(\\d+)"));
    QRegularExpressionMatch port;
    QTRY_VERIFY_WITH_TIMEOUT((port = listening.match(QString::fromUtf8(logText()))).hasMatch(), WaitMs);
    PhoneClient phone;
    QVERIFY(phone.connectTo(quint16(port.captured(1).toUInt())));
    phone.send(0x80000004, PhoneClient::int32s({1}));
    // Once a fragment of it is on disk, the recording is well under way.
    const auto movieBytes = [&videos] {
        const QFileInfoList movies = QDir(videos).entryInfoList({"Video*.mov"}, QDir::Files);
        return movies.size() == 1 ? movies.first().size() : qint64(0);
    };
    QTRY_VERIFY_WITH_TIMEOUT(movieBytes() > 100000, WaitMs);

    QCOMPARE(::kill(pid_t(program.processId()), signalNumber), 0);
    // The phone hears that the program closes; from then on the program takes no phone in, though it
    // still finishes the recording: one connecting is refused, not taken in and left unanswered.
    QTRY_VERIFY_WITH_TIMEOUT(!phone.payloadsOf(0x80000003).isEmpty(), WaitMs);
    QTcpSocket late;
    late.connectToHost(QHostAddress::LocalHost, quint16(port.captured(1).toUInt()));
    QVERIFY(!late.waitForConnected(WaitMs));
    QVERIFY2(program.state() == QProcess::NotRunning || program.waitForFinished(WaitMs), "the program did not end");
    QCOMPARE(program.exitStatus(), QProcess::NormalExit);
    QCOMPARE(program.exitCode(), 0);
    QFile::remove(userInfo);

    QVERIFY(logText().contains("Toolbar closing."));
    const QStringList movies = QDir(videos).entryList({"Video*.mov"}, QDir::Files);
    QCOMPARE(movies.size(), 1);
    // Finished, not cut: the writer's last act puts the fragments' index at the end of the file,
    // closing with its "mfro" box; a movie cut short ends inside a fragment.
    const QByteArray movie = fileBytes(videos + "/" + movies.first());
    QCOMPARE(movie.right(16).mid(4, 4), QByteArray("mfro"));
    const WriterProbe probe = WriterProbe::run(videos + "/" + movies.first());
    QVERIFY2(probe.ok, qPrintable(probe.error));
    QCOMPARE(probe.stream(QStringLiteral("video")).codecName, QStringLiteral("h264"));
    QCOMPARE(temporary.entryList(standIns, QDir::AllEntries | QDir::Hidden), QStringList());
    QCOMPARE(QSettings(settingsFile(), QSettings::IniFormat).value("POSITION/X").toInt(), 1865);
}

void TestProgram::settingsPipeIsNeverOpened()
{
    QFile::remove(settingsFile());
    QVERIFY(QDir().mkpath(QFileInfo(settingsFile()).path()));
    const QByteArray path = QFile::encodeName(settingsFile());
    QCOMPARE(::mkfifo(path.constData(), 0600), 0);
    QDir(logFolder()).removeRecursively();

    // Nobody writes to the pipe: opened for reading, it would hold the start for good. The defaults
    // show the first-run guide.
    QProcess program;
    start(program);
    QCOMPARE(waitForLine(program, "shown "), QStringLiteral("shown NavigationDialog 950x674+485+203"));

    // From now on the pipe has a writer (this test) and a line in it: a read would take the line, a
    // write would add to it.
    const int pipe = ::open(path.constData(), O_RDWR | O_NONBLOCK);
    QVERIFY(pipe >= 0);
    QCOMPARE(::write(pipe, "untouched\n", 10), ssize_t(10));

    // The guide's choice, the toolbar's place and the chooser all read and write settings.
    program.write("ok\n");
    QCOMPARE(waitForLine(program, "shown Lumidesk"), QStringLiteral("shown Lumidesk 488x55+716+1025"));
    closeAndExpectCleanEnd(program);

    struct stat after;
    QCOMPARE(::stat(path.constData(), &after), 0);
    QVERIFY(S_ISFIFO(after.st_mode));
    char buffer[64];
    const ssize_t read = ::read(pipe, buffer, sizeof buffer);
    ::close(pipe);
    QCOMPARE(QByteArray(buffer, int(qMax<ssize_t>(read, 0))), QByteArray("untouched\n"));
    QFile::remove(settingsFile());

    QVERIFY(logText().contains("Settings file not used: " + path + " is a named pipe"));
    // What the run saved went to a private file that went with it.
    QCOMPARE(QDir(QDir::tempPath()).entryList({"Lumidesk-files-*"}, QDir::AllEntries | QDir::Hidden), QStringList());
}

void TestProgram::silentUpdateServerHoldsNoWindowBack()
{
    writeLaterStart();
    // Accepts the check's request and never answers it within the test.
    ScriptedHttpServer server;
    QVERIFY(server.listen());
    ScriptedHttpServer::Reply silent = ScriptedHttpServer::bodyReply("LinuxVersion=\"99.0.0.0\"\nEOF\n");
    silent.delayMsecs = 10 * 60 * 1000;
    server.route("/Tivlo/check4Update/update.cfg", silent);
    QProcessEnvironment extra;
    extra.insert("LUMIDESK_TEST_UPDATE_SERVER", server.url().toString());

    QElapsedTimer clock;
    clock.start();
    QProcess program;
    start(program, extra);
    QCOMPARE(waitForLine(program, "shown "), QStringLiteral("shown Lumidesk 55x488+1865+300"));
    const qint64 shownMs = clock.elapsed();
    // The server has the request, has not answered, and the program still waits for it: the toolbar
    // is on screen while the check is under way.
    QTRY_COMPARE_WITH_TIMEOUT(server.requestCount(), 1, WaitMs);
    QCOMPARE(server.openConnections(), 1);
    QCOMPARE(server.requests().first().path, QByteArray("/Tivlo/check4Update/update.cfg"));
    qInfo("toolbar mapped %lld ms after the start, the update check still unanswered", shownMs);

    // Closing while the check waits ends the program at once.
    closeAndExpectCleanEnd(program);
}

// A run that refused a file and was killed leaves its private stand-in folder; the next start takes it
// away, and only it: a folder whose run still goes, another user's and a link in such a name stay.
void TestProgram::standInsOfEndedRunsGoAtTheNextStart()
{
    const QString userInfo = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) + "/UserInfo.ini";
    QVERIFY(QDir().mkpath(QFileInfo(userInfo).path()));
    QFile::remove(userInfo);
    QCOMPARE(::mkfifo(QFile::encodeName(userInfo).constData(), 0600), 0);
    writeLaterStart();
    const QDir temporary(QDir::tempPath());
    const QStringList nameFilter{"Lumidesk-files-*"};
    const QDir::Filters all = QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot;
    QCOMPARE(temporary.entryList(nameFilter, all), QStringList());

    QProcess killed;
    start(killed);
    QCOMPARE(waitForLine(killed, "shown "), QStringLiteral("shown Lumidesk 55x488+1865+300"));
    QTRY_COMPARE_WITH_TIMEOUT(temporary.entryList(nameFilter, all).size(), 1, WaitMs);
    const QString stale = temporary.entryList(nameFilter, all).first();
    ::kill(pid_t(killed.processId()), SIGKILL);
    QVERIFY(killed.waitForFinished(WaitMs));
    QFile::remove(userInfo);

    // A run still going holds its folder's lock; another user's folder and a link are not looked into.
    QVERIFY(QDir(temporary).mkpath("Lumidesk-files-going/kept"));
    LockHolder going;
    QVERIFY(going.start(temporary.filePath("Lumidesk-files-going/.run")));
    QVERIFY(QDir(temporary).mkpath("Lumidesk-files-others/kept"));
    QCOMPARE(::chown(QFile::encodeName(temporary.filePath("Lumidesk-files-others")).constData(), OtherUser, OtherUser), 0);
    QVERIFY(QDir(temporary).mkpath("elsewhere/kept"));
    QVERIFY(QFile::link(temporary.filePath("elsewhere"), temporary.filePath("Lumidesk-files-link")));

    QProcess next;
    start(next);
    QCOMPARE(waitForLine(next, "shown "), QStringLiteral("shown Lumidesk 55x488+1865+300"));
    QTRY_VERIFY_WITH_TIMEOUT(!QFileInfo::exists(temporary.filePath(stale)), WaitMs);
    closeAndExpectCleanEnd(next);
    QCOMPARE(temporary.entryList(nameFilter, all),
             (QStringList{"Lumidesk-files-going", "Lumidesk-files-link", "Lumidesk-files-others"}));
    for (const char *kept : {"Lumidesk-files-going/kept", "Lumidesk-files-others/kept", "elsewhere/kept"})
        QVERIFY2(QFileInfo(temporary.filePath(kept)).isDir(), kept);
    going.stop();
    QDir(temporary.filePath("Lumidesk-files-going")).removeRecursively();
    QDir(temporary.filePath("Lumidesk-files-others")).removeRecursively();
    QDir(temporary.filePath("elsewhere")).removeRecursively();
    QFile::remove(temporary.filePath("Lumidesk-files-link"));
}

// What a crash, another program or another user may leave in the places of the start lock, the link
// socket and the socket's lock. A start beside it either is the Lumidesk (one toolbar, its link up) or
// ends at once, saying why, with a failure: never "already running" when nothing runs, never a toolbar
// without its link.
void TestProgram::startBesidePlantedLinkPlaces_data()
{
    QTest::addColumn<QString>("plant");
    QTest::addColumn<QString>("refusal");

    const QString lock = runtimePath("LumideskServer.start");
    const QString socket = runtimePath("LumideskServer");
    const QString socketLock = runtimePath("LumideskServer.lock");
    const QString otherUser = "a regular file of another user (uid 65534) is in the place of ";
    QTest::newRow("empty lock") << "empty lock" << QString();
    QTest::newRow("garbled lock") << "garbled lock" << QString();
    QTest::newRow("lock of another user") << "lock of another user" << otherUser + "the start lock " + lock;
    QTest::newRow("lock of another user in this group") << "lock of another user in this group"
                                                        << otherUser + "the start lock " + lock;
    QTest::newRow("folder as lock") << "folder as lock" << "a folder is in the place of the start lock " + lock;
    QTest::newRow("lock held by another program")
        << "lock held" << "process %1 (sleep), which is not this Lumidesk program, holds the start lock " + lock
                              + " and does not answer on " + socket;
    QTest::newRow("socket file with nobody behind it") << "dead socket" << QString();
    QTest::newRow("socket file of another user") << "dead socket of another user"
                                                 << "a socket of another user (uid 65534) is in the place of the socket "
                                                        + socket;
    QTest::newRow("folder as socket") << "folder as socket" << "a folder is in the place of the socket " + socket;
    QTest::newRow("foreign listening socket") << "foreign server"
                                              << socket + " is served by a program that holds no start lock, so not by Lumidesk";
    QTest::newRow("empty socket lock") << "empty socket lock" << QString();
    QTest::newRow("garbled socket lock") << "garbled socket lock" << QString();
    QTest::newRow("folder as socket lock") << "folder as socket lock"
                                           << "a folder is in the place of the socket lock " + socketLock;
    QTest::newRow("socket lock of another user") << "socket lock of another user"
                                                 << otherUser + "the socket lock " + socketLock;
    QTest::newRow("socket lock held by another program")
        << "socket lock held" << "the socket lock " + socketLock + " is held by process %1 (sleep) for longer than 2 s";
}

void TestProgram::startBesidePlantedLinkPlaces()
{
    QFETCH(QString, plant);
    QFETCH(QString, refusal);
    writeLaterStart();
    QDir(logFolder()).removeRecursively();
    clearLinkPlaces();
    const QString lock = runtimePath("LumideskServer.start");
    const QString socket = runtimePath("LumideskServer");
    const QString socketLock = runtimePath("LumideskServer.lock");
    const QString planted = plant.contains("socket lock") ? socketLock : plant.contains("lock") ? lock : socket;
    const QByteArray native = QFile::encodeName(planted);
    QLocalServer foreign;
    LockHolder holder;
    if (plant == "dead socket")
        QVERIFY(plantDeadSocket(socket));
    else if (plant == "dead socket of another user")
        QVERIFY(plantDeadSocket(socket) && ::chown(QFile::encodeName(socket).constData(), OtherUser, OtherUser) == 0);
    else if (plant.startsWith("empty"))
        QVERIFY(writeFile(planted, QByteArray()));
    else if (plant.startsWith("garbled"))
        QVERIFY(writeFile(planted, QByteArray("\xff\xfe not a lock\n-17\n\0\0", 21)));
    else if (plant.endsWith("of another user"))
        QVERIFY(writeFile(planted, "4242\n") && ::chown(native.constData(), OtherUser, OtherUser) == 0);
    else if (plant.endsWith("in this group"))
        QVERIFY(writeFile(planted, "4242\n") && ::chown(native.constData(), OtherUser, ::getegid()) == 0);
    else if (plant.startsWith("folder as"))
        QVERIFY(QDir().mkpath(planted + "/inside"));
    else if (plant.endsWith("held"))
        QVERIFY(holder.start(planted));
    else if (plant == "foreign server")
        QVERIFY(foreign.listen(socket));

    QProcess program;
    start(program);
    if (refusal.isEmpty()) {
        QCOMPARE(waitForLine(program, "shown "), QStringLiteral("shown Lumidesk 55x488+1865+300"));
        QVERIFY(linkAnswers());
        QVERIFY(!logText().contains("Unable to start the server"));
        closeAndExpectCleanEnd(program);
    } else {
        QVERIFY2(program.waitForFinished(WaitMs), "the start did not end");
        QCOMPARE(program.exitStatus(), QProcess::NormalExit);
        QCOMPARE(program.exitCode(), 1);
        QCOMPARE(QString::fromUtf8(program.readAllStandardError()),
                 "Lumidesk cannot start: " + refusal.arg(holder.pid()) + ".\n");
        QCOMPARE(program.readAllStandardOutput(), QByteArray());
        // Nothing was made or removed.
        QVERIFY(!QFileInfo::exists(logFolder()));
        QVERIFY(QFileInfo::exists(planted));
    }
    foreign.close();
    holder.stop();
    clearLinkPlaces();
}

void TestProgram::userInfoPipeIsNeverOpened()
{
    writeLaterStart();
    const QString userInfo = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) + "/UserInfo.ini";
    QVERIFY(QDir().mkpath(QFileInfo(userInfo).path()));
    QFile::remove(userInfo);
    const QByteArray path = QFile::encodeName(userInfo);
    QCOMPARE(::mkfifo(path.constData(), 0600), 0);

    // Opened for reading, the pipe without a writer would hold the start before any window.
    QProcess program;
    start(program);
    QCOMPARE(waitForLine(program, "shown "), QStringLiteral("shown Lumidesk 55x488+1865+300"));
    const int pipe = ::open(path.constData(), O_RDWR | O_NONBLOCK);
    QVERIFY(pipe >= 0);
    QCOMPARE(::write(pipe, "untouched\n", 10), ssize_t(10));
    const QByteArray errors = closeAndTakeErrors(program);

    char buffer[64];
    const ssize_t read = ::read(pipe, buffer, sizeof buffer);
    ::close(pipe);
    QFile::remove(userInfo);
    QCOMPARE(QByteArray(buffer, int(qMax<ssize_t>(read, 0))), QByteArray("untouched\n"));
    QVERIFY2(errors.contains(path + " is a named pipe: not opened"), errors.constData());
}

// A settings file that cannot be read, or folders that cannot be written: the program runs as on a
// first run, says why once on standard error, and leaves what is in the way as it was.
void TestProgram::whatCannotBeKeptIsToldOnce_data()
{
    QTest::addColumn<QString>("blocked");
    QTest::addColumn<bool>("noise");
    QTest::addColumn<QString>("told");

    const QString data = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    QTest::newRow("50 MB of noise as settings") << settingsFile() << true
                                                << "the settings file " + settingsFile()
                                                       + " is no settings file Lumidesk can read; this run starts with "
                                                         "the default settings and leaves the file as it is";
    QTest::newRow("a file in the settings folder's way") << data + "/Lumidesk" << false
                                                         << data + "/Lumidesk cannot be written; the settings of "
                                                                   "this run are not kept";
    const QString logParent = QFileInfo(logFolder()).path();
    QTest::newRow("a file in the log folder's way") << logParent << false
                                                    << "no log file can be written in " + logFolder()
                                                           + "/; this run keeps no log";
}

void TestProgram::whatCannotBeKeptIsToldOnce()
{
    QFETCH(QString, blocked);
    QFETCH(bool, noise);
    QFETCH(QString, told);
    QFile::remove(settingsFile());
    QDir(logFolder()).removeRecursively();
    QDir(blocked).removeRecursively();
    QVERIFY(QDir().mkpath(QFileInfo(blocked).path()));
    QByteArray bytes("not a folder\n");
    if (noise) {
        bytes.resize(50 * 1024 * 1024);
        QRandomGenerator generator(47);
        generator.fillRange(reinterpret_cast<quint32 *>(bytes.data()), bytes.size() / int(sizeof(quint32)));
    }
    QVERIFY(writeFile(blocked, bytes));

    QProcess program;
    start(program);
    QCOMPARE(waitForLine(program, "shown "), QStringLiteral("shown NavigationDialog 950x674+485+203"));
    // The guide's choice and the toolbar's place are saved, or would be.
    program.write("ok\n");
    QCOMPARE(waitForLine(program, "shown "), QStringLiteral("shown Lumidesk 488x55+716+1025"));
    const QString errors = QString::fromUtf8(closeAndTakeErrors(program));
    QVERIFY2(errors.count(told) == 1, qPrintable(errors));
    QVERIFY(fileBytes(blocked) == bytes);
    QFile::remove(blocked);
}

void TestProgram::aPhoneInALoopCostsTheLogAFewLines_data()
{
    QTest::addColumn<quint32>("id");
    QTest::addColumn<QList<qint32>>("values");
    QTest::addColumn<int>("commands");

    // Versions 100 and 101 open the upgrade notice, and every later greeting finds it open.
    QTest::newRow("greetings of every version") << quint32(0x80000443) << QList<qint32>{100, 101, 102, 7} << 4000;
    // No stream address is set: each start fails.
    QTest::newRow("live starts and stops") << quint32(0x80000006) << QList<qint32>{1, 0} << 1000;
    QTest::newRow("record starts and stops") << quint32(0x80000004) << QList<qint32>{1, 0} << 200;
}

// The program as users run it, with DrawletApp's panel, and a phone that sends one command in a loop:
// the log and the terminal gain a few lines of each kind, not one a command.
void TestProgram::aPhoneInALoopCostsTheLogAFewLines()
{
    QFETCH(quint32, id);
    QFETCH(QList<qint32>, values);
    QFETCH(int, commands);
    writeLaterStart();
    QDir(logFolder()).removeRecursively();
    QProcess program;
    start(program);
    QCOMPARE(waitForLine(program, "shown "), QStringLiteral("shown Lumidesk 55x488+1865+300"));
    const QRegularExpression listening(QStringLiteral("Remote-control server listening on 127.0.0.1:(\\d+)"));
    QRegularExpressionMatch port;
    QTRY_VERIFY_WITH_TIMEOUT((port = listening.match(QString::fromUtf8(logText()))).hasMatch(), WaitMs);
    PhoneClient phone;
    QVERIFY(phone.connectTo(quint16(port.captured(1).toUInt())));
    QVERIFY(phone.sync(0));
    const int logBefore = logText().size();
    const QByteArray errorsBefore = program.readAllStandardError();

    for (int i = 0; i < commands; ++i)
        phone.send(id, PhoneClient::int32s({values.at(i % values.size())}));
    QVERIFY(phone.sync(0, 120000));

    const QByteArray added = logText().mid(logBefore);
    const QByteArray errors = closeAndTakeErrors(program);
    // A line a command would be a hundred kilobytes and more.
    QVERIFY2(added.size() <= 8 * 1024, added.right(2048).constData());
    QVERIFY2(errors.size() <= 1024, (errorsBefore + errors).right(2048).constData());
}

QTEST_GUILESS_MAIN(TestProgram)
#include "tst_toolbar_program.moc"
