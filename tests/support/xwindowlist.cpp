/*
 * Lists the mapped windows that a process owns, using the test's own requests on the root's
 * children. Each mapped root child is searched for the window that carries a process id or
 * WM_STATE, and that window's pid, names and _NET_WM_STATE are then read. The taskbar lines turn
 * that list into sorted text that a test can compare.
 */
#include "xwindowlist.h"

#include "xmanagerview.h"
#include "xstackorder.h"

#include "x11/x11reply.h"

#include <QX11Info>

#include <xcb/xcb.h>

#include <algorithm>

using platform::X11Reply;

namespace {

// The application's window in a root child: the child itself when it carries a process id, else the
// window inside the frame that a window manager marked with WM_STATE.
xcb_window_t clientIn(xcb_window_t top, xcb_atom_t pidAtom, xcb_atom_t wmState, int depth = 0)
{
    // A manager puts WM_STATE on the window it manages, so a window without _NET_WM_PID is still
    // found here; whether the pid matches is checked by the caller.
    if (!XManagerView::property(top, pidAtom).isNull() || !XManagerView::property(top, wmState).isNull())
        return top;
    // Depth counts from the root's child at 0, so the search reaches three levels below it and no
    // deeper.
    if (depth == 3)
        return XCB_WINDOW_NONE;
    // Children come from bottom to top and the search goes depth first, so the lowest branch that
    // holds a marked window wins.
    for (xcb_window_t child : XStackOrder::childrenOf(top)) {
        const xcb_window_t client = clientIn(child, pidAtom, wmState, depth + 1);
        if (client != XCB_WINDOW_NONE)
            return client;
    }
    return XCB_WINDOW_NONE;
}

} // namespace

QList<XListedWindow> XWindowList::mappedWindowsOf(qint64 pid)
{
    xcb_connection_t *c = QX11Info::connection();
    const xcb_atom_t pidAtom = XManagerView::atom("_NET_WM_PID");
    const xcb_atom_t wmState = XManagerView::atom("WM_STATE");
    QList<XListedWindow> windows;
    for (xcb_window_t top : XStackOrder::rootStack()) {
        const X11Reply<xcb_get_window_attributes_reply_t> attributes(
                xcb_get_window_attributes_reply(c, xcb_get_window_attributes(c, top), nullptr));
        if (!attributes || attributes->map_state != XCB_MAP_STATE_VIEWABLE)
            continue;
        const xcb_window_t client = clientIn(top, pidAtom, wmState);
        const QByteArray owner = XManagerView::property(client, pidAtom);
        // The pid counts only as one 32-bit value in host order, compared with the pid cut to 32
        // bits; a property of any other length drops the window.
        if (owner.size() != 4 || *reinterpret_cast<const quint32 *>(owner.constData()) != quint32(pid))
            continue;
        XListedWindow window;
        window.id = client;
        window.frame = top;
        window.netName = QString::fromUtf8(XManagerView::property(client, XManagerView::atom("_NET_WM_NAME")));
        window.name = QString::fromLatin1(XManagerView::property(client, XCB_ATOM_WM_NAME));
        const QByteArray states = XManagerView::property(client, XManagerView::atom("_NET_WM_STATE"));
        // _NET_WM_STATE is a list of 32-bit atoms; a tail shorter than four bytes is ignored.
        for (int i = 0; i + 4 <= states.size(); i += 4)
            window.states.append(XManagerView::atomName(*reinterpret_cast<const xcb_atom_t *>(states.constData() + i)));
        window.overrideRedirect = attributes->override_redirect;
        windows.append(window);
    }
    return windows;
}

QStringList XWindowList::taskbarLines(qint64 pid)
{
    QStringList lines;
    for (const XListedWindow &window : mappedWindowsOf(pid)) {
        if (window.overrideRedirect)
            continue;
        QString title = window.netName;
        // WM_NAME shows only where it differs, e.g. netName "Editor" and WM_NAME "editor" give
        // "Editor (WM_NAME "editor"): entry".
        if (window.name != window.netName)
            title += QStringLiteral(" (WM_NAME \"%1\")").arg(window.name);
        QString state = QStringLiteral("entry");
        // Neither skip gives "entry" and both give "kept out"; just one gives the whole state
        // list, so the line shows which one was set.
        if (window.skipsTaskbar() || window.skipsPager())
            state = window.skipsTaskbar() && window.skipsPager() ? QStringLiteral("kept out")
                                                                  : window.states.join(QLatin1Char(' '));
        lines.append(title + QStringLiteral(": ") + state);
    }
    // Sorting makes the result independent of the stacking order in which the windows were read.
    std::sort(lines.begin(), lines.end());
    return lines;
}
