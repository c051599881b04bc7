#pragma once

#include <xcb/xcb.h>

namespace platform {

// The atoms the programs speak to the window manager with, for the connection they were asked on. Atoms
// belong to the X server as long as it runs without a reset (a virtual server resets once its last
// client has gone), so the table is made with the one unit that speaks to the manager, for its
// connection: all its requests are sent at once and their answers read after, a single round trip.
class X11Atoms
{
public:
    enum Atom {
        WmState,
        WmChangeState,
        // The window that stands for the program's group of windows (ICCCM).
        WmClientLeader,
        // The protocols a window takes part in, and the one by which a manager offers it the focus.
        WmProtocols,
        WmTakeFocus,
        NetWmState,
        NetWmStateAbove,
        NetWmStateSkipTaskbar,
        NetWmStateSkipPager,
        NetWmStateDemandsAttention,
        NetWmStateMaximizedVert,
        NetWmStateMaximizedHorz,
        NetWmStateFullscreen,
        NetWmStateHidden,
        NetWmStateFocused,
        NetRestackWindow,
        NetClientList,
        NetClientListStacking,
        // The process a window belongs to, as the window says (EWMH).
        NetWmPid,
        NetActiveWindow,
        NetSupportingWmCheck,
        NetWmUserTime,
        NetWmUserTimeWindow,
        // The message a new owner of a manager selection sends the root (ICCCM).
        Manager,
        // The questions the manager answers (EWMH): the frame it would give a window, told as a property
        // of that window.
        NetSupported,
        NetRequestFrameExtents,
        NetFrameExtents,
        // What a selection's owner is asked to convert it to, to hear its answer (ICCCM).
        Targets,
        // Where the manager puts that answer, on a window of the program's.
        ManagerAnswer,
        // A property of the program's own that marks the stream of events (X11EventMarks).
        EventMark,
        // WM_Sn of the connection's screen: owned by the window manager that manages it (ICCCM).
        ScreenManager,
        AtomCount
    };

    // The table for `connection`'s display and `screen`.
    X11Atoms(xcb_connection_t *connection, int screen);

    xcb_atom_t operator[](Atom atom) const { return m_atoms[atom]; }

private:
    xcb_atom_t m_atoms[AtomCount] = {};
};

} // namespace platform
