// The annotation toolbar's capture pop-up as a user meets it: the program as installed, with the real
// panel plug-in, beside a stand-in main program that hands it the screen, under a window manager or
// none, clicked through the real X pointer. One click on the capture button opens the pop-up beside
// it, and one click on an entry takes the picture in that entry's way.
#include "linkrawserver.h"
#include "linkrawsocket.h"
#include "xdotool.h"
#include "xstackorder.h"

#include <QDir>
#include <QImage>
#include <QProcess>
#include <QRect>
#include <QtTest>

namespace {

// A bound, not a wait: a condition met returns at once. Room for a machine busy with a whole suite.
const int WaitMs = 30000;

const QString PictureFolder = QStringLiteral("/Documents/Qorv/Tivlo/Picture");

// Where the main program's toolbar stood when it handed the screen over: the annotation toolbar takes
// its place at the top edge there.
const QPoint HandedOverAt(600, 0);

// The capture button lies 245 from the toolbar's left edge and 3 from its top, 44 square. Its pop-up
// opens right under it, flush with its left edge: its entries, 44 square each, start 3 in from the
// pop-up's corner, one after another.
const QPoint CaptureButton(245, 3);
const int ButtonSize = 44;
const int PopUpTopBelowButton = 54;
const QPoint FirstEntry(3, 3);
const int EntryPitch = 45;

enum Entry { FullScreen = 0, Area = 2 };

QStringList pictures()
{
    return QDir(QDir::homePath() + PictureFolder).entryList({QStringLiteral("*.png")}, QDir::Files, QDir::Name);
}

// Where the X server has the window on the screen.
QRect geometryOf(const QString &window)
{
    QString shell;
    if (!xdotool({"getwindowgeometry", "--shell", window}, &shell))
        return QRect();
    QMap<QString, int> values;
    for (const QString &line : shell.split(QLatin1Char('\n'), Qt::SkipEmptyParts))
        values.insert(line.section(QLatin1Char('='), 0, 0), line.section(QLatin1Char('='), 1).toInt());
    return QRect(values.value(QStringLiteral("X")), values.value(QStringLiteral("Y")),
                 values.value(QStringLiteral("WIDTH")), values.value(QStringLiteral("HEIGHT")));
}

// The one mapped window of that title; empty when there is none.
QRect windowNamed(const QString &title)
{
    QString ids;
    if (!xdotool({"search", "--onlyvisible", "--name", QLatin1Char('^') + title + QLatin1Char('$')}, &ids))
        return QRect();
    const QStringList found = ids.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    return found.size() == 1 ? geometryOf(found.first()) : QRect();
}

// Whether the process shows a window over the whole screen: the still of the screen on which an area is
// chosen.
bool coversTheScreen(qint64 pid)
{
    QString ids;
    xdotool({"search", "--onlyvisible", "--pid", QString::number(pid)}, &ids);
    for (const QString &id : ids.split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
        if (geometryOf(id) == QRect(0, 0, 1920, 1080))
            return true;
    }
    return false;
}

QString text(const QRect &rect)
{
    return QStringLiteral("%1,%2 %3x%4").arg(rect.x()).arg(rect.y()).arg(rect.width()).arg(rect.height());
}

bool moveTo(const QPoint &at)
{
    return xdotool({"mousemove", QString::number(at.x()), QString::number(at.y())});
}

bool click(const QPoint &at)
{
    return xdotool({"mousemove", QString::number(at.x()), QString::number(at.y()), "click", "1"});
}

bool drag(const QPoint &from, const QPoint &to)
{
    const QPoint middle = (from + to) / 2;
    return xdotool({"mousemove", QString::number(from.x()), QString::number(from.y()), "mousedown", "1",
                    "mousemove", QString::number(middle.x()), QString::number(middle.y()),
                    "mousemove", QString::number(to.x()), QString::number(to.y()), "mouseup", "1"});
}

} // namespace

class TestDrawletAppCapturePopUp : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void oneClickEachOnButtonAndEntry_data();
    void oneClickEachOnButtonAndEntry();

private:
    QProcess m_program;
};

void TestDrawletAppCapturePopUp::init()
{
    QDir(QDir::homePath() + PictureFolder).removeRecursively();
    m_program.setProcessChannelMode(QProcess::ForwardedChannels);
}

void TestDrawletAppCapturePopUp::cleanup()
{
    if (m_program.state() != QProcess::NotRunning) {
        m_program.kill();
        m_program.waitForFinished();
    }
}

void TestDrawletAppCapturePopUp::oneClickEachOnButtonAndEntry_data()
{
    QTest::addColumn<bool>("managed");
    QTest::addColumn<int>("manager");

    QTest::newRow("bare server") << false << int(WindowManagerRun::Openbox);
    QTest::newRow("openbox") << true << int(WindowManagerRun::Openbox);
    QTest::newRow("xfwm4 with its compositor") << true << int(WindowManagerRun::Xfwm4);
    QTest::newRow("icewm") << true << int(WindowManagerRun::Icewm);
}

void TestDrawletAppCapturePopUp::oneClickEachOnButtonAndEntry()
{
    QFETCH(bool, managed);
    QFETCH(int, manager);

    // Made before the program, so that it outlives every window.
    WindowManagerRun windowManager{WindowManagerRun::Manager(manager)};
    if (managed)
        QVERIFY(windowManager.start());
    QCOMPARE(WindowManagerRun::managing(), managed);

    LinkRawServer server;
    QVERIFY(server.listen(QStringLiteral("LumideskServer")));
    m_program.start(QStringLiteral(DRAWLETAPP_PROGRAM), QStringList());
    QTRY_VERIFY_WITH_TIMEOUT(server.newestPeer() && server.newestPeer()->isConnected(), WaitMs);
    server.newestPeer()->writeFrame(QStringLiteral("cap_hideLumidesk/p%1/p%2").arg(HandedOverAt.x()).arg(HandedOverAt.y()));

    // Every capture hides the toolbar and shows it again, and a window manager takes it in anew each
    // time: each capture is one more showing of the toolbar for its pop-up to open beside.
    const QList<Entry> entries = {FullScreen, Area, FullScreen, Area, FullScreen, Area, FullScreen, Area};
    QStringList taken;
    for (int round = 0; round < entries.size(); ++round) {
        const Entry entry = entries.at(round);
        const QString step = QStringLiteral("capture %1: ").arg(round + 1);
        QRect toolbar;
        QTRY_VERIFY_WITH_TIMEOUT((toolbar = windowNamed(QStringLiteral("DrawletApp - Annotation Toolbar"))).isValid(),
                                 WaitMs);
        QCOMPARE(toolbar.topLeft(), HandedOverAt);
        QVERIFY(WindowManagerRun::settle());

        const QPoint button = toolbar.topLeft() + CaptureButton;
        QVERIFY(click(button + QPoint(ButtonSize / 2, ButtonSize / 2)));
        QRect popUp;
        QTRY_VERIFY_WITH_TIMEOUT((popUp = windowNamed(QStringLiteral("DrawletApp - Capture"))).isValid(), WaitMs);
        // Onto the entry, as a user goes there: the pop-up hides by itself a while after it opened unless
        // the pointer rests on it.
        const QPoint expected = button + QPoint(0, PopUpTopBelowButton);
        const QPoint entryAt = expected + FirstEntry + QPoint(entry * EntryPitch + ButtonSize / 2, ButtonSize / 2);
        QVERIFY(moveTo(entryAt));
        QVERIFY2(popUp.topLeft() == expected,
                 qPrintable(step + QStringLiteral("the pop-up opened at %1, not under its button at %2,%3")
                                           .arg(text(popUp)).arg(expected.x()).arg(expected.y())));
        QVERIFY(WindowManagerRun::settle());

        // One click on the entry.
        QVERIFY(xdotool({"click", "1"}));
        if (entry == Area) {
            // The area is dragged out on the still of the screen that comes up.
            QTRY_VERIFY2_WITH_TIMEOUT(coversTheScreen(m_program.processId()),
                                      qPrintable(step + QStringLiteral("no still to choose an area on")), WaitMs);
            QVERIFY(drag(QPoint(300, 400), QPoint(500, 550)));
        }
        QTRY_VERIFY2_WITH_TIMEOUT(pictures().size() == round + 1,
                                  qPrintable(step + QStringLiteral("no picture after one click on the entry")), WaitMs);
        QString added;
        for (const QString &name : pictures()) {
            if (!taken.contains(name))
                added = name;
        }
        taken.append(added);
        // Read once it is written whole.
        QImage picture;
        QTRY_VERIFY_WITH_TIMEOUT(picture.load(QDir::homePath() + PictureFolder + QLatin1Char('/') + added), WaitMs);
        QCOMPARE(picture.size(), entry == Area ? QSize(200, 150) : QSize(1920, 1080));
    }

    server.close();
    QVERIFY(m_program.waitForFinished(WaitMs));
}

QTEST_MAIN(TestDrawletAppCapturePopUp)
#include "tst_drawletapp_capturepopup.moc"
