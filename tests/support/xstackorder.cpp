#include "xstackorder.h"

#include "xmanagerview.h"

#include "x11/x11reply.h"
#include "x11/x11windowtree.h"

#include <QStringList>
#include <QWidget>
#include <QX11Info>

#include <xcb/xcb.h>

#include <algorithm>

using platform::X11Reply;
using platform::X11WindowTree;

namespace {

bool mapped(xcb_window_t window)
{
    xcb_connection_t *c = QX11Info::connection();
    const X11Reply<xcb_get_window_attributes_reply_t> attributes(
            xcb_get_window_attributes_reply(c, xcb_get_window_attributes(c, window), nullptr));
    return attributes && attributes->map_state == XCB_MAP_STATE_VIEWABLE;
}

} // namespace

QList<quint32> XStackOrder::rootStack()
{
    const QVector<xcb_window_t> children = X11WindowTree::childrenOf(QX11Info::connection(), QX11Info::appRootWindow());
    return QList<quint32>(children.cbegin(), children.cend());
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
    xcb_connection_t *c = QX11Info::connection();
    const xcb_window_t root = QX11Info::appRootWindow();
    const X11Reply<xcb_translate_coordinates_reply_t> reply(
            xcb_translate_coordinates_reply(
                    c, xcb_translate_coordinates(c, root, root, int16_t(point.x()), int16_t(point.y())), nullptr));
    return reply ? reply->child : quint32(XCB_WINDOW_NONE);
}

quint32 XStackOrder::topOf(quint32 window)
{
    return X11WindowTree::topOf(QX11Info::connection(), QX11Info::appRootWindow(), window);
}
