// Prints what a phone that sends one command in a loop costs Lumidesk: for each command id of the
// phone's protocol (the greeting with versions 100 and 101 and the live and record starts and stops
// among them), the bytes the log and standard error gain while it floods the program for a number of
// seconds, the commands it got handed on, the user's own phone's worst answer time meanwhile (a
// second connection asking the view it shows, or for the desktop's picture request back) and the
// program's memory at the end. Each case runs against a fresh start of the program, simulated
// devices, no stream address, in a private home, all on the loopback interface.
//
// Run it on an X display, e.g. xvfb-run -s "-screen 0 1920x1080x24" dbus-run-session build/bin/bench_phone_flood
// [--program <Lumidesk>] [--seconds N] [--only <id in hex>] [--quick]

#include "residentmemory.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QHash>
#include <QHostAddress>
#include <QProcess>
#include <QRegularExpression>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTimer>

#include <cstdio>
#include <functional>

namespace {

constexpr quint32 Record = 0x80000004;
constexpr quint32 Live = 0x80000006;
constexpr quint32 Picture = 0x80000200;
constexpr quint32 View = 0x80000243;
constexpr quint32 Greeting = 0x80000443;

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

QList<Case> cases(const QString &only)
{
    QList<Case> all;
    const auto add = [&](const QString &name, qint32 view, quint32 id, const QList<QByteArray> &payloads) {
        if (only.isEmpty() || QString::number(id, 16) == only)
            all.append({name, view, id, payloads});
    };
    add(QStringLiteral("greeting, version 100"), 0, Greeting, {int32s({100})});
    add(QStringLiteral("greeting, version 101"), 0, Greeting, {int32s({101})});
    add(QStringLiteral("greeting, every version"), 0, Greeting, everyPayload());
    add(QStringLiteral("live start and stop"), 0, Live, {int32s({1}), int32s({0})});
    add(QStringLiteral("record start and stop"), 0, Record, {int32s({1}), int32s({0})});
    // The view command itself keeps the toolbar's view, where the picture request is echoed.
    add(QStringLiteral("view, in range and out"), 0, View, {int32s({0}), int32s({4}), int32s({-1}), QByteArray(2, 0)});
    for (const qint32 view : {0, 1}) {
        for (const quint32 id : CommandIds)
            add(QStringLiteral("every payload"), view, id, everyPayload());
    }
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
        for (const QFileInfo &file : QDir(m_folder).entryInfoList({QStringLiteral("Lumidesk-*.log")}, QDir::Files))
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

private:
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

// A connection to the program's phone server that collects the frames it is sent.
class Phone
{
public:
    bool connectTo(quint16 port)
    {
        m_socket.connectToHost(QHostAddress::LocalHost, port);
        return m_socket.waitForConnected(10000);
    }
    QTcpSocket &socket() { return m_socket; }

    // Frames arrived since the last call.
    QList<QPair<quint32, QByteArray>> take()
    {
        m_buffer += m_socket.readAll();
        QList<QPair<quint32, QByteArray>> frames;
        while (m_buffer.size() >= 8) {
            const quint32 length = readU32(m_buffer.constData() + 4);
            if (quint32(m_buffer.size() - 8) < length)
                break;
            frames.append({readU32(m_buffer.constData()), m_buffer.mid(8, int(length))});
            m_buffer.remove(0, 8 + int(length));
        }
        return frames;
    }

    // Sends a command and waits for the first frame the match accepts; its time in ms, -1 if none came.
    qint64 ask(quint32 id, const QByteArray &payload, const std::function<bool(quint32, const QByteArray &)> &match,
               int timeoutMs)
    {
        QElapsedTimer clock;
        clock.start();
        m_socket.write(frame(id, payload));
        bool answered = false;
        waitFor([&] {
            for (const auto &each : take())
                answered = answered || match(each.first, each.second);
            return answered || m_socket.state() != QAbstractSocket::ConnectedState;
        }, timeoutMs);
        return answered ? clock.elapsed() : -1;
    }

private:
    QTcpSocket m_socket;
    QByteArray m_buffer;
};

struct Figures
{
    qint64 commands = 0;
    qint64 logBytes = 0;
    qint64 errorBytes = 0;
    qint64 worstMs = 0;
    long rssKiB = 0;
    bool ok = false;
};

Figures run(const QString &program, const Case &flood, int seconds)
{
    Figures figures;
    QTemporaryDir home;
    const QString documents = home.path() + QStringLiteral("/Documents");
    const QString data = home.path() + QStringLiteral("/.local/share");
    const QString runtime = home.path() + QStringLiteral("/run");
    QDir().mkpath(data + QStringLiteral("/Lumidesk/Qorv/Tivlo"));
    QDir().mkpath(documents);
    QDir().mkpath(runtime);
    QFile::setPermissions(runtime, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    QFile settings(data + QStringLiteral("/Lumidesk/Qorv/Tivlo/settings.ini"));
    if (!settings.open(QIODevice::WriteOnly) || settings.write("[Guid]\nEnabled=0\n") <= 0)
        return figures;
    settings.close();

    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("HOME"), home.path());
    environment.insert(QStringLiteral("XDG_DATA_HOME"), data);
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), home.path() + QStringLiteral("/.config"));
    environment.insert(QStringLiteral("XDG_CACHE_HOME"), home.path() + QStringLiteral("/.cache"));
    environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime);
    environment.insert(QStringLiteral("LUMIDESK_SIMULATE"), QStringLiteral("1"));
    QProcess lumidesk;
    lumidesk.setProcessEnvironment(environment);
    lumidesk.start(program, {});
    if (!lumidesk.waitForStarted(10000))
        return figures;
    QByteArray errors;
    QObject::connect(&lumidesk, &QProcess::readyReadStandardError, [&] { errors += lumidesk.readAllStandardError(); });
    const QString logs = documents + QStringLiteral("/Qorv/Log/Tivlo");
    const QRegularExpression listening(QStringLiteral("Remote-control server listening on 127.0.0.1:(\\d+)"));
    quint16 port = 0;
    waitFor([&] {
        for (const QFileInfo &file : QDir(logs).entryInfoList({QStringLiteral("Lumidesk-*.log")}, QDir::Files)) {
            QFile log(file.filePath());
            if (log.open(QIODevice::ReadOnly)) {
                const QRegularExpressionMatch match = listening.match(QString::fromUtf8(log.readAll()));
                if (match.hasMatch())
                    port = quint16(match.captured(1).toUInt());
            }
        }
        return port != 0;
    }, 20000);
    Phone flooder;
    Phone user;
    if (port == 0 || !flooder.connectTo(port) || !user.connectTo(port)) {
        lumidesk.kill();
        lumidesk.waitForFinished();
        return figures;
    }
    const QByteArray view = int32s({flood.view});
    const auto viewEcho = [&view](quint32 id, const QByteArray &payload) { return id == View && payload == view; };
    flooder.ask(View, view, viewEcho, 10000);
    user.ask(View, view, viewEcho, 10000);
    // Let the start's own work settle before the figures begin.
    waitFor([] { return false; }, 1000);
    LogWatch log(logs);
    const qint64 logBefore = log.written();
    const int errorsBefore = errors.size();

    QByteArray round;
    for (const QByteArray &payload : flood.payloads)
        round += frame(flood.id, payload);
    QObject::connect(&flooder.socket(), &QTcpSocket::readyRead, [&] { flooder.socket().readAll(); });
    QElapsedTimer clock;
    clock.start();
    qint64 probe = 0;
    while (clock.elapsed() < seconds * 1000 && lumidesk.state() == QProcess::Running) {
        // The flood keeps its socket busy, as a phone writing as fast as the program takes it does.
        while (flooder.socket().bytesToWrite() < 64 * 1024) {
            flooder.socket().write(round);
            figures.commands += flood.payloads.size();
        }
        qint64 answer = 0;
        if (flood.view == 0) {
            const QByteArray mark = QByteArray("probe") + QByteArray::number(++probe);
            answer = user.ask(Picture, mark, [&mark](quint32 id, const QByteArray &payload) {
                return id == Picture && payload == mark;
            }, 60000);
        } else {
            answer = user.ask(View, view, viewEcho, 60000);
        }
        figures.worstMs = qMax(figures.worstMs, answer < 0 ? 60000 : answer);
        log.look();
    }
    figures.commands -= flooder.socket().bytesToWrite() / (round.size() / flood.payloads.size());
    figures.logBytes = log.written() - logBefore;
    figures.rssKiB = residentKiB(lumidesk.processId());
    lumidesk.terminate();
    lumidesk.waitForFinished(20000);
    errors += lumidesk.readAllStandardError();
    figures.errorBytes = errors.size() - errorsBefore;
    figures.ok = true;
    return figures;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList arguments = app.arguments();
    QString program = QStringLiteral(LUMIDESK_BINARY_DIR "/bin/Lumidesk");
    int seconds = 30;
    QString only;
    for (int i = 1; i < arguments.size(); ++i) {
        if (arguments.at(i) == QLatin1String("--program") && i + 1 < arguments.size())
            program = arguments.at(++i);
        else if (arguments.at(i) == QLatin1String("--seconds") && i + 1 < arguments.size())
            seconds = qMax(1, arguments.at(++i).toInt());
        else if (arguments.at(i) == QLatin1String("--only") && i + 1 < arguments.size())
            only = arguments.at(++i).toLower().remove(QStringLiteral("0x"));
        else if (arguments.at(i) == QLatin1String("--quick"))
            seconds = 1, only = QStringLiteral("80000443");
    }
    std::printf("%s, %d s a case\n", qPrintable(program), seconds);
    std::printf("%-5s %-11s %-25s %10s %10s %10s %13s %8s\n", "view", "id", "payloads", "commands", "log B", "stderr B",
                "worst ans ms", "RSS MiB");
    int failed = 0;
    for (const Case &flood : cases(only)) {
        const Figures figures = run(program, flood, seconds);
        if (!figures.ok)
            ++failed;
        std::printf("%-5d 0x%-9x %-25s %10lld %10lld %10lld %13lld %8ld%s\n", flood.view, flood.id,
                    qPrintable(flood.name), figures.commands, figures.logBytes, figures.errorBytes, figures.worstMs,
                    figures.rssKiB / 1024, figures.ok ? "" : "  (the program did not serve)");
        std::fflush(stdout);
    }
    return failed == 0 ? 0 : 1;
}
