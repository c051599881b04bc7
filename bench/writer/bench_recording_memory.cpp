// The memory Lumidesk holds after desktop recordings, as a user who records now and then sees it: the
// program as built, with simulated devices and DrawletApp beside it, in a private home, driven by a
// phone over the remote-control server (record start, a few seconds, record stop). Prints the
// program's resident memory at the start, after the recordings and after an idle time, each split
// into where it lies (the main heap, the heaps of the C library's thread arenas, other anonymous
// memory, files), and what the program's log says each recording gave back.
//
// Run it on an X display, e.g.
//   xvfb-run -s "-screen 0 1920x1080x24" build/bin/bench_recording_memory [--recordings N]
//       [--seconds S] [--idle S] [--program PATH]
// (defaults: 20 recordings of 2 s, 300 s idle, the Lumidesk of this build).

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QSettings>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QThread>
#include <QtEndian>

#include <csignal>
#include <cstdio>

namespace {

constexpr quint32 RecordStateId = 0x80000004;
constexpr int WaitMs = 60000;
// A thread arena's heap starts at a multiple of this (the C library's HEAP_MAX_SIZE on 64 bits).
constexpr quint64 ArenaHeapAlignment = quint64(64) << 20;

struct Options
{
    int recordings = 20;
    int seconds = 2;
    int idleSeconds = 300;
    QString program = QStringLiteral(LUMIDESK_PROGRAM_FILE);
};

Options parse(const QStringList &arguments)
{
    Options options;
    for (int i = 1; i + 1 < arguments.size(); i += 2) {
        const QString &name = arguments.at(i);
        const QString &value = arguments.at(i + 1);
        if (name == QLatin1String("--recordings"))
            options.recordings = value.toInt();
        else if (name == QLatin1String("--seconds"))
            options.seconds = value.toInt();
        else if (name == QLatin1String("--idle"))
            options.idleSeconds = value.toInt();
        else if (name == QLatin1String("--program"))
            options.program = value;
    }
    return options;
}

// Resident memory of a process in KiB, split by where it lies.
struct Memory
{
    qint64 total = 0;
    qint64 mainHeap = 0;
    qint64 arenaHeaps = 0;
    qint64 otherAnonymous = 0;
    qint64 shared = 0;
    qint64 files = 0;
    int threads = 0;
};

qint64 kib(const QByteArray &line)
{
    return line.mid(line.indexOf(':') + 1).trimmed().split(' ').first().toLongLong();
}

Memory memoryOf(qint64 pid)
{
    Memory memory;
    QFile smaps(QStringLiteral("/proc/%1/smaps").arg(pid));
    if (!smaps.open(QIODevice::ReadOnly))
        return memory;
    enum Kind { MainHeap, ArenaHeap, Anonymous, Shared, File } kind = Anonymous;
    const QRegularExpression header(QStringLiteral("^([0-9a-f]+)-[0-9a-f]+ (\\S+) \\S+ \\S+ (\\d+)\\s*(.*)$"));
    for (const QByteArray &line : smaps.readAll().split('\n')) {
        const QRegularExpressionMatch mapping = header.match(QString::fromLatin1(line));
        if (mapping.hasMatch()) {
            const QString name = mapping.captured(4);
            const bool anonymous = mapping.captured(3) == QLatin1String("0") && !name.startsWith(QLatin1Char('/'));
            if (name == QLatin1String("[heap]"))
                kind = MainHeap;
            else if (mapping.captured(2).endsWith(QLatin1Char('s')))
                kind = Shared; // the X server's shared images among them
            else if (anonymous && name.isEmpty() && mapping.captured(1).toULongLong(nullptr, 16) % ArenaHeapAlignment == 0)
                kind = ArenaHeap;
            else if (anonymous)
                kind = Anonymous;
            else
                kind = File;
            continue;
        }
        if (!line.startsWith("Rss:"))
            continue;
        const qint64 resident = kib(line);
        memory.total += resident;
        switch (kind) {
        case MainHeap:
            memory.mainHeap += resident;
            break;
        case ArenaHeap:
            memory.arenaHeaps += resident;
            break;
        case Anonymous:
            memory.otherAnonymous += resident;
            break;
        case Shared:
            memory.shared += resident;
            break;
        case File:
            memory.files += resident;
            break;
        }
    }
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (status.open(QIODevice::ReadOnly)) {
        for (const QByteArray &line : status.readAll().split('\n')) {
            if (line.startsWith("Threads:"))
                memory.threads = int(kib(line));
        }
    }
    return memory;
}

void print(const char *when, const Memory &memory)
{
    std::printf("%-22s %4lld MB resident: main heap %lld MB, thread arenas' heaps %lld MB, other anonymous "
                "%lld MB, shared memory %lld MB, files %lld MB; %d threads\n",
                when, memory.total >> 10, memory.mainHeap >> 10, memory.arenaHeaps >> 10,
                memory.otherAnonymous >> 10, memory.shared >> 10, memory.files >> 10, memory.threads);
    std::fflush(stdout);
}

QByteArray loadAverage()
{
    QFile file(QStringLiteral("/proc/loadavg"));
    return file.open(QIODevice::ReadOnly) ? file.readAll().split(' ').mid(0, 3).join(' ') : QByteArray("unknown");
}

// The program in a home of its own, with its log at the level that says what each recording gave back.
class Program
{
public:
    explicit Program(const QString &path)
        : m_path(path)
    {
    }

    ~Program() { stop(); }

    bool start()
    {
        if (!m_home.isValid() || !QDir().mkpath(m_home.filePath(QStringLiteral("run"))))
            return false;
        QFile::setPermissions(m_home.filePath(QStringLiteral("run")), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        QSettings settings(m_home.filePath(QStringLiteral(".local/share/Lumidesk/Qorv/Tivlo/settings.ini")),
                           QSettings::IniFormat);
        settings.setValue(QStringLiteral("Guid/Enabled"), 0);
        settings.setValue(QStringLiteral("Journix/LogLevel"), 7);
        settings.sync();

        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("HOME"), m_home.path());
        environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), m_home.filePath(QStringLiteral("run")));
        for (const char *name : {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME", "XDG_DOCUMENTS_DIR"})
            environment.remove(QString::fromLatin1(name));
        environment.insert(QStringLiteral("LUMIDESK_SIMULATE"), QStringLiteral("1"));
        m_process.setProcessEnvironment(environment);
        m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_process.setStandardOutputFile(QProcess::nullDevice());
        m_process.start(m_path, QStringList());
        return m_process.waitForStarted();
    }

    void stop()
    {
        if (m_process.state() == QProcess::NotRunning)
            return;
        // As a logout ends it: the program closes as its close button does.
        ::kill(pid_t(m_process.processId()), SIGTERM);
        if (!m_process.waitForFinished(WaitMs))
            m_process.kill();
        m_process.waitForFinished();
    }

    qint64 pid() const { return m_process.processId(); }
    bool isRunning() const { return m_process.state() == QProcess::Running; }

    QByteArray log() const
    {
        const QDir folder(m_home.filePath(QStringLiteral("Documents/Qorv/Log/Tivlo")));
        QByteArray all;
        for (const QString &name : folder.entryList({QStringLiteral("Lumidesk-*.log")}, QDir::Files, QDir::Name)) {
            QFile file(folder.filePath(name));
            if (file.open(QIODevice::ReadOnly))
                all += file.readAll();
        }
        return all;
    }

    // Waits until the log holds at least count lines with the text; false when the wait runs out.
    bool waitForLines(const QByteArray &text, int count) const
    {
        QElapsedTimer clock;
        clock.start();
        while (log().count(text) < count) {
            if (clock.elapsed() > WaitMs || !isRunning())
                return false;
            QThread::msleep(20);
        }
        return true;
    }

private:
    QString m_path;
    QTemporaryDir m_home;
    QProcess m_process;
};

QByteArray frame(quint32 id, qint32 value)
{
    QByteArray bytes(12, '\0');
    qToLittleEndian(id, bytes.data());
    qToLittleEndian(quint32(4), bytes.data() + 4);
    qToLittleEndian(value, bytes.data() + 8);
    return bytes;
}

bool send(QTcpSocket &phone, qint32 recordAction)
{
    phone.write(frame(RecordStateId, recordAction));
    return phone.waitForBytesWritten(WaitMs);
}

// What the log says the recordings gave back, in KiB.
void printGivenBack(const QByteArray &log)
{
    const QRegularExpression line(QStringLiteral("(-?\\d+) KiB[^\\n]*given back"));
    QList<qint64> amounts;
    QRegularExpressionMatchIterator matches = line.globalMatch(QString::fromUtf8(log));
    while (matches.hasNext())
        amounts.append(matches.next().captured(1).toLongLong());
    if (amounts.isEmpty()) {
        std::printf("the log names no memory given back\n");
        return;
    }
    const auto [least, most] = std::minmax_element(amounts.cbegin(), amounts.cend());
    qint64 sum = 0;
    for (const qint64 amount : amounts)
        sum += amount;
    std::printf("given back, as the log says: %d times, %lld to %lld MB, %lld MB in all\n", int(amounts.size()),
                *least >> 10, *most >> 10, sum >> 10);
}

int run(const Options &options)
{
    std::printf("%s: %d desktop recordings of %d s, then %d s idle (load %s)\n", qPrintable(options.program),
                options.recordings, options.seconds, options.idleSeconds, loadAverage().constData());
    Program program(options.program);
    if (!program.start()) {
        std::fprintf(stderr, "cannot start %s\n", qPrintable(options.program));
        return 1;
    }
    const QRegularExpression listening(QStringLiteral("Remote-control server listening on 127.0.0.1:(\\d+)"));
    QRegularExpressionMatch port;
    QElapsedTimer clock;
    clock.start();
    while (!(port = listening.match(QString::fromUtf8(program.log()))).hasMatch()) {
        if (clock.elapsed() > WaitMs || !program.isRunning()) {
            std::fprintf(stderr, "the remote-control server did not start\n");
            return 1;
        }
        QThread::msleep(20);
    }
    QTcpSocket phone;
    phone.connectToHost(QStringLiteral("127.0.0.1"), quint16(port.captured(1).toUInt()));
    if (!phone.waitForConnected(WaitMs)) {
        std::fprintf(stderr, "no connection to the remote-control server\n");
        return 1;
    }
    print("at start:", memoryOf(program.pid()));

    for (int i = 1; i <= options.recordings; ++i) {
        if (!send(phone, 1) || !program.waitForLines("Desktop recording started", i)) {
            std::fprintf(stderr, "recording %d did not start\n", i);
            return 1;
        }
        // The recording's length: what a user records, not a wait for the program.
        QThread::sleep(ulong(options.seconds));
        if (!send(phone, 0) || !program.waitForLines("Desktop recording written", i)
            || !program.waitForLines("given back", i)) {
            std::fprintf(stderr, "recording %d was not written and given back\n", i);
            return 1;
        }
        while (phone.waitForReadyRead(0))
            phone.readAll();
    }
    const QByteArray after = QByteArray("after ") + QByteArray::number(options.recordings) + " recordings:";
    print(after.constData(), memoryOf(program.pid()));
    QThread::sleep(ulong(options.idleSeconds));
    const QByteArray idle = QByteArray("after ") + QByteArray::number(options.idleSeconds) + " s idle:";
    print(idle.constData(), memoryOf(program.pid()));
    printGivenBack(program.log());
    program.stop();
    return 0;
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication application(argc, argv);
    return run(parse(application.arguments()));
}
