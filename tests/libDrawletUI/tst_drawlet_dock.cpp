/*
 * Tests how the skinned toolbar frame (MultiSkinDockWidget) and its pop-ups (SkinDockWidget)
 * choose a screen edge, snap to it clear of the desktop's panels, drag, narrow, reskin and place
 * pop-ups beside their owner button. Each test first fixes the screen and its available area with
 * DockScreen::setOverride, which lasts until cleanup clears it after every test function. Frames
 * are made by makeFrame and docked through dockAt, the same pair of calls the annotation program
 * makes. Events go in through sendEvent, and timer slots are called by hand, so nothing waits on
 * the event loop except the window-exposure checks.
 */
#include "dockscreen.h"
#include "multiskindockwidget.h"
#include "skindockwidget.h"
#include "styletoolbarhelper.h"
#include "screenjudge.h"

#include <QAction>
#include <QApplication>
#include <QMouseEvent>
#include <QSignalSpy>
#include <QToolButton>
#include <QtTest>

using drawlet::ui::DockScreen;
using drawlet::ui::MultiSkinDockWidget;
using drawlet::ui::SkinDockWidget;
using drawlet::ui::StyleToolbarHelper;
using Edge = platform::ScreenEdge;

namespace {

// The whole screen and, in tests without panels, the available area too; a docked frame is 776 x
// 56 along a horizontal edge.
const QRect FullHd(0, 0, 1920, 1080);

// The button that changes is always the left one; buttons gives what is held after the event. The
// global position comes from the widget's own mapping, so code reading it sees where the widget
// really is. sendEvent delivers at once, with no event loop.
void sendMouse(QWidget *widget, QEvent::Type type, const QPoint &local, Qt::MouseButtons buttons)
{
    QMouseEvent event(type, local, widget->mapToGlobal(local), Qt::LeftButton, buttons, Qt::NoModifier);
    QApplication::sendEvent(widget, &event);
}

// The three images skin the frame's left, middle and right parts. The frame has no parent, so the
// caller owns it; every test holds it in a QScopedPointer.
MultiSkinDockWidget *makeFrame()
{
    auto *frame = new MultiSkinDockWidget(QStringLiteral(":/resource/skin/bg_topbar_left.png"),
                                          QStringLiteral(":/resource/skin/bg_topbar_center.png"),
                                          QStringLiteral(":/resource/skin/bg_topbar_right.png"), nullptr);
    frame->setMoveButton(QStringLiteral(":/resource/button/btn_move"));
    return frame;
}

// Docks the frame as the annotation program does when the main program hands the screen over.
void dockAt(MultiSkinDockWidget *frame, const QPoint &topLeft)
{
    // Both calls take the same point, the first with true; the positions the tests expect are
    // those after this pair.
    frame->setRedrawWindowPoint(true, topLeft);
    frame->redrawMoveWindowToAttach(topLeft);
}

} // namespace

class TestDrawletDock : public QObject
{
    Q_OBJECT

private slots:
    void cleanup();
    void edgeChoice_data();
    void edgeChoice();
    void snapKeepsClearOfThePanels_data();
    void snapKeepsClearOfThePanels();
    void onlyAPressOnTheHandleDrags();
    void popUpOpensBesideItsOwner_data();
    void popUpOpensBesideItsOwner();
    void popUpHidesForOtherButtons();
    void ownerButtonSkin();
    void contentStartsAtTheCorner();
    void frameAndPopUpShowOnTheScreen_data();
    void frameAndPopUpShowOnTheScreen();
    void reskinsOnlyOnANewEdge();
    void narrowAnimationEndsAtItsLengths();
    void whiteboardLengthensAVerticalFrameDownwards();
    void releaseWhileNarrowDoesNotDock();
    void panelChangeReattaches();
};

// The override is shared by the whole process. Without clearing it, a later test that sets none
// would still see the last test's screen.
void TestDrawletDock::cleanup()
{
    DockScreen::clearOverride();
}

void TestDrawletDock::edgeChoice_data()
{
    QTest::addColumn<QRect>("screen");
    QTest::addColumn<QPoint>("point");
    QTest::addColumn<Edge>("edge");

    // 1000 x 800: left fifth below x 200, right fifth above x 800, the halves split at y 400.
    const QRect screen(0, 0, 1000, 800);
    QTest::newRow("left fifth, top") << screen << QPoint(199, 0) << Edge::Left;
    QTest::newRow("10% of the width, low") << screen << QPoint(100, 790) << Edge::Left;
    QTest::newRow("at the left limit: middle band") << screen << QPoint(200, 10) << Edge::Top;
    // x 500 lies in the middle band, so y decides: 400 is not below half of 800, and counts as
    // top.
    QTest::newRow("half height counts as top") << screen << QPoint(500, 400) << Edge::Top;
    QTest::newRow("50% / 60%: bottom") << screen << QPoint(500, 480) << Edge::Bottom;
    // x 800 is not beyond the right limit, so y 700, in the lower half, gives Bottom.
    QTest::newRow("at the right limit: middle band") << screen << QPoint(800, 700) << Edge::Bottom;
    QTest::newRow("right fifth") << screen << QPoint(801, 10) << Edge::Right;
    // A primary screen that does not start at the origin: limits count from its own corner.
    QTest::newRow("offset screen, left") << QRect(1000, 0, 1000, 800) << QPoint(1100, 10) << Edge::Left;
    QTest::newRow("offset screen, top") << QRect(1000, 0, 1000, 800) << QPoint(1500, 10) << Edge::Top;
}

void TestDrawletDock::edgeChoice()
{
    QFETCH(QRect, screen);
    QFETCH(QPoint, point);
    QFETCH(Edge, edge);
    // Screen and available area are the same here: no panel shifts any limit.
    DockScreen::setOverride(screen, screen);
    SkinDockWidget panel(QString(), nullptr, true, nullptr);
    // The edge is both returned and kept as the panel's location, so both are checked.
    QCOMPARE(panel.checkDockWidgetPosition(point), edge);
    QCOMPARE(panel.location(), edge);
}

void TestDrawletDock::snapKeepsClearOfThePanels_data()
{
    QTest::addColumn<QRect>("available");
    QTest::addColumn<bool>("whiteboard");
    QTest::addColumn<QPoint>("drop");
    QTest::addColumn<QPoint>("docked");

    // The available area ends at 1040, so the bottom panel is 40 px tall. The frame's top is then
    // 1080 - 56 - 40 = 984, with x kept.
    QTest::newRow("bottom, above the bottom panel") << QRect(0, 0, 1920, 1040) << false << QPoint(500, 900)
                                                    << QPoint(500, 1080 - 56 - 40);
    // A manager holds a full-screen board over its panels only while the board has the focus (icewm): on
    // the board too the frame keeps clear of them.
    QTest::newRow("bottom on the whiteboard: above the bottom panel too")
            << QRect(0, 0, 1920, 1040) << true << QPoint(500, 900) << QPoint(500, 1080 - 56 - 40);
    QTest::newRow("top, below the top panel") << QRect(0, 27, 1920, 1053) << false << QPoint(600, 100)
                                              << QPoint(600, 27);
    QTest::newRow("top on the whiteboard: below the panel too") << QRect(0, 27, 1920, 1053) << true
                                                               << QPoint(600, 100) << QPoint(600, 27);
    // 1500 + 776 = 2276 would pass 1920, so x becomes 1144; y 10 is in the top half and docks to y
    // 0.
    QTest::newRow("sticking out on the right: pulled back") << FullHd << false << QPoint(1500, 10)
                                                           << QPoint(1920 - 776, 0);
    QTest::newRow("left, beside the left panel") << QRect(64, 0, 1856, 1080) << false << QPoint(100, 120)
                                                 << QPoint(64, 120);
    // A vertical frame dropped at y 400 goes to the top of the available area, 27, not to the
    // drop's height.
    QTest::newRow("left, too low: to the top of the edge") << QRect(64, 27, 1856, 1053) << false
                                                          << QPoint(100, 400) << QPoint(64, 27);
    // The available width of 1870 leaves a 50 px panel on the right, so the 56 px wide frame sits
    // at x 1814.
    QTest::newRow("right, beside the right panel") << QRect(0, 0, 1870, 1080) << false << QPoint(1800, 200)
                                                   << QPoint(1920 - 56 - 50, 200);
}

void TestDrawletDock::snapKeepsClearOfThePanels()
{
    QFETCH(QRect, available);
    QFETCH(bool, whiteboard);
    QFETCH(QPoint, drop);
    QFETCH(QPoint, docked);
    DockScreen::setOverride(FullHd, available);
    QScopedPointer<MultiSkinDockWidget> frame(makeFrame());
    // The whiteboard state is entered before docking, so the snap is computed while it holds.
    if (whiteboard)
        frame->enteredWhiteboardAnnotationStateSlot();
    dockAt(frame.data(), drop);
    QCOMPARE(frame->pos(), docked);
}

void TestDrawletDock::onlyAPressOnTheHandleDrags()
{
    DockScreen::setOverride(FullHd, FullHd);
    QScopedPointer<MultiSkinDockWidget> frame(makeFrame());
    dockAt(frame.data(), QPoint(500, 0));
    frame->show();
    // updateMouseMove is emitted once for each move that drags the frame.
    QSignalSpy dragged(frame.data(), &SkinDockWidget::updateMouseMove);

    // At (20, 20), outside the handle, a press neither arms the attach nor lets a move shift the
    // frame or emit anything.
    sendMouse(frame.data(), QEvent::MouseButtonPress, QPoint(20, 20), Qt::LeftButton);
    QVERIFY(!frame->isAttachPending());
    sendMouse(frame.data(), QEvent::MouseMove, QPoint(200, 300), Qt::LeftButton);
    QCOMPARE(frame->pos(), QPoint(500, 0));
    QCOMPARE(dragged.size(), 0);
    // This release ends the first press before the press on the handle.
    sendMouse(frame.data(), QEvent::MouseButtonRelease, QPoint(200, 300), Qt::NoButton);

    // On the handle (top edge: x 50..60, y 10..37) the frame follows the pointer.
    sendMouse(frame.data(), QEvent::MouseButtonPress, QPoint(55, 20), Qt::LeftButton);
    QVERIFY(frame->isAttachPending());
    sendMouse(frame.data(), QEvent::MouseMove, QPoint(155, 320), Qt::LeftButton);
    // The pointer moved by (100, 300) from the press, and the frame from (500, 0) by the same.
    QCOMPARE(frame->pos(), QPoint(600, 300));
    QCOMPARE(dragged.size(), 1);
}

void TestDrawletDock::popUpOpensBesideItsOwner_data()
{
    QTest::addColumn<Edge>("edge");
    QTest::addColumn<QRect>("available");
    QTest::addColumn<QPoint>("owner");
    QTest::addColumn<QPoint>("expected");

    // A 322 x 58 pop-up for an owner button at the given global place.
    QTest::newRow("top") << Edge::Top << FullHd << QPoint(300, 200) << QPoint(300, 200 + 58 - 4);
    // 1700 + 322 would pass 1920, so the pop-up ends at the screen's right edge, x 1598.
    QTest::newRow("top, near the right edge") << Edge::Top << FullHd << QPoint(1700, 0) << QPoint(1920 - 322, 54);
    QTest::newRow("bottom") << Edge::Bottom << FullHd << QPoint(300, 1000) << QPoint(300, 1000 - 58 - 8);
    QTest::newRow("left") << Edge::Left << FullHd << QPoint(10, 400) << QPoint(10 + 58 - 5, 400);
    // 1870 - 322 - 9 = 1539: the pop-up opens to the owner's left.
    QTest::newRow("right") << Edge::Right << FullHd << QPoint(1870, 400) << QPoint(1870 - 322 - 9, 400);
    // A panel of the desktop along the pop-up's way: it stops short of it.
    const QRect aboveTaskbar(0, 0, 1920, 1054);
    // 1020 + 58 would pass 1054, the top of the panel, so the pop-up's bottom stops there: y 996.
    QTest::newRow("left, near the bottom panel") << Edge::Left << aboveTaskbar << QPoint(10, 1020)
                                                 << QPoint(10 + 58 - 5, 1054 - 58);
    QTest::newRow("right, near the bottom panel") << Edge::Right << aboveTaskbar << QPoint(1870, 1010)
                                                  << QPoint(1870 - 322 - 9, 1054 - 58);
    // A right panel leaves 1870 px; a pop-up that would end at 1922 is pulled back to x 1548.
    QTest::newRow("top, near a right panel") << Edge::Top << QRect(0, 0, 1870, 1080) << QPoint(1600, 0)
                                             << QPoint(1870 - 322, 54);
    // A number no edge has (only a cast makes one).
    QTest::newRow("unknown edge: stays") << Edge(7) << FullHd << QPoint(300, 200) << QPoint(11, 22);
}

void TestDrawletDock::popUpOpensBesideItsOwner()
{
    QFETCH(Edge, edge);
    QFETCH(QRect, available);
    QFETCH(QPoint, owner);
    QFETCH(QPoint, expected);
    DockScreen::setOverride(FullHd, available);
    QWidget toolbar;
    // The toolbar is placed so that the button, 100 px into it, has its top-left at owner.
    toolbar.setGeometry(QRect(owner - QPoint(100, 0), QSize(400, 50)));
    auto *button = new QToolButton(&toolbar);
    button->setGeometry(100, 0, 44, 44);
    // Declared after the toolbar, the pop-up is destroyed first, so the toolbar, its parent, does
    // not delete it a second time.
    SkinDockWidget popUp(QStringLiteral(":/resource/skin/bg_color.png"), button, &toolbar);
    // The size comes from the skin alone; the placements expected above count on 322 x 58.
    QCOMPARE(popUp.size(), QSize(322, 58));
    popUp.move(11, 22);
    popUp.changeLocationSlot(edge);
    popUp.show();
    QCOMPARE(popUp.pos(), expected);
}

void TestDrawletDock::popUpHidesForOtherButtons()
{
    QToolButton owner;
    auto *action = new QAction(&owner);
    action->setObjectName(QStringLiteral("colorAction"));
    owner.setDefaultAction(action);
    SkinDockWidget popUp(QStringLiteral(":/resource/skin/bg_color.png"), &owner, nullptr);
    popUp.show();
    // The name is compared with the object name of the owner's default action: the same name keeps
    // the pop-up shown, another hides it.
    popUp.setHideByToolbuttonObjectName(QStringLiteral("colorAction"));
    QVERIFY(popUp.isVisible());
    popUp.setHideByToolbuttonObjectName(QStringLiteral("lineStyleAction"));
    QVERIFY(!popUp.isVisible());

    // A frame has no owner: it never hides this way.
    SkinDockWidget frame(QString(), nullptr, true, nullptr);
    frame.show();
    frame.setHideByToolbuttonObjectName(QStringLiteral("anything"));
    QVERIFY(frame.isVisible());
}

void TestDrawletDock::ownerButtonSkin()
{
    QToolButton owner;
    SkinDockWidget popUp(QStringLiteral(":/resource/skin/bg_shape.png"), &owner, nullptr);
    // The name is put under ":/resource/button/", and the owner gets the style sheet the helper
    // builds from that path, its normal image first.
    popUp.changeButtonSkin(QStringLiteral("btn_shape_circle_left"));
    QCOMPARE(owner.styleSheet(), StyleToolbarHelper::getStyleSheetString(
                                         QStringLiteral(":/resource/button/btn_shape_circle_left")));
    QVERIFY(owner.styleSheet().startsWith(
            QStringLiteral("QToolButton{border-image: url(:/resource/button/btn_shape_circle_left_normal.png);}")));
}

void TestDrawletDock::contentStartsAtTheCorner()
{
    // On X11 a floating dock widget draws a title bar of its own unless it is told not to.
    DockScreen::setOverride(FullHd, FullHd);
    QScopedPointer<MultiSkinDockWidget> frame(makeFrame());
    auto *content = new QWidget;
    frame->setWidget(content);
    dockAt(frame.data(), QPoint(500, 0));
    frame->show();
    QVERIFY(QTest::qWaitForWindowExposed(frame.data()));
    // The content fills the frame from its corner: no room is taken by a title bar.
    QCOMPARE(content->geometry(), QRect(QPoint(0, 0), frame->size()));

    // The window is cut to its skin: the rounded corners below are not part of it.
    QVERIFY(frame->mask().contains(QPoint(300, 10)));
    // The frame is 56 px tall; points at y 51 and 54 fall in the skin's rounded-off lower part,
    // outside the mask.
    QVERIFY(!frame->mask().contains(QPoint(0, 51)));
    QVERIFY(!frame->mask().contains(QPoint(300, 54)));
}

void TestDrawletDock::frameAndPopUpShowOnTheScreen_data()
{
    QTest::addColumn<QPoint>("handedOverAt");
    QTest::newRow("top") << QPoint(600, 0);
    // x 1865 is past 1536, four fifths of 1920, so this one docks right; (600, 1040) is in the
    // middle band and lower half, so bottom.
    QTest::newRow("right") << QPoint(1865, 507);
    QTest::newRow("bottom") << QPoint(600, 1040);
    QTest::newRow("left") << QPoint(10, 200);
}

// Docked at each edge, the frame and a pop-up beside a button on it show on the screen what they paint,
// skin and cut alike, shown again after a hiding too.
void TestDrawletDock::frameAndPopUpShowOnTheScreen()
{
    QFETCH(QPoint, handedOverAt);
    DockScreen::setOverride(FullHd, FullHd);
    QScopedPointer<MultiSkinDockWidget> frame(makeFrame());
    auto *button = new QToolButton(frame.data());
    button->setGeometry(245, 8, 44, 44);
    SkinDockWidget popUp(QStringLiteral(":/resource/skin/bg_color.png"), button, frame.data());
    // The pop-up is put on the edge the frame will choose at that point, before the frame docks
    // there.
    popUp.changeLocationSlot(frame->checkDockWidgetPosition(handedOverAt));
    dockAt(frame.data(), handedOverAt);
    // Shown twice, hidden between, so a second show is judged as well.
    for (int showing = 1; showing <= 2; ++showing) {
        frame->show();
        popUp.show();
        QVERIFY(QTest::qWaitForWindowExposed(frame.data()));
        QVERIFY(QTest::qWaitForWindowExposed(&popUp));
        const QStringList faults = ScreenJudge::faults({ScreenJudge::of(frame.data(), QStringLiteral("frame")),
                                                        ScreenJudge::of(&popUp, QStringLiteral("pop-up"))});
        QVERIFY2(faults.isEmpty(), qPrintable(QStringLiteral("showing %1: ").arg(showing) + faults.join(QLatin1Char('\n'))));
        popUp.hide();
        frame->hide();
    }
}

void TestDrawletDock::reskinsOnlyOnANewEdge()
{
    DockScreen::setOverride(FullHd, FullHd);
    QScopedPointer<MultiSkinDockWidget> frame(makeFrame());
    QSignalSpy edges(frame.data(), &SkinDockWidget::updateButtonLocation);
    dockAt(frame.data(), QPoint(500, 0));
    dockAt(frame.data(), QPoint(700, 10));
    // A second dock on the same top edge emits nothing more.
    QCOMPARE(edges.size(), 1);
    QCOMPARE(frame->size(), QSize(776, 56));

    // After setNarowMode(false) the same edge emits again.
    frame->setNarowMode(false);
    dockAt(frame.data(), QPoint(700, 10));
    QCOMPARE(edges.size(), 2);

    dockAt(frame.data(), QPoint(10, 100));
    QCOMPARE(edges.size(), 3);
    QCOMPARE(qvariant_cast<Edge>(edges.last().at(0)), Edge::Left);
    // Docked at the left, the frame turns: its two lengths swap.
    QCOMPARE(frame->size(), QSize(56, 776));
}

void TestDrawletDock::narrowAnimationEndsAtItsLengths()
{
    DockScreen::setOverride(FullHd, FullHd);
    QScopedPointer<MultiSkinDockWidget> frame(makeFrame());
    dockAt(frame.data(), QPoint(500, 0));
    QSignalSpy shrunk(frame.data(), &MultiSkinDockWidget::setMainToolBarShrink);

    // The ticks are run by hand: the 1 ms timer needs the event loop, which is not entered here.
    frame->setScalingWindow();
    int smallest = frame->width();
    // At most 200 ticks, so a scaling that never ends fails the test and does not hang it.
    for (int tick = 0; tick < 200 && frame->isScaling(); ++tick) {
        frame->dlgMoveTimerUpdate();
        smallest = std::min(smallest, frame->width());
    }
    QVERIFY(frame->isNarrowMode());
    QCOMPARE(frame->width(), 77);
    // The width ends at 77 and never goes below it on the way.
    QCOMPARE(smallest, 77);
    QCOMPARE(frame->capOffset(), 31);
    QCOMPARE(shrunk.size(), 1);
    QCOMPARE(shrunk.at(0).at(0).toBool(), true);

    frame->setScalingWindow();
    for (int tick = 0; tick < 200 && frame->isScaling(); ++tick)
        frame->dlgMoveTimerUpdate();
    QVERIFY(!frame->isNarrowMode());
    QCOMPARE(frame->width(), 776);
    QCOMPARE(shrunk.size(), 2);
    QCOMPARE(shrunk.at(1).at(0).toBool(), false);
    // Widening back to 776 keeps the frame's left at x 500.
    QCOMPARE(frame->x(), 500);
}

void TestDrawletDock::whiteboardLengthensAVerticalFrameDownwards()
{
    DockScreen::setOverride(FullHd, FullHd);
    QScopedPointer<MultiSkinDockWidget> frame(makeFrame());
    dockAt(frame.data(), QPoint(5, 150));
    // x 5 is in the left fifth, so the frame docks to x 0 and stands upright at y 150.
    QCOMPARE(frame->geometry(), QRect(0, 150, 56, 776));
    frame->enteredWhiteboardAnnotationStateSlot();
    // The whiteboard lengthens it by 44 px, downwards only: y stays 150. Leaving the whiteboard
    // restores 776.
    QCOMPARE(frame->geometry(), QRect(0, 150, 56, 820));
    frame->exitedWhiteboardAnnotationStateSlot();
    QCOMPARE(frame->geometry(), QRect(0, 150, 56, 776));
}

void TestDrawletDock::releaseWhileNarrowDoesNotDock()
{
    DockScreen::setOverride(FullHd, FullHd);
    QScopedPointer<MultiSkinDockWidget> frame(makeFrame());
    dockAt(frame.data(), QPoint(500, 0));
    frame->show();
    frame->setNarowMode(true);
    QSignalSpy released(frame.data(), &MultiSkinDockWidget::mouseReleased);
    QSignalSpy edges(frame.data(), &SkinDockWidget::updateButtonLocation);
    sendMouse(frame.data(), QEvent::MouseButtonPress, QPoint(55, 20), Qt::LeftButton);
    sendMouse(frame.data(), QEvent::MouseMove, QPoint(55, 700), Qt::LeftButton);
    // The frame followed the pointer down by 680 px; the release must leave it there.
    const QPoint dropped = frame->pos();
    sendMouse(frame.data(), QEvent::MouseButtonRelease, QPoint(55, 700), Qt::NoButton);
    QCOMPARE(released.size(), 1);
    // While narrow a release is reported, but no edge is chosen and nothing moves.
    QCOMPARE(edges.size(), 0);
    QCOMPARE(frame->pos(), dropped);

    // Wide again, the same drop docks it to the bottom edge.
    frame->setNarowMode(false);
    sendMouse(frame.data(), QEvent::MouseButtonPress, QPoint(55, 20), Qt::LeftButton);
    sendMouse(frame.data(), QEvent::MouseMove, QPoint(55, 700), Qt::LeftButton);
    sendMouse(frame.data(), QEvent::MouseButtonRelease, QPoint(55, 700), Qt::NoButton);
    QCOMPARE(edges.size(), 1);
    QCOMPARE(qvariant_cast<Edge>(edges.at(0).at(0)), Edge::Bottom);
    // The same drag, wide, docks to the bottom edge: 1080 - 56 = 1024.
    QCOMPARE(frame->y(), 1080 - 56);
}

void TestDrawletDock::panelChangeReattaches()
{
    DockScreen::setOverride(FullHd, QRect(0, 0, 1920, 1040));
    QScopedPointer<MultiSkinDockWidget> frame(makeFrame());
    dockAt(frame.data(), QPoint(640, 900));
    // The 40 px bottom panel puts the frame at 1080 - 56 - 40 = 984.
    QCOMPARE(frame->pos(), QPoint(640, 984));

    // The watch notices nothing while the panels stay.
    frame->detectTaskBarTimerUpdate();
    QCOMPARE(frame->pos(), QPoint(640, 984));

    // A taller bottom panel: the frame moves up, keeping its place along the edge.
    DockScreen::setOverride(FullHd, QRect(0, 0, 1920, 1000));
    frame->detectTaskBarTimerUpdate();
    // The 80 px panel gives 1080 - 56 - 80 = 944; x 640 is kept.
    QCOMPARE(frame->pos(), QPoint(640, 1080 - 56 - 80));
    QCOMPARE(frame->taskBarTimer()->interval(), 300);
}

QTEST_MAIN(TestDrawletDock)
#include "tst_drawlet_dock.moc"
