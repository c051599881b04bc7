#pragma once

#include <xcb/xcb.h>

namespace platform {

// The atoms the programs speak to the window manager with. Atoms belong to the X server, so one table
// serves every connection of the process; it is filled on first use with all its requests sent at once
// and their answers read after, a single round trip.
class X11Atoms
{
public:
    enum Atom {
        WmState,
        WmChangeState,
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
        NetActiveWindow,
        NetSupportingWmCheck,
        NetWmUserTime,
        NetWmUserTimeWindow,
        // The message a new owner of a manager selection sends the root (ICCCM).
        Manager,
        // WM_Sn of the connection's screen: owned by the window manager that manages it (ICCCM).
        ScreenManager,
        AtomCount
    };

    // The table for `connection`'s display and `screen`; filled once.
    static const X11Atoms &of(xcb_connection_t *connection, int screen);

    xcb_atom_t operator[](Atom atom) const { return m_atoms[atom]; }

private:
    X11Atoms(xcb_connection_t *connection, int screen);

    xcb_atom_t m_atoms[AtomCount] = {};
};

} // namespace platform
