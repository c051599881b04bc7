#pragma once

// The user's hand: the pointer and the keyboard as the X server takes them from a person (xdotool's
// test input), so that the window manager sees every click as the programs do.

#include <QList>
#include <QPoint>
#include <QString>
#include <QStringList>

class WalkConnection;

class WalkUser
{
public:
    explicit WalkUser(WalkConnection &x)
        : m_x(x)
    {
    }

    QPoint pointer() const;
    bool moveTo(const QPoint &point);
    bool click(const QPoint &point);
    // Pressed at `from`, moved through each of `via` and let go at the last, as a hand drags.
    bool drag(const QPoint &from, const QList<QPoint> &via);
    bool key(const QString &name);

private:
    QStringList pointerTo(const QPoint &point) const;

    WalkConnection &m_x;
};
