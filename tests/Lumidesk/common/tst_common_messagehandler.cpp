/*
 * Tests the program's Qt message handler, which passes messages from qDebug, qInfo, qWarning,
 * qCritical and logging categories into the Journix log. A RecordingLogger collects each record
 * the log writes. recordForwarded stands for the handler that was installed before, so a test can
 * see what would also reach standard error. start(threshold) sets the level, attaches the recorder
 * and starts the log, installs recordForwarded, and only then installs the program's handler so
 * that it sits in front; cleanup undoes these steps in reverse. The rate-limit tests call
 * LogRateLimit::summariseKinds before a flood, to clear older counts, and after it, to write the
 * counts. One test reruns this executable with --print-messages so that standard error is Qt's
 * default output, and main dispatches on that argument.
 */
#include "common/lumidesklog.h"

#include "capturelog.h"
#include "journix.h"
#include "logratelimit.h"
#include "logsource.h"
#include "syslogger.h"

#include <QLoggingCategory>
#include <QProcess>
#include <QTextStream>
#include <QtTest>

// Each category starts with debug and info disabled, because QtWarningMsg is its lowest enabled
// type. The trace-threshold rows expect the installed handler to enable the lower types, since
// emitMessage skips any type its category has disabled.
Q_LOGGING_CATEGORY(lcLibrary, "lumidesk.testlibrary", QtWarningMsg)
Q_LOGGING_CATEGORY(lcMaker, "qorv.testlibrary", QtWarningMsg)
// FFmpeg's messages come under this category's name.
Q_LOGGING_CATEGORY(lcFfmpegLike, "lumidesk.ffmpeg", QtWarningMsg)

namespace {

// Keeps the records the log system hands over.
class RecordingLogger : public SysLogger
{
public:
    // open always reports success and close does nothing; only write keeps anything, so no real
    // output is touched.
    bool open() override { return true; }
    void close() override {}
    void write(const QByteArray &line) override
    {
        // Each record is decoded as UTF-8 and kept whole, with its trailing newline, which the
        // tests compare against.
        lines << QString::fromUtf8(line);
    }

    // Cleared by init and again just before each flood, so that counts cover only the messages of
    // the current test.
    QStringList lines;
};

// Stands for standard error: the handler that had the messages before.
QStringList forwarded;
// Keeps only the bare text; the log's prefix is never part of what is forwarded.
void recordForwarded(QtMsgType, const QMessageLogContext &, const QString &message)
{
    forwarded << message;
}

// Default maps to Qt's default category, whose name the rows expect never to appear in a record.
enum Source { Default, Library, Maker, Ffmpeg };

// What qDebug() and qCDebug() and their kin do, for a type and category from a table, at a call site
// of the table's (none: nullptr, as Qt's own messages come).
void emitMessage(QtMsgType type, Source source, const char *text, const char *file = nullptr, int line = 0)
{
    const QLoggingCategory &category = source == Default   ? *QLoggingCategory::defaultCategory()
                                       : source == Library ? lcLibrary()
                                       : source == Maker   ? lcMaker()
                                                           : lcFfmpegLike();
    // Mirrors the qCDebug family: a disabled type never reaches any handler, so the "library
    // debug, default threshold" row expects both an empty log and nothing forwarded.
    if (!category.isEnabled(type))
        return;
    // A non-null file and line give the message context a call site; aFloodMutesOnlyItself relies
    // on this because the limits are kept per file and line.
    QMessageLogger logger(file, line, nullptr, category.categoryName());
    switch (type) {
    case QtDebugMsg:
        // The text goes through "%s", so any percent sign in it is never read as a format by
        // QMessageLogger itself.
        logger.debug("%s", text);
        break;
    case QtInfoMsg:
        logger.info("%s", text);
        break;
    case QtWarningMsg:
        logger.warning("%s", text);
        break;
    case QtCriticalMsg:
        logger.critical("%s", text);
        break;
    // No row raises a fatal message, since that would end the test program.
    case QtFatalMsg:
        break;
    }
}

// The argument that makes this program a helper: with the program's own handler in front of Qt's
// default one (standard error), it raises a message of every kind and logs a record at every level of
// meaning, then prints the log's records on standard output.
const char PrintMessagesArgument[] = "--print-messages";

// Runs in the helper process. The logger is detached after stopLog and before it leaves scope, and
// the records are printed only then. Standard output therefore holds log records, while standard
// error holds what Qt's default handler printed.
int printMessages(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    RecordingLogger logger;
    Journix *journix = Journix::getSysJournix();
    // Level 4 is the rows' default threshold. Debug and info stay out of the log and warnings go
    // in, and the table expects Journix::Debug to stay out while Journix::Warning is logged.
    journix->setLogLevel(4);
    journix->setLogger(&logger);
    if (!journix->startLog())
        return 1;
    // recordForwarded is not installed here, so the handler behind the program's one is Qt's
    // default, which writes to standard error.
    _LumideskLog::installMessageHandler(4);
    qDebug("a debug message");
    qInfo("an info message");
    qWarning("a warning message");
    qCritical("a critical message");
    qCWarning(lcLibrary, "a library warning");
    // The expected text is "a logged error 2", so the arguments are formatted before the record is
    // written.
    _LumideskLog::log(Journix::Critical, "a logged error %d", 2);
    _LumideskLog::log(Journix::Error, "a logged rejected input");
    _LumideskLog::log(Journix::Warning, "a logged state change");
    _LumideskLog::log(Journix::Debug, "a logged trace");
    _LumideskLog::removeMessageHandler();
    journix->stopLog();
    journix->setLogger(nullptr);
    QTextStream out(stdout);
    for (const QString &line : logger.lines)
        out << line;
    return 0;
}

} // namespace

Q_DECLARE_METATYPE(Source)
Q_DECLARE_METATYPE(QtMsgType)

class TestMessageHandler : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void messagesReachTheLog_data();
    void messagesReachTheLog();
    void textIsNeverAFormat();
    void captureLibraryIsQuietUntilTheLevelAsks();
    void errorsAndWarningsReachStandardErrorOnce_data();
    void errorsAndWarningsReachStandardErrorOnce();
    void messagesWithoutALimitOfTheirOwnAreLimitedByKind_data();
    void messagesWithoutALimitOfTheirOwnAreLimitedByKind();
    void aFloodMutesOnlyItself_data();
    void aFloodMutesOnlyItself();

private:
    // Must run at the start of each test that emits anything; it uses the test's threshold for the
    // log level and for the handler.
    void start(int threshold);

    RecordingLogger m_logger;
    // The handler that was in place before recordForwarded, kept so that cleanup can put it back.
    QtMessageHandler m_testHandler = nullptr;
};

void TestMessageHandler::init()
{
    m_logger.lines.clear();
    forwarded.clear();
}

// The order of the two installs matters: the program's handler takes over from recordForwarded, so
// recordForwarded becomes the previous handler whose calls the tests count as standard error.
void TestMessageHandler::start(int threshold)
{
    Journix *journix = Journix::getSysJournix();
    journix->setLogLevel(threshold);
    journix->setLogger(&m_logger);
    QVERIFY(journix->startLog());
    m_testHandler = qInstallMessageHandler(recordForwarded);
    _LumideskLog::installMessageHandler(threshold);
}

// Runs the start steps in reverse. It is also called directly by
// captureLibraryIsQuietUntilTheLevelAsks; because m_testHandler has been reset to nullptr, the
// second call that QtTest makes skips the restore.
void TestMessageHandler::cleanup()
{
    _LumideskLog::removeMessageHandler();
    if (m_testHandler)
        qInstallMessageHandler(m_testHandler);
    m_testHandler = nullptr;
    Journix::getSysJournix()->stopLog();
    Journix::getSysJournix()->setLogger(nullptr);
}

void TestMessageHandler::messagesReachTheLog_data()
{
    QTest::addColumn<int>("threshold");
    QTest::addColumn<QtMsgType>("type");
    QTest::addColumn<Source>("source");
    // The record as it ends, or empty when the threshold keeps it out of the log.
    QTest::addColumn<QString>("record");
    QTest::addColumn<bool>("onStandardError");

    // The number after "<" is the record's level. Debug records show 7, info 6, warning 4 and
    // critical 2, and each needs a threshold at least as high as that number.
    QTest::newRow("debug, default threshold") << 4 << QtDebugMsg << Default << "" << false;
    QTest::newRow("debug, trace threshold") << 7 << QtDebugMsg << Default << "<7> Tesmera/Lumidesk: hello\n"
                                            << false;
    QTest::newRow("info, default threshold") << 4 << QtInfoMsg << Default << "" << false;
    QTest::newRow("info, info threshold") << 6 << QtInfoMsg << Default << "<6> Tesmera/Lumidesk: hello\n"
                                          << false;
    QTest::newRow("warning") << 4 << QtWarningMsg << Default << "<4> Tesmera/Lumidesk: hello\n" << true;
    // At threshold 3 a warning is kept out of the log but still forwarded, so standard error does
    // not follow the threshold.
    QTest::newRow("warning below the threshold") << 3 << QtWarningMsg << Default << "" << true;
    QTest::newRow("critical") << 4 << QtCriticalMsg << Default << "<2> Tesmera/Lumidesk: hello\n" << true;

    // Our libraries' categories speak only of warnings and worse until the threshold asks for more.
    QTest::newRow("library debug, default threshold") << 4 << QtDebugMsg << Library << "" << false;
    QTest::newRow("library info, default threshold") << 4 << QtInfoMsg << Library << "" << false;
    // Records from a named category put the category's name after the program's prefix.
    QTest::newRow("library debug, trace threshold")
        << 7 << QtDebugMsg << Library << "<7> Tesmera/Lumidesk: lumidesk.testlibrary: hello\n" << false;
    QTest::newRow("maker library info, info threshold")
        << 6 << QtInfoMsg << Maker << "<6> Tesmera/Lumidesk: qorv.testlibrary: hello\n" << false;
    QTest::newRow("maker library debug, info threshold") << 6 << QtDebugMsg << Maker << "" << false;
    QTest::newRow("library warning")
        << 4 << QtWarningMsg << Library << "<4> Tesmera/Lumidesk: lumidesk.testlibrary: hello\n" << true;
}

void TestMessageHandler::messagesReachTheLog()
{
    QFETCH(int, threshold);
    QFETCH(QtMsgType, type);
    QFETCH(Source, source);
    QFETCH(QString, record);
    QFETCH(bool, onStandardError);

    start(threshold);
    emitMessage(type, source, "hello");

    // Only the end of each record is compared, so whatever precedes the level marker is left
    // unchecked.
    if (record.isEmpty()) {
        QCOMPARE(m_logger.lines, QStringList());
    } else {
        QCOMPARE(m_logger.lines.size(), 1);
        QVERIFY2(m_logger.lines.first().endsWith(record), qPrintable(m_logger.lines.first()));
    }
    QCOMPARE(forwarded, onStandardError ? QStringList{QStringLiteral("hello")} : QStringList());
}

// The text is streamed rather than passed as a format, so the percent sequences reach the handler
// as they are. The record must hold them unchanged, which shows that the handler never formats the
// text again.
void TestMessageHandler::textIsNeverAFormat()
{
    start(4);
    qWarning().noquote() << "100% sure: %s %n %d";
    QCOMPARE(m_logger.lines.size(), 1);
    QVERIFY2(m_logger.lines.first().endsWith(QLatin1String(": 100% sure: %s %n %d\n")),
             qPrintable(m_logger.lines.first()));
}

void TestMessageHandler::captureLibraryIsQuietUntilTheLevelAsks()
{
    // Printed "ptr size 8" and the like on every start before.
    QVERIFY(!lcCapture().isDebugEnabled());
    QVERIFY(!lcCapture().isInfoEnabled());
    // The capture library's category starts at warnings only, and start(7) must enable debug for
    // it.
    QVERIFY(lcCapture().isWarningEnabled());

    start(7);
    QVERIFY(lcCapture().isDebugEnabled());
    cleanup();
    // After cleanup, debug is off again, so the handler puts back the category's earlier state.
    QVERIFY(!lcCapture().isDebugEnabled());
}

void TestMessageHandler::errorsAndWarningsReachStandardErrorOnce_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("onStandardError");
    QTest::addColumn<int>("inTheLog");

    // Counts per line: the text's occurrences on standard error, then in the log. A count of 2
    // would mean the message was shown twice. At threshold 4, a directly logged warning goes only
    // to the log, and a trace goes nowhere.
    QTest::newRow("qDebug") << "a debug message" << 0 << 0;
    QTest::newRow("qInfo") << "an info message" << 0 << 0;
    QTest::newRow("qWarning") << "a warning message" << 1 << 1;
    QTest::newRow("qCritical") << "a critical message" << 1 << 1;
    QTest::newRow("a library's warning") << "a library warning" << 1 << 1;
    QTest::newRow("error logged directly") << "a logged error 2" << 1 << 1;
    QTest::newRow("rejected input logged directly") << "a logged rejected input" << 1 << 1;
    QTest::newRow("state change logged directly") << "a logged state change" << 0 << 1;
    QTest::newRow("trace logged directly") << "a logged trace" << 0 << 0;
}

// A program of its own, so that standard error is Qt's own default output and nothing of the test's.
void TestMessageHandler::errorsAndWarningsReachStandardErrorOnce()
{
    QFETCH(QString, text);
    QFETCH(int, onStandardError);
    QFETCH(int, inTheLog);
    QProcess helper;
    // The same executable runs again in helper mode, so standard error carries nothing from this
    // test's handlers.
    helper.start(QCoreApplication::applicationFilePath(), {QString::fromLatin1(PrintMessagesArgument)});
    // Waits at most 30 seconds; a helper that fails to start or hangs fails the row here.
    QVERIFY(helper.waitForFinished(30000));
    QCOMPARE(helper.exitCode(), 0);
    const QString shown = QString::fromLocal8Bit(helper.readAllStandardError());
    const QString logged = QString::fromUtf8(helper.readAllStandardOutput());

    QVERIFY2(shown.count(text) == onStandardError, qPrintable(shown));
    QVERIFY2(logged.count(text) == inTheLog, qPrintable(logged));
}

void TestMessageHandler::messagesWithoutALimitOfTheirOwnAreLimitedByKind_data()
{
    QTest::addColumn<int>("threshold");
    QTest::addColumn<QtMsgType>("type");
    QTest::addColumn<Source>("source");
    QTest::addColumn<QStringList>("texts");
    QTest::addColumn<int>("each");
    QTest::addColumn<int>("allowed");

    // Rows that flood use each = burst + 100, so 100 messages of each kind go past the limit. The
    // warnings row expects all 50 to be written.
    const int traces = _LumideskLog::PeerTraceBurst;
    const int few = LogRateLimit::DefaultBurst;
    QTest::newRow("a library's information") << 6 << QtInfoMsg << Library << QStringList{"started #"} << traces + 100
                                             << traces;
    QTest::newRow("a library's debug messages") << 7 << QtDebugMsg << Maker << QStringList{"frame #"} << traces + 100
                                                << traces;
    QTest::newRow("debug messages of no category") << 7 << QtDebugMsg << Default << QStringList{"step #"}
                                                   << traces + 100 << traces;
    // Each FFmpeg part is a kind of its own.
    QTest::newRow("FFmpeg's errors")
            << 4 << QtCriticalMsg << Ffmpeg
            << QStringList{"[tcp @ 0x55d0c0] Connection refused #", "[rtmp @ 0x55d0c8] Cannot open connection #"}
            << 50 << few;
    QTest::newRow("FFmpeg's information") << 6 << QtInfoMsg << Ffmpeg
                                          << QStringList{"[libx264 @ 0x7f00a0] frame I:#"} << traces + 100 << traces;
    // Warnings keep the limits of their call sites: the handler lets them all through.
    QTest::newRow("a library's warnings") << 4 << QtWarningMsg << Library << QStringList{"refused #"} << 50 << 50;
}

// What a phone's every command may cause without a limit at its call site (the levels 6 and 7, FFmpeg's
// own messages) is written the first times of its kind a minute; the rest is one count.
void TestMessageHandler::messagesWithoutALimitOfTheirOwnAreLimitedByKind()
{
    QFETCH(int, threshold);
    QFETCH(QtMsgType, type);
    QFETCH(Source, source);
    QFETCH(QStringList, texts);
    QFETCH(int, each);
    QFETCH(int, allowed);

    start(threshold);
    // Flushes counts left over from earlier tests; the lines this writes are then cleared, so only
    // this flood's summary is checked.
    LogRateLimit::summariseKinds();
    m_logger.lines.clear();
    for (int i = 0; i < each; ++i) {
        for (const QString &text : qAsConst(texts))
            emitMessage(type, source, qPrintable(QString(text).replace(QLatin1Char('#'), QString::number(i))));
    }
    LogRateLimit::summariseKinds();
    for (const QString &text : qAsConst(texts)) {
        // The part before "#", for example "frame " from "frame #", matches every message of that
        // text and nothing else.
        const QString stem = text.left(text.indexOf(QLatin1Char('#')));
        QCOMPARE(m_logger.lines.filter(stem).size(), allowed);
    }
    const int counted = m_logger.lines.filter(QStringLiteral(" within 60 s, not logged one by one")).size();
    // One count line per text is expected when each exceeds allowed; the warnings row, with 50 of
    // 50 allowed, expects none.
    QCOMPARE(counted, each > allowed ? int(texts.size()) : 0);
}

void TestMessageHandler::aFloodMutesOnlyItself_data()
{
    QTest::addColumn<Source>("source");
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<int>("line");
    QTest::addColumn<QByteArray>("peer");
    QTest::addColumn<Source>("otherSource");
    QTest::addColumn<QByteArray>("otherFile");
    QTest::addColumn<int>("otherLine");
    QTest::addColumn<QByteArray>("otherPeer");

    // Each row floods from one source, file, line and peer, then sends messages that differ in
    // just one of these. An empty peer means the message comes from the user rather than from a
    // phone.
    const QByteArray site("qorvcapturesession.cpp");
    const QByteArray phone("phone 127.0.0.1:40001");
    QTest::newRow("another category") << Library << site << 411 << phone << Maker << site << 411 << phone;
    QTest::newRow("another call site of the category") << Library << site << 411 << phone << Library << site << 380
                                                        << phone;
    QTest::newRow("another file of the category") << Library << site << 411 << phone << Library
                                                  << QByteArray("avfmediaassetwriter.cpp") << 411 << phone;
    QTest::newRow("another phone at the call site") << Library << site << 411 << phone << Library << site << 411
                                                    << QByteArray("phone 127.0.0.1:40002");
    QTest::newRow("the user at the call site") << Library << site << 411 << phone << Library << site << 411
                                               << QByteArray();
    QTest::newRow("a phone after the user's flood") << Maker << site << 411 << QByteArray() << Maker << site << 411
                                                    << phone;
}

// A phone's record loop brings a capture library's one information line in a loop: that line is
// written the first times a minute, and every other line still comes, of another category, another
// call site of its own category, another peer or the user, as journald keeps its limits per source.
void TestMessageHandler::aFloodMutesOnlyItself()
{
    QFETCH(Source, source);
    QFETCH(QByteArray, file);
    QFETCH(int, line);
    QFETCH(QByteArray, peer);
    QFETCH(Source, otherSource);
    QFETCH(QByteArray, otherFile);
    QFETCH(int, otherLine);
    QFETCH(QByteArray, otherPeer);

    // At the info threshold, info messages are logged, so only the rate limit can hold them back.
    start(Journix::Info);
    LogRateLimit::summariseKinds();
    m_logger.lines.clear();
    // With 100 messages over the burst, the count line must read "100 more ".
    const int flood = _LumideskLog::PeerTraceBurst + 100;
    {
        // The scope ends at the closing brace, so the other messages carry otherPeer and not the
        // flood's peer.
        const LogSource::Scope from(peer);
        for (int i = 0; i < flood; ++i)
            emitMessage(QtInfoMsg, source, qPrintable(QStringLiteral("flooded #%1").arg(i)), file.constData(), line);
    }
    constexpr int Others = 5;
    {
        const LogSource::Scope from(otherPeer);
        for (int i = 0; i < Others; ++i)
            emitMessage(QtInfoMsg, otherSource, qPrintable(QStringLiteral("other #%1").arg(i)), otherFile.constData(),
                        otherLine);
    }
    // Exactly the burst of flooded lines is written, and all five others get through even though
    // they come after the flood.
    QCOMPARE(m_logger.lines.filter(QStringLiteral("flooded #")).size(), _LumideskLog::PeerTraceBurst);
    QCOMPARE(m_logger.lines.filter(QStringLiteral("other #")).size(), Others);
    LogRateLimit::summariseKinds();
    const QStringList counted = m_logger.lines.filter(QStringLiteral(" within 60 s, not logged one by one"));
    QCOMPARE(counted.size(), 1);
    // The count names the call site, and the peer where one caused the flood.
    QVERIFY2(counted.first().contains(QStringLiteral("%1 more ").arg(flood - _LumideskLog::PeerTraceBurst)),
             qPrintable(counted.first()));
    // The call site in the count is written as " at file:line", for example " at
    // qorvcapturesession.cpp:411".
    QVERIFY2(counted.first().contains(QString::fromLatin1(" at " + file + ':' + QByteArray::number(line))),
             qPrintable(counted.first()));
    // A " from " part is expected only when a peer caused the flood.
    if (!peer.isEmpty())
        QVERIFY2(counted.first().contains(QString::fromLatin1(" from " + peer)), qPrintable(counted.first()));
}

int main(int argc, char **argv)
{
    // Checked before any QCoreApplication exists, because printMessages builds its own.
    if (argc > 1 && qstrcmp(argv[1], PrintMessagesArgument) == 0)
        return printMessages(argc, argv);
    QCoreApplication app(argc, argv);
    TestMessageHandler test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}
#include "tst_common_messagehandler.moc"
