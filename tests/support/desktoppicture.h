#pragma once

// The tests' desktop: a picture of known content under every window, for as long as the object lives,
// as a desktop shows where no window lies. The X server draws it itself (a desktop window at the bottom
// of the stack, with the picture as its background), so it is on the screen whatever the test's own
// event loop does. Bright tiles of many colours and no black, white or grey: a window that shows black,
// or another picture, where the desktop should show is told from it.

#include <QImage>
#include <QPoint>
#include <QRegion>
#include <QRgb>

class DesktopPicture
{
public:
    DesktopPicture();
    ~DesktopPicture();
    DesktopPicture(const DesktopPicture &) = delete;
    DesktopPicture &operator=(const DesktopPicture &) = delete;

    // The window of the picture that is up; 0 when none is.
    static quint32 shown();
    // Puts it back under every window (a manager started since may have stacked its own below it).
    void lower();
    // Waits (up to the bound) until the screen shows most of it. A compositing manager started on a
    // machine busy with other work can take tens of seconds to draw its first frame.
    bool waitUntilOnScreen(int timeoutMs = 60000) const;

    // What it shows at a point of the screen.
    static QRgb colourAt(const QPoint &point);

    // What became of the picture between two pictures of the whole screen, outside `excluded`: the
    // pixels that showed it in `before` are judged, and those `after` no longer shows it in are lost.
    struct Change
    {
        qint64 judged = 0;
        qint64 lost = 0;
        double lostShare() const { return judged ? double(lost) / double(judged) : 1.0; }
    };
    static Change change(const QImage &before, const QImage &after, const QRegion &excluded = QRegion());
    // Share of the screen's pixels that show it, in a picture of the whole screen.
    static double shownShare(const QImage &screen);

private:
    quint32 m_window = 0;
    quint32 m_picture = 0;
};
