// The X server going away under the programs, as a logout or a crashed server takes it: each run starts
// the test build of Lumidesk (which starts the real DrawletApp) on an X server of its own, with the
// simulated cameras and the real screen, brings it to picture in picture or into a desktop recording,
// and kills the server. Both programs end with status 1, by their own hand (no signal, no core), and
// Lumidesk says so in one line; the recording is finished and plays to its last frame.
#include "phoneclient.h"
#include "privatedisplay.h"
#include "writerprobe.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QSettings>
#include <QTemporaryDir>
#include <QtTest>

namespace {

const int WaitMs = 30000;

QByteArray fileBytes(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// One run of the program in a home of its own, on a display of its own.
class Run
{
public:
    bool start()
    {
        if (!m_home.isValid() || !m_display.start())
            return false;
        QDir home(m_home.path());
        home.mkpath(QStringLiteral("Documents"));
        home.mkpath(QStringLiteral("run"));
        QFile::setPermissions(path(QStringLiteral("run")), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        // A later start: the toolbar, not the first-run guide.
        QSettings(path(QStringLiteral(".local/share/Lumidesk/Qorv/Tivlo/settings.ini")), QSettings::IniFormat)
                .setValue(QStringLiteral("Guid/Enabled"), 0);

        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("DISPLAY"), m_display.name());
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        environment.insert(QStringLiteral("HOME"), m_home.path());
        environment.insert(QStringLiteral("XDG_CONFIG_HOME"), path(QStringLiteral(".config")));
        environment.insert(QStringLiteral("XDG_DATA_HOME"), path(QStringLiteral(".local/share")));
        environment.insert(QStringLiteral("XDG_CACHE_HOME"), path(QStringLiteral(".cache")));
        environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), path(QStringLiteral("run")));
        environment.insert(QStringLiteral("LUMIDESK_SIMULATE"), QStringLiteral("1"));
        m_program.setProcessEnvironment(environment);
        m_program.start(qEnvironmentVariable("LUMIDESK_PROGRAM"), QStringList());
        return m_program.waitForStarted(WaitMs);
    }

    QString path(const QString &relative) const { return m_home.path() + QLatin1Char('/') + relative; }
    QString displayName() const { return m_display.name(); }
    QProcess &program() { return m_program; }
    void killDisplay() { m_display.kill(); }

    // The first line of the hook's output that starts with prefix; empty when none comes in time.
    QString waitForLine(const QString &prefix)
    {
        QElapsedTimer clock;
        clock.start();
        while (clock.elapsed() < WaitMs) {
            while (m_program.canReadLine()) {
                const QString line = QString::fromUtf8(m_program.readLine()).trimmed();
                if (line.startsWith(prefix))
                    return line;
            }
            if (m_program.state() == QProcess::NotRunning
                || !m_program.waitForReadyRead(int(qMax<qint64>(1, WaitMs - clock.elapsed()))))
                break;
        }
        qWarning("no \"%s\" line; its errors: %s", qPrintable(prefix), m_program.readAllStandardError().constData());
        return QString();
    }

    QByteArray log() const
    {
        QByteArray all;
        const QDir folder(path(QStringLiteral("Documents/Qorv/Log/Tivlo")));
        for (const QString &name : folder.entryList({QStringLiteral("Lumidesk-*.log")}, QDir::Files, QDir::Name))
            all += fileBytes(folder.filePath(name));
        return all;
    }
    QByteArray drawletLog() const { return fileBytes(path(QStringLiteral("Documents/DrawletLogFile.log"))); }

    // What the log says, once it says it: the first capture of pattern.
    QString logged(const QString &pattern) const
    {
        const QRegularExpression expression(pattern);
        QRegularExpressionMatch match;
        (void)QTest::qWaitFor([&] { return (match = expression.match(QString::fromUtf8(log()))).hasMatch(); }, WaitMs);
        return match.captured(1);
    }

    QString movie() const
    {
        const QDir videos(path(QStringLiteral("Documents/Qorv/Tivlo/Video")));
        const QStringList movies = videos.entryList({QStringLiteral("Video*.mov")}, QDir::Files);
        return movies.size() == 1 ? videos.filePath(movies.first()) : QString();
    }

private:
    QTemporaryDir m_home;
    PrivateDisplay m_display;
    QProcess m_program;
};

bool processGone(qint64 pid)
{
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return true;
    // A zombie has ended; only its parent has not collected it yet.
    const QByteArray fields = stat.readAll();
    const int state = fields.lastIndexOf(')') + 2;
    return state > 1 && state < fields.size() && (fields.at(state) == 'Z' || fields.at(state) == 'X');
}

} // namespace

class TestDisplayLoss : public QObject
{
    Q_OBJECT

private slots:
    void displayGoesAway_data();
    void displayGoesAway();
};

void TestDisplayLoss::displayGoesAway_data()
{
    QTest::addColumn<bool>("recording");
    // Several times each: what a lost connection meets in the program's threads differs run by run.
    for (int run = 1; run <= 3; ++run) {
        QTest::addRow("picture in picture, run %d", run) << false;
        QTest::addRow("desktop recording, run %d", run) << true;
    }
}

void TestDisplayLoss::displayGoesAway()
{
    QFETCH(bool, recording);
    Run run;
    QVERIFY(run.start());
    QVERIFY(run.waitForLine(QStringLiteral("shown Lumidesk ")).startsWith(QStringLiteral("shown Lumidesk 488x55")));
    const qint64 drawlet = run.logged(QStringLiteral("DrawletApp started \\((\\d+)\\)")).toLongLong();
    QVERIFY(drawlet > 0);
    // DrawletApp is up once its link to the toolbar is.
    QVERIFY(!run.logged(QStringLiteral("(Socket connetcted)")).isEmpty());

    QElapsedTimer recorded;
    if (recording) {
        PhoneClient phone;
        QVERIFY(phone.connectTo(quint16(run.logged(QStringLiteral("listening on 127\\.0\\.0\\.1:(\\d+)")).toUInt())));
        phone.send(0x80000004, PhoneClient::int32s({1}));
        recorded.start();
        // A fragment or two on disk: the recording is well under way.
        QTRY_VERIFY_WITH_TIMEOUT(QFileInfo(run.movie()).size() > 200000, WaitMs);
    } else {
        run.program().write("layout 3\n");
        QVERIFY(run.waitForLine(QStringLiteral("shown CameraMainWidget ")).startsWith(QStringLiteral("shown")));
    }

    run.killDisplay();
    const qint64 recordedMs = recorded.isValid() ? recorded.elapsed() : 0;
    QVERIFY2(run.program().waitForFinished(WaitMs), "Lumidesk did not end");
    QCOMPARE(run.program().exitStatus(), QProcess::NormalExit);
    QCOMPARE(run.program().exitCode(), 1);
    // The loss is told in one line, the last; nothing else speaks of the display (neither Qt's line
    // nor Xlib's).
    const QString errors = QString::fromUtf8(run.program().readAllStandardError());
    const QString told = QStringLiteral("Lumidesk ends: its X display %1 went away.\n").arg(run.displayName());
    QVERIFY2(errors.endsWith(told) && errors.count(QStringLiteral("X11")) == 0
                     && errors.count(QStringLiteral("display")) == 1,
             qPrintable(errors));
    QVERIFY(run.log().contains("The X display went away: Lumidesk ends as when closed."));
    // DrawletApp's end is its own too: it says so in its log, which it writes before it ends.
    QTRY_VERIFY_WITH_TIMEOUT(processGone(drawlet), WaitMs);
    QVERIFY(run.drawletLog().contains("The X display went away: DrawletApp ends."));

    if (!recording)
        return;
    // Finished, not cut: the writer's last act puts the fragments' index at the end of the file,
    // closing with its "mfro" box.
    const QByteArray movie = fileBytes(run.movie());
    QCOMPARE(movie.right(16).mid(4, 4), QByteArray("mfro"));
    const WriterProbe probe = WriterProbe::run(run.movie());
    QVERIFY2(probe.ok, qPrintable(probe.error));
    const double seconds = probe.stream(QStringLiteral("video")).duration();
    qInfo("recorded %.2f s by the wall clock up to the kill, the movie holds %.2f s: %.2f s lost",
          recordedMs / 1000.0, seconds, recordedMs / 1000.0 - seconds);
}

QTEST_GUILESS_MAIN(TestDisplayLoss)
#include "tst_display_loss.moc"
