#include "desktop/detachedprocess.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

#include <chrono>
#include <csignal>
#include <thread>
#include <unistd.h>

// The started program reports what it was given and where it runs, as a shell script of the test's
// own; the program under test itself is never started through a shell.
class TestDetachedProcess : public QObject
{
    Q_OBJECT

private slots:
    void startsOnItsOwn();
    void aProgramThatCannotStartSaysWhy();
    void itsErrorsComeALineAtATime();
    void itNeverWaitsOnItsErrors();

private:
    // A shell script of the test's own with these lines, ready to run.
    QString script(const QString &name, const QByteArray &lines);

    QTemporaryDir m_folder;
};

QString TestDetachedProcess::script(const QString &name, const QByteArray &lines)
{
    const QString path = m_folder.filePath(name);
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return QString();
    file.write("#!/bin/sh\n" + lines);
    file.close();
    file.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    return path;
}

void TestDetachedProcess::startsOnItsOwn()
{
    const QString report = m_folder.filePath(QStringLiteral("report"));
    const QString script = m_folder.filePath(QStringLiteral("reporter"));
    QFile file(script);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("#!/bin/sh\n"
               "out=$(readlink /proc/$$/fd/1); err=$(readlink /proc/$$/fd/2)\n"
               "{ echo \"args $#:$1\"; ps -o sid= -p $$; grep SigIgn /proc/$$/status; echo \"$out\"; echo \"$err\"; } > \"$0.tmp\"\n"
               "mv \"$0.tmp\" \"" + QFile::encodeName(report) + "\"\n"
               "echo printed\n"
               "echo complained >&2\n");
    file.close();
    QVERIFY(file.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));

    // An ignored signal would carry over into the new program: the child must start with none.
    const auto previous = std::signal(SIGPIPE, SIG_IGN);
    QString error;
    const qint64 pid = platform::DetachedProcess::start(script, {QStringLiteral("a b; echo no shell")}, &error);
    std::signal(SIGPIPE, previous);
    QVERIFY2(pid > 0, qPrintable(error));

    QTRY_VERIFY_WITH_TIMEOUT(QFileInfo::exists(report), 15000);
    QFile reported(report);
    QVERIFY(reported.open(QIODevice::ReadOnly));
    const QList<QByteArray> lines = reported.readAll().split('\n');
    QCOMPARE(lines.value(0), QByteArray("args 1:a b; echo no shell"));
    // A session of its own: its session id is its own process id.
    QCOMPARE(lines.value(1).trimmed().toLongLong(), pid);
    const QList<QByteArray> ignored = lines.value(2).simplified().split(' ');
    QCOMPARE(ignored.value(0), QByteArray("SigIgn:"));
    QVERIFY2(!(ignored.value(1).toULongLong(nullptr, 16) & (1ULL << (SIGPIPE - 1))), lines.value(2).constData());
    QCOMPARE(lines.value(3), QByteArray("/dev/null"));
    QCOMPARE(lines.value(4), QByteArray("/dev/null"));
    // Gone for good once it ends: collected, no zombie left behind under this process.
    QTRY_VERIFY_WITH_TIMEOUT(!QFileInfo::exists(QStringLiteral("/proc/%1").arg(pid)), 15000);
}

void TestDetachedProcess::aProgramThatCannotStartSaysWhy()
{
    QString error;
    QCOMPARE(platform::DetachedProcess::start(m_folder.filePath(QStringLiteral("absent")), {}, &error), qint64(-1));
    QVERIFY2(error.contains(QStringLiteral("No such file")), qPrintable(error));
}

// What the program writes on standard error comes a line at a time, as the caller may log it: its
// output does not, control characters show as '?', a long line is cut, and the last line comes without
// its end once the program has gone.
void TestDetachedProcess::itsErrorsComeALineAtATime()
{
    const QString program = script(QStringLiteral("complainer"),
                                   "echo printed\n"
                                   "echo first >&2\n"
                                   "printf 'a\\tb\\033[1mc\\n' >&2\n"
                                   "head -c 3000 /dev/zero | tr '\\0' x >&2; echo >&2\n"
                                   "printf 'last' >&2\n");
    QObject context;
    QList<QByteArray> lines;
    QString error;
    const qint64 pid = platform::DetachedProcess::start(program, {}, &error, &context,
                                                        [&lines](const QByteArray &line) { lines << line; });
    QVERIFY2(pid > 0, qPrintable(error));
    QTRY_COMPARE_WITH_TIMEOUT(lines.size(), 4, 15000);
    QCOMPARE(lines.at(0), QByteArray("first"));
    QCOMPARE(lines.at(1), QByteArray("a?b?[1mc"));
    QCOMPARE(lines.at(2), QByteArray(platform::DetachedProcess::MaxErrorLineBytes, 'x') + "...");
    QCOMPARE(lines.at(3), QByteArray("last"));
}

// A program that writes more on standard error than its starter reads, while the starter is busy,
// goes on: it loses what does not fit rather than waiting.
void TestDetachedProcess::itNeverWaitsOnItsErrors()
{
    const QString done = m_folder.filePath(QStringLiteral("done"));
    const QString program = script(QStringLiteral("flooder"),
                                   "head -c 4194304 /dev/zero >&2\n"
                                   "touch '" + QFile::encodeName(done) + "'\n");
    QObject context;
    int lines = 0;
    QString error;
    QVERIFY2(platform::DetachedProcess::start(program, {}, &error, &context, [&lines](const QByteArray &) { ++lines; }) > 0,
             qPrintable(error));
    // Busy: no event of this thread runs meanwhile, so nothing reads what the program writes.
    const QDeadlineTimer bound(15000);
    while (!QFileInfo::exists(done) && !bound.hasExpired())
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    QVERIFY2(QFileInfo::exists(done), "the program waits until its errors are read");
}

QTEST_GUILESS_MAIN(TestDetachedProcess)
#include "tst_detachedprocess.moc"
