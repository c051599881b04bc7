#pragma once

// One read of the screen's windows on the walker's own connection, the server grabbed while it lasts: the
// root's children as the server stacks them, the programs' windows found in them (by the process that
// made them), and what the window manager says of them. Nothing of it comes from the programs.

#include "xdesktopread.h"

#include <QHash>
#include <QList>
#include <QRect>
#include <QSet>
#include <QString>
#include <QStringList>

class WalkConnection;

class WalkScreenRead
{
public:
    struct Top
    {
        quint32 id = 0;
        QRect rect;
        bool mapped = false;
        // An input-only window draws nothing.
        bool drawn = false;
    };

    // What a pager reads of a window (its frame, process, title, states, place), and besides:
    struct Window : XDesktopRead::Window
    {
        QStringList types;
        // ICCCM's WM_STATE: 1 normal, 3 iconic.
        int wmState = 0;
        // Mapped, and its ancestors too, iconic or not.
        bool mapped = false;
        bool overrideRedirect = false;

        // On the screen unless another window covers it: mapped, neither iconic nor hidden.
        bool shown() const;
        bool has(const char *state) const;
    };

    // Reads the screen; the windows of the processes `pids` are the programs'.
    static WalkScreenRead take(WalkConnection &connection, const QSet<qint64> &pids);

    bool managed = false;
    QRect screen;
    // The root's children, bottom to top.
    QList<Top> stack;
    // _NET_CLIENT_LIST_STACKING, bottom to top, and _NET_ACTIVE_WINDOW; on a bare server the programs'
    // mapped windows that a manager would take in stand for the list.
    QList<quint32> clientStacking;
    quint32 active = 0;
    // The programs' windows, by id.
    QHash<quint32, Window> windows;

    // The programs' windows of one process, in the server's order, bottom to top.
    QList<quint32> windowsOf(qint64 pid) const;
    // The window of that process with that title; 0 when none.
    quint32 titled(qint64 pid, const QString &title) const;
    // Where the window's top lies in the server's stack; -1 when it is not on the screen.
    int serverLevel(quint32 window) const;
    // Where the window lies in the manager's list; -1 when not listed.
    int managerLevel(quint32 window) const;
    // The root's child at that index.
    int levelOfTop(quint32 top) const;
    // The rectangle of the window's top (its frame).
    QRect topRect(quint32 window) const;
};
