/*
 * Lists the outer rectangles of the viewable top-level windows on the default X screen, leaving
 * out any window that is, or holds up to two levels down, an id in the ignored set. Each call
 * opens its own XCB connection and closes it on every return.
 */
#include "screen/shooter/x11/x11windowstack.h"

#include "x11/x11reply.h"

#include <xcb/xcb.h>

#include <cstdlib>
#include <memory>
#include <vector>

namespace platform {

namespace {

std::vector<xcb_window_t> childrenOf(xcb_connection_t *connection, xcb_window_t window)
{
    // A failed query gives an empty list, so the window counts as having no children.
    auto tree = x11Reply(xcb_query_tree_reply(connection, xcb_query_tree(connection, window), nullptr));
    if (!tree)
        return {};
    const xcb_window_t *children = xcb_query_tree_children(tree.get());
    return std::vector<xcb_window_t>(children, children + xcb_query_tree_children_length(tree.get()));
}

// Window managers put each client into a frame, sometimes with a second level in between.
bool holdsIgnored(xcb_connection_t *connection, xcb_window_t window, const QSet<quint32> &ignored, int depth)
{
    if (ignored.contains(window))
        return true;
    if (depth == 0)
        return false;
    for (xcb_window_t child : childrenOf(connection, window)) {
        if (holdsIgnored(connection, child, ignored, depth - 1))
            return true;
    }
    return false;
}

} // namespace

QVector<QRect> X11WindowStack::frames(const QSet<quint32> &ignored)
{
    int screenNumber = 0;
    // A null display name makes XCB use the DISPLAY environment variable and write that display's
    // default screen number.
    std::unique_ptr<xcb_connection_t, decltype(&xcb_disconnect)> connection(xcb_connect(nullptr, &screenNumber),
                                                                            &xcb_disconnect);
    if (!connection || xcb_connection_has_error(connection.get()))
        return {};
    xcb_screen_iterator_t screens = xcb_setup_roots_iterator(xcb_get_setup(connection.get()));
    for (int i = 0; i < screenNumber && screens.rem; ++i)
        xcb_screen_next(&screens);
    if (!screens.rem)
        return {};

    QVector<QRect> frames;
    // The root's children come in stacking order, bottom first, so the rectangles keep that order.
    for (xcb_window_t window : childrenOf(connection.get(), screens.data->root)) {
        auto attributes = x11Reply(xcb_get_window_attributes_reply(
                connection.get(), xcb_get_window_attributes(connection.get(), window), nullptr));
        // InputOnly windows draw nothing, and windows that are not viewable are not on screen.
        if (!attributes || attributes->map_state != XCB_MAP_STATE_VIEWABLE
            || attributes->_class == XCB_WINDOW_CLASS_INPUT_ONLY)
            continue;
        auto geometry = x11Reply(
                xcb_get_geometry_reply(connection.get(), xcb_get_geometry(connection.get(), window), nullptr));
        // Depth 2 checks the window itself, its children and its grandchildren.
        if (!geometry || holdsIgnored(connection.get(), window, ignored, 2))
            continue;
        const int border = geometry->border_width;
        // x and y give the outer corner, but width and height leave out the border, which is added
        // on both sides; an 800x600 window with a border of 1 gives 802x602.
        frames.append(QRect(geometry->x, geometry->y, geometry->width + 2 * border, geometry->height + 2 * border));
    }
    return frames;
}

} // namespace platform
