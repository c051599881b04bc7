/*
 * Interns every atom the Atom enum names on one connection and keeps them for lookup by enum
 * value. All the intern requests are sent first and their replies read after, so the table costs a
 * single round trip. The screen's manager selection has no fixed name: it is built from the screen
 * number.
 */
#include "x11/x11atoms.h"

#include "x11/x11reply.h"

#include <QByteArray>

namespace platform {

namespace {

// Indexed by X11Atoms::Atom, so this order must match the enum's; the null last entry is named by
// the constructor.
const char *const AtomNames[X11Atoms::AtomCount] = {
    "WM_STATE",
    "WM_CHANGE_STATE",
    "WM_CLIENT_LEADER",
    "WM_PROTOCOLS",
    "WM_TAKE_FOCUS",
    "_NET_WM_STATE",
    "_NET_WM_STATE_ABOVE",
    "_NET_WM_STATE_SKIP_TASKBAR",
    "_NET_WM_STATE_SKIP_PAGER",
    "_NET_WM_STATE_DEMANDS_ATTENTION",
    "_NET_WM_STATE_MAXIMIZED_VERT",
    "_NET_WM_STATE_MAXIMIZED_HORZ",
    "_NET_WM_STATE_FULLSCREEN",
    "_NET_WM_STATE_HIDDEN",
    "_NET_WM_STATE_FOCUSED",
    "_NET_RESTACK_WINDOW",
    "_NET_CLIENT_LIST",
    "_NET_CLIENT_LIST_STACKING",
    "_NET_WM_PID",
    "_NET_ACTIVE_WINDOW",
    "_NET_SUPPORTING_WM_CHECK",
    "_NET_WM_USER_TIME",
    "_NET_WM_USER_TIME_WINDOW",
    "MANAGER",
    "_NET_SUPPORTED",
    "_NET_REQUEST_FRAME_EXTENTS",
    "_NET_FRAME_EXTENTS",
    "TARGETS",
    "_LUMIDESK_MANAGER_ANSWER",
    "_LUMIDESK_EVENT_MARK",
    nullptr, // WM_Sn, named after the screen
};

} // namespace

X11Atoms::X11Atoms(xcb_connection_t *connection, int screen)
{
    // For screen 0 this gives WM_S0.
    const QByteArray screenManager = QByteArrayLiteral("WM_S") + QByteArray::number(screen);
    xcb_intern_atom_cookie_t cookies[AtomCount];
    for (int i = 0; i < AtomCount; ++i) {
        const char *name = AtomNames[i] ? AtomNames[i] : screenManager.constData();
        cookies[i] = xcb_intern_atom(connection, 0, uint16_t(qstrlen(name)), name);
    }
    for (int i = 0; i < AtomCount; ++i) {
        const X11Reply<xcb_intern_atom_reply_t> reply(xcb_intern_atom_reply(connection, cookies[i], nullptr));
        // A failed request leaves its atom as XCB_ATOM_NONE without stopping the others.
        m_atoms[i] = reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
    }
}

} // namespace platform
