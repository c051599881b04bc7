#include "xstackorder.h"

#include "xmanagerview.h"

#include "x11/x11reply.h"

#include <QRect>
#include <QStringList>
#include <QWidget>
#include <QX11Info>

#include <xcb/xcb.h>

#include <algorithm>
#include <cstdlib>
#include <iterator>

using platform::X11Reply;

namespace {

// The server's answer for the window's place in the tree; null once the window is gone (no error for
// the toolkit: a window a test names may have gone meanwhile).
X11Reply<xcb_query_tree_reply_t> treeAt(xcb_window_t window)
{
    xcb_connection_t *c = QX11Info::connection();
    xcb_generic_error_t *gone = nullptr;
    X11Reply<xcb_query_tree_reply_t> tree(xcb_query_tree_reply(c, xcb_query_tree(c, window), &gone));
    free(gone);
    return tree;
}

X11Reply<xcb_get_window_attributes_reply_t> attributesOf(xcb_window_t window)
{
    xcb_connection_t *c = QX11Info::connection();
    return X11Reply<xcb_get_window_attributes_reply_t>(
            xcb_get_window_attributes_reply(c, xcb_get_window_attributes(c, window), nullptr));
}

bool mapped(xcb_window_t window)
{
    const X11Reply<xcb_get_window_attributes_reply_t> attributes = attributesOf(window);
    return attributes && attributes->map_state == XCB_MAP_STATE_VIEWABLE;
}

bool inputOnly(xcb_window_t window)
{
    const X11Reply<xcb_get_window_attributes_reply_t> attributes = attributesOf(window);
    return attributes && attributes->_class == XCB_WINDOW_CLASS_INPUT_ONLY;
}

// The window's place on the root, its border included.
QRect outline(xcb_window_t window)
{
    xcb_connection_t *c = QX11Info::connection();
    const X11Reply<xcb_get_geometry_reply_t> geometry(
            xcb_get_geometry_reply(c, xcb_get_geometry(c, window), nullptr));
    if (!geometry)
        return {};
    const int border = geometry->border_width;
    return QRect(geometry->x, geometry->y, geometry->width + 2 * border, geometry->height + 2 * border);
}

} // namespace

QList<quint32> XStackOrder::rootStack()
{
    return childrenOf(QX11Info::appRootWindow());
}

QList<quint32> XStackOrder::childrenOf(quint32 window)
{
    QList<quint32> children;
    if (const X11Reply<xcb_query_tree_reply_t> tree = treeAt(window)) {
        const xcb_window_t *first = xcb_query_tree_children(tree.get());
        std::copy(first, first + xcb_query_tree_children_length(tree.get()), std::back_inserter(children));
    }
    return children;
}

int XStackOrder::levelOf(const QWidget *widget)
{
    if (!widget || !widget->isVisible() || !widget->internalWinId())
        return -1;
    const xcb_window_t top = topOf(xcb_window_t(widget->internalWinId()));
    if (top == XCB_WINDOW_NONE || !mapped(top) || XManagerView::iconic(xcb_window_t(widget->internalWinId())))
        return -1;
    return rootStack().indexOf(top);
}

bool XStackOrder::above(const QList<const QWidget *> &upper, const QList<const QWidget *> &lower)
{
    int highestLower = -1;
    for (const QWidget *widget : lower)
        highestLower = std::max(highestLower, levelOf(widget));
    for (const QWidget *widget : upper) {
        const int level = levelOf(widget);
        if (level < 0 || level <= highestLower)
            return false;
    }
    return true;
}

QString XStackOrder::describe(const QList<QPair<QString, const QWidget *>> &widgets)
{
    QList<QPair<int, QString>> levels;
    for (const auto &each : widgets)
        levels.append({levelOf(each.second), each.first});
    std::sort(levels.begin(), levels.end());
    QStringList names;
    for (const auto &each : levels)
        names.append(QStringLiteral("%1 (%2)").arg(each.second).arg(each.first));
    return names.join(QStringLiteral(" < "));
}

quint32 XStackOrder::topAt(const QPoint &point)
{
    // The server's answer counts input-only windows too, which nobody sees: kwin keeps one at the
    // screen's corner for its hot corner. Past such a window, the highest mapped window below it that
    // covers the point is what the user sees there.
    xcb_connection_t *c = QX11Info::connection();
    const xcb_window_t root = QX11Info::appRootWindow();
    const X11Reply<xcb_translate_coordinates_reply_t> reply(
            xcb_translate_coordinates_reply(
                    c, xcb_translate_coordinates(c, root, root, int16_t(point.x()), int16_t(point.y())), nullptr));
    if (!reply)
        return XCB_WINDOW_NONE;
    if (!inputOnly(reply->child))
        return reply->child;
    const QList<quint32> stack = rootStack();
    for (int i = stack.indexOf(reply->child) - 1; i >= 0; --i) {
        if (!inputOnly(stack.at(i)) && mapped(stack.at(i)) && outline(stack.at(i)).contains(point))
            return stack.at(i);
    }
    return XCB_WINDOW_NONE;
}

quint32 XStackOrder::topOf(quint32 window)
{
    // The test's own walk, not the program's: a fault in the program's walk must not fool the reader
    // that judges it. Up through the parents to the root's child; none when the window is gone, or when
    // the tree keeps changing under the walk (no manager nests a window that deep).
    const xcb_window_t root = QX11Info::appRootWindow();
    for (int step = 0; step < 16 && window != XCB_WINDOW_NONE && window != root; ++step) {
        const X11Reply<xcb_query_tree_reply_t> tree = treeAt(window);
        if (!tree)
            break;
        if (tree->parent == root)
            return window;
        window = tree->parent;
    }
    return XCB_WINDOW_NONE;
}
