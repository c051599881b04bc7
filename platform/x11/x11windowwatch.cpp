#include "x11/x11windowwatch.h"

#include "x11/x11reply.h"
#include "x11/x11windowtree.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QTimer>
#include <QWindow>

#include <xcb/xinput.h>

#include <algorithm>

namespace platform {

X11WindowWatch::X11WindowWatch(xcb_connection_t *connection, xcb_window_t root, const X11Atoms &atoms,
                               QObject *parent)
    : QObject(parent)
    , m_connection(connection)
    , m_root(root)
    , m_atoms(atoms)
    , m_answers(connection, root)
    , m_stack(connection, root)
{
    QCoreApplication::instance()->installNativeEventFilter(this);
}

// The filter leaves the dispatcher as it is destroyed (QAbstractNativeEventFilter). The toolkit's
// connection outlives the application's children, the watch among them.
X11WindowWatch::~X11WindowWatch() = default;

void X11WindowWatch::start()
{
    if (m_started)
        return;
    m_started = true;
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
    readSupported();
    const xcb_query_extension_reply_t *input = xcb_get_extension_data(m_connection, &xcb_input_id);
    if (input && input->present)
        m_inputExtension = input->major_opcode;
    // Windows a manager has framed already: their frames are heard from now on too.
    for (const QWindow *window : QGuiApplication::topLevelWindows()) {
        if (window->handle() && window->isVisible())
            followFrameOf(xcb_window_t(window->winId()));
    }
}

bool X11WindowWatch::managerRunning()
{
    start();
    return m_managerOwner != XCB_WINDOW_NONE;
}

bool X11WindowWatch::supports(X11Atoms::Atom atom)
{
    start();
    return m_supported.contains(m_atoms[atom]);
}

quint32 X11WindowWatch::lastUserPress()
{
    start();
    return m_lastUserPress;
}

quint32 X11WindowWatch::managedState(xcb_window_t window)
{
    start();
    const auto known = m_managedStates.constFind(window);
    if (known != m_managedStates.cend())
        return known.value();
    const xcb_atom_t wmState = m_atoms[X11Atoms::WmState];
    const X11Reply<xcb_get_property_reply_t> reply(xcb_get_property_reply(
            m_connection, xcb_get_property(m_connection, 0, window, wmState, wmState, 0, 1), nullptr));
    const quint32 state = reply && xcb_get_property_value_length(reply.get()) >= 4
                                  ? *static_cast<const quint32 *>(xcb_get_property_value(reply.get()))
                                  : 0;
    m_managedStates.insert(window, state);
    return state;
}

QList<int> X11WindowWatch::stackLevels(const QList<xcb_window_t> &windows)
{
    start();
    const QList<int> levels = m_stack.levels(windows);
    // The frames the manager put another process's windows in are known now.
    followForeign();
    return levels;
}

QVector<X11ProcessWindows::Window> X11WindowWatch::windowsOfProcess(quint32 pid)
{
    start();
    const QVector<X11ProcessWindows::Window> found
            = pid == 0 ? QVector<X11ProcessWindows::Window>()
                       : X11ProcessWindows::of(m_connection, m_root, m_atoms, pid, managerRunning());
    QSet<xcb_window_t> windows;
    for (const X11ProcessWindows::Window &window : found)
        windows.insert(window.id);
    // Where they lay is kept no longer for those no longer asked for: none tells when they go.
    for (xcb_window_t window : qAsConst(m_foreign)) {
        if (!windows.contains(window))
            m_stack.destroyed(window);
    }
    m_foreign = windows;
    followForeign();
    return found;
}

void X11WindowWatch::followForeign()
{
    QSet<xcb_window_t> windows;
    for (xcb_window_t window : qAsConst(m_foreign))
        windows.insert(m_stack.topOf(window));
    // Each client chooses what it hears of a window for itself. A window gone meanwhile answers with an
    // error, which is no news and is dropped unread.
    const auto listen = [this](xcb_window_t window, quint32 mask) {
        const xcb_void_cookie_t cookie
                = xcb_change_window_attributes_checked(m_connection, window, XCB_CW_EVENT_MASK, &mask);
        xcb_discard_reply(m_connection, cookie.sequence);
    };
    for (xcb_window_t window : qAsConst(m_foreignFollowed)) {
        if (!windows.contains(window))
            listen(window, XCB_EVENT_MASK_NO_EVENT);
    }
    for (xcb_window_t window : windows) {
        if (!m_foreignFollowed.contains(window))
            listen(window, XCB_EVENT_MASK_STRUCTURE_NOTIFY);
    }
    if (windows != m_foreignFollowed)
        xcb_flush(m_connection);
    m_foreignFollowed = windows;
}

bool X11WindowWatch::nativeEventFilter(const QByteArray &eventType, void *message, long *result)
{
    Q_UNUSED(result)
    if (eventType != "xcb_generic_event_t")
        return false;
    const auto *event = static_cast<const xcb_generic_event_t *>(message);
    if (event->response_type == 0)
        return isWindowGoneMeanwhile(reinterpret_cast<const xcb_generic_error_t *>(event));
    if (m_started)
        handle(event);
    // The toolkit handles every event as before.
    return false;
}

bool X11WindowWatch::isWindowGoneMeanwhile(const xcb_generic_error_t *error) const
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

void X11WindowWatch::handleProperty(const xcb_property_notify_event_t *property)
{
    if (m_answers.owns(property->window)) {
        if (property->atom == m_atoms[X11Atoms::NetFrameExtents] && property->state == XCB_PROPERTY_NEW_VALUE) {
            // Taken away again, so that the window's next answer is a new value too.
            xcb_delete_property(m_connection, property->window, property->atom);
            hearAnswer(property->window);
        }
    } else if (property->window == m_root) {
        if (property->atom == m_atoms[X11Atoms::NetClientListStacking])
            notice();
        else if (property->atom == m_atoms[X11Atoms::NetSupportingWmCheck])
            followManager();
        else if (property->atom == m_atoms[X11Atoms::NetSupported])
            readSupported();
    } else if (property->atom == m_atoms[X11Atoms::WmState]) {
        // The toolkit listens to the properties of the program's own windows alone.
        m_managedStates.remove(property->window);
        emit managedStateChanged(property->window);
    }
}

void X11WindowWatch::handle(const xcb_generic_event_t *event)
{
    switch (event->response_type & 0x7f) {
    case XCB_PROPERTY_NOTIFY:
        handleProperty(reinterpret_cast<const xcb_property_notify_event_t *>(event));
        break;
    case XCB_SELECTION_NOTIFY: {
        const auto *answer = reinterpret_cast<const xcb_selection_notify_event_t *>(event);
        if (m_answers.owns(answer->requestor)) {
            if (answer->property != XCB_ATOM_NONE)
                xcb_delete_property(m_connection, answer->requestor, answer->property);
            hearAnswer(answer->requestor);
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
    case XCB_DESTROY_NOTIFY:
        hearDestroy(reinterpret_cast<const xcb_destroy_notify_event_t *>(event)->window);
        break;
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
    case XCB_REPARENT_NOTIFY:
        hearReparent(reinterpret_cast<const xcb_reparent_notify_event_t *>(event));
        break;
    // One of the program's own windows, a frame a manager put one in, or a window of another process
    // listened to, moved or was restacked (by the manager, by another client too), shown or hidden.
    case XCB_CONFIGURE_NOTIFY:
        noticeOwn(reinterpret_cast<const xcb_configure_notify_event_t *>(event)->window);
        break;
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

bool X11WindowWatch::isInputPress(const xcb_generic_event_t *event, quint32 *time, bool *button) const
{
    const auto *generic = reinterpret_cast<const xcb_ge_generic_event_t *>(event);
    if (m_inputExtension == 0 || generic->extension != m_inputExtension)
        return false;
    // A key press has the layout of a button press (XI2's device events).
    if (generic->event_type != XCB_INPUT_BUTTON_PRESS && generic->event_type != XCB_INPUT_KEY_PRESS)
        return false;
    *time = reinterpret_cast<const xcb_input_button_press_event_t *>(event)->time;
    *button = generic->event_type == XCB_INPUT_BUTTON_PRESS;
    return true;
}

void X11WindowWatch::hearAnswer(xcb_window_t window)
{
    if (const quint64 question = m_answers.answered(window))
        emit managerAnswered(question);
}

void X11WindowWatch::noticeOwn(xcb_window_t window)
{
    if (m_frames.contains(window) || m_foreignFollowed.contains(window) || isOwnTopLevel(window))
        notice();
}

void X11WindowWatch::hearReparent(const xcb_reparent_notify_event_t *reparent)
{
    if (!isOwnTopLevel(reparent->window))
        return;
    // Into a frame as a manager takes the window in, back onto the root as it lets the window go.
    if (reparent->parent == m_root)
        m_stack.reparented(reparent->window, reparent->window);
    else
        followFrameOf(reparent->window);
    notice();
}

void X11WindowWatch::hearDestroy(xcb_window_t window)
{
    m_frames.remove(window);
    m_foreign.remove(window);
    m_foreignFollowed.remove(window);
    m_managedStates.remove(window);
    m_stack.destroyed(window);
    if (window == m_managerOwner && m_managerOwner != XCB_WINDOW_NONE)
        followManager();
}

void X11WindowWatch::followFrameOf(xcb_window_t window)
{
    // The manager restacks the frame it gave the window, the root's child that holds it (kwin nests a
    // window in two): listening to the frame tells of that, and of nothing that befalls other programs'
    // windows. A frame gone meanwhile is no news.
    const xcb_window_t frame = X11WindowTree::topOf(m_connection, m_root, window);
    m_stack.reparented(window, frame);
    if (frame == XCB_WINDOW_NONE || frame == window || m_frames.contains(frame))
        return;
    const quint32 mask = XCB_EVENT_MASK_STRUCTURE_NOTIFY;
    if (xcb_generic_error_t *gone = xcb_request_check(
                m_connection, xcb_change_window_attributes_checked(m_connection, frame, XCB_CW_EVENT_MASK, &mask))) {
        free(gone);
        return;
    }
    m_frames.insert(frame);
}

bool X11WindowWatch::isOwnTopLevel(xcb_window_t window) const
{
    const QWindowList windows = QGuiApplication::topLevelWindows();
    return std::any_of(windows.cbegin(), windows.cend(), [window](const QWindow *each) {
        return each->handle() && xcb_window_t(each->winId()) == window;
    });
}

void X11WindowWatch::notice()
{
    m_stack.forget();
    if (m_burstPending)
        return;
    m_burstPending = true;
    QTimer::singleShot(BurstMs, this, [this] {
        m_burstPending = false;
        emit stackingChanged();
    });
}

void X11WindowWatch::followManager()
{
    const bool wasRunning = m_managerOwner != XCB_WINDOW_NONE;
    m_managerOwner = managerOwner();
    const bool running = m_managerOwner != XCB_WINDOW_NONE;
    readSupported();
    // A manager starting takes every window in, and one ending lets them go: both restack. One
    // replacing another does too.
    notice();
    if (running != wasRunning)
        emit managerChanged(running);
}

xcb_window_t X11WindowWatch::managerOwner()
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

bool X11WindowWatch::refuses(X11Atoms::Atom atom)
{
    start();
    return m_complies && !m_supported.contains(m_atoms[atom]);
}

void X11WindowWatch::readSupported()
{
    m_supported.clear();
    m_complies = false;
    if (m_managerOwner == XCB_WINDOW_NONE)
        return;
    // The root keeps the list a manager gone left there (icewm's stays): only a manager that says it
    // complies, by a window of its own that names itself, says what it supports (EWMH).
    const xcb_window_t check = windowIn(m_root, X11Atoms::NetSupportingWmCheck);
    if (check == XCB_WINDOW_NONE || windowIn(check, X11Atoms::NetSupportingWmCheck) != check)
        return;
    const X11Reply<xcb_get_property_reply_t> supported(xcb_get_property_reply(
            m_connection,
            xcb_get_property(m_connection, 0, m_root, m_atoms[X11Atoms::NetSupported], XCB_ATOM_ATOM, 0, 4096),
            nullptr));
    if (!supported || supported->format != 32)
        return;
    m_complies = true;
    const auto *atoms = static_cast<const xcb_atom_t *>(xcb_get_property_value(supported.get()));
    const int count = xcb_get_property_value_length(supported.get()) / 4;
    m_supported = QSet<xcb_atom_t>(atoms, atoms + count);
}

xcb_window_t X11WindowWatch::windowIn(xcb_window_t window, X11Atoms::Atom property) const
{
    // The check window of a manager gone is gone too: no fault.
    xcb_generic_error_t *error = nullptr;
    const X11Reply<xcb_get_property_reply_t> reply(xcb_get_property_reply(
            m_connection, xcb_get_property(m_connection, 0, window, m_atoms[property], XCB_ATOM_WINDOW, 0, 1), &error));
    free(error);
    if (!reply || reply->format != 32 || xcb_get_property_value_length(reply.get()) != 4)
        return XCB_WINDOW_NONE;
    return *static_cast<const xcb_window_t *>(xcb_get_property_value(reply.get()));
}

} // namespace platform
