#pragma once

#include <QtGlobal>

#include <xcb/xcb.h>

#include <array>

namespace platform {

// A client message of five 32-bit fields, as the ICCCM and the EWMH send them: to a window manager
// through the root (it hears the root's structure being redirected), or to any window.
class X11ClientMessage
{
public:
    using Data = std::array<quint32, 5>;

    // Sends it to `destination`, for those that listen there to `eventMask` (none: its owner alone).
    static void send(xcb_connection_t *connection, xcb_window_t destination, quint32 eventMask, xcb_window_t window,
                     xcb_atom_t type, const Data &data);
    // Sends it about `window` to the manager of `root`'s screen, as the EWMH asks of clients and pagers.
    static void sendToManager(xcb_connection_t *connection, xcb_window_t root, xcb_window_t window, xcb_atom_t type,
                              const Data &data);

private:
    X11ClientMessage() = delete;
};

} // namespace platform
