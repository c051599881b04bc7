// Prints what a phone that sends one command in a loop costs Lumidesk and the user's own phone beside
// it: for each command id of the phone's protocol (the greeting with versions 100 and 101 and the live
// and record starts and stops among them), and for a program that connects and greets in a loop, the
// user's phone's closes and worst answer, Lumidesk's resident memory before, at the end of the flood
// and a while after, and the bytes the log and standard error gain. With --starts, how a phone that
// connects as soon as the port is open is answered, start after start.
//
// The phone flooding writes as fast as the program takes its commands and reads all it is sent at
// once, on a thread of its own. The user's phone greets, then asks for the view it shows every 200 ms,
// reading at once; closed, it connects and greets again, and the close is counted. Each case runs
// against a fresh start of the program, simulated devices, no stream address, in a private home, all
// on the loopback interface. The program is the build's test host of Lumidesk, the same program with a
// hook on its standard input that lets the benchmark choose the camera layout as the layout pop-up does:
// by default two camera windows, so the camera windows' commands and their settings are carried out.
//
// Run it on an X display, e.g. xvfb-run -s "-screen 0 1920x1080x24" dbus-run-session build/bin/bench_phone_flood
// [--program <LumideskTestHost>] [--layout N] [--seconds N] [--after N] [--only <id in hex>[,<id>...]]
// [--view N] [--churn-rate N] [--part K/N] [--quick] [--starts N [--port P]]

#include "residentmemory.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QHash>
#include <QHostAddress>
#include <QProcess>
#include <QRegularExpression>
#include <QSet>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <functional>
#include <map>
#include <memory>

#include <csignal>

namespace {

constexpr quint32 RecordTime = 0x80000005;
constexpr quint32 Record = 0x80000004;
constexpr quint32 Live = 0x80000006;
constexpr quint32 LiveTime = 0x80000007;
constexpr quint32 View = 0x80000243;
constexpr quint32 CaptureMode = 0x80000251;
constexpr quint32 Greeting = 0x80000443;
// The case of a program that connects and greets in a loop.
constexpr quint32 Churn = 0;

// What the figures are held to; a case beyond one is marked, and the benchmark ends with status 1.
constexpr qint64 WorstAnswerBoundMs = 2000;
constexpr long MemoryBackBoundKiB = 32 * 1024;
#ifdef __SANITIZE_ADDRESS__
constexpr bool SanitizerKeepsFreedMemory = true;
#else
constexpr bool SanitizerKeepsFreedMemory = false;
#endif
constexpr qint64 LogBoundBytes = 64 * 1024;
constexpr qint64 ErrorBoundBytes = 4 * 1024;

const QList<quint32> CommandIds{
    0x80000003, 0x80000004, 0x80000005, 0x80000006, 0x80000007, 0x80000200, 0x80000201, 0x80000202, 0x80000203,
    0x80000204, 0x80000205, 0x80000206, 0x80000207, 0x80000208, 0x80000209, 0x8000020a, 0x8000020b, 0x8000020c,
    0x8000020d, 0x8000020e, 0x8000020f, 0x80000210, 0x80000211, 0x80000212, 0x80000213, 0x80000240, 0x80000241,
    0x80000242, 0x80000244, 0x80000245, 0x80000250, 0x80000251, 0x8000040e, 0x8000040f, 0x80000411, 0x80000421,
    0x80000428, 0x80000441, 0x80000442, 0x80000451, 0x80000452, 0x80000453, 0x80000454};

QByteArray int32s(std::initializer_list<qint32> values)
{
    QByteArray bytes;
    for (const qint32 value : values) {
        for (int shift = 0; shift < 32; shift += 8)
            bytes.append(char((quint32(value) >> shift) & 0xFF));
    }
    return bytes;
}

QByteArray frame(quint32 id, const QByteArray &payload)
{
    return int32s({qint32(id), qint32(payload.size())}) + payload;
}

quint32 readU32(const char *bytes)
{
    const auto *b = reinterpret_cast<const uchar *>(bytes);
    return quint32(b[0]) | quint32(b[1]) << 8 | quint32(b[2]) << 16 | quint32(b[3]) << 24;
}

struct Case
{
    QString name;
    qint32 view = 0;
    quint32 id = 0;
    QList<QByteArray> payloads;
};

// Every payload a phone may send: none, too short, the small values, the greeting's versions, a
// window, a value out of range.
QList<QByteArray> everyPayload()
{
    QList<QByteArray> all{QByteArray(), QByteArray("\x01\x00", 2)};
    for (const qint32 value : {0, 1, 2, 3, -1, 100, 101, 102, 1000000})
        all.append(int32s({value}));
    all.append(QByteArray::fromHex("0000000010001000"));
    return all;
}

QList<Case> cases(const QStringList &only, int onlyView)
{
    QList<Case> all;
    const auto add = [&](const QString &name, qint32 view, quint32 id, const QList<QByteArray> &payloads) {
        if ((only.isEmpty() || only.contains(QString::number(id, 16))) && (onlyView < 0 || view == onlyView))
            all.append({name, view, id, payloads});
    };
    add(QStringLiteral("greeting, version 100"), 0, Greeting, {int32s({100})});
    add(QStringLiteral("greeting, version 101"), 0, Greeting, {int32s({101})});
    add(QStringLiteral("greeting, every version"), 0, Greeting, everyPayload());
    add(QStringLiteral("live start and stop"), 0, Live, {int32s({1}), int32s({0})});
    add(QStringLiteral("record start and stop"), 0, Record, {int32s({1}), int32s({0})});
    add(QStringLiteral("view, in range and out"), 0, View, {int32s({0}), int32s({4}), int32s({-1}), QByteArray(2, 0)});
    for (const qint32 view : {0, 1}) {
        for (const quint32 id : CommandIds)
            add(QStringLiteral("every payload"), view, id, everyPayload());
    }
    add(QStringLiteral("connect, greet, close"), 0, Churn, {int32s({102})});
    return all;
}

// The bytes written to the log files: the log begins a new file every 8 MiB and removes the oldest
// beyond 64 MiB, so each file's largest size seen counts, also once it is gone.
class LogWatch
{
public:
    explicit LogWatch(const QString &folder)
        : m_folder(folder)
    {
    }
    void look()
    {
        for (const QFileInfo &file : files())
            m_largest[file.fileName()] = qMax(m_largest.value(file.fileName()), file.size());
    }
    qint64 written()
    {
        look();
        qint64 total = 0;
        for (const qint64 size : qAsConst(m_largest))
            total += size;
        return total;
    }
    QByteArray text() const
    {
        QByteArray all;
        for (const QFileInfo &file : files()) {
            QFile log(file.filePath());
            if (log.open(QIODevice::ReadOnly))
                all += log.readAll();
        }
        return all;
    }

private:
    QFileInfoList files() const
    {
        return QDir(m_folder).entryInfoList({QStringLiteral("Lumidesk-*.log")}, QDir::Files, QDir::Name);
    }

    QString m_folder;
    QHash<QString, qint64> m_largest;
};

bool waitFor(const std::function<bool()> &done, int timeoutMs)
{
    QElapsedTimer clock;
    clock.start();
    while (!done() && clock.elapsed() < timeoutMs)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    return done();
}

void idle(int ms)
{
    waitFor([] { return false; }, ms);
}

// A fresh start of the program in a private home, with its log and standard error watched.
class Program
{
public:
    explicit Program(const QString &path, int layout = 0)
        : m_log(m_home.path() + QStringLiteral("/Documents/Qorv/Log/Tivlo"))
    {
        const QString data = m_home.path() + QStringLiteral("/.local/share");
        const QString runtime = m_home.path() + QStringLiteral("/run");
        QDir().mkpath(data + QStringLiteral("/Lumidesk/Qorv/Tivlo"));
        QDir().mkpath(m_home.path() + QStringLiteral("/Documents"));
        QDir().mkpath(runtime);
        QFile::setPermissions(runtime, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        QFile settings(data + QStringLiteral("/Lumidesk/Qorv/Tivlo/settings.ini"));
        if (!settings.open(QIODevice::WriteOnly) || settings.write("[Guid]\nEnabled=0\n") <= 0)
            return;
        settings.close();

        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("HOME"), m_home.path());
        environment.insert(QStringLiteral("XDG_DATA_HOME"), data);
        environment.insert(QStringLiteral("XDG_CONFIG_HOME"), m_home.path() + QStringLiteral("/.config"));
        environment.insert(QStringLiteral("XDG_CACHE_HOME"), m_home.path() + QStringLiteral("/.cache"));
        environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime);
        environment.insert(QStringLiteral("LUMIDESK_SIMULATE"), QStringLiteral("1"));
        m_process.setProcessEnvironment(environment);
        QObject::connect(&m_process, &QProcess::readyReadStandardError,
                         [this] { m_errors += m_process.readAllStandardError(); });
        QObject::connect(&m_process, &QProcess::readyReadStandardOutput,
                         [this] { m_output += m_process.readAllStandardOutput(); });
        m_process.start(path, {});
        m_process.waitForStarted(10000);
        if (layout > 0)
            chooseLayout(layout);
    }
    ~Program() { end(); }

    bool running() const { return m_process.state() == QProcess::Running; }
    qint64 pid() const { return m_process.processId(); }
    LogWatch &log() { return m_log; }
    qint64 errorBytes() const { return m_errors.size(); }

    // The port the log names; 0 when none came in time.
    quint16 loggedPort()
    {
        const QRegularExpression listening(QStringLiteral("Remote-control server listening on 127.0.0.1:(\\d+)"));
        quint16 port = 0;
        waitFor([&] {
            const QRegularExpressionMatch match = listening.match(QString::fromUtf8(m_log.text()));
            port = match.hasMatch() ? quint16(match.captured(1).toUInt()) : 0;
            return port != 0 || !running();
        }, 20000);
        return port;
    }

    // The port the process listens on, as soon as it does (the kernel's socket tables); 0 if it ends first.
    quint16 listeningPort() const
    {
        QElapsedTimer clock;
        clock.start();
        while (running() && clock.elapsed() < 20000) {
            if (const quint16 port = findListeningPort())
                return port;
            QThread::usleep(500);
        }
        return 0;
    }

    // The camera windows of the layout (1 one, 2 and 3 two) shown, as the layout pop-up chooses it.
    bool chooseLayout(int layout)
    {
        const int windows = layout == 1 ? 1 : 2;
        waitFor([this] { return m_output.contains("shown Lumidesk") || !running(); }, 20000);
        m_process.write(QByteArray("layout ") + QByteArray::number(layout) + '\n');
        return waitFor([&] { return m_output.count("shown CameraMainWidget") >= windows || !running(); }, 20000)
               && running();
    }

    void terminate()
    {
        if (running())
            ::kill(pid_t(m_process.processId()), SIGTERM);
    }

    void end()
    {
        terminate();
        if (!m_process.waitForFinished(30000))
            m_process.kill();
        m_process.waitForFinished(5000);
        m_errors += m_process.readAllStandardError();
    }

private:
    quint16 findListeningPort() const
    {
        QSet<QByteArray> sockets;
        const QString fds = QStringLiteral("/proc/%1/fd").arg(m_process.processId());
        for (const QString &fd : QDir(fds).entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot)) {
            const QString target = QFile::symLinkTarget(fds + QLatin1Char('/') + fd);
            if (target.contains(QStringLiteral("socket:[")))
                sockets.insert(target.section(QLatin1Char('['), 1).chopped(1).toLatin1());
        }
        for (const char *table : {"/proc/net/tcp", "/proc/net/tcp6"}) {
            QFile file(QString::fromLatin1(table));
            if (!file.open(QIODevice::ReadOnly))
                continue;
            const QList<QByteArray> lines = file.readAll().split('\n');
            for (const QByteArray &line : lines) {
                const QList<QByteArray> columns = line.simplified().split(' ');
                // State 0A: listening.
                if (columns.size() > 9 && columns.at(3) == "0A" && sockets.contains(columns.at(9)))
                    return quint16(columns.at(1).split(':').last().toUInt(nullptr, 16));
            }
        }
        return 0;
    }

    QTemporaryDir m_home;
    LogWatch m_log;
    QProcess m_process;
    QByteArray m_errors;
    QByteArray m_output;
};

// The user's own phone: greets, then asks for the view it shows every 200 ms, reading at once. The
// question carries a number, which the view command's answer echoes, so each answer is timed.
class UserPhone
{
public:
    UserPhone(quint16 port, qint32 view)
        : m_port(port)
        , m_view(view)
    {
        QObject::connect(&m_socket, &QTcpSocket::readyRead, [this] { read(); });
        QObject::connect(&m_timer, &QTimer::timeout, [this] { ask(); });
        connectAndGreet();
        m_timer.start(200);
    }

    int closes() const { return m_closes; }
    // The longest an answer took, counting the questions still open as they stand.
    qint64 worstMs() const
    {
        qint64 worst = m_worstMs;
        for (const auto &asked : m_open)
            worst = qMax(worst, m_clock.elapsed() - asked.second);
        return worst;
    }
    void resetWorst()
    {
        m_worstMs = 0;
        m_closes = 0;
    }

    // Stops what the flood left running, recordings and streams of the toolbar and the camera windows
    // alike, and leaves the windows' keystone and high-quality modes, as the user would; the phone
    // goes back to its view.
    void stopWhatRuns()
    {
        QByteArray stops;
        for (const qint32 view : {1, 2, 0}) {
            stops += frame(View, int32s({view})) + frame(Record, int32s({0})) + frame(Live, int32s({0}));
            if (view != 0)
                stops += frame(CaptureMode, int32s({0}));
        }
        m_socket.write(stops + frame(View, int32s({m_view})));
    }

private:
    void connectAndGreet()
    {
        m_buffer.clear();
        m_open.clear();
        m_socket.abort();
        m_socket.connectToHost(QHostAddress::LocalHost, m_port);
        if (m_socket.waitForConnected(5000))
            m_socket.write(frame(Greeting, int32s({102})));
    }

    void ask()
    {
        if (m_socket.state() != QAbstractSocket::ConnectedState) {
            // What was still open was never answered: as long as it waited.
            m_worstMs = worstMs();
            ++m_closes;
            connectAndGreet();
            return;
        }
        ++m_asked;
        m_open[m_asked] = m_clock.elapsed();
        m_socket.write(frame(View, int32s({m_view, m_asked})));
    }

    void read()
    {
        m_buffer += m_socket.readAll();
        int used = 0;
        while (m_buffer.size() - used >= 8) {
            const quint32 length = readU32(m_buffer.constData() + used + 4);
            if (quint32(m_buffer.size() - used - 8) < length)
                break;
            if (readU32(m_buffer.constData() + used) == View && length == 8) {
                const auto asked = m_open.find(qint32(readU32(m_buffer.constData() + used + 12)));
                if (asked != m_open.end()) {
                    m_worstMs = qMax(m_worstMs, m_clock.elapsed() - asked->second);
                    m_open.erase(asked);
                }
            }
            used += 8 + int(length);
        }
        m_buffer.remove(0, used);
    }

    quint16 m_port;
    qint32 m_view;
    QTcpSocket m_socket;
    QTimer m_timer;
    QByteArray m_buffer;
    QElapsedTimer m_clock = [] {
        QElapsedTimer clock;
        clock.start();
        return clock;
    }();
    std::map<qint32, qint64> m_open;
    qint32 m_asked = 0;
    qint64 m_worstMs = 0;
    int m_closes = 0;
};

// A phone that writes one command in a loop as fast as the program takes them, reading all it is sent,
// on a thread of its own; or, for the churn case, a program that connects, greets and closes at a rate.
class Flooder : public QThread
{
public:
    Flooder(quint16 port, const Case &flood, int churnRate)
        : m_port(port)
        , m_churnRate(churnRate)
        , m_churn(flood.id == Churn)
        , m_perRound(flood.payloads.size())
    {
        for (const QByteArray &payload : flood.payloads)
            m_round += frame(m_churn ? Greeting : flood.id, payload);
    }
    ~Flooder() override
    {
        m_stop = true;
        wait();
    }

    void stop()
    {
        m_stop = true;
        wait();
    }
    qint64 commands() const { return m_commands; }
    int closes() const { return m_closes; }

protected:
    void run() override
    {
        if (m_churn)
            churn();
        else
            flood();
    }

private:
    void flood()
    {
        while (!m_stop) {
            QTcpSocket socket;
            socket.connectToHost(QHostAddress::LocalHost, m_port);
            if (!socket.waitForConnected(5000))
                return;
            qint64 written = 0;
            while (!m_stop && socket.state() == QAbstractSocket::ConnectedState) {
                // The socket is kept busy, as a phone writing as fast as the program takes it does.
                while (socket.bytesToWrite() < 64 * 1024) {
                    socket.write(m_round);
                    written += m_perRound;
                }
                socket.waitForBytesWritten(20);
                socket.readAll();
                m_commands = written - socket.bytesToWrite() * m_perRound / m_round.size();
            }
            if (!m_stop)
                ++m_closes;
        }
    }

    void churn()
    {
        QElapsedTimer clock;
        clock.start();
        for (qint64 made = 0; !m_stop; ++made) {
            const qint64 due = made * 1000 / m_churnRate;
            if (due > clock.elapsed())
                QThread::msleep(ulong(due - clock.elapsed()));
            QTcpSocket socket;
            socket.connectToHost(QHostAddress::LocalHost, m_port);
            if (!socket.waitForConnected(5000))
                continue;
            socket.write(m_round);
            socket.waitForBytesWritten(1000);
            socket.disconnectFromHost();
            ++m_commands;
        }
    }

    quint16 m_port;
    int m_churnRate;
    bool m_churn;
    int m_perRound;
    QByteArray m_round;
    std::atomic<bool> m_stop{false};
    std::atomic<qint64> m_commands{0};
    std::atomic<int> m_closes{0};
};

struct Figures
{
    qint64 commands = 0;
    int userCloses = 0;
    int flooderCloses = 0;
    qint64 worstMs = 0;
    long rssBeforeKiB = 0;
    long rssEndKiB = 0;
    long rssAfterKiB = 0;
    // The memory no file backs, before and after: what the flood may have left behind.
    long anonymousBeforeKiB = 0;
    long anonymousAfterKiB = 0;
    qint64 logBytes = 0;
    qint64 errorBytes = 0;
    bool ok = false;
};

Figures run(const QString &path, int layout, const Case &flood, int seconds, int afterSeconds, int churnRate)
{
    Figures figures;
    Program program(path, layout);
    const quint16 port = program.loggedPort();
    if (port == 0)
        return figures;
    UserPhone user(port, flood.view);
    // The start's own work settles before the figures begin.
    idle(2000);
    user.resetWorst();
    const qint64 logBefore = program.log().written();
    const qint64 errorsBefore = program.errorBytes();
    figures.rssBeforeKiB = residentKiB(program.pid());
    figures.anonymousBeforeKiB = statusKiB("RssAnon", program.pid());

    Flooder flooder(port, flood, churnRate);
    flooder.start();
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < seconds * 1000 && program.running()) {
        idle(100);
        program.log().look();
    }
    figures.rssEndKiB = residentKiB(program.pid());
    flooder.stop();
    figures.commands = flooder.commands();
    figures.flooderCloses = flooder.closes();
    figures.userCloses = user.closes();
    figures.worstMs = user.worstMs();

    user.stopWhatRuns();
    clock.restart();
    while (clock.elapsed() < afterSeconds * 1000 && program.running()) {
        idle(100);
        program.log().look();
    }
    figures.rssAfterKiB = residentKiB(program.pid());
    figures.anonymousAfterKiB = statusKiB("RssAnon", program.pid());
    figures.ok = program.running();
    figures.logBytes = program.log().written() - logBefore;
    program.end();
    figures.errorBytes = program.errorBytes() - errorsBefore;
    return figures;
}

QStringList verdict(const Figures &figures)
{
    QStringList beyond;
    if (!figures.ok)
        beyond << QStringLiteral("the program did not serve");
    if (figures.userCloses > 0)
        beyond << QStringLiteral("user's phone closed");
    if (figures.worstMs > WorstAnswerBoundMs)
        beyond << QStringLiteral("answer over %1 ms").arg(WorstAnswerBoundMs);
    // The libraries a recording or a stream loads stay, files the system shares and may drop. Under
    // AddressSanitizer freed memory sits in its quarantine (256 MiB) on purpose, so it never comes back.
    if (!SanitizerKeepsFreedMemory && figures.anonymousAfterKiB > figures.anonymousBeforeKiB + MemoryBackBoundKiB)
        beyond << QStringLiteral("memory not back");
    if (figures.logBytes > LogBoundBytes)
        beyond << QStringLiteral("log");
    if (figures.errorBytes > ErrorBoundBytes)
        beyond << QStringLiteral("standard error");
    return beyond;
}

int floodCases(const QString &path, int layout, const QList<Case> &all, int seconds, int afterSeconds, int churnRate)
{
    std::printf("%s, layout %d, %d s of flood, memory again %d s after; churn at %d connections a second\n",
                qPrintable(path), layout, seconds, afterSeconds, churnRate);
    if (SanitizerKeepsFreedMemory)
        std::printf("AddressSanitizer's quarantine keeps freed memory: memory is shown, not judged\n");
    std::printf("%-4s %-10s %-23s %10s %6s %8s %8s %8s %8s %8s %8s %8s %6s  %s\n", "view", "id", "payloads",
                "commands", "closes", "worst ms", "RSS0 MiB", "RSS1 MiB", "RSS2 MiB", "anon+MiB", "log B", "stderr B",
                "fclose", "");
    int failed = 0;
    for (const Case &flood : all) {
        const Figures figures = run(path, layout, flood, seconds, afterSeconds, churnRate);
        const QStringList beyond = verdict(figures);
        failed += beyond.isEmpty() ? 0 : 1;
        std::printf("%-4d 0x%-8x %-23s %10lld %6d %8lld %8.1f %8.1f %8.1f %8.1f %8lld %8lld %6d  %s\n", flood.view,
                    flood.id, qPrintable(flood.name), figures.commands, figures.userCloses, figures.worstMs,
                    figures.rssBeforeKiB / 1024.0, figures.rssEndKiB / 1024.0, figures.rssAfterKiB / 1024.0,
                    (figures.anonymousAfterKiB - figures.anonymousBeforeKiB) / 1024.0, figures.logBytes,
                    figures.errorBytes, figures.flooderCloses,
                    beyond.isEmpty() ? "ok" : qPrintable(QStringLiteral("BEYOND: ") + beyond.join(QStringLiteral(", "))));
        std::fflush(stdout);
    }
    return failed;
}

// A phone that connects as soon as the program's port is open, while the program before it is still
// ending: greets, asks the view, the record and live times and the view again, each within 2 s.
int starts(const QString &path, int count, quint16 buildPort)
{
    std::printf("%s, %d starts, each begun as the one before began to end; the phone polls %s\n", qPrintable(path),
                count, buildPort ? qPrintable(QStringLiteral("port %1").arg(buildPort)) : "the new program's port");
    std::printf("%5s %10s %10s %8s %8s %8s %8s %8s %10s\n", "start", "port ms", "answered", "greet", "view",
                "rec time", "liv time", "view", "log 4 ln");
    std::unique_ptr<Program> before;
    int failed = 0;
    for (int i = 0; i < count; ++i) {
        if (before) {
            before->terminate();
            waitFor([&] { return before->log().text().contains("Toolbar closing.") || !before->running(); }, 20000);
        }
        auto program = std::make_unique<Program>(path);
        QElapsedTimer clock;
        clock.start();
        QTcpSocket phone;
        if (buildPort) {
            while (clock.elapsed() < 20000) {
                phone.abort();
                phone.connectToHost(QHostAddress::LocalHost, buildPort);
                if (phone.waitForConnected(1000))
                    break;
                QThread::usleep(500);
            }
        } else {
            phone.connectToHost(QHostAddress::LocalHost, program->listeningPort());
            phone.waitForConnected(5000);
        }
        const qint64 connectedMs = clock.elapsed();
        QByteArray buffer;
        const auto askFor = [&](quint32 id, const QByteArray &payload) -> qint64 {
            QElapsedTimer answer;
            answer.start();
            phone.write(frame(id, payload));
            bool answered = false;
            waitFor([&] {
                buffer += phone.readAll();
                while (buffer.size() >= 8 && quint32(buffer.size() - 8) >= readU32(buffer.constData() + 4)) {
                    const quint32 length = readU32(buffer.constData() + 4);
                    answered = answered || readU32(buffer.constData()) == id;
                    buffer.remove(0, 8 + int(length));
                }
                return answered || phone.state() != QAbstractSocket::ConnectedState;
            }, 2000);
            return answered ? answer.elapsed() : -1;
        };
        const QList<qint64> answers{askFor(Greeting, int32s({102})), askFor(View, int32s({0})),
                                    askFor(RecordTime, QByteArray()), askFor(LiveTime, QByteArray()),
                                    askFor(View, int32s({0}))};
        const int answered = int(std::count_if(answers.cbegin(), answers.cend(), [](qint64 ms) { return ms >= 0; }));
        failed += answered == answers.size() ? 0 : 1;
        // What the start wrote at level 4, once its panel is up.
        idle(1500);
        const int logLines = program->log().text().count('\n');
        std::printf("%5d %10lld %7d/%d", i + 1, connectedMs, answered, int(answers.size()));
        for (const qint64 ms : answers)
            std::printf(" %8s", ms < 0 ? "-" : qPrintable(QString::number(ms)));
        std::printf(" %10d\n", logLines);
        std::fflush(stdout);
        before = std::move(program);
    }
    return failed;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList arguments = app.arguments();
    QString path = QStringLiteral(LUMIDESK_BINARY_DIR "/bin/LumideskTestHost");
    int layout = 2;
    int seconds = 30;
    int afterSeconds = 30;
    int churnRate = 200;
    int startCount = 0;
    quint16 buildPort = 0;
    int part = 0;
    int parts = 1;
    int onlyView = -1;
    QStringList only;
    for (int i = 1; i < arguments.size(); ++i) {
        const QString argument = arguments.at(i);
        const QString value = i + 1 < arguments.size() ? arguments.at(i + 1) : QString();
        if (argument == QLatin1String("--program"))
            path = arguments.value(++i);
        else if (argument == QLatin1String("--layout"))
            layout = arguments.value(++i).toInt();
        else if (argument == QLatin1String("--seconds"))
            seconds = qMax(1, arguments.value(++i).toInt());
        else if (argument == QLatin1String("--after"))
            afterSeconds = qMax(0, arguments.value(++i).toInt());
        else if (argument == QLatin1String("--churn-rate"))
            churnRate = qMax(1, arguments.value(++i).toInt());
        else if (argument == QLatin1String("--starts"))
            startCount = qMax(1, arguments.value(++i).toInt());
        else if (argument == QLatin1String("--view"))
            onlyView = arguments.value(++i).toInt();
        else if (argument == QLatin1String("--port"))
            buildPort = quint16(arguments.value(++i).toUInt());
        else if (argument == QLatin1String("--part")) {
            part = value.section(QLatin1Char('/'), 0, 0).toInt() - 1;
            parts = qMax(1, value.section(QLatin1Char('/'), 1, 1).toInt());
            ++i;
        } else if (argument == QLatin1String("--only")) {
            for (const QString &id : arguments.value(++i).toLower().split(QLatin1Char(',')))
                only.append(QString(id).remove(QStringLiteral("0x")));
        } else if (argument == QLatin1String("--quick")) {
            seconds = 1;
            afterSeconds = 1;
            only = QStringList{QStringLiteral("80000443")};
        }
    }
    if (startCount > 0)
        return starts(path, startCount, buildPort) == 0 ? 0 : 1;
    QList<Case> chosen;
    const QList<Case> all = cases(only, onlyView);
    for (int i = 0; i < all.size(); ++i) {
        if (i % parts == part)
            chosen.append(all.at(i));
    }
    return floodCases(path, layout, chosen, seconds, afterSeconds, churnRate) == 0 ? 0 : 1;
}
