/*
 * Checks the log folder that the logger writes into under the user's Documents folder, which files
 * its cleaning removes, and the free-space figure. Each row of the clean test builds one file,
 * sub-folder or link in an emptied log folder, backdates it, runs the cleaning and checks whether
 * the path survived. The free-space test compares the program's own figure with the storage that
 * holds Documents.
 */
#include "common/freediskspace.h"
#include "common/logfolder.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <QStorageInfo>
#include <QtTest>

class TestLogFolder : public QObject
{
    Q_OBJECT

private slots:
    void pathsUnderDocuments();
    void clean_data();
    void clean();
    void freeSpaceOfDocuments();
};

void TestLogFolder::pathsUnderDocuments()
{
    const QString documents = QStandardPaths::standardLocations(QStandardPaths::DocumentsLocation).first();
    // The path ends in a slash, so callers append a file name directly, as the clean test does
    // with path + name.
    QCOMPARE(LogFolder::path(), documents + "/Qorv/Log/Tivlo/");
    QCOMPARE(LogFolder::filePattern(), documents + "/Qorv/Log/Tivlo/Lumidesk-YYMMDD-999.log");
}

void TestLogFolder::clean_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("daysOld");
    QTest::addColumn<bool>("link");
    QTest::addColumn<bool>("kept");

    // The age rows set the bound: a log-named file 30 days old stays, and one 31 or more days old
    // goes.
    QTest::newRow("30 days") << "Lumidesk-240101-001.log" << 30 << false << true;
    QTest::newRow("exactly 31 days") << "Lumidesk-240101-002.log" << 31 << false << false;
    QTest::newRow("40 days") << "Lumidesk-240101-003.log" << 40 << false << false;
    // Only the logger's own names: a user's files that merely mention the program stay.
    QTest::newRow("name inside") << "old-Lumidesk-x.txt" << 40 << false << true;
    QTest::newRow("a user's backup") << "my-Lumidesk-backup.txt" << 40 << false << true;
    QTest::newRow("a user's notes") << "Lumidesk-notes.txt" << 40 << false << true;
    QTest::newRow("log name, other ending") << "Lumidesk-240101-001.log.txt" << 40 << false << true;
    QTest::newRow("other file, 40 days") << "notes.log" << 40 << false << true;
    QTest::newRow("lower case, 40 days") << "lumidesk-240101-001.log" << 40 << false << true;
    QTest::newRow("sub-folder, 40 days") << "Lumidesk-folder/" << 40 << false << true;
    // A link under a log's name is no log of ours: neither it nor the user's file it names goes.
    QTest::newRow("link to a user's file") << "Lumidesk-240101-004.log" << 40 << true << true;
}

void TestLogFolder::clean()
{
    QFETCH(QString, name);
    QFETCH(int, daysOld);
    QFETCH(bool, link);
    QFETCH(bool, kept);

    // Each row starts from an empty folder, so a file left by an earlier row cannot change this
    // row's result.
    QDir(LogFolder::path()).removeRecursively();
    const QDateTime now = QDateTime::currentDateTime();
    const QString path = LogFolder::path() + name;
    // The link's target sits in the temporary folder, outside the log folder, and carries the
    // process id in its name.
    const QString target = QDir::temp().filePath(QStringLiteral("tst_common_logfolder-%1.txt").arg(QCoreApplication::applicationPid()));
    // The inner file has a log name and an old time, yet it must survive: cleaning does not reach
    // into sub-folders.
    if (name.endsWith('/')) {
        QVERIFY(QDir().mkpath(path));
        QFile inner(path + "Lumidesk-240101-001.log");
        QVERIFY(inner.open(QIODevice::WriteOnly));
        QVERIFY(inner.setFileTime(now.addDays(-daysOld), QFileDevice::FileModificationTime));
        inner.close();
    } else {
        QVERIFY(LogFolder::make());
        QFile file(link ? target : path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("record\n");
        // Written out first: a later flush would set the time back to now.
        QVERIFY(file.flush());
        QVERIFY(file.setFileTime(now.addDays(-daysOld), QFileDevice::FileModificationTime));
        if (link)
            QVERIFY(QFile::link(target, path));
    }

    // The same `now` that backdated the files measures their age, so a file set 31 days back is
    // exactly 31 days old.
    LogFolder::clean(now);
    // isSymLink is checked too because exists follows a link, so a link whose target is gone would
    // count as absent.
    QCOMPARE(QFileInfo(path).isSymLink() || QFileInfo::exists(path), kept);
    if (name.endsWith('/'))
        QVERIFY(QFileInfo::exists(path + "Lumidesk-240101-001.log"));
    if (link) {
        QVERIFY(QFileInfo::exists(target));
        QFile::remove(target);
    }
}

void TestLogFolder::freeSpaceOfDocuments()
{
    const quint64 kib = getFreeDiskspace();
    QVERIFY(kib > 0);
    // bytesAvailable counts bytes; >> 10 turns it into KiB to match getFreeDiskspace, so the bound
    // of 64 * 1024 KiB is 64 MiB.
    const QStorageInfo storage(QStandardPaths::standardLocations(QStandardPaths::DocumentsLocation).last());
    // Other programs write meanwhile: agree within 64 MiB.
    QVERIFY(qAbs(qint64(kib) - (storage.bytesAvailable() >> 10)) < 64 * 1024);
}

QTEST_GUILESS_MAIN(TestLogFolder)
#include "tst_common_logfolder.moc"
