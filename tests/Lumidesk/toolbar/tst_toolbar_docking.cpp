/*
 * Checks the capture action's docking helpers against a 1920 by 1080 primary screen. It covers the
 * fixed boundary constants, how a drop point picks a screen edge, how Lumidesk::dockedGeometry
 * places a bar on an edge, and the full-screen flash shown after a capture. The classification
 * rows write the static toolBarLoaction before each call and read it back afterwards, so that
 * static is state shared across rows. Every expected number below assumes the screen size that
 * boundariesOfTheScreen checks first.
 */
#include "common/abstractcapturescreenaction.h"
#include "toolbar/lumidesk.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QScreen>
#include <QTimer>
#include <QtTest>

using Edge = platform::ScreenEdge;

class TestDocking : public QObject
{
    Q_OBJECT

private slots:
    void boundariesOfTheScreen();
    void classify_data();
    void classify();
    void dockedGeometry_data();
    void dockedGeometry();
    void flashCoversTheScreenEachTime();
};

void TestDocking::boundariesOfTheScreen()
{
    // All expected numbers in this file assume this screen.
    QCOMPARE(QGuiApplication::primaryScreen()->geometry(), QRect(0, 0, 1920, 1080));
    AbstractCaptureScreenAction helper;
    // These values are a fifth and four fifths of the 1920 width, half the 1080 height and half
    // the width.
    QCOMPARE(AbstractCaptureScreenAction::TopBottmLeftBoundary, 384);
    QCOMPARE(AbstractCaptureScreenAction::TopBottmRightBoundary, 1536);
    QCOMPARE(AbstractCaptureScreenAction::TopBottmBoundary, 540);
    QCOMPARE(AbstractCaptureScreenAction::LeftRightBoundary, 960);
}

void TestDocking::classify_data()
{
    QTest::addColumn<QPoint>("point");
    QTest::addColumn<Edge>("previous");
    QTest::addColumn<Edge>("edge");

    // A point with x below 384 goes Left and one above 1536 goes Right, whatever the previous
    // edge; between them, y at or under 540 gives Top, so (384, 540) is Top and (1536, 541) is
    // Bottom.
    QTest::newRow("left fifth") << QPoint(100, 500) << Edge::Top << Edge::Left;
    QTest::newRow("right fifth") << QPoint(1800, 900) << Edge::Top << Edge::Right;
    QTest::newRow("upper middle") << QPoint(960, 100) << Edge::Left << Edge::Top;
    QTest::newRow("lower middle") << QPoint(960, 1000) << Edge::Left << Edge::Bottom;
    QTest::newRow("corner of both rules") << QPoint(384, 540) << Edge::Right << Edge::Top;
    QTest::newRow("right boundary, lower") << QPoint(1536, 541) << Edge::Top << Edge::Bottom;
    QTest::newRow("just left of middle") << QPoint(383, 100) << Edge::Top << Edge::Left;
    QTest::newRow("just right of middle") << QPoint(1537, 100) << Edge::Top << Edge::Right;
    // Even far off screen the point is classified by the same rules, here as Left, instead of
    // keeping the previous Bottom.
    QTest::newRow("off screen left keeps rule") << QPoint(-2000, -2000) << Edge::Bottom << Edge::Left;
}

void TestDocking::classify()
{
    QFETCH(QPoint, point);
    QFETCH(Edge, previous);
    QFETCH(Edge, edge);
    AbstractCaptureScreenAction helper;
    // The static edge is set first so each row starts from a known previous edge; the second
    // compare checks that the call stored its result there.
    AbstractCaptureScreenAction::toolBarLoaction = previous;
    QCOMPARE(helper.checkDockWidgetPosition(point), edge);
    QCOMPARE(AbstractCaptureScreenAction::toolBarLoaction, edge);
}

void TestDocking::dockedGeometry_data()
{
    QTest::addColumn<QRect>("start");
    QTest::addColumn<QRect>("available");
    QTest::addColumn<Edge>("edge");
    QTest::addColumn<QRect>("expected");

    const QRect screen(0, 0, 1920, 1080);
    const QRect belowPanel(0, 0, 1920, 1040);
    // With the available area ending at 1040, the 55-high bar lands at y 985; on the full screen,
    // as in the third row, it lands at 1025.
    QTest::newRow("bottom, above a panel") << QRect(716, 700, 488, 55) << belowPanel << Edge::Bottom
                                           << QRect(716, 985, 488, 55);
    QTest::newRow("top") << QRect(716, 700, 488, 55) << screen << Edge::Top << QRect(716, 0, 488, 55);
    // The x past the right edge is pulled back to 1431, the available right() of 1919 less the 488
    // width.
    QTest::newRow("horizontal past the right edge")
            << QRect(1800, 500, 488, 55) << screen << Edge::Bottom << QRect(1431, 1025, 488, 55);
    // Docking on a side turns 488 by 55 into 55 by 488 and clamps a negative y to 0.
    QTest::newRow("left, top above the screen")
            << QRect(40, -30, 488, 55) << screen << Edge::Left << QRect(0, 0, 55, 488);
    // A bar reaching below the screen is raised to 592, which is 1080 less its 488 height.
    QTest::newRow("left, below the screen")
            << QRect(40, 900, 55, 488) << screen << Edge::Left << QRect(0, 592, 55, 488);
    QTest::newRow("right, from a horizontal bar")
            << QRect(1500, 300, 488, 55) << screen << Edge::Right << QRect(1865, 300, 55, 488);
    QTest::newRow("right, top above the screen")
            << QRect(1900, -10, 55, 488) << screen << Edge::Right << QRect(1864, 0, 55, 488);
    QTest::newRow("unknown edge keeps geometry")
            << QRect(10, 20, 488, 55) << screen << Edge(7) << QRect(10, 20, 488, 55);
}

void TestDocking::dockedGeometry()
{
    QFETCH(QRect, start);
    QFETCH(QRect, available);
    QFETCH(Edge, edge);
    QFETCH(QRect, expected);
    const QRect docked = Lumidesk::dockedGeometry(start, available, edge);
    QCOMPARE(docked, expected);
    // Containment is checked only for edge codes that screenEdgeFromCode accepts, so the
    // unknown-edge row skips it.
    if (platform::screenEdgeFromCode(int(edge)))
        QVERIFY(available.contains(docked));
}

void TestDocking::flashCoversTheScreenEachTime()
{
    AbstractCaptureScreenAction helper;
    // Two shots in a row check that the flash appears and is torn down again each time, not just
    // the first time.
    for (int shot = 0; shot < 2; ++shot) {
        bool seen = false;
        Qt::WindowFlags flags;
        QString style;
        // Looks for the flash while it is up: the wait inside processes events, timers included.
        QTimer::singleShot(20, [&] {
            for (QWidget *widget : QApplication::topLevelWidgets()) {
                if (widget->isVisible() && widget->geometry() == QRect(0, 0, 1920, 1080)) {
                    seen = true;
                    flags = widget->windowFlags();
                    style = widget->styleSheet();
                }
            }
        });
        QElapsedTimer clock;
        clock.start();
        helper.executeSuccessResponse(QRect(0, 0, 10, 10));
        // The call must block for at least FlashMs.
        QVERIFY(clock.elapsed() >= AbstractCaptureScreenAction::FlashMs);
        QVERIFY(seen);
        QVERIFY(flags.testFlag(Qt::WindowStaysOnTopHint));
        QVERIFY(flags.testFlag(Qt::FramelessWindowHint));
        QCOMPARE(style, QStringLiteral("background-color: black;color: black;"));
        // After the call, no top-level widget may remain visible, the flash included.
        for (QWidget *widget : QApplication::topLevelWidgets())
            QVERIFY(!widget->isVisible());
    }
}

QTEST_MAIN(TestDocking)
#include "tst_toolbar_docking.moc"
