#include "tst_toolbar_stacking.h"

// Mouse mode's rows: clicks through the pen's layer to the camera windows and their dialogs.

void TestStacking::mouseModeHoldsWhenThePenComesBack_data()
{
    rowPerDesktop(TestDesktop::all());
}

// Mouse mode left on as the pen gives the screen back: the pen taken again, the layer lets the clicks
// through to the camera windows under it as before, whatever frame the window manager made for it anew.
void TestStacking::mouseModeHoldsWhenThePenComesBack()
{
    QFETCH(int, server);

    PenOverPictures scene(server);
    const QString ready = setUp(scene);
    QVERIFY2(ready.isEmpty(), qPrintable(ready));
    Drawlet &drawlet = scene.drawlet;
    const QRect picture = screenRectOf(scene.large->previewWindow());
    const QPoint spot(picture.center().x(), picture.top() + picture.height() / 4);
    const quint32 largeTop = XStackOrder::topOf(idOf(scene.large));
    for (int taken = 1; taken <= 2; ++taken) {
        // The user clicks the pen once the bar shown again is seen there, its manager done with it.
        QVERIFY(WindowManagerRun::settle());
        QTRY_COMPARE_WITH_TIMEOUT(XStackOrder::topAt(centreOf(scene.bar->drawletBtn)),
                                  XStackOrder::topOf(idOf(scene.bar.get())), 20000);
        QVERIFY(clickAt(centreOf(scene.bar->drawletBtn)));
        QTRY_VERIFY_WITH_TIMEOUT(!scene.bar->isVisible(), 20000);
        QRect toolbar;
        QTRY_VERIFY_WITH_TIMEOUT(!(toolbar = drawlet.annotationToolbarPlace()).isNull(), 20000);
        if (taken == 1)
            CLICK_WHERE_SEEN(ToolbarTitle, Drawlet::button(toolbar, Drawlet::MouseAlong));
        QVERIFY(WindowManagerRun::settle());
        QTRY_VERIFY2_WITH_TIMEOUT(XStackOrder::topAt(spot) == largeTop,
                                  qPrintable(QStringLiteral("the pen taken %1 times: the layer takes the clicks on "
                                                            "the large camera's picture in mouse mode")
                                                     .arg(taken)),
                                  10000);
        CLICK_WHERE_SEEN(ToolbarTitle, Drawlet::closeButton(toolbar));
        QTRY_VERIFY_WITH_TIMEOUT(scene.bar->isVisible(), 20000);
    }
}

void TestStacking::mouseModeLeavesTheDrawingsShown_data()
{
    rowPerDesktop(TestDesktop::all());
}

// Mouse mode, what it is for: the pen's layer lets every click through to what lies under it, the
// camera windows (their pictures, to zoom, pan or take a snapshot, their title rows and zoom columns) and
// the desktop. After each click the drawings stay on the screen in their colour: the layer lies above
// both camera windows, and DrawletApp's toolbar and record panel lie above the layer, on the screen,
// not hidden by the window manager (kwin hides the tool windows of a program without the focus) and
// inside the screen, whichever program has the focus. Back to drawing, a stroke still draws; closed,
// the pen gives the bar back.
void TestStacking::mouseModeLeavesTheDrawingsShown()
{
    QFETCH(int, server);

    PenOverPictures scene(server);
    const auto printCorrections = qScopeGuard([&scene] {
        if (scene.check)
            qInfo("corrections per step: %s", qPrintable(scene.check->correctionsPerStep()));
    });
    const QString ready = setUp(scene);
    QVERIFY2(ready.isEmpty(), qPrintable(ready));
    StepCheck &check = *scene.check;
    Drawlet &drawlet = scene.drawlet;
#define STEP_HOLDS(...) QVERIFY2(check.holdAfter(__VA_ARGS__), qPrintable(check.faults()))

    // The record panel, opened from the bar, stays up while the pen is in use.
    QVERIFY(clickAt(centreOf(scene.bar->recordBtn)));
    QTRY_VERIFY_WITH_TIMEOUT(!drawlet.shownWindow(PanelTitle).first.isNull(), 20000);
    QVERIFY(clickAt(centreOf(scene.bar->drawletBtn)));
    QTRY_VERIFY(!scene.bar->isVisible());
    QRect toolbar;
    QTRY_VERIFY_WITH_TIMEOUT(!(toolbar = drawlet.annotationToolbarPlace()).isNull(), 20000);
    check.mustSee({scene.large, scene.small});
    STEP_HOLDS("the pen took the screen", true);
    const XDesktopRead taken = XDesktopRead::take();
    const quint32 toolbarWindow = drawlet.annotationToolbar(taken);
    const quint32 panelWindow = drawlet.window(taken, PanelTitle);
    QVERIFY(toolbarWindow && panelWindow);
    // DrawletApp's windows over its layer stay on the screen, inside it, over the layer.
    // A pop-up may close by itself (DrawletApp lets it go): the manager hides none while it is open.
    QList<QPair<QString, quint32>> popUps;
    const StepCheck::Extra overTheLayer = [&](const XDesktopRead &read) {
        QStringList faults;
        const quint32 layer = drawlet.annotationWindow(read);
        const QRect screen = QGuiApplication::primaryScreen()->geometry();
        QList<QPair<QString, quint32>> windows{{QStringLiteral("the annotation toolbar"), toolbarWindow},
                                               {QStringLiteral("the record panel"), panelWindow}};
        for (const QPair<QString, quint32> &popUp : qAsConst(popUps)) {
            if (read.clients.contains(popUp.second))
                windows.append(popUp);
        }
        for (const QPair<QString, quint32> &each : qAsConst(windows)) {
            const XDesktopRead::Window window = read.windows.value(each.second);
            if (!window.viewable || window.states.contains(QStringLiteral("_NET_WM_STATE_HIDDEN")))
                faults << each.first + QStringLiteral(" is not on the screen: ")
                                  + window.states.join(QLatin1Char(' '));
            else if (!screen.contains(window.geometry))
                faults << each.first + QStringLiteral(" lies outside the screen");
            else if (!layer || read.serverLevel(each.second) <= read.serverLevel(layer))
                faults << each.first + QStringLiteral(" lies under the annotation layer");
        }
        return faults;
    };

    // A stroke across each camera's picture, where no other window of ours lies over it.
    const QRect largePicture = screenRectOf(scene.large->previewWindow());
    const QRect smallPicture = screenRectOf(scene.small->previewWindow());
    const auto across = [](const QPoint &middle) {
        return QList<QPoint>{middle + QPoint(-60, 0), middle + QPoint(-20, 0), middle + QPoint(20, 0),
                             middle + QPoint(60, 0)};
    };
    const QPoint largeMiddle(largePicture.left() + largePicture.width() / 4, largePicture.center().y());
    QList<QList<QPoint>> strokes{across(largeMiddle), across(smallPicture.center())};
    QVERIFY(!smallPicture.intersects(QRect(strokes.first().first(), strokes.first().last()).adjusted(0, -2, 0, 2)));
    const auto drawn = [](const QList<QPoint> &stroke) {
        const QRect area = QRect(stroke.first(), stroke.last()).adjusted(-2, -2, 2, 2);
        const QImage screen = ScreenJudge::screen(area);
        return std::all_of(stroke.cbegin() + 1, stroke.cend() - 1, [&](const QPoint &point) {
            return penRed(screen.pixelColor(point - area.topLeft()));
        });
    };
    const auto allDrawn = [&] { return std::all_of(strokes.cbegin(), strokes.cend(), drawn); };
    const auto overlay = [&drawlet] { return drawlet.annotationWindow(XDesktopRead::take()); };
    for (const QList<QPoint> &stroke : qAsConst(strokes)) {
        QVERIFY2(!drawn(stroke), "the picture shows the pen's colour where the stroke goes before it is drawn");
        QVERIFY(dragAlong(stroke.first(), stroke.mid(1)));
        QVERIFY2(ScreenJudge::waitUntilShown([&] { return drawn(stroke); }, overlay(), 10000),
                 "the stroke is not seen on the screen in the pen's colour");
    }
    // DrawletApp keeps its toolbar and panel over the layer each stroke's click raises: nothing is left
    // to correct.
    STEP_HOLDS("a stroke drawn over each camera", true, overTheLayer, 0);

    // Mouse mode, and the user's clicks through the layer; after each the drawings are seen.
#define DRAWINGS_SHOWN_AFTER(step, budget)                                                                             \
    do {                                                                                                               \
        STEP_HOLDS(step, true, overTheLayer, budget);                                                                  \
        QVERIFY2(ScreenJudge::waitUntilShown(allDrawn, overlay(), 10000),                                              \
                 qPrintable(QStringLiteral("after \"%1\": the drawings are not seen in their colour").arg(step)));     \
    } while (false)
    CLICK_WHERE_SEEN(ToolbarTitle, Drawlet::button(toolbar, Drawlet::MouseAlong));
    check.setMouseMode(true);
    const int anyStep = StepCheck::correctionsPerStep(server);
    const int click = StepCheck::correctionsPerClick(server);
    DRAWINGS_SHOWN_AFTER(QStringLiteral("mouse mode"), anyStep);
    for (CameraMainWidget *window : {scene.large, scene.small}) {
        const QString name = QStringLiteral("the %1 camera's ").arg(window == scene.large ? "large" : "small");
        // Its picture, away from the stroke across it.
        const QRect picture = screenRectOf(window->previewWindow());
        QVERIFY(clickAt(QPoint(picture.center().x(), picture.top() + picture.height() / 4)));
        DRAWINGS_SHOWN_AFTER(name + QStringLiteral("picture clicked"), click);
        QVERIFY(clickAt(freeSpotOf(window->topBar)));
        DRAWINGS_SHOWN_AFTER(name + QStringLiteral("title row clicked"), click);
        // Its zoom column, which the pointer over the picture brings up, where none of its controls lies.
        QVERIFY(movePointer(QPoint(picture.center().x(), picture.top() + picture.height() / 4)));
        QTRY_VERIFY(window->verticalWidgetRight->isVisible());
        QWidget *column = window->verticalWidgetRight;
        QPoint spot;
        for (int y = column->height() / 2; y < column->height() && spot.isNull(); y += 2) {
            for (int x = 0; x < column->width() && spot.isNull(); ++x) {
                if (!column->childAt(x, y))
                    spot = column->mapToGlobal(QPoint(x, y));
            }
        }
        QVERIFY2(!spot.isNull(), "the zoom column has no spot of its own");
        QVERIFY(clickAt(spot));
        DRAWINGS_SHOWN_AFTER(name + QStringLiteral("zoom column clicked"), click);
    }
    // The capture pop-up, opened for a snapshot, with the hand resting on it: left alone it goes a few
    // seconds after it came, and a step's judging can take longer than that. A hand that came to it after
    // its time may have come too late (a loaded machine): it lets the pop-up go and opens it again.
    const QPoint captureButton = Drawlet::button(toolbar, Drawlet::CaptureAlong);
    QRect capture;
    for (int attempt = 1; capture.isNull(); ++attempt) {
        QVERIFY2(attempt <= 5, "the hand never came to the capture pop-up within its time");
        QVERIFY(drawlet.seenAt(ToolbarTitle, captureButton));
        QElapsedTimer sinceOpened;
        sinceOpened.start();
        QVERIFY(clickAt(captureButton));
        QRect place;
        QTRY_VERIFY2_WITH_TIMEOUT(!(place = drawlet.shownWindow(CaptureTitle).first).isNull(),
                                  "the capture pop-up does not come on the screen", 20000);
        QVERIFY(movePointer(place.center()));
        if (sinceOpened.elapsed() < PopUpHandMs) {
            capture = place;
        } else {
            QVERIFY(movePointer(captureButton));
            QTRY_VERIFY_WITH_TIMEOUT(drawlet.shownWindow(CaptureTitle).first.isNull(), 20000);
        }
    }
    popUps.append({QStringLiteral("the capture pop-up"), drawlet.window(XDesktopRead::take(), CaptureTitle)});
    DRAWINGS_SHOWN_AFTER(QStringLiteral("the capture pop-up opened"), anyStep);
    // The large camera's picture clicked while it is up, and the hand back on it at once, in one go.
    const QRect largePictureNow = screenRectOf(scene.large->previewWindow());
    const QPoint largeSpot(largePictureNow.center().x(), largePictureNow.top() + largePictureNow.height() / 4);
    QVERIFY(xdotool(pointerTo(largeSpot)
                    + QStringList{"click", "1", "mousemove", "--sync", QString::number(capture.center().x()),
                                  QString::number(capture.center().y())}));
    DRAWINGS_SHOWN_AFTER(QStringLiteral("the large camera's picture clicked under the capture pop-up"), click);
    // Left alone, it goes by itself.
    QVERIFY(movePointer(captureButton));
    QTRY_VERIFY2_WITH_TIMEOUT(drawlet.shownWindow(CaptureTitle).first.isNull(),
                              "the capture pop-up stays once the hand left it", 20000);
    DRAWINGS_SHOWN_AFTER(QStringLiteral("the capture pop-up gone by itself"), anyStep);

    // The desktop, clear of every window, and a key.
    const QPoint desktopSpot(300, 80);
    const QRect panel = drawlet.shownWindow(PanelTitle).first;
    for (const QRect &area : {screenRectOf(scene.large), screenRectOf(scene.small), toolbar, panel})
        QVERIFY(!area.contains(desktopSpot));
    QVERIFY(clickAt(desktopSpot));
    DRAWINGS_SHOWN_AFTER(QStringLiteral("the desktop clicked"), click);
    QVERIFY(xdotool({"key", "Escape"}));
    DRAWINGS_SHOWN_AFTER(QStringLiteral("Escape pressed"), anyStep);
#undef DRAWINGS_SHOWN_AFTER

    // Back to drawing: a stroke still draws.
    CLICK_WHERE_SEEN(ToolbarTitle, Drawlet::button(toolbar, Drawlet::PenAlong));
    check.setMouseMode(false);
    STEP_HOLDS("back to drawing", true, overTheLayer);
    strokes.append(across(largeMiddle + QPoint(0, 60)));
    QVERIFY(!drawn(strokes.last()));
    // Another program has had the focus since the clicks: the stroke's press gives it to the layer, so
    // that the keys go to the pen again.
    QVERIFY(dragAlong(strokes.last().first(), strokes.last().mid(1)));
    QVERIFY2(ScreenJudge::waitUntilShown(allDrawn, overlay(), 10000),
             "the stroke drawn after mouse mode is not seen in the pen's colour");
    const auto layerFocused = [&drawlet] {
        const XDesktopRead read = XDesktopRead::take();
        return read.activeWindow == drawlet.annotationWindow(read);
    };
    QTRY_VERIFY_WITH_TIMEOUT(!WindowManagerRun::managing() || layerFocused(), 10000);
    STEP_HOLDS("a stroke drawn after mouse mode", true, overTheLayer, 0);

    // The panel closed, and the pen: the bar comes back.
    CLICK_WHERE_SEEN(PanelTitle, Drawlet::panelCloseButton(drawlet.shownWindow(PanelTitle).first));
    QTRY_VERIFY_WITH_TIMEOUT(drawlet.shownWindow(PanelTitle).first.isNull(), 20000);
    CLICK_WHERE_SEEN(ToolbarTitle, Drawlet::closeButton(drawlet.annotationToolbarPlace()));
    QTRY_VERIFY_WITH_TIMEOUT(scene.bar->isVisible(), 20000);
    check.mustSee(scene.layout);
    STEP_HOLDS("the screen given back");
#undef STEP_HOLDS
}

void TestStacking::mouseModeKeepsCameraSettingsUnderTheLayer_data()
{
    rowPerDesktop(TestDesktop::all());
}

// A camera window's settings, opened by a click through the pen's layer in mouse mode, belong to the
// camera window: they lie over it and under the layer, which shows them through (the drawings stay over
// them) and lets the user's clicks reach them, with DrawletApp's toolbar above the layer. So for either
// camera window of picture in picture, while the user clicks in the settings and closes them.
void TestStacking::mouseModeKeepsCameraSettingsUnderTheLayer()
{
    QFETCH(int, server);

    PenOverPictures scene(server);
    const QString ready = setUp(scene);
    QVERIFY2(ready.isEmpty(), qPrintable(ready));
    StepCheck &check = *scene.check;
    Drawlet &drawlet = scene.drawlet;
#define STEP_HOLDS(...) QVERIFY2(check.holdAfter(__VA_ARGS__), qPrintable(check.faults()))

    QVERIFY(clickAt(centreOf(scene.bar->drawletBtn)));
    QTRY_VERIFY(!scene.bar->isVisible());
    QRect toolbar;
    QTRY_VERIFY_WITH_TIMEOUT(!(toolbar = drawlet.annotationToolbarPlace()).isNull(), 20000);
    check.mustSee({scene.large, scene.small});
    STEP_HOLDS("the pen took the screen", true);
    const StepCheck::Extra toolbarOverTheLayer = [&drawlet](const XDesktopRead &read) {
        const quint32 layer = drawlet.annotationWindow(read);
        const quint32 toolbarWindow = drawlet.annotationToolbar(read);
        if (!layer || !toolbarWindow || read.serverLevel(toolbarWindow) <= read.serverLevel(layer))
            return QStringList{QStringLiteral("the annotation toolbar lies under the annotation layer")};
        return QStringList();
    };
    // A stroke first: without a compositor, mouse mode leaves of the layer only its drawings.
    const QRect picture = screenRectOf(scene.large->previewWindow());
    const QPoint middle(picture.left() + picture.width() / 4, picture.center().y());
    const QList<QPoint> stroke{middle + QPoint(-60, 0), middle, middle + QPoint(60, 0)};
    QVERIFY(dragAlong(stroke.first(), stroke.mid(1)));
    const auto drawn = [&stroke] {
        return penRed(ScreenJudge::screen(QRect(stroke.at(1), QSize(1, 1))).pixelColor(0, 0));
    };
    QVERIFY2(ScreenJudge::waitUntilShown(drawn, drawlet.annotationWindow(XDesktopRead::take()), 10000),
             "the stroke is not seen on the screen in the pen's colour");
    CLICK_WHERE_SEEN(ToolbarTitle, Drawlet::button(toolbar, Drawlet::MouseAlong));
    check.setMouseMode(true);
    const int anyStep = StepCheck::correctionsPerStep(server);
    const int click = StepCheck::correctionsPerClick(server);
    const int opening = StepCheck::correctionsPerOpening(server);
    STEP_HOLDS("mouse mode", true, toolbarOverTheLayer, anyStep);

    for (CameraMainWidget *window : {scene.large, scene.small}) {
        const QString name = QStringLiteral("the %1 camera's ").arg(window == scene.large ? "large" : "small");
        QTRY_VERIFY(window->btnCameraSettting->isEnabled());
        QVERIFY(clickAt(centreOf(window->btnCameraSettting)));
        CameraSettingDialog *settings = window->cameraSettingDialog();
        QTRY_VERIFY(settings && XStackOrder::levelOf(settings) >= 0);
        STEP_HOLDS(name + QStringLiteral("settings opened"), true, toolbarOverTheLayer, opening);
        QVERIFY(clickAt(freeSpotOf(settings)));
        STEP_HOLDS(name + QStringLiteral("settings clicked"), true, toolbarOverTheLayer, click);
        QVERIFY(clickAt(centreOf(settings->findChild<QToolButton *>(QStringLiteral("btnClose")))));
        QTRY_VERIFY(!settings->isVisible());
        STEP_HOLDS(name + QStringLiteral("settings closed"), true, toolbarOverTheLayer, anyStep);
    }
#undef STEP_HOLDS
}
