/*
 * Takes one snapshot of the screen's windows with the server grabbed, so every list and
 * description comes from the same moment. take reads the root's stacking order and, under a
 * manager, its EWMH client lists and active window; on a bare server the viewable,
 * non-override-redirect root children stand in for both lists. describeWindow then fills in each
 * listed window, the active one and those asked for. serverLevel, managerLevel and clientsOf
 * answer later questions from the stored read alone, without asking the server again.
 */
#include "xdesktopread.h"

#include "windowmanagerrun.h"
#include "xmanagerview.h"
#include "xstackorder.h"

#include "x11/x11reply.h"

#include <QX11Info>

#include <xcb/xcb.h>

#include <cstdlib>

using platform::X11Reply;

namespace {

XDesktopRead::Window describeWindow(xcb_window_t id)
{
    xcb_connection_t *c = QX11Info::connection();
    XDesktopRead::Window window;
    window.id = id;
    // A window a list still names may be gone: that is an answer here, not an error for the toolkit.
    xcb_generic_error_t *error = nullptr;
    const X11Reply<xcb_get_window_attributes_reply_t> attributes(
            xcb_get_window_attributes_reply(c, xcb_get_window_attributes(c, id), &error));
    free(error);
    // Gone: only its id is set, so it counts as not viewable and serverLevel gives -1 for it.
    if (!attributes)
        return window;
    // Mapped is not enough: a window whose WM_STATE marks it iconic counts as off the screen too.
    window.viewable = attributes->map_state == XCB_MAP_STATE_VIEWABLE && !XManagerView::iconic(id);
    window.top = XStackOrder::topOf(id);
    const QList<quint32> pid = XManagerView::values(id, "_NET_WM_PID");
    if (!pid.isEmpty())
        window.pid = pid.first();
    window.title = QString::fromUtf8(XManagerView::property(id, XManagerView::atom("_NET_WM_NAME")));
    window.states = XManagerView::states(id);
    const X11Reply<xcb_get_geometry_reply_t> geometry(xcb_get_geometry_reply(c, xcb_get_geometry(c, id), nullptr));
    // The origin comes from translating the window's 0,0 to the root, because xcb_get_geometry's x
    // and y are relative to the parent, which is the frame under a manager.
    const X11Reply<xcb_translate_coordinates_reply_t> origin(
            xcb_translate_coordinates_reply(c, xcb_translate_coordinates(c, id, QX11Info::appRootWindow(), 0, 0),
                                            nullptr));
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
        read.clientStacking = XManagerView::values(root, "_NET_CLIENT_LIST_STACKING");
        read.clients = XManagerView::values(root, "_NET_CLIENT_LIST");
        const QList<quint32> active = XManagerView::values(root, "_NET_ACTIVE_WINDOW");
        read.activeWindow = active.isEmpty() ? 0 : active.first();
    } else {
        // Bottom to top as the root's children, so the list is stacking order; clients is set to
        // the same list, not to the order of mapping.
        for (quint32 top : qAsConst(read.serverStack)) {
            const X11Reply<xcb_get_window_attributes_reply_t> attributes(
                    xcb_get_window_attributes_reply(c, xcb_get_window_attributes(c, top), nullptr));
            if (attributes && attributes->map_state == XCB_MAP_STATE_VIEWABLE && !attributes->override_redirect)
                read.clientStacking.append(top);
        }
        read.clients = read.clientStacking;
    }
    // A window may be named twice, the active one among the clients say; the contains check
    // describes it once, and 0 is skipped.
    QList<quint32> described = read.clients + alsoRead;
    if (read.activeWindow != XCB_WINDOW_NONE)
        described.append(read.activeWindow);
    for (quint32 window : qAsConst(described)) {
        if (window != XCB_WINDOW_NONE && !read.windows.contains(window))
            read.windows.insert(window, describeWindow(window));
    }
    xcb_ungrab_server(c);
    // The ungrab is only sent on a flush; without it the server would stay grabbed until this
    // connection next flushes.
    xcb_flush(c);
    return read;
}

int XDesktopRead::serverLevel(quint32 window) const
{
    const auto found = windows.constFind(window);
    // A window that was never described, or is not viewable, has no level.
    if (found == windows.cend() || !found->viewable)
        return -1;
    // Its top's index, e.g. a stack of [a, frame, b] with the window in that frame gives 1; a top
    // missing from the stack also gives -1.
    return serverStack.indexOf(found->top);
}

int XDesktopRead::managerLevel(quint32 window) const
{
    return clientStacking.indexOf(window);
}

QList<quint32> XDesktopRead::clientsOf(qint64 pid) const
{
    QList<quint32> own;
    // A listed window without _NET_WM_PID has pid 0, so clientsOf(0) returns exactly those.
    for (quint32 window : clients) {
        if (windows.value(window).pid == pid)
            own.append(window);
    }
    return own;
}
