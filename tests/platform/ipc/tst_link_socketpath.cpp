/*
 * Checks LocalSocketPath, which places a local socket name under XDG_RUNTIME_DIR and claims it for
 * a QLocalServer. A claim takes a "<name>.lock" beside the socket, refuses a name a live process
 * still serves or whose place holds a folder, and replaces a leftover file, pipe, dangling link or
 * dead server's socket. Tests needing a live server start tst_link_listenhelper from the test
 * binary's folder, wait for its "ready" line and, through answers(), expect "pong" from it on
 * connect. Refusals are checked by their exact message and by what they leave on disk.
 */
#include "ipc/localsocketpath.h"

#include "lockholder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <QProcess>
#include <QtTest>

#include <sys/stat.h>
#include <unistd.h>

using platform::LocalSocketPath;

class TestLinkSocketPath : public QObject
{
    Q_OBJECT

private slots:
    void pathIsInThePrivateRuntimeFolder();
    void listensOnAFreeName();
    void runningServerKeepsItsName();
    void socketOfAKilledServerIsReplaced();
    void leftoverFileIsReplaced_data();
    void leftoverFileIsReplaced();
    void aFolderInThePlaceIsNamedAndKept_data();
    void aFolderInThePlaceIsNamedAndKept();
    void whatIsLeftAsTheSocketLock_data();
    void whatIsLeftAsTheSocketLock();

private:
    static QString helperPath();
    bool startHelper(QProcess *helper, const QString &name);
    static bool answers(const QString &path);
};

QString TestLinkSocketPath::helperPath()
{
    return QCoreApplication::applicationDirPath() + QStringLiteral("/tst_link_listenhelper");
}

// Returns true only when the helper starts and its first full line is "ready"; each wait for start
// or output gives up after 5 s. A partial line makes it wait again instead of comparing too early.
bool TestLinkSocketPath::startHelper(QProcess *helper, const QString &name)
{
    helper->start(helperPath(), {name});
    if (!helper->waitForStarted(5000))
        return false;
    while (!helper->canReadLine()) {
        if (!helper->waitForReadyRead(5000))
            return false;
    }
    return helper->readLine().trimmed() == "ready";
}

// True when the server at path accepts a connection and it is the helper that answers.
bool TestLinkSocketPath::answers(const QString &path)
{
    QLocalSocket socket;
    socket.connectToServer(path);
    if (!socket.waitForConnected(2000))
        return false;
    // Waits for four bytes, the length of "pong"; any extra byte already received makes the
    // comparison fail.
    while (socket.bytesAvailable() < 4) {
        if (!socket.waitForReadyRead(2000))
            return false;
    }
    return socket.readAll() == "pong";
}

void TestLinkSocketPath::pathIsInThePrivateRuntimeFolder()
{
    // An unset or empty XDG_RUNTIME_DIR fails the test here rather than in a confusing path
    // comparison.
    const QString runtime = QString::fromLocal8Bit(qgetenv("XDG_RUNTIME_DIR"));
    QVERIFY(!runtime.isEmpty());
    QCOMPARE(LocalSocketPath::fullPath(QStringLiteral("LumideskServer")),
             runtime + QStringLiteral("/LumideskServer"));
    QCOMPARE(LocalSocketPath::fullPath(QStringLiteral("Drawlet")), runtime + QStringLiteral("/Drawlet"));
}

void TestLinkSocketPath::listensOnAFreeName()
{
    QLocalServer server;
    QString error;
    QVERIFY2(LocalSocketPath::listen(&server, QStringLiteral("FreeName"), &error), qPrintable(error));
    QCOMPARE(server.fullServerName(), LocalSocketPath::fullPath(QStringLiteral("FreeName")));
    // Only the owner may open the socket.
    const QFileInfo info(server.fullServerName());
    // Masks out all but the group and other read and write bits; an empty result means none of
    // them is set.
    QCOMPARE(info.permissions() & (QFile::ReadGroup | QFile::WriteGroup | QFile::ReadOther | QFile::WriteOther),
             QFile::Permissions());
    QVERIFY(LocalSocketPath::isServing(server.fullServerName()));
}

void TestLinkSocketPath::runningServerKeepsItsName()
{
    QProcess helper;
    QVERIFY(startHelper(&helper, QStringLiteral("Busy")));
    const QString path = LocalSocketPath::fullPath(QStringLiteral("Busy"));

    QLocalServer second;
    QString error;
    // The claim fails while the helper lives, and afterwards the server is not listening,
    // removeStale declines the path and the helper still answers: the refused claim removed
    // nothing.
    QVERIFY(!LocalSocketPath::listen(&second, QStringLiteral("Busy"), &error));
    QVERIFY2(error.startsWith(QStringLiteral("another program already serves ")), qPrintable(error));
    QVERIFY(!second.isListening());
    QVERIFY(!LocalSocketPath::removeStale(path));
    QVERIFY(answers(path));

    helper.kill();
    helper.waitForFinished();
}

void TestLinkSocketPath::socketOfAKilledServerIsReplaced()
{
    QProcess helper;
    QVERIFY(startHelper(&helper, QStringLiteral("Crashed")));
    // Killing the helper leaves its socket file behind with no one listening, the state a crash
    // leaves.
    helper.kill();
    QVERIFY(helper.waitForFinished());
    const QString path = LocalSocketPath::fullPath(QStringLiteral("Crashed"));
    QVERIFY(QFileInfo::exists(path));
    QVERIFY(!LocalSocketPath::isServing(path));

    QProcess next;
    // A new helper claiming the same name must replace that file and answer through it.
    QVERIFY(startHelper(&next, QStringLiteral("Crashed")));
    QVERIFY(answers(path));
    next.kill();
    next.waitForFinished();
}

void TestLinkSocketPath::leftoverFileIsReplaced_data()
{
    QTest::addColumn<QString>("kind");
    QTest::newRow("regular file") << QStringLiteral("file");
    QTest::newRow("named pipe") << QStringLiteral("pipe");
    QTest::newRow("link to nothing") << QStringLiteral("link");
}

void TestLinkSocketPath::leftoverFileIsReplaced()
{
    QFETCH(QString, kind);
    const QString path = LocalSocketPath::fullPath(QStringLiteral("Leftover"));
    // Removes what an earlier row planted, so each row starts from its own kind of leftover.
    QFile::remove(path);
    if (kind == QLatin1String("file")) {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
    } else if (kind == QLatin1String("pipe")) {
        QCOMPARE(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
    } else {
        // A link whose target, the path with ".gone" appended, is never created.
        QVERIFY(QFile::link(path + QStringLiteral(".gone"), path));
    }

    QLocalServer server;
    QString error;
    QVERIFY2(LocalSocketPath::listen(&server, QStringLiteral("Leftover"), &error), qPrintable(error));
    QVERIFY(LocalSocketPath::isServing(path));
}

void TestLinkSocketPath::aFolderInThePlaceIsNamedAndKept_data()
{
    QTest::addColumn<bool>("throughLink");
    QTest::addColumn<QString>("reason");
    QTest::newRow("folder") << false << QStringLiteral("a folder is in the place of the socket ");
    QTest::newRow("link to a folder") << true
                                      << QStringLiteral("a symbolic link to a folder is in the place of the socket ");
}

void TestLinkSocketPath::aFolderInThePlaceIsNamedAndKept()
{
    QFETCH(bool, throughLink);
    QFETCH(QString, reason);
    // Each row gets its own name, "Folder0" or "Folder1", since a refused claim leaves its folder
    // in place for later rows to meet.
    const QString name = QStringLiteral("Folder%1").arg(int(throughLink));
    const QString path = LocalSocketPath::fullPath(name);
    const QString folder = throughLink ? path + QStringLiteral(".target") : path;
    // The "inside" entry lets the test see afterwards that the folder was not emptied.
    QVERIFY(QDir().mkpath(folder + QStringLiteral("/inside")));
    if (throughLink)
        QVERIFY(QFile::link(folder, path));

    QLocalServer server;
    QString error;
    QVERIFY(!LocalSocketPath::listen(&server, name, &error));
    QCOMPARE(error, reason + path);
    QVERIFY(!server.isListening());
    // QFileInfo follows the link, so this holds in both rows: the link and its folder are still
    // there.
    QVERIFY(QFileInfo(path).isDir());
    QVERIFY(QFileInfo::exists(folder + QStringLiteral("/inside")));
}

// The lock every claim of a name takes for a moment ("<name>.lock"), as a crash, another program or
// another user may leave it: what a crash leaves never holds a claim off; anything else fails the claim
// with what is in the way, and stays as it is.
void TestLinkSocketPath::whatIsLeftAsTheSocketLock_data()
{
    QTest::addColumn<QString>("plant");
    QTest::addColumn<QString>("refusal");

    // An empty refusal means the claim must succeed over what was planted.
    QTest::newRow("empty file") << "empty" << QString();
    // What an older lock of the name left: a pid, a program and a host name, half written.
    QTest::newRow("garbled file") << "garbled" << QString();
    QTest::newRow("folder") << "folder" << "a folder is in the place of the socket lock %1";
    QTest::newRow("named pipe") << "pipe" << "a named pipe is in the place of the socket lock %1";
    QTest::newRow("file of another user")
        << "other" << "a regular file of another user (uid 65534) is in the place of the socket lock %1";
    QTest::newRow("held by another program")
        << "held" << "the socket lock %1 is held by process %2 (sleep) for longer than 2 s";
}

void TestLinkSocketPath::whatIsLeftAsTheSocketLock()
{
    QFETCH(QString, plant);
    QFETCH(QString, refusal);
    const QString name = QStringLiteral("Locked");
    const QString path = LocalSocketPath::fullPath(name);
    const QString lock = path + QStringLiteral(".lock");
    const QByteArray native = QFile::encodeName(lock);
    // Whatever the row before left, should it have failed halfway.
    QDir(lock).removeRecursively();
    QFile::remove(lock);
    // Declared outside the branches so holder.pid() can fill %2 of the "held" row's message below.
    LockHolder holder;
    if (plant == "empty" || plant == "other") {
        QVERIFY(QFile(lock).open(QIODevice::WriteOnly));
        if (plant == "other")
            QCOMPARE(::chown(native.constData(), 65534, 65534), 0);
    } else if (plant == "garbled") {
        QFile file(lock);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(QByteArray("\xff\xfe 4242\nLumid"));
    } else if (plant == "folder") {
        QVERIFY(QDir().mkpath(lock + QStringLiteral("/inside")));
    } else if (plant == "pipe") {
        QCOMPARE(::mkfifo(native.constData(), 0600), 0);
    } else {
        QVERIFY(holder.start(lock));
    }

    QLocalServer server;
    QString error;
    const bool listening = LocalSocketPath::listen(&server, name, &error);
    if (refusal.isEmpty()) {
        QVERIFY2(listening, qPrintable(error));
        QVERIFY(LocalSocketPath::isServing(path));
    } else {
        QVERIFY(!listening);
        // The first arg fills %1 with the lock path; the second fills %2 with the holder's pid in
        // the row whose message has one.
        QCOMPARE(error, refusal.arg(lock).arg(holder.pid()));
        // A refused claim creates no socket file.
        QVERIFY(!QFileInfo::exists(path));
        // For the folder row, the folder's contents must be kept as well.
        QVERIFY(plant != "folder" || QFileInfo::exists(lock + QStringLiteral("/inside")));
    }
}

QTEST_GUILESS_MAIN(TestLinkSocketPath)
#include "tst_link_socketpath.moc"
