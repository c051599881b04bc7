/*
 * Emits drawn() for each rectangle an X11ScreenDamage reports on the root window, made only on the
 * xcb platform; elsewhere m_damage stays null and askAgain does nothing.
 */
#include "desktop/screendrawing.h"

#include "x11/x11screendamage.h"

#include <QGuiApplication>
#include <QX11Info>

namespace platform {

ScreenDrawing::ScreenDrawing(QObject *parent)
    : ScreenDrawing(Told::EachRectangle, parent)
{
}

ScreenDrawing::ScreenDrawing(Told told, QObject *parent)
    : QObject(parent)
{
    // QX11Info has an X connection only under xcb, hence this test first.
    if (QGuiApplication::platformName() == QLatin1String("xcb"))
        m_damage = std::make_unique<X11ScreenDamage>(
                QX11Info::connection(), QX11Info::appRootWindow(), [this](const QRect &rect) { emit drawn(rect); },
                told == Told::OnceAsked ? X11ScreenDamage::OnceAsked : X11ScreenDamage::EachRectangle);
}

void ScreenDrawing::askAgain()
{
    if (m_damage)
        m_damage->askAgain();
}

ScreenDrawing::~ScreenDrawing() = default;

} // namespace platform
