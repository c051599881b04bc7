#pragma once

#include <xcb/xcb.h>

namespace platform {

// Whether a compositing manager draws the screen, asked of the X server itself. A compositing manager
// has the server draw the screen's windows into pixmaps of their own (it redirects the root's children,
// Composite extension) and paints the screen from them. The compositing selection (_NET_WM_CM_Sn) only
// tells that a program claims to: a manager can own it and leave the screen to the server, where the
// transparent pixels of a see-through window show black.
class X11Composition
{
public:
    // True when a window made now on the screen is redirected: a small window of our own, mapped off the
    // visible area for the question and destroyed again (a few round trips).
    static bool windowsRedirected(xcb_connection_t *connection, int screen);

private:
    X11Composition() = delete;
};

} // namespace platform
