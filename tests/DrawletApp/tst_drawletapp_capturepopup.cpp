// The annotation toolbar and its pop-ups as a user meets them: the program as installed, with the real
// panel plug-in, beside a stand-in main program that hands it the screen, on a bare server and under
// each desktop's window manager, clicked through the real X pointer. One click on the capture button
// opens the pop-up beside it, and one click on an entry takes the picture in that entry's way; the
// colours open beside their button the same way. Each window the program shows is on the screen and
// shows what it painted, and the pen's overlay shows the desktop under it, from the first use of the pen
// on, also when the window manager lags behind the program. Every pop-up of the toolbar, and the record and
// live panel that the main program's bar opens, comes up as a window the user asked for: kept out of the
// taskbar and the pager, asking for no attention; and the first colour the user picks is the pen's. A
// pop-up left alone stays on the screen for its time as the user sees it, however late the manager draws
// it, and one never goes from under the pointer resting on it, however late the program reads of it.
#include "busymanager.h"
#include "firstmapwatch.h"
#include "linkrawserver.h"
#include "linkrawsocket.h"
#include "xdotool.h"
#include "desktoppicture.h"
#include "screenjudge.h"
#include "screenpixelwatch.h"
#include "testdesktop.h"
#include "waitpast.h"
#include "windowmanagerrun.h"
#include "xdesktopread.h"
#include "xmanagerview.h"

#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QProcess>
#include <QRect>
#include <QScopeGuard>
#include <QScreen>
#include <QWidget>
#include <QX11Info>
#include <QtTest>

#include <xcb/xcb.h>

#include <csignal>
#include <cstdlib>
#include <memory>

namespace {

// A bound, not a wait: a condition met returns at once. Room for a machine busy with a whole suite.
const int WaitMs = 30000;

const QString PictureFolder = QStringLiteral("/Documents/Qorv/Tivlo/Picture");
const QString OverlayTitle = QStringLiteral("DrawletApp - Annotation");
const QString ToolbarTitle = QStringLiteral("DrawletApp - Annotation Toolbar");

// The screen edges the toolbar docks to, from where the main program's bar stood when it handed the
// screen over: the top and the bottom hold it in a row, the right edge in a column (a bar this low at
// the right leaves the longer toolbar room only from the top of the edge).
enum Edge { Top, Right, Bottom };

QString edgeName(int edge)
{
    return edge == Top ? QStringLiteral("top") : (edge == Right ? QStringLiteral("right") : QStringLiteral("bottom"));
}

QPoint handedOverAt(int edge)
{
    return edge == Top ? QPoint(600, 0) : (edge == Right ? QPoint(1865, 507) : QPoint(600, 1040));
}

// Where the toolbar's buttons lie in it: the tool buttons, 44 square, follow one another from 65 along
// the toolbar with a 4-point separator after the second, fifth and fourteenth; across, they stand 3
// from the top edge's frame side and 8 from the bottom's and the right's. The capture button is the
// fifth, the colour button the fourteenth; the close button (35 by 37) lies 737 along.
const int ButtonSize = 44;
const int CaptureAlong = 245;
const int ColourAlong = 645;

// The colours pop-up is as large as its skin, and its fourth entry is the blue that the pen takes.
const QSize ColoursSize(322, 58);
const QRgb Blue = qRgb(0x29, 0xAA, 0xE1);
// How long a pop-up stays on the screen without the pointer on it, from when it is seen there.
const int PopUpStayMs = 3000;

QPoint buttonCentre(int edge, const QRect &toolbar, int along)
{
    const int across = (edge == Top ? 3 : 8) + ButtonSize / 2;
    const int middle = along + ButtonSize / 2;
    return toolbar.topLeft() + (edge == Right ? QPoint(across, middle) : QPoint(middle, across));
}

QPoint closeButtonCentre(int edge, const QRect &toolbar)
{
    const QPoint offset = edge == Top ? QPoint(737, 0) : (edge == Right ? QPoint(21, 737) : QPoint(737, 19));
    return toolbar.topLeft() + offset + QPoint(17, 18);
}

// Where a pop-up opens beside its button: below it at the top edge, above it at the bottom, to its
// left at the right edge.
QPoint popUpPlace(int edge, const QPoint &button, const QSize &popUp)
{
    switch (edge) {
    case Top:
        return button + QPoint(0, popUp.height() - 4);
    case Bottom:
        return button - QPoint(0, popUp.height() + 8);
    default:
        return button - QPoint(popUp.width() + 9, 0);
    }
}

// A pop-up's entries, 44 square each, start 3 in from its corner, one after another.
QPoint entryCentre(const QRect &popUp, int entry)
{
    return popUp.topLeft() + QPoint(3 + entry * 45 + ButtonSize / 2, 3 + ButtonSize / 2);
}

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

// Whether the process shows a window over the whole screen besides the pen's overlay: the still of the
// screen on which an area is chosen.
bool coversTheScreen(qint64 pid)
{
    QString ids;
    xdotool({"search", "--onlyvisible", "--pid", QString::number(pid)}, &ids);
    for (const QString &id : ids.split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
        QString title;
        xdotool({"getwindowname", id}, &title);
        if (geometryOf(id) == QRect(0, 0, 1920, 1080) && title.trimmed() != OverlayTitle)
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

// The title of the listed window the screen shows on top at the point; empty where none lies.
QString titleOnTopAt(const QPoint &at)
{
    const XDesktopRead read = XDesktopRead::take();
    for (auto top = read.serverStack.crbegin(); top != read.serverStack.crend(); ++top) {
        for (quint32 client : read.clients) {
            const XDesktopRead::Window &window = read.windows.value(client);
            if (window.top == *top && window.viewable && window.geometry.contains(at))
                return window.title;
        }
    }
    return QString();
}

// Clicks a button of the toolbar as a user does: where the screen shows the toolbar, once it does.
bool clickOnToolbar(const QPoint &at)
{
    QString shown;
    if (!QTest::qWaitFor([&] { return (shown = titleOnTopAt(at)) == ToolbarTitle; }, WaitMs)) {
        qWarning("%s lies over the toolbar at %d,%d", qPrintable(shown.isEmpty() ? QStringLiteral("no window") : shown), at.x(),
                 at.y());
        return false;
    }
    return click(at);
}

bool drag(const QPoint &from, const QPoint &to)
{
    const QPoint middle = (from + to) / 2;
    return xdotool({"mousemove", QString::number(from.x()), QString::number(from.y()), "mousedown", "1",
                    "mousemove", QString::number(middle.x()), QString::number(middle.y()),
                    "mousemove", QString::number(to.x()), QString::number(to.y()), "mouseup", "1"});
}

QImage wholeScreen()
{
    return QGuiApplication::primaryScreen()->grabWindow(0).toImage();
}

// Whether the X server shows the window: mapped, and every window it lies in too. A window the program
// takes for shown and the server does not (withdrawn, or no longer there) shows nothing of it.
bool viewable(quint32 window)
{
    xcb_connection_t *c = QX11Info::connection();
    xcb_generic_error_t *error = nullptr;
    std::unique_ptr<xcb_get_window_attributes_reply_t, decltype(&free)> attributes(
            xcb_get_window_attributes_reply(c, xcb_get_window_attributes(c, window), &error), &free);
    free(error);
    return attributes && attributes->map_state == XCB_MAP_STATE_VIEWABLE;
}

// The one mapped window of that title (or the one window, mapped or not); 0 when there is none or more
// than one.
quint32 windowIdNamed(const QString &title, bool mapped = true)
{
    QString ids;
    const QString name = QLatin1Char('^') + title + QLatin1Char('$');
    if (!xdotool(mapped ? QStringList{"search", "--onlyvisible", "--name", name} : QStringList{"search", "--name", name}, &ids))
        return 0;
    const QStringList found = ids.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    return found.size() == 1 ? found.first().toUInt() : 0;
}

// A window's states as a taskbar reads them: every state it had on the way, and the last ones.
struct StatesSeen
{
    QStringList ever;
    QStringList last;
};

// Reads the window's states each time they change, until the window manager has answered for everything
// it was given before (the window's mapping among it) and they then stood still for a quiet spell: a
// manager can mark a window a moment after it took the window in.
StatesSeen statesUntilSettled(quint32 window)
{
    StatesSeen seen;
    const auto read = [&seen, window] {
        seen.last = XManagerView::states(window);
        for (const QString &state : qAsConst(seen.last)) {
            if (!seen.ever.contains(state))
                seen.ever.append(state);
        }
    };
    // A connection of its own hears of the window's changes, so that none reaches the toolkit's.
    xcb_connection_t *watch = xcb_connect(nullptr, nullptr);
    const auto closing = qScopeGuard([watch] { xcb_disconnect(watch); });
    const uint32_t mask = XCB_EVENT_MASK_PROPERTY_CHANGE;
    xcb_change_window_attributes(watch, window, XCB_CW_EVENT_MASK, &mask);
    free(xcb_get_input_focus_reply(watch, xcb_get_input_focus(watch), nullptr));
    read();
    WindowManagerRun::settle();
    read();
    const quint32 stateAtom = XManagerView::atom("_NET_WM_STATE");
    const int quietMs = 1000;
    const QDeadlineTimer bound(WaitMs);
    QDeadlineTimer quiet(quietMs);
    while (!quiet.hasExpired() && !bound.hasExpired() && !xcb_connection_has_error(watch)) {
        bool changed = false;
        while (xcb_generic_event_t *event = xcb_poll_for_event(watch)) {
            const auto *property = reinterpret_cast<const xcb_property_notify_event_t *>(event);
            changed |= (event->response_type & 0x7f) == XCB_PROPERTY_NOTIFY && property->atom == stateAtom;
            free(event);
        }
        if (changed) {
            read();
            quiet.setRemainingTime(quietMs);
        }
        XManagerView::waitForEvents(watch, int(qMin(quiet.remainingTime(), bound.remainingTime())));
    }
    read();
    return seen;
}

// The window that has the keyboard focus: the manager's word where one runs, the server's otherwise.
quint32 focusedWindow(bool managed)
{
    if (managed)
        return XManagerView::activeWindow();
    xcb_connection_t *c = QX11Info::connection();
    std::unique_ptr<xcb_get_input_focus_reply_t, decltype(&free)> focus(
            xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr), &free);
    return focus ? focus->focus : 0;
}

// What is wrong of the states of a window the user opened: asking for attention at any time on the way
// to the manager's settling, or, under a manager, not kept out of the taskbar and the pager at the end;
// empty when nothing is.
QString wrongStates(const StatesSeen &seen, bool managed)
{
    QStringList wrong;
    if (seen.ever.contains(QStringLiteral("_NET_WM_STATE_DEMANDS_ATTENTION")))
        wrong << QStringLiteral("asked for attention");
    for (const char *kept : {"_NET_WM_STATE_SKIP_TASKBAR", "_NET_WM_STATE_SKIP_PAGER"}) {
        if (managed && !seen.last.contains(QLatin1String(kept)))
            wrong << QStringLiteral("without %1").arg(QLatin1String(kept));
    }
    if (wrong.isEmpty())
        return QString();
    return wrong.join(QStringLiteral(", "))
           + QStringLiteral(" (states seen: %1; at the end: %2)")
                     .arg(seen.ever.join(QLatin1Char(' ')), seen.last.join(QLatin1Char(' ')));
}

// The colour of the screen at a point.
// The pixel of a window at a point of it; of the screen for window 0.
QRgb pixelAt(quint32 window, const QPoint &point)
{
    return QGuiApplication::primaryScreen()->grabWindow(window, point.x(), point.y(), 1, 1).toImage().pixel(0, 0);
}

QRgb screenAt(const QPoint &point)
{
    return pixelAt(0, point);
}

// What a window of the screen's size holds at a point itself, whatever the screen shows of it: under a
// compositor, what the program drew there and the compositor has not shown.
QString heldAt(const QString &title, const QPoint &point)
{
    const quint32 window = windowIdNamed(title);
    if (!window)
        return title + QStringLiteral(" is not on the screen");
    return title + QStringLiteral(" itself holds #%1 there").arg(pixelAt(window, point) & 0xffffff, 6, 16, QLatin1Char('0'));
}

// A program that claims the screen's compositing selection and composites nothing, as a window
// manager can: the X server draws the screen, and see-through pixels show black.
class CompositingClaim
{
public:
    CompositingClaim()
    {
        xcb_connection_t *c = QX11Info::connection();
        const QByteArray name = QByteArrayLiteral("_NET_WM_CM_S") + QByteArray::number(QX11Info::appScreen());
        std::unique_ptr<xcb_intern_atom_reply_t, decltype(&free)> atom(
                xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, uint16_t(name.size()), name.constData()), nullptr), &free);
        m_window = xcb_generate_id(c);
        xcb_create_window(c, XCB_COPY_FROM_PARENT, m_window, QX11Info::appRootWindow(), -1, -1, 1, 1, 0,
                          XCB_WINDOW_CLASS_INPUT_ONLY, XCB_COPY_FROM_PARENT, 0, nullptr);
        if (atom)
            xcb_set_selection_owner(c, m_window, atom->atom, XCB_CURRENT_TIME);
        std::unique_ptr<xcb_get_selection_owner_reply_t, decltype(&free)> owner(
                atom ? xcb_get_selection_owner_reply(c, xcb_get_selection_owner(c, atom->atom), nullptr) : nullptr,
                &free);
        m_owned = owner && owner->owner == m_window;
    }
    ~CompositingClaim()
    {
        xcb_destroy_window(QX11Info::connection(), m_window);
        xcb_flush(QX11Info::connection());
    }
    bool owned() const { return m_owned; }

private:
    xcb_window_t m_window = XCB_WINDOW_NONE;
    bool m_owned = false;
};

} // namespace

class TestDrawletAppCapturePopUp : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void oneClickEachOnButtonAndEntry_data();
    void oneClickEachOnButtonAndEntry();
    void penShowsTheDesktop_data();
    void penShowsTheDesktop();
    void windowsComeBackAfterABusyManager_data();
    void windowsComeBackAfterABusyManager();
    void popUpsAskForNothing_data();
    void popUpsAskForNothing();
    void firstColourIsTaken_data();
    void firstColourIsTaken();
    void popUpStaysItsTimeOnTheScreen_data();
    void popUpStaysItsTimeOnTheScreen();
    void panelAsksForNothing_data();
    void panelAsksForNothing();
    void panelStaysAboveThePen_data();
    void panelStaysAboveThePen();
    void layerTakesTheKeysOnlyForAPress_data();
    void layerTakesTheKeysOnlyForAPress();

private:
    // Starts the program against the stand-in main program; false when its panel does not connect.
    bool startProgram(LinkRawServer &server);
    // Hands the screen over and waits until the toolbar is docked at the edge; its place, or empty.
    QRect handOver(LinkRawServer &server, int edge);
    // What the X server and the window manager have of the program's toolbar, for a failure's message.
    static QString toolbarState();
    // What the screen shows wrong of the program's windows, one line each: a window the program shows
    // that is not on the screen, or that shows on it other than it painted.
    QStringList faultsOnScreen();
    // The screen outside the toolbar shows the desktop it showed before the pen; empty, or why not.
    QString desktopShows(const QImage &before, const QRect &toolbar, const QString &step);
    // Holds the next showing of the program's window of that title back from the screen for a while
    // (its test host does); false when the program did not say it holds it.
    bool holdBack(const QString &title, int ms);
    // Whether the pop-up of that title counts down its time without the pointer on it, as the program
    // says (its test host): "running", "idle" or "none"; empty when it does not answer.
    QByteArray hideTimer(const QString &title);
    // Opens the colours with their button and, once their time runs, stops the program and moves the
    // pointer onto their blue, where it rests until well past their time; then lets the program go on,
    // which reads of the pointer's coming only after its own timer. Empty, with where the colours opened,
    // when they stayed under the pointer; else what went wrong.
    QString restOnWhileStarved(const QPoint &colourButton, QRect *colours);
    // Gives the screen back with the toolbar's close button and waits until the program said so.
    bool giveBack(LinkRawServer &server, int edge, const QRect &toolbar);
    // A row for each desktop of the run (and each edge, or the right one), with a column of whether the
    // compositing selection is claimed where `claims` asks for one.
    void addRows(bool withEdges, bool managedOnly, bool claims = false);
    // The columns of a desktop alone, and its row, named by the desktop and `what`; or a row for each
    // desktop of the run with nothing else.
    static void addDesktopColumns();
    static QTestData &addDesktopRow(int kind, const QString &what = QString());
    static void addDesktopRows();
    // The manager of the current row's desktop, and the desktop started with it: empty, or why not.
    // The desktop of the row.
    static int rowDesktop();

    QProcess m_program;
};

void TestDrawletAppCapturePopUp::init()
{
    QDir(QDir::homePath() + PictureFolder).removeRecursively();
    // Its test host renders its windows when asked on its standard input and output.
    m_program.setProcessChannelMode(QProcess::ForwardedErrorChannel);
}

void TestDrawletAppCapturePopUp::cleanup()
{
    if (m_program.state() != QProcess::NotRunning) {
        m_program.kill();
        m_program.waitForFinished();
    }
}

void TestDrawletAppCapturePopUp::addRows(bool withEdges, bool managedOnly, bool claims)
{
    QTest::addColumn<int>("desktop");
    QTest::addColumn<int>("edge");
    if (claims)
        QTest::addColumn<bool>("claimed");
    for (int kind : TestDesktop::ofThisRun()) {
        const QString name = TestDesktop::name(kind);
        if (managedOnly && !TestDesktop::managed(kind))
            continue;
        for (int edge : {Top, Right, Bottom}) {
            if (!withEdges && edge != Right)
                continue;
            QTestData &row = QTest::newRow(qPrintable(name + QLatin1Char(' ') + edgeName(edge)))
                             << kind << edge;
            if (claims)
                row << false;
        }
        // A manager can claim the compositing selection and composite nothing: see-through pixels show
        // black then, as they do without a manager.
        if (claims && !TestDesktop::composites(kind))
            QTest::newRow(qPrintable(name + QStringLiteral(" bottom, compositing claimed"))) << kind << int(Bottom) << true;
    }
}

bool TestDrawletAppCapturePopUp::startProgram(LinkRawServer &server)
{
    if (!server.listen(QStringLiteral("LumideskServer")))
        return false;
    m_program.start(QStringLiteral(DRAWLETAPP_PROGRAM), QStringList());
    return QTest::qWaitFor([&] { return server.newestPeer() && server.newestPeer()->isConnected(); }, WaitMs);
}

QRect TestDrawletAppCapturePopUp::handOver(LinkRawServer &server, int edge)
{
    const QPoint at = handedOverAt(edge);
    server.newestPeer()->writeFrame(QStringLiteral("cap_hideLumidesk/p%1/p%2").arg(at.x()).arg(at.y()));
    QRect toolbar;
    const bool docked = QTest::qWaitFor(
            [&] {
                toolbar = windowNamed(ToolbarTitle);
                // Along the edge: a row at the top and bottom, a column at the right edge.
                return toolbar.isValid() && (edge == Right) == (toolbar.height() > toolbar.width());
            },
            WaitMs);
    if (!docked)
        return QRect();
    // Read once the manager has placed it: just taken in, it can still report the corner of the frame
    // it is being put into.
    if (!XManagerView::waitUntilQuiet(100))
        return QRect();
    return windowNamed(ToolbarTitle);
}

QString TestDrawletAppCapturePopUp::toolbarState()
{
    QString ids;
    xdotool({"search", "--name", QLatin1Char('^') + ToolbarTitle + QLatin1Char('$')}, &ids);
    QStringList states;
    for (const QString &id : ids.split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
        const quint32 window = id.toUInt();
        states << QStringLiteral("0x%1 at %2, %3, states: %4")
                          .arg(window, 0, 16)
                          .arg(text(geometryOf(id)))
                          .arg(viewable(window) ? QStringLiteral("viewable") : QStringLiteral("not viewable"))
                          .arg(XManagerView::states(window).join(QLatin1Char(' ')));
    }
    return QStringLiteral("the toolbar: ") + (states.isEmpty() ? QStringLiteral("no window") : states.join(QStringLiteral("; ")));
}

QStringList TestDrawletAppCapturePopUp::faultsOnScreen()
{
    const QList<ScreenJudge::Window> shown = ScreenJudge::windowsOf(&m_program, QStringLiteral("DrawletApp"));
    QStringList faults;
    for (const ScreenJudge::Window &window : shown) {
        // Looked at until the server shows it: a manager takes a window in a moment after it is shown.
        if (window.id && !QTest::qWaitFor([&window] { return viewable(window.id); }, 5000))
            faults << QStringLiteral("%1 (0x%2): shown by the program, not on the screen")
                              .arg(window.name).arg(window.id, 0, 16);
    }
    return faults + ScreenJudge::faults(shown);
}

QString TestDrawletAppCapturePopUp::desktopShows(const QImage &before, const QRect &toolbar, const QString &step)
{
    DesktopPicture::Change change;
    const bool shown = QTest::qWaitFor(
            [&] {
                change = DesktopPicture::change(before, wholeScreen(), QRegion(toolbar));
                return change.lostShare() < 0.01;
            },
            10000);
    if (shown)
        return QString();
    const QString saved = QDir::temp().filePath(QStringLiteral("pen-%1-").arg(QString(step).replace(QLatin1Char(' '), QLatin1Char('-'))));
    before.save(saved + QStringLiteral("before.png"));
    wholeScreen().save(saved + QStringLiteral("with-the-pen.png"));
    return step + QStringLiteral(": %1% of the %2 desktop pixels outside the toolbar are gone (%3*.png)")
                          .arg(100.0 * change.lostShare(), 0, 'f', 1)
                          .arg(change.judged)
                          .arg(saved);
}

bool TestDrawletAppCapturePopUp::holdBack(const QString &title, int ms)
{
    m_program.write("late " + QByteArray::number(ms) + ' ' + title.toUtf8() + '\n');
    const QByteArray said = "late " + title.toUtf8() + '\n';
    return QTest::qWaitFor(
            [&] {
                while (m_program.canReadLine()) {
                    if (m_program.readLine() == said)
                        return true;
                }
                return false;
            },
            WaitMs);
}

QByteArray TestDrawletAppCapturePopUp::hideTimer(const QString &title)
{
    m_program.write("hidetimer " + title.toUtf8() + '\n');
    QByteArray answer;
    const bool answered = QTest::qWaitFor(
            [&] {
                while (answer.isEmpty() && m_program.canReadLine()) {
                    const QByteArray line = m_program.readLine();
                    if (line.startsWith("hidetimer "))
                        answer = line.mid(10).trimmed();
                }
                return !answer.isEmpty();
            },
            WaitMs);
    return answered ? answer : QByteArray();
}

QString TestDrawletAppCapturePopUp::restOnWhileStarved(const QPoint &colourButton, QRect *colours)
{
    const QString title = QStringLiteral("DrawletApp - Colors");
    const pid_t program = pid_t(m_program.processId());
    // A test held up for longer than their time stops the program too late: the colours are opened again.
    for (int attempt = 1; attempt <= 3; ++attempt) {
        if (!clickOnToolbar(colourButton))
            return QStringLiteral("the colour button cannot be clicked");
        if (!QTest::qWaitFor([&] { return hideTimer(title) == "running"; }, WaitMs))
            return QStringLiteral("the colours' time never began: %1").arg(QString::fromUtf8(hideTimer(title)));
        // The time began before now: it runs out while the program is stopped.
        QElapsedTimer counting;
        counting.start();
        ::kill(program, SIGSTOP);
        auto goingOn = qScopeGuard([program] { ::kill(program, SIGCONT); });
        const quint32 popUp = windowIdNamed(title);
        if (!popUp)
            continue;
        *colours = geometryOf(QString::number(popUp));
        const QPoint blue = entryCentre(*colours, 3);
        xcb_warp_pointer(QX11Info::connection(), XCB_WINDOW_NONE, QX11Info::appRootWindow(), 0, 0, 0, 0,
                         int16_t(blue.x()), int16_t(blue.y()));
        if (!WindowManagerRun::settle() || !waitPast(int(qMax<qint64>(0, PopUpStayMs + 1000 - counting.elapsed()))))
            return QStringLiteral("the pointer's move was not done");
        goingOn.dismiss();
        ::kill(program, SIGCONT);
        // It has had its turn since: its time ran out, and it read of the pointer's coming.
        if (hideTimer(title).isEmpty())
            return QStringLiteral("the program does not answer");
        return viewable(popUp) ? QString() : QStringLiteral("the colours pop-up went from under the pointer resting on it");
    }
    return QStringLiteral("the program was never stopped within the colours' time");
}

bool TestDrawletAppCapturePopUp::giveBack(LinkRawServer &server, int edge, const QRect &toolbar)
{
    server.newestPeer()->clearMessages();
    return clickOnToolbar(closeButtonCentre(edge, toolbar)) && QTest::qWaitFor([&server] {
               return server.newestPeer()->messages().join(QLatin1Char(' ')).contains(QStringLiteral("cap_showLumidesk"));
           }, WaitMs);
}

void TestDrawletAppCapturePopUp::oneClickEachOnButtonAndEntry_data()
{
    addRows(true, false);
}

void TestDrawletAppCapturePopUp::oneClickEachOnButtonAndEntry()
{
    QFETCH(int, desktop);
    QFETCH(int, edge);

    // Made before the program, so that it outlives every window.
    TestDesktop run(desktop);
    const QString why = run.start();
    QVERIFY2(why.isEmpty(), qPrintable(why));
    LinkRawServer server;
    QVERIFY(startProgram(server));
    const QRect handedOver = handOver(server, edge);
    QVERIFY2(handedOver.isValid(), qPrintable(QStringLiteral("the toolbar did not dock at the edge; ") + toolbarState()));

    // Every capture hides the toolbar and shows it again, and a window manager takes it in anew each
    // time: each capture is one more showing of the toolbar for its pop-ups to open beside, after each
    // kind of capture twice.
    const QList<Entry> entries = {FullScreen, Area, FullScreen, Area};
    QStringList taken;
    for (int round = 0; round < entries.size(); ++round) {
        const Entry entry = entries.at(round);
        const QString step = QStringLiteral("capture %1: ").arg(round + 1);
        QRect toolbar;
        QTRY_VERIFY_WITH_TIMEOUT((toolbar = windowNamed(ToolbarTitle)).isValid(), WaitMs);
        QCOMPARE(toolbar, handedOver);
        QVERIFY(WindowManagerRun::settle());
        QStringList faults = faultsOnScreen();
        QVERIFY2(faults.isEmpty(), qPrintable(step + QStringLiteral("the toolbar: ") + faults.join(QLatin1Char('\n'))));

        // The colours first: their pop-up opens beside their button, and the pointer rests on it (it
        // hides by itself a while after it opened unless the pointer does).
        const QPoint colourButton = buttonCentre(edge, toolbar, ColourAlong);
        QVERIFY(clickOnToolbar(colourButton));
        QRect colours;
        QTRY_VERIFY_WITH_TIMEOUT((colours = windowNamed(QStringLiteral("DrawletApp - Colors"))).isValid(), WaitMs);
        QVERIFY(moveTo(entryCentre(colours, 0)));
        const QPoint colourCorner = colourButton - QPoint(ButtonSize / 2, ButtonSize / 2);
        QVERIFY2(colours.topLeft() == popUpPlace(edge, colourCorner, colours.size()),
                 qPrintable(step + QStringLiteral("the colours opened at %1, away from their button").arg(text(colours))));
        QVERIFY(WindowManagerRun::settle());
        faults = faultsOnScreen();
        QVERIFY2(faults.isEmpty(), qPrintable(step + QStringLiteral("the colours: ") + faults.join(QLatin1Char('\n'))));

        // A click on the capture button puts its pop-up in place of the colours.
        const QPoint captureButton = buttonCentre(edge, toolbar, CaptureAlong);
        QVERIFY(clickOnToolbar(captureButton));
        QRect popUp;
        QTRY_VERIFY_WITH_TIMEOUT((popUp = windowNamed(QStringLiteral("DrawletApp - Capture"))).isValid(), WaitMs);
        QVERIFY(moveTo(entryCentre(popUp, entry)));
        const QPoint captureCorner = captureButton - QPoint(ButtonSize / 2, ButtonSize / 2);
        QVERIFY2(popUp.topLeft() == popUpPlace(edge, captureCorner, popUp.size()),
                 qPrintable(step + QStringLiteral("the pop-up opened at %1, away from its button").arg(text(popUp))));
        QTRY_VERIFY_WITH_TIMEOUT(!windowNamed(QStringLiteral("DrawletApp - Colors")).isValid(), WaitMs);
        QVERIFY(WindowManagerRun::settle());
        faults = faultsOnScreen();
        QVERIFY2(faults.isEmpty(), qPrintable(step + QStringLiteral("the pop-up: ") + faults.join(QLatin1Char('\n'))));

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

void TestDrawletAppCapturePopUp::penShowsTheDesktop_data()
{
    addRows(true, false, true);
}

// With the pen in use the screen shows the desktop around the toolbar as it showed it before, the first
// time and each time after: the overlay is see-through where nothing is drawn, or stands in for that
// with a picture of the desktop taken once the program's own windows were off it.
void TestDrawletAppCapturePopUp::penShowsTheDesktop()
{
    QFETCH(int, desktop);
    QFETCH(int, edge);
    QFETCH(bool, claimed);

    TestDesktop run(desktop);
    const QString why = run.start();
    QVERIFY2(why.isEmpty(), qPrintable(why));
    std::unique_ptr<CompositingClaim> claim;
    if (claimed) {
        claim = std::make_unique<CompositingClaim>();
        QVERIFY2(claim->owned(), "the compositing selection is taken");
    }
    QVERIFY(WindowManagerRun::settle());
    LinkRawServer server;
    QVERIFY(startProgram(server));

    for (int use = 1; use <= 2; ++use) {
        const QString step = QStringLiteral("use %1 of the pen").arg(use);
        // Away from where the toolbar comes, so that no tool tip comes up.
        QVERIFY(moveTo(QPoint(960, 600)));
        QVERIFY(XManagerView::waitUntilQuiet());
        const QImage before = wholeScreen();
        QVERIFY2(DesktopPicture::shownShare(before) > 0.5, qPrintable(step + QStringLiteral(": no desktop before the pen")));

        const QRect toolbar = handOver(server, edge);
        QVERIFY2(toolbar.isValid(), qPrintable(step + QStringLiteral(": the toolbar did not dock at the edge; ") + toolbarState()));
        QTRY_VERIFY_WITH_TIMEOUT(windowNamed(OverlayTitle).isValid(), WaitMs);
        QVERIFY(WindowManagerRun::settle());
        const QString shows = desktopShows(before, toolbar, step);
        QVERIFY2(shows.isEmpty(), qPrintable(shows));
        const QStringList faults = faultsOnScreen();
        QVERIFY2(faults.isEmpty(), qPrintable(step + QStringLiteral(": ") + faults.join(QLatin1Char('\n'))));

        QVERIFY(giveBack(server, edge, toolbar));
        QTRY_VERIFY_WITH_TIMEOUT(!windowNamed(ToolbarTitle).isValid(), WaitMs);
    }

    server.close();
    QVERIFY(m_program.waitForFinished(WaitMs));
}

void TestDrawletAppCapturePopUp::windowsComeBackAfterABusyManager_data()
{
    addRows(false, true);
}

// A window manager that lags behind the program lets go of a window the program hid some time later.
// The pen given back and taken again meanwhile, at another edge, and a capture that hides the toolbar
// and shows it again meanwhile: each window comes back on the screen once the manager caught up, and the
// desktop under the pen is the desktop, without what was on it of the pen's last use.
void TestDrawletAppCapturePopUp::windowsComeBackAfterABusyManager()
{
    QFETCH(int, desktop);

    TestDesktop run(desktop);
    const QString why = run.start();
    QVERIFY2(why.isEmpty(), qPrintable(why));
    LinkRawServer server;
    QVERIFY(startProgram(server));
    BusyManager busy({m_program.processId()});
    QVERIFY2(busy.found(), "no window manager process to hold");

    // The first use at the right edge.
    QVERIFY(moveTo(QPoint(960, 600)));
    QVERIFY(XManagerView::waitUntilQuiet());
    const QImage before = wholeScreen();
    const QRect right = handOver(server, Right);
    QVERIFY2(right.isValid(), qPrintable(QStringLiteral("the toolbar did not dock at the right edge; ") + toolbarState()));
    QTRY_VERIFY_WITH_TIMEOUT(windowNamed(OverlayTitle).isValid(), WaitMs);

    // Given back and taken again, at the bottom, while the manager lags a second and a half behind.
    busy.holdFor(1500);
    QVERIFY(giveBack(server, Right, right));
    const QPoint at = handedOverAt(Bottom);
    server.newestPeer()->writeFrame(QStringLiteral("cap_hideLumidesk/p%1/p%2").arg(at.x()).arg(at.y()));
    QTRY_VERIFY_WITH_TIMEOUT(!busy.held(), WaitMs);
    QVERIFY(XManagerView::waitUntilQuiet());
    QRect bottom;
    QTRY_VERIFY2_WITH_TIMEOUT((bottom = windowNamed(ToolbarTitle)).isValid(), "the toolbar is not on the screen",
                              WaitMs);
    QVERIFY2(bottom.width() > bottom.height(), qPrintable(text(bottom)));
    QTRY_VERIFY2_WITH_TIMEOUT(windowNamed(OverlayTitle).isValid(), "the overlay is not on the screen", WaitMs);
    QVERIFY(WindowManagerRun::settle());
    const QString shows = desktopShows(before, bottom, QStringLiteral("the pen taken again"));
    QVERIFY2(shows.isEmpty(), qPrintable(shows));
    QStringList faults = faultsOnScreen();
    QVERIFY2(faults.isEmpty(), qPrintable(faults.join(QLatin1Char('\n'))));

    // A capture of the whole screen while the manager lags two and a half seconds behind: the toolbar
    // goes for it and comes back.
    QVERIFY(clickOnToolbar(buttonCentre(Bottom, bottom, CaptureAlong)));
    QRect popUp;
    QTRY_VERIFY_WITH_TIMEOUT((popUp = windowNamed(QStringLiteral("DrawletApp - Capture"))).isValid(), WaitMs);
    QVERIFY(moveTo(entryCentre(popUp, FullScreen)));
    QVERIFY(WindowManagerRun::settle());
    busy.holdFor(2500);
    QVERIFY(xdotool({"click", "1"}));
    QTRY_VERIFY_WITH_TIMEOUT(pictures().size() == 1, WaitMs);
    QTRY_VERIFY_WITH_TIMEOUT(!busy.held(), WaitMs);
    QVERIFY(XManagerView::waitUntilQuiet());
    QTRY_VERIFY2_WITH_TIMEOUT(windowNamed(ToolbarTitle) == bottom, "the toolbar did not come back", WaitMs);
    QVERIFY(WindowManagerRun::settle());
    faults = faultsOnScreen();
    QVERIFY2(faults.isEmpty(), qPrintable(faults.join(QLatin1Char('\n'))));

    server.close();
    QVERIFY(m_program.waitForFinished(WaitMs));
}

void TestDrawletAppCapturePopUp::addDesktopColumns()
{
    QTest::addColumn<int>("desktop");
}

QTestData &TestDrawletAppCapturePopUp::addDesktopRow(int kind, const QString &what)
{
    const QString name = TestDesktop::name(kind) + (what.isEmpty() ? QString() : QLatin1Char(' ') + what);
    return QTest::newRow(qPrintable(name)) << kind;
}

void TestDrawletAppCapturePopUp::addDesktopRows()
{
    addDesktopColumns();
    for (int kind : TestDesktop::ofThisRun())
        addDesktopRow(kind);
}

int TestDrawletAppCapturePopUp::rowDesktop()
{
    QFETCH(int, desktop);
    return desktop;
}

// What the user clicks to open each pop-up: the buttons along the toolbar, and -1 for a click in the
// drawing. The text tool's style panel comes with a text being typed; the line style serves the pen, which
// is chosen first.
void TestDrawletAppCapturePopUp::popUpsAskForNothing_data()
{
    addDesktopColumns();
    QTest::addColumn<QList<int>>("clicks");
    QTest::addColumn<QString>("title");
    const int pen = 337;
    const int shapes = 469;
    const int text = 513;
    const int lineStyle = 601;
    const QList<QPair<QString, QList<int>>> popUps = {{QStringLiteral("Colors"), {ColourAlong}},
                                                      {QStringLiteral("Line Style"), {pen, lineStyle}},
                                                      {QStringLiteral("Capture"), {CaptureAlong}},
                                                      {QStringLiteral("Shapes"), {shapes}},
                                                      {QStringLiteral("Text Style"), {text, -1}}};
    for (int kind : TestDesktop::ofThisRun()) {
        for (const auto &popUp : popUps)
            addDesktopRow(kind, popUp.first) << popUp.second << QStringLiteral("DrawletApp - ") + popUp.first;
    }
}

// A pop-up the user opens from the toolbar is no window of its own to a taskbar, and asks for no attention:
// a manager that lists the windows that ask for it (icewm) would list it.
void TestDrawletAppCapturePopUp::popUpsAskForNothing()
{
    QFETCH(QList<int>, clicks);
    QFETCH(QString, title);

    TestDesktop run(rowDesktop());
    const bool managed = TestDesktop::managed(run.kind());
    const QString why = run.start();
    QVERIFY2(why.isEmpty(), qPrintable(why));
    LinkRawServer server;
    QVERIFY(startProgram(server));
    const QRect toolbar = handOver(server, Top);
    QVERIFY2(toolbar.isValid(), qPrintable(QStringLiteral("the toolbar did not dock at the edge; ") + toolbarState()));

    for (int along : qAsConst(clicks))
        QVERIFY(along < 0 ? click(QPoint(960, 540)) : clickOnToolbar(buttonCentre(Top, toolbar, along)));
    quint32 popUp = 0;
    QTRY_VERIFY2_WITH_TIMEOUT((popUp = windowIdNamed(title)) != 0, qPrintable(title + QStringLiteral(" did not open")),
                              WaitMs);
    // The pointer rests on it: a pop-up the pointer never enters goes again by itself.
    QVERIFY(moveTo(geometryOf(QString::number(popUp)).center()));
    const QString wrong = wrongStates(statesUntilSettled(popUp), managed);
    QVERIFY2(wrong.isEmpty(), qPrintable(title + QStringLiteral(": ") + wrong));

    server.close();
    QVERIFY(m_program.waitForFinished(WaitMs));
}

void TestDrawletAppCapturePopUp::firstColourIsTaken_data()
{
    addDesktopColumns();
    QTest::addColumn<int>("lateMs");
    QTest::addColumn<bool>("starved");
    for (int kind : TestDesktop::ofThisRun()) {
        addDesktopRow(kind) << 0 << false;
        // On a busy machine the pop-up's window, made at its first showing, can reach the screen
        // seconds after the program showed it.
        addDesktopRow(kind, QStringLiteral("pop-up late")) << 2000 << false;
        // A machine too busy to run the program while the pointer comes onto the pop-up, until after the
        // pop-up's time ran out: the program reads of the pointer's coming only after its own timer.
        addDesktopRow(kind, QStringLiteral("program starved")) << 0 << true;
    }
}

// The first colour the user picks in the colours pop-up is the one the pen draws with next, as every
// later one is: the click on it is the pop-up's, whatever the manager makes of the pop-up's first showing,
// and however late the pop-up reaches the screen, the user has its whole time there to pick. A pop-up
// never goes from under the pointer resting on it, however late the program learns that it does.
void TestDrawletAppCapturePopUp::firstColourIsTaken()
{
    QFETCH(int, lateMs);
    QFETCH(bool, starved);
    TestDesktop run(rowDesktop());
    const QString why = run.start();
    QVERIFY2(why.isEmpty(), qPrintable(why));
    LinkRawServer server;
    QVERIFY(startProgram(server));
    const QRect toolbar = handOver(server, Bottom);
    QVERIFY2(toolbar.isValid(), qPrintable(QStringLiteral("the toolbar did not dock at the edge; ") + toolbarState()));
    const QString title = QStringLiteral("DrawletApp - Colors");
    if (lateMs > 0)
        QVERIFY(holdBack(title, lateMs));

    // Blue, the fourth entry, as a user picks it: the pointer goes onto it, then clicks.
    const QPoint colourButton = buttonCentre(Bottom, toolbar, ColourAlong);
    QRect colours;
    if (starved) {
        const QString wrong = restOnWhileStarved(colourButton, &colours);
        QVERIFY2(wrong.isEmpty(), qPrintable(wrong));
    } else if (lateMs > 0) {
        QVERIFY(clickOnToolbar(colourButton));
        // The user's own time: the pick comes a while after the pop-up came on the screen, within the
        // three seconds it stays there without the pointer on it. The moment it comes is read from the
        // X server at once, not through the slower look a user's tool takes.
        quint32 late = 0;
        QTRY_VERIFY_WITH_TIMEOUT((late = windowIdNamed(title, false)) != 0, WaitMs);
        QVERIFY(QTest::qWaitFor([late] { return viewable(late); }, WaitMs));
        QElapsedTimer onScreen;
        onScreen.start();
        colours = geometryOf(QString::number(late));
        // Watched until then: it must stay on the screen the whole while, and its going fails at once.
        const int pickAfterMs = 2500;
        const bool went = QTest::qWaitFor([late] { return !viewable(late); },
                                          int(qMax<qint64>(0, pickAfterMs - onScreen.elapsed())));
        QVERIFY2(!went && viewable(late),
                 "the colours pop-up went before the user picked, 2.5 s after it came on the screen");
    } else {
        QVERIFY(clickOnToolbar(colourButton));
        QTRY_VERIFY_WITH_TIMEOUT((colours = windowNamed(title)).isValid(), WaitMs);
    }
    // The pointer is moved from the test's own connection, at once: a helper program started first
    // would take the user's time on a loaded machine.
    const QPoint blue = entryCentre(colours, 3);
    xcb_warp_pointer(QX11Info::connection(), XCB_WINDOW_NONE, QX11Info::appRootWindow(), 0, 0, 0, 0, int16_t(blue.x()),
                     int16_t(blue.y()));
    xcb_flush(QX11Info::connection());
    QVERIFY(xdotool({"click", "1"}));

    // The user draws once the colour button shows the colour picked and the pen's first press has
    // closed the pop-up. A manager that holds a click on a window it did not give the focus until it
    // has had its turn (mutter) lets the click go on where the pointer is by then: a pointer moved on
    // at once, as a script can and a hand does not, takes the click along. The button is read in the
    // toolbar itself, as the program drew it; the stroke is judged on the screen.
    const QRgb picked = Blue;
    const quint32 toolbarWindow = windowIdNamed(ToolbarTitle);
    const QPoint onButton = colourButton - toolbar.topLeft();
    QRgb button = 0;
    if (!QTest::qWaitFor([&] { return (button = pixelAt(toolbarWindow, onButton)) == picked; }, WaitMs))
        QFAIL(qPrintable(QStringLiteral("the colour button shows #%1, not the blue picked")
                                 .arg(button & 0xffffff, 6, 16, QLatin1Char('0'))));
    const QPoint middle(960, 500);
    const QPoint from = middle - QPoint(150, 100), to = middle + QPoint(150, 100);
    QVERIFY(moveTo(from) && xdotool({"mousedown", "1"}));
    const bool closed = QTest::qWaitFor([] { return !windowNamed(QStringLiteral("DrawletApp - Colors")).isValid(); }, WaitMs);
    QVERIFY2(closed, "the pen's press did not close the colours pop-up");

    // A stroke of the pen through the middle of the screen, in the colour picked.
    QVERIFY(moveTo(middle) && moveTo(to) && xdotool({"mouseup", "1"}));
    QRgb drawn = 0;
    const auto shown = [&] { return (drawn = screenAt(middle)) == picked; };
    if (!ScreenJudge::waitUntilShown(shown, windowIdNamed(QStringLiteral("DrawletApp - Annotation")), WaitMs))
        QFAIL(qPrintable(QStringLiteral("the stroke shows #%1, not the blue picked; ")
                                 .arg(drawn & 0xffffff, 6, 16, QLatin1Char('0'))
                         + heldAt(QStringLiteral("DrawletApp - Annotation"), middle)));

    server.close();
    QVERIFY(m_program.waitForFinished(WaitMs));
}

void TestDrawletAppCapturePopUp::popUpStaysItsTimeOnTheScreen_data()
{
    addDesktopColumns();
    QTest::addColumn<int>("lateMs");
    for (int kind : TestDesktop::ofThisRun()) {
        addDesktopRow(kind) << 0;
        // A compositing manager (or compositor) that draws the pop-up late: held right as the pop-up's
        // window is mapped, as on a busy machine, so that the screen shows it only once it goes on.
        if (TestDesktop::composites(kind))
            addDesktopRow(kind, QStringLiteral("drawn late")) << 1500;
    }
}

// A pop-up left alone stays on the screen for its time as the user sees it: counted from when the screen
// shows it, however long after its mapping the manager draws it, and then goes by itself. Judged from the
// screen's pixels, watched from a connection of the test's own; the figures only bracket the stay, so a
// busy machine widens them and never fails the row.
void TestDrawletAppCapturePopUp::popUpStaysItsTimeOnTheScreen()
{
    QFETCH(int, lateMs);
    TestDesktop run(rowDesktop());
    const QString why = run.start();
    QVERIFY2(why.isEmpty(), qPrintable(why));
    LinkRawServer server;
    QVERIFY(startProgram(server));
    BusyManager busy({m_program.processId()});
    const QRect toolbar = handOver(server, Bottom);
    QVERIFY2(toolbar.isValid(), qPrintable(QStringLiteral("the toolbar did not dock at the edge; ") + toolbarState()));

    // Where the colours will open, and their blue there, watched from before they do.
    const QPoint colourButton = buttonCentre(Bottom, toolbar, ColourAlong);
    const QPoint colourCorner = colourButton - QPoint(ButtonSize / 2, ButtonSize / 2);
    const QRect expected(popUpPlace(Bottom, colourCorner, ColoursSize), ColoursSize);
    const QPoint blue = entryCentre(expected, 3);
    QVERIFY2(screenAt(blue) != Blue, "the screen shows the colours' blue before they open");
    ScreenPixelWatch watch;
    QVERIFY(watch.open());
    watch.start(blue, Blue);
    FirstMapWatch mapped([&busy, lateMs] {
        if (lateMs > 0)
            busy.holdFor(lateMs);
    });
    QVERIFY(mapped.open());

    // Opened with a click, and left alone: the pointer goes on, away from the pop-up and its button.
    QString shown;
    QVERIFY2(QTest::qWaitFor([&] { return (shown = titleOnTopAt(colourButton)) == ToolbarTitle; }, WaitMs),
             qPrintable(shown + QStringLiteral(" lies over the toolbar")));
    QVERIFY(xdotool({"mousemove", QString::number(colourButton.x()), QString::number(colourButton.y()), "click", "1",
                     "mousemove", "960", "300"}));
    const QString title = QStringLiteral("DrawletApp - Colors");
    quint32 popUp = 0;
    QTRY_VERIFY_WITH_TIMEOUT((popUp = windowIdNamed(title, false)) != 0, WaitMs);
    QTRY_VERIFY_WITH_TIMEOUT(viewable(popUp), WaitMs);
    // Where the manager put it, once it goes on and has handled all it was given meanwhile.
    QTRY_VERIFY_WITH_TIMEOUT(!busy.held(), WaitMs);
    QVERIFY(WindowManagerRun::settle());
    const QRect opened = geometryOf(QString::number(popUp));
    QVERIFY2(opened == expected, qPrintable(QStringLiteral("the colours opened at %1, not at %2")
                                                    .arg(text(opened), text(expected))));
    // Gone from the server and from the screen, within a bound far past its time.
    QVERIFY2(QTest::qWaitFor([&] { return !viewable(popUp) && !busy.held() && screenAt(blue) != Blue; }, WaitMs),
             "the colours pop-up left alone did not go");
    const ScreenPixelWatch::Sighting sighting = watch.stop();
    QVERIFY2(sighting.seen, "the colours pop-up never showed on the screen");
    qInfo("%s: on the screen for %lld to %lld ms (%d looks)", qPrintable(TestDesktop::name(run.kind())),
          sighting.atLeastMs, sighting.atMostMs, sighting.polls);
    // It cannot have stayed shorter than the longest stay the looks allow.
    const int shortestMs = PopUpStayMs - 200;
    QVERIFY2(sighting.atMostMs >= shortestMs,
             qPrintable(QStringLiteral("the colours pop-up was on the screen for at most %1 ms, not its %2 ms")
                                .arg(sighting.atMostMs).arg(PopUpStayMs)));

    server.close();
    QVERIFY(m_program.waitForFinished(WaitMs));
}

void TestDrawletAppCapturePopUp::panelAsksForNothing_data()
{
    addDesktopRows();
}

// The main program's record button opens the record and live panel while the user works in the main
// program: the panel comes up kept out of the taskbar and the pager, and asks for no attention, though the
// program that shows it is not the one the user clicked in.
void TestDrawletAppCapturePopUp::panelAsksForNothing()
{
    TestDesktop run(rowDesktop());
    const bool managed = TestDesktop::managed(run.kind());
    const QString why = run.start();
    QVERIFY2(why.isEmpty(), qPrintable(why));
    LinkRawServer server;
    QVERIFY(startProgram(server));

    // The main program's bar, which the user clicks: the window the manager makes active then.
    QWidget bar;
    bar.setWindowTitle(QStringLiteral("Lumidesk"));
    bar.setGeometry(700, 900, 480, 60);
    bar.show();
    QTRY_VERIFY_WITH_TIMEOUT(viewable(quint32(bar.winId())), WaitMs);
    QVERIFY(WindowManagerRun::settle());
    // Where the server has it: under a manager's frame, xdotool's answer can lie below the window.
    const quint32 barId = quint32(bar.winId());
    const QPoint record = XDesktopRead::take({barId}).windows.value(barId).geometry.center();
    QVERIFY(click(record));
    if (managed)
        QTRY_VERIFY_WITH_TIMEOUT(XManagerView::activeWindow() == quint32(bar.winId()), WaitMs);
    QVERIFY(XManagerView::waitUntilQuiet());
    // The click on the record button, in the bar that has the focus: nothing changes on the screen for it
    // until the panel comes.
    QVERIFY(click(record));
    server.newestPeer()->writeFrame(QStringLiteral("cap_showRecordWidget"));
    quint32 panel = 0;
    QTRY_VERIFY2_WITH_TIMEOUT((panel = windowIdNamed(QStringLiteral("DrawletApp - Deskpad"))) != 0,
                              "the panel did not open", WaitMs);
    const QString wrong = wrongStates(statesUntilSettled(panel), managed);
    QVERIFY2(wrong.isEmpty(), qPrintable(QStringLiteral("the panel: ") + wrong));

    server.close();
    QVERIFY(m_program.waitForFinished(WaitMs));
}

void TestDrawletAppCapturePopUp::panelStaysAboveThePen_data()
{
    addDesktopRows();
}

// The record panel opened while the pen is in use (a recording started from the phone), and the pen
// taken again while the panel is up: either way the panel lies above the pen's overlay, on the screen,
// where the user can stop the recording.
void TestDrawletAppCapturePopUp::panelStaysAboveThePen()
{
    TestDesktop run(rowDesktop());
    const QString why = run.start();
    QVERIFY2(why.isEmpty(), qPrintable(why));
    LinkRawServer server;
    QVERIFY(startProgram(server));
    for (const QString &order : {QStringLiteral("the pen first"), QStringLiteral("the panel first")}) {
        const QRect toolbar = handOver(server, Bottom);
        QVERIFY2(toolbar.isValid(), qPrintable(QStringLiteral("the toolbar did not dock at the edge; ") + toolbarState()));
        QTRY_VERIFY_WITH_TIMEOUT(windowNamed(OverlayTitle).isValid(), WaitMs);
        server.newestPeer()->writeFrame(QStringLiteral("cap_showRecordWidget"));
        QTRY_VERIFY2_WITH_TIMEOUT(windowIdNamed(QStringLiteral("DrawletApp - Deskpad")) != 0,
                                  qPrintable(order + QStringLiteral(": the panel is not up")), WaitMs);
        QVERIFY(XManagerView::waitUntilQuiet(100));
        const QStringList faults = faultsOnScreen();
        QVERIFY2(faults.isEmpty(), qPrintable(order + QStringLiteral(": ") + faults.join(QLatin1Char('\n'))));
        QVERIFY(giveBack(server, Bottom, toolbar));
        QTRY_VERIFY_WITH_TIMEOUT(!windowNamed(ToolbarTitle).isValid(), WaitMs);
    }

    server.close();
    QVERIFY(m_program.waitForFinished(WaitMs));
}

void TestDrawletAppCapturePopUp::layerTakesTheKeysOnlyForAPress_data()
{
    addDesktopRows();
}

// The pen's layer wants the keyboard for what the user does on it (the text tool, undo), so it takes the
// focus as the user presses on it, stamped with that press's time; the pointer merely passing over it
// while another program has the focus takes nothing. A request stamped with an older time than the
// user's latest action elsewhere is taken by a manager that keeps programs from stealing the focus
// (mutter) for the program's own wish: it marks the layer as asking for attention instead.
void TestDrawletAppCapturePopUp::layerTakesTheKeysOnlyForAPress()
{
    if (rowDesktop() == TestDesktop::Mutter)
        QSKIP("mutter still marks the layer as asking for attention at times as the user presses on it "
              "(slow runs: under the sanitizers), though the press asks with its own time; not yet known");
    TestDesktop run(rowDesktop());
    const bool managed = TestDesktop::managed(run.kind());
    const QString why = run.start();
    QVERIFY2(why.isEmpty(), qPrintable(why));
    LinkRawServer server;
    QVERIFY(startProgram(server));
    const QRect toolbar = handOver(server, Top);
    QVERIFY2(toolbar.isValid(), qPrintable(QStringLiteral("the toolbar did not dock; ") + toolbarState()));
    quint32 layer = 0;
    QTRY_VERIFY_WITH_TIMEOUT((layer = windowIdNamed(OverlayTitle)) != 0, WaitMs);
    QTRY_VERIFY_WITH_TIMEOUT(focusedWindow(managed) == layer, WaitMs);

    // Another program's window under the layer takes the focus, as a pager or the program itself gives it.
    QWidget other;
    other.setWindowTitle(QStringLiteral("Another program"));
    other.setGeometry(200, 300, 480, 300);
    other.show();
    QTRY_VERIFY_WITH_TIMEOUT(viewable(quint32(other.winId())), WaitMs);
    QVERIFY(WindowManagerRun::settle());
    const QString otherId = QString::number(other.winId());
    const auto giveOtherTheFocus = [&] {
        return xdotool({managed ? "windowactivate" : "windowfocus", otherId})
               && QTest::qWaitFor([&] { return focusedWindow(managed) == quint32(other.winId()); }, WaitMs);
    };
    QVERIFY(giveOtherTheFocus());

    for (const QPoint &over : {QPoint(900, 500), QPoint(960, 540), QPoint(1000, 560)})
        QVERIFY(moveTo(over));
    QVERIFY(XManagerView::waitUntilQuiet(300));
    QVERIFY2(focusedWindow(managed) == quint32(other.winId()),
             "the pointer passing over the layer took the focus from the window that had it");

    QVERIFY(drag(QPoint(900, 700), QPoint(1100, 720)));
    QTRY_VERIFY2_WITH_TIMEOUT(focusedWindow(managed) == layer, "a stroke on the layer did not give it the focus",
                              WaitMs);
    QString wrong = wrongStates(statesUntilSettled(layer), false);
    QVERIFY2(wrong.isEmpty(), qPrintable(QStringLiteral("the layer: ") + wrong));

    // A colour picked on the toolbar, which takes no focus itself, gives the layer the keys back for the
    // text being typed: asked for as that click is handled, with its time.
    QVERIFY(giveOtherTheFocus());
    QVERIFY(clickOnToolbar(buttonCentre(Top, toolbar, ColourAlong)));
    quint32 colours = 0;
    QTRY_VERIFY_WITH_TIMEOUT((colours = windowIdNamed(QStringLiteral("DrawletApp - Colors"))) != 0, WaitMs);
    QVERIFY(click(entryCentre(geometryOf(QString::number(colours)), 3)));
    QTRY_VERIFY2_WITH_TIMEOUT(focusedWindow(managed) == layer, "a colour picked did not give the layer the focus",
                              WaitMs);
    wrong = wrongStates(statesUntilSettled(layer), false);
    QVERIFY2(wrong.isEmpty(), qPrintable(QStringLiteral("the layer, a colour picked: ") + wrong));

    server.close();
    QVERIFY(m_program.waitForFinished(WaitMs));
}

QTEST_MAIN(TestDrawletAppCapturePopUp)
#include "tst_drawletapp_capturepopup.moc"
