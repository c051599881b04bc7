#pragma once

#include <QAbstractNativeEventFilter>
#include <QRect>

#include <functional>

#include <xcb/xcb.h>

namespace platform {

// The X server's reports of what it draws of the screen (Damage extension, one rectangle at a time),
// on the toolkit's connection: a damage object on the root window covers every window drawn on it.
class X11ScreenDamage : public QAbstractNativeEventFilter
{
public:
    X11ScreenDamage(xcb_connection_t *connection, xcb_window_t root, std::function<void(const QRect &)> drawn);
    ~X11ScreenDamage() override;
    X11ScreenDamage(const X11ScreenDamage &) = delete;
    X11ScreenDamage &operator=(const X11ScreenDamage &) = delete;

    bool nativeEventFilter(const QByteArray &eventType, void *message, long *result) override;

private:
    xcb_connection_t *m_connection;
    uint32_t m_damage = 0;
    uint8_t m_notifyType = 0;
    std::function<void(const QRect &)> m_drawn;
};

} // namespace platform
