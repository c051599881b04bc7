#pragma once

// What the stacking test checks after each step of the user's, and the reads of the bar it needs.

#include "toolbarfixture.h"

#include "camerasettings/camerasettingdialog.h"
#include "camerawindow/cameramainwidget.h"
#include "camerawindow/capturemodemenu.h"
#include "camerawindow/keystonewidget.h"
#include "camerawindowjudged.h"
#include "dialogs/livestreamsettingdialog.h"
#include "dialogs/othersettingdialog.h"
#include "dialogs/swupdatedialog.h"
#include "drawletrun.h"
#include "toolbar/pipwidget.h"
#include "toolbar/stackingpolicy.h"
#include "x11/x11windowwatch.h"
#include "windowmanagerrun.h"
#include "xdesktopread.h"
#include "xmanagerview.h"

#include <algorithm>

inline QList<CameraMainWidget *> cameraWindowsOf(const Lumidesk &bar)
{
    QList<CameraMainWidget *> windows;
    for (CameraMainWidget *window : {bar.firstCameraWindow(), bar.secondCameraWindow()}) {
        if (window && window->isVisible())
            windows.append(window);
    }
    return windows;
}

// The pop-ups the bar keeps above the camera windows, those shown.
inline QList<const QWidget *> shownPopups(const Lumidesk &bar)
{
    QList<const QWidget *> shown;
    for (const QWidget *popup : {static_cast<const QWidget *>(bar.layoutChooser()),
                                 static_cast<const QWidget *>(bar.notification()),
                                 static_cast<const QWidget *>(bar.settingDialog()),
                                 static_cast<const QWidget *>(bar.liveSettingDialog()),
                                 static_cast<const QWidget *>(bar.updateDialog())}) {
        if (popup && popup->isVisible())
            shown.append(popup);
    }
    return shown;
}

inline quint32 idOf(const QWidget *widget)
{
    return XManagerView::windowOf(widget);
}

// What must hold on the screen whatever step the user took, read once the desktop has come to rest:
// the order of the windows as the X server stacks them (what the user sees) and as the window manager
// lists them (what pagers and task switchers show), which windows the manager lists and with which
// states, and how hard the program had to work for it.
class StepCheck
{
public:
    // Corrections the stacking policy may make for one step of the user on each desktop, as measured:
    // one puts back what a click or a newly shown window left wrong. xfwm4 says it takes no restack
    // request, so its windows are raised as the user's from the first correction on (it keeps the two
    // of the days when the request was tried first); metacity and kwin_x11 now and then leave a
    // request undone, and mutter is given as much.
    static int correctionsPerStep(int server)
    {
        return server == TestDesktop::Bare || server == TestDesktop::Openbox || server == TestDesktop::Icewm ? 1 : 2;
    }
    // For a click of the user's: on a bare server the program's windows raise themselves no higher
    // than the order allows, and nothing else moves them, so nothing is left to correct. (A step of the
    // program's may still change the order it keeps: a maximised camera window is the large one.)
    static int correctionsPerClick(int server) { return server == TestDesktop::Bare ? 0 : correctionsPerStep(server); }
    // For a dialog of a camera window opened while the pen is in use: kwin_x11 places the new window,
    // then activates it and raises it with its camera window, and on a busy machine either may come
    // after a correction, besides the request it refuses for DrawletApp's windows while a window of ours
    // is active (after which the policy lowers ours instead). As many as the policy tries before giving
    // up, which a fight would reach.
    static int correctionsPerOpening(int server)
    {
        return server == TestDesktop::Kwin ? StackingPolicy::MaxTries : correctionsPerStep(server);
    }
    // How often in one row the policy may fall back from asking for a restack to raising as the
    // user's: never where the manager takes the requests (or none runs), once where it may not.
    static int fallBacksPerRow(int server) { return correctionsPerStep(server) - 1; }

    // Checks of one step beyond what always holds, made on the same read; each string a fault.
    using Extra = std::function<QStringList(const XDesktopRead &)>;

    StepCheck(Lumidesk &bar, int server)
        : m_bar(bar)
        , m_server(server)
        , m_cameras(platform::SimulatedCameras::instance()->cameras())
        , m_corrections(bar.stackingPolicy()->corrections())
        , m_fallBacks(bar.stackingPolicy()->fallBacks())
        , m_fallBacksAtStart(m_fallBacks)
    {
    }

    // A manager's mark on a window of that title that is known and still open: said, not counted.
    void allowOpenAttention(const QString &title) { m_openAttention << title; }

    // DrawletApp, from when it runs.
    void setDrawlet(Drawlet *drawlet) { m_drawlet = drawlet; }
    // Whether the pen's layer is DrawletApp's whiteboard, from now on: the board lies over every window
    // of Lumidesk's, and the user sees none of them but the board where they lie, white but where the
    // test drew on it.
    void setWhiteboard(bool up)
    {
        m_whiteboard = up;
        m_drawnOnBoard = QRegion();
    }
    // Where the test drew on the whiteboard, on the screen (the board covers it whole).
    void drewOnBoard(const QRegion &area) { m_drawnOnBoard += area; }
    // The rows each capture-mode menu shown from now on must have, as the test knows them.
    void setMenuRows(const MenuRows &menus) { m_menuRows = menus; }
    // Whether the pen's layer lets the clicks through to the windows under it (mouse mode), from now on:
    // a camera window the user clicks then takes the keyboard, as it does without the pen.
    void setMouseMode(bool on) { m_mouseMode = on; }

    // Waits until nothing has changed on the screen for 100 ms, past every correction, then reads the
    // screen once and checks it. False when something does not hold: faults() says what.
    bool holdAfter(const QString &step, bool penInUse = false, const Extra &extra = Extra(), int budget = -1)
    {
        m_faults.clear();
        if (!waitUntilAtRest()) {
            m_faults << QStringLiteral("the desktop never came to rest");
            return report(step);
        }
        // A window its manager marks as asking for attention as it maps it is unmarked by its program
        // once it is on the screen. A program starved of the processor can take longer than the quiet
        // spell to see its window there: a mark is a fault only once the program had the time to answer.
        XDesktopRead read;
        const auto noneMarked = [this, &read] {
            read = XDesktopRead::take(ownWindows());
            return demandingAttention(read).isEmpty();
        };
        if (!QTest::qWaitFor(noneMarked, AnswerMs)) {
            for (quint32 window : demandingAttention(read)) {
                const QString name = nameOf(read, window);
                if (openAttention(name))
                    qInfo("known and open, after \"%s\": %s demands attention", qPrintable(step), qPrintable(name));
                else
                    m_faults << name + QStringLiteral(" demands attention");
            }
        }
        const StackingPolicy *policy = m_bar.stackingPolicy();
        const int corrections = policy->corrections() - m_corrections;
        m_corrections = policy->corrections();
        const int fallBacks = policy->fallBacks() - m_fallBacks;
        m_fallBacks = policy->fallBacks();
        m_steps << QStringLiteral("%1: %2").arg(step).arg(corrections)
                           + (fallBacks ? QStringLiteral(" (then raising)") : QString());
        if (budget < 0)
            budget = correctionsPerStep(m_server);
        if (corrections > budget)
            m_faults << QStringLiteral("%1 corrections for one step (at most %2 here)").arg(corrections).arg(budget);
        if (m_fallBacks - m_fallBacksAtStart > fallBacksPerRow(m_server))
            m_faults << QStringLiteral("the policy fell back to raising %1 times in this row (at most %2 here)")
                                .arg(m_fallBacks - m_fallBacksAtStart)
                                .arg(fallBacksPerRow(m_server));
        if (policy->gaveUp())
            m_faults << QStringLiteral("the stacking policy gave up");

        checkOrder(read, penInUse);
        checkListed(read, penInUse);
        if (read.activeWindow != 0 && !read.windows.value(read.activeWindow).viewable)
            m_faults << QStringLiteral("the active window %1 is not on the screen")
                                .arg(nameOf(read, read.activeWindow));
        // The keys go to the pen, not to a camera window under it.
        if (penInUse && !m_mouseMode && read.clientsOf(QCoreApplication::applicationPid()).contains(read.activeWindow))
            m_faults << QStringLiteral("the keyboard focus is on %1 while the pen is in use")
                                .arg(nameOf(read, read.activeWindow));
        if (extra)
            m_faults << extra(read);
        // What the user must see of the programs' windows is what the screen shows.
        for (const QString &fault : ScreenJudge::faults(judged(read, penInUse)))
            m_faults << QStringLiteral("on the screen: ") + fault;

        if (!m_faults.isEmpty()) {
            m_faults << QStringLiteral("server: ") + describe(read, serverOrder(read))
                     << QStringLiteral("manager: ") + describe(read, read.clientStacking);
            for (quint32 window : read.clients) {
                if (isOfThePrograms(read, window))
                    m_faults << nameOf(read, window) + QStringLiteral(": ")
                                        + read.windows.value(window).states.join(QLatin1Char(' '));
            }
        }
        return report(step);
    }

    // The windows of Lumidesk the user must see from now on, besides DrawletApp's while the pen is in use:
    // each is judged on the screen whatever the program believes of it. Other windows of the program on
    // the screen are judged too.
    void mustSee(const QList<const QWidget *> &windows) { m_mustSee = windows; }

    QString faults() const { return m_faults.join(QStringLiteral("\n   ")); }
    // The corrections each step took.
    QString correctionsPerStep() const { return m_steps.join(QStringLiteral(", ")); }

    QString nameOf(const XDesktopRead &read, quint32 window) const
    {
        if (window == idOf(&m_bar))
            return QStringLiteral("bar");
        const QList<QPair<QString, const QWidget *>> named = {
                {QStringLiteral("chooser"), m_bar.layoutChooser()},
                {QStringLiteral("notice"), m_bar.notification()},
                {QStringLiteral("settings"), m_bar.settingDialog()},
                {QStringLiteral("live settings"), m_bar.liveSettingDialog()},
                {QStringLiteral("update"), m_bar.updateDialog()}};
        for (const auto &each : named) {
            if (each.second && window == idOf(each.second))
                return each.first;
        }
        int order = 0;
        for (const CameraMainWidget *camera : {m_bar.firstCameraWindow(), m_bar.secondCameraWindow()}) {
            ++order;
            if (!camera)
                continue;
            const QString name = QStringLiteral("camera %1").arg(order);
            if (window == idOf(camera))
                return name;
            if (window == idOf(camera->previewWindow()))
                return name + QStringLiteral(" picture");
            if (window == idOf(camera->keyStone()))
                return name + QStringLiteral(" outline");
            for (const QWidget *dialog : camera->findChildren<QWidget *>(QString(), Qt::FindDirectChildrenOnly)) {
                if (dialog->isWindow() && window == idOf(dialog))
                    return name + QLatin1Char(' ') + QString::fromLatin1(dialog->metaObject()->className());
            }
        }
        return QStringLiteral("0x%1 \"%2\"").arg(window, 0, 16).arg(read.windows.value(window).title);
    }

    // A camera window of the bar as the judge sees it, with the picture of the camera it shows.
    ScreenJudge::Window judgedCamera(const CameraMainWidget *window) const
    {
        for (const CameraShown &camera : camerasShown()) {
            if (camera.first == window)
                return judgedCameraWindow(camera.first, camera.second);
        }
        return ScreenJudge::of(const_cast<CameraMainWidget *>(window));
    }

private:
    // How long a program may take to answer what its manager made of its window.
    static constexpr int AnswerMs = 5000;
    // How long a manager may take to put a window it took in on the screen.
    static constexpr int ShownMs = 5000;

    bool openAttention(const QString &name) const
    {
        return std::any_of(m_openAttention.cbegin(), m_openAttention.cend(), [&name](const QString &title) {
            return name.endsWith(QLatin1Char('"') + title + QLatin1Char('"'));
        });
    }

    static QList<quint32> demandingAttention(const XDesktopRead &read)
    {
        QList<quint32> windows;
        for (quint32 window : read.clients) {
            if (read.windows.value(window).states.contains(QStringLiteral("_NET_WM_STATE_DEMANDS_ATTENTION")))
                windows << window;
        }
        return windows;
    }

    // The windows judged on the screen: those named, every other of the programs the screen shows, and
    // which windows of ours are meant to lie over which (the pen's overlay over everything of
    // Lumidesk's, seen through, a maximised camera window over the other).
    QList<ScreenJudge::Window> judged(const XDesktopRead &read, bool penInUse) const
    {
        const QList<CameraShown> shown = camerasShown();
        QList<ScreenJudge::Window> windows = judgedOwnWindows(shown, m_menuRows);
        for (const QWidget *named : m_mustSee) {
            const bool listed = std::any_of(windows.cbegin(), windows.cend(), [named](const ScreenJudge::Window &each) {
                return each.id == idOf(named);
            });
            if (listed)
                continue;
            ScreenJudge::Window window = ScreenJudge::of(const_cast<QWidget *>(named));
            for (const CameraShown &camera : shown) {
                if (camera.first == named)
                    window = judgedCameraWindow(camera.first, camera.second);
            }
            windows += withDialogPlates({window}, m_menuRows);
        }
        const quint32 overlay = penInUse && m_drawlet ? m_drawlet->annotationWindow(read) : 0;
        QList<quint32> ours;
        for (ScreenJudge::Window &window : windows) {
            ours << window.id;
            // The whiteboard hides them, or the overlay shows them through.
            if (overlay && m_whiteboard)
                window.meantUnder << overlay;
            else if (overlay)
                window.seenThrough << overlay;
            for (const CameraMainWidget *camera : cameraWindowsOf(m_bar)) {
                if (camera->isMaximizedState() && window.id != idOf(camera))
                    window.meantUnder << idOf(camera);
            }
        }
        QList<ScreenJudge::Window> drawlet = m_drawlet ? m_drawlet->shownWindows() : QList<ScreenJudge::Window>();
        // The board shows whole and white, but where its own toolbar lies and where the test drew: a
        // window of Lumidesk's over it would be seen through, showing what it shows itself where the
        // board is to be seen.
        for (ScreenJudge::Window &window : drawlet) {
            if (overlay && m_whiteboard && window.id == overlay) {
                window.seenThrough << ours;
                window.board = Qt::white;
                window.drawn = m_drawnOnBoard;
            }
        }
        // While the pen is in use the user sees DrawletApp's layer and its toolbar, whatever it says it
        // shows.
        for (const QString &title : {AnnotationTitle, ToolbarTitle}) {
            const auto named = [&title](const ScreenJudge::Window &each) { return each.name == title; };
            const bool listed = std::any_of(drawlet.cbegin(), drawlet.cend(), named);
            if (penInUse && m_drawlet && !listed) {
                ScreenJudge::Window missing;
                missing.name = title + QStringLiteral(" (DrawletApp does not show it)");
                drawlet << missing;
            }
        }
        return windows + drawlet;
    }

    // Until the screen has been quiet for 100 ms, the manager has answered a question asked after that
    // (so it has handled all that came before it, however far behind a loaded machine left it), and
    // the program has looked at the screen as it came to rest: its watch tells of a burst of changes
    // BurstMs after the first, and the policy looks on the next pass of the event loop; a correction
    // it made then is waited out in turn.
    bool waitUntilAtRest()
    {
        for (int round = 0; round < 10; ++round) {
            const int before = m_bar.stackingPolicy()->corrections();
            if (!XManagerView::waitUntilQuiet(100) || !WindowManagerRun::settle()
                || !toolbar::outlastTimer(platform::X11WindowWatch::BurstMs) || !toolbar::runQueued(m_bar)
                || !QTest::qWaitFor([this] { return !m_bar.stackingPolicy()->lookPending(); }, 15000))
                return false;
            // A loaded manager can list a window and map its frame later than its quiet spell: the
            // screen is read once the windows the program shows are on it too, or after the bound, when
            // the check says which are missing.
            static_cast<void>(QTest::qWaitFor(shownOnTheServer, ShownMs));
            if (m_bar.stackingPolicy()->corrections() == before)
                return true;
        }
        return false;
    }

    // Whether every window the program shows, but those the manager holds minimised, is on the screen.
    static bool shownOnTheServer()
    {
        const QList<quint32> own = ownWindows();
        const XDesktopRead read = XDesktopRead::take(own);
        for (quint32 window : shownTopLevels()) {
            const XDesktopRead::Window described = read.windows.value(window);
            if (!described.viewable && !described.states.contains(QStringLiteral("_NET_WM_STATE_HIDDEN")))
                return false;
        }
        return true;
    }

    bool report(const QString &step)
    {
        if (m_faults.isEmpty())
            return true;
        m_faults.prepend(QStringLiteral("after \"%1\":").arg(step));
        return false;
    }

    // Every window of the program that has an X window of its own, to read besides the listed ones:
    // the pictures and outlines among them, which must never be listed.
    static QList<quint32> ownWindows()
    {
        QList<quint32> windows;
        for (QWidget *widget : QApplication::allWidgets()) {
            if (widget->internalWinId())
                windows.append(idOf(widget));
        }
        return windows;
    }

    // The program's top-level windows the user can see: the manager must list exactly these.
    static QSet<quint32> shownTopLevels()
    {
        QSet<quint32> windows;
        for (QWidget *widget : QApplication::topLevelWidgets()) {
            const Qt::WindowType type = widget->windowType();
            if (widget->isVisible() && widget->internalWinId() && type != Qt::Popup && type != Qt::ToolTip
                && type != Qt::Desktop)
                windows.insert(idOf(widget));
        }
        return windows;
    }

    bool isOfThePrograms(const XDesktopRead &read, quint32 window) const
    {
        const qint64 pid = read.windows.value(window).pid;
        return pid == QCoreApplication::applicationPid() || (m_drawlet && pid == m_drawlet->pid());
    }

    // The windows of both programs in the server's order, bottom to top.
    QList<quint32> serverOrder(const XDesktopRead &read) const
    {
        QList<QPair<int, quint32>> levels;
        for (quint32 window : read.clients) {
            const int level = read.serverLevel(window);
            if (level >= 0)
                levels.append({level, window});
        }
        std::sort(levels.begin(), levels.end());
        QList<quint32> order;
        for (const auto &each : levels)
            order.append(each.second);
        return order;
    }

    QString describe(const XDesktopRead &read, const QList<quint32> &order) const
    {
        QStringList names;
        for (quint32 window : order) {
            if (isOfThePrograms(read, window))
                names.append(nameOf(read, window));
        }
        return names.join(QStringLiteral(" < "));
    }

    // Each of `upper` lies above each of `lower` on the screen, by `level` (-1: not on the screen).
    static bool above(const QList<quint32> &upper, const QList<quint32> &lower,
                      const std::function<int(quint32)> &level)
    {
        int highestLower = -1;
        for (quint32 window : lower)
            highestLower = std::max(highestLower, level(window));
        for (quint32 window : upper) {
            if (level(window) < 0 || level(window) <= highestLower)
                return false;
        }
        return true;
    }

    QStringList orderFaults(const XDesktopRead &read, bool penInUse, const std::function<int(quint32)> &level) const
    {
        QStringList faults;
        QList<quint32> cameras;
        QList<const CameraMainWidget *> shownCameras;
        for (CameraMainWidget *camera : cameraWindowsOf(m_bar)) {
            if (!camera->isMinimized()) {
                cameras.append(idOf(camera));
                shownCameras.append(camera);
            }
        }
        QList<quint32> popups;
        for (const QWidget *popup : shownPopups(m_bar))
            popups.append(idOf(popup));
        const quint32 bar = idOf(&m_bar);

        if (m_bar.isVisible() && !above({bar}, cameras, level))
            faults << QStringLiteral("the bar is not above the camera windows");
        if (!above(popups, cameras + QList<quint32>{bar}, level))
            faults << QStringLiteral("a pop-up of the bar is not above the bar and the camera windows");
        // In picture in picture the small window lies above the large one, in its corner, and stays the
        // small one maximised. (Two cameras side by side lie in the order the user gave them: a maximised
        // one is in front once clicked.)
        const auto area = [](const CameraMainWidget *window) {
            const QSize placed = window->isMaximizedState() ? window->restoreRect().size() : window->size();
            return qint64(placed.width()) * placed.height();
        };
        if (m_bar.layoutMode() == PipWidget::PipCamera && shownCameras.size() == 2
            && area(shownCameras.at(0)) != area(shownCameras.at(1))) {
            const bool firstSmaller = area(shownCameras.at(0)) < area(shownCameras.at(1));
            if (!above({idOf(shownCameras.at(firstSmaller ? 0 : 1))}, {idOf(shownCameras.at(firstSmaller ? 1 : 0))},
                       level))
                faults << QStringLiteral("the small camera window is not above the large one");
        }
        if (penInUse) {
            const quint32 annotation = m_drawlet ? m_drawlet->annotationWindow(read) : 0;
            QList<quint32> ours;
            for (quint32 window : read.clientsOf(QCoreApplication::applicationPid())) {
                if (read.windows.value(window).viewable)
                    ours.append(window);
            }
            if (!annotation || !above({annotation}, ours, level))
                faults << QStringLiteral("the annotation window is not above all of Lumidesk's windows");
        }
        return faults;
    }

    void checkOrder(const XDesktopRead &read, bool penInUse)
    {
        const QStringList onServer = orderFaults(read, penInUse, [&read](quint32 window) {
            return read.serverLevel(window);
        });
        for (const QString &fault : onServer)
            m_faults << fault + QStringLiteral(" on the server");
        if (!read.managed)
            return;
        const QStringList listed = orderFaults(read, penInUse, [&read](quint32 window) {
            return read.managerLevel(window);
        });
        // icewm's stacking list can stay a step behind after a click it handled itself: with the bar
        // over a camera window, a click on that window leaves the list with the bar above it while the
        // server stacks the camera window on top, and the screen shows the camera window where the bar
        // was (its pixels there are the camera's). The X server draws in its own order, so that order
        // is what the user sees: under icewm, where the two differ, the server's decides.
        if (m_server == TestDesktop::Icewm && onServer.isEmpty())
            return;
        for (const QString &fault : listed)
            m_faults << fault + QStringLiteral(" in the manager's list");
    }

    void checkListed(const XDesktopRead &read, bool penInUse)
    {
        // The manager lists the program's windows the user can see, and nothing else of it: not the
        // pictures and outlines inside the camera windows.
        const QList<quint32> listed = read.clientsOf(QCoreApplication::applicationPid());
        for (const CameraMainWidget *camera : {m_bar.firstCameraWindow(), m_bar.secondCameraWindow()}) {
            if (!camera)
                continue;
            for (const QWidget *inside : QList<const QWidget *>{camera->previewWindow(), camera->keyStone()}) {
                if (idOf(inside) && (read.clients.contains(idOf(inside)) || read.serverStack.contains(idOf(inside))))
                    m_faults << nameOf(read, idOf(inside)) + QStringLiteral(" is a window of its own");
            }
        }
        const QSet<quint32> expected = shownTopLevels();
        for (quint32 window : listed) {
            if (!expected.contains(window))
                m_faults << QStringLiteral("listed, but not a window shown: ") + nameOf(read, window);
        }
        for (quint32 window : expected) {
            if (!listed.contains(window))
                m_faults << QStringLiteral("shown, but not listed: ") + nameOf(read, window);
        }

        // DrawletApp shows nothing until the pen hands it the screen.
        if (!penInUse && m_drawlet) {
            for (quint32 window : read.clientsOf(m_drawlet->pid())) {
                const XDesktopRead::Window &each = read.windows.value(window);
                if (each.viewable)
                    m_faults << QStringLiteral("DrawletApp shows %1 at %2,%3 %4x%5 while the pen is not in use")
                                        .arg(nameOf(read, window))
                                        .arg(each.geometry.x())
                                        .arg(each.geometry.y())
                                        .arg(each.geometry.width())
                                        .arg(each.geometry.height());
            }
        }

        // In the taskbar: the bar, the camera windows and the annotation window while the pen is in use.
        QSet<quint32> entries;
        if (m_bar.isVisible())
            entries.insert(idOf(&m_bar));
        for (CameraMainWidget *camera : cameraWindowsOf(m_bar))
            entries.insert(idOf(camera));
        if (penInUse && m_drawlet && m_drawlet->annotationWindow(read))
            entries.insert(m_drawlet->annotationWindow(read));
        for (quint32 window : read.clients) {
            if (!isOfThePrograms(read, window))
                continue;
            const bool entry = !read.windows.value(window).states.contains(
                    QStringLiteral("_NET_WM_STATE_SKIP_TASKBAR"));
            if (entry != entries.contains(window))
                m_faults << nameOf(read, window)
                                    + (entry ? QStringLiteral(" has a taskbar entry") : QStringLiteral(" has none"));
        }
    }

    // The bar's camera windows show the cameras in the order they were plugged.
    QList<CameraShown> camerasShown() const
    {
        QList<CameraShown> shown;
        const QList<const CameraMainWidget *> cameraWindows{m_bar.firstCameraWindow(), m_bar.secondCameraWindow()};
        for (int order = 0; order < cameraWindows.size(); ++order) {
            if (cameraWindows.at(order) && m_cameras.value(order))
                shown.append({cameraWindows.at(order), m_cameras.value(order)});
        }
        return shown;
    }

    Lumidesk &m_bar;
    int m_server;
    // The simulated cameras plugged as the check began, in the order they were plugged.
    QList<QSharedPointer<platform::SimulatedCamera>> m_cameras;
    Drawlet *m_drawlet = nullptr;
    bool m_whiteboard = false;
    QRegion m_drawnOnBoard;
    MenuRows m_menuRows;
    bool m_mouseMode = false;
    QList<const QWidget *> m_mustSee;
    int m_corrections;
    int m_fallBacks;
    int m_fallBacksAtStart;
    QStringList m_faults;
    QStringList m_steps;
    QStringList m_openAttention;
};
