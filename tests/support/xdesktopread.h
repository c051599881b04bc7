#pragma once

// One read of the screen's windows, the server grabbed while it lasts so that nothing changes half-way:
// the server's stacking order and what the window manager says of the windows it manages. On a bare
// server the mapped top-level windows a manager would take in stand for its lists, bottom to top.

#include <QHash>
#include <QList>
#include <QRect>
#include <QString>
#include <QStringList>

class XDesktopRead
{
public:
    struct Window
    {
        quint32 id = 0;
        // The root's child that holds it: the window itself on a bare server, its frame under a manager.
        quint32 top = 0;
        // _NET_WM_PID; 0 when the window does not say.
        qint64 pid = 0;
        // _NET_WM_NAME.
        QString title;
        // _NET_WM_STATE, by atom name.
        QStringList states;
        // Mapped, and every window above it too: on the screen unless covered.
        bool viewable = false;
        // Its place and size on the screen.
        QRect geometry;
    };

    // Reads the screen once; `alsoRead` names windows to describe besides the listed ones.
    static XDesktopRead take(const QList<quint32> &alsoRead = {});

    // Whether a window manager owned the screen at the read.
    bool managed = false;
    // The root's children from bottom to top, as the server stacks them.
    QList<quint32> serverStack;
    // _NET_CLIENT_LIST_STACKING, bottom to top; _NET_CLIENT_LIST, in the order the windows were mapped.
    QList<quint32> clientStacking;
    QList<quint32> clients;
    // _NET_ACTIVE_WINDOW; 0 when none.
    quint32 activeWindow = 0;
    // Every listed window, the active one and those asked for, by id.
    QHash<quint32, Window> windows;

    // Where the window lies in the server's stack (its frame's place under a manager); -1 when it is
    // not on the screen or was not read.
    int serverLevel(quint32 window) const;
    // Where the window lies in the manager's stacking list; -1 when it is not listed.
    int managerLevel(quint32 window) const;
    // The listed windows of one process.
    QList<quint32> clientsOf(qint64 pid) const;
};
