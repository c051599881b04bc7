#pragma once

#include <QAbstractNativeEventFilter>
#include <QRect>

#include <functional>

#include <xcb/xcb.h>

namespace platform {

// The X server's reports of what it draws of the screen (Damage extension), on the toolkit's connection:
// a damage object on the root window covers every window drawn on it. Each rectangle drawn, or, asked
// for once, the first drawing after each ask alone: nothing is reported while nobody asks.
class X11ScreenDamage : public QAbstractNativeEventFilter
{
public:
    enum Reports { EachRectangle, OnceAsked };

    X11ScreenDamage(xcb_connection_t *connection, xcb_window_t root, std::function<void(const QRect &)> drawn,
                    Reports reports = EachRectangle);
    ~X11ScreenDamage() override;
    X11ScreenDamage(const X11ScreenDamage &) = delete;
    X11ScreenDamage &operator=(const X11ScreenDamage &) = delete;

    // Reported once: the next drawing is reported, and none before now.
    void askAgain();

    bool nativeEventFilter(const QByteArray &eventType, void *message, long *result) override;

private:
    xcb_connection_t *m_connection;
    uint32_t m_damage = 0;
    uint8_t m_notifyType = 0;
    std::function<void(const QRect &)> m_drawn;
};

} // namespace platform
