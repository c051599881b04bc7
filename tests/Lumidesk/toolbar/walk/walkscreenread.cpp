/*
 * Takes a snapshot of the X server's windows while holding a server grab. The snapshot holds the
 * root's children in stacking order, with their map state and outer rectangles, and for each child
 * the watched process's window it holds, found by _NET_WM_PID up to three levels inside a
 * manager's frame. take() fills the snapshot, reading each client's title, states, types and
 * WM_STATE, and then the manager's stacking list; when no manager owns WM_S0 it builds that list
 * from the server order. The const queries then answer only from the snapshot: a shown window's
 * server level, its manager level, a process's windows in server order, and a top's rectangle.
 */
#include "walkscreenread.h"

#include "walkconnection.h"

#include "x11/x11reply.h"

#include <QVector>

#include <cstdlib>

using platform::X11Reply;

namespace {

// A manager's frames hold the client this deep at most (kwin: frame, wrapper, client).
const int FrameDepth = 3;

// Sends every attribute and geometry request before reading any reply, so the round trips overlap;
// a child whose replies fail is still appended, with only its id set here, so indexes keep to the
// server order.
QList<WalkScreenRead::Top> rootChildren(WalkConnection &x)
{
    xcb_connection_t *c = x.get();
    const QList<quint32> ids = x.children(x.root());
    QVector<xcb_get_window_attributes_cookie_t> attributes;
    QVector<xcb_get_geometry_cookie_t> geometries;
    for (quint32 id : ids) {
        attributes.append(xcb_get_window_attributes(c, id));
        geometries.append(xcb_get_geometry(c, id));
    }
    QList<WalkScreenRead::Top> tops;
    for (int i = 0; i < ids.size(); ++i) {
        xcb_generic_error_t *error = nullptr;
        const X11Reply<xcb_get_window_attributes_reply_t> attribute(
                xcb_get_window_attributes_reply(c, attributes.at(i), &error));
        free(error);
        // Reset so that the geometry reply starts from a null error pointer after the first one
        // was freed.
        error = nullptr;
        const X11Reply<xcb_get_geometry_reply_t> geometry(xcb_get_geometry_reply(c, geometries.at(i), &error));
        free(error);
        WalkScreenRead::Top top;
        top.id = ids.at(i);
        if (attribute && geometry) {
            top.mapped = attribute->map_state == XCB_MAP_STATE_VIEWABLE;
            top.drawn = attribute->_class == XCB_WINDOW_CLASS_INPUT_OUTPUT;
            // The rectangle includes the border on both sides: a 100×50 window with a 2-pixel
            // border gives 104×54 at its x, y.
            top.rect = QRect(geometry->x, geometry->y, geometry->width + 2 * geometry->border_width,
                             geometry->height + 2 * geometry->border_width);
        }
        tops.append(top);
    }
    return tops;
}

// The programs' window each root child holds, with its process: the shallowest window that says it is of
// one of `pids` (a manager's frame says it is the manager's, or nothing).
QHash<quint32, QPair<quint32, qint64>> clientsOfTops(WalkConnection &x, const QList<WalkScreenRead::Top> &tops,
                                                    const QSet<qint64> &pids)
{
    QHash<quint32, QPair<quint32, qint64>> clients;
    QList<QPair<quint32, quint32>> level; // (window, its top)
    for (const WalkScreenRead::Top &top : tops)
        level.append({top.id, top.id});
    xcb_connection_t *c = x.get();
    const xcb_atom_t pidAtom = x.atom("_NET_WM_PID");
    // Breadth first over each top's frame tree: depth 0 asks the root children themselves and each
    // later pass asks the children found below, so the shallowest window carrying a watched pid
    // wins; one batch of property requests goes out per level.
    for (int depth = 0; depth <= FrameDepth && !level.isEmpty(); ++depth) {
        QVector<xcb_get_property_cookie_t> cookies;
        for (const auto &each : qAsConst(level))
            cookies.append(xcb_get_property(c, 0, each.first, pidAtom, XCB_ATOM_CARDINAL, 0, 1));
        QList<QPair<quint32, quint32>> next;
        for (int i = 0; i < level.size(); ++i) {
            xcb_generic_error_t *error = nullptr;
            const X11Reply<xcb_get_property_reply_t> reply(xcb_get_property_reply(c, cookies.at(i), &error));
            free(error);
            const quint32 top = level.at(i).second;
            // Once a top has its client, any later window of the same top is skipped and not
            // searched below.
            if (clients.contains(top))
                continue;
            // The pid is read as a 32-bit CARDINAL; a missing, wrongly formatted or short property
            // falls through to searching the window's children.
            if (reply && reply->format == 32 && xcb_get_property_value_length(reply.get()) >= 4) {
                const qint64 pid = *static_cast<const quint32 *>(xcb_get_property_value(reply.get()));
                if (pids.contains(pid)) {
                    clients.insert(top, {level.at(i).first, pid});
                    continue;
                }
            }
            // The search stops at FrameDepth, so a client nested deeper than three levels below
            // its top is not found.
            if (depth < FrameDepth) {
                for (quint32 child : x.children(level.at(i).first))
                    next.append({child, top});
            }
        }
        level = next;
    }
    return clients;
}

} // namespace

bool WalkScreenRead::Window::shown() const
{
    // viewable already leaves out iconic windows; a window carrying the hidden state counts as not
    // shown as well.
    return viewable && !has("_NET_WM_STATE_HIDDEN");
}

bool WalkScreenRead::Window::has(const char *state) const
{
    return states.contains(QLatin1String(state));
}

WalkScreenRead WalkScreenRead::take(WalkConnection &x, const QSet<qint64> &pids)
{
    WalkScreenRead read;
    read.screen = x.screen();
    // The grab holds the server still, so the stack, the properties and the manager's lists all
    // come from one moment; take reaches ungrab on its only return path.
    x.grab();
    xcb_connection_t *c = x.get();
    const X11Reply<xcb_get_selection_owner_reply_t> owner(
            xcb_get_selection_owner_reply(c, xcb_get_selection_owner(c, x.atom("WM_S0")), nullptr));
    // A manager counts as present when any window owns the WM_S0 selection.
    read.managed = owner && owner->owner != XCB_WINDOW_NONE;
    read.stack = rootChildren(x);
    const QHash<quint32, QPair<quint32, qint64>> clients = clientsOfTops(x, read.stack, pids);
    for (auto it = clients.cbegin(); it != clients.cend(); ++it) {
        Window window;
        window.id = it.value().first;
        window.top = it.key();
        window.pid = it.value().second;
        window.title = QString::fromUtf8(x.property(window.id, "_NET_WM_NAME"));
        window.states = x.atomNames(window.id, "_NET_WM_STATE");
        window.types = x.atomNames(window.id, "_NET_WM_WINDOW_TYPE");
        window.wmState = x.wmState(window.id);
        const X11Reply<xcb_get_window_attributes_reply_t> attributes(
                xcb_get_window_attributes_reply(c, xcb_get_window_attributes(c, window.id), nullptr));
        window.mapped = attributes && attributes->map_state == XCB_MAP_STATE_VIEWABLE;
        // WM_STATE 3 is the ICCCM IconicState, so a client that is mapped but iconified is not
        // viewable.
        window.viewable = window.mapped && window.wmState != 3;
        window.overrideRedirect = attributes && attributes->override_redirect;
        window.geometry = x.rectOnScreen(window.id);
        read.windows.insert(window.id, window);
    }
    if (read.managed) {
        read.clientStacking = x.values(x.root(), "_NET_CLIENT_LIST_STACKING");
        const QList<quint32> active = x.values(x.root(), "_NET_ACTIVE_WINDOW");
        read.active = active.isEmpty() ? 0 : active.first();
    } else {
        // With no manager, the client stacking list follows the server order, bottom first,
        // keeping only the mapped, non-override-redirect clients in the snapshot whose id is
        // non-zero.
        for (const Top &top : qAsConst(read.stack)) {
            const Window window = read.windows.value(top.id);
            if (window.id && window.mapped && !window.overrideRedirect)
                read.clientStacking.append(window.id);
        }
    }
    x.ungrab();
    return read;
}

// The outer loop runs over stack, so the result follows server order, bottom first, not the hash's
// order.
QList<quint32> WalkScreenRead::windowsOf(qint64 pid) const
{
    QList<quint32> own;
    for (const Top &top : stack) {
        for (const Window &window : windows) {
            if (window.top == top.id && window.pid == pid)
                own.append(window.id);
        }
    }
    return own;
}

// Scans the hash, so when several windows match, which one is returned is not fixed; 0 when none
// match.
quint32 WalkScreenRead::titled(qint64 pid, const QString &title) const
{
    for (const Window &window : windows) {
        if (window.pid == pid && window.title == title)
            return window.id;
    }
    return 0;
}

// -1 for a window missing from the snapshot or not shown; otherwise its top's index in stack, with
// 0 at the bottom.
int WalkScreenRead::serverLevel(quint32 window) const
{
    const auto found = windows.constFind(window);
    if (found == windows.cend() || !found->shown())
        return -1;
    return levelOfTop(found->top);
}

// -1 when the manager's list does not hold the window; these indexes compare only with one
// another, not with serverLevel's.
int WalkScreenRead::managerLevel(quint32 window) const
{
    return clientStacking.indexOf(window);
}

int WalkScreenRead::levelOfTop(quint32 top) const
{
    for (int i = 0; i < stack.size(); ++i) {
        if (stack.at(i).id == top)
            return i;
    }
    return -1;
}

// An empty QRect when the window's top is not among the root children.
QRect WalkScreenRead::topRect(quint32 window) const
{
    const quint32 top = windows.value(window).top;
    for (const Top &each : stack) {
        if (each.id == top)
            return each.rect;
    }
    return QRect();
}
