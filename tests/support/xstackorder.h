#pragma once

// Reads the X server's stacking order, for tests of which window lies above which with and without a
// window manager. Read with requests of its own, never through the program's window-system code: what
// judges the program must not share its faults.

#include <QList>
#include <QPair>
#include <QPoint>
#include <QString>

class QWidget;

class XStackOrder
{
public:
    // The root window's children from bottom to top, as the server stacks them.
    static QList<quint32> rootStack();
    // A window's children from the bottom of their stack up; none once it is gone.
    static QList<quint32> childrenOf(quint32 window);
    // Where the widget's window lies in that stack (its frame's place under a window manager, which
    // puts each window into a frame of its own); -1 when it is not mapped on the root.
    static int levelOf(const QWidget *widget);
    // Whether each of `upper` lies above every one of `lower` that is on screen.
    static bool above(const QList<const QWidget *> &upper, const QList<const QWidget *> &lower);
    // The widgets by name from bottom to top, for a failure's message.
    static QString describe(const QList<QPair<QString, const QWidget *>> &widgets);
    // The root's child that shows at the point, the uppermost there (a window itself on a bare server, a
    // manager's frame or the manager's own window otherwise); input-only windows, which show nothing,
    // are passed over.
    static quint32 topAt(const QPoint &point);
    // The root's child that holds the window: the window itself on a bare server, the frame a manager
    // gave it otherwise; 0 once it is gone.
    static quint32 topOf(quint32 window);

private:
    XStackOrder() = delete;
};
