#pragma once

#include <QHash>
#include <QList>
#include <QVector>

#include <xcb/xcb.h>

namespace platform {

// Where the program's windows lie among the screen's top-level windows, kept as data from one change
// of their order to the next: the root's child that holds each window (the window itself on a bare
// server, the frame a manager put it in otherwise), the order of the root's children and whether each
// of those holding a window of the program is shown. The watch of the screen, which hears every
// change of that order, says when what is kept is out of date; it is read again, in one round trip,
// when next asked for.
class X11StackLevels
{
public:
    X11StackLevels(xcb_connection_t *connection, xcb_window_t root);

    // Where each window lies, counted from the bottom of the root's children; -1 for none and for a
    // window that is not on the screen.
    QList<int> levels(const QList<xcb_window_t> &windows);
    // The order or the showing of the root's children that hold the program's windows may have
    // changed.
    void forget();
    // The window went into `parent` (or back to the root), found by the walk up from it: the root's
    // child that holds it now.
    void reparented(xcb_window_t window, xcb_window_t top);
    void destroyed(xcb_window_t window);
    // The root's child that holds the window, as last found: the window itself where none was.
    xcb_window_t topOf(xcb_window_t window) const { return m_tops.value(window, window); }

private:
    // Reads what is not kept of the root's children and of the tops given, in one round trip.
    void read(const QVector<xcb_window_t> &tops);

    xcb_connection_t *m_connection; // the toolkit's
    xcb_window_t m_root;
    // The root's child that holds a window of the program, where it is not the window itself.
    QHash<xcb_window_t, xcb_window_t> m_tops;
    // The root's children, bottom first, while known.
    QVector<xcb_window_t> m_rootChildren;
    bool m_orderKnown = false;
    // Whether each root child read is on the screen (mapped, as its ancestors are), while known.
    QHash<xcb_window_t, bool> m_shown;
};

} // namespace platform
