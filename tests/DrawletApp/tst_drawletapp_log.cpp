// The annotation program's log: the record of one message, and the file it goes to or, when that
// cannot be written or is no file of the user's, the standard error output; the file's bound.
#include "debugmessagefilehandler.h"

#include <QDir>
#include <QFile>
#include <QTemporaryFile>
#include <QtTest>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <functional>

using drawlet::ui::appendLogRecord;
using drawlet::ui::DebugMessageFileHandler;
using drawlet::ui::formatLogRecord;
using drawlet::ui::logFilePath;
using drawlet::ui::previousLogFilePath;

namespace {

// What runs writes to standard error, caught in a file in its place.
QByteArray standardErrorOf(const std::function<void()> &run)
{
    QTemporaryFile captured;
    if (!captured.open())
        return "no capture file";
    fflush(stderr);
    const int savedError = dup(STDERR_FILENO);
    dup2(captured.handle(), STDERR_FILENO);
    run();
    fflush(stderr);
    dup2(savedError, STDERR_FILENO);
    close(savedError);
    captured.seek(0);
    return captured.readAll();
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
    void unwritableFileGoesToStandardError();
    void placeThatIsNoFileOfOursIsNeverOpened_data();
    void placeThatIsNoFileOfOursIsNeverOpened();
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
    QTest::addColumn<bool>("withContext");
    QTest::addColumn<QString>("record");

    const QString stamp = QStringLiteral("[07/12/2026 23:20:41] ");
    const QString rest = QStringLiteral("Func: int main(int, char **) has be called!!\n"
                                        "<Msg>: Application Startting \n"
                                        "at main.cpp line: 23\n\n");
    QTest::newRow("debug") << int(QtDebugMsg) << "Application Startting" << true << stamp + "{Debug}\t" + rest;
    QTest::newRow("warning") << int(QtWarningMsg) << "Application Startting" << true << stamp + "{Warning}\t" + rest;
    QTest::newRow("critical") << int(QtCriticalMsg) << "Application Startting" << true << stamp + "{Critical}\t" + rest;
    QTest::newRow("info") << int(QtInfoMsg) << "Application Startting" << true << stamp + "{Info}\t" + rest;
    QTest::newRow("up to a NUL") << int(QtDebugMsg) << QString::fromUtf8("Application Startting\0hidden", 28) << true
                                 << stamp + "{Debug}\t" + rest;
    QTest::newRow("no context") << int(QtDebugMsg) << "plain" << false
                                << stamp + "{Debug}\tFunc:  has be called!!\n<Msg>: plain \nat  line: 0\n\n";
}

void TestDrawletAppLog::recordOfOneMessage()
{
    QFETCH(int, type);
    QFETCH(QString, message);
    QFETCH(bool, withContext);
    QFETCH(QString, record);
    const QMessageLogContext context = withContext ? QMessageLogContext("main.cpp", 23, "int main(int, char **)", "default")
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

void TestDrawletAppLog::unwritableFileGoesToStandardError()
{
    // The log's place is taken by a folder: the file cannot be opened.
    QVERIFY(QDir().mkpath(logFilePath()));
    QTemporaryFile captured;
    QVERIFY(captured.open());
    fflush(stderr);
    const int savedError = dup(STDERR_FILENO);
    dup2(captured.handle(), STDERR_FILENO);
    DebugMessageFileHandler(QtCriticalMsg, QMessageLogContext("a.cpp", 3, "void g()", "default"),
                            QStringLiteral("still seen"));
    fflush(stderr);
    dup2(savedError, STDERR_FILENO);
    close(savedError);
    QVERIFY(QDir().rmdir(logFilePath()));

    captured.seek(0);
    const QString text = QString::fromLocal8Bit(captured.readAll());
    QVERIFY2(text.contains(QStringLiteral("{Critical}\tFunc: void g() has be called!!\n<Msg>: still seen \nat a.cpp line: 3")),
             qPrintable(text));
}

void TestDrawletAppLog::placeThatIsNoFileOfOursIsNeverOpened_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("said");

    QTest::newRow("named pipe") << "pipe" << "a named pipe is in the place of DrawletApp's log file";
    QTest::newRow("link to a user's file") << "link" << "a symbolic link is in the place of DrawletApp's log file";
}

// A pipe in the log's place is never waited on and a link is never followed: the records go to
// standard error, which says why once, and neither the pipe nor the file the link names gets any.
void TestDrawletAppLog::placeThatIsNoFileOfOursIsNeverOpened()
{
    QFETCH(QString, kind);
    QFETCH(QString, said);

    const QString usersFile = QDir::home().filePath(QStringLiteral("Documents/notes.txt"));
    QFile notes(usersFile);
    QVERIFY(notes.open(QIODevice::WriteOnly));
    notes.write("the user's own words\n");
    notes.close();
    const QByteArray native = QFile::encodeName(logFilePath());
    int reader = -1;
    if (kind == "pipe") {
        QCOMPARE(mkfifo(native.constData(), 0600), 0);
        // A reader is there, so a writer that opened the pipe would not hang the test but fill it.
        reader = open(native.constData(), O_RDONLY | O_NONBLOCK);
        QVERIFY(reader >= 0);
    } else {
        QVERIFY(QFile::link(usersFile, logFilePath()));
    }
    const auto removePlace = qScopeGuard([reader, usersFile] {
        if (reader >= 0)
            close(reader);
        QFile::remove(logFilePath());
        QFile::remove(usersFile);
    });

    const QByteArray told = standardErrorOf([] {
        for (const char *text : {"first", "second"})
            DebugMessageFileHandler(QtWarningMsg, QMessageLogContext("a.cpp", 3, "void g()", "default"),
                                    QString::fromLatin1(text));
    });
    QVERIFY2(told.count(said.toUtf8()) == 1, told.constData());
    QVERIFY2(told.contains("<Msg>: first \n") && told.contains("<Msg>: second \n"), told.constData());
    QCOMPARE(readAll(usersFile), QByteArray("the user's own words\n"));
    if (reader >= 0) {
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
