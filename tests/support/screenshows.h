#pragma once

// Whether the screen shows what a window painted, as a user looking at it would judge: the screen's
// pixels in the window's rectangle, where no other window lies above it, against the window's own
// rendering. A window mapped but never drawn, drawn black, or drawn and then lost fails; see-through
// parts of the rendering (transparent pixels, and what lies outside the window's shape) are not judged.

#include <QImage>
#include <QList>
#include <QRect>
#include <QString>
#include <QStringList>

#include <functional>

class QProcess;
class QWidget;

class ScreenShows
{
public:
    // One window to judge: its X window, a name for messages, and its rendering now, the size of the
    // window (rendered afresh for each look, as a live picture changes).
    struct Window
    {
        quint32 id = 0;
        QString name;
        std::function<QImage()> painted;
    };

    // Share of the judged pixels that may differ (a live picture moves between the two reads).
    static constexpr double Tolerance = 0.04;

    // Every shown top-level window of this process (tool tips aside: they come and go on their own).
    static QList<Window> ownWindows();
    // One widget's window.
    static Window of(QWidget *window, const QString &name = QString());
    // The shown top-level windows of another program's test host (DrawletAppTestHost), which renders its
    // windows when asked on its standard input; the process holds its input and output.
    static QList<Window> windowsOf(QProcess *host, const QString &program);

    // Faults of the windows, one line each; empty when each shows what it painted. Each window is looked
    // at until it does, up to the bound: what is drawn late is drawn, what is never drawn fails. The
    // images of a failure are saved for the message.
    static QStringList faults(const QList<Window> &windows, int timeoutMs = 5000);
    static QStringList faultsOfOwnWindows(int timeoutMs = 5000) { return faults(ownWindows(), timeoutMs); }

    // What the screen shows in the rectangle now.
    static QImage screen(const QRect &area);

    // Whether a compositing manager draws the screen, seen from the pixels: a half-transparent window
    // over an opaque one shows their blend only when one does. Any window manager that claims the
    // compositing selection but leaves the screen to the server fails this.
    static bool compositingSeen();

private:
    // Empty when the window shows what it painted now; else why not.
    static QString judge(const Window &window, QString *saved);
    ScreenShows() = delete;
};
