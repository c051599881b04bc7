#include "x11/x11display.h"

#include "core/standarderrorhold.h"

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

X11Display::Answer X11Display::tryConnection(const QByteArray &displayName)
{
    // A server that refuses the connection answers the setup with its reason, which libxcb writes on
    // standard error and keeps nowhere else; a connection that reaches no server writes nothing. Both
    // are the same error to the caller.
    StandardErrorHold hold;
    xcb_connection_t *connection = xcb_connect(displayName.isEmpty() ? nullptr : displayName.constData(), nullptr);
    const int error = xcb_connection_has_error(connection);
    xcb_disconnect(connection);
    const QByteArray said = hold.text().simplified();
    hold.release(false);
    Answer answer;
    if (!error)
        answer.kind = Answer::Connected;
    else if (error == XCB_CONN_ERROR && !said.isEmpty())
        answer = Answer{Answer::Refused, said};
    return answer;
}

} // namespace platform
