#pragma once

#include "x11/x11reply.h"

#include <QImage>
#include <QRect>

#include <xcb/xcb.h>

namespace platform {

// Whether the user sees a window of the program's: what the screen shows where the window lies, against
// what the window holds itself and what the screen showed there before the window came. Without a
// compositing manager the X server draws a window on the screen as the program draws it; under one, the
// screen shows it once the compositor has drawn it, which can be long after (a busy compositor), faded
// in, or half-transparent. The screen shows the window once most of the pixels that tell the two apart
// look more like the window's own than like what was there; where what was there is not known (the
// window came elsewhere than it was to come), once most look like the window's own. A band across the
// middle of the window is looked at; its see-through pixels tell nothing.
class X11WindowSight
{
public:
    // Reads what the screen shows now at `place` (in the root's coordinates), where the window is to come.
    X11WindowSight(xcb_connection_t *connection, xcb_window_t root, xcb_window_t window, const QRect &place);
    ~X11WindowSight();
    X11WindowSight(const X11WindowSight &) = delete;
    X11WindowSight &operator=(const X11WindowSight &) = delete;

    // Whether the screen shows the window now, where it lies now, once the server has done what the
    // program asked of it until now (its drawing). `own` is what the window holds, from its corner in the
    // window system's pixels: the program's own rendering where it has one; without it the server's copy
    // is read, which for a window the server draws straight onto the screen is the screen itself. A few
    // round trips. False while the window is not viewable; true when nothing tells (a screen of another
    // pixel layout, a window without an opaque pixel in the band, one off the screen).
    bool seen(const QImage &own = QImage());

    // Where on the screen the window lay at the last look; empty before.
    QRect lastPlace() const { return m_place; }

private:
    bool readPlace();
    QRect band(const QRect &place) const;
    QImage serversCopy(const QRect &rect) const;

    xcb_connection_t *m_connection; // the toolkit's
    xcb_window_t m_root;
    xcb_window_t m_window;
    QRect m_screen;
    QRect m_place;
    // What the screen showed in a band before the window came there.
    QRect m_beforeBand;
    QImage m_before;
};

} // namespace platform
