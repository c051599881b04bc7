#pragma once

#include "x11/x11atoms.h"

#include <QSize>
#include <QVector>

#include <xcb/xcb.h>

namespace platform {

// The top-level windows of one process, read from the X server: those a running window manager lists
// (EWMH's client list), or the root's children where no manager runs or keeps such a list (one gone
// may have left its list on the root), whose windows say they belong to the process (EWMH's
// _NET_WM_PID). Windows gone meanwhile are no fault.
class X11ProcessWindows
{
public:
    struct Window
    {
        xcb_window_t id = XCB_WINDOW_NONE;
        QSize size;
    };

    // Two round trips: the list, then what each window on it says and its size.
    static QVector<Window> of(xcb_connection_t *connection, xcb_window_t root, const X11Atoms &atoms, quint32 pid,
                              bool managerRuns);

private:
    X11ProcessWindows() = delete;
};

} // namespace platform
