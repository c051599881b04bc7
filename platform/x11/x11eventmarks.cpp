#include "x11/x11eventmarks.h"

#include <QCoreApplication>

namespace platform {

X11EventMarks::X11EventMarks(xcb_connection_t *connection, xcb_window_t root, xcb_atom_t property,
                             QObject *parent)
    : QObject(parent)
    , m_connection(connection)
    , m_window(xcb_generate_id(connection))
    , m_property(property)
{
    // Off the screen and never mapped: no manager takes it in, and nothing of it is seen.
    const quint32 mask = XCB_EVENT_MASK_PROPERTY_CHANGE;
    xcb_create_window(connection, XCB_COPY_FROM_PARENT, m_window, root, -1, -1, 1, 1, 0, XCB_WINDOW_CLASS_INPUT_ONLY,
                      XCB_COPY_FROM_PARENT, XCB_CW_EVENT_MASK, &mask);
    xcb_flush(connection);
    QCoreApplication::instance()->installNativeEventFilter(this);
}

// The filter leaves the dispatcher as it is destroyed (QAbstractNativeEventFilter).
X11EventMarks::~X11EventMarks()
{
    // Gone with the application, the toolkit's connection is closed: the server dropped the window with it.
    if (!QCoreApplication::instance())
        return;
    xcb_destroy_window(m_connection, m_window);
    xcb_flush(m_connection);
}

quint64 X11EventMarks::mark()
{
    // The mark's number itself is the property's value: a new value each time, which the server tells of.
    const quint32 number = quint32(++m_set);
    xcb_change_property(m_connection, XCB_PROP_MODE_REPLACE, m_window, m_property, XCB_ATOM_CARDINAL, 32, 1, &number);
    xcb_flush(m_connection);
    return m_set;
}

bool X11EventMarks::nativeEventFilter(const QByteArray &eventType, void *message, long *)
{
    if (eventType != "xcb_generic_event_t")
        return false;
    const auto *event = static_cast<const xcb_generic_event_t *>(message);
    if ((event->response_type & 0x7f) != XCB_PROPERTY_NOTIFY)
        return false;
    const auto *property = reinterpret_cast<const xcb_property_notify_event_t *>(event);
    if (property->window != m_window || property->atom != m_property)
        return false;
    // The server tells of the marks in the order they were set.
    emit read(++m_read);
    return true;
}

} // namespace platform
