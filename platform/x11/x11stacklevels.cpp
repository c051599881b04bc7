#include "x11/x11stacklevels.h"

#include "x11/x11reply.h"
#include "x11/x11windowtree.h"

namespace platform {

X11StackLevels::X11StackLevels(xcb_connection_t *connection, xcb_window_t root)
    : m_connection(connection)
    , m_root(root)
{
}

QList<int> X11StackLevels::levels(const QList<xcb_window_t> &windows)
{
    QVector<xcb_window_t> tops;
    for (xcb_window_t window : windows)
        tops.append(window == XCB_WINDOW_NONE ? xcb_window_t(XCB_WINDOW_NONE) : topOf(window));
    read(tops);
    // A window taken into a frame before the watch began, or nested deeper meanwhile (kwin puts a
    // window into a frame in two steps), is looked up again.
    bool lookedUp = false;
    for (int i = 0; i < tops.size(); ++i) {
        if (tops.at(i) == XCB_WINDOW_NONE || m_rootChildren.contains(tops.at(i)))
            continue;
        tops[i] = X11WindowTree::topOf(m_connection, m_root, windows.at(i));
        reparented(windows.at(i), tops.at(i));
        lookedUp = true;
    }
    if (lookedUp)
        read(tops);
    QList<int> levels;
    for (xcb_window_t top : qAsConst(tops))
        levels.append(top != XCB_WINDOW_NONE && m_shown.value(top) ? m_rootChildren.indexOf(top) : -1);
    return levels;
}

void X11StackLevels::forget()
{
    m_orderKnown = false;
    m_shown.clear();
}

void X11StackLevels::reparented(xcb_window_t window, xcb_window_t top)
{
    if (top == window || top == XCB_WINDOW_NONE)
        m_tops.remove(window);
    else
        m_tops.insert(window, top);
    forget();
}

void X11StackLevels::destroyed(xcb_window_t window)
{
    m_tops.remove(window);
    forget();
}

void X11StackLevels::read(const QVector<xcb_window_t> &tops)
{
    // The requests go out together, and their answers come back together.
    const bool readOrder = !m_orderKnown;
    const xcb_query_tree_cookie_t order = readOrder ? xcb_query_tree(m_connection, m_root) : xcb_query_tree_cookie_t{};
    QVector<xcb_window_t> asked;
    QVector<xcb_get_window_attributes_cookie_t> cookies;
    for (xcb_window_t top : tops) {
        if (top == XCB_WINDOW_NONE || m_shown.contains(top) || asked.contains(top))
            continue;
        asked.append(top);
        cookies.append(xcb_get_window_attributes(m_connection, top));
    }
    if (readOrder) {
        const X11Reply<xcb_query_tree_reply_t> tree(xcb_query_tree_reply(m_connection, order, nullptr));
        const xcb_window_t *children = tree ? xcb_query_tree_children(tree.get()) : nullptr;
        m_rootChildren = tree ? QVector<xcb_window_t>(children, children + xcb_query_tree_children_length(tree.get()))
                              : QVector<xcb_window_t>();
        m_orderKnown = true;
    }
    for (int i = 0; i < asked.size(); ++i) {
        // A frame gone meanwhile is no fault: it is not on the screen.
        xcb_generic_error_t *error = nullptr;
        const X11Reply<xcb_get_window_attributes_reply_t> attributes(
                xcb_get_window_attributes_reply(m_connection, cookies.at(i), &error));
        free(error);
        m_shown.insert(asked.at(i), attributes && attributes->map_state == XCB_MAP_STATE_VIEWABLE);
    }
}

} // namespace platform
