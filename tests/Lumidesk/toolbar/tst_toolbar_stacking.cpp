#include "tst_toolbar_stacking.h"

void TestStacking::initTestCase()
{
    useSimulatedDevices();
    QVERIFY(DocCamManager::getDocCamManager());
    QCOMPARE(QGuiApplication::platformName(), QStringLiteral("xcb"));
    QVERIFY2(xdotool({"version"}), "xdotool is needed to act as the user");
    QVERIFY2(!TestDesktop::ofThisRun().isEmpty(), "LUMIDESK_DESKTOP names no desktop this test knows");
}

void TestStacking::init()
{
    plugTwoCameras();
}

void TestStacking::cleanup()
{
    // Off every window, so that the next row's windows are entered afresh.
    QVERIFY(movePointer(QPoint(960, 5)));
}

// A bar docked at `place` (where it first stands when null) with the layout picked in the chooser it
// opened; null if any of it did not come.
std::unique_ptr<Lumidesk> TestStacking::barWithLayout(const QPoint &place, int mode)
{
    if (place.isNull())
        writeSettings({});
    else
        writeSettings({{QStringLiteral("POSITION/X"), place.x()}, {QStringLiteral("POSITION/Y"), place.y()}});
    auto bar = makeToolbar();
    PipWidget *chooser = bar->layoutChooser();
    // Clicked once it is on the screen, as the user clicks.
    if (!QTest::qWaitFor([chooser] { return XStackOrder::levelOf(chooser) >= 0; }, 10000)
        || !clickAt(centreOf(layoutButton(chooser, mode))))
        return nullptr;
    const auto shown = [&bar, mode] {
        if (bar->layoutMode() != mode || bar->layoutChooser()->isVisible())
            return false;
        for (CameraMainWidget *window : cameraWindowsOf(*bar)) {
            if (XStackOrder::levelOf(window) < 0)
                return false;
        }
        return cameraWindowsOf(*bar).size() == (mode == PipWidget::SingleCamera ? 1 : 2);
    };
    if (!QTest::qWaitFor(shown, 10000))
        return nullptr;
    return bar;
}

QString TestStacking::setUp(PenOverPictures &scene)
{
    const QString started = scene.desktop.start();
    if (!started.isEmpty())
        return started;
    scene.bar = barWithLayout(BottomPlace, PipWidget::PipCamera);
    if (!scene.bar || cameraWindowsOf(*scene.bar).size() != 2)
        return QStringLiteral("picture in picture did not come");
    std::tie(scene.large, scene.small) = largeAndSmall(*scene.bar);
    scene.layout = {scene.bar.get(), scene.large, scene.small};
    scene.check = std::make_unique<StepCheck>(*scene.bar, scene.server);
    // mutter marks the pen's layer as asking for attention at times as a stroke begins, though the layer
    // asks for the focus with the press's own time (seen under load; the walker lists it as open too):
    // not yet known why.
    if (scene.server == TestDesktop::Mutter)
        scene.check->allowOpenAttention(QStringLiteral("DrawletApp - Annotation"));
    scene.check->mustSee(scene.layout);
    if (!scene.check->holdAfter(QStringLiteral("picture in picture chosen")))
        return scene.check->faults();
    if (!scene.drawlet.start(*scene.bar))
        return QStringLiteral("DrawletApp did not start");
    scene.check->setDrawlet(&scene.drawlet);
    return QString();
}

void TestStacking::eachStepOfTheUser_data()
{
    QTest::addColumn<int>("server");
    QTest::addColumn<QPoint>("place");
    QTest::addColumn<platform::ScreenEdge>("edge");
    QTest::addColumn<int>("mode");

    // Two cameras first, and picture in picture first: the layouts a user opens over the desktop, each
    // window's steps then taken in it (its dialogs opened over the large window in picture in picture),
    // and the pen at each edge. One camera is two cameras with one window less; where the windows of
    // each layout stand at each edge, toolbarCoversNoControl judges.
    for (int server : TestDesktop::ofThisRun()) {
        QTest::addRow("%s, bottom, two cameras", qPrintable(TestDesktop::name(server)))
                << server << BottomPlace << platform::ScreenEdge::Bottom << int(PipWidget::DualCamera);
        QTest::addRow("%s, right, picture in picture", qPrintable(TestDesktop::name(server)))
                << server << RightPlace << platform::ScreenEdge::Right << int(PipWidget::PipCamera);
    }
}

// Each step a user takes with the bar and the camera windows, the pen's hand-over to DrawletApp and
// back included; after each, once the desktop has come to rest, the screen is read once, and every
// window the step leaves for the user to see is judged on it.
void TestStacking::eachStepOfTheUser()
{
    QFETCH(int, server);
    QFETCH(QPoint, place);
    QFETCH(platform::ScreenEdge, edge);
    QFETCH(int, mode);

    TestDesktop desktop(server);
    const QString started = desktop.start();
    QVERIFY2(started.isEmpty(), qPrintable(started));
    writeSettings({{QStringLiteral("POSITION/X"), place.x()}, {QStringLiteral("POSITION/Y"), place.y()}});
    auto bar = makeToolbar();
    QCOMPARE(bar->dockEdge(), edge);
    StepCheck check(*bar, server);
    const auto printCorrections = qScopeGuard([&check] {
        qInfo("corrections per step: %s", qPrintable(check.correctionsPerStep()));
    });
#define STEP_HOLDS(...) QVERIFY2(check.holdAfter(__VA_ARGS__), qPrintable(check.faults()))
#define CLICK_HOLDS(step) STEP_HOLDS(step, false, StepCheck::Extra(), StepCheck::correctionsPerClick(server))

    PipWidget *chooser = bar->layoutChooser();
    QTRY_VERIFY(XStackOrder::levelOf(chooser) >= 0);
    check.mustSee({bar.get(), chooser});
    STEP_HOLDS("the chooser opened at the start");
    QVERIFY(clickAt(centreOf(layoutButton(chooser, mode))));
    QTRY_COMPARE(bar->layoutMode(), mode);
    QTRY_VERIFY(!chooser->isVisible());
    const QList<CameraMainWidget *> windows = cameraWindowsOf(*bar);
    QCOMPARE(windows.size(), 2);
    for (CameraMainWidget *window : windows)
        QTRY_VERIFY(XStackOrder::levelOf(window) >= 0);
    const QList<const QWidget *> layout{bar.get(), windows.at(0), windows.at(1)};
    check.mustSee(layout);
    STEP_HOLDS("layout chosen", false, placedAsTheLayout(*bar));

    // A window manager raises what is clicked, and the window a dialog belongs to.
    for (CameraMainWidget *window : windows) {
        const QString name = window == bar->firstCameraWindow() ? QStringLiteral("first") : QStringLiteral("second");
        QVERIFY(clickAt(centreOf(window->previewWindow())));
        CLICK_HOLDS(name + " picture clicked");
        QVERIFY(dragFrom(centreOf(window->previewWindow()), QPoint(60, 30)));
        CLICK_HOLDS(name + " picture dragged");

        QTRY_VERIFY(window->btnCameraSettting->isEnabled());
        QVERIFY(clickAt(centreOf(window->btnCameraSettting)));
        CameraSettingDialog *settings = window->cameraSettingDialog();
        QTRY_VERIFY(settings && XStackOrder::levelOf(settings) >= 0);
        const StepCheck::Extra aboveTheirWindow = [&](const XDesktopRead &read) {
            if (read.serverLevel(idOf(settings)) > read.serverLevel(idOf(window)))
                return QStringList();
            return QStringList{QStringLiteral("the settings lie below their camera window")};
        };
        check.mustSee(layout + QList<const QWidget *>{settings});
        STEP_HOLDS(name + " camera settings opened", false, aboveTheirWindow);
        QVERIFY(clickAt(centreOf(settings->findChild<QToolButton *>(QStringLiteral("btnClose")))));
        QTRY_VERIFY(!settings->isVisible());
        check.mustSee(layout);
        STEP_HOLDS(name + " camera settings closed");
    }

    for (CameraMainWidget *window : windows) {
        const QString name = window == bar->firstCameraWindow() ? QStringLiteral("first") : QStringLiteral("second");
        QVERIFY(clickAt(centreOf(window->btnMainMax)));
        QTRY_VERIFY(window->isMaximizedState());
        STEP_HOLDS(name + " maximised");
        // A click on its top bar brings it forward as far as its place in the order allows: its
        // buttons are then the user's to click.
        QVERIFY(clickAt(freeSpotOf(window->topBar)));
        const StepCheck::Extra buttonsFree = [&](const XDesktopRead &read) {
            const quint32 top = XStackOrder::topAt(centreOf(window->btnMainMax));
            if (top == read.windows.value(idOf(window)).top)
                return QStringList();
            QString covering = QStringLiteral("0x%1").arg(top, 0, 16);
            for (quint32 client : read.clients) {
                if (read.windows.value(client).top == top)
                    covering = check.nameOf(read, client);
            }
            return QStringList{QStringLiteral("its maximise button lies under ") + covering};
        };
        STEP_HOLDS(name + " maximised window's top bar clicked", false, buttonsFree,
                   StepCheck::correctionsPerClick(server));
        QVERIFY(clickAt(centreOf(window->btnMainMax)));
        QTRY_VERIFY(!window->isMaximizedState());
        STEP_HOLDS(name + " restored");
    }

    // The bar's general settings and the chooser opened over the camera windows, and picture in picture
    // chosen in it.
    const bool vertical = ToolbarStyle::isVertical(edge);
    QVERIFY(clickAt(centreOf(vertical ? bar->settingsBtnVer : bar->settingsBtn)));
    QTRY_VERIFY(bar->settingDialog() && XStackOrder::levelOf(bar->settingDialog()) >= 0);
    check.mustSee(layout + QList<const QWidget *>{bar->settingDialog()});
    STEP_HOLDS("the general settings opened");
    QVERIFY(clickAt(centreOf(bar->settingDialog()->findChild<QToolButton *>(QStringLiteral("closeBtn")))));
    QTRY_VERIFY(!bar->settingDialog() || !bar->settingDialog()->isVisible());
    check.mustSee(layout);
    STEP_HOLDS("the general settings closed");
    QVERIFY(clickAt(centreOf(vertical ? bar->selectLayoutBtnVer : bar->selectLayoutBtn)));
    QTRY_VERIFY(XStackOrder::levelOf(chooser) >= 0);
    check.mustSee(layout + QList<const QWidget *>{chooser});
    STEP_HOLDS("the chooser opened from the bar");
    QVERIFY(clickAt(centreOf(layoutButton(chooser, PipWidget::PipCamera))));
    QTRY_COMPARE(bar->layoutMode(), int(PipWidget::PipCamera));
    QTRY_VERIFY(!chooser->isVisible());
    QTRY_VERIFY(XStackOrder::levelOf(bar->secondCameraWindow()) >= 0);
    check.mustSee(layout);
    STEP_HOLDS("picture in picture chosen", false, placedAsTheLayout(*bar));
    // The large window clicked where the small one leaves it free, then the small one.
    CameraMainWidget *large = nullptr;
    CameraMainWidget *small = nullptr;
    std::tie(large, small) = largeAndSmall(*bar);
    QVERIFY(clickAt(centreOf(large->previewWindow())));
    CLICK_HOLDS("the large picture clicked");
    QVERIFY(clickAt(centreOf(small->previewWindow())));
    CLICK_HOLDS("the small picture clicked");

    // The capture-mode menu of the camera that offers one, over the large window or in the small one.
    for (CameraMainWidget *window : {large, small}) {
        QVERIFY(movePointer(centreOf(window->previewWindow())));
        QTRY_VERIFY(window->bottomBar->isVisible());
        if (!window->btnSwitch->isVisible())
            continue;
        QVERIFY(clickAt(centreOf(window->btnSwitch)));
        QTRY_VERIFY(window->captureModeMenu()->isVisible());
        check.mustSee(layout + QList<const QWidget *>{window->captureModeMenu()});
        // The mode button is there only for a camera that takes high-quality pictures: the menu offers
        // the two modes of the three the window is not in.
        check.setMenuRows({{window->captureModeMenu(), captureMenuRows(true)}});
        STEP_HOLDS("the capture-mode menu opened");
        QVERIFY(xdotool({"key", "Escape"}));
        QTRY_VERIFY(!window->captureModeMenu()->isVisible());
        check.mustSee(layout);
    }

    // A notice of the bar stays above a camera window the user clicks while it is up: a window manager
    // raises the window, though the notice keeps the click from the program.
    bar->showNotificationDialog(QStringLiteral("Notice"), QStringLiteral("Above the cameras."), 1);
    QTRY_VERIFY(XStackOrder::levelOf(bar->notification()) >= 0);
    check.mustSee(layout + QList<const QWidget *>{bar->notification()});
    STEP_HOLDS("a notice shown");
    QVERIFY(clickAt(freeSpotOf(large->topBar)));
    CLICK_HOLDS("the large window's top bar clicked under the notice");
    QVERIFY(clickAt(centreOf(bar->notification()->findChild<QToolButton *>(QStringLiteral("btnOk")))));
    QTRY_VERIFY(!bar->notification()->isVisible());
    check.mustSee(layout);
    STEP_HOLDS("the notice closed");

    // The real DrawletApp with its panel, linked to the bar.
    Drawlet drawlet;
    QVERIFY(drawlet.start(*bar));
    check.setDrawlet(&drawlet);
    STEP_HOLDS("DrawletApp started");

    // The pen hands the screen to DrawletApp, twice in a row: its annotation window over everything of
    // Lumidesk's, the desktop showing through it, a stroke over the large camera's picture on the
    // screen, and its close button at the far end giving the screen back.
    QToolButton *pen = vertical ? bar->drawletBtnVer : bar->drawletBtn;
    for (int use = 1; use <= 2; ++use) {
        const QString round = QStringLiteral(" (use %1)").arg(use);
        // The large picture clicked last: a manager that hands the focus on as the bar goes raises
        // the window the user last clicked, over the small one, as the pen takes its picture.
        QVERIFY(clickAt(centreOf(large->previewWindow())));
        CLICK_HOLDS("the large picture clicked before the pen" + round);
        const QRect barArea = bar->frameGeometry();
        const QImage before = screenAt(QGuiApplication::primaryScreen()->geometry());
        QVERIFY(clickAt(centreOf(pen)));
        QTRY_VERIFY(!bar->isVisible());
        QTRY_VERIFY_WITH_TIMEOUT(drawlet.annotationWindow(XDesktopRead::take()), 20000);
        const StepCheck::Extra desktopShown = [&](const XDesktopRead &read) {
            // A desktop's panels (icewm's taskbar, its clock) change as they like.
            const QScreen *screen = QGuiApplication::primaryScreen();
            QRegion own = QRegion(screen->geometry()) - screen->availableGeometry() + barArea;
            for (CameraMainWidget *camera : cameraWindowsOf(*bar))
                own += screenRectOf(camera);
            own += read.windows.value(drawlet.annotationToolbar(read)).geometry;
            return showsAsBefore(before, own);
        };
        check.mustSee({windows.at(0), windows.at(1)});
        STEP_HOLDS("the pen took the screen" + round, true, desktopShown);

        const QPoint middle = centreOf(large->previewWindow()) + QPoint(0, 40 * (use - 1));
        const QList<QPoint> stroke = {middle + QPoint(-60, 0), middle + QPoint(-20, 0), middle + QPoint(20, 0),
                                      middle + QPoint(60, 0)};
        const QRect strokeArea = QRect(stroke.first(), stroke.last()).adjusted(-2, -2, 2, 2);
        const auto strokeShown = [&] {
            const QImage screen = screenAt(strokeArea);
            for (const QPoint &point : stroke.mid(1, 2)) {
                if (!penRed(screen.pixelColor(point - strokeArea.topLeft())))
                    return false;
            }
            return true;
        };
        QVERIFY2(!strokeShown(), "the picture shows the pen's colour where the stroke goes before it is drawn");
        QVERIFY(dragAlong(stroke.first(), stroke.mid(1)));
        // DrawletApp draws in a process of its own: the stroke shows once it has drawn it. Where it does
        // not, what the window itself holds tells whether DrawletApp drew the stroke.
        const quint32 overlay = drawlet.annotationWindow(XDesktopRead::take());
        if (!ScreenJudge::waitUntilShown(strokeShown, overlay, 10000)) {
            const QImage held = QGuiApplication::primaryScreen()->grabWindow(overlay).toImage();
            QStringList colours;
            for (const QPoint &point : stroke.mid(1, 2))
                colours << held.pixelColor(point).name();
            QFAIL(qPrintable(QStringLiteral("the stroke is not seen on the screen; the annotation window itself "
                                            "holds %1 there")
                                     .arg(colours.join(QStringLiteral(", ")))));
        }
        STEP_HOLDS("a stroke drawn" + round, true);

        const XDesktopRead handedOver = XDesktopRead::take();
        const quint32 annotation = drawlet.annotationToolbar(handedOver);
        QVERIFY(annotation);
        const QPoint close = Drawlet::closeButton(handedOver.windows.value(annotation).geometry);
        QVERIFY2(XStackOrder::topAt(close) == handedOver.windows.value(annotation).top,
                 qPrintable(QStringLiteral("DrawletApp's close button at %1,%2 lies under another window")
                                    .arg(close.x())
                                    .arg(close.y())));
        QVERIFY(clickAt(close));
        QTRY_VERIFY_WITH_TIMEOUT(bar->isVisible(), 20000);
        check.mustSee(layout);
        STEP_HOLDS("the screen given back" + round);
    }
#undef CLICK_HOLDS
#undef STEP_HOLDS
}

void TestStacking::toolbarCoversNoControl_data()
{
    QTest::addColumn<int>("server");
    QTest::addColumn<QPoint>("place");
    QTest::addColumn<int>("mode");

    for (int server : TestDesktop::ofThisRun()) {
        for (const Dock &dock : Docks) {
            for (const auto &layout : Layouts) {
                QTest::addRow("%s, %s, %s", qPrintable(TestDesktop::name(server)), dock.name, layout.first)
                        << server << dock.place << layout.second;
            }
        }
    }
}

// Every control of every camera window is the user's to click, wherever the bar is docked: the layouts
// place the windows clear of the bar, a maximised window leaves the bar its band, and the windows move
// clear of the bar when it is docked at another edge. A control is reachable where its middle is the
// camera window's on the screen (not the bar's or anything else's; in picture in picture the small
// window lies over the large one's corner by design), and none lies under the bar.
void TestStacking::toolbarCoversNoControl()
{
    QFETCH(int, server);
    QFETCH(QPoint, place);
    QFETCH(int, mode);

    TestDesktop desktop(server);
    const QString started = desktop.start();
    QVERIFY2(started.isEmpty(), qPrintable(started));
    auto bar = barWithLayout(place, mode);
    QVERIFY(bar);
    const auto controlsFree = [&bar](CameraMainWidget *window, const QString &when) -> QString {
        if (!XManagerView::waitUntilQuiet(100))
            return when + QStringLiteral(": the desktop never came to rest");
        const quint32 top = XDesktopRead::take({idOf(window)}).windows.value(idOf(window)).top;
        // The pointer over the window's picture, where no other window lies (in picture in picture the
        // small one lies over the large), brings up its controls, the bottom strip too.
        const QRect picture = screenRectOf(window->previewWindow());
        QPoint over = picture.center();
        for (int step = 1; step < 8 && XStackOrder::topAt(over) != top; ++step)
            over = picture.topLeft() + QPoint(picture.width() * step / 8, picture.height() * step / 8);
        if (!movePointer(over) || !QTest::qWaitFor([window] { return window->bottomBar->isVisible(); }))
            return when + QStringLiteral(": the controls did not come up");
        if (!XManagerView::waitUntilQuiet(100))
            return when + QStringLiteral(": the desktop never came to rest");
        const QRect barArea = bar->frameGeometry();
        const QList<QPair<QString, QWidget *>> controls = {{QStringLiteral("close"), window->btnMainClose},
                                                           {QStringLiteral("maximise"), window->btnMainMax},
                                                           {QStringLiteral("minimise"), window->btnMainMin},
                                                           {QStringLiteral("zoom column"), window->verticalWidgetRight},
                                                           {QStringLiteral("bottom strip"), window->bottomBar}};
        // In picture in picture the small window lies over the large one's corner by design.
        QList<quint32> tops{top};
        if (bar->layoutMode() == PipWidget::PipCamera) {
            for (CameraMainWidget *other : cameraWindowsOf(*bar)) {
                if (other != window)
                    tops << XDesktopRead::take({idOf(other)}).windows.value(idOf(other)).top;
            }
        }
        QStringList faults;
        const auto judge = [&] {
            faults.clear();
            for (const auto &control : controls) {
                const QRect area = screenRectOf(control.second);
                if (area.intersects(barArea) || !tops.contains(XStackOrder::topAt(area.center())))
                    faults << control.first;
            }
            return faults.isEmpty();
        };
        // A starved manager can still be carrying out the click's raise or the new size when the desktop
        // first falls quiet; a control the user cannot reach stays covered.
        if (QTest::qWaitFor(judge, 5000))
            return QString();
        return QStringLiteral("%1: the bar at %2,%3 %4x%5 or another window covers the %6 of the camera window at %7,%8 %9x%10")
                .arg(when)
                .arg(barArea.x())
                .arg(barArea.y())
                .arg(barArea.width())
                .arg(barArea.height())
                .arg(faults.join(QStringLiteral(", ")))
                .arg(window->x())
                .arg(window->y())
                .arg(window->width())
                .arg(window->height());
    };
#define CONTROLS_FREE(window, when) do { const QString fault = controlsFree(window, when); QVERIFY2(fault.isEmpty(), qPrintable(fault)); } while (false)

    for (CameraMainWidget *window : cameraWindowsOf(*bar)) {
        QTRY_VERIFY(window->btnCameraSettting->isEnabled());
        CONTROLS_FREE(window, QStringLiteral("placed by the layout"));
    }
    // Maximised, each window leaves the bar its band.
    for (CameraMainWidget *window : cameraWindowsOf(*bar)) {
        // Once the order of the windows is back (in picture in picture the small one over the large
        // one, which the last click raised).
        QTRY_COMPARE(XStackOrder::topAt(centreOf(window->btnMainMax)),
                     XDesktopRead::take({idOf(window)}).windows.value(idOf(window)).top);
        QVERIFY(clickAt(centreOf(window->btnMainMax)));
        QTRY_VERIFY(window->isMaximizedState());
        QVERIFY(XManagerView::waitUntilQuiet(100));
        CONTROLS_FREE(window, QStringLiteral("maximised"));
        QVERIFY(clickAt(centreOf(window->btnMainMax)));
        QTRY_VERIFY(!window->isMaximizedState());
    }
    // The bar dragged by its handle to the other edge: the windows move clear of it.
    const bool vertical = ToolbarStyle::isVertical(bar->dockEdge());
    QWidget *handle = vertical ? static_cast<QWidget *>(bar->moveBtnVer) : static_cast<QWidget *>(bar->moveBtn);
    const QPoint from = centreOf(handle);
    const QPoint to = vertical ? QPoint(900, 1060) : QPoint(1900, 300);
    QVERIFY(dragAlong(from, {from + (to - from) / 3, from + (to - from) * 2 / 3, to}));
    QTRY_COMPARE(ToolbarStyle::isVertical(bar->dockEdge()), !vertical);
    QVERIFY(XManagerView::waitUntilQuiet(100));
    for (CameraMainWidget *window : cameraWindowsOf(*bar))
        CONTROLS_FREE(window, QStringLiteral("the bar docked at the other edge"));
#undef CONTROLS_FREE
}

// A window manager (here another client) that raises the camera window above the bar again each time
// the program has put the bar back above it: the program tries a few times, says once in its log that it
// stops, and then leaves the order alone while nobody does anything. Giving up ends that episode only:
// the user's next click, and the program's next change of its windows, each start a new one, bounded
// alike, and the log says nothing more.
void TestStacking::givesUpOnAnOrderUndoneEveryTime()
{
    TestDesktop desktop(TestDesktop::Bare);
    QVERIFY(desktop.start().isEmpty());
    CapturedLog log;
    const LogCapture capture(log, Journix::Debug);
    QVERIFY(capture.started());

    auto bar = barWithLayout(BottomPlace, PipWidget::SingleCamera);
    QVERIFY(bar);
    StepCheck check(*bar, TestDesktop::Bare);
    QVERIFY2(check.holdAfter("layout chosen"), qPrintable(check.faults()));
    const StackingPolicy *policy = bar->stackingPolicy();

    OrderUndoer undoer(idOf(bar->firstCameraWindow()), idOf(bar.get()));
    int corrections = policy->corrections();
    int raises = 0;
    int restacks = 0;
    // What an episode brought once the screen is at rest: each correction (a restack of the bar)
    // undone once, and nothing answered the last undoing.
    const auto givenUpAfter = [&](const QString &episode, int raisesBefore) -> QString {
        if (!atRest(policy))
            return episode + QStringLiteral(": the screen never came to rest");
        const int made = policy->corrections() - corrections;
        QStringList faults;
        if (!policy->gaveUp())
            faults << QStringLiteral("the policy did not give up");
        if (made < 1 || made > StackingPolicy::MaxTries)
            faults << QStringLiteral("%1 corrections").arg(made);
        if (undoer.barRestacks() - restacks != made)
            faults << QStringLiteral("%1 restacks of the bar for %2 corrections").arg(undoer.barRestacks() - restacks).arg(made);
        if (undoer.raises() - raises != raisesBefore + made)
            faults << QStringLiteral("%1 raises of the camera window for %2 corrections").arg(undoer.raises() - raises).arg(made);
        if (!XStackOrder::above({bar->firstCameraWindow()}, {bar.get()}))
            faults << QStringLiteral("the camera window is not above the bar, where the other client keeps it");
        if (log.count(GiveUpLine) != 1)
            faults << QStringLiteral("said %1 times in the log").arg(log.count(GiveUpLine));
        corrections = policy->corrections();
        raises = undoer.raises();
        restacks = undoer.barRestacks();
        return faults.isEmpty() ? QString() : episode + QStringLiteral(": ") + faults.join(QStringLiteral(", "));
    };
#define GIVEN_UP_AFTER(episode, raisesBefore)                                                                          \
    do {                                                                                                               \
        const QString fault = givenUpAfter(QStringLiteral(episode), raisesBefore);                                    \
        QVERIFY2(fault.isEmpty(), qPrintable(fault));                                                                  \
    } while (false)

    // The other client's first raise of the camera window is the start.
    QVERIFY(undoer.start());
    GIVEN_UP_AFTER("the other client's order", 1);
    // Left alone while nobody does anything.
    QVERIFY(outlastTimer(StackingPolicy::SilenceMs));
    QVERIFY(XManagerView::waitUntilQuiet(100));
    QCOMPARE(policy->corrections(), corrections);

    // The user's click on the camera window starts a new episode, as do the program's own changes. The
    // window clicked raises itself as far as the order allows, under the bar, where the other client
    // finds it and raises it once more.
    QVERIFY(clickAt(centreOf(bar->firstCameraWindow()->previewWindow())));
    GIVEN_UP_AFTER("the camera window clicked", 1);
    bar->selectLayoutBtn->click();
    QTRY_VERIFY(bar->layoutChooser()->isVisible());
    GIVEN_UP_AFTER("the layout chooser shown", 0);
    bar->layoutChooser()->reject();
    GIVEN_UP_AFTER("the layout chooser closed", 0);
#undef GIVEN_UP_AFTER
}

void TestStacking::aClickAfterGivingUpStartsAfresh_data()
{
    // openbox takes restack requests; xfwm4 takes none, and is asked by raising as the user's.
    rowPerDesktop({TestDesktop::Bare, TestDesktop::Openbox, TestDesktop::Xfwm4});
}

// On a bare server and under a window manager, the user's click after the policy gave up starts a new
// episode: the click, heard through the X Input extension with its time, tells the user acted, and the
// policy tries again, as bounded, before it gives up once more. Said once in the log for the run.
void TestStacking::aClickAfterGivingUpStartsAfresh()
{
    QFETCH(int, server);

    TestDesktop desktop(server);
    const QString started = desktop.start();
    QVERIFY2(started.isEmpty(), qPrintable(started));
    CapturedLog log;
    const LogCapture capture(log, Journix::Debug);
    QVERIFY(capture.started());

    auto bar = barWithLayout(BottomPlace, PipWidget::SingleCamera);
    QVERIFY(bar);
    const StackingPolicy *policy = bar->stackingPolicy();
    QVERIFY(XManagerView::waitUntilQuiet(100));
    QTRY_VERIFY(!policy->lookPending());
    const int atStart = policy->corrections();
    OrderUndoer undoer(idOf(bar->firstCameraWindow()), idOf(bar.get()));
    QVERIFY(undoer.start());
    const auto givenUp = [policy] { return atRest(policy) && policy->gaveUp(); };
    QVERIFY2(givenUp(), "the policy did not give up on the other client's order");
    const int corrections = policy->corrections();
    QVERIFY2(corrections - atStart >= 1 && corrections - atStart <= StackingPolicy::MaxTries,
             qPrintable(QStringLiteral("%1 corrections").arg(corrections - atStart)));
    QCOMPARE(log.count(GiveUpLine), 1);

    const quint32 before = platform::WindowSystem::lastUserActionTime();
    QVERIFY(clickAt(centreOf(bar->firstCameraWindow()->previewWindow())));
    QTRY_VERIFY2(platform::WindowSystem::lastUserActionTime() != before, "the click's time was not heard");
    QVERIFY2(givenUp(), "the policy did not give up again");
    const int again = policy->corrections() - corrections;
    QVERIFY2(again >= 1 && again <= StackingPolicy::MaxTries,
             qPrintable(QStringLiteral("%1 corrections after the click").arg(again)));
    QCOMPARE(log.count(GiveUpLine), 1);
}

void TestStacking::minimiseLeavesAWayBack_data()
{
    rowPerDesktop(TestDesktop::all());
}

void TestStacking::minimiseLeavesAWayBack()
{
    QFETCH(int, server);

    TestDesktop desktop(server);
    const QString started = desktop.start();
    QVERIFY2(started.isEmpty(), qPrintable(started));
    auto bar = barWithLayout(QPoint(), PipWidget::SingleCamera);
    QVERIFY(bar);
    CameraMainWidget *window = bar->firstCameraWindow();
    PipWidget *chooser = bar->layoutChooser();

    // Minimised, the camera window leaves the screen: a window manager keeps it as an icon; without
    // one it is hidden.
    QVERIFY(clickAt(centreOf(window->btnMainMin)));
    QVERIFY(WindowManagerRun::settle());
    QTRY_VERIFY(XStackOrder::levelOf(window) < 0);
    QCOMPARE(window->isVisible(), TestDesktop::managed(server));

    // The layout chooser brings it back with its picture.
    QVERIFY(clickAt(centreOf(bar->selectLayoutBtn)));
    QTRY_VERIFY(XStackOrder::levelOf(chooser) >= 0);
    QVERIFY(clickAt(centreOf(layoutButton(chooser, PipWidget::SingleCamera))));
    QTRY_VERIFY(!chooser->isVisible());
    QTRY_VERIFY(XStackOrder::levelOf(window) >= 0);
    QVERIFY(!window->isMinimized());
    QVERIFY(window->isAncestorOf(window->previewWindow()));
    QVERIFY(window->previewWindow()->isVisible());
    StepCheck check(*bar, server);
    QVERIFY2(check.holdAfter("given back"), qPrintable(check.faults()));
}

// Where the camera window whose settings are opened lies.
enum class SettingsOf { OneCamera, WindowOverTheBar, LargePicture, SmallPictureMaximised };
Q_DECLARE_METATYPE(SettingsOf)

void TestStacking::barWholeWhereverDocked_data()
{
    rowPerDesktop(TestDesktop::all());
}

// The bar in its two forms, narrowed and enlarged where it starts and then dragged by its handle to each
// edge and narrowed and enlarged there: each time it shows whole where the user put it, each of its
// buttons there to click, and beside the narrow bar the user sees what lies below and clicks it, on
// every desktop (a manager that lets go of the bar as it is shown anew tells it of the size it last gave
// it; a compositor shows the window's clear part).
void TestStacking::barWholeWhereverDocked()
{
    QFETCH(int, server);
    TestDesktop desktop(server);
    const QString started = desktop.start();
    QVERIFY2(started.isEmpty(), qPrintable(started));
    writeSettings({});
    auto bar = makeToolbar();
    StepCheck check(*bar, server);
    QTRY_VERIFY(XStackOrder::levelOf(bar->layoutChooser()) >= 0);
    QVERIFY(clickAt(centreOf(bar->layoutChooser()->form()->closeBtn)));
    QTRY_VERIFY(!bar->layoutChooser()->isVisible());
    check.mustSee({bar.get()});
    // Every button of the form the bar is in lies on the screen where the bar has it, and is the bar's.
    const StepCheck::Extra buttonsShown = [&](const XDesktopRead &read) {
        const XDesktopRead::Window shown = read.windows.value(idOf(bar.get()));
        const QWidget *form = ToolbarStyle::isVertical(bar->dockEdge()) ? bar->verticleWidget : bar->horizontalWidget;
        QStringList faults;
        for (const QToolButton *button : form->findChildren<QToolButton *>()) {
            const QPoint at = shown.geometry.topLeft() + button->mapTo(bar.get(), button->rect().center());
            if (button->isVisibleTo(bar.get()) && XStackOrder::topAt(at) != shown.top)
                faults << QStringLiteral("its %1 at %2,%3 is not seen there").arg(button->objectName()).arg(at.x()).arg(at.y());
        }
        // Beside the narrow bar, where the window it keeps goes on, a click reaches what the user sees there.
        const QRect barArea(form->mapTo(bar.get(), QPoint(0, 0)), form->size());
        const QPoint beside = shown.geometry.topLeft()
                              + (form == bar->verticleWidget ? QPoint(barArea.width() / 2, barArea.height() + 40)
                                                             : QPoint(barArea.width() + 40, barArea.height() / 2));
        if (bar->isNarrow() && XStackOrder::topAt(beside) == shown.top)
            faults << QStringLiteral("beside the narrow bar, at %1,%2, a click is still the bar's").arg(beside.x()).arg(beside.y());
        return faults;
    };
#define STEP_HOLDS(step) QVERIFY2(check.holdAfter(step, false, buttonsShown), qPrintable(check.faults()))
    const auto narrowAndEnlarge = [&](const QString &where) {
        const bool vertical = ToolbarStyle::isVertical(bar->dockEdge());
        QToolButton *narrow = vertical ? bar->narrowBtnVer : bar->narrowBtn;
        if (!clickAt(centreOf(narrow)) || !QTest::qWaitFor([&] { return bar->isNarrow(); }))
            return QStringLiteral("the bar did not narrow ") + where;
        if (!check.holdAfter(QStringLiteral("narrowed ") + where, false, buttonsShown))
            return check.faults();
        if (!clickAt(centreOf(narrow)) || !QTest::qWaitFor([&] { return !bar->isNarrow(); }))
            return QStringLiteral("the bar did not enlarge ") + where;
        if (!check.holdAfter(QStringLiteral("enlarged ") + where, false, buttonsShown))
            return check.faults();
        return QString();
    };
    STEP_HOLDS("the bar where it starts");
    QString fault = narrowAndEnlarge(QStringLiteral("where it starts"));
    QVERIFY2(fault.isEmpty(), qPrintable(fault));
    const QRect screen = bar->screen()->geometry();
    const struct
    {
        const char *name;
        platform::ScreenEdge edge;
        QPoint to;
    } edges[] = {{"right", platform::ScreenEdge::Right, QPoint(screen.right() - 20, 300)},
                 {"bottom", platform::ScreenEdge::Bottom, QPoint(900, screen.bottom() - 20)},
                 {"left", platform::ScreenEdge::Left, QPoint(20, 300)},
                 {"top", platform::ScreenEdge::Top, QPoint(900, 20)}};
    for (const auto &edge : edges) {
        const QString name = QString::fromLatin1(edge.name);
        const QWidget *handle = ToolbarStyle::isVertical(bar->dockEdge()) ? static_cast<QWidget *>(bar->moveBtnVer)
                                                                          : static_cast<QWidget *>(bar->moveBtn);
        const QPoint from = centreOf(handle);
        QTRY_COMPARE(XStackOrder::topAt(from), XStackOrder::topOf(idOf(bar.get())));
        QVERIFY(dragAlong(from, {from + (edge.to - from) / 3, from + (edge.to - from) * 2 / 3, edge.to}));
        QTRY_VERIFY(bar->isVisible() && bar->dockEdge() == edge.edge);
        STEP_HOLDS("docked at the " + name);
        fault = narrowAndEnlarge("at the " + name);
        QVERIFY2(fault.isEmpty(), qPrintable(fault));
    }
#undef STEP_HOLDS
}

void TestStacking::settingsDialogLeavesTheBarAbove_data()
{
    QTest::addColumn<int>("server");
    QTest::addColumn<SettingsOf>("settingsOf");
    for (int server : TestDesktop::ofThisRun(JudgedDesktops)) {
        QTest::newRow(qPrintable(TestDesktop::name(server))) << server << SettingsOf::OneCamera;
        QTest::addRow("%s, window over the bar", qPrintable(TestDesktop::name(server)))
                << server << SettingsOf::WindowOverTheBar;
        QTest::addRow("%s, the large picture", qPrintable(TestDesktop::name(server)))
                << server << SettingsOf::LargePicture;
        QTest::addRow("%s, the small picture maximised", qPrintable(TestDesktop::name(server)))
                << server << SettingsOf::SmallPictureMaximised;
    }
}

// A camera window's settings dialog, open while the user clicks about (in it, on its blocked camera
// window, on the bar), and closed: the bar stays above the camera window throughout, in picture in
// picture the small window in front of the large one whose settings are open, and after it a click on
// the camera, maximise and picture in picture keep it so. The small picture maximised stays in front of
// the large one, its settings over both. (Under xfwm4 the dialog once made the stacking policy give up
// for the rest of the session; the large window was once put over the small one maximised, and over its
// settings.)
void TestStacking::settingsDialogLeavesTheBarAbove()
{
    QFETCH(int, server);
    QFETCH(SettingsOf, settingsOf);
    const bool overTheBar = settingsOf == SettingsOf::WindowOverTheBar;
    const bool smallMaximised = settingsOf == SettingsOf::SmallPictureMaximised;

    TestDesktop desktop(server);
    const QString started = desktop.start();
    QVERIFY2(started.isEmpty(), qPrintable(started));
    const int layout = settingsOf == SettingsOf::OneCamera
                               ? PipWidget::SingleCamera
                               : (overTheBar ? PipWidget::DualCamera : PipWidget::PipCamera);
    auto bar = barWithLayout(BottomPlace, layout);
    QVERIFY(bar);
    StepCheck check(*bar, server);
    const auto printCorrections = qScopeGuard([&check] {
        qInfo("corrections per step: %s", qPrintable(check.correctionsPerStep()));
    });
#define STEP_HOLDS(...) QVERIFY2(check.holdAfter(__VA_ARGS__), qPrintable(check.faults()))
#define CLICK_HOLDS(step) STEP_HOLDS(step, false, StepCheck::Extra(), StepCheck::correctionsPerClick(server))
    STEP_HOLDS("layout chosen");
    CameraMainWidget *window = bar->firstCameraWindow();
    if (settingsOf == SettingsOf::LargePicture && bar->secondCameraWindow()->width() > window->width())
        window = bar->secondCameraWindow();
    if (smallMaximised && bar->secondCameraWindow()->width() < window->width())
        window = bar->secondCameraWindow();
    if (overTheBar) {
        // Dragged by its title row until it lies over the bar's end, as a user may leave it, and clicked.
        QVERIFY(dragFrom(window->mapToGlobal(QPoint(window->width() / 2, 12)), QPoint(-450, 60)));
        QTRY_VERIFY(window->geometry().intersects(bar->geometry()));
        STEP_HOLDS("the camera window dragged over the bar");
        QVERIFY(clickAt(centreOf(window->previewWindow())));
        CLICK_HOLDS("the camera window clicked over the bar");
    }
    if (smallMaximised) {
        QVERIFY(clickAt(centreOf(window->btnMainMax)));
        QTRY_VERIFY(window->isMaximizedState());
        STEP_HOLDS("the small picture maximised");
    }
    // Under xfwm4 the modal settings dialog keeps the camera window it belongs to right under it, above
    // the program's other windows, for as long as it is open: above the bar, and in picture in picture
    // the large window above the small one. A window raised over them takes the focus, which the
    // toolkit hands back to the modal dialog, and xfwm4 raises the dialog and its window again with it.
    // There only the dialog's closing is judged, each step still counted on its own.
    const bool dialogWindowOnTop =
            server == TestDesktop::Xfwm4 && (overTheBar || settingsOf == SettingsOf::LargePicture);
    const auto stepHolds = [&check, dialogWindowOnTop](const QString &step, int budget) {
        const bool holds = check.holdAfter(step, false, StepCheck::Extra(), budget);
        return dialogWindowOnTop || holds;
    };
    const int anyStep = StepCheck::correctionsPerStep(server);
    const int click = StepCheck::correctionsPerClick(server);
    QTRY_VERIFY(window->btnCameraSettting->isEnabled());
    QVERIFY(clickAt(centreOf(window->btnCameraSettting)));
    CameraSettingDialog *settings = window->cameraSettingDialog();
    QTRY_VERIFY(settings && XStackOrder::levelOf(settings) >= 0);
    QVERIFY2(stepHolds("camera settings opened", anyStep), qPrintable(check.faults()));
    QVERIFY(clickAt(freeSpotOf(settings)));
    QVERIFY2(stepHolds("the settings clicked", click), qPrintable(check.faults()));
    QVERIFY(clickAt(centreOf(window->previewWindow())));
    QVERIFY2(stepHolds("the camera window clicked under its settings", click), qPrintable(check.faults()));
    QVERIFY(clickAt(freeSpotOf(bar.get())));
    QVERIFY2(stepHolds("the bar clicked under the settings", click), qPrintable(check.faults()));
    QVERIFY(clickAt(centreOf(settings->findChild<QToolButton *>(QStringLiteral("btnClose")))));
    QTRY_VERIFY(!settings->isVisible());
    STEP_HOLDS("camera settings closed");

    QVERIFY(clickAt(centreOf(window->previewWindow())));
    CLICK_HOLDS("the camera window clicked");
    if (!smallMaximised) {
        QVERIFY(clickAt(centreOf(window->btnMainMax)));
        QTRY_VERIFY(window->isMaximizedState());
        STEP_HOLDS("maximised");
    }
    QVERIFY(clickAt(centreOf(window->btnMainMax)));
    QTRY_VERIFY(!window->isMaximizedState());
    STEP_HOLDS("restored");
    QVERIFY(clickAt(centreOf(bar->selectLayoutBtn)));
    QTRY_VERIFY(XStackOrder::levelOf(bar->layoutChooser()) >= 0);
    STEP_HOLDS("the chooser opened");
    QVERIFY(clickAt(centreOf(layoutButton(bar->layoutChooser(), PipWidget::PipCamera))));
    QTRY_COMPARE(bar->layoutMode(), int(PipWidget::PipCamera));
    QTRY_VERIFY(XStackOrder::levelOf(bar->secondCameraWindow()) >= 0);
    STEP_HOLDS("picture in picture chosen");
#undef CLICK_HOLDS
#undef STEP_HOLDS
}

void TestStacking::burstOfChangesKeepsTheOrder_data()
{
    rowPerDesktop(JudgedDesktops);
}

// The program changing its windows many times in a row, faster than the desktop settles (a burst of
// commands on the local link), starts a new episode at each change: the stacking policy never takes
// the program's own changes for a manager undoing its corrections, and the order holds once the burst
// is over.
void TestStacking::burstOfChangesKeepsTheOrder()
{
    QFETCH(int, server);

    TestDesktop desktop(server);
    const QString started = desktop.start();
    QVERIFY2(started.isEmpty(), qPrintable(started));
    auto bar = barWithLayout(BottomPlace, PipWidget::SingleCamera);
    QVERIFY(bar);
    const QList<int> modes = {PipWidget::DualCamera, PipWidget::PipCamera, PipWidget::SingleCamera};
    for (int change = 0; change < 12; ++change) {
        QVERIFY(QMetaObject::invokeMethod(bar.get(), "checkShowCameraWidget", Q_ARG(int, modes.at(change % 3))));
        // Each change is through the event loop before the next comes, not the desktop.
        QVERIFY(runQueued(*bar));
        QVERIFY2(!bar->stackingPolicy()->gaveUp(), qPrintable(QStringLiteral("gave up at change %1").arg(change)));
    }
    // The last layout (one camera) placed once the manager let go of the last but one's windows;
    // counted from here: what the end of the burst takes.
    QTRY_VERIFY_WITH_TIMEOUT(cameraWindowsOf(*bar).size() == 1 && XStackOrder::levelOf(bar->firstCameraWindow()) >= 0,
                             10000);
    StepCheck check(*bar, server);
    QVERIFY2(check.holdAfter("a burst of layout changes"), qPrintable(check.faults()));
}

// Without a window manager nothing keeps a dialog above the window it belongs to but the program: a
// camera window that raises itself (for the click on its settings button, for another camera chosen
// for it) raises its open settings after it, so that the modal dialog never goes under the window it
// blocks. It raises itself no higher than under the bar, which so needs no correction.
void TestStacking::cameraWindowRaisedKeepsItsDialogAbove()
{
    if (!TestDesktop::ofThisRun().contains(TestDesktop::Bare))
        return;

    TestDesktop desktop(TestDesktop::Bare);
    QVERIFY(desktop.start().isEmpty());
    auto bar = barWithLayout(BottomPlace, PipWidget::SingleCamera);
    QVERIFY(bar);
    CameraMainWidget *window = bar->firstCameraWindow();
    QTRY_VERIFY(window->btnCameraSettting->isEnabled());
    QVERIFY(clickAt(centreOf(window->btnCameraSettting)));
    CameraSettingDialog *settings = window->cameraSettingDialog();
    QTRY_VERIFY(settings && XStackOrder::levelOf(settings) >= 0);
    // Shown on top, as a new window is, and put under the bar by the program, however late it gets to.
    QTRY_VERIFY(XStackOrder::above({bar.get()}, {window, settings}));
    // Another program's window over both, under the bar, where the user left it.
    QWidget other(nullptr, Qt::Window | Qt::FramelessWindowHint);
    other.setGeometry(window->geometry().adjusted(-20, -20, 20, 20));
    other.show();
    QVERIFY(QTest::qWaitForWindowExposed(&other));
    platform::WindowSystem::restackBelow(other.windowHandle(), bar->windowHandle());
    const auto order = [&] {
        return XStackOrder::describe({{QStringLiteral("camera"), window},
                                      {QStringLiteral("settings"), settings},
                                      {QStringLiteral("other"), &other},
                                      {QStringLiteral("bar"), bar.get()}});
    };
    QVERIFY(XManagerView::waitUntilQuiet(100));
    QVERIFY2(XStackOrder::above({&other}, {window, settings}), qPrintable(order()));

    // Another camera, chosen for the window while its settings are open (as the phone does).
    GeneralCamera *camera = nullptr;
    for (GeneralCamera *each : DocCamManager::getDocCamManager()->queryCameras(false)) {
        if (each != window->getSourceCamera())
            camera = each;
    }
    QVERIFY(camera);
    const int corrections = bar->stackingPolicy()->corrections();
    window->setWidgetCamera(camera);
    QTRY_COMPARE(window->getSourceCamera(), camera);
    QTRY_VERIFY2(XStackOrder::above({window}, {&other}), qPrintable(order()));
    QVERIFY(XManagerView::waitUntilQuiet(100));
    QVERIFY2(XStackOrder::above({settings}, {window}), qPrintable(order()));
    QVERIFY2(XStackOrder::above({bar.get()}, {window, settings}), qPrintable(order()));
    QVERIFY(runQueued(*bar));
    QCOMPARE(bar->stackingPolicy()->corrections(), corrections);
}

QTEST_MAIN(TestStacking)
