// The annotation program's log: the record of one message, and the file it goes to; when that place is
// no file of the user's or cannot be opened, the next name, or at last the standard error output; the
// file's bound.
#include "debugmessagefilehandler.h"

#include <QDir>
#include <QFile>
#include <QTemporaryFile>
#include <QtTest>

#include <csignal>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>

using drawlet::ui::appendLogRecord;
using drawlet::ui::DebugMessageFileHandler;
using drawlet::ui::formatLogRecord;
using drawlet::ui::logFilePath;
using drawlet::ui::MaxLogFileNames;
using drawlet::ui::previousLogFilePath;

namespace {

// How a child process that wrote records as the program does ended, and what it wrote to standard error.
struct ChildRun
{
    bool ended = false;
    QByteArray standardError;
};

// Writes a record for each text in a child process, its standard error caught in a file: a record that
// hangs the program hangs the child, not the test. A child that has not ended within the bound is
// killed.
ChildRun recordsWrittenByAChild(const QStringList &texts)
{
    QTemporaryFile captured;
    if (!captured.open())
        return {false, "no capture file"};
    fflush(stdout);
    fflush(stderr);
    const pid_t child = fork();
    if (child == 0) {
        dup2(captured.handle(), STDERR_FILENO);
        for (const QString &text : texts)
            DebugMessageFileHandler(QtWarningMsg, QMessageLogContext("a.cpp", 3, "void g()", "default"), text);
        _exit(0);
    }
    if (child < 0)
        return {false, "no child process"};
    int status = 0;
    const bool ended = QTest::qWaitFor([&] { return waitpid(child, &status, WNOHANG) == child; }, 20000);
    if (!ended) {
        kill(child, SIGKILL);
        waitpid(child, &status, 0);
    }
    captured.seek(0);
    return {ended && WIFEXITED(status) && WEXITSTATUS(status) == 0, captured.readAll()};
}

QByteArray readAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

class TestDrawletAppLog : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void recordOfOneMessage_data();
    void recordOfOneMessage();
    void recordsAreAppendedToTheDocumentsFile();
    void refusedPlaceIsPassedOver_data();
    void refusedPlaceIsPassedOver();
    void fileStaysWithinItsBound();
};

void TestDrawletAppLog::init()
{
    QFile::remove(logFilePath());
}

void TestDrawletAppLog::recordOfOneMessage_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QString>("record");

    const QByteArray file("main.cpp");
    const QString stamp = QStringLiteral("[07/12/2026 23:20:41] ");
    const QString rest = QStringLiteral("Func: int main(int, char **) has be called!!\n"
                                        "<Msg>: Application Startting \n"
                                        "at main.cpp line: 23\n\n");
    QTest::newRow("debug") << int(QtDebugMsg) << "Application Startting" << file << stamp + "{Debug}\t" + rest;
    QTest::newRow("warning") << int(QtWarningMsg) << "Application Startting" << file << stamp + "{Warning}\t" + rest;
    QTest::newRow("critical") << int(QtCriticalMsg) << "Application Startting" << file << stamp + "{Critical}\t" + rest;
    QTest::newRow("info") << int(QtInfoMsg) << "Application Startting" << file << stamp + "{Info}\t" + rest;
    QTest::newRow("up to a NUL") << int(QtDebugMsg) << QString::fromUtf8("Application Startting\0hidden", 28) << file
                                 << stamp + "{Debug}\t" + rest;
    // The file by its name alone, whatever folders it was built in.
    QTest::newRow("built elsewhere") << int(QtDebugMsg) << "Application Startting"
                                     << QByteArray("/home/builder/src/lumidesk/DrawletApp/main.cpp")
                                     << stamp + "{Debug}\t" + rest;
    QTest::newRow("no context") << int(QtDebugMsg) << "plain" << QByteArray()
                                << stamp + "{Debug}\tFunc:  has be called!!\n<Msg>: plain \nat  line: 0\n\n";
}

void TestDrawletAppLog::recordOfOneMessage()
{
    QFETCH(int, type);
    QFETCH(QString, message);
    QFETCH(QByteArray, file);
    QFETCH(QString, record);
    const QMessageLogContext context = !file.isEmpty()
            ? QMessageLogContext(file.constData(), 23, "int main(int, char **)", "default")
            : QMessageLogContext();
    const QDateTime time(QDate(2026, 12, 7), QTime(23, 20, 41));
    QCOMPARE(formatLogRecord(QtMsgType(type), context, message, time), record);
}

void TestDrawletAppLog::recordsAreAppendedToTheDocumentsFile()
{
    QCOMPARE(logFilePath(), QDir::homePath() + QStringLiteral("/Documents/DrawletLogFile.log"));
    const QMessageLogContext context("main.cpp", 7, "void f()", "default");
    DebugMessageFileHandler(QtDebugMsg, context, QStringLiteral("first"));
    DebugMessageFileHandler(QtWarningMsg, context, QString::fromUtf8("zweite Zeile ü"));

    QFile file(logFilePath());
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QStringList records = QString::fromUtf8(file.readAll()).split(QStringLiteral("\n\n"));
    QCOMPARE(records.size(), 3);
    QVERIFY(records.at(0).contains(QStringLiteral("{Debug}\tFunc: void f() has be called!!\n<Msg>: first \nat main.cpp line: 7")));
    QVERIFY(records.at(1).contains(QString::fromUtf8("{Warning}\tFunc: void f() has be called!!\n<Msg>: zweite Zeile ü \n")));
    QCOMPARE(records.at(2), QString());
}

void TestDrawletAppLog::refusedPlaceIsPassedOver_data()
{
    QTest::addColumn<QStringList>("places");
    QTest::addColumn<int>("takenBy");

    // What lies in the places of the names in turn, and the number of the name that takes the records;
    // 0 for standard error.
    QTest::newRow("named pipe with a reader") << QStringList{"pipe"} << 2;
    QTest::newRow("named pipe without a reader") << QStringList{"pipe without a reader"} << 2;
    QTest::newRow("link to a user's file") << QStringList{"link"} << 2;
    QTest::newRow("folder") << QStringList{"folder"} << 2;
    QTest::newRow("pipe, and a link in the next place") << QStringList{"pipe", "link"} << 3;
    QStringList links;
    for (int i = 0; i < MaxLogFileNames; ++i)
        links << QStringLiteral("link");
    QTest::newRow("every place refused") << links << 0;
    QTest::newRow("no documents folder") << QStringList{"no folder"} << 1;
}

// A place that is no file of the user's is never opened, a pipe is never written or waited on, and a
// link is never followed: the log goes on under the next name, and standard error says why in one line,
// as the head of the file that takes the records does for each place. Only when every name is refused do
// the records go to standard error. The records are written by a child process, which a place that
// hangs the program would hang.
void TestDrawletAppLog::refusedPlaceIsPassedOver()
{
    QFETCH(QStringList, places);
    QFETCH(int, takenBy);

    const QString documents = QFileInfo(logFilePath()).absolutePath();
    const QString usersFile = QDir::home().filePath(QStringLiteral("notes.txt"));
    QFile notes(usersFile);
    QVERIFY(notes.open(QIODevice::WriteOnly));
    notes.write("the user's own words\n");
    notes.close();
    QList<int> readers;
    const auto removePlaces = qScopeGuard([&readers, usersFile, documents] {
        for (int reader : qAsConst(readers))
            close(reader);
        for (int number = 1; number <= MaxLogFileNames; ++number) {
            const QString path = logFilePath(number);
            if (!QFile::remove(path))
                QDir().rmdir(path);
            QFile::remove(previousLogFilePath(path));
        }
        QFile::remove(usersFile);
        QDir().mkpath(documents);
    });
    int refused = 0;
    for (int number = 1; number <= places.size(); ++number) {
        const QString &kind = places.at(number - 1);
        const QString path = logFilePath(number);
        const QByteArray native = QFile::encodeName(path);
        if (kind.startsWith(QLatin1String("pipe"))) {
            QCOMPARE(mkfifo(native.constData(), 0600), 0);
            // A reader there, a writer that opened the pipe would fill it; without one, it would hang.
            if (kind == QLatin1String("pipe")) {
                readers << open(native.constData(), O_RDONLY | O_NONBLOCK);
                QVERIFY(readers.last() >= 0);
            }
        } else if (kind == QLatin1String("link")) {
            QVERIFY(QFile::link(usersFile, path));
        } else if (kind == QLatin1String("folder")) {
            QVERIFY(QDir().mkpath(path));
        } else {
            QVERIFY(QDir(documents).removeRecursively());
            continue;
        }
        ++refused;
    }

    const ChildRun run = recordsWrittenByAChild({QStringLiteral("first"), QStringLiteral("second")});
    QVERIFY2(run.ended, qPrintable(QStringLiteral("the records hang the program; it said: ") + run.standardError));
    const QByteArray told = run.standardError;
    // One line for all the places passed over, however many.
    const int lines = refused > 0 ? 1 : 0;
    QCOMPARE(told.count("DrawletApp: "), lines);
    QCOMPARE(told.count("is in the place of DrawletApp's log file"), lines);
    const QByteArray goesOn = takenBy > 0 ? "the log goes on in " + QFile::encodeName(logFilePath(takenBy)) + '\n'
                                          : QByteArray("no log file could be opened");
    QCOMPARE(told.count(goesOn), lines);
    if (takenBy > 0) {
        const QByteArray log = readAll(logFilePath(takenBy));
        QCOMPARE(log.count(": it is left as it is \n"), refused);
        QVERIFY2(log.contains("<Msg>: first \n") && log.endsWith("<Msg>: second \nat a.cpp line: 3\n\n"), log.constData());
        QVERIFY2(!told.contains("<Msg>: first"), told.constData());
    } else {
        QVERIFY2(told.contains("<Msg>: first \n") && told.contains("<Msg>: second \n"), told.constData());
    }
    QCOMPARE(readAll(usersFile), QByteArray("the user's own words\n"));
    for (int reader : qAsConst(readers)) {
        char byte = 0;
        QCOMPARE(read(reader, &byte, 1), ssize_t(0));
    }
}

// Records past the bound begin the file anew, the earlier ones kept once under the previous name:
// the two together stay within twice the bound, the latest record is last, and a link in the
// previous file's place is replaced, never written through.
void TestDrawletAppLog::fileStaysWithinItsBound()
{
    const QString path = logFilePath();
    const QString usersFile = QDir::home().filePath(QStringLiteral("Documents/notes.txt"));
    QFile notes(usersFile);
    QVERIFY(notes.open(QIODevice::WriteOnly));
    notes.write("the user's own words\n");
    notes.close();
    QVERIFY(QFile::link(usersFile, previousLogFilePath(path)));

    constexpr qint64 Bound = 1000;
    QString refusal;
    for (int i = 0; i < 100; ++i) {
        const QByteArray record = QByteArray::number(i).rightJustified(99, '.') + '\n';
        QVERIFY(appendLogRecord(path, record, Bound, &refusal));
        QVERIFY(refusal.isEmpty());
        QVERIFY(QFileInfo(path).size() <= Bound);
        QVERIFY(QFileInfo(path).size() + QFileInfo(previousLogFilePath(path)).size() <= 2 * Bound);
        QVERIFY(readAll(path).endsWith(record));
    }
    QVERIFY(readAll(previousLogFilePath(path)).endsWith(QByteArray("89").rightJustified(99, '.') + '\n'));
    QVERIFY(!QFileInfo(previousLogFilePath(path)).isSymLink());
    QCOMPARE(readAll(usersFile), QByteArray("the user's own words\n"));
    QFile::remove(previousLogFilePath(path));
    QFile::remove(usersFile);
}

QTEST_GUILESS_MAIN(TestDrawletAppLog)
#include "tst_drawletapp_log.moc"
