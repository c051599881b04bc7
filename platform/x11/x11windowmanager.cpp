#include "x11/x11windowmanager.h"

#include "x11/x11display.h"
#include "x11/x11reply.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QGuiApplication>
#include <QPointer>
#include <QScopeGuard>
#include <QTimer>
#include <QVector>
#include <QWindow>
#include <QX11Info>

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include <poll.h>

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
    // Made again for an application made again: the one made for an earlier one went with it.
    static QPointer<X11WindowManager> manager;
    if (manager)
        return manager;
    if (!QCoreApplication::instance() || QGuiApplication::platformName() != QLatin1String("xcb"))
        return nullptr;
    xcb_connection_t *connection = QX11Info::connection();
    if (!connection)
        return nullptr;
    manager = new X11WindowManager(connection, QX11Info::appScreen(), QX11Info::appRootWindow());
    return manager;
}

X11WindowManager::X11WindowManager(xcb_connection_t *connection, int screen, xcb_window_t root)
    : QObject(QCoreApplication::instance())
    , m_connection(connection)
    , m_screen(screen)
    , m_root(root)
    , m_atoms(connection, screen)
{
    QCoreApplication::instance()->installNativeEventFilter(this);
}

// The filter leaves the dispatcher as it is destroyed (QAbstractNativeEventFilter), and the
// connection is the toolkit's: nothing else to let go of.
X11WindowManager::~X11WindowManager() = default;

void X11WindowManager::watch()
{
    if (m_watching)
        return;
    m_watching = true;
    // The toolkit listens to the root's properties and structure for needs of its own (the work area,
    // the tray's MANAGER message); should it not, they are added to what it asks for, which is kept.
    const X11Reply<xcb_get_window_attributes_reply_t> attributes(
            xcb_get_window_attributes_reply(m_connection, xcb_get_window_attributes(m_connection, m_root), nullptr));
    const quint32 wanted = XCB_EVENT_MASK_PROPERTY_CHANGE | XCB_EVENT_MASK_STRUCTURE_NOTIFY;
    if (attributes && (attributes->your_event_mask & wanted) != wanted) {
        const quint32 mask = attributes->your_event_mask | wanted;
        xcb_change_window_attributes(m_connection, m_root, XCB_CW_EVENT_MASK, &mask);
    }
    m_managerOwner = managerOwner();
    m_answersFrames = m_managerOwner != XCB_WINDOW_NONE && answersFrames();
    const QByteArray input("XInputExtension");
    const X11Reply<xcb_query_extension_reply_t> extension(xcb_query_extension_reply(
            m_connection, xcb_query_extension(m_connection, quint16(input.size()), input.constData()), nullptr));
    if (extension && extension->present)
        m_inputExtension = extension->major_opcode;
    // Windows a manager has framed already: their frames are heard from now on too.
    for (const QWindow *window : QGuiApplication::topLevelWindows()) {
        if (window->handle() && window->isVisible())
            followFrameOf(xcb_window_t(window->winId()));
    }
}

bool X11WindowManager::managerRunning()
{
    watch();
    return m_managerOwner != XCB_WINDOW_NONE;
}

quint32 X11WindowManager::lastUserPress()
{
    watch();
    return m_lastUserPress;
}

bool X11WindowManager::nativeEventFilter(const QByteArray &eventType, void *message, long *result)
{
    Q_UNUSED(result)
    if (eventType != "xcb_generic_event_t")
        return false;
    const auto *event = static_cast<const xcb_generic_event_t *>(message);
    if (event->response_type == 0)
        return isWindowGoneMeanwhile(reinterpret_cast<const xcb_generic_error_t *>(event));
    if (m_watching)
        handle(event);
    // The toolkit handles every event as before.
    return false;
}

bool X11WindowManager::isWindowGoneMeanwhile(const xcb_generic_error_t *error) const
{
    // The toolkit walks the window tree with reads it does not wait on: up from a window to the frame
    // a manager put it in (for the frame's margins, while the manager has not set them: as it takes a
    // window in or lets it go), and down from the root to the window under the pointer (as it hides a
    // modal window, for the window the pointer enters then). A manager destroys a frame as it lets
    // a window go, and a read that reaches the frame then is answered that there is no such window:
    // the answer the toolkit takes it for, and no fault. Windows of the program's own never go so.
    if (error->error_code != XCB_WINDOW
        || (error->major_code != XCB_QUERY_TREE && error->major_code != XCB_TRANSLATE_COORDINATES))
        return false;
    const xcb_setup_t *setup = xcb_get_setup(m_connection);
    return (error->resource_id & ~setup->resource_id_mask) != setup->resource_id_base;
}

void X11WindowManager::handle(const xcb_generic_event_t *event)
{
    switch (event->response_type & 0x7f) {
    case XCB_PROPERTY_NOTIFY: {
        const auto *property = reinterpret_cast<const xcb_property_notify_event_t *>(event);
        if (property->window == m_answers && property->atom == m_atoms[X11Atoms::NetFrameExtents]
            && property->state == XCB_PROPERTY_NEW_VALUE) {
            // Taken away again, so that the next answer is a new value too.
            xcb_delete_property(m_connection, m_answers, property->atom);
            emit managerAnswered();
        } else if (property->window == m_root) {
            if (property->atom == m_atoms[X11Atoms::NetClientListStacking])
                notice();
            else if (property->atom == m_atoms[X11Atoms::NetSupportingWmCheck])
                followManager();
            else if (property->atom == m_atoms[X11Atoms::NetSupported])
                m_answersFrames = m_managerOwner != XCB_WINDOW_NONE && answersFrames();
        }
        break;
    }
    case XCB_SELECTION_NOTIFY: {
        const auto *answer = reinterpret_cast<const xcb_selection_notify_event_t *>(event);
        if (answer->requestor == m_answers && m_answers != XCB_WINDOW_NONE) {
            if (answer->property != XCB_ATOM_NONE)
                xcb_delete_property(m_connection, m_answers, answer->property);
            emit managerAnswered();
        }
        break;
    }
    case XCB_CLIENT_MESSAGE: {
        const auto *client = reinterpret_cast<const xcb_client_message_event_t *>(event);
        if (client->window == m_root && client->type == m_atoms[X11Atoms::Manager] && client->format == 32
            && client->data.data32[1] == m_atoms[X11Atoms::ScreenManager])
            followManager();
        break;
    }
    case XCB_DESTROY_NOTIFY: {
        const xcb_window_t destroyed = reinterpret_cast<const xcb_destroy_notify_event_t *>(event)->window;
        m_frames.remove(destroyed);
        if (destroyed == m_managerOwner && m_managerOwner != XCB_WINDOW_NONE)
            followManager();
        break;
    }
    // The user clicked one of the program's windows: a manager raises what is clicked, and the order
    // the program keeps is the user's to have again.
    case XCB_BUTTON_PRESS:
        m_lastUserPress = reinterpret_cast<const xcb_button_press_event_t *>(event)->time;
        notice();
        break;
    case XCB_KEY_PRESS:
        m_lastUserPress = reinterpret_cast<const xcb_key_press_event_t *>(event)->time;
        break;
    // The toolkit takes the pointer and the keyboard through the X Input extension where the server
    // has it: the presses come as its events, not as the core ones above.
    case XCB_GE_GENERIC: {
        quint32 time = 0;
        bool button = false;
        if (isInputPress(event, &time, &button)) {
            m_lastUserPress = time;
            if (button)
                notice();
        }
        break;
    }
    case XCB_REPARENT_NOTIFY: {
        const auto *reparent = reinterpret_cast<const xcb_reparent_notify_event_t *>(event);
        if (reparent->parent != m_root && isOwnTopLevel(reparent->window))
            followFrameOf(reparent->window);
        break;
    }
    // One of the program's own windows, or a frame a manager put one in, moved or was restacked (by
    // the manager, by another client too), shown or hidden.
    case XCB_CONFIGURE_NOTIFY: {
        const xcb_window_t window = reinterpret_cast<const xcb_configure_notify_event_t *>(event)->window;
        if (m_frames.contains(window))
            notice();
        else
            noticeOwn(window);
        break;
    }
    case XCB_MAP_NOTIFY:
        noticeOwn(reinterpret_cast<const xcb_map_notify_event_t *>(event)->window);
        break;
    case XCB_UNMAP_NOTIFY:
        noticeOwn(reinterpret_cast<const xcb_unmap_notify_event_t *>(event)->window);
        break;
    default:
        break;
    }
}

bool X11WindowManager::isInputPress(const xcb_generic_event_t *event, quint32 *time, bool *button) const
{
    // XI2's device events: the extension's opcode, the event's type at byte 8, its time at byte 12.
    enum { KeyPress = 2, ButtonPress = 4 };
    const auto *generic = reinterpret_cast<const xcb_ge_generic_event_t *>(event);
    if (m_inputExtension == 0 || generic->extension != m_inputExtension
        || (generic->event_type != KeyPress && generic->event_type != ButtonPress))
        return false;
    std::memcpy(time, reinterpret_cast<const char *>(event) + 12, sizeof *time);
    *button = generic->event_type == ButtonPress;
    return true;
}

void X11WindowManager::noticeOwn(xcb_window_t window)
{
    if (isOwnTopLevel(window))
        notice();
}

void X11WindowManager::followFrameOf(xcb_window_t window)
{
    // The manager restacks the frame it gave the window, the root's child that holds it (kwin nests a
    // window in two): listening to the frame tells of that, and of nothing that befalls other programs'
    // windows. A frame gone meanwhile is no news.
    xcb_window_t frame = window;
    for (int depth = 0; depth < 8; ++depth) {
        const X11Reply<xcb_query_tree_reply_t> tree(
                xcb_query_tree_reply(m_connection, xcb_query_tree(m_connection, frame), nullptr));
        if (!tree)
            return;
        if (tree->parent == m_root)
            break;
        frame = tree->parent;
    }
    if (frame == window || m_frames.contains(frame))
        return;
    const quint32 mask = XCB_EVENT_MASK_STRUCTURE_NOTIFY;
    if (xcb_generic_error_t *gone = xcb_request_check(
                m_connection, xcb_change_window_attributes_checked(m_connection, frame, XCB_CW_EVENT_MASK, &mask))) {
        free(gone);
        return;
    }
    m_frames.insert(frame);
}

bool X11WindowManager::isOwnTopLevel(xcb_window_t window) const
{
    const QWindowList windows = QGuiApplication::topLevelWindows();
    return std::any_of(windows.cbegin(), windows.cend(), [window](const QWindow *each) {
        return each->handle() && xcb_window_t(each->winId()) == window;
    });
}

void X11WindowManager::notice()
{
    if (m_burstPending)
        return;
    m_burstPending = true;
    QTimer::singleShot(BurstMs, this, [this] {
        m_burstPending = false;
        emit stackingChanged();
    });
}

void X11WindowManager::followManager()
{
    const bool wasRunning = m_managerOwner != XCB_WINDOW_NONE;
    m_managerOwner = managerOwner();
    const bool running = m_managerOwner != XCB_WINDOW_NONE;
    m_answersFrames = running && answersFrames();
    // A manager starting takes every window in, and one ending lets them go: both restack. One
    // replacing another does too.
    notice();
    if (running != wasRunning)
        emit managerChanged(running);
}

xcb_window_t X11WindowManager::managerOwner()
{
    const xcb_atom_t selection = m_atoms[X11Atoms::ScreenManager];
    if (selection == XCB_ATOM_NONE)
        return XCB_WINDOW_NONE;
    const auto owner = [this, selection] {
        const X11Reply<xcb_get_selection_owner_reply_t> reply(xcb_get_selection_owner_reply(
                m_connection, xcb_get_selection_owner(m_connection, selection), nullptr));
        return reply ? reply->owner : xcb_window_t(XCB_WINDOW_NONE);
    };
    // The owner's window is destroyed when its manager ends (ICCCM); listening to it tells of that.
    // It may be gone before the listening starts: then the owner read after it differs, and the
    // error of the listening is no news.
    xcb_window_t current = owner();
    for (int tries = 0; tries < 3 && current != XCB_WINDOW_NONE; ++tries) {
        const quint32 mask = XCB_EVENT_MASK_STRUCTURE_NOTIFY;
        const xcb_void_cookie_t listening
                = xcb_change_window_attributes_checked(m_connection, current, XCB_CW_EVENT_MASK, &mask);
        const xcb_window_t again = owner();
        free(xcb_request_check(m_connection, listening));
        if (again == current)
            break;
        current = again;
    }
    return current;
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

void X11WindowManager::dropStateBeforeMap(xcb_window_t window, X11Atoms::Atom state)
{
    const xcb_atom_t netWmState = m_atoms[X11Atoms::NetWmState];
    const X11Reply<xcb_get_property_reply_t> reply(xcb_get_property_reply(
            m_connection, xcb_get_property(m_connection, 0, window, netWmState, XCB_ATOM_ATOM, 0, 1024), nullptr));
    if (!reply || reply->format != 32)
        return;
    const auto *atoms = static_cast<const xcb_atom_t *>(xcb_get_property_value(reply.get()));
    const QVector<xcb_atom_t> held(atoms, atoms + xcb_get_property_value_length(reply.get()) / 4);
    QVector<xcb_atom_t> kept = held;
    kept.removeAll(m_atoms[state]);
    if (kept.size() == held.size())
        return;
    xcb_change_property(m_connection, XCB_PROP_MODE_REPLACE, window, netWmState, XCB_ATOM_ATOM, 32,
                        uint32_t(kept.size()), kept.constData());
    xcb_flush(m_connection);
}

void X11WindowManager::hintStartNormal(xcb_window_t window)
{
    // ICCCM 4.1.2.4: flags, input, initial state, then five fields of icons and the group.
    enum { Flags, Input, InitialState, FieldCount = 9 };
    const quint32 stateHint = 1u << 1;
    const quint32 normalState = 1;
    quint32 hints[FieldCount] = {};
    const X11Reply<xcb_get_property_reply_t> reply(xcb_get_property_reply(
            m_connection,
            xcb_get_property(m_connection, 0, window, XCB_ATOM_WM_HINTS, XCB_ATOM_WM_HINTS, 0, FieldCount), nullptr));
    if (reply && reply->format == 32) {
        const int length = qMin<int>(xcb_get_property_value_length(reply.get()) / 4, FieldCount);
        std::copy_n(static_cast<const quint32 *>(xcb_get_property_value(reply.get())), length, hints);
    }
    hints[Flags] |= stateHint;
    hints[InitialState] = normalState;
    xcb_change_property(m_connection, XCB_PROP_MODE_REPLACE, window, XCB_ATOM_WM_HINTS, XCB_ATOM_WM_HINTS, 32,
                        FieldCount, hints);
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

bool X11WindowManager::askForAnswer()
{
    if (!managerRunning())
        return false;
    if (m_answers == XCB_WINDOW_NONE) {
        m_answers = xcb_generate_id(m_connection);
        const quint32 mask = XCB_EVENT_MASK_PROPERTY_CHANGE;
        xcb_create_window(m_connection, XCB_COPY_FROM_PARENT, m_answers, m_root, -1, -1, 1, 1, 0,
                          XCB_WINDOW_CLASS_INPUT_ONLY, XCB_COPY_FROM_PARENT, XCB_CW_EVENT_MASK, &mask);
    }
    if (m_answersFrames)
        sendToManager(m_connection, m_root, m_answers, m_atoms[X11Atoms::NetRequestFrameExtents], 0);
    else
        xcb_convert_selection(m_connection, m_answers, m_atoms[X11Atoms::ScreenManager], m_atoms[X11Atoms::Targets],
                              m_atoms[X11Atoms::ManagerAnswer], XCB_CURRENT_TIME);
    xcb_flush(m_connection);
    return true;
}

bool X11WindowManager::answersFrames()
{
    const xcb_atom_t request = m_atoms[X11Atoms::NetRequestFrameExtents];
    const X11Reply<xcb_get_property_reply_t> supported(xcb_get_property_reply(
            m_connection,
            xcb_get_property(m_connection, 0, m_root, m_atoms[X11Atoms::NetSupported], XCB_ATOM_ATOM, 0, 4096),
            nullptr));
    if (!supported || supported->format != 32)
        return false;
    const auto *atoms = static_cast<const xcb_atom_t *>(xcb_get_property_value(supported.get()));
    const int count = xcb_get_property_value_length(supported.get()) / 4;
    return std::find(atoms, atoms + count, request) != atoms + count;
}

namespace {

// The manager's WM_STATE of a window: 0 when it has none or says withdrawn.
quint32 wmStateOf(xcb_connection_t *connection, xcb_window_t window, xcb_atom_t wmState)
{
    const X11Reply<xcb_get_property_reply_t> reply(xcb_get_property_reply(
            connection, xcb_get_property(connection, 0, window, wmState, wmState, 0, 1), nullptr));
    if (reply && xcb_get_property_value_length(reply.get()) >= 4)
        return *static_cast<const quint32 *>(xcb_get_property_value(reply.get()));
    return 0;
}

} // namespace

quint32 X11WindowManager::managedState(xcb_window_t window)
{
    return wmStateOf(m_connection, window, m_atoms[X11Atoms::WmState]);
}

bool X11WindowManager::waitForManagedState(xcb_window_t window, bool managed, int timeoutMs)
{
    const xcb_atom_t wmState = m_atoms[X11Atoms::WmState];
    if ((managedState(window) != 0) == managed)
        return true;
    // The toolkit's connection hands its events to the toolkit's event loop only: the change is heard
    // on a connection of the wait's own, listening before it reads, so that no change is missed.
    const QDeadlineTimer deadline(timeoutMs);
    const QByteArray display = X11Display::guiDisplayName();
    xcb_connection_t *connection = xcb_connect(display.isEmpty() ? nullptr : display.constData(), nullptr);
    const auto closing = qScopeGuard([connection] { xcb_disconnect(connection); });
    if (xcb_connection_has_error(connection))
        return false;
    const quint32 mask = XCB_EVENT_MASK_PROPERTY_CHANGE;
    const xcb_void_cookie_t listening
            = xcb_change_window_attributes_checked(connection, window, XCB_CW_EVENT_MASK, &mask);
    bool settled = (wmStateOf(connection, window, wmState) != 0) == managed;
    if (xcb_generic_error_t *gone = xcb_request_check(connection, listening)) {
        free(gone);
        return false;
    }
    while (!settled && !deadline.hasExpired()) {
        xcb_generic_event_t *event = xcb_poll_for_event(connection);
        if (!event) {
            if (xcb_connection_has_error(connection))
                return false;
            pollfd readable = {xcb_get_file_descriptor(connection), POLLIN, 0};
            poll(&readable, 1, int(qMax<qint64>(deadline.remainingTime(), 0)));
            continue;
        }
        const X11Reply<xcb_generic_event_t> owned(event);
        if ((event->response_type & 0x7f) == XCB_PROPERTY_NOTIFY
            && reinterpret_cast<const xcb_property_notify_event_t *>(event)->atom == wmState)
            settled = (wmStateOf(connection, window, wmState) != 0) == managed;
    }
    return settled;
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
