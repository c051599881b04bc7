#include "tst_toolbar_stacking.h"

// The pen's rows: the screen handed to DrawletApp and given back, the pen's start, the whiteboard.

void TestStacking::penGivesTheScreenBack_data()
{
    QTest::addColumn<int>("server");
    QTest::addColumn<QPoint>("place");

    for (int server : TestDesktop::ofThisRun()) {
        // At the right edge so low that DrawletApp's longer toolbar has to go to the top of the edge.
        QTest::addRow("%s, right", qPrintable(TestDesktop::name(server))) << server << QPoint(1865, 507);
        QTest::addRow("%s, bottom", qPrintable(TestDesktop::name(server))) << server << BottomPlace;
    }
}

void TestStacking::penGivesTheScreenBack()
{
    QFETCH(int, server);
    QFETCH(QPoint, place);

    TestDesktop desktop(server);
    const QString started = desktop.start();
    QVERIFY2(started.isEmpty(), qPrintable(started));
    writeSettings({{QStringLiteral("POSITION/X"), place.x()}, {QStringLiteral("POSITION/Y"), place.y()}});
    auto bar = makeToolbar();
    const QRect docked = bar->geometry();
    // At its place, unless a panel of the desktop (icewm's taskbar) lies there: then just clear of it.
    if (bar->screen()->availableGeometry().contains(QRect(place, docked.size())))
        QCOMPARE(docked.topLeft(), place);
    else
        QVERIFY(bar->screen()->availableGeometry().contains(docked));
    QTRY_VERIFY(XStackOrder::levelOf(bar->layoutChooser()) >= 0);
    bar->layoutChooser()->reject();
    Drawlet drawlet;
    QVERIFY(drawlet.start(*bar));

    // The pen, clicked: DrawletApp's toolbar takes the screen.
    const bool vertical = ToolbarStyle::isVertical(bar->dockEdge());
    QToolButton *pen = vertical ? bar->drawletBtnVer : bar->drawletBtn;
    QVERIFY(clickAt(centreOf(pen)));
    QTRY_VERIFY(!bar->isVisible());
    QTRY_VERIFY_WITH_TIMEOUT(drawlet.annotationToolbar(XDesktopRead::take()), 20000);
    const XDesktopRead handedOver = XDesktopRead::take();
    const XDesktopRead::Window annotation = handedOver.windows.value(drawlet.annotationToolbar(handedOver));

    // Its close button at the far end gives the screen back, the mouse far from where the pen was; the
    // user clicks it once it is seen (the overlay, taken in by a busy manager after the toolbar, lies
    // over it until DrawletApp has put its windows in their order).
    const QPoint close = Drawlet::closeButton(annotation.geometry);
    QTRY_VERIFY2_WITH_TIMEOUT(XStackOrder::topAt(close) == annotation.top,
                              "DrawletApp's close button lies under another window", 20000);
    QVERIFY(clickAt(close));
    QTRY_VERIFY_WITH_TIMEOUT(bar->isVisible(), 20000);
    // Back where it was, its pen no longer drawn as under the mouse.
    QTRY_COMPARE(bar->geometry(), docked);
    QVERIFY(!pen->geometry().contains(pen->parentWidget()->mapFromGlobal(close)));
    QVERIFY(!pen->underMouse());

    // And that place is the one kept for the next start.
    QVERIFY(QMetaObject::invokeMethod(bar.get(), "closeToolBar"));
    const QSettings settings(_GUID_SETTING_INI, QSettings::IniFormat);
    QCOMPARE(QPoint(settings.value(QStringLiteral("POSITION/X")).toInt(),
                    settings.value(QStringLiteral("POSITION/Y")).toInt()),
             docked.topLeft());
}

void TestStacking::penStartMovesNothing_data()
{
    QTest::addColumn<int>("server");
    QTest::addColumn<QPoint>("place");

    for (int server : TestDesktop::ofThisRun()) {
        for (const Dock &dock : Docks)
            QTest::addRow("%s, %s", qPrintable(TestDesktop::name(server)), dock.name) << server << dock.place;
    }
}

// The pen pressed in picture in picture, the large picture clicked last: from the press until
// DrawletApp's annotation toolbar is up, at every event the X server tells of, the bar only vanishes
// where it is, DrawletApp's windows show only where they end, the camera windows stay where they are
// and the small one stays above the large one. (A manager keeps a window moved off the screen in a
// corner of it, and one that hands on the focus the bar took raises the window it gives it to: faults
// that last a few frames, gone before a picture of the screen is taken at rest.)
void TestStacking::penStartMovesNothing()
{
    QFETCH(int, server);
    QFETCH(QPoint, place);

    TestDesktop desktop(server);
    const QString started = desktop.start();
    QVERIFY2(started.isEmpty(), qPrintable(started));
    auto bar = barWithLayout(place, PipWidget::PipCamera);
    QVERIFY(bar);
    const auto [large, small] = largeAndSmall(*bar);
    QVERIFY(large && small);
    Drawlet drawlet;
    QVERIFY(drawlet.start(*bar));
    QVERIFY(clickAt(centreOf(large->previewWindow())));
    QVERIFY2(atRest(bar->stackingPolicy()), "the screen never came to rest after the click on the large picture");
    QVERIFY2(XStackOrder::above({small}, {large}), "the small camera window lies under the large one before the pen");
    const QRect docked = bar->geometry();

    XWindowTimeline timeline;
    QVERIFY(timeline.start({QCoreApplication::applicationPid(), drawlet.pid()}));
    const bool vertical = ToolbarStyle::isVertical(bar->dockEdge());
    QVERIFY(clickAt(centreOf(vertical ? bar->drawletBtnVer : bar->drawletBtn)));
    quint32 annotation = 0;
    QTRY_VERIFY_WITH_TIMEOUT((annotation = drawlet.annotationToolbar(XDesktopRead::take())) != 0, 20000);
    QVERIFY2(atRest(bar->stackingPolicy()), "the screen never came to rest after the pen");
    timeline.stop();

    // What the timeline judges it saw: the bar shown at the start, DrawletApp's toolbar at the stop.
    QVERIFY(timeline.shownAtStart().contains(idOf(bar.get())));
    QVERIFY(!timeline.shownAtStop().contains(idOf(bar.get())));
    QVERIFY(timeline.shownAtStop().contains(annotation));
    const QStringList faults = timeline.placeFaults() + timeline.orderFaults(idOf(small), idOf(large));
    if (!faults.isEmpty())
        qInfo("the windows of both programs from the press on:\n%s", qPrintable(timeline.text()));
    QVERIFY2(faults.isEmpty(), qPrintable(faults.join(QLatin1Char('\n'))));
    QVERIFY(!bar->isVisible());
    QCOMPARE(bar->geometry(), docked);
}

void TestStacking::whiteboardMovesTheToolbarOnce_data()
{
    QTest::addColumn<int>("server");
    QTest::addColumn<QPoint>("place");

    for (int server : TestDesktop::ofThisRun()) {
        for (const Dock &dock : Docks)
            QTest::addRow("%s, %s", qPrintable(TestDesktop::name(server)), dock.name) << server << dock.place;
        QTest::addRow("%s, left", qPrintable(TestDesktop::name(server))) << server << LeftPlace;
    }
}

// The whiteboard entered, left, and entered again from mouse mode: its toolbar, one button longer on the
// board and at the screen's edge there, goes from where it lay to where it belongs in one step. At no
// event the X server tells of does it lie anywhere else (its new length where it was, which a manager
// may then push back into the screen), nor does any other window of DrawletApp's; and it lies over the
// board.
void TestStacking::whiteboardMovesTheToolbarOnce()
{
    QFETCH(int, server);
    QFETCH(QPoint, place);

    TestDesktop desktop(server);
    const QString started = desktop.start();
    QVERIFY2(started.isEmpty(), qPrintable(started));
    auto bar = barWithLayout(place, PipWidget::SingleCamera);
    QVERIFY(bar);
    // The camera window minimised: nothing of Lumidesk's is there to take the focus in mouse mode.
    CameraMainWidget *camera = bar->firstCameraWindow();
    QVERIFY(clickAt(centreOf(camera->btnMainMin)));
    QVERIFY(WindowManagerRun::settle());
    QTRY_VERIFY(XStackOrder::levelOf(camera) < 0);
    Drawlet drawlet;
    QVERIFY(drawlet.start(*bar));
    const bool vertical = ToolbarStyle::isVertical(bar->dockEdge());
    QVERIFY(clickAt(centreOf(vertical ? bar->drawletBtnVer : bar->drawletBtn)));
    QRect toolbar;
    QTRY_VERIFY_WITH_TIMEOUT(!(toolbar = drawlet.annotationToolbarPlace()).isNull(), 20000);
    QVERIFY2(atRest(bar->stackingPolicy()), "the screen never came to rest after the pen");

    // Left, the board gives the screen to mouse mode, from where it is entered again.
    XWindowTimeline timeline;
    for (const bool entering : {true, false, true}) {
        QVERIFY(timeline.start({drawlet.pid()}));
        CLICK_WHERE_SEEN(ToolbarTitle, Drawlet::button(toolbar, Drawlet::WhiteboardAlong));
        QTRY_VERIFY_WITH_TIMEOUT(!(toolbar = drawlet.annotationToolbarPlace()).isNull()
                                         && Drawlet::onWhiteboard(toolbar) == entering,
                                 20000);
        QVERIFY2(atRest(bar->stackingPolicy()), "the screen never came to rest after the whiteboard button");
        timeline.stop();
        const QStringList faults = timeline.placeFaults();
        if (!faults.isEmpty())
            qInfo("DrawletApp's windows as the whiteboard was %s:\n%s", entering ? "entered" : "left",
                  qPrintable(timeline.text()));
        QVERIFY2(faults.isEmpty(), qPrintable(faults.join(QLatin1Char('\n'))));
    }
    // The toolbar, which stood on its own in mouse mode, lies over the board that came full screen.
    QVERIFY2(drawlet.seenAt(ToolbarTitle, Drawlet::closeButton(toolbar)),
             "the toolbar lies under the whiteboard entered from mouse mode");

    // The pen given back on the board and taken again: the board comes back with its toolbar, which keeps
    // clear of the desktop's panels there too (icewm's taskbar, which icewm holds over a full-screen window
    // while it has not the focus, as it has not as it comes).
    CLICK_WHERE_SEEN(ToolbarTitle, Drawlet::closeButton(toolbar));
    QTRY_VERIFY_WITH_TIMEOUT(bar->isVisible(), 20000);
    QVERIFY2(atRest(bar->stackingPolicy()), "the screen never came to rest after the pen was given back");
    QVERIFY(clickAt(centreOf(vertical ? bar->drawletBtnVer : bar->drawletBtn)));
    QTRY_VERIFY_WITH_TIMEOUT(!(toolbar = drawlet.annotationToolbarPlace()).isNull() && Drawlet::onWhiteboard(toolbar),
                             20000);
    QVERIFY2(atRest(bar->stackingPolicy()), "the screen never came to rest after the pen");
    QVERIFY2(bar->screen()->availableGeometry().contains(toolbar),
             qPrintable(QStringLiteral("the toolbar on the board at %1,%2 %3x%4 reaches under a panel of the desktop")
                                .arg(toolbar.x())
                                .arg(toolbar.y())
                                .arg(toolbar.width())
                                .arg(toolbar.height())));
}

namespace {

// The annotation toolbar's pop-ups, each with where its button lies along the toolbar.
struct PopUp
{
    const char *title;
    int (*along)(const QRect &toolbar);
};

const PopUp PopUps[] = {{"DrawletApp - Colors", Drawlet::colourAlong},
                        {"DrawletApp - Line Style", Drawlet::lineStylesAlong},
                        {"DrawletApp - Shapes", Drawlet::shapesAlong},
                        {"DrawletApp - Capture", Drawlet::captureAlong}};

} // namespace

void TestStacking::whiteboardMovesNoPopUp_data()
{
    QTest::addColumn<int>("server");
    QTest::addColumn<int>("popUp");

    for (int server : TestDesktop::ofThisRun()) {
        for (int popUp = 0; popUp < int(std::size(PopUps)); ++popUp)
            QTest::addRow("%s, %s", qPrintable(TestDesktop::name(server)), PopUps[popUp].title) << server << popUp;
    }
}

// A pop-up left open as the whiteboard is entered, and as it is left for mouse mode: the click on the
// whiteboard button closes it, while the toolbar takes its other length and the pop-up's button moves by
// one button along it. At no event the X server tells of does the pop-up, or any other window of
// DrawletApp's, show anywhere else than where it was or where it ends (beside its button's new place, for
// a moment, before it goes).
void TestStacking::whiteboardMovesNoPopUp()
{
    QFETCH(int, server);
    QFETCH(int, popUp);
    const QString title = QLatin1String(PopUps[popUp].title);

    TestDesktop desktop(server);
    const QString started = desktop.start();
    QVERIFY2(started.isEmpty(), qPrintable(started));
    auto bar = barWithLayout(LeftPlace, PipWidget::SingleCamera);
    QVERIFY(bar);
    Drawlet drawlet;
    QVERIFY(drawlet.start(*bar));
    QVERIFY(clickAt(centreOf(bar->drawletBtnVer)));
    QRect toolbar;
    QTRY_VERIFY_WITH_TIMEOUT(!(toolbar = drawlet.annotationToolbarPlace()).isNull(), 20000);
    QVERIFY2(atRest(bar->stackingPolicy()), "the screen never came to rest after the pen");

    XWindowTimeline timeline;
    for (const bool entering : {true, false}) {
        CLICK_WHERE_SEEN(ToolbarTitle, Drawlet::button(toolbar, PopUps[popUp].along(toolbar)));
        QRect shown;
        QTRY_VERIFY_WITH_TIMEOUT(!(shown = drawlet.shownWindow(title).first).isNull(), 20000);
        // The pointer on it keeps it up until the whiteboard button is clicked.
        QVERIFY(movePointer(shown.center()));
        QVERIFY2(atRest(bar->stackingPolicy()), "the screen never came to rest after the pop-up");
        QVERIFY(timeline.start({drawlet.pid()}));
        const quint32 window = drawlet.window(XDesktopRead::take(), title);
        QVERIFY2(window, "the pop-up went before the whiteboard button was clicked");
        CLICK_WHERE_SEEN(ToolbarTitle, Drawlet::button(toolbar, Drawlet::WhiteboardAlong));
        QTRY_VERIFY_WITH_TIMEOUT(!(toolbar = drawlet.annotationToolbarPlace()).isNull()
                                         && Drawlet::onWhiteboard(toolbar) == entering,
                                 20000);
        QTRY_VERIFY_WITH_TIMEOUT(drawlet.shownWindow(title).first.isNull(), 20000);
        QVERIFY2(atRest(bar->stackingPolicy()), "the screen never came to rest after the whiteboard button");
        timeline.stop();
        const QStringList faults = timeline.placeFaults();
        if (!faults.isEmpty())
            qInfo("DrawletApp's windows as the whiteboard was %s:\n%s", entering ? "entered" : "left",
                  qPrintable(timeline.text()));
        QVERIFY2(faults.isEmpty(), qPrintable(faults.join(QLatin1Char('\n'))));
        QVERIFY(timeline.shownAtStart().contains(window));
    }
}

void TestStacking::whiteboardLiesOverTheCameras_data()
{
    rowPerDesktop(TestDesktop::all());
}

// DrawletApp's whiteboard over picture in picture: the board lies over both camera windows until it is
// left, the screen showing the board wherever they lie, and a stroke drawn across them shows on it in
// the colour picked for it. Closed on the board, the pen gives back the bar and the cameras in their
// order, and brings the board back over them. Left, the board gives the screen back to the pen's layer,
// the cameras seen through it; closed, that gives back the bar and the cameras.
void TestStacking::whiteboardLiesOverTheCameras()
{
    QFETCH(int, server);

    PenOverPictures scene(server);
    const QString ready = setUp(scene);
    QVERIFY2(ready.isEmpty(), qPrintable(ready));
    const auto &bar = scene.bar;
    StepCheck &check = *scene.check;
    Drawlet &drawlet = scene.drawlet;
    CameraMainWidget *large = scene.large;
    CameraMainWidget *small = scene.small;
#define STEP_HOLDS(...) QVERIFY2(check.holdAfter(__VA_ARGS__), qPrintable(check.faults()))

    QVERIFY(clickAt(centreOf(bar->drawletBtn)));
    QTRY_VERIFY(!bar->isVisible());
    QRect toolbar;
    QTRY_VERIFY_WITH_TIMEOUT(!(toolbar = drawlet.annotationToolbarPlace()).isNull(), 20000);
    check.mustSee({large, small});
    STEP_HOLDS("the pen took the screen", true);

    CLICK_WHERE_SEEN(ToolbarTitle, Drawlet::button(toolbar, Drawlet::WhiteboardAlong));
    QTRY_VERIFY_WITH_TIMEOUT(Drawlet::onWhiteboard(toolbar = drawlet.annotationToolbarPlace()), 20000);
    check.setWhiteboard(true);
    STEP_HOLDS("the whiteboard entered", true);

    // Blue, picked as soon as the colours are seen; the colour button shows it.
    const QPoint colourButton = Drawlet::button(toolbar, Drawlet::colourAlong(toolbar));
    CLICK_WHERE_SEEN(ToolbarTitle, colourButton);
    const QString colours = QStringLiteral("DrawletApp - Colors");
    QTRY_VERIFY_WITH_TIMEOUT(!drawlet.shownWindow(colours).first.isNull(), 20000);
    // The pointer on them keeps them up.
    const QPoint blueEntry = Drawlet::colourEntry(drawlet.shownWindow(colours).first, 3);
    QVERIFY(movePointer(blueEntry));
    CLICK_WHERE_SEEN(colours, blueEntry);
    const auto blue = [](const QPoint &point) {
        const QColor shown = ScreenJudge::screen(QRect(point, QSize(1, 1))).pixelColor(0, 0);
        return qAbs(shown.red() - 0x29) < 48 && qAbs(shown.green() - 0xaa) < 48 && qAbs(shown.blue() - 0xe1) < 48;
    };
    QTRY_VERIFY2_WITH_TIMEOUT(blue(colourButton), "the colour button does not show the colour picked", 20000);
    // The user draws once the manager is through with the click on the colours too: mutter takes the
    // keyboard from the board on that click, and takes the board's asking for it back at a press that
    // follows at once for a request the user did not make (it reads the board's time of the user's
    // latest action only after that press), marking the board as asking for attention.
    QVERIFY(WindowManagerRun::settle());

    // From the large camera's picture into the small one's, where they lie under the board.
    const QRect smallArea = screenRectOf(small);
    const QPoint end = smallArea.center();
    const QPoint start(smallArea.left() - 120, end.y());
    QVERIFY(screenRectOf(large).contains(start));
    const QList<QPoint> stroke = {start, start + (end - start) / 3, start + (end - start) * 2 / 3, end};
    const auto strokeShown = [&] { return std::all_of(stroke.cbegin() + 1, stroke.cend() - 1, blue); };
    QVERIFY2(!strokeShown(), "the screen shows the picked colour where the stroke goes before it is drawn");
    QVERIFY(dragAlong(stroke.first(), stroke.mid(1)));
    const quint32 board = drawlet.annotationWindow(XDesktopRead::take());
    QVERIFY2(ScreenJudge::waitUntilShown(strokeShown, board, 10000),
             "the stroke across the cameras is not seen on the screen in the colour picked");
    // The board is white but for the stroke, whose pen and smoothing stay within a few pixels of it.
    check.drewOnBoard(QRect(start, end).normalized().adjusted(-StrokeReach, -StrokeReach, StrokeReach, StrokeReach));
    STEP_HOLDS("a stroke drawn across the cameras", true);

    // Closed on the whiteboard, and the pen pressed again: the board comes back where it was.
    CLICK_WHERE_SEEN(ToolbarTitle, Drawlet::closeButton(toolbar));
    QTRY_VERIFY_WITH_TIMEOUT(bar->isVisible(), 20000);
    check.mustSee(scene.layout);
    STEP_HOLDS("the screen given back from the whiteboard");
    QVERIFY(clickAt(centreOf(bar->drawletBtn)));
    QTRY_VERIFY(!bar->isVisible());
    QTRY_VERIFY_WITH_TIMEOUT(Drawlet::onWhiteboard(toolbar = drawlet.annotationToolbarPlace()), 20000);
    check.mustSee({large, small});
    STEP_HOLDS("the whiteboard back with the pen", true);
    QVERIFY(strokeShown());

    // Left for the mouse mode, the cameras are seen through the pen's layer again; the pen picked there.
    CLICK_WHERE_SEEN(ToolbarTitle, Drawlet::button(toolbar, Drawlet::WhiteboardAlong));
    QTRY_VERIFY_WITH_TIMEOUT(!(toolbar = drawlet.annotationToolbarPlace()).isNull() && !Drawlet::onWhiteboard(toolbar),
                             20000);
    check.setWhiteboard(false);
    QList<ScreenJudge::Window> cameras{check.judgedCamera(large), check.judgedCamera(small)};
    for (ScreenJudge::Window &camera : cameras)
        camera.seenThrough << board;
    const QStringList hidden = ScreenJudge::faults(cameras);
    QVERIFY2(hidden.isEmpty(), qPrintable(QStringLiteral("after the whiteboard was left: ") + hidden.join(QLatin1Char('\n'))));
    CLICK_WHERE_SEEN(ToolbarTitle, Drawlet::button(toolbar, Drawlet::PenAlong));
    STEP_HOLDS("the whiteboard left for the pen", true);

    CLICK_WHERE_SEEN(ToolbarTitle, Drawlet::closeButton(toolbar));
    QTRY_VERIFY_WITH_TIMEOUT(bar->isVisible(), 20000);
    check.mustSee(scene.layout);
    STEP_HOLDS("the screen given back");
#undef STEP_HOLDS
}

void TestStacking::penLeavesAMinimisedWindowAlone_data()
{
    rowPerDesktop(TestDesktop::all());
}

// Either camera window of picture in picture minimised, the pen takes the screen over the other one: the
// window kept as an icon stays one, asking for nothing, and the order holds for those shown.
void TestStacking::penLeavesAMinimisedWindowAlone()
{
    QFETCH(int, server);

    for (const bool smallMinimised : {true, false}) {
        PenOverPictures scene(server);
        const QString ready = setUp(scene);
        QVERIFY2(ready.isEmpty(), qPrintable(ready));
        CameraMainWidget *minimised = smallMinimised ? scene.small : scene.large;
        CameraMainWidget *shown = smallMinimised ? scene.large : scene.small;
        const QString which = smallMinimised ? QStringLiteral("small") : QStringLiteral("large");
        QTRY_COMPARE(XStackOrder::topAt(centreOf(minimised->btnMainMin)), XStackOrder::topOf(idOf(minimised)));
        QVERIFY(clickAt(centreOf(minimised->btnMainMin)));
        QTRY_VERIFY(XStackOrder::levelOf(minimised) < 0);
        scene.check->mustSee({scene.bar.get(), shown});
        QVERIFY2(scene.check->holdAfter("the " + which + " window minimised"), qPrintable(scene.check->faults()));

        QVERIFY(clickAt(centreOf(scene.bar->drawletBtn)));
        QTRY_VERIFY(!scene.bar->isVisible());
        QTRY_VERIFY_WITH_TIMEOUT(!scene.drawlet.annotationToolbarPlace().isNull(), 20000);
        scene.check->mustSee({shown});
        QVERIFY2(scene.check->holdAfter("the pen took the screen, the " + which + " window minimised", true),
                 qPrintable(scene.check->faults()));
        QCOMPARE(XStackOrder::levelOf(minimised), -1);
    }
}
