#include "xstackorder.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <QThread>
#include <QWidget>
#include <QX11Info>

#include <xcb/xcb.h>

#include <csignal>
#include <sys/types.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>

namespace {

template<typename Reply>
using Owned = std::unique_ptr<Reply, decltype(&free)>;

Owned<xcb_query_tree_reply_t> tree(xcb_window_t window)
{
    xcb_connection_t *c = QX11Info::connection();
    return Owned<xcb_query_tree_reply_t>(xcb_query_tree_reply(c, xcb_query_tree(c, window), nullptr), &free);
}

bool mapped(xcb_window_t window)
{
    xcb_connection_t *c = QX11Info::connection();
    const Owned<xcb_get_window_attributes_reply_t> attributes(
            xcb_get_window_attributes_reply(c, xcb_get_window_attributes(c, window), nullptr), &free);
    return attributes && attributes->map_state == XCB_MAP_STATE_VIEWABLE;
}

// Whether the manager keeps the window as an icon (ICCCM's WM_STATE): a compositing manager (mutter)
// leaves a minimised window mapped and only stops drawing it.
bool iconic(xcb_window_t window)
{
    xcb_connection_t *c = QX11Info::connection();
    const xcb_atom_t wmState = XManagerView::atom("WM_STATE");
    const Owned<xcb_get_property_reply_t> reply(
            xcb_get_property_reply(c, xcb_get_property(c, 0, window, wmState, wmState, 0, 1), nullptr), &free);
    return reply && xcb_get_property_value_length(reply.get()) >= 4
           && *static_cast<const quint32 *>(xcb_get_property_value(reply.get())) == 3;
}

} // namespace

QList<quint32> XStackOrder::rootStack()
{
    QList<quint32> stack;
    const auto reply = tree(QX11Info::appRootWindow());
    if (!reply)
        return stack;
    const xcb_window_t *children = xcb_query_tree_children(reply.get());
    for (int i = 0; i < xcb_query_tree_children_length(reply.get()); ++i)
        stack.append(children[i]);
    return stack;
}

int XStackOrder::levelOf(const QWidget *widget)
{
    if (!widget || !widget->isVisible() || !widget->internalWinId())
        return -1;
    const xcb_window_t top = XStackOrder::topOf(xcb_window_t(widget->internalWinId()));
    if (top == XCB_WINDOW_NONE || !mapped(top) || iconic(xcb_window_t(widget->internalWinId())))
        return -1;
    return rootStack().indexOf(top);
}

bool XStackOrder::above(const QList<const QWidget *> &upper, const QList<const QWidget *> &lower)
{
    int highestLower = -1;
    for (const QWidget *widget : lower)
        highestLower = std::max(highestLower, levelOf(widget));
    for (const QWidget *widget : upper) {
        const int level = levelOf(widget);
        if (level < 0 || level <= highestLower)
            return false;
    }
    return true;
}

QString XStackOrder::describe(const QList<QPair<QString, const QWidget *>> &widgets)
{
    QList<QPair<int, QString>> levels;
    for (const auto &each : widgets)
        levels.append({levelOf(each.second), each.first});
    std::sort(levels.begin(), levels.end());
    QStringList names;
    for (const auto &each : levels)
        names.append(QStringLiteral("%1 (%2)").arg(each.second).arg(each.first));
    return names.join(QStringLiteral(" < "));
}

quint32 XStackOrder::topAt(const QPoint &point)
{
    xcb_connection_t *c = QX11Info::connection();
    const xcb_window_t root = QX11Info::appRootWindow();
    const Owned<xcb_translate_coordinates_reply_t> reply(
            xcb_translate_coordinates_reply(
                    c, xcb_translate_coordinates(c, root, root, int16_t(point.x()), int16_t(point.y())), nullptr),
            &free);
    return reply ? reply->child : quint32(XCB_WINDOW_NONE);
}

namespace {

QList<quint32> windowList(xcb_window_t window, const char *property)
{
    xcb_connection_t *c = QX11Info::connection();
    QList<quint32> windows;
    const Owned<xcb_get_property_reply_t> reply(
            xcb_get_property_reply(c, xcb_get_property(c, 0, window, XManagerView::atom(property), XCB_ATOM_ANY, 0, 4096),
                                   nullptr),
            &free);
    if (!reply || reply->format != 32)
        return windows;
    const auto *values = static_cast<const quint32 *>(xcb_get_property_value(reply.get()));
    for (int i = 0; i < xcb_get_property_value_length(reply.get()) / 4; ++i)
        windows.append(values[i]);
    return windows;
}

} // namespace

quint32 XStackOrder::topOf(quint32 window)
{
    const xcb_window_t root = QX11Info::appRootWindow();
    while (window != XCB_WINDOW_NONE) {
        const auto reply = tree(window);
        if (!reply)
            return XCB_WINDOW_NONE;
        if (reply->parent == root)
            return window;
        window = reply->parent;
    }
    return XCB_WINDOW_NONE;
}

QList<quint32> XManagerView::clientStacking()
{
    return windowList(QX11Info::appRootWindow(), "_NET_CLIENT_LIST_STACKING");
}

QList<quint32> XManagerView::clients()
{
    return windowList(QX11Info::appRootWindow(), "_NET_CLIENT_LIST");
}

quint32 XManagerView::activeWindow()
{
    const QList<quint32> active = windowList(QX11Info::appRootWindow(), "_NET_ACTIVE_WINDOW");
    return active.isEmpty() ? 0 : active.first();
}

QStringList XManagerView::states(quint32 window)
{
    QStringList names;
    for (quint32 atom : windowList(window, "_NET_WM_STATE"))
        names.append(XManagerView::atomName(atom));
    return names;
}

quint32 XManagerView::windowOf(const QWidget *widget)
{
    return widget ? quint32(widget->internalWinId()) : 0;
}

bool XManagerView::waitUntilQuiet(int quietMs, int timeoutMs)
{
    // A connection of its own, so that the events it asks for never reach the program under test.
    xcb_connection_t *watch = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(watch)) {
        xcb_disconnect(watch);
        return false;
    }
    const uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY | XCB_EVENT_MASK_PROPERTY_CHANGE;
    xcb_change_window_attributes(watch, QX11Info::appRootWindow(), XCB_CW_EVENT_MASK, &mask);
    free(xcb_get_input_focus_reply(watch, xcb_get_input_focus(watch), nullptr));
    QDeadlineTimer deadline(timeoutMs);
    QDeadlineTimer quiet(quietMs);
    bool calm = false;
    while (!deadline.hasExpired()) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        bool changed = false;
        while (xcb_generic_event_t *event = xcb_poll_for_event(watch)) {
            changed = true;
            free(event);
        }
        if (changed)
            quiet.setRemainingTime(quietMs);
        else if (quiet.hasExpired()) {
            calm = true;
            break;
        }
        QThread::msleep(5);
    }
    xcb_disconnect(watch);
    return calm;
}

namespace {

QByteArray propertyBytes(xcb_window_t window, const char *property)
{
    return XManagerView::property(window, XManagerView::atom(property));
}

XDesktopRead::Window describeWindow(xcb_window_t id)
{
    xcb_connection_t *c = QX11Info::connection();
    XDesktopRead::Window window;
    window.id = id;
    // A window a list still names may be gone: that is an answer here, not an error for the toolkit.
    xcb_generic_error_t *error = nullptr;
    const Owned<xcb_get_window_attributes_reply_t> attributes(
            xcb_get_window_attributes_reply(c, xcb_get_window_attributes(c, id), &error), &free);
    free(error);
    if (!attributes)
        return window;
    window.viewable = attributes->map_state == XCB_MAP_STATE_VIEWABLE && !iconic(id);
    window.top = XStackOrder::topOf(id);
    const QByteArray pid = propertyBytes(id, "_NET_WM_PID");
    if (pid.size() == 4)
        window.pid = *reinterpret_cast<const quint32 *>(pid.constData());
    window.title = QString::fromUtf8(propertyBytes(id, "_NET_WM_NAME"));
    window.states = XManagerView::states(id);
    const Owned<xcb_get_geometry_reply_t> geometry(xcb_get_geometry_reply(c, xcb_get_geometry(c, id), nullptr),
                                                   &free);
    const Owned<xcb_translate_coordinates_reply_t> origin(
            xcb_translate_coordinates_reply(c, xcb_translate_coordinates(c, id, QX11Info::appRootWindow(), 0, 0),
                                            nullptr),
            &free);
    if (geometry && origin)
        window.geometry = QRect(origin->dst_x, origin->dst_y, geometry->width, geometry->height);
    return window;
}

} // namespace

XDesktopRead XDesktopRead::take(const QList<quint32> &alsoRead)
{
    xcb_connection_t *c = QX11Info::connection();
    const xcb_window_t root = QX11Info::appRootWindow();
    XDesktopRead read;
    // Nobody else's requests run until the read is through.
    xcb_grab_server(c);
    read.managed = WindowManagerRun::managing();
    read.serverStack = XStackOrder::rootStack();
    if (read.managed) {
        read.clientStacking = windowList(root, "_NET_CLIENT_LIST_STACKING");
        read.clients = windowList(root, "_NET_CLIENT_LIST");
        const QList<quint32> active = windowList(root, "_NET_ACTIVE_WINDOW");
        read.activeWindow = active.isEmpty() ? 0 : active.first();
    } else {
        for (quint32 top : qAsConst(read.serverStack)) {
            const Owned<xcb_get_window_attributes_reply_t> attributes(
                    xcb_get_window_attributes_reply(c, xcb_get_window_attributes(c, top), nullptr), &free);
            if (attributes && attributes->map_state == XCB_MAP_STATE_VIEWABLE && !attributes->override_redirect)
                read.clientStacking.append(top);
        }
        read.clients = read.clientStacking;
    }
    QList<quint32> described = read.clients + alsoRead;
    if (read.activeWindow != XCB_WINDOW_NONE)
        described.append(read.activeWindow);
    for (quint32 window : qAsConst(described)) {
        if (window != XCB_WINDOW_NONE && !read.windows.contains(window))
            read.windows.insert(window, describeWindow(window));
    }
    xcb_ungrab_server(c);
    xcb_flush(c);
    return read;
}

int XDesktopRead::serverLevel(quint32 window) const
{
    const auto found = windows.constFind(window);
    if (found == windows.cend() || !found->viewable)
        return -1;
    return serverStack.indexOf(found->top);
}

int XDesktopRead::managerLevel(quint32 window) const
{
    return clientStacking.indexOf(window);
}

QList<quint32> XDesktopRead::clientsOf(qint64 pid) const
{
    QList<quint32> own;
    for (quint32 window : clients) {
        if (windows.value(window).pid == pid)
            own.append(window);
    }
    return own;
}

namespace {

// Four colours in a 64-pixel tile: orange, teal, plum and olive.
const int TileSide = 64;
const quint32 TileColours[] = {0xe08a2c, 0x2c9ea0, 0x9c5a9c, 0x8a9a3a};

} // namespace

QRgb DesktopPicture::colourAt(const QPoint &point)
{
    const int x = point.x() % TileSide;
    const int y = point.y() % TileSide;
    return 0xff000000 | TileColours[(x < TileSide / 2 ? 0 : 1) + (y < TileSide / 2 ? 0 : 2)];
}

DesktopPicture::DesktopPicture()
{
    xcb_connection_t *c = QX11Info::connection();
    const xcb_window_t root = QX11Info::appRootWindow();
    xcb_screen_t *screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
    const int side = TileSide;
    m_tile = xcb_generate_id(c);
    xcb_create_pixmap(c, screen->root_depth, m_tile, root, side, side);
    const xcb_gcontext_t gc = xcb_generate_id(c);
    xcb_create_gc(c, gc, m_tile, 0, nullptr);
    for (int i = 0; i < 4; ++i) {
        const quint32 value = TileColours[i];
        xcb_change_gc(c, gc, XCB_GC_FOREGROUND, &value);
        const xcb_rectangle_t quarter = {int16_t((i % 2) * side / 2), int16_t((i / 2) * side / 2), side / 2, side / 2};
        xcb_poly_fill_rectangle(c, m_tile, gc, 1, &quarter);
    }
    xcb_free_gc(c, gc);
    m_window = xcb_generate_id(c);
    const quint32 values[] = {m_tile};
    xcb_create_window(c, XCB_COPY_FROM_PARENT, m_window, root, 0, 0, screen->width_in_pixels, screen->height_in_pixels,
                      0, XCB_WINDOW_CLASS_INPUT_OUTPUT, XCB_COPY_FROM_PARENT, XCB_CW_BACK_PIXMAP, values);
    // A desktop window, as a file manager puts up: every manager keeps it under all others, and a
    // compositing one draws it there (kwin draws windows that bypass it above all it manages).
    const quint32 desktop = XManagerView::atom("_NET_WM_WINDOW_TYPE_DESKTOP");
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, m_window, XManagerView::atom("_NET_WM_WINDOW_TYPE"), XCB_ATOM_ATOM,
                        32, 1, &desktop);
    xcb_map_window(c, m_window);
    lower();
}

DesktopPicture::~DesktopPicture()
{
    xcb_connection_t *c = QX11Info::connection();
    xcb_destroy_window(c, m_window);
    xcb_free_pixmap(c, m_tile);
    xcb_flush(c);
}

void DesktopPicture::lower()
{
    // Without a manager nothing keeps it at the bottom but this; a manager stacks it there itself.
    xcb_connection_t *c = QX11Info::connection();
    const quint32 below[] = {XCB_STACK_MODE_BELOW};
    xcb_configure_window(c, m_window, XCB_CONFIG_WINDOW_STACK_MODE, below);
    free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));
}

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

QString WindowManagerRun::name(Manager manager)
{
    switch (manager) {
    case Openbox:
        return QStringLiteral("openbox");
    case Xfwm4:
        return QStringLiteral("xfwm4");
    case Icewm:
        return QStringLiteral("icewm");
    case Metacity:
        return QStringLiteral("metacity");
    case Mutter:
        return QStringLiteral("mutter");
    case Kwin:
        return QStringLiteral("kwin_x11");
    }
    return QString();
}

void WindowManagerRun::stop()
{
    if (m_process.state() == QProcess::NotRunning)
        return;
    // Some run under a session bus of their own: the manager is that runner's child.
    for (qint64 child : WindowManagerRun::childrenOf(m_process.processId()))
        ::kill(pid_t(child), SIGTERM);
    m_process.terminate();
    if (!m_process.waitForFinished(10000)) {
        m_process.kill();
        m_process.waitForFinished(10000);
    }
    QDeadlineTimer deadline(10000);
    while (managing() && !deadline.hasExpired())
        QThread::msleep(20);
}

bool WindowManagerRun::start(int timeoutMs)
{
    QString program;
    QStringList arguments;
    // Each with its own configuration: none of the user's, no session, no start-up programs.
    switch (m_manager) {
    case Openbox:
        program = QStandardPaths::findExecutable(QStringLiteral("openbox"));
        arguments = QStringList{QStringLiteral("--sm-disable")};
        break;
    case Xfwm4:
        // xfwm4 reads its settings over D-Bus and waits for a bus that is not there.
        program = QStandardPaths::findExecutable(QStringLiteral("dbus-run-session"));
        arguments = QStringList{QStringLiteral("--"), QStringLiteral("xfwm4"), QStringLiteral("--compositor=on"),
                     QStringLiteral("--sm-client-disable")};
        if (QStandardPaths::findExecutable(QStringLiteral("xfwm4")).isEmpty())
            program.clear();
        break;
    case Icewm:
        program = QStandardPaths::findExecutable(QStringLiteral("icewm"));
        break;
    case Metacity:
    case Mutter:
    case Kwin:
        // Each reads its settings over a session bus, and would talk to the user's session over one
        // that is shared.
        program = QStandardPaths::findExecutable(QStringLiteral("dbus-run-session"));
        arguments = QStringList{QStringLiteral("--"), name(m_manager), QStringLiteral("--replace")};
        if (m_manager == Mutter)
            arguments << QStringLiteral("--x11");
        if (QStandardPaths::findExecutable(name(m_manager)).isEmpty())
            program.clear();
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
    while (!managing() || !ewmhReady()) {
        if (deadline.hasExpired() || m_process.state() == QProcess::NotRunning)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
        QThread::msleep(20);
    }
    return true;
}

bool WindowManagerRun::ewmhReady()
{
    return !windowList(QX11Info::appRootWindow(), "_NET_SUPPORTING_WM_CHECK").isEmpty();
}

bool WindowManagerRun::managing()
{
    xcb_connection_t *c = QX11Info::connection();
    const QByteArray name = QByteArrayLiteral("WM_S") + QByteArray::number(QX11Info::appScreen());
    const Owned<xcb_intern_atom_reply_t> atom(
            xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, uint16_t(name.size()), name.constData()), nullptr), &free);
    if (!atom)
        return false;
    const Owned<xcb_get_selection_owner_reply_t> owner(
            xcb_get_selection_owner_reply(c, xcb_get_selection_owner(c, atom->atom), nullptr), &free);
    return owner && owner->owner != XCB_WINDOW_NONE;
}

bool WindowManagerRun::settle(int timeoutMs)
{
    xcb_connection_t *c = QX11Info::connection();
    free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));
    if (!managing())
        return true;
    const auto atom = [c](const char *name) {
        const Owned<xcb_intern_atom_reply_t> reply(
                xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, uint16_t(strlen(name)), name), nullptr), &free);
        return reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
    };
    const xcb_window_t root = QX11Info::appRootWindow();
    // A window of our own, never mapped: the manager answers for it without taking it in.
    const xcb_window_t window = xcb_generate_id(c);
    xcb_create_window(c, XCB_COPY_FROM_PARENT, window, root, 0, 0, 1, 1, 0, XCB_WINDOW_CLASS_INPUT_OUTPUT,
                      XCB_COPY_FROM_PARENT, 0, nullptr);
    // The question the manager answers: the frame it would give the window, where it supports that
    // (EWMH); else the targets of the screen's selection, which its owner answers (ICCCM), as kwin
    // does. Either answer lands as a property of the window.
    const xcb_atom_t request = atom("_NET_REQUEST_FRAME_EXTENTS");
    const QList<quint32> supported = windowList(root, "_NET_SUPPORTED");
    xcb_atom_t answer;
    if (supported.contains(request)) {
        answer = atom("_NET_FRAME_EXTENTS");
        xcb_client_message_event_t message;
        memset(&message, 0, sizeof message);
        message.response_type = XCB_CLIENT_MESSAGE;
        message.format = 32;
        message.window = window;
        message.type = request;
        xcb_send_event(c, 0, root, XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                       reinterpret_cast<const char *>(&message));
    } else {
        answer = atom("LUMIDESK_TEST_SETTLE");
        const QByteArray selection = QByteArrayLiteral("WM_S") + QByteArray::number(QX11Info::appScreen());
        xcb_convert_selection(c, window, atom(selection.constData()), atom("TARGETS"), answer, XCB_CURRENT_TIME);
    }
    xcb_flush(c);
    bool answered = false;
    QDeadlineTimer deadline(timeoutMs);
    while (!answered && !deadline.hasExpired()) {
        const Owned<xcb_get_property_reply_t> property(
                xcb_get_property_reply(c, xcb_get_property(c, 0, window, answer, XCB_ATOM_ANY, 0, 4), nullptr),
                &free);
        answered = property && property->type != XCB_ATOM_NONE;
        if (!answered)
            QThread::msleep(5);
    }
    xcb_destroy_window(c, window);
    xcb_flush(c);
    return answered;
}

QByteArray XManagerView::property(quint32 window, quint32 atom)
{
    xcb_connection_t *c = QX11Info::connection();
    const Owned<xcb_get_property_reply_t> reply(
            xcb_get_property_reply(c, xcb_get_property(c, 0, window, atom, XCB_ATOM_ANY, 0, 4096), nullptr), &free);
    if (!reply || reply->type == XCB_ATOM_NONE)
        return QByteArray();
    return QByteArray(static_cast<const char *>(xcb_get_property_value(reply.get())),
                      xcb_get_property_value_length(reply.get()));
}

QString XManagerView::atomName(quint32 atom)
{
    xcb_connection_t *c = QX11Info::connection();
    const Owned<xcb_get_atom_name_reply_t> reply(xcb_get_atom_name_reply(c, xcb_get_atom_name(c, atom), nullptr),
                                                 &free);
    if (!reply)
        return QString();
    return QString::fromLatin1(xcb_get_atom_name_name(reply.get()), xcb_get_atom_name_name_length(reply.get()));
}

quint32 XManagerView::atom(const char *name)
{
    xcb_connection_t *c = QX11Info::connection();
    const Owned<xcb_intern_atom_reply_t> reply(
            xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, uint16_t(strlen(name)), name), nullptr), &free);
    return reply ? reply->atom : quint32(XCB_ATOM_NONE);
}
