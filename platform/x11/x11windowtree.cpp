/*
 * Walks the X server's window tree with one query-tree round trip per read, through a shared
 * helper that both public reads use; a window destroyed meanwhile gives an empty reply, read as
 * none.
 */
#include "x11/x11windowtree.h"

#include "x11/x11reply.h"

namespace platform {

namespace {

X11Reply<xcb_query_tree_reply_t> treeOf(xcb_connection_t *connection, xcb_window_t window)
{
    xcb_generic_error_t *error = nullptr;
    X11Reply<xcb_query_tree_reply_t> tree(xcb_query_tree_reply(connection, xcb_query_tree(connection, window), &error));
    // The error is dropped unread; free on a null pointer does nothing.
    free(error);
    return tree;
}

} // namespace

xcb_window_t X11WindowTree::topOf(xcb_connection_t *connection, xcb_window_t root, xcb_window_t window)
{
    // Deeper than any manager nests a window: a tree that changes under the walk ends it.
    const int deepest = 8;
    for (int depth = 0; depth < deepest && window != XCB_WINDOW_NONE; ++depth) {
        const X11Reply<xcb_query_tree_reply_t> tree = treeOf(connection, window);
        if (!tree)
            return XCB_WINDOW_NONE;
        // Example: a window in two nested frames takes three reads (window, inner frame, outer
        // frame) and returns the outer frame.
        if (tree->parent == root)
            return window;
        window = tree->parent;
    }
    // Reached when the walk meets no window or exceeds eight steps.
    return XCB_WINDOW_NONE;
}

QVector<xcb_window_t> X11WindowTree::childrenOf(xcb_connection_t *connection, xcb_window_t window)
{
    const X11Reply<xcb_query_tree_reply_t> tree = treeOf(connection, window);
    if (!tree)
        return {};
    const xcb_window_t *children = xcb_query_tree_children(tree.get());
    return QVector<xcb_window_t>(children, children + xcb_query_tree_children_length(tree.get()));
}

} // namespace platform
