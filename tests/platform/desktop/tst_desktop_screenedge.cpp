// The number an edge is counted with becomes an edge only where it is one: anything else is refused,
// never cast into an edge that does not exist.
#include "desktop/screenedge.h"

#include <QTest>

#include <limits>

using platform::ScreenEdge;

class TestScreenEdge : public QObject
{
    Q_OBJECT

private slots:
    void fromCode_data();
    void fromCode();
};

// Codes 0 to 3 give Top, Bottom, Left and Right, and only Left and Right are vertical. The rows
// for -1, 4 and the two int extremes must give no edge. Their edge and vertical columns are never
// compared, because fromCode returns once has_value() is false.
void TestScreenEdge::fromCode_data()
{
    QTest::addColumn<int>("code");
    QTest::addColumn<bool>("isEdge");
    QTest::addColumn<ScreenEdge>("edge");
    QTest::addColumn<bool>("vertical");
    QTest::newRow("0 top") << 0 << true << ScreenEdge::Top << false;
    QTest::newRow("1 bottom") << 1 << true << ScreenEdge::Bottom << false;
    QTest::newRow("2 left") << 2 << true << ScreenEdge::Left << true;
    QTest::newRow("3 right") << 3 << true << ScreenEdge::Right << true;
    QTest::newRow("-1") << -1 << false << ScreenEdge::Top << false;
    QTest::newRow("4") << 4 << false << ScreenEdge::Top << false;
    QTest::newRow("largest") << std::numeric_limits<int>::max() << false << ScreenEdge::Top << false;
    QTest::newRow("smallest") << std::numeric_limits<int>::min() << false << ScreenEdge::Top << false;
}

void TestScreenEdge::fromCode()
{
    QFETCH(int, code);
    QFETCH(bool, isEdge);
    QFETCH(ScreenEdge, edge);
    QFETCH(bool, vertical);
    const std::optional<ScreenEdge> read = platform::screenEdgeFromCode(code);
    QCOMPARE(read.has_value(), isEdge);
    // A refused code ends the row here.
    if (!read)
        return;
    QCOMPARE(*read, edge);
    // The edge converts back to the code it was read from: for example, 2 gives Left, and
    // int(Left) is 2 again.
    QCOMPARE(int(*read), code);
    QCOMPARE(platform::isVertical(*read), vertical);
}

QTEST_APPLESS_MAIN(TestScreenEdge)
#include "tst_desktop_screenedge.moc"
