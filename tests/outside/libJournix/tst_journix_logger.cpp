/*
 * Exercises the Journix logging stack end to end. It covers AutoSerialFileLogger's dated,
 * serial-numbered file names, its rotation by size and by day, its folder total, and how it passes
 * over places that are not its own files. It also covers LogRateLimit's per-interval and per-kind,
 * per-source limits, and Journix's level and module filtering, record formatting, echo to standard
 * error and concurrent writes. init gives every test a fresh temporary folder. cleanup stops the
 * shared system Journix, detaches its logger and sets its level back to Warning, so nothing set on
 * that singleton carries into the next test.
 */
#include "autoserialfilelogger.h"
#include "journix.h"
#include "logratelimit.h"
#include "logsource.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTemporaryFile>
#include <QThread>
#include <QtTest>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <memory>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace {

QByteArray readAll(const QString &name)
{
    QFile file(name);
    // Returns an empty array both for a file that cannot be opened and for an empty one, so a
    // missing file reads as zero bytes.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Every file the logger made, in serial order, for one date.
QStringList filesOf(const AutoSerialFileLogger &logger, const QDate &date)
{
    QStringList names;
    // Stops at the first serial with no file, so a gap hides every later file, and a missing
    // serial 1 gives an empty list.
    for (int serial = 1; QFile::exists(logger.fileNameFor(date, serial)); ++serial)
        names << logger.fileNameFor(date, serial);
    return names;
}

// Forwards the variadic arguments as a va_list to Journix::log, so tests can pass printf-style
// formats; the format is read as UTF-8.
void logAt(Journix *journix, int module, Journix::LogLevel level, const char *format, ...)
{
    va_list args;
    va_start(args, format);
    journix->log(module, level, QString::fromUtf8(format), args);
    va_end(args);
}

// Same as logAt, but passes an explicit Echo that decides whether the record may also go to
// standard error.
void logWith(Journix *journix, int module, Journix::LogLevel level, Journix::Echo echo, const char *format, ...)
{
    va_list args;
    va_start(args, format);
    journix->log(module, level, echo, QString::fromUtf8(format), args);
    va_end(args);
}

// What runs writes to standard error, caught in a file in its place.
QByteArray standardErrorOf(const std::function<void()> &run)
{
    // The temporary file is removed when capture goes out of scope, after its bytes have been read
    // back.
    QTemporaryFile capture;
    if (!capture.open())
        return "no capture file";
    // Flushing before the swap keeps text buffered earlier out of the capture; the flush after run
    // pushes run's buffered text into the file before stderr is restored.
    std::fflush(stderr);
    // The original descriptor is duplicated so dup2 can put it back afterwards; redirecting at
    // descriptor level also catches writes that bypass stdio.
    const int saved = ::dup(STDERR_FILENO);
    ::dup2(capture.handle(), STDERR_FILENO);
    run();
    std::fflush(stderr);
    ::dup2(saved, STDERR_FILENO);
    ::close(saved);
    // Rewinds before reading, because run's writes moved the shared descriptor's offset to the
    // end.
    capture.seek(0);
    return capture.readAll();
}

} // namespace

// Lets Journix::Echo be used as a QTest data column in errorsReachStandardErrorOnce_data.
Q_DECLARE_METATYPE(Journix::Echo)

class TestJournixLogger : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void fileNames_data();
    void fileNames();
    void rotatesBySizeAndDay();
    void continuesTheDaysLastFile();
    void folderStaysUnderItsTotal_data();
    void folderStaysUnderItsTotal();
    void rateLimitSummarisesEachInterval();
    void rateLimitOfAKindServesEveryThread();
    void rateLimitOfAKindIsKeptPerSource_data();
    void rateLimitOfAKindIsKeptPerSource();
    void rateLimitOfAKindKeepsAFewSources();
    void placesThatAreNoFileOfOursArePassedOver_data();
    void placesThatAreNoFileOfOursArePassedOver();
    void filtersByLevelAndModule();
    void formatsLongAndMultiLineRecords();
    void errorsReachStandardErrorOnce_data();
    void errorsReachStandardErrorOnce();
    void concurrentWritersLoseNothing();

private:
    // Replaced in init for every test; QTemporaryDir removes its folder when it is replaced or
    // destroyed.
    std::unique_ptr<QTemporaryDir> m_dir;
    // The process-wide Journix that every test configures; cleanup leaves it stopped and without a
    // logger.
    Journix *m_journix = Journix::getSysJournix();
};

void TestJournixLogger::init()
{
    // A folder per test: the loggers continue whatever files they find.
    m_dir.reset(new QTemporaryDir);
    QVERIFY(m_dir->isValid());
}

void TestJournixLogger::cleanup()
{
    m_journix->stopLog();
    // Each test's logger is a local of that test, so the singleton must not keep pointing at it
    // once the test returns.
    m_journix->setLogger(nullptr);
    // Warning is the level the next test starts from unless it sets its own.
    m_journix->setLogLevel(Journix::Warning);
}

void TestJournixLogger::fileNames_data()
{
    QTest::addColumn<QString>("pattern");
    QTest::addColumn<int>("serial");
    QTest::addColumn<QString>("expected");

    // The run of 9s becomes the serial zero-padded to that run's width, and YYMMDD becomes the
    // two-digit year, month and day of 2024-02-29.
    QTest::newRow("first") << "/l99/Lumidesk-YYMMDD-999.log" << 1 << "/l99/Lumidesk-240229-001.log";
    // A serial wider than the run of 9s is written in full, not cut.
    QTest::newRow("wide serial") << "/l99/Lumidesk-YYMMDD-999.log" << 1234 << "/l99/Lumidesk-240229-1234.log";
    // With no run of 9s in the pattern, the serial is appended after the name as a suffix.
    QTest::newRow("no serial") << "/logs/app-YYMMDD.log" << 2 << "/logs/app-240229.log.2";
}

void TestJournixLogger::fileNames()
{
    QFETCH(QString, pattern);
    QFETCH(int, serial);
    QFETCH(QString, expected);
    const AutoSerialFileLogger logger(pattern);
    QCOMPARE(logger.fileNameFor(QDate(2024, 2, 29), serial), expected);
}

void TestJournixLogger::rotatesBySizeAndDay()
{
    // One minute before midnight, so the 120-second step below crosses into 2 March.
    QDateTime now(QDate(2024, 3, 1), QTime(23, 59, 0));
    // The sub folder is not created here; the files found below show that the logger makes it.
    AutoSerialFileLogger logger(m_dir->filePath("sub/Lumidesk-YYMMDD-999.log"), 100);
    logger.setClock([&now] { return now; });
    QVERIFY(logger.open());
    const QByteArray line(40, 'x');
    for (int i = 0; i < 5; ++i)
        logger.write(line + '\n');
    // 41-byte records in 100-byte files: two per file.
    const QStringList first = filesOf(logger, now.date());
    // Five 41-byte records at two per file give files of 82, 82 and 41 bytes.
    QCOMPARE(first.size(), 3);
    QCOMPARE(readAll(first.at(0)).size(), 82);
    QCOMPARE(readAll(first.at(2)).size(), 41);

    // Crossing into the next date restarts the serials at 1.
    now = now.addSecs(120);
    logger.write("next day\n");
    QCOMPARE(logger.currentFileName(), logger.fileNameFor(now.date(), 1));
    QCOMPARE(readAll(logger.currentFileName()), QByteArray("next day\n"));

    // A record larger than the limit still goes out whole, in a file of its own.
    logger.write(QByteArray(300, 'y') + '\n');
    // The 301-byte record goes to serial 2 even though serial 1 holds only 9 bytes, because 9 +
    // 301 would pass 100.
    QCOMPARE(filesOf(logger, now.date()).size(), 2);
    QCOMPARE(readAll(logger.fileNameFor(now.date(), 2)).size(), 301);
}

void TestJournixLogger::continuesTheDaysLastFile()
{
    const QString pattern = m_dir->filePath("Lumidesk-YYMMDD-999.log");
    const QDateTime now(QDate(2024, 3, 1), QTime(12, 0));
    {
        // Byte limit 100; this first logger is destroyed at the end of the block, closing its file
        // before the second logger opens.
        AutoSerialFileLogger logger(pattern, 100);
        logger.setClock([now] { return now; });
        QVERIFY(logger.open());
        logger.write("first run\n");
    }
    AutoSerialFileLogger logger(pattern, 100);
    logger.setClock([now] { return now; });
    QVERIFY(logger.open());
    logger.write("second run\n");
    // The second run appends to serial 1 rather than starting serial 2, because that file is still
    // under its limit.
    QCOMPARE(readAll(logger.fileNameFor(now.date(), 1)), QByteArray("first run\nsecond run\n"));

    // A full last file is left alone: the next run starts the next serial.
    logger.write(QByteArray(100, 'z') + '\n');
    logger.close();
    QVERIFY(logger.open());
    QCOMPARE(logger.currentFileName(), logger.fileNameFor(now.date(), 3));
}

void TestJournixLogger::folderStaysUnderItsTotal_data()
{
    QTest::addColumn<QString>("pattern");
    QTest::addColumn<QString>("yesterdays");

    // Yesterday's file is dated 29 February and named in each pattern's own form, so the logger
    // takes it as one of its files and may delete it to meet the total.
    QTest::newRow("serial") << "Lumidesk-YYMMDD-999.log" << "Lumidesk-240229-007.log";
    QTest::newRow("no serial") << "app-YYMMDD.log" << "app-240229.log.3";
}

// Records of 41 bytes in files of 100 beside a total of 350: each file takes two, and the folder never
// holds more than eight records' worth, the newest, in order, whatever another day or a restart left.
void TestJournixLogger::folderStaysUnderItsTotal()
{
    QFETCH(QString, pattern);
    QFETCH(QString, yesterdays);
    QDir folder(m_dir->path());
    // Two 500-byte files that do not match the pattern, one of them sharing its first four
    // characters; neither may be counted in the total or deleted.
    const QByteArray strangers(500, 's');
    for (const QString &name : {QStringLiteral("notes.txt"), pattern.left(4) + QStringLiteral("-kept.log")}) {
        QFile stranger(folder.filePath(name));
        QVERIFY(stranger.open(QIODevice::WriteOnly));
        stranger.write(strangers);
    }
    QFile yesterday(folder.filePath(yesterdays));
    QVERIFY(yesterday.open(QIODevice::WriteOnly));
    // 41 bytes, the size of each record, so the old file counts like one record toward the total.
    yesterday.write(QByteArray(40, 'y') + '\n');
    yesterday.close();

    const QDateTime now(QDate(2024, 3, 1), QTime(12, 0));
    // Lists only the files the logger may have made, sorted so that their contents concatenate in
    // writing order.
    const auto ours = [&] {
        QStringList names = folder.entryList(QDir::Files);
        names.removeAll(QStringLiteral("notes.txt"));
        names.removeAll(pattern.left(4) + QStringLiteral("-kept.log"));
        // By date, then serial: ".10" after ".9".
        const auto key = [](const QString &name) {
            // Captures the six-digit date and the first digit run after it:
            // "Lumidesk-240229-007.log" gives ("240229", 7), while "app-240301.log" has no digits
            // there and qMax makes its serial 1.
            const QRegularExpressionMatch match = QRegularExpression(QStringLiteral("(\\d{6})\\D*(\\d*)")).match(name);
            return qMakePair(match.captured(1), qMax(match.captured(2).toInt(), 1));
        };
        std::sort(names.begin(), names.end(), [&key](const QString &a, const QString &b) { return key(a) < key(b); });
        return names;
    };
    // Concatenated contents and summed sizes of the logger's files, to compare with everything
    // written.
    const auto kept = [&] {
        QByteArray all;
        qint64 total = 0;
        for (const QString &name : ours()) {
            all += readAll(folder.filePath(name));
            total += QFileInfo(folder.filePath(name)).size();
        }
        return qMakePair(all, total);
    };
    // Starts with yesterday's record, since it counts as written and may still be the oldest
    // content kept.
    QByteArray written = readAll(yesterday.fileName());
    for (int run = 0; run < 2; ++run) {
        // A restart continues where the last run stopped, after its files made room.
        AutoSerialFileLogger logger(folder.filePath(pattern), 100, 350);
        logger.setClock([now] { return now; });
        QVERIFY(logger.open());
        for (int i = 0; i < 15; ++i) {
            // Each record is 41 bytes: the number right-justified to 40 with dots, then a newline;
            // the second run starts at 100, so no record repeats.
            const QByteArray record = QByteArray::number(run * 100 + i).rightJustified(40, '.') + '\n';
            logger.write(record);
            written += record;
            const auto [content, total] = kept();
            // The total must hold after every single write, not only at the end.
            QVERIFY2(total <= 350, qPrintable(ours().join(QLatin1Char(' '))));
            // What is kept must be a suffix of everything written: only the oldest records may go,
            // never one in the middle.
            QVERIFY2(written.endsWith(content), qPrintable(ours().join(QLatin1Char(' '))));
            // Deleting whole files must still leave six records' worth, 246 bytes, once that much
            // has been written.
            QVERIFY(content.size() >= qMin(written.size(), 6 * 41));
        }
    }
    // Yesterday's file was the oldest, so it must have been deleted to stay under the total.
    QVERIFY(!QFile::exists(yesterday.fileName()));
    QCOMPARE(readAll(folder.filePath(QStringLiteral("notes.txt"))), strangers);
    QCOMPARE(readAll(folder.filePath(pattern.left(4) + QStringLiteral("-kept.log"))), strangers);
}

// Three records of an interval go through, the rest is counted and summed up once when it ends.
void TestJournixLogger::rateLimitSummarisesEachInterval()
{
    QList<QPair<int, int>> summaries;
    const auto summary = [&summaries](int heldBack, int intervalMs) { summaries.append({heldBack, intervalMs}); };
    // Burst of 3 per 50 ms interval; the callback receives the held-back count and the interval
    // length.
    auto limit = std::make_unique<LogRateLimit>(summary, 3, 50);
    const auto records = [&limit](int count) {
        int admitted = 0;
        for (int i = 0; i < count; ++i)
            admitted += limit->admit() ? 1 : 0;
        return admitted;
    };

    // 1000 calls inside one interval: the first 3 pass and 997 are counted.
    QCOMPARE(records(1000), 3);
    QCOMPARE(limit->heldBack(), 997);
    // No summary yet: it is emitted when the interval ends, not while records are held back.
    QVERIFY(summaries.isEmpty());
    // QTRY_COMPARE runs the event loop until the interval's end delivers the summary, after which
    // the count is back to zero.
    QTRY_COMPARE(summaries, (QList<QPair<int, int>>{{997, 50}}));
    QCOMPARE(limit->heldBack(), 0);

    // The next interval lets the first few through again.
    QCOMPARE(records(4), 3);
    QTRY_COMPARE(summaries.size(), 2);
    QCOMPARE(summaries.last(), qMakePair(1, 50));

    // Nothing held back, nothing to say; going, the limit sums up what it holds at that moment.
    QCOMPARE(records(3), 3);
    // Destroying a limit that holds nothing back emits no summary, so the list keeps two entries.
    limit.reset();
    QCOMPARE(summaries.size(), 2);
    // Default burst and interval; seven calls exceed the burst, and destruction reports the
    // remainder at once.
    limit = std::make_unique<LogRateLimit>(summary);
    QCOMPARE(records(7), LogRateLimit::DefaultBurst);
    limit.reset();
    QCOMPARE(summaries.last(), qMakePair(7 - LogRateLimit::DefaultBurst, LogRateLimit::DefaultIntervalMs));
}

// One limit per kind, whichever thread asks: the burst holds across threads, and the count of the
// rest comes once, from the event loop of the application's thread.
void TestJournixLogger::rateLimitOfAKindServesEveryThread()
{
    QList<QPair<int, int>> summaries;
    const auto summary = [&summaries](int heldBack, int intervalMs, const QByteArray &) {
        summaries.append({heldBack, intervalMs});
    };
    // ofKind returns one shared limit per kind string, made on first use with this callback and
    // burst 4; later lookups with an empty callback return the same object.
    LogRateLimit &kind = LogRateLimit::ofKind("test records of many threads", summary, 4);
    QCOMPARE(&LogRateLimit::ofKind("test records of many threads", {}), &kind);
    QVERIFY(&LogRateLimit::ofKind("test records of another kind", {}) != &kind);
    QCOMPARE(kind.burst(), 4);
    // The test relies on all 1000 calls from the four threads falling inside one 200 ms interval.
    kind.setLimit(4, 200);

    std::atomic<int> admitted{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&kind, &admitted] {
            for (int i = 0; i < 250; ++i)
                admitted += kind.admit() ? 1 : 0;
        });
    }
    for (std::thread &thread : threads)
        thread.join();
    // Four threads times 250 calls is 1000, yet only 4 pass in total, so the burst is shared
    // rather than kept per thread.
    QCOMPARE(admitted.load(), 4);
    // 996 is 1000 - 4, reported in a single summary.
    QTRY_COMPARE(summaries, (QList<QPair<int, int>>{{996, 200}}));
    // The interval is given in milliseconds and written in seconds: 60000 becomes "60 s".
    QCOMPARE(LogRateLimit::summaryText(996, "test records", 60000),
             QByteArray("996 more test records within 60 s, not logged one by one"));
}

namespace {

// How many of times records of the kind from the source its limit lets through; the summaries' names
// go to names.
int admitted(const char *kind, const QByteArray &source, int times, QList<QByteArray> *names)
{
    // The source named here applies to the ofKind lookups below for as long as from lives.
    const LogSource::Scope from(source);
    const auto summary = [names](int, int, const QByteArray &name) { names->append(name); };
    int admitted = 0;
    for (int i = 0; i < times; ++i)
        admitted += LogRateLimit::ofKind(kind, summary).admit() ? 1 : 0;
    return admitted;
}

} // namespace

void TestJournixLogger::rateLimitOfAKindIsKeptPerSource_data()
{
    QTest::addColumn<QByteArray>("flooding");
    QTest::addColumn<QByteArray>("other");

    // Sources are arbitrary byte strings; going by the row names, an empty one is the user's.
    const QByteArray phone("phone 127.0.0.1:40001");
    QTest::newRow("a phone, then another") << phone << QByteArray("phone 127.0.0.1:40002");
    QTest::newRow("a phone, then the user") << phone << QByteArray();
    QTest::newRow("the user, then a program on the link") << QByteArray() << QByteArray("the link's process 42");
}

// A kind's limits are kept per source: a flood mutes only its own records, never another peer's or the
// user's, and its count names where it came from.
void TestJournixLogger::rateLimitOfAKindIsKeptPerSource()
{
    QFETCH(QByteArray, flooding);
    QFETCH(QByteArray, other);

    // The data tag gives every row its own kind, so no row meets limits left over by an earlier
    // one.
    const QByteArray kind = QByteArray("test records, ") + QTest::currentDataTag();
    QList<QByteArray> names;
    // Fifty records from the flooding source let only DefaultBurst through.
    QCOMPARE(admitted(kind.constData(), flooding, 50, &names), LogRateLimit::DefaultBurst);
    // The other source still gets its full burst despite the flood.
    QCOMPARE(admitted(kind.constData(), other, LogRateLimit::DefaultBurst, &names), LogRateLimit::DefaultBurst);
    // Only the flooding source held records back, so exactly one name is reported.
    LogRateLimit::summariseKinds();
    // The name is the kind plus " from " and the source, except for an empty source, which gives
    // the bare kind.
    QCOMPARE(names, QList<QByteArray>{flooding.isEmpty() ? kind : kind + " from " + flooding});
}

// However many peers come and go, a kind keeps MostSources limits of its own: further peers share one
// while every one is in use, and take over one whose minute is over.
void TestJournixLogger::rateLimitOfAKindKeepsAFewSources()
{
    const char kind[] = "test records of many peers";
    QList<QByteArray> names;
    // One record from each of MostSources peers puts every per-source limit of the kind in use.
    for (int i = 0; i < LogRateLimit::MostSources; ++i)
        QCOMPARE(admitted(kind, "peer " + QByteArray::number(i), 1, &names), 1);
    // A newcomer arriving while all limits are in use gets the shared one, which summaries name
    // "other peers".
    QCOMPARE(admitted(kind, "newcomer 1", 50, &names), LogRateLimit::DefaultBurst);
    // Newcomer 2 shares that same limit, whose burst newcomer 1 already spent, so its one record
    // is held.
    QCOMPARE(admitted(kind, "newcomer 2", 1, &names), 0);
    LogRateLimit::summariseKinds();
    QCOMPARE(names, QList<QByteArray>{QByteArray(kind) + " from other peers"});
    names.clear();
    // After summarising, newcomers 3 and 4 each get a limit of their own, as the names of their
    // summaries show.
    QCOMPARE(admitted(kind, "newcomer 3", 50, &names), LogRateLimit::DefaultBurst);
    QCOMPARE(admitted(kind, "newcomer 4", 50, &names), LogRateLimit::DefaultBurst);
    LogRateLimit::summariseKinds();
    // Sorted so that the comparison does not depend on the order of the two summaries.
    std::sort(names.begin(), names.end());
    QCOMPARE(names, (QList<QByteArray>{QByteArray(kind) + " from newcomer 3", QByteArray(kind) + " from newcomer 4"}));
}

void TestJournixLogger::placesThatAreNoFileOfOursArePassedOver_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("said");

    QTest::newRow("named pipe") << "pipe" << "a named pipe is in the place of the log file";
    QTest::newRow("link to a user's file") << "link" << "a symbolic link is in the place of the log file";
    QTest::newRow("link to nothing") << "dangling" << "a symbolic link is in the place of the log file";
    QTest::newRow("folder") << "folder" << "a folder is in the place of the log file";
    // Only root can hand a file to another user, so this row is added only when running as root.
    if (::geteuid() == 0)
        QTest::newRow("another user's file") << "foreign" << "of another user (uid 65534) is in the place of the log file";
}

// Today's file, or a name the next file would take, holds something that is no file of ours: it is
// left as it is, never waited on or written through, and the log goes on under the next serial,
// which says so. Every start and every rotation passes it over alike.
void TestJournixLogger::placesThatAreNoFileOfOursArePassedOver()
{
    QFETCH(QString, kind);
    QFETCH(QString, said);

    const QDateTime now(QDate(2024, 3, 1), QTime(12, 0));
    const QString pattern = m_dir->filePath("Lumidesk-YYMMDD-999.log");
    const AutoSerialFileLogger names(pattern);
    // The place is serial 1's file name for the test date.
    const QString place = names.fileNameFor(now.date(), 1);
    const QString usersFile = m_dir->filePath("notes.txt");
    QFile notes(usersFile);
    QVERIFY(notes.open(QIODevice::WriteOnly));
    notes.write("the user's own words\n");
    notes.close();
    int reader = -1;
    const auto closeReader = qScopeGuard([&reader] {
        if (reader >= 0)
            ::close(reader);
    });
    const QByteArray native = QFile::encodeName(place);
    if (kind == "pipe") {
        // A named pipe that only its owner may read or write.
        QCOMPARE(::mkfifo(native.constData(), 0600), 0);
        // A reader is there, so a writer that opened the pipe would not hang the test but fill it.
        reader = ::open(native.constData(), O_RDONLY | O_NONBLOCK);
        QVERIFY(reader >= 0);
    } else if (kind == "link") {
        QVERIFY(QFile::link(usersFile, place));
    } else if (kind == "dangling") {
        QVERIFY(QFile::link(m_dir->filePath("nowhere.txt"), place));
    } else if (kind == "folder") {
        QVERIFY(QDir().mkpath(place));
    } else {
        QVERIFY(QFile::copy(usersFile, place));
        // Gives the copy to uid and gid 65534, the owner that the expected message names.
        QCOMPARE(::chown(native.constData(), 65534, 65534), 0);
    }

    QByteArray told;
    // 100-byte files and a 1000-byte total, so six records force rotations.
    AutoSerialFileLogger logger(pattern, 100, 1000);
    logger.setClock([now] { return now; });
    // The module name prefixes the single line the logger writes to standard error.
    logger.setModuleName(QStringLiteral("Tesmera/Test"));
    // Only open's output is captured; it must report the place exactly once.
    told = standardErrorOf([&logger] { QVERIFY(logger.open()); });
    // Serial 1 is the place, so the log starts at serial 2.
    QCOMPARE(logger.currentFileName(), names.fileNameFor(now.date(), 2));
    // Rotations pass the places over too: 41-byte records in 100-byte files.
    for (int i = 0; i < 6; ++i)
        logger.write(QByteArray(40, 'r') + '\n');
    const QString last = logger.currentFileName();
    // Six 41-byte records need more than one 100-byte file, so rotation has moved past serial 2.
    QVERIFY(last != names.fileNameFor(now.date(), 2));
    logger.close();

    // One line only, beginning with the module name and containing the text for this kind of
    // place.
    QVERIFY2(told.startsWith("Tesmera/Test: ") && told.contains(said.toUtf8()) && told.count('\n') == 1, told.constData());
    // The same notice is written into the log file itself.
    QVERIFY(readAll(names.fileNameFor(now.date(), 2)).contains(said.toUtf8()));
    // In the link row, the user's file the link points to must be untouched.
    QCOMPARE(readAll(usersFile), QByteArray("the user's own words\n"));
    // Following the dangling link must not create its target.
    QVERIFY(!QFile::exists(m_dir->filePath("nowhere.txt")));
    if (reader >= 0) {
        char byte = 0;
        // A non-blocking read returning 0 means the pipe is empty and no writer holds it open, so
        // nothing was written into it.
        QCOMPARE(::read(reader, &byte, 1), ssize_t(0));
    }
    const QFileInfo left(place);
    // exists() follows links, so a dangling link is recognised with isSymLink instead.
    QVERIFY(left.isSymLink() || left.exists());
    QCOMPARE(left.isSymLink(), kind == "link" || kind == "dangling");

    // The next start continues the file the last one wrote, and leaves the place alone.
    AutoSerialFileLogger again(pattern, 1000, 10000);
    again.setClock([now] { return now; });
    QVERIFY(again.open());
    // The restart continues the last file written, not serial 2 and not the place.
    QCOMPARE(again.currentFileName(), last);
    QCOMPARE(QFileInfo(place).isSymLink(), kind == "link" || kind == "dangling");
}

void TestJournixLogger::filtersByLevelAndModule()
{
    AutoSerialFileLogger logger(m_dir->filePath("Lumidesk-YYMMDD-999.log"));
    const int module = m_journix->registerLoggedModule(QStringLiteral("Tesmera/Test"));
    QVERIFY(module >= 0);
    QCOMPARE(m_journix->registerLoggedModule(QStringLiteral("Tesmera/Test")), module);
    // Registering the same name again returns the same id; an empty name is refused with -1.
    QCOMPARE(m_journix->registerLoggedModule(QString()), -1);

    // Logged before startLog, so it must not appear in the file.
    logAt(m_journix, module, Journix::Error, "before start");
    // Threshold 4: a record is kept when its level is at most the threshold, so 2 and 4 pass and 7
    // does not.
    m_journix->setLogLevel(4);
    m_journix->setLogger(&logger);
    QVERIFY(m_journix->startLog());
    logAt(m_journix, module, Journix::LogLevel(2), "error %d", 2);
    logAt(m_journix, module, Journix::LogLevel(4), "state %s", "on");
    logAt(m_journix, module, Journix::LogLevel(7), "trace");
    // The unknown id 9999 and the -1 of a failed registration are both dropped.
    logAt(m_journix, 9999, Journix::LogLevel(2), "unknown module");
    logAt(m_journix, -1, Journix::LogLevel(2), "failed registration");
    m_journix->stopLog();
    // After stopLog nothing reaches the file.
    logAt(m_journix, module, Journix::LogLevel(2), "after stop");

    const QList<QByteArray> lines = readAll(logger.fileNameFor(QDate::currentDate(), 1)).split('\n');
    // Two records, plus the empty piece after the final newline.
    QCOMPARE(lines.size(), 3);
    // Only the end of each line is checked: the level in angle brackets, the module name and the
    // text.
    QVERIFY(lines.at(0).endsWith("<2> Tesmera/Test: error 2"));
    QVERIFY(lines.at(1).endsWith("<4> Tesmera/Test: state on"));
    QVERIFY(lines.at(2).isEmpty());
}

void TestJournixLogger::formatsLongAndMultiLineRecords()
{
    // The inner newline becomes a single space, the trailing CRLF leaves nothing, and the record
    // ends with one newline.
    const QByteArray line = Journix::formatRecord(QStringLiteral("T"), QStringLiteral("M"), 3, "a\nb\r\n");
    QCOMPARE(line, QByteArray("T <3> M: a b\n"));

    AutoSerialFileLogger logger(m_dir->filePath("Lumidesk-YYMMDD-999.log"));
    const int module = m_journix->registerLoggedModule(QStringLiteral("Tesmera/Long"));
    m_journix->setLogLevel(7);
    m_journix->setLogger(&logger);
    QVERIFY(m_journix->startLog());
    const QByteArray text(5000, 'q');
    // A 5000-character argument checks that the formatted text reaches the file without being cut
    // short.
    logAt(m_journix, module, Journix::Debug, "%s|%d", text.constData(), 42);
    m_journix->stopLog();
    QVERIFY(readAll(logger.fileNameFor(QDate::currentDate(), 1)).endsWith(text + "|42\n"));
}

void TestJournixLogger::errorsReachStandardErrorOnce_data()
{
    QTest::addColumn<int>("level");
    QTest::addColumn<int>("threshold");
    QTest::addColumn<bool>("started");
    QTest::addColumn<Journix::Echo>("echo");
    QTest::addColumn<bool>("onStandardError");
    QTest::addColumn<bool>("inTheLog");

    // Under EchoBySeverity, levels 2 and 3 go to standard error and levels 4 and 7 do not.
    QTest::newRow("error") << 2 << 4 << true << Journix::EchoBySeverity << true << true;
    QTest::newRow("rejected input") << 3 << 4 << true << Journix::EchoBySeverity << true << true;
    QTest::newRow("state change") << 4 << 4 << true << Journix::EchoBySeverity << false << true;
    QTest::newRow("trace") << 7 << 7 << true << Journix::EchoBySeverity << false << true;
    // The terminal shows errors whatever the log keeps.
    QTest::newRow("error over the threshold") << 2 << 1 << true << Journix::EchoBySeverity << true << false;
    // Before startLog the file gets nothing, yet the error still reaches standard error.
    QTest::newRow("error before the log starts") << 2 << 4 << false << Journix::EchoBySeverity << true << false;
    // A Qt message its handler shows itself.
    QTest::newRow("error shown already") << 2 << 4 << true << Journix::NoEcho << false << true;
}

void TestJournixLogger::errorsReachStandardErrorOnce()
{
    QFETCH(int, level);
    QFETCH(int, threshold);
    QFETCH(bool, started);
    QFETCH(Journix::Echo, echo);
    QFETCH(bool, onStandardError);
    QFETCH(bool, inTheLog);
    AutoSerialFileLogger logger(m_dir->filePath("Lumidesk-YYMMDD-999.log"));
    const int module = m_journix->registerLoggedModule(QStringLiteral("Tesmera/Echo"));
    m_journix->setLogLevel(threshold);
    m_journix->setLogger(&logger);
    if (started)
        QVERIFY(m_journix->startLog());

    const QByteArray shown = standardErrorOf([&] {
        // The text contains a newline; it must come out as one line joined by a space, both on
        // standard error and in the file.
        logWith(m_journix, module, Journix::LogLevel(level), echo, "went %s\nwrong", "badly");
        // A critical record for an unregistered module must print nothing, so the capture holds at
        // most the first record's line.
        logWith(m_journix, 9999, Journix::Critical, Journix::EchoBySeverity, "unknown module");
    });
    m_journix->stopLog();

    // Standard error gets the module name and text only, without the level marker the file
    // carries.
    QCOMPARE(shown, onStandardError ? QByteArray("Tesmera/Echo: went badly wrong\n") : QByteArray());
    const QByteArray file = readAll(logger.fileNameFor(QDate::currentDate(), 1));
    // Counted rather than searched for, so a duplicated record would also fail.
    QCOMPARE(file.count("Tesmera/Echo: went badly wrong\n"), inTheLog ? 1 : 0);
}

void TestJournixLogger::concurrentWritersLoseNothing()
{
    // 4096-byte files, so 4000 records rotate across several files.
    AutoSerialFileLogger logger(m_dir->filePath("Lumidesk-YYMMDD-999.log"), 4096);
    const int module = m_journix->registerLoggedModule(QStringLiteral("Tesmera/Threads"));
    m_journix->setLogLevel(7);
    m_journix->setLogger(&logger);
    QVERIFY(m_journix->startLog());

    const int threads = 8;
    const int records = 500;
    std::vector<QThread *> writers;
    for (int t = 0; t < threads; ++t) {
        // Each thread logs 500 records tagged with its number and index; a missing trailing " end"
        // exposes a record that was cut or interleaved with another.
        writers.push_back(QThread::create([this, module, t] {
            for (int i = 0; i < records; ++i)
                logAt(m_journix, module, Journix::Info, "thread %d record %d end", t, i);
        }));
        writers.back()->start();
    }
    for (QThread *writer : writers) {
        // Thirty seconds bounds a hung writer; each thread is deleted only after it has finished.
        QVERIFY(writer->wait(30000));
        delete writer;
    }
    m_journix->stopLog();

    QSet<QByteArray> seen;
    const QStringList files = filesOf(logger, QDate::currentDate());
    // More than one file proves that rotation happened while threads were writing.
    QVERIFY(files.size() > 1);
    for (const QString &name : files) {
        const QByteArray content = readAll(name);
        // Racing writers must not push any file past its limit.
        QVERIFY(content.size() <= 4096);
        // Every file ends on a record boundary, so no record is split across two files.
        QVERIFY(content.endsWith('\n'));
        for (const QByteArray &line : content.split('\n')) {
            if (line.isEmpty())
                continue;
            QVERIFY2(line.endsWith(" end"), line.constData());
            // Keyed from "thread " onward, which drops the part before it that can differ between
            // lines.
            seen.insert(line.mid(line.indexOf("thread ")));
        }
    }
    // All 4000 distinct records appear; the set hides duplicates, so this checks for loss, not
    // repetition.
    QCOMPARE(seen.size(), threads * records);
}

QTEST_GUILESS_MAIN(TestJournixLogger)
#include "tst_journix_logger.moc"
