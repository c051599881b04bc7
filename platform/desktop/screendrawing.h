#pragma once

#include <QObject>
#include <QRegion>

#include <memory>

namespace platform {

class X11ScreenDamage;

// Follows where the screen is drawn while it lives: each rectangle the X server draws of what the screen
// shows, a window's own drawing and a background the server paints for a window alike. Without a
// compositing manager a window that goes away leaves its pixels on the screen until the windows under it
// have drawn themselves again, each program in its own time: what is drawn tells when they have. Off
// X11 nothing is ever drawn.
class ScreenDrawing : public QObject
{
    Q_OBJECT

public:
    explicit ScreenDrawing(QObject *parent = nullptr);
    ~ScreenDrawing() override;

    // What was drawn since it was made or last asked, in screen coordinates, as far as the event loop
    // has brought the server's reports in; asking empties it. The server has done all the program asked
    // before the call when it returns, and what it drew until then is reported by the next turns of the
    // event loop.
    QRegion takeDrawn();

private:
    void add(const QRect &rect);

    QRegion m_drawn;
    std::unique_ptr<X11ScreenDamage> m_damage;
};

} // namespace platform
