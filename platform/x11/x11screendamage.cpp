#include "x11/x11screendamage.h"

#include "x11/x11reply.h"

#include <QCoreApplication>

#include <xcb/damage.h>

namespace platform {

X11ScreenDamage::X11ScreenDamage(xcb_connection_t *connection, xcb_window_t root,
                                 std::function<void(const QRect &)> drawn, Reports reports)
    : m_connection(connection)
    , m_drawn(std::move(drawn))
{
    const xcb_query_extension_reply_t *extension = xcb_get_extension_data(connection, &xcb_damage_id);
    if (!extension || !extension->present)
        return;
    // The server takes the client's version before any other request of the extension.
    const X11Reply<xcb_damage_query_version_reply_t> version(
            xcb_damage_query_version_reply(connection, xcb_damage_query_version(connection, 1, 1), nullptr));
    if (!version)
        return;
    m_notifyType = uint8_t(extension->first_event + XCB_DAMAGE_NOTIFY);
    m_damage = xcb_generate_id(connection);
    // Once asked: reported as what was drawn turns from none to some, which it stays until asked again.
    xcb_damage_create(connection, m_damage, root,
                      reports == OnceAsked ? XCB_DAMAGE_REPORT_LEVEL_NON_EMPTY
                                           : XCB_DAMAGE_REPORT_LEVEL_RAW_RECTANGLES);
    xcb_flush(connection);
    QCoreApplication::instance()->installNativeEventFilter(this);
}

X11ScreenDamage::~X11ScreenDamage()
{
    // Gone with the application, the toolkit's connection is closed: the server dropped the damage with it.
    QCoreApplication *application = QCoreApplication::instance();
    if (!m_damage || !application)
        return;
    application->removeNativeEventFilter(this);
    xcb_damage_destroy(m_connection, m_damage);
    xcb_flush(m_connection);
}

void X11ScreenDamage::askAgain()
{
    if (!m_damage)
        return;
    // What was drawn until now is taken as seen.
    xcb_damage_subtract(m_connection, m_damage, XCB_NONE, XCB_NONE);
    xcb_flush(m_connection);
}

bool X11ScreenDamage::nativeEventFilter(const QByteArray &eventType, void *message, long *)
{
    if (eventType != "xcb_generic_event_t")
        return false;
    const auto *event = static_cast<const xcb_generic_event_t *>(message);
    if ((event->response_type & 0x7f) != m_notifyType)
        return false;
    const auto *notify = reinterpret_cast<const xcb_damage_notify_event_t *>(event);
    if (notify->damage != m_damage)
        return false;
    m_drawn(QRect(notify->area.x, notify->area.y, notify->area.width, notify->area.height));
    return true;
}

} // namespace platform
