#include "windowmanagerrun.h"

#include "xmanagerview.h"

#include "x11/x11clientmessage.h"
#include "x11/x11reply.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <QScopeGuard>
#include <QtTest>
#include <QX11Info>

#include <xcb/xcb.h>

#include <csignal>
#include <sys/types.h>

#include <cstdlib>
#include <memory>

using platform::X11Reply;

namespace {

QByteArray screenSelection()
{
    return QByteArrayLiteral("WM_S") + QByteArray::number(QX11Info::appScreen());
}

} // namespace

WindowManagerRun::~WindowManagerRun()
{
    stop();
}

QList<qint64> WindowManagerRun::childrenOf(qint64 pid)
{
    QList<qint64> children;
    const QDir proc(QStringLiteral("/proc"));
    for (const QString &entry : proc.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        bool number = false;
        const qint64 each = entry.toLongLong(&number);
        if (!number)
            continue;
        QFile stat(proc.filePath(entry + QStringLiteral("/stat")));
        if (!stat.open(QIODevice::ReadOnly))
            continue;
        const QByteArray line = stat.readAll();
        // The command name in parentheses may hold blanks: the fields after its closing one count.
        const QList<QByteArray> fields = line.mid(line.lastIndexOf(')') + 2).split(' ');
        if (fields.size() > 1 && fields.at(1).toLongLong() == pid)
            children.append(each);
    }
    return children;
}

QByteArray WindowManagerRun::commandOf(qint64 pid)
{
    QFile comm(QStringLiteral("/proc/%1/comm").arg(pid));
    return comm.open(QIODevice::ReadOnly) ? comm.readAll().trimmed() : QByteArray();
}

void WindowManagerRun::stop()
{
    end(m_compositor);
    if (m_process.state() == QProcess::NotRunning)
        return;
    // Some run under a session bus of their own: the manager is that runner's child.
    QList<QPair<qint64, QByteArray>> children;
    for (qint64 child : childrenOf(m_process.processId())) {
        children.append({child, commandOf(child)});
        ::kill(pid_t(child), SIGTERM);
    }
    end(m_process);
    if (QTest::qWaitFor([] { return !managing(); }, 10000))
        return;
    // A manager that did not end when told (xfwm4, busy on a loaded machine) outlives its runner and
    // keeps the screen from the next one: it is made to, if it is still the process it was.
    for (const auto &child : qAsConst(children)) {
        if (!child.second.isEmpty() && commandOf(child.first) == child.second)
            ::kill(pid_t(child.first), SIGKILL);
    }
    if (!QTest::qWaitFor([] { return !managing(); }, 10000))
        qWarning("The window manager still holds the screen after it was ended.");
}

void WindowManagerRun::end(QProcess &process)
{
    if (process.state() == QProcess::NotRunning)
        return;
    process.terminate();
    if (!process.waitForFinished(10000)) {
        process.kill();
        process.waitForFinished(10000);
    }
}

bool WindowManagerRun::start(int timeoutMs)
{
    // Under picom, openbox manages the windows and picom only composites them.
    const QString manager = m_desktop == TestDesktop::Picom ? QStringLiteral("openbox") : TestDesktop::name(m_desktop);
    if (!TestDesktop::managed(m_desktop) || QStandardPaths::findExecutable(manager).isEmpty())
        return false;
    QString program = QStandardPaths::findExecutable(manager);
    QStringList arguments;
    // Each with its own configuration: none of the user's, no session, no start-up programs.
    switch (m_desktop) {
    case TestDesktop::Openbox:
    case TestDesktop::Picom:
        arguments = QStringList{QStringLiteral("--sm-disable")};
        break;
    case TestDesktop::Xfwm4:
        // xfwm4 reads its settings over D-Bus and waits for a bus that is not there.
        program = QStandardPaths::findExecutable(QStringLiteral("dbus-run-session"));
        arguments = QStringList{QStringLiteral("--"), manager, QStringLiteral("--compositor=on"),
                                QStringLiteral("--sm-client-disable")};
        break;
    case TestDesktop::Metacity:
    case TestDesktop::Mutter:
    case TestDesktop::Kwin:
        // Each reads its settings over a session bus, and would talk to the user's session over one
        // that is shared.
        program = QStandardPaths::findExecutable(QStringLiteral("dbus-run-session"));
        arguments = QStringList{QStringLiteral("--"), manager, QStringLiteral("--replace")};
        if (m_desktop == TestDesktop::Mutter)
            arguments << QStringLiteral("--x11");
        break;
    default:
        break;
    }
    if (program.isEmpty())
        return false;
    m_process.setProgram(program);
    m_process.setArguments(arguments);
    // kwin_x11 is a Qt program: it must not take the platform a widget test chose for itself.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    m_process.setProcessEnvironment(environment);
    m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    m_process.start();
    if (!m_process.waitForStarted(timeoutMs))
        return false;
    QDeadlineTimer deadline(timeoutMs);
    const bool ready = QTest::qWaitFor(
            [this] { return m_process.state() == QProcess::NotRunning || (managing() && ewmhReady()); }, timeoutMs);
    if (!ready || m_process.state() == QProcess::NotRunning)
        return false;
    // Past its own start-up, it handles every window mapped from now on. What reaches a manager while
    // it starts up can be dropped (openbox drops a window's map), and one that is busy starting its
    // compositor answers late (xfwm4): asked again until it answers, each time given longer.
    for (int waitMs = 1000; !settle(qMin(waitMs, int(qMax<qint64>(deadline.remainingTime(), 1))));
         waitMs = qMin(2 * waitMs, 8000)) {
        if (deadline.hasExpired() || m_process.state() == QProcess::NotRunning)
            return false;
    }
    return m_desktop != TestDesktop::Picom || startCompositor(environment, deadline);
}

bool WindowManagerRun::startCompositor(const QProcessEnvironment &environment, const QDeadlineTimer &deadline)
{
    const QString picom = QStandardPaths::findExecutable(QStringLiteral("picom"));
    if (picom.isEmpty())
        return false;
    m_compositor.setProgram(picom);
    // None of the user's configuration, drawn with OpenGL (its other backend draws nothing on a
    // virtual server), and the whole screen redrawn each time: the virtual server's GL keeps no
    // buffer age, without which picom would warn and do so anyway.
    m_compositor.setArguments({QStringLiteral("--config"), QStringLiteral("/dev/null"), QStringLiteral("--backend"),
                               QStringLiteral("glx"), QStringLiteral("--no-use-damage")});
    m_compositor.setProcessEnvironment(environment);
    m_compositor.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    m_compositor.start();
    if (!m_compositor.waitForStarted(int(deadline.remainingTime())))
        return false;
    const QByteArray selection = QByteArrayLiteral("_NET_WM_CM_S") + QByteArray::number(QX11Info::appScreen());
    const bool owner = QTest::qWaitFor(
            [this, &selection] { return m_compositor.state() == QProcess::NotRunning || owned(selection); },
            int(qMax<qint64>(deadline.remainingTime(), 1)));
    return owner && m_compositor.state() != QProcess::NotRunning;
}

bool WindowManagerRun::ewmhReady()
{
    return !XManagerView::values(QX11Info::appRootWindow(), "_NET_SUPPORTING_WM_CHECK").isEmpty();
}

bool WindowManagerRun::managing()
{
    return owned(screenSelection());
}

bool WindowManagerRun::owned(const QByteArray &selection)
{
    xcb_connection_t *c = QX11Info::connection();
    const xcb_get_selection_owner_cookie_t cookie = xcb_get_selection_owner(c, XManagerView::atom(selection.constData()));
    const X11Reply<xcb_get_selection_owner_reply_t> owner(xcb_get_selection_owner_reply(c, cookie, nullptr));
    return owner && owner->owner != XCB_WINDOW_NONE;
}

bool WindowManagerRun::settle(int timeoutMs)
{
    xcb_connection_t *c = QX11Info::connection();
    free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));
    if (!managing())
        return true;
    // A connection of its own hears the answer, so that nothing of the program's event loop runs while
    // the test waits for it.
    xcb_connection_t *watch = xcb_connect(nullptr, nullptr);
    const auto closing = qScopeGuard([watch] { xcb_disconnect(watch); });
    if (xcb_connection_has_error(watch))
        return false;
    const xcb_window_t root = QX11Info::appRootWindow();
    // A window of our own, never mapped: the manager answers for it without taking it in.
    const xcb_window_t window = xcb_generate_id(watch);
    const uint32_t mask = XCB_EVENT_MASK_PROPERTY_CHANGE;
    xcb_create_window(watch, XCB_COPY_FROM_PARENT, window, root, 0, 0, 1, 1, 0, XCB_WINDOW_CLASS_INPUT_OUTPUT,
                      XCB_COPY_FROM_PARENT, XCB_CW_EVENT_MASK, &mask);
    // The question the manager answers: the frame it would give the window, where it supports that
    // (EWMH); else the targets of the screen's selection, which its owner answers (ICCCM), as kwin
    // does. Either answer lands as a property of the window.
    const xcb_atom_t request = XManagerView::atom("_NET_REQUEST_FRAME_EXTENTS");
    xcb_atom_t answer;
    if (XManagerView::values(root, "_NET_SUPPORTED").contains(request)) {
        answer = XManagerView::atom("_NET_FRAME_EXTENTS");
        platform::X11ClientMessage::sendToManager(watch, root, window, request, {});
    } else {
        answer = XManagerView::atom("LUMIDESK_TEST_SETTLE");
        xcb_convert_selection(watch, window, XManagerView::atom(screenSelection().constData()),
                              XManagerView::atom("TARGETS"), answer, XCB_CURRENT_TIME);
    }
    xcb_flush(watch);
    bool answered = false;
    const QDeadlineTimer deadline(timeoutMs);
    while (!answered) {
        while (xcb_generic_event_t *event = xcb_poll_for_event(watch)) {
            const auto *property = reinterpret_cast<const xcb_property_notify_event_t *>(event);
            answered |= (event->response_type & 0x7f) == XCB_PROPERTY_NOTIFY && property->window == window
                        && property->atom == answer && property->state == XCB_PROPERTY_NEW_VALUE;
            free(event);
        }
        if (!answered && !XManagerView::waitForEvents(watch, int(qMax<qint64>(deadline.remainingTime(), 0)), false))
            break;
    }
    xcb_destroy_window(watch, window);
    xcb_flush(watch);
    return answered;
}
