#include "ipc/startlock.h"

#include "lockholder.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include <atomic>
#include <csignal>
#include <thread>

#include <dlfcn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using platform::StartLock;

namespace {

std::atomic<int> watchesMade{0};

} // namespace

// Counts the inotify instances the process makes, the platform library's among them: this definition
// comes before the C library's for every library of the process.
extern "C" int inotify_init1(int flags)
{
    using Made = int (*)(int);
    static const Made made = reinterpret_cast<Made>(::dlsym(RTLD_NEXT, "inotify_init1"));
    ++watchesMade;
    return made(flags);
}

namespace {

// The inotify instances this process has open: a waiter's watch.
int watchesOpen()
{
    int count = 0;
    const QDir descriptors(QStringLiteral("/proc/self/fd"));
    for (const QFileInfo &fd : descriptors.entryInfoList(QDir::System | QDir::NoDotAndDotDot)) {
        if (fd.symLinkTarget().endsWith(QLatin1String("inotify")))
            ++count;
    }
    return count;
}

} // namespace

class TestStartLock : public QObject
{
    Q_OBJECT

private slots:
    void oneHolderAtATimeWhateverTheFileHolds();
    void freedWhenTheHolderDies();
    void anotherProgramHoldingItIsNamed();
    void noStartedProgramKeepsIt();
    void freeLockIsTakenWithoutAWatch();
    void waiterWakesWhenTheHolderLetsGo_data();
    void waiterWakesWhenTheHolderLetsGo();
    void placeThatCannotServe_data();
    void placeThatCannotServe();

private:
    QString lockPath() const { return m_folder.filePath(QStringLiteral("Program.start")); }
    QTemporaryDir m_folder;
};

void TestStartLock::oneHolderAtATimeWhateverTheFileHolds()
{
    // What a start that died while writing an old-style lock leaves.
    QFile garbled(lockPath());
    QVERIFY(garbled.open(QIODevice::WriteOnly));
    garbled.write("\xff\x00 12", 5);
    garbled.close();

    StartLock first;
    StartLock second;
    QCOMPARE(first.take(lockPath()), StartLock::Taken);
    QCOMPARE(second.take(lockPath()), StartLock::HeldByAnother);
    QVERIFY(!second.isHeld());
    first.release();
    QCOMPARE(second.take(lockPath()), StartLock::Taken);
    // The file stays: a start that opened it a moment ago must lock the one the next start finds.
    second.release();
    QVERIFY(QFileInfo(lockPath()).isFile());
}

void TestStartLock::freedWhenTheHolderDies()
{
    int ready[2];
    QCOMPARE(::pipe(ready), 0);
    const QByteArray path = QFile::encodeName(lockPath());
    const pid_t holder = ::fork();
    QVERIFY(holder >= 0);
    if (holder == 0) {
        StartLock lock;
        const char said = lock.take(QFile::decodeName(path)) == StartLock::Taken ? 'y' : 'n';
        if (::write(ready[1], &said, 1) != 1)
            ::_exit(1);
        for (;;)
            ::pause();
    }
    ::close(ready[1]);
    char said = 0;
    QCOMPARE(::read(ready[0], &said, 1), ssize_t(1));
    ::close(ready[0]);
    QCOMPARE(said, 'y');

    StartLock lock;
    QString why;
    QCOMPARE(lock.take(lockPath(), &why), StartLock::HeldByAnother);
    // A start of this same program: one that may still come to answer.
    const StartLock::Holder found = StartLock::holderOf(lockPath());
    QCOMPARE(found.pid, qint64(holder));
    QVERIFY(found.runsThisProgram);
    QCOMPARE(why, QStringLiteral("the start lock %1 is held by another process").arg(lockPath()));
    // Killed, as a crash ends it: nothing of it is left to clean away.
    ::kill(holder, SIGKILL);
    int status = 0;
    QCOMPARE(::waitpid(holder, &status, 0), holder);
    QCOMPARE(lock.take(lockPath()), StartLock::Taken);
}

void TestStartLock::anotherProgramHoldingItIsNamed()
{
    LockHolder other;
    QVERIFY(other.start(lockPath()));

    StartLock lock;
    QCOMPARE(lock.take(lockPath()), StartLock::HeldByAnother);
    const StartLock::Holder found = StartLock::holderOf(lockPath());
    QCOMPARE(found.pid, other.pid());
    QCOMPARE(found.name, QStringLiteral("sleep"));
    QVERIFY(!found.runsThisProgram);
    QCOMPARE(StartLock::describe(found), QStringLiteral("process %1 (sleep)").arg(other.pid()));

    other.stop();
    QCOMPARE(lock.take(lockPath()), StartLock::Taken);
    QCOMPARE(StartLock::holderOf(lockPath()).pid, qint64(::getpid()));
}

void TestStartLock::noStartedProgramKeepsIt()
{
    // The program that holds the lock starts others (DrawletApp): once it ends, they must not hold
    // the next start off.
    StartLock lock;
    QCOMPARE(lock.take(lockPath()), StartLock::Taken);
    QProcess child;
    child.start(QStringLiteral("/bin/sleep"), {QStringLiteral("60")});
    QVERIFY(child.waitForStarted());
    lock.release();

    StartLock next;
    QCOMPARE(next.take(lockPath()), StartLock::Taken);
    child.kill();
    QVERIFY(child.waitForFinished());
}

// The kernel ends a watch only after a grace period of its own (milliseconds, more on a busy machine),
// which every start would wait for: a lock that is free is taken without one.
void TestStartLock::freeLockIsTakenWithoutAWatch()
{
    const int before = watchesMade;
    StartLock lock;
    QCOMPARE(lock.takeWithin(lockPath(), QDeadlineTimer(120000)), StartLock::Taken);
    QCOMPARE(watchesMade.load(), before);
    lock.release();
}

// A start waiting for the lock sleeps until its holder lets go of it or ends, and then has it: it does not
// look again and again, nor wait out its bound. Its bound here is far beyond the test's own.
void TestStartLock::waiterWakesWhenTheHolderLetsGo_data()
{
    QTest::addColumn<bool>("killed");
    QTest::newRow("the holder lets go") << false;
    QTest::newRow("the holder is killed") << true;
}

void TestStartLock::waiterWakesWhenTheHolderLetsGo()
{
    QFETCH(bool, killed);
    StartLock holder;
    LockHolder other;
    if (killed)
        QVERIFY(other.start(lockPath()));
    else
        QCOMPARE(holder.take(lockPath()), StartLock::Taken);

    StartLock waiter;
    std::atomic<int> result{-1};
    std::thread waiting([&] { result = waiter.takeWithin(lockPath(), QDeadlineTimer(120000)); });
    // Let go only once the waiter watches the lock: a lock free at its first look proves nothing.
    QTRY_VERIFY_WITH_TIMEOUT(watchesOpen() == 1, 30000);
    if (killed)
        other.stop();
    else
        holder.release();
    QTRY_VERIFY_WITH_TIMEOUT(result != -1, 30000);
    waiting.join();
    QCOMPARE(result.load(), int(StartLock::Taken));
    QVERIFY(waiter.isHeld());
}

void TestStartLock::placeThatCannotServe_data()
{
    QTest::addColumn<QString>("plant");
    QTest::addColumn<QString>("reason");

    QTest::newRow("folder") << "folder" << "a folder is in the place of the start lock";
    QTest::newRow("named pipe without writer") << "pipe" << "a named pipe is in the place of the start lock";
    QTest::newRow("link to a regular file") << "link" << "a symbolic link is in the place of the start lock";
    const QString otherUser = "a regular file of another user (uid 65534) is in the place of the start lock";
    QTest::newRow("file of another user") << "other" << otherUser;
    // The owner is the user, whatever the group: a file of the user's own group is not the user's.
    QTest::newRow("file of another user in this group") << "other, same group" << otherUser;
}

void TestStartLock::placeThatCannotServe()
{
    QFETCH(QString, plant);
    QFETCH(QString, reason);
    const QString path = lockPath();
    const QByteArray native = QFile::encodeName(path);
    QFile::remove(path);
    if (plant == "folder") {
        QVERIFY(QDir().mkdir(path));
    } else if (plant == "pipe") {
        QCOMPARE(::mkfifo(native.constData(), 0600), 0);
    } else if (plant == "link") {
        const QString target = m_folder.filePath(QStringLiteral("elsewhere"));
        QFile(target).open(QIODevice::WriteOnly);
        QVERIFY(QFile::link(target, path));
    } else {
        QFile(path).open(QIODevice::WriteOnly);
        const gid_t group = plant == "other" ? 65534 : ::getegid();
        QCOMPARE(::chown(native.constData(), 65534, group), 0);
    }

    StartLock lock;
    QString why;
    QCOMPARE(lock.take(path, &why), StartLock::Unusable);
    QCOMPARE(why, reason + " " + path);
    QVERIFY(!lock.isHeld());

    if (plant == "folder")
        QDir().rmdir(path);
    else
        QFile::remove(path);
}

QTEST_GUILESS_MAIN(TestStartLock)
#include "tst_startlock.moc"
