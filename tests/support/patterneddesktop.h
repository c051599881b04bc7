#pragma once

// A desktop of known content, for a test to tell whether the screen still shows the desktop where a
// program's windows lie over it: a window of the test's own filling the screen, typed as the desktop so
// that every window manager keeps it below all others (a bare server keeps it below every window mapped
// after it), painted in tiles of bright colours and no black. What the screen shows of the pattern
// before a program's window comes is held against what it shows with that window up.

#include <QImage>
#include <QRegion>
#include <QWidget>

class PatternedDesktop : public QWidget
{
public:
    PatternedDesktop();

    // Shows it and waits (up to the bound) until the screen shows most of it.
    bool showOnScreen(int timeoutMs = 15000);

    // The pattern's colour at a point of the screen.
    static QRgb colourAt(int x, int y);

    // What became of the pattern between two pictures of the whole screen, outside `excluded`: the
    // pixels that showed it in `before` are judged, and those `after` no longer shows it in are lost.
    struct Change
    {
        qint64 judged = 0;
        qint64 lost = 0;
        double lostShare() const { return judged ? double(lost) / double(judged) : 1.0; }
    };
    static Change change(const QImage &before, const QImage &after, const QRegion &excluded = QRegion());

    // Share of the screen's pixels that show the pattern in a picture of the whole screen.
    static double shownShare(const QImage &screen);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QImage m_pattern;
};
