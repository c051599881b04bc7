#pragma once

#include <QObject>
#include <QRect>

#include <memory>

namespace platform {

class X11ScreenDamage;

// Follows where the screen is drawn while it lives: each rectangle the X server draws of what the screen
// shows, a window's own drawing and a background the server paints for a window alike, told as the
// event loop brings the server's reports in. Without a compositing manager a window that goes away
// leaves its pixels on the screen until the windows under it have drawn themselves again, each program
// in its own time: what is drawn tells when they have. Off X11 nothing is ever drawn.
class ScreenDrawing : public QObject
{
    Q_OBJECT

public:
    // Each rectangle drawn, or only the first drawing after each askAgain(): nothing while nobody asks.
    enum class Told { EachRectangle, OnceAsked };

    explicit ScreenDrawing(QObject *parent = nullptr);
    explicit ScreenDrawing(Told told, QObject *parent = nullptr);
    ~ScreenDrawing() override;

    // Told once: the next drawing is told, and none before now.
    void askAgain();

signals:
    // The server drew this rectangle of the screen, in screen coordinates.
    void drawn(const QRect &rect);

private:
    std::unique_ptr<X11ScreenDamage> m_damage;
};

} // namespace platform
