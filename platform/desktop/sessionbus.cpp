#include "desktop/sessionbus.h"

#include <QDBusConnection>
#include <QGuiApplication>
#include <QThreadPool>

namespace platform {

void SessionBus::connectMeanwhile()
{
    // Only X11's platform plug-in has that bridge.
    if (!qobject_cast<QGuiApplication *>(QCoreApplication::instance())
        || QGuiApplication::platformName() != QLatin1String("xcb"))
        return;
    // The connection itself is made on the bus library's own thread; only the wait for it is the
    // worker's. The application waits for the pool's work when it ends.
    QThreadPool::globalInstance()->start([] { QDBusConnection::sessionBus(); });
}

} // namespace platform
