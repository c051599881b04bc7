/*
 * Finds a process's top-level windows in two round trips. The root's client list and its children
 * are asked for at once, and the manager's list is used only when it is set and a manager runs;
 * otherwise the root's children are the candidates. Then each candidate's _NET_WM_PID and geometry
 * are asked for together, and only windows whose pid matches are kept, with their sizes.
 */
#include "x11/x11processwindows.h"

#include "x11/x11reply.h"

namespace platform {

namespace {

// The windows a property of the root lists; none where it is not set.
QVector<xcb_window_t> listed(xcb_connection_t *connection, xcb_get_property_cookie_t cookie, bool *set)
{
    const X11Reply<xcb_get_property_reply_t> reply(xcb_get_property_reply(connection, cookie, nullptr));
    *set = reply && reply->type == XCB_ATOM_WINDOW && reply->format == 32;
    // Set only for a WINDOW-typed, 32-bit property; any other shape counts as no list.
    if (!*set)
        return {};
    const auto *windows = static_cast<const xcb_window_t *>(xcb_get_property_value(reply.get()));
    // The length is in bytes: 12 bytes give three windows.
    return QVector<xcb_window_t>(windows, windows + xcb_get_property_value_length(reply.get()) / 4);
}

} // namespace

QVector<X11ProcessWindows::Window> X11ProcessWindows::of(xcb_connection_t *connection, xcb_window_t root,
                                                         const X11Atoms &atoms, quint32 pid, bool managerRuns)
{
    // Both asked at once: a manager's list where one keeps it, else the windows the server has.
    const xcb_get_property_cookie_t clients = xcb_get_property(connection, 0, root, atoms[X11Atoms::NetClientList],
                                                               XCB_ATOM_WINDOW, 0, 65536);
    const xcb_query_tree_cookie_t tree = xcb_query_tree(connection, root);
    bool managerList = false;
    QVector<xcb_window_t> candidates = listed(connection, clients, &managerList);
    // A list left by a manager no longer running is ignored.
    managerList = managerList && managerRuns;
    const X11Reply<xcb_query_tree_reply_t> children(xcb_query_tree_reply(connection, tree, nullptr));
    if (!managerList && children) {
        const xcb_window_t *first = xcb_query_tree_children(children.get());
        candidates = QVector<xcb_window_t>(first, first + xcb_query_tree_children_length(children.get()));
    }
    // Every request goes out before any reply is read, so all candidates share one round trip.
    QVector<xcb_get_property_cookie_t> pids;
    QVector<xcb_get_geometry_cookie_t> sizes;
    for (xcb_window_t window : qAsConst(candidates)) {
        pids.append(xcb_get_property(connection, 0, window, atoms[X11Atoms::NetWmPid], XCB_ATOM_CARDINAL, 0, 1));
        sizes.append(xcb_get_geometry(connection, window));
    }
    QVector<Window> windows;
    for (int i = 0; i < candidates.size(); ++i) {
        xcb_generic_error_t *gone = nullptr;
        const X11Reply<xcb_get_property_reply_t> said(xcb_get_property_reply(connection, pids.at(i), &gone));
        // A window gone meanwhile answers with an error; it is freed and the window dropped.
        free(gone);
        gone = nullptr;
        const X11Reply<xcb_get_geometry_reply_t> size(xcb_get_geometry_reply(connection, sizes.at(i), &gone));
        free(gone);
        // The pid must be exactly one 32-bit value (4 bytes) equal to `pid`.
        if (said && size && said->format == 32 && xcb_get_property_value_length(said.get()) == 4
            && *static_cast<const quint32 *>(xcb_get_property_value(said.get())) == pid)
            windows.append({candidates.at(i), QSize(size->width, size->height)});
    }
    return windows;
}

} // namespace platform
