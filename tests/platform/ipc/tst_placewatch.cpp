#include "ipc/placewatch.h"

#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

using platform::PlaceWatch;

class TestPlaceWatch : public QObject
{
    Q_OBJECT

private slots:
    void wakesForTheEntriesWatched_data();
    void wakesForTheEntriesWatched();
};

void TestPlaceWatch::wakesForTheEntriesWatched_data()
{
    QTest::addColumn<QStringList>("names");
    QTest::addColumn<bool>("wakes");
    QTest::newRow("its name") << QStringList{QStringLiteral("Pic1.jpg")} << true;
    QTest::newRow("no names: every entry") << QStringList{} << true;
    QTest::newRow("another name") << QStringList{QStringLiteral("Program.socket")} << false;
}

// An entry made after the watch wakes it at once, whenever the caller gets to wait: the kernel queued
// the event as the entry was made. One it does not watch leaves it asleep until its deadline.
void TestPlaceWatch::wakesForTheEntriesWatched()
{
    QFETCH(QStringList, names);
    QFETCH(bool, wakes);
    QTemporaryDir folder;
    PlaceWatch watch(folder.path(), names);
    QVERIFY(watch.isWatching());
    QFile entry(folder.filePath(QStringLiteral("Pic1.jpg")));
    QVERIFY(entry.open(QIODevice::WriteOnly));
    entry.close();
    QCOMPARE(watch.wait(QDeadlineTimer(wakes ? 30000 : 200)), wakes);
}

QTEST_GUILESS_MAIN(TestPlaceWatch)
#include "tst_placewatch.moc"
