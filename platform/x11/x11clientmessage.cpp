/*
 * Builds a format-32 client message from five 32-bit fields and sends it with xcb_send_event,
 * either to any window or, through the root, to the window manager.
 */
#include "x11/x11clientmessage.h"

#include <algorithm>
#include <cstring>

namespace platform {

void X11ClientMessage::send(xcb_connection_t *connection, xcb_window_t destination, quint32 eventMask,
                            xcb_window_t window, xcb_atom_t type, const Data &data)
{
    xcb_client_message_event_t message;
    // Zeroed first so bytes no field covers go out as zeros.
    std::memset(&message, 0, sizeof message);
    message.response_type = XCB_CLIENT_MESSAGE;
    message.format = 32;
    message.window = window;
    message.type = type;
    std::copy(data.cbegin(), data.cend(), message.data.data32);
    xcb_send_event(connection, 0, destination, eventMask, reinterpret_cast<const char *>(&message));
}

void X11ClientMessage::sendToManager(xcb_connection_t *connection, xcb_window_t root, xcb_window_t window,
                                     xcb_atom_t type, const Data &data)
{
    // Both substructure masks on the root, as the EWMH asks, so a manager selecting either hears
    // it.
    send(connection, root, XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY, window, type,
         data);
}

} // namespace platform
