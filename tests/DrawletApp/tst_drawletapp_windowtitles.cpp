// What a taskbar or window list shows of the annotation program, run as installed with the real panel
// plug-in under a real window manager: every window it maps has a title a user can read, the overlay
// has the program's entry, and its toolbar, pop-ups and the record and live panel are kept out of the
// taskbar and the pager. Each window it shows shows on the screen what it painted.
#include "drawletappfixture.h"
#include "linkrawserver.h"
#include "linkrawsocket.h"
#include "xdotool.h"
#include "xwindowlist.h"

#include "skindockwidget.h"
#include "tr.h"
#include "screenjudge.h"
#include "testdesktop.h"
#include "windowmanagerrun.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QtTest>

#include <algorithm>

namespace {

const int WaitMs = 10000;

QStringList sorted(QStringList lines)
{
    std::sort(lines.begin(), lines.end());
    return lines;
}

// Waits until a taskbar would list the process's windows as `expected`. A toolbar pop-up the pointer
// never enters goes again after 3 s, so a failure tells every listing seen on the way, not only the
// last one.
bool waitForTaskbar(qint64 pid, const QStringList &expected, QString *seen)
{
    QStringList last;
    const bool listed = QTest::qWaitFor([&] {
        const QStringList lines = XWindowList::taskbarLines(pid);
        if (lines != last)
            *seen += QLatin1Char('\n') + lines.join(QLatin1String(" | "));
        last = lines;
        return lines == expected;
    }, WaitMs);
    *seen = QStringLiteral("expected: ") + expected.join(QLatin1String(" | ")) + QStringLiteral("\nseen:") + *seen;
    return listed;
}

} // namespace

class TestDrawletAppWindowTitles : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanup();
    void everyWindowOfTheProgram();
    void eachPopUpOfTheToolbar_data();
    void eachPopUpOfTheToolbar();
    void titlesFollowTheLanguage();

private:
    qint64 startAnnotating(LinkRawServer &server, QString *why);
    // What the screen shows wrong of the program's windows, one line each.
    QString faultsOnScreen();

    TestDesktop m_desktop{TestDesktop::Openbox};
    QProcess m_program;
};

void TestDrawletAppWindowTitles::initTestCase()
{
    const QString started = m_desktop.start();
    QVERIFY2(started.isEmpty(), qPrintable(started));
    // Its test host renders its windows when asked on its standard input and output.
    m_program.setProcessChannelMode(QProcess::ForwardedErrorChannel);
}

QString TestDrawletAppWindowTitles::faultsOnScreen()
{
    WindowManagerRun::settle();
    return ScreenJudge::faults(ScreenJudge::windowsOf(&m_program, QStringLiteral("DrawletApp"))).join(QLatin1Char('\n'));
}

void TestDrawletAppWindowTitles::cleanup()
{
    if (m_program.state() != QProcess::NotRunning) {
        m_program.kill();
        m_program.waitForFinished();
    }
}

void TestDrawletAppWindowTitles::everyWindowOfTheProgram()
{
    LinkRawServer server;
    QVERIFY(server.listen(QStringLiteral("LumideskServer")));
    m_program.start(QStringLiteral(DRAWLETAPP_PROGRAM), QStringList());
    QTRY_VERIFY_WITH_TIMEOUT(server.newestPeer() && server.newestPeer()->isConnected(), 15000);
    LinkRawSocket *panel = server.newestPeer();
    const qint64 pid = m_program.processId();

    // The screen handed over: the overlay with the program's entry, its toolbar at the top.
    panel->writeFrame(QStringLiteral("cap_hideLumidesk/p600/p0"));
    QStringList expected = {QStringLiteral("DrawletApp - Annotation: entry"),
                            QStringLiteral("DrawletApp - Annotation Toolbar: kept out")};
    QTRY_COMPARE_WITH_TIMEOUT(XWindowList::taskbarLines(pid), sorted(expected), WaitMs);
    QString faults = faultsOnScreen();
    QVERIFY2(faults.isEmpty(), qPrintable(faults));

    // The main program's record button opens the panel's record controls.
    panel->writeFrame(QStringLiteral("cap_showRecordWidget"));
    expected << QStringLiteral("DrawletApp - Deskpad: kept out");
    QTRY_COMPARE_WITH_TIMEOUT(XWindowList::taskbarLines(pid), sorted(expected), WaitMs);
    faults = faultsOnScreen();
    QVERIFY2(faults.isEmpty(), qPrintable(faults));

    // The toolbar's pop-ups: the shapes and, in place of them, the colours. The toolbar stands at
    // x 600; the shape button's centre is 491 and the colour button's 667 from its left edge.
    QVERIFY(xdotool({"mousemove", "1091", "25", "click", "1"}));
    QTRY_COMPARE_WITH_TIMEOUT(XWindowList::taskbarLines(pid), sorted(expected + QStringList{"DrawletApp - Shapes: kept out"}), WaitMs);
    faults = faultsOnScreen();
    QVERIFY2(faults.isEmpty(), qPrintable(faults));
    QVERIFY(xdotool({"mousemove", "1267", "25", "click", "1"}));
    QTRY_COMPARE_WITH_TIMEOUT(XWindowList::taskbarLines(pid), sorted(expected + QStringList{"DrawletApp - Colors: kept out"}), WaitMs);
    faults = faultsOnScreen();
    QVERIFY2(faults.isEmpty(), qPrintable(faults));

    server.close();
    QVERIFY(m_program.waitForFinished(10000));
}

// Starts the program against the given stand-in main program and hands it the screen, its toolbar at
// x 600 of the top edge; gives the program's process id once the overlay and the toolbar are listed,
// else 0 and why.
qint64 TestDrawletAppWindowTitles::startAnnotating(LinkRawServer &server, QString *why)
{
    if (!server.listen(QStringLiteral("LumideskServer"))) {
        *why = QStringLiteral("the link's name is taken");
        return 0;
    }
    m_program.start(QStringLiteral(DRAWLETAPP_PROGRAM), QStringList());
    if (!QTest::qWaitFor([&] { return server.newestPeer() && server.newestPeer()->isConnected(); }, 15000)) {
        *why = m_program.state() == QProcess::NotRunning
                   ? QStringLiteral("the program ended (exit status %1, code %2) before its panel connected")
                             .arg(int(m_program.exitStatus())).arg(m_program.exitCode())
                   : QStringLiteral("the program's panel never connected");
        return 0;
    }
    const qint64 pid = m_program.processId();
    server.newestPeer()->writeFrame(QStringLiteral("cap_hideLumidesk/p600/p0"));
    const QStringList expected = sorted({QStringLiteral("DrawletApp - Annotation: entry"),
                                         QStringLiteral("DrawletApp - Annotation Toolbar: kept out")});
    return waitForTaskbar(pid, expected, why) ? pid : 0;
}

// The pop-ups the walk above does not reach, each from a fresh start: what the user clicks to open
// it, in screen points, and its title. The toolbar stands at x 600; its buttons are 44 wide from x 65
// of it, with a 4-point separator after the second, fifth and fourteenth.
void TestDrawletAppWindowTitles::eachPopUpOfTheToolbar_data()
{
    QTest::addColumn<QList<QPoint>>("clicks");
    QTest::addColumn<QString>("title");

    // The text tool's style panel comes with a text being typed: the text button (535), then a click
    // in the drawing.
    QTest::newRow("text style") << QList<QPoint>{{1135, 25}, {960, 540}} << QStringLiteral("DrawletApp - Text Style");
    // The line style serves the pen, which is chosen first (359); the line style button is 623.
    QTest::newRow("line style") << QList<QPoint>{{959, 25}, {1223, 25}} << QStringLiteral("DrawletApp - Line Style");
    // The capture button is 267.
    QTest::newRow("capture") << QList<QPoint>{{867, 25}} << QStringLiteral("DrawletApp - Capture");
}

void TestDrawletAppWindowTitles::eachPopUpOfTheToolbar()
{
    QFETCH(QList<QPoint>, clicks);
    QFETCH(QString, title);

    LinkRawServer server;
    QString why;
    const qint64 pid = startAnnotating(server, &why);
    QVERIFY2(pid, qPrintable(why));
    QStringList steps;
    for (const QPoint &click : qAsConst(clicks))
        steps << "mousemove" << QString::number(click.x()) << QString::number(click.y()) << "click" << "1";
    QVERIFY(xdotool(steps));
    const QStringList expected = {QStringLiteral("DrawletApp - Annotation: entry"),
                                  QStringLiteral("DrawletApp - Annotation Toolbar: kept out"),
                                  title + QStringLiteral(": kept out")};
    QString seen;
    QVERIFY2(waitForTaskbar(pid, sorted(expected), &seen), qPrintable(seen));
    const QString faults = faultsOnScreen();
    QVERIFY2(faults.isEmpty(), qPrintable(faults));

    server.close();
    QVERIFY(m_program.waitForFinished(10000));
}

void TestDrawletAppWindowTitles::titlesFollowTheLanguage()
{
    TR tr(qApp, QStringLiteral("Drawlet_"), QStringLiteral("Languages"));
    auto window = makeWindow();
    window->setDrawletTR(&tr);
    window->connectLanguateTranslator();
    QCOMPARE(window->windowTitle(), QStringLiteral("DrawletApp - Annotation"));
    QCOMPARE(window->shapePanel()->windowTitle(), QStringLiteral("DrawletApp - Shapes"));

    fakePanel().emitLangChanged(QStringLiteral("de_DE"));
    QVERIFY(tr.programCatalogueLoaded());
    QCOMPARE(window->windowTitle(), QStringLiteral("DrawletApp - Anmerkungen"));
    QCOMPARE(window->shapePanel()->windowTitle(), QStringLiteral("DrawletApp - Formen"));
}

QTEST_MAIN(TestDrawletAppWindowTitles)
#include "tst_drawletapp_windowtitles.moc"
