#pragma once

// The walker's own connection to the X server, apart from the toolkit's and the programs': what it judges
// it reads here, as a pager or a screen reader would, with its own walk from a window to the root's child
// that holds it. One connection belongs to one thread.

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QPoint>
#include <QRect>
#include <QString>
#include <QStringList>

#include <xcb/xcb.h>

class WalkConnection
{
public:
    WalkConnection();
    ~WalkConnection();
    WalkConnection(const WalkConnection &) = delete;
    WalkConnection &operator=(const WalkConnection &) = delete;

    bool connected() const;
    xcb_connection_t *get() const { return m_connection; }
    xcb_window_t root() const { return m_root; }
    QRect screen() const { return m_screen; }
    // The bits of a window's id that tell which client made it: the rest are the client's own count.
    quint32 clientBits(quint32 window) const { return window & ~m_idMask; }

    quint32 atom(const char *name);
    QString atomName(quint32 atom);
    // A property's bytes, of any type; null when the window has none (or is gone).
    QByteArray property(quint32 window, const char *name);
    // A property of 32-bit values (windows, atoms, cardinals).
    QList<quint32> values(quint32 window, const char *name);
    // The names of the atoms of a property of atoms (_NET_WM_STATE, _NET_WM_WINDOW_TYPE).
    QStringList atomNames(quint32 window, const char *name);
    // ICCCM's WM_STATE: 1 normal, 3 iconic, 0 withdrawn or none.
    int wmState(quint32 window);

    // The window's children from bottom to top; its parent (0 when gone).
    QList<quint32> children(quint32 window);
    quint32 parent(quint32 window);
    // The root's child that holds the window: itself on a bare server, the frame a manager gave it;
    // 0 once it is gone.
    quint32 topOf(quint32 window);
    // The window's rectangle on the screen; null when gone.
    QRect rectOnScreen(quint32 window);
    // The root's child that a click at the point reaches (input shapes count: a window that lets the
    // clicks through is passed over).
    quint32 topAt(const QPoint &point);
    // Whether the window is mapped and every ancestor too.
    bool viewable(quint32 window);
    // The window that has the keyboard; 0 when none does.
    quint32 focus();

    // Nobody else's requests run between the two.
    void grab();
    void ungrab();
    // Waits until the server has handled every request sent so far.
    void sync();

private:
    xcb_connection_t *m_connection = nullptr;
    xcb_window_t m_root = XCB_WINDOW_NONE;
    quint32 m_idMask = 0;
    QRect m_screen;
    QHash<QByteArray, quint32> m_atoms;
};
