#include "x11/x11composition.h"

#include "x11/x11reply.h"

#include <xcb/composite.h>

namespace platform {

namespace {

xcb_screen_t *screenOf(xcb_connection_t *connection, int number)
{
    xcb_screen_iterator_t screens = xcb_setup_roots_iterator(xcb_get_setup(connection));
    for (int i = 0; screens.rem > 0 && i < number; ++i)
        xcb_screen_next(&screens);
    return screens.rem > 0 ? screens.data : nullptr;
}

bool compositeExtensionPresent(xcb_connection_t *connection)
{
    const xcb_query_extension_reply_t *extension = xcb_get_extension_data(connection, &xcb_composite_id);
    if (!extension || !extension->present)
        return false;
    // The server takes the client's version before any other request of the extension.
    const X11Reply<xcb_composite_query_version_reply_t> version(xcb_composite_query_version_reply(
            connection, xcb_composite_query_version(connection, 0, 4), nullptr));
    return version != nullptr;
}

} // namespace

bool X11Composition::windowsRedirected(xcb_connection_t *connection, int screenNumber)
{
    xcb_screen_t *screen = connection ? screenOf(connection, screenNumber) : nullptr;
    if (!screen || !compositeExtensionPresent(connection))
        return false;
    // Of the root's own depth and visual: the server redirects a window of another depth by itself, to
    // draw it into the root (a see-through window of depth 32 is), compositor or none. Off the visible
    // area, one pixel, past any window manager: nobody sees it or takes it in, and no compositor gives
    // such a window back to the server (mutter does so with a window over a whole monitor).
    const xcb_window_t probe = xcb_generate_id(connection);
    const uint32_t overrideRedirect = 1;
    xcb_create_window(connection, XCB_COPY_FROM_PARENT, probe, screen->root, -16, -16, 1, 1, 0,
                      XCB_WINDOW_CLASS_INPUT_OUTPUT, XCB_COPY_FROM_PARENT, XCB_CW_OVERRIDE_REDIRECT,
                      &overrideRedirect);
    xcb_map_window(connection, probe);

    // The server names the pixmap of a viewable window only when the window is redirected.
    const xcb_pixmap_t pixmap = xcb_generate_id(connection);
    const X11Reply<xcb_generic_error_t> error(
            xcb_request_check(connection, xcb_composite_name_window_pixmap_checked(connection, probe, pixmap)));
    const bool redirected = !error;
    if (redirected)
        xcb_free_pixmap(connection, pixmap);
    xcb_destroy_window(connection, probe);
    xcb_flush(connection);
    return redirected;
}

} // namespace platform
