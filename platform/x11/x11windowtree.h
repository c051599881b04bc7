#pragma once

#include <QVector>

#include <xcb/xcb.h>

namespace platform {

// The X server's tree of windows, read where the window system needs it. A window gone meanwhile (a
// manager destroys a frame as it lets a window go) reads as none: no fault, and nothing reported.
class X11WindowTree
{
public:
    // The root's child that holds `window`: the window itself on a bare server, the frame a manager
    // put it in otherwise (kwin nests a window in two); none once it is gone. One round trip for each
    // step up.
    static xcb_window_t topOf(xcb_connection_t *connection, xcb_window_t root, xcb_window_t window);
    // The window's children from the bottom of their stack up; none once it is gone. One round trip.
    static QVector<xcb_window_t> childrenOf(xcb_connection_t *connection, xcb_window_t window);

private:
    X11WindowTree() = delete;
};

} // namespace platform
