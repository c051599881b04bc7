/*
 * Runs the built program as a separate process on the test's X display, finds its top-level
 * windows through the X server by their _NET_WM_PID property, and closes them with
 * WM_DELETE_WINDOW messages as a window manager would. Each test first lays out a program folder
 * in a temporary directory. When asked, that folder holds a shell-script DrawletApp that appends
 * its pid and argument count to a marker file and writes lines to standard error. The tests then
 * check window geometry, the saved settings file, the program's log files and its listening TCP
 * ports. All waits poll for up to WaitMs, and the settings file and the marker file carry over
 * from one test to the next.
 */
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QX11Info>
#include <QtTest>

#include <xcb/xcb.h>

#include <memory>

namespace {

// Upper bound in milliseconds for every polling loop and process wait here.
const int WaitMs = 20000;

// A top-level window of another program on this display, as a window manager sees it.
struct ForeignWindow
{
    // Zero means no window was found: waitForWindow returns a default ForeignWindow on timeout,
    // and the tests check the id as a boolean.
    xcb_window_t id = 0;
    QString name;
    QRect geometry;
};

// Interns the atom with only_if_exists set to 0, so the server creates a missing name; a failed
// request yields XCB_ATOM_NONE. Replies are malloc'd by xcb, hence unique_ptr with free.
xcb_atom_t atom(const char *name)
{
    xcb_connection_t *c = QX11Info::connection();
    std::unique_ptr<xcb_intern_atom_reply_t, decltype(&free)> reply(
            xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, uint16_t(strlen(name)), name), nullptr), &free);
    return reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
}

// The length argument counts 32-bit units, so at most 1024 * 4 = 4096 bytes are read. An error
// yields an empty array, and so does a property whose type differs from the one requested, because
// xcb then returns no value bytes.
QByteArray property(xcb_window_t window, xcb_atom_t name, xcb_atom_t type)
{
    xcb_connection_t *c = QX11Info::connection();
    std::unique_ptr<xcb_get_property_reply_t, decltype(&free)> reply(
            xcb_get_property_reply(c, xcb_get_property(c, 0, window, name, type, 0, 1024), nullptr), &free);
    if (!reply)
        return QByteArray();
    return QByteArray(static_cast<const char *>(xcb_get_property_value(reply.get())),
                      xcb_get_property_value_length(reply.get()));
}

// The mapped top-level windows of the process pid.
QList<ForeignWindow> windowsOf(qint64 pid)
{
    xcb_connection_t *c = QX11Info::connection();
    QList<ForeignWindow> found;
    std::unique_ptr<xcb_query_tree_reply_t, decltype(&free)> tree(
            xcb_query_tree_reply(c, xcb_query_tree(c, QX11Info::appRootWindow()), nullptr), &free);
    if (!tree)
        return found;
    const xcb_window_t *children = xcb_query_tree_children(tree.get());
    const xcb_atom_t pidAtom = atom("_NET_WM_PID");
    for (int i = 0; i < xcb_query_tree_children_length(tree.get()); ++i) {
        const QByteArray owner = property(children[i], pidAtom, XCB_ATOM_CARDINAL);
        // _NET_WM_PID is a 32-bit CARDINAL, so a matching value is exactly 4 bytes, read in host
        // byte order. Only direct children of the root window are inspected.
        if (owner.size() != 4 || *reinterpret_cast<const quint32 *>(owner.constData()) != quint32(pid))
            continue;
        std::unique_ptr<xcb_get_window_attributes_reply_t, decltype(&free)> attributes(
                xcb_get_window_attributes_reply(c, xcb_get_window_attributes(c, children[i]), nullptr), &free);
        std::unique_ptr<xcb_get_geometry_reply_t, decltype(&free)> geometry(
                xcb_get_geometry_reply(c, xcb_get_geometry(c, children[i]), nullptr), &free);
        // Windows that are not viewable are skipped, so a closed dialog drops out of the list.
        // runAndClose relies on this when it waits for the count to fall to one.
        if (!attributes || !geometry || attributes->map_state != XCB_MAP_STATE_VIEWABLE)
            continue;
        ForeignWindow window;
        window.id = children[i];
        window.name = QString::fromUtf8(property(children[i], atom("_NET_WM_NAME"), atom("UTF8_STRING")));
        // Coordinates are relative to the parent, which is the root here, so they are screen
        // positions.
        window.geometry = QRect(geometry->x, geometry->y, geometry->width, geometry->height);
        found.append(window);
    }
    return found;
}

// Compares the exact _NET_WM_NAME every 50 ms; qWait keeps this process's events flowing between
// polls.
ForeignWindow waitForWindow(qint64 pid, const QString &name)
{
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < WaitMs) {
        for (const ForeignWindow &window : windowsOf(pid)) {
            if (window.name == name)
                return window;
        }
        QTest::qWait(50);
    }
    return ForeignWindow();
}

// What a window manager does when the user closes a window: asks the program to close it.
void closeWindow(xcb_window_t window)
{
    // Zero-initialised, so the unused data words are 0; format 32 is what makes data32 the valid
    // view of the payload.
    xcb_client_message_event_t event = {};
    event.response_type = XCB_CLIENT_MESSAGE;
    event.format = 32;
    event.window = window;
    event.type = atom("WM_PROTOCOLS");
    event.data.data32[0] = atom("WM_DELETE_WINDOW");
    event.data.data32[1] = XCB_CURRENT_TIME;
    // With an empty event mask and no propagation, X delivers the event to the client that created
    // the window, which is the program under test.
    xcb_send_event(QX11Info::connection(), 0, window, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char *>(&event));
    // No reply is awaited, so without a flush the request could stay in the output buffer.
    xcb_flush(QX11Info::connection());
}

QString settingsFile()
{
    // The program reads its settings from this path; runAndClose writes it before the start and
    // reads it after the exit.
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + "/Lumidesk/Qorv/Tivlo/settings.ini";
}

QByteArray log()
{
    // Assumes at least one documents location. Files are concatenated in name order, so a count
    // over the result spans all log files.
    const QString folder = QStandardPaths::standardLocations(QStandardPaths::DocumentsLocation).first() + "/Qorv/Log/Tivlo";
    QByteArray all;
    for (const QString &name : QDir(folder).entryList({"Lumidesk-*.log"}, QDir::Files, QDir::Name)) {
        QFile file(folder + "/" + name);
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

// The TCP ports the process pid listens on, from the kernel's tables of its sockets.
QList<int> listeningPorts(qint64 pid)
{
    QSet<QByteArray> sockets;
    const QString fds = QStringLiteral("/proc/%1/fd").arg(pid);
    // Socket fds are symlinks to targets such as "socket:[12345]" that do not exist as files; QDir
    // lists such broken links only with QDir::System.
    for (const QFileInfo &fd : QDir(fds).entryInfoList(QDir::System | QDir::NoDotAndDotDot)) {
        const QString target = fd.symLinkTarget();
        if (target.contains("socket:["))
            sockets.insert(target.section('[', 1).section(']', 0, 0).toLatin1());
    }
    QList<int> ports;
    for (const char *table : {"tcp", "tcp6"}) {
        // The header line is skipped by mid(1). An IPv6 table missing or unreadable gives an empty
        // array and adds nothing.
        const QList<QByteArray> lines = fileBytes(QStringLiteral("/proc/%1/net/%2").arg(pid).arg(table)).split('\n');
        for (const QByteArray &line : lines.mid(1)) {
            // After simplified(), field 1 is the local address, 3 the state and 9 the inode. For
            // example, "0100007F:1F90" gives port 0x1F90 = 8080.
            const QList<QByteArray> fields = line.simplified().split(' ');
            // local address, state 0A (listening), the socket's inode
            if (fields.size() > 9 && fields.at(3) == "0A" && sockets.contains(fields.at(9)))
                ports.append(fields.at(1).split(':').last().toInt(nullptr, 16));
        }
    }
    return ports;
}

// Every mapped top-level window on the display named name, whoever made it.
int mappedWindowsNamed(const QString &name)
{
    // Returns -1 when the tree query fails, so a comparison against a count fails rather than
    // passing on zero.
    xcb_connection_t *c = QX11Info::connection();
    std::unique_ptr<xcb_query_tree_reply_t, decltype(&free)> tree(
            xcb_query_tree_reply(c, xcb_query_tree(c, QX11Info::appRootWindow()), nullptr), &free);
    if (!tree)
        return -1;
    int count = 0;
    const xcb_window_t *children = xcb_query_tree_children(tree.get());
    for (int i = 0; i < xcb_query_tree_children_length(tree.get()); ++i) {
        std::unique_ptr<xcb_get_window_attributes_reply_t, decltype(&free)> attributes(
                xcb_get_window_attributes_reply(c, xcb_get_window_attributes(c, children[i]), nullptr), &free);
        if (attributes && attributes->map_state == XCB_MAP_STATE_VIEWABLE
            && QString::fromUtf8(property(children[i], atom("_NET_WM_NAME"), atom("UTF8_STRING"))) == name)
            ++count;
    }
    return count;
}

} // namespace

// The Lumidesk program itself, as installed: run from a folder laid out like the installed one, with
// a stand-in DrawletApp beside it (or none), on the test's own display, closed as a user closes it.
class TestToolbarProgram : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void startsDrawletAndClosesCleanly();
    void runsWithoutDrawlet();
    void secondStartLeavesTheFirstAlone();

private:
    // The program's folder: the program, its libraries and catalogues, and DrawletApp when asked.
    QString layOut(bool withDrawlet);
    // Runs the program and closes it once its log holds `logged` (when given).
    void runAndClose(const QString &folder, const QByteArray &logged = QByteArray());

    // Holds the laid-out folders and the marker; everything is removed when the test object is
    // destroyed.
    QTemporaryDir m_dir;
    // Each start of the fake DrawletApp appends one line here, so its line count is its start
    // count.
    QString m_marker;
};

void TestToolbarProgram::initTestCase()
{
    // Every window helper talks to the X server directly and cannot run on any other platform.
    QVERIFY(QX11Info::isPlatformX11());
    m_marker = m_dir.filePath("drawlet-started");
}

QString TestToolbarProgram::layOut(bool withDrawlet)
{
    // LUMIDESK_PROGRAM must name the built executable; its folder supplies lib and Languages.
    const QString built = QFileInfo(qEnvironmentVariable("LUMIDESK_PROGRAM")).path();
    const QString folder = m_dir.filePath(withDrawlet ? "with" : "without");
    QDir().mkpath(folder);
    // Copied rather than linked, so the program's own folder is the laid-out one. The "not found
    // at" message checked later names this folder.
    QFile::copy(built + "/Lumidesk", folder + "/Lumidesk");
    QFile::link(built + "/lib", folder + "/lib");
    QFile::link(built + "/Languages", folder + "/Languages");
    if (withDrawlet) {
        QDir().mkpath(folder + "/DrawletApp/bin");
        QFile fake(folder + "/DrawletApp/bin/DrawletApp");
        fake.open(QIODevice::WriteOnly);
        // The script appends "pid argc" to the marker and writes three lines to standard error:
        // one prefixed <7>, one prefixed <4>, and one with no prefix.
        fake.write("#!/bin/sh\necho \"$$ $#\" >> \"" + m_marker.toUtf8() + "\"\n"
                   "echo '<7>Can'\\''t connect to server' >&2\n"
                   "echo '<4>my log file cannot be written' >&2\n"
                   "echo 'a word of a library' >&2\n");
        fake.close();
        // Owner-executable so QProcess can run it through its shebang line.
        fake.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
    return folder;
}

void TestToolbarProgram::runAndClose(const QString &folder, const QByteArray &logged)
{
    {
        // Scoped so the QSettings destructor writes the file before the program starts.
        QSettings settings(settingsFile(), QSettings::IniFormat);
        settings.setValue("Guid/Enabled", 0);
        settings.setValue("Journix/LogLevel", 7);
        settings.setValue("POSITION/X", 1700);
        settings.setValue("POSITION/Y", 300);
    }
    QProcess program;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("LUMIDESK_SIMULATE", "1");
    program.setProcessEnvironment(environment);
    program.start(folder + "/Lumidesk", QStringList());
    // The message is QProcess's reason when the start fails.
    QVERIFY2(program.waitForStarted(), qPrintable(program.errorString()));

    // The toolbar at its saved place, docked at the right edge, with the layout chooser over it.
    const ForeignWindow bar = waitForWindow(program.processId(), "Lumidesk");
    // On failure the program's standard error is printed, showing why no window came up.
    QVERIFY2(bar.id, program.readAllStandardError().constData());
    // Docking follows the first show by a moment.
    const auto geometryOf = [&program](xcb_window_t id) {
        for (const ForeignWindow &window : windowsOf(program.processId())) {
            if (window.id == id)
                return window.geometry;
        }
        return QRect();
    };
    // Polled because docking follows the first show. The saved x of 1700 becomes 1865, and 1865 +
    // 55 puts the bar's right side at x = 1920.
    QTRY_COMPARE(geometryOf(bar.id), QRect(1865, 300, 55, 488));
    const ForeignWindow chooser = waitForWindow(program.processId(), "Lumidesk - Camera Layout");
    QVERIFY(chooser.id);
    QCOMPARE(chooser.geometry.size(), QSize(800, 229));
    if (!logged.isEmpty())
        QTRY_VERIFY_WITH_TIMEOUT(log().contains(logged), WaitMs);

    closeWindow(chooser.id);
    // The chooser is modal, so it must be gone before the bar is closed; one remaining mapped
    // window means only the bar is left.
    QTRY_VERIFY(windowsOf(program.processId()).size() == 1);
    closeWindow(bar.id);
    QVERIFY2(program.waitForFinished(WaitMs), "the program did not end");
    QCOMPARE(program.exitStatus(), QProcess::NormalExit);
    QCOMPARE(program.exitCode(), 0);

    const QSettings settings(settingsFile(), QSettings::IniFormat);
    // The saved position is the docked one, not the 1700 written before the start.
    QCOMPARE(settings.value("POSITION/X").toInt(), 1865);
    QCOMPARE(settings.value("POSITION/Y").toInt(), 300);
    QVERIFY(log().contains("Remote-control server listening on 127.0.0.1:"));
    QVERIFY(log().contains("Toolbar closing."));
}

void TestToolbarProgram::startsDrawletAndClosesCleanly()
{
    // What DrawletApp says on standard error (why its log cannot be written) reaches the log, once, at
    // the level DrawletApp gave it; a line it gave none, as a warning.
    const QByteArray said = "<4> Tesmera/Lumidesk: DrawletApp said: my log file cannot be written\n";
    // The <4> line is the one runAndClose waits for in the log before closing, so every stderr
    // line has been read by then.
    const QString folder = layOut(true);
    runAndClose(folder, said);
    // Exactly one match means the stderr line was not logged twice.
    QCOMPARE(log().count(said), 1);
    QCOMPARE(log().count("<7> Tesmera/Lumidesk: DrawletApp said: Can't connect to server\n"), 1);
    QCOMPARE(log().count("<4> Tesmera/Lumidesk: DrawletApp said: a word of a library\n"), 1);
    QVERIFY(QFileInfo::exists(m_marker));
    QFile started(m_marker);
    QVERIFY(started.open(QIODevice::ReadOnly));
    // The last marker line ends in " 0", the argument count of that start.
    QVERIFY(started.readAll().trimmed().endsWith(" 0")); // started with no arguments
    QVERIFY(log().contains("DrawletApp started"));
}

void TestToolbarProgram::runsWithoutDrawlet()
{
    // The marker survives from earlier tests because m_dir is shared across them.
    QFile::remove(m_marker);
    const QString folder = layOut(false);
    runAndClose(folder);
    QVERIFY(!QFileInfo::exists(m_marker));
    // cleanPath removes any redundant separators from the temporary path, so the text matches the
    // message form expected here.
    QVERIFY(log().contains("DrawletApp not found at " + QDir::cleanPath(folder).toUtf8() + "/DrawletApp/bin/DrawletApp"));
}

void TestToolbarProgram::secondStartLeavesTheFirstAlone()
{
    QFile::remove(m_marker);
    const QString folder = layOut(true);
    {
        QSettings settings(settingsFile(), QSettings::IniFormat);
        // Only this key is reset; the position and log level left by earlier tests stay in the
        // file.
        settings.setValue("Guid/Enabled", 0);
    }
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("LUMIDESK_SIMULATE", "1");
    QProcess first;
    first.setProcessEnvironment(environment);
    first.start(folder + "/Lumidesk", QStringList());
    QVERIFY2(first.waitForStarted(), qPrintable(first.errorString()));
    const ForeignWindow bar = waitForWindow(first.processId(), "Lumidesk");
    QVERIFY2(bar.id, first.readAllStandardError().constData());
    // Waiting for the first DrawletApp start makes the later one-line check show that the second
    // start launched no other.
    QTRY_VERIFY(QFileInfo::exists(m_marker));
    const QList<int> ports = listeningPorts(first.processId());
    // Exactly one listening TCP port belongs to the first instance.
    QCOMPARE(ports.size(), 1);
    // Byte snapshot, so any rewrite by the second start is caught even if the values are
    // unchanged.
    const QByteArray settings = fileBytes(settingsFile());

    QProcess second;
    second.setProcessEnvironment(environment);
    second.start(folder + "/Lumidesk", QStringList());
    // The second start must end by itself within WaitMs.
    QVERIFY2(second.waitForFinished(WaitMs), "the second start did not end");
    QCOMPARE(second.exitStatus(), QProcess::NormalExit);
    QCOMPARE(second.exitCode(), 0);
    QCOMPARE(second.readAllStandardError(), QByteArray("Lumidesk is already running.\n"));

    // One toolbar on the display, one phone port, one DrawletApp started, the settings as they were.
    QCOMPARE(mappedWindowsNamed("Lumidesk"), 1);
    // The same window id proves the first instance's toolbar was not replaced.
    QCOMPARE(waitForWindow(first.processId(), "Lumidesk").id, bar.id);
    QCOMPARE(listeningPorts(first.processId()), ports);
    // One newline in the marker means one DrawletApp start.
    QCOMPARE(fileBytes(m_marker).count('\n'), 1);
    QCOMPARE(fileBytes(settingsFile()), settings);
    QCOMPARE(first.state(), QProcess::Running);

    // The layout chooser is modal: it goes first, then the toolbar.
    const ForeignWindow chooser = waitForWindow(first.processId(), "Lumidesk - Camera Layout");
    QVERIFY(chooser.id);
    closeWindow(chooser.id);
    QTRY_VERIFY(windowsOf(first.processId()).size() == 1);
    closeWindow(bar.id);
    QVERIFY2(first.waitForFinished(WaitMs), "the program did not end");
    QCOMPARE(first.exitCode(), 0);
}

QTEST_MAIN(TestToolbarProgram)
#include "tst_toolbar_toolbarprogram.moc"
