#pragma once

#include "drawletui_global.h"

#include <QList>
#include <QObject>
#include <QPointer>

#include <functional>

class QWidget;

namespace drawlet {
namespace ui {

// Waits for a window manager to let go of windows of the program that were hidden a moment ago. A
// manager that lags behind (a busy machine) keeps a hidden window on the screen, in its frame, for a
// while: a picture of the screen taken meanwhile still shows it, and a window shown again before the
// manager let go of it can end up withdrawn, off the screen, while the program takes it for shown. No
// wait where no manager runs or the manager has caught up, which is nearly always.
class DRAWLETUI_EXPORT WindowRelease : public QObject
{
    Q_OBJECT

public:
    // The longest wait: a manager that never answers does not keep the program's windows away for good.
    static const int DefaultBoundMs = 3000;

    // Calls `then` once no window of the list is held by the manager any more: at once, before this
    // returns, when none is; else from the event loop, at the latest when the bound has passed. The wait
    // belongs to `context` (it ends unanswered with it) and is returned, to be deleted to give it up.
    static WindowRelease *whenReleased(const QList<QWidget *> &windows, QObject *context,
                                       std::function<void()> then, int boundMs = DefaultBoundMs);
    // Whether the manager still holds any of the windows.
    static bool anyHeld(const QList<QWidget *> &windows);

    // Shows the window, once the manager has let go of it; a hideWindow() meanwhile cancels the showing.
    static void showWindow(QWidget *window);
    // Hides the window, and cancels a showing that waits. Returns what tells this hiding from the window's
    // later showings and hidings (0 for no window).
    static quint64 hideWindow(QWidget *window);
    // Shows again a window hidden for a while by the program's own doing, unless it was shown or hidden
    // since that hiding: whoever did so then had the last word (a pop-up closed by the user's click meanwhile
    // stays closed).
    static void showAgain(QWidget *window, quint64 hiding);

private:
    WindowRelease(const QList<QWidget *> &windows, QObject *context, std::function<void()> then, int boundMs);
    void check();
    void finish();

    QList<QPointer<QWidget>> m_windows;
    std::function<void()> m_then;
    bool m_finished = false;
};

} // namespace ui
} // namespace drawlet
