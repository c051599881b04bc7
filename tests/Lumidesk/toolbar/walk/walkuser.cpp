/*
 * Turns pointer and key actions into xdotool command lines, after reading the pointer's place on
 * the walker's connection. pointerTo is the shared first step: moveTo, click and drag each start
 * with its move, which is empty when the pointer is already there.
 */
#include "walkuser.h"

#include "walkconnection.h"
#include "xdotool.h"

#include "x11/x11reply.h"

QPoint WalkUser::pointer() const
{
    const platform::X11Reply<xcb_query_pointer_reply_t> reply(
            xcb_query_pointer_reply(m_x.get(), xcb_query_pointer(m_x.get(), m_x.root()), nullptr));
    // With no reply the place is taken as (-1, -1), so a move to any other point is still sent.
    return reply ? QPoint(reply->root_x, reply->root_y) : QPoint(-1, -1);
}

QStringList WalkUser::pointerTo(const QPoint &point) const
{
    // A move to where the pointer is already never comes, and xdotool would wait for it.
    if (pointer() == point)
        return {};
    return {QStringLiteral("mousemove"), QStringLiteral("--sync"), QString::number(point.x()),
            QString::number(point.y())};
}

bool WalkUser::moveTo(const QPoint &point)
{
    const QStringList move = pointerTo(point);
    // An empty move means the pointer is there already; that counts as success without running
    // xdotool.
    return move.isEmpty() || xdotool(move);
}

bool WalkUser::click(const QPoint &point)
{
    return xdotool(pointerTo(point) + QStringList{QStringLiteral("click"), QStringLiteral("1")});
}

bool WalkUser::drag(const QPoint &from, const QList<QPoint> &via)
{
    QStringList arguments = pointerTo(from) + QStringList{QStringLiteral("mousedown"), QStringLiteral("1")};
    QPoint at = from;
    for (const QPoint &point : via) {
        // A point equal to the last one reached is skipped for the same reason as in pointerTo.
        // From (0,0) through (5,5), (5,5), (9,9), only the moves to (5,5) and (9,9) are sent.
        if (point == at)
            continue;
        arguments << QStringLiteral("mousemove") << QStringLiteral("--sync") << QString::number(point.x())
                  << QString::number(point.y());
        at = point;
    }
    arguments << QStringLiteral("mouseup") << QStringLiteral("1");
    // The whole drag goes to one xdotool run, so the press, the moves and the release are in a
    // single command.
    return xdotool(arguments);
}

bool WalkUser::key(const QString &name)
{
    return xdotool({QStringLiteral("key"), name});
}
