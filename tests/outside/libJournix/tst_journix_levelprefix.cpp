// The level that a line on standard error carries for the program that reads it: Qt's messages carry
// the level of their type, the reader takes it off, and a line without one keeps the reader's level.
#include "levelprefix.h"

#include <QtTest>

class TestJournixLevelPrefix : public QObject
{
    Q_OBJECT

private slots:
    // Each row pairs a Qt message type with the number the reader should get back: debug 7, info
    // 6, warning 4, critical 2, fatal 1.
    void messageCarriesItsLevel_data();
    void messageCarriesItsLevel();
    void lineWithoutALevelKeepsTheReaders_data();
    void lineWithoutALevelKeepsTheReaders();
};

void TestJournixLevelPrefix::messageCarriesItsLevel_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<QByteArray>("category");
    QTest::addColumn<int>("level");
    QTest::addColumn<QByteArray>("text");

    QTest::newRow("debug") << int(QtDebugMsg) << QByteArray("default") << 7 << QByteArray("words");
    QTest::newRow("info") << int(QtInfoMsg) << QByteArray("default") << 6 << QByteArray("words");
    QTest::newRow("warning") << int(QtWarningMsg) << QByteArray("default") << 4 << QByteArray("words");
    QTest::newRow("critical") << int(QtCriticalMsg) << QByteArray("default") << 2 << QByteArray("words");
    QTest::newRow("fatal") << int(QtFatalMsg) << QByteArray("default") << 1 << QByteArray("words");
    // A category other than "default" is expected to stay in the text, ahead of the message, after
    // the prefix is taken off.
    QTest::newRow("of a category") << int(QtDebugMsg) << QByteArray("qt.qpa.xcb") << 7
                                   << QByteArray("qt.qpa.xcb: words");
}

void TestJournixLevelPrefix::messageCarriesItsLevel()
{
    QFETCH(int, type);
    QFETCH(QByteArray, category);
    QFETCH(int, level);
    QFETCH(QByteArray, text);
    // The pattern is set only around the formatting call and then reset to Qt's default, so other
    // output in the test run keeps its usual form.
    qSetMessagePattern(LevelPrefix::messagePattern());
    const QMessageLogContext context("main.cpp", 3, "int main()", category.constData());
    QByteArray line = qFormatLogMessage(QtMsgType(type), context, QStringLiteral("words")).toUtf8();
    qSetMessagePattern(QString());
    // The fallback 99 matches no expected level, so any row whose prefix went unread fails here
    // instead of passing by chance.
    QCOMPARE(LevelPrefix::take(&line, 99), level);
    QCOMPARE(line, text);
}

void TestJournixLevelPrefix::lineWithoutALevelKeepsTheReaders_data()
{
    QTest::addColumn<QByteArray>("line");

    QTest::newRow("plain") << QByteArray("a library's own word");
    QTest::newRow("empty") << QByteArray();
    // Only a digit up to 7 counts as a level, so "<8>" is left in the line as plain text.
    QTest::newRow("no level past 7") << QByteArray("<8>words");
    QTest::newRow("no number") << QByteArray("<a>words");
    QTest::newRow("not closed") << QByteArray("<7words");
    // A markup tag that merely starts with "<" must not be read as a level.
    QTest::newRow("a tag") << QByteArray("<b>bold</b>");
}

void TestJournixLevelPrefix::lineWithoutALevelKeepsTheReaders()
{
    QFETCH(QByteArray, line);
    QByteArray read = line;
    // Each line here must come back unchanged byte for byte, with the reader's own level 4
    // returned.
    QCOMPARE(LevelPrefix::take(&read, 4), 4);
    QCOMPARE(read, line);
}

QTEST_APPLESS_MAIN(TestJournixLevelPrefix)
#include "tst_journix_levelprefix.moc"
