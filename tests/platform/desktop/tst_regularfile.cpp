#include "desktop/regularfile.h"
#include "desktop/standinfolder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocalServer>
#include <QProcess>
#include <QtTest>

#include <sys/stat.h>
#include <unistd.h>

using platform::RegularFile;
using platform::StandInFolder;

class TestRegularFile : public QObject
{
    Q_OBJECT

private slots:
    void whatIsNoRegularFileIsNamed_data();
    void whatIsNoRegularFileIsNamed();
    void standInFoldersGoWithTheirRuns();

private:
    bool startRun(QProcess *run, QString *folder);
    QTemporaryDir m_places;
};

void TestRegularFile::whatIsNoRegularFileIsNamed_data()
{
    QTest::addColumn<QString>("plant");
    QTest::addColumn<QString>("kind");

    QTest::newRow("regular file") << "file" << QString();
    QTest::newRow("link to a regular file") << "link to file" << QString();
    QTest::newRow("nothing") << "nothing" << QString();
    QTest::newRow("named pipe") << "pipe" << "a named pipe";
    QTest::newRow("link to a named pipe") << "link to pipe" << "a named pipe";
    QTest::newRow("folder") << "folder" << "a folder";
    QTest::newRow("socket") << "socket" << "a socket";
    QTest::newRow("link to a device") << "link to device" << "a device";
}

void TestRegularFile::whatIsNoRegularFileIsNamed()
{
    QFETCH(QString, plant);
    QFETCH(QString, kind);
    const QString path = m_places.filePath(plant);
    const QString target = path + ".target";
    // Declared outside the ifs so that the socket keeps listening while choose looks at it.
    QLocalServer socket;
    if (plant.endsWith("file"))
        QVERIFY(QFile(plant == "file" ? path : target).open(QIODevice::WriteOnly));
    if (plant.endsWith("pipe"))
        QCOMPARE(::mkfifo(QFile::encodeName(plant == "pipe" ? path : target).constData(), 0600), 0);
    if (plant == "folder")
        QVERIFY(QDir().mkdir(path));
    if (plant == "socket")
        QVERIFY(socket.listen(path));
    // The device case links to /dev/null itself, so no target is made.
    if (plant == "link to device")
        QVERIFY(QFile::link(QStringLiteral("/dev/null"), path));
    else if (plant.startsWith("link"))
        QVERIFY(QFile::link(target, path));

    const RegularFile::Choice choice = RegularFile::choose(path);
    if (kind.isEmpty()) {
        QCOMPARE(choice.refusal, QString());
        QCOMPARE(choice.path, path);
    } else {
        QCOMPARE(choice.refusal, path + " is " + kind);
        // A refused path only has to lead into a folder in the temporary directory whose name
        // starts with the prefix.
        QVERIFY(QFileInfo(choice.path).path().startsWith(QDir::tempPath() + "/" + StandInFolder::NamePrefix));
    }
}

bool TestRegularFile::startRun(QProcess *run, QString *folder)
{
    run->start(QCoreApplication::applicationDirPath() + "/tst_regularfile_standinhelper",
               {m_places.filePath("refused.ini")});
    if (!run->waitForStarted(5000))
        return false;
    while (!run->canReadLine()) {
        if (!run->waitForReadyRead(10000))
            return false;
    }
    const QString standIn = QFile::decodeName(run->readLine().trimmed());
    *folder = QFileInfo(standIn).path();
    return QFileInfo(standIn).isFile();
}

// A run's folder goes when the run ends; a killed run's goes at the next clean-up, and only such:
// a run still going keeps its own, and another user's folder, or a link or file in such a name, is
// never touched.
void TestRegularFile::standInFoldersGoWithTheirRuns()
{
    const QDir temporary(QDir::tempPath());
    QProcess going;
    QProcess killed;
    QString goingFolder;
    QString killedFolder;
    QVERIFY(startRun(&going, &goingFolder));
    QVERIFY(startRun(&killed, &killedFolder));
    // Each run gets a folder of its own.
    QVERIFY(goingFolder != killedFolder);
    killed.kill();
    QVERIFY(killed.waitForFinished());
    // The killed run never removed its folder, so only a clean-up can take it.
    QVERIFY(QFileInfo(killedFolder).isDir());

    const QString prefix = temporary.filePath(QLatin1String(StandInFolder::NamePrefix));
    // A run killed between making its folder and locking it.
    QVERIFY(QDir().mkpath(prefix + "unlocked/kept"));
    QVERIFY(QDir().mkpath(prefix + "others/kept"));
    // Gives the folder another owner, which needs rights to change owners.
    QCOMPARE(::chown(QFile::encodeName(prefix + "others").constData(), 65534, 65534), 0);
    QVERIFY(QDir().mkpath(m_places.filePath("elsewhere/kept")));
    // A link in the prefix's name that points outside the temporary directory: what it leads to
    // must stay (checked below).
    QVERIFY(QFile::link(m_places.filePath("elsewhere"), prefix + "link"));
    QVERIFY(QFile(prefix + "file").open(QIODevice::WriteOnly));

    // Exactly two go: the killed run's folder and the unlocked one. Everything else stays.
    QCOMPARE(StandInFolder::removeStale(), 2);
    QVERIFY(!QFileInfo::exists(killedFolder));
    QVERIFY(!QFileInfo::exists(prefix + "unlocked"));
    QVERIFY(QFileInfo(goingFolder).isDir());
    QVERIFY(QFileInfo(prefix + "others/kept").isDir());
    QVERIFY(QFileInfo(prefix + "link").isSymLink());
    QVERIFY(QFileInfo(m_places.filePath("elsewhere/kept")).isDir());
    QVERIFY(QFileInfo(prefix + "file").isFile());

    // At "quit" the helper ends normally, and its folder goes with it.
    going.write("quit\n");
    QVERIFY(going.waitForFinished());
    QCOMPARE(going.exitCode(), 0);
    QVERIFY(!QFileInfo::exists(goingFolder));
    // Removes the entries that removeStale had to leave.
    QDir(prefix + "others").removeRecursively();
    QFile::remove(prefix + "link");
    QFile::remove(prefix + "file");
}

QTEST_GUILESS_MAIN(TestRegularFile)
#include "tst_regularfile.moc"
