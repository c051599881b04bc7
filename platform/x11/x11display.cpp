#include "x11/x11display.h"

#include <QX11Info>

#include <X11/Xlib.h>
#include <xcb/xcb.h>

namespace platform {

QByteArray X11Display::guiDisplayName()
{
    if (!QX11Info::isPlatformX11() || !QX11Info::display())
        return QByteArray();
    return QByteArray(DisplayString(QX11Info::display()));
}

bool X11Display::guiConnectionBroken()
{
    xcb_connection_t *connection = QX11Info::isPlatformX11() ? QX11Info::connection() : nullptr;
    return connection && xcb_connection_has_error(connection);
}

bool X11Display::reachable(const QByteArray &displayName)
{
    xcb_connection_t *connection = xcb_connect(displayName.isEmpty() ? nullptr : displayName.constData(), nullptr);
    const bool connected = !xcb_connection_has_error(connection);
    xcb_disconnect(connection);
    return connected;
}

} // namespace platform
