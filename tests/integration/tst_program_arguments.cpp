// The programs' command lines as a user types them, from the build tree laid out as installed, with no
// display at all (as over ssh): --help and --version answer, a command line a program does not take is
// refused, and either way the program makes nothing (no lock, socket, log, settings or child) and
// nothing reaches the one already running. DrawletApp's word still reaches the running one. A start
// that would go on finds no X display, or one whose server refuses it, and says so in one line.
#include "privatedisplay.h"

#include <QDirIterator>
#include <QLocalServer>
#include <QLocalSocket>
#include <QProcess>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

namespace {

const int WaitMs = 20000;

QString programPath(const QString &program)
{
    return qEnvironmentVariable(program == QLatin1String("Lumidesk") ? "LUMIDESK_PROGRAM" : "DRAWLETAPP_PROGRAM");
}

// A home of its own for one start, with a Lumidesk and a DrawletApp already running in it: their
// sockets listen where the programs look for a running instance.
class Home
{
public:
    Home()
    {
        QDir(m_dir.path()).mkpath(QStringLiteral("Documents"));
        QDir(m_dir.path()).mkdir(QStringLiteral("run"));
        QFile::setPermissions(runtimeFolder(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        for (const QString &name : {QStringLiteral("LumideskServer"), QStringLiteral("Drawlet")}) {
            auto *server = new QLocalServer;
            m_running.emplace_back(server);
            if (!server->listen(runtimeFolder() + QLatin1Char('/') + name))
                qWarning("cannot listen as %s: %s", qPrintable(name), qPrintable(server->errorString()));
        }
    }

    bool valid() const { return m_dir.isValid() && m_running.back()->isListening(); }
    QString runtimeFolder() const { return m_dir.path() + QStringLiteral("/run"); }

    QProcessEnvironment environment() const
    {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        for (const char *display : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
            environment.remove(QString::fromLatin1(display));
        environment.insert(QStringLiteral("HOME"), m_dir.path());
        environment.insert(QStringLiteral("XDG_CONFIG_HOME"), m_dir.path() + QStringLiteral("/.config"));
        environment.insert(QStringLiteral("XDG_DATA_HOME"), m_dir.path() + QStringLiteral("/.local/share"));
        environment.insert(QStringLiteral("XDG_CACHE_HOME"), m_dir.path() + QStringLiteral("/.cache"));
        environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtimeFolder());
        // Should a start go further than it may, it meets no real camera.
        environment.insert(QStringLiteral("LUMIDESK_SIMULATE"), QStringLiteral("1"));
        return environment;
    }

    // Every folder and file below the home, sockets included.
    QStringList contents() const
    {
        QStringList found;
        QDirIterator it(m_dir.path(), QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                        QDirIterator::Subdirectories);
        while (it.hasNext())
            found << QDir(m_dir.path()).relativeFilePath(it.next());
        found.sort();
        return found;
    }

    // The running instance of program: what a start handed it, or a null text when nothing came.
    QString handedTo(const QString &program)
    {
        QLocalServer *server = m_running.at(program == QLatin1String("Lumidesk") ? 0 : 1).get();
        // The start has ended: a connection it made waits in the queue already.
        if (!server->waitForNewConnection(0) && !server->hasPendingConnections())
            return QString();
        QLocalSocket *socket = server->nextPendingConnection();
        QByteArray received = socket->readAll();
        while (socket->waitForReadyRead(WaitMs))
            received += socket->readAll();
        return QString::fromUtf8(received + socket->readAll());
    }

private:
    QTemporaryDir m_dir;
    std::vector<std::unique_ptr<QLocalServer>> m_running;
};

// An X authority file with one cookie, for any display: a server started with it serves only clients
// that show that cookie.
bool writeAuthority(const QString &path)
{
    const auto field = [](const QByteArray &bytes) {
        return QByteArray(1, char(bytes.size() >> 8)) + char(bytes.size() & 0xff) + bytes;
    };
    QByteArray cookie(16, Qt::Uninitialized);
    for (char &byte : cookie)
        byte = char(QRandomGenerator::global()->bounded(256));
    const QByteArray anyAddress("\xff\xff", 2);
    QFile file(path);
    return file.open(QIODevice::WriteOnly)
           && file.write(anyAddress + field(QByteArray()) + field(QByteArray()) + field("MIT-MAGIC-COOKIE-1")
                         + field(cookie))
                      > 0;
}

QString firstLine(const QByteArray &text)
{
    return QString::fromLocal8Bit(text).section(QLatin1Char('\n'), 0, 0);
}

} // namespace

class TestProgramArguments : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void commandLine_data();
    void commandLine();
    void noDisplay_data();
    void noDisplay();

private:
    // A server that refuses every client without its cookie, as one does a program started by another
    // user or from a session that did not inherit the cookie.
    QTemporaryDir m_authority;
    PrivateDisplay m_refusing;
};

void TestProgramArguments::initTestCase()
{
    const QString file = m_authority.filePath(QStringLiteral("Xauthority"));
    QVERIFY(m_authority.isValid() && writeAuthority(file));
    QVERIFY(m_refusing.start(20000, file));
}

void TestProgramArguments::commandLine_data()
{
    QTest::addColumn<QString>("program");
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<int>("exitCode");
    // The first line of standard output and of standard error (%1 the program's path as started; a
    // null error is not looked at).
    QTest::addColumn<QString>("output");
    QTest::addColumn<QString>("error");
    QTest::addColumn<QString>("handedOver");

    const QString version = QStringLiteral(LUMIDESK_VERSION);
    const QString none;
    QTest::newRow("Lumidesk --help") << "Lumidesk" << QStringList{"--help"} << 0 << "Usage: %1 [options]" << ""
                                     << none;
    QTest::newRow("Lumidesk --version") << "Lumidesk" << QStringList{"--version"} << 0 << "Lumidesk " + version
                                        << "" << none;
    QTest::newRow("Lumidesk -v beside Qt's own options")
            << "Lumidesk" << QStringList{"-display", ":9", "-style", "fusion", "-v"} << 0 << "Lumidesk " + version
            << "" << none;
    QTest::newRow("Lumidesk unknown option") << "Lumidesk" << QStringList{"--verbose"} << 2 << ""
                                             << "Lumidesk: Unknown option 'verbose'." << none;
    QTest::newRow("Lumidesk takes no word") << "Lumidesk" << QStringList{"camera"} << 2 << ""
                                            << "Lumidesk: Unexpected argument 'camera'." << none;
    QTest::newRow("DrawletApp --help") << "DrawletApp" << QStringList{"--help"} << 0
                                       << "Usage: %1 [options] [text...]" << "" << none;
    // Qt could start here, and a start that went on would hand its last argument over.
    QTest::newRow("DrawletApp -v after a word")
            << "DrawletApp" << QStringList{"-platform", "offscreen", "word", "-v"} << 0 << "DrawletApp " + version
            << "" << none;
    QTest::newRow("DrawletApp unknown option") << "DrawletApp" << QStringList{"--verbose"} << 2 << ""
                                               << "DrawletApp: Unknown option 'verbose'." << none;
    // Qt's own option reaches Qt (no display is needed then), and the last word the running one.
    QTest::newRow("DrawletApp hands its word over")
            << "DrawletApp" << QStringList{"-platform", "offscreen", "first", "second"} << 0 << "" << none
            << "second";
}

void TestProgramArguments::commandLine()
{
    QFETCH(QString, program);
    QFETCH(QStringList, arguments);
    QFETCH(int, exitCode);
    QFETCH(QString, output);
    QFETCH(QString, error);
    QFETCH(QString, handedOver);

    Home home;
    QVERIFY(home.valid());
    const QStringList before = home.contents();

    QProcess start;
    start.setProcessEnvironment(home.environment());
    start.start(programPath(program), arguments);
    QVERIFY2(start.waitForStarted(WaitMs), qPrintable(start.errorString()));
    QVERIFY(start.waitForFinished(WaitMs));
    const QByteArray standardError = start.readAllStandardError();
    QVERIFY2(start.exitStatus() == QProcess::NormalExit, standardError.constData());
    QCOMPARE(start.exitCode(), exitCode);

    const QByteArray standardOutput = start.readAllStandardOutput();
    QCOMPARE(firstLine(standardOutput), output.replace(QLatin1String("%1"), programPath(program)));
    if (error.isEmpty() && !error.isNull()) {
        QCOMPARE(standardError, QByteArray());
    } else if (!error.isNull()) {
        QCOMPARE(firstLine(standardError), error);
        // The usage follows the error.
        QVERIFY2(standardError.contains("\nUsage: "), standardError.constData());
    }
    QCOMPARE(home.handedTo(program), handedOver);
    QCOMPARE(home.handedTo(program == QLatin1String("Lumidesk") ? "DrawletApp" : "Lumidesk"), QString());
    QCOMPARE(home.contents(), before);
}

// No server where the display is looked for, or one that refuses the connection: one line saying so
// (the refusal with the server's reason), status 1, no abort (and no core), nothing made and nothing
// handed over.
void TestProgramArguments::noDisplay_data()
{
    QTest::addColumn<QString>("program");
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("display"); // DISPLAY; null: not set; "refusing": the refusing server's
    QTest::addColumn<QString>("error");   // the whole of standard error, a pattern (%1 the display)

    const auto exactly = [](const QString &line) { return QRegularExpression::escape(line); };
    // The server's reason is its own words, on the same line.
    const auto refusal = [&exactly](const QString &program, const QString &where) {
        return exactly(program + " cannot start: the X server at " + where) + "%1"
               + exactly(" refused the connection (") + "[^\\n]*[A-Za-z][^\\n]*" + exactly(").");
    };
    // A number no server takes: test servers pick the free ones from 0 up.
    const QString nobody = QStringLiteral(":4093");
    const QString refusing = QStringLiteral("refusing");
    QTest::newRow("Lumidesk, DISPLAY not set")
            << "Lumidesk" << QStringList() << QString()
            << exactly("Lumidesk cannot start: no X11 display was found (DISPLAY is not set).");
    QTest::newRow("Lumidesk, DISPLAY names no server")
            << "Lumidesk" << QStringList() << nobody
            << exactly("Lumidesk cannot start: no X11 display was found (DISPLAY=" + nobody + ").");
    QTest::newRow("Lumidesk, -display names no server")
            << "Lumidesk" << QStringList{"-display", nobody} << QString()
            << exactly("Lumidesk cannot start: no X11 display was found (-display " + nobody + ").");
    QTest::newRow("Lumidesk, DISPLAY's server refuses")
            << "Lumidesk" << QStringList() << refusing
            << refusal("Lumidesk", "DISPLAY=");
    QTest::newRow("Lumidesk, -display's server refuses")
            << "Lumidesk" << QStringList{"-display", refusing} << QString()
            << refusal("Lumidesk", "-display ");
    QTest::newRow("DrawletApp, DISPLAY not set")
            << "DrawletApp" << QStringList{"word"} << QString()
            << exactly("DrawletApp cannot start: no X11 display was found (DISPLAY is not set).");
    QTest::newRow("DrawletApp, DISPLAY names no server")
            << "DrawletApp" << QStringList() << nobody
            << exactly("DrawletApp cannot start: no X11 display was found (DISPLAY=" + nobody + ").");
    QTest::newRow("DrawletApp, DISPLAY's server refuses")
            << "DrawletApp" << QStringList() << refusing
            << refusal("DrawletApp", "DISPLAY=");
}

void TestProgramArguments::noDisplay()
{
    QFETCH(QString, program);
    QFETCH(QStringList, arguments);
    QFETCH(QString, display);
    QFETCH(QString, error);

    Home home;
    QVERIFY(home.valid());
    const QStringList before = home.contents();
    QProcessEnvironment environment = home.environment();
    // No cookie of any server: the refusing one's is in no file the program reads.
    environment.insert(QStringLiteral("XAUTHORITY"), home.runtimeFolder() + QStringLiteral("/no-Xauthority"));
    const QString refusing = m_refusing.name();
    arguments.replaceInStrings(QRegularExpression(QStringLiteral("^refusing$")), refusing);
    if (display == QLatin1String("refusing"))
        display = refusing;
    if (!display.isNull())
        environment.insert(QStringLiteral("DISPLAY"), display);

    QProcess start;
    start.setProcessEnvironment(environment);
    start.start(programPath(program), arguments);
    QVERIFY2(start.waitForStarted(WaitMs), qPrintable(start.errorString()));
    QVERIFY(start.waitForFinished(WaitMs));
    const QByteArray standardError = start.readAllStandardError();
    QVERIFY2(start.exitStatus() == QProcess::NormalExit, standardError.constData());
    QCOMPARE(start.exitCode(), 1);
    error.replace(QLatin1String("%1"), QRegularExpression::escape(refusing));
    const QRegularExpression wanted(QLatin1Char('^') + error + QStringLiteral("\\n$"));
    QVERIFY2(wanted.match(QString::fromLocal8Bit(standardError)).hasMatch(), standardError.constData());
    QCOMPARE(start.readAllStandardOutput(), QByteArray());
    QCOMPARE(home.handedTo(QStringLiteral("Lumidesk")), QString());
    QCOMPARE(home.handedTo(QStringLiteral("DrawletApp")), QString());
    QCOMPARE(home.contents(), before);
}

QTEST_GUILESS_MAIN(TestProgramArguments)
#include "tst_program_arguments.moc"
