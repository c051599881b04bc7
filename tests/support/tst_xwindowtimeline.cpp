// The window timeline kept honest: a window of the test's own that shows somewhere for a moment, or goes
// over another one, planted on purpose, on a bare server and under window managers that frame windows or
// composite the screen. Each planted fault must be found, and each sound change must pass.

#include "testdesktop.h"
#include "windowmanagerrun.h"
#include "xmanagerview.h"
#include "xstackorder.h"
#include "xwindowtimeline.h"

#include "desktop/windowsystem.h"

#include <QX11Info>
#include <QtTest>

#include <xcb/xcb.h>

namespace {

// What the window does while the timeline records.
enum class Change {
    // Sound: it goes where it stands; it goes, and is moved once its manager let go of it; it is shown
    // first where it ends.
    HiddenInPlace,
    MovedOnceLetGo,
    ShownWhereItEnds,
    // Faults: it shows in the corner for a moment; it is moved to the corner as it goes (a manager
    // takes that in while it still holds the window); the window it must stay above is raised over it.
    MovedAwayAndBack,
    MovedAsItGoes,
    RaisedOverTheOther,
};

const QRect Home(600, 300, 300, 200);
const QPoint Corner(0, 0);

bool faulty(Change change)
{
    return change == Change::MovedAwayAndBack || change == Change::MovedAsItGoes
           || change == Change::RaisedOverTheOther;
}

// Moves the window on the X server itself: the toolkit keeps a hidden window's place to itself until it
// shows it again.
void moveOnTheServer(const QWidget &window, const QPoint &place)
{
    const quint32 values[] = {quint32(place.x()), quint32(place.y())};
    xcb_configure_window(QX11Info::connection(), XManagerView::windowOf(&window),
                         XCB_CONFIG_WINDOW_X | XCB_CONFIG_WINDOW_Y, values);
    xcb_flush(QX11Info::connection());
}

bool movedTo(const QWidget &window, const QPoint &place)
{
    return WindowManagerRun::settle() && QTest::qWaitFor([&] { return window.pos() == place; }, 10000);
}

} // namespace

Q_DECLARE_METATYPE(Change)

class TestXWindowTimeline : public QObject
{
    Q_OBJECT

private slots:
    void judgesWhatShowed_data();
    void judgesWhatShowed();
};

void TestXWindowTimeline::judgesWhatShowed_data()
{
    QTest::addColumn<int>("server");
    QTest::addColumn<Change>("change");
    const QList<QPair<const char *, Change>> changes = {{"hidden in place", Change::HiddenInPlace},
                                                        {"moved once let go", Change::MovedOnceLetGo},
                                                        {"shown where it ends", Change::ShownWhereItEnds},
                                                        {"moved away and back", Change::MovedAwayAndBack},
                                                        {"moved as it goes", Change::MovedAsItGoes},
                                                        {"raised over the other", Change::RaisedOverTheOther}};
    const QList<int> desktops = {TestDesktop::Bare, TestDesktop::Openbox, TestDesktop::Mutter};
    for (int server : TestDesktop::ofThisRun(desktops)) {
        for (const auto &change : changes)
            QTest::addRow("%s, %s", qPrintable(TestDesktop::name(server)), change.first) << server << change.second;
    }
}

void TestXWindowTimeline::judgesWhatShowed()
{
    QFETCH(int, server);
    QFETCH(Change, change);

    TestDesktop desktop(server);
    const QString started = desktop.start();
    QVERIFY2(started.isEmpty(), qPrintable(started));
    // The window, and another one it must stay above, over part of it.
    QWidget window(nullptr, Qt::Window | Qt::FramelessWindowHint);
    QWidget under(nullptr, Qt::Window | Qt::FramelessWindowHint);
    window.setGeometry(Home);
    under.setGeometry(Home.translated(100, 100));
    under.show();
    QVERIFY(QTest::qWaitForWindowExposed(&under));
    const bool shownAtStart = change != Change::ShownWhereItEnds;
    if (shownAtStart) {
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        platform::WindowSystem::restackAbove(window.windowHandle(), under.windowHandle());
        QTRY_VERIFY(XStackOrder::above({&window}, {&under}));
    }
    QVERIFY(XManagerView::waitUntilQuiet(100));

    XWindowTimeline timeline;
    QVERIFY(timeline.start({QCoreApplication::applicationPid()}));
    switch (change) {
    case Change::HiddenInPlace:
        window.hide();
        break;
    case Change::MovedOnceLetGo:
        window.hide();
        QTRY_VERIFY(!platform::WindowSystem::heldAfterHiding(window.windowHandle()));
        moveOnTheServer(window, Corner);
        break;
    case Change::ShownWhereItEnds:
        window.move(Corner);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        break;
    case Change::MovedAwayAndBack:
        window.move(Corner);
        QVERIFY(movedTo(window, Corner));
        window.move(Home.topLeft());
        QVERIFY(movedTo(window, Home.topLeft()));
        break;
    case Change::MovedAsItGoes:
        window.move(Corner);
        window.hide();
        break;
    case Change::RaisedOverTheOther:
        platform::WindowSystem::restackAbove(under.windowHandle(), window.windowHandle());
        break;
    }
    QVERIFY(WindowManagerRun::settle());
    QVERIFY(XManagerView::waitUntilQuiet(100));
    timeline.stop();

    QVERIFY(timeline.shownAtStart().contains(XManagerView::windowOf(&under)));
    QCOMPARE(timeline.shownAtStart().contains(XManagerView::windowOf(&window)), shownAtStart);
    // A window shown anew goes where the manager puts new windows.
    QStringList faults = timeline.placeFaults();
    if (shownAtStart)
        faults += timeline.orderFaults(XManagerView::windowOf(&window), XManagerView::windowOf(&under));
    QVERIFY2(faults.isEmpty() != faulty(change),
             qPrintable(QStringLiteral("%1\nafter these events:\n%2")
                                .arg(faults.isEmpty() ? QStringLiteral("no fault found") : faults.join('\n'),
                                     timeline.text())));
}

QTEST_MAIN(TestXWindowTimeline)
#include "tst_xwindowtimeline.moc"
