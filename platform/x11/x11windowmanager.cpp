#include "x11/x11windowmanager.h"

#include "x11/x11display.h"
#include "x11/x11reply.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QSocketNotifier>
#include <QTimer>
#include <QVector>
#include <QX11Info>

#include <algorithm>
#include <cstring>

namespace platform {

namespace {

// A client message to the manager, sent to the root as the EWMH asks.
void sendToManager(xcb_connection_t *connection, xcb_window_t root, xcb_window_t window, xcb_atom_t type,
                   quint32 d0, quint32 d1 = 0, quint32 d2 = 0, quint32 d3 = 0)
{
    xcb_client_message_event_t message;
    memset(&message, 0, sizeof message);
    message.response_type = XCB_CLIENT_MESSAGE;
    message.format = 32;
    message.window = window;
    message.type = type;
    message.data.data32[0] = d0;
    message.data.data32[1] = d1;
    message.data.data32[2] = d2;
    message.data.data32[3] = d3;
    xcb_send_event(connection, 0, root, XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                   reinterpret_cast<const char *>(&message));
}

// EWMH source indications: an application, or a pager acting for the user.
const quint32 FromApplication = 1;
const quint32 ForTheUser = 2;

} // namespace

X11WindowManager *X11WindowManager::instance()
{
    static X11WindowManager *manager = [] () -> X11WindowManager * {
        if (!QCoreApplication::instance() || QGuiApplication::platformName() != QLatin1String("xcb"))
            return nullptr;
        xcb_connection_t *connection = QX11Info::connection();
        if (!connection)
            return nullptr;
        return new X11WindowManager(connection, QX11Info::appScreen(), QX11Info::appRootWindow());
    }();
    return manager;
}

X11WindowManager::X11WindowManager(xcb_connection_t *connection, int screen, xcb_window_t root)
    : QObject(QCoreApplication::instance())
    , m_connection(connection)
    , m_screen(screen)
    , m_root(root)
    , m_atoms(X11Atoms::of(connection, screen))
{
}

void X11WindowManager::watch()
{
    // A connection of its own, opened when the first one asks to hear of changes: a start that only
    // tells the manager of its windows need not wait for it.
    if (m_watchStarted)
        return;
    m_watchStarted = true;
    m_managerRunning = askManagerRunning(m_connection);
    startWatch();
}

X11WindowManager::~X11WindowManager()
{
    if (m_watch)
        xcb_disconnect(m_watch);
}

void X11WindowManager::startWatch()
{
    const QByteArray display = X11Display::guiDisplayName();
    xcb_connection_t *watch = xcb_connect(display.isEmpty() ? nullptr : display.constData(), nullptr);
    if (xcb_connection_has_error(watch)) {
        xcb_disconnect(watch);
        return;
    }
    m_watch = watch;
    // Window ids are the server's: the toolkit's root is this connection's root too.
    // Structure notifications bring the MANAGER message a window manager sends the root when it takes
    // the screen (ICCCM), substructure notifications the changes of the root's children.
    const quint32 mask = XCB_EVENT_MASK_STRUCTURE_NOTIFY | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY
                         | XCB_EVENT_MASK_PROPERTY_CHANGE;
    xcb_change_window_attributes(m_watch, m_root, XCB_CW_EVENT_MASK, &mask);
    xcb_flush(m_watch);
    m_notifier = new QSocketNotifier(xcb_get_file_descriptor(m_watch), QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, &X11WindowManager::readEvents);
}

void X11WindowManager::readEvents()
{
    bool changed = false;
    while (xcb_generic_event_t *event = xcb_poll_for_event(m_watch)) {
        const X11Reply<xcb_generic_event_t> owned(event);
        switch (event->response_type & 0x7f) {
        case XCB_CONFIGURE_NOTIFY:
        case XCB_MAP_NOTIFY:
        case XCB_UNMAP_NOTIFY:
        case XCB_CIRCULATE_NOTIFY:
        case XCB_REPARENT_NOTIFY:
        case XCB_DESTROY_NOTIFY:
            changed = true;
            break;
        case XCB_CLIENT_MESSAGE: {
            const auto *message = reinterpret_cast<const xcb_client_message_event_t *>(event);
            if (message->type == m_atoms[X11Atoms::Manager] && message->format == 32
                && message->data.data32[1] == m_atoms[X11Atoms::ScreenManager])
                changed = true;
            break;
        }
        case XCB_PROPERTY_NOTIFY: {
            const auto *property = reinterpret_cast<const xcb_property_notify_event_t *>(event);
            if (property->atom == m_atoms[X11Atoms::NetClientListStacking]
                || property->atom == m_atoms[X11Atoms::NetSupportingWmCheck])
                changed = true;
            break;
        }
        default:
            break;
        }
    }
    // A display that went away tells nothing more; the toolkit ends the program for it.
    if (xcb_connection_has_error(m_watch))
        m_notifier->setEnabled(false);
    if (changed)
        notice();
}

void X11WindowManager::notice()
{
    if (m_burstPending)
        return;
    m_burstPending = true;
    QTimer::singleShot(BurstMs, this, [this] {
        m_burstPending = false;
        // A manager starting takes every window in, and one ending lets them go: both restack.
        checkManager();
        emit stackingChanged();
        // Waiting for the answer above read what else had come meanwhile into the connection's queue,
        // where the socket's notifier never tells of it.
        readEvents();
    });
}

void X11WindowManager::checkManager()
{
    const bool running = askManagerRunning(m_watch ? m_watch : m_connection);
    if (running == m_managerRunning)
        return;
    m_managerRunning = running;
    emit managerChanged(running);
}

bool X11WindowManager::askManagerRunning(xcb_connection_t *connection) const
{
    const xcb_atom_t selection = m_atoms[X11Atoms::ScreenManager];
    if (selection == XCB_ATOM_NONE)
        return false;
    const X11Reply<xcb_get_selection_owner_reply_t> owner(
            xcb_get_selection_owner_reply(connection, xcb_get_selection_owner(connection, selection), nullptr));
    return owner && owner->owner != XCB_WINDOW_NONE;
}

void X11WindowManager::setStatesBeforeMap(xcb_window_t window, const QList<X11Atoms::Atom> &states)
{
    // A manager removes the property when it lets a window go (EWMH), so what a withdrawn window holds
    // was put there since by the program itself.
    QVector<xcb_atom_t> atoms;
    for (X11Atoms::Atom state : states) {
        if (m_atoms[state] != XCB_ATOM_NONE)
            atoms.append(m_atoms[state]);
    }
    xcb_change_property(m_connection, XCB_PROP_MODE_REPLACE, window, m_atoms[X11Atoms::NetWmState], XCB_ATOM_ATOM,
                        32, uint32_t(atoms.size()), atoms.constData());
    xcb_flush(m_connection);
}

void X11WindowManager::askForStates(xcb_window_t window, bool add, X11Atoms::Atom first, X11Atoms::Atom second)
{
    // Without a manager the message reaches nobody, which costs less than asking whether one runs.
    const xcb_atom_t secondAtom = second == X11Atoms::AtomCount ? xcb_atom_t(XCB_ATOM_NONE) : m_atoms[second];
    sendToManager(m_connection, m_root, window, m_atoms[X11Atoms::NetWmState], add ? 1 : 0, m_atoms[first],
                  secondAtom, FromApplication);
    xcb_flush(m_connection);
}

void X11WindowManager::restackAbove(xcb_window_t window, xcb_window_t sibling)
{
    if (!managerRunning()) {
        // The program's own windows are the root's children then: the server restacks them at once.
        if (sibling != XCB_WINDOW_NONE) {
            const quint32 values[] = {sibling, XCB_STACK_MODE_ABOVE};
            xcb_configure_window(m_connection, window, XCB_CONFIG_WINDOW_SIBLING | XCB_CONFIG_WINDOW_STACK_MODE,
                                 values);
        } else {
            const quint32 values[] = {XCB_STACK_MODE_ABOVE};
            xcb_configure_window(m_connection, window, XCB_CONFIG_WINDOW_STACK_MODE, values);
        }
    } else {
        sendToManager(m_connection, m_root, window, m_atoms[X11Atoms::NetRestackWindow], ForTheUser, sibling,
                      XCB_STACK_MODE_ABOVE);
    }
    xcb_flush(m_connection);
}

void X11WindowManager::raiseAsUser(xcb_window_t window, quint32 userTime)
{
    // The toolkit keeps the user time on a window of its own beside each top-level window.
    xcb_window_t timeWindow = window;
    const X11Reply<xcb_get_property_reply_t> reply(xcb_get_property_reply(
            m_connection,
            xcb_get_property(m_connection, 0, window, m_atoms[X11Atoms::NetWmUserTimeWindow], XCB_ATOM_WINDOW, 0, 1),
            nullptr));
    if (reply && reply->format == 32 && xcb_get_property_value_length(reply.get()) == 4)
        timeWindow = *static_cast<const xcb_window_t *>(xcb_get_property_value(reply.get()));
    if (userTime != 0)
        xcb_change_property(m_connection, XCB_PROP_MODE_REPLACE, timeWindow, m_atoms[X11Atoms::NetWmUserTime],
                            XCB_ATOM_CARDINAL, 32, 1, &userTime);
    const quint32 values[] = {XCB_STACK_MODE_ABOVE};
    xcb_configure_window(m_connection, window, XCB_CONFIG_WINDOW_STACK_MODE, values);
    xcb_flush(m_connection);
}

quint32 X11WindowManager::managedState(xcb_window_t window)
{
    const xcb_atom_t wmState = m_atoms[X11Atoms::WmState];
    const X11Reply<xcb_get_property_reply_t> reply(xcb_get_property_reply(
            m_connection, xcb_get_property(m_connection, 0, window, wmState, wmState, 0, 1), nullptr));
    if (reply && xcb_get_property_value_length(reply.get()) >= 4)
        return *static_cast<const quint32 *>(xcb_get_property_value(reply.get()));
    return 0;
}

bool X11WindowManager::bypassesManager(xcb_window_t window)
{
    const X11Reply<xcb_get_window_attributes_reply_t> attributes(
            xcb_get_window_attributes_reply(m_connection, xcb_get_window_attributes(m_connection, window), nullptr));
    return attributes && attributes->override_redirect;
}

void X11WindowManager::roundTrip()
{
    free(xcb_get_input_focus_reply(m_connection, xcb_get_input_focus(m_connection), nullptr));
}

QList<int> X11WindowManager::stackLevels(const QList<xcb_window_t> &windows)
{
    QList<int> levels;
    for (int i = 0; i < windows.size(); ++i)
        levels.append(-1);
    // The requests of one step go out together, and their answers come back together: a few round
    // trips for any number of windows.
    const xcb_query_tree_cookie_t rootCookie = xcb_query_tree(m_connection, m_root);
    QVector<xcb_window_t> tops = windows.toVector();
    // Up from each window to its ancestor whose parent is the root: the window itself on a bare server,
    // the frame a manager put it in otherwise.
    QVector<bool> reached(windows.size(), false);
    for (int depth = 0; depth < 8; ++depth) {
        QVector<xcb_query_tree_cookie_t> cookies(windows.size());
        bool asked = false;
        for (int i = 0; i < windows.size(); ++i) {
            if (tops[i] != XCB_WINDOW_NONE && !reached[i]) {
                cookies[i] = xcb_query_tree(m_connection, tops[i]);
                asked = true;
            }
        }
        if (!asked)
            break;
        for (int i = 0; i < windows.size(); ++i) {
            if (tops[i] == XCB_WINDOW_NONE || reached[i])
                continue;
            const X11Reply<xcb_query_tree_reply_t> tree(xcb_query_tree_reply(m_connection, cookies[i], nullptr));
            if (!tree)
                tops[i] = XCB_WINDOW_NONE;
            else if (tree->parent == m_root)
                reached[i] = true;
            else
                tops[i] = tree->parent;
        }
    }
    QVector<xcb_get_window_attributes_cookie_t> attributeCookies(windows.size());
    for (int i = 0; i < windows.size(); ++i) {
        if (reached[i])
            attributeCookies[i] = xcb_get_window_attributes(m_connection, tops[i]);
    }
    const X11Reply<xcb_query_tree_reply_t> rootTree(xcb_query_tree_reply(m_connection, rootCookie, nullptr));
    const xcb_window_t *children = rootTree ? xcb_query_tree_children(rootTree.get()) : nullptr;
    const int count = rootTree ? xcb_query_tree_children_length(rootTree.get()) : 0;
    for (int i = 0; i < windows.size(); ++i) {
        if (!reached[i])
            continue;
        const X11Reply<xcb_get_window_attributes_reply_t> attributes(
                xcb_get_window_attributes_reply(m_connection, attributeCookies[i], nullptr));
        if (!attributes || attributes->map_state != XCB_MAP_STATE_VIEWABLE || !children)
            continue;
        const xcb_window_t *found = std::find(children, children + count, tops[i]);
        if (found != children + count)
            levels[i] = int(found - children);
    }
    return levels;
}

} // namespace platform
