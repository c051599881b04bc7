/*
 * A minimal X window manager run on its own connection and thread for tests. It answers map and
 * unmap events after a set delay while keeping WM_STATE, passes configure requests through and,
 * when asked to, honours _NET_RESTACK_WINDOW after its own delay. `start` takes the root's
 * substructure redirect and the WM_Sn selection, announces itself and starts `run`; the destructor
 * stops that thread with a client message sent over Qt's connection. `keepAboveOthers` names one
 * client whose windows other windows may not be raised over.
 */
#include "tardymanager.h"

#include "x11/x11clientmessage.h"
#include "x11/x11reply.h"
#include "xmanagerview.h"

#include <QByteArray>
#include <QX11Info>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <memory>
#include <utility>
#include <vector>

using platform::X11ClientMessage;

// Only stores the delays; nothing happens until `start`.
TardyManager::TardyManager(int answerAfterMs, int restackAfterMs, bool takesRestacks)
    : m_answerAfterMs(answerAfterMs)
    , m_restackAfterMs(restackAfterMs)
    , m_takesRestacks(takesRestacks)
{
}

TardyManager::~TardyManager()
{
    // The thread is joinable only after `start` succeeded.
    if (m_thread.joinable()) {
        // With no event mask the message goes to the client that created the owner window, the
        // manager's own connection, where `run` returns on it; the flush is needed because Qt's
        // connection buffers requests.
        X11ClientMessage::send(QX11Info::connection(), m_owner, XCB_EVENT_MASK_NO_EVENT, m_owner, m_stop, {});
        xcb_flush(QX11Info::connection());
        m_thread.join();
    }
    // xcb_connect returns a connection object even when it fails, and that object still has to be
    // disconnected.
    if (m_connection)
        xcb_disconnect(m_connection);
}

bool TardyManager::start()
{
    m_connection = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(m_connection))
        return false;
    m_root = xcb_setup_roots_iterator(xcb_get_setup(m_connection)).data->root;
    // These are the id bits that vary within one client; the remaining bits identify the client.
    m_idMask = xcb_get_setup(m_connection)->resource_id_mask;
    const quint32 redirect = XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
    // Only one client can hold the root's substructure redirect, so an already running manager
    // makes this fail and `start` return false.
    if (xcb_generic_error_t *error = xcb_request_check(
                m_connection, xcb_change_window_attributes_checked(m_connection, m_root, XCB_CW_EVENT_MASK, &redirect))) {
        free(error);
        return false;
    }
    m_owner = xcb_generate_id(m_connection);
    xcb_create_window(m_connection, XCB_COPY_FROM_PARENT, m_owner, m_root, 0, 0, 1, 1, 0, XCB_WINDOW_CLASS_INPUT_ONLY,
                      XCB_COPY_FROM_PARENT, 0, nullptr);
    const QByteArray selectionName = QByteArrayLiteral("WM_S") + QByteArray::number(QX11Info::appScreen());
    const xcb_atom_t selection = XManagerView::atom(selectionName.constData());
    m_wmState = XManagerView::atom("WM_STATE");
    m_restack = XManagerView::atom("_NET_RESTACK_WINDOW");
    m_targets = XManagerView::atom("TARGETS");
    m_stop = XManagerView::atom("LUMIDESK_TEST_MANAGER_STOPS");
    xcb_set_selection_owner(m_connection, m_owner, selection, XCB_CURRENT_TIME);
    // Without restacks, the supported list names only the check atom, so _NET_RESTACK_WINDOW is
    // not offered.
    if (!m_takesRestacks)
        sayWhatIsSupported();
    // The MANAGER message on the root tells clients that the selection has a new owner.
    X11ClientMessage::send(m_connection, m_root, XCB_EVENT_MASK_STRUCTURE_NOTIFY, m_root,
                           XManagerView::atom("MANAGER"), {XCB_CURRENT_TIME, selection, m_owner, 0, 0});
    xcb_flush(m_connection);
    // The thread starts last, after every request of the setup has been flushed.
    m_thread = std::thread([this] { run(); });
    return true;
}

// Takes the first 32-bit value of WM_STATE, which is 1 after this manager mapped the window; a
// missing or shorter property gives 0.
quint32 TardyManager::stateOf(const QWidget *window)
{
    const QByteArray state = XManagerView::property(XManagerView::windowOf(window), XManagerView::atom("WM_STATE"));
    return state.size() >= 4 ? *reinterpret_cast<const quint32 *>(state.constData()) : 0;
}

void TardyManager::run()
{
    // A null event means the connection broke, which also ends the loop.
    while (xcb_generic_event_t *event = xcb_wait_for_event(m_connection)) {
        const std::unique_ptr<xcb_generic_event_t, decltype(&free)> owned(event, &free);
        const auto *message = reinterpret_cast<const xcb_client_message_event_t *>(event);
        // Masking off 0x80 lets events delivered by send_event, such as the stop message, match
        // their type.
        if ((event->response_type & 0x7f) == XCB_CLIENT_MESSAGE && message->type == m_stop)
            return;
        handle(event);
        xcb_flush(m_connection);
    }
}

void TardyManager::handle(const xcb_generic_event_t *event)
{
    switch (event->response_type & 0x7f) {
    case XCB_MAP_REQUEST: {
        const xcb_window_t window = reinterpret_cast<const xcb_map_request_event_t *>(event)->window;
        // The sleep holds up the whole loop, so every later event waits behind it.
        std::this_thread::sleep_for(std::chrono::milliseconds(m_answerAfterMs));
        // WM_STATE is set to NormalState (1) with no icon window, before the window is raised and
        // mapped.
        const quint32 normal[] = {1, XCB_WINDOW_NONE};
        xcb_change_property(m_connection, XCB_PROP_MODE_REPLACE, window, m_wmState, m_wmState, 32, 2, normal);
        const quint32 top[] = {XCB_STACK_MODE_ABOVE};
        xcb_configure_window(m_connection, window, XCB_CONFIG_WINDOW_STACK_MODE, top);
        xcb_map_window(m_connection, window);
        break;
    }
    case XCB_UNMAP_NOTIFY: {
        const auto *unmap = reinterpret_cast<const xcb_unmap_notify_event_t *>(event);
        // Only unmaps reported through the root's substructure selection are handled; the window's
        // WM_STATE is then deleted after the delay.
        if (unmap->event != m_root)
            break;
        std::this_thread::sleep_for(std::chrono::milliseconds(m_answerAfterMs));
        xcb_delete_property(m_connection, unmap->window, m_wmState);
        break;
    }
    case XCB_CONFIGURE_REQUEST:
        configure(reinterpret_cast<const xcb_configure_request_event_t *>(event));
        break;
    case XCB_SELECTION_REQUEST: {
        // ICCCM: the screen's manager answers what its selection can be converted to.
        const auto *request = reinterpret_cast<const xcb_selection_request_event_t *>(event);
        xcb_selection_notify_event_t answer = {};
        answer.response_type = XCB_SELECTION_NOTIFY;
        answer.time = request->time;
        answer.requestor = request->requestor;
        answer.selection = request->selection;
        answer.target = request->target;
        // A None property refuses the conversion; only TARGETS is answered, with a list holding
        // TARGETS alone.
        answer.property = XCB_ATOM_NONE;
        if (request->target == m_targets && request->property != XCB_ATOM_NONE) {
            xcb_change_property(m_connection, XCB_PROP_MODE_REPLACE, request->requestor, request->property,
                                XCB_ATOM_ATOM, 32, 1, &m_targets);
            answer.property = request->property;
        }
        xcb_send_event(m_connection, 0, request->requestor, XCB_EVENT_MASK_NO_EVENT,
                       reinterpret_cast<const char *>(&answer));
        break;
    }
    case XCB_CLIENT_MESSAGE: {
        const auto *message = reinterpret_cast<const xcb_client_message_event_t *>(event);
        // A restack is ignored unless the manager was built to take restacks.
        if (message->type == m_restack && m_takesRestacks)
            restack(message);
        break;
    }
    default:
        break;
    }
}

void TardyManager::keepAboveOthers(quint32 window)
{
    // The client's bits of a window's id are the same on every connection.
    m_keptClient = window & ~xcb_get_setup(QX11Info::connection())->resource_id_mask;
}

bool TardyManager::raisesOverTheKept(xcb_window_t window, xcb_window_t sibling) const
{
    const quint32 kept = m_keptClient;
    // With no kept client nothing is protected, and the kept client's own windows may always rise.
    if (!kept || (window & ~m_idMask) == kept)
        return false;
    const platform::X11Reply<xcb_query_tree_reply_t> tree(
            xcb_query_tree_reply(m_connection, xcb_query_tree(m_connection, m_root), nullptr));
    if (!tree)
        return false;
    const xcb_window_t *children = xcb_query_tree_children(tree.get());
    const int count = xcb_query_tree_children_length(tree.get());
    // The windows it would come over: from where it lies up to the sibling (to the top without one).
    const int at = int(std::find(children, children + count, window) - children);
    const int to = sibling != XCB_WINDOW_NONE ? int(std::find(children, children + count, sibling) - children)
                                              : count - 1;
    for (int i = at + 1; i <= to && i < count; ++i) {
        if ((children[i] & ~m_idMask) == kept)
            return true;
    }
    return false;
}

void TardyManager::configure(const xcb_configure_request_event_t *request)
{
    // The values in the order of their bits, as the request gives them; the border stays the manager's.
    quint16 mask = request->value_mask
                   & (XCB_CONFIG_WINDOW_X | XCB_CONFIG_WINDOW_Y | XCB_CONFIG_WINDOW_WIDTH | XCB_CONFIG_WINDOW_HEIGHT
                      | XCB_CONFIG_WINDOW_SIBLING | XCB_CONFIG_WINDOW_STACK_MODE);
    // Only raises are checked; a refused raise drops just its stacking, while position and size
    // changes still apply.
    if ((mask & XCB_CONFIG_WINDOW_STACK_MODE) && request->stack_mode == XCB_STACK_MODE_ABOVE
        && raisesOverTheKept(request->window,
                             (mask & XCB_CONFIG_WINDOW_SIBLING) ? request->sibling : xcb_window_t(XCB_WINDOW_NONE)))
        mask &= ~(XCB_CONFIG_WINDOW_SIBLING | XCB_CONFIG_WINDOW_STACK_MODE);
    // Nothing is left, for example when the request changed only the border width.
    if (!mask)
        return;
    // Values are listed in the order of their mask bits, which is the order xcb_configure_window
    // reads them; the border's bit is not in the mask, so its slot is skipped.
    const std::pair<quint16, quint32> fields[] = {
        {XCB_CONFIG_WINDOW_X, quint32(request->x)},          {XCB_CONFIG_WINDOW_Y, quint32(request->y)},
        {XCB_CONFIG_WINDOW_WIDTH, request->width},           {XCB_CONFIG_WINDOW_HEIGHT, request->height},
        {XCB_CONFIG_WINDOW_SIBLING, request->sibling},       {XCB_CONFIG_WINDOW_STACK_MODE, request->stack_mode},
    };
    std::vector<quint32> values;
    for (const auto &field : fields) {
        if (mask & field.first)
            values.push_back(field.second);
    }
    xcb_configure_window(m_connection, request->window, mask, values.data());
}

void TardyManager::restack(const xcb_client_message_event_t *message)
{
    // EWMH: source, sibling, detail.
    std::this_thread::sleep_for(std::chrono::milliseconds(m_restackAfterMs));
    // data32[0] is the source indication, which is not used here.
    const xcb_window_t sibling = message->data.data32[1];
    const quint32 mode = message->data.data32[2];
    // A refused restack is dropped entirely.
    if (mode == XCB_STACK_MODE_ABOVE && raisesOverTheKept(message->window, sibling))
        return;
    if (sibling != XCB_WINDOW_NONE) {
        const quint32 values[] = {sibling, mode};
        xcb_configure_window(m_connection, message->window, XCB_CONFIG_WINDOW_SIBLING | XCB_CONFIG_WINDOW_STACK_MODE,
                             values);
    } else {
        const quint32 values[] = {mode};
        xcb_configure_window(m_connection, message->window, XCB_CONFIG_WINDOW_STACK_MODE, values);
    }
}

void TardyManager::sayWhatIsSupported()
{
    // EWMH: a window of the manager's that names itself, named on the root, and the list.
    const xcb_atom_t check = XManagerView::atom("_NET_SUPPORTING_WM_CHECK");
    // The owner window names itself and the root names the owner, so clients can check that the
    // manager is present.
    xcb_change_property(m_connection, XCB_PROP_MODE_REPLACE, m_owner, check, XCB_ATOM_WINDOW, 32, 1, &m_owner);
    xcb_change_property(m_connection, XCB_PROP_MODE_REPLACE, m_root, check, XCB_ATOM_WINDOW, 32, 1, &m_owner);
    const xcb_atom_t supported[] = {XManagerView::atom("_NET_SUPPORTED"), check};
    xcb_change_property(m_connection, XCB_PROP_MODE_REPLACE, m_root, supported[0], XCB_ATOM_ATOM, 32, 2, supported);
}
