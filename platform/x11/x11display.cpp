#include "x11/x11display.h"

#include <QX11Info>

#include <X11/Xlib.h>

namespace platform {

QByteArray X11Display::guiDisplayName()
{
    if (!QX11Info::isPlatformX11() || !QX11Info::display())
        return QByteArray();
    return QByteArray(DisplayString(QX11Info::display()));
}

} // namespace platform
