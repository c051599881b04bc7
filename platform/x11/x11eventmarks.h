#pragma once

#include <QAbstractNativeEventFilter>
#include <QObject>

#include <xcb/xcb.h>

namespace platform {

// Marks in the stream of events the X server sends the toolkit's connection. The server sends its events
// in the order it makes them, so a mark set now comes back after every event it sent before: its coming
// tells that the toolkit has read them all, however long the program could not run meanwhile. A mark is
// a change of a property of a window of the program's own, never mapped, that the server tells of as an
// event.
class X11EventMarks : public QObject, public QAbstractNativeEventFilter
{
    Q_OBJECT

public:
    X11EventMarks(xcb_connection_t *connection, xcb_window_t root, xcb_atom_t property, QObject *parent);
    ~X11EventMarks() override;

    // Sets a mark and returns its number, counted from 1 in the order set.
    quint64 mark();

    bool nativeEventFilter(const QByteArray &eventType, void *message, long *result) override;

signals:
    // The toolkit has read every event the server sent before the mark of this number, and so before
    // every earlier mark.
    void read(quint64 mark);

private:
    xcb_connection_t *m_connection; // the toolkit's
    xcb_window_t m_window;
    xcb_atom_t m_property;
    quint64 m_set = 0;
    quint64 m_read = 0;
};

} // namespace platform
