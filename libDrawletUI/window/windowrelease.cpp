#include "windowrelease.h"

#include "desktop/windowsystem.h"

#include <QTimer>
#include <QVariant>
#include <QWidget>
#include <QWindow>

namespace drawlet {
namespace ui {

namespace {

// Each showing and hiding of a window through this class takes the next number: a showing that waits
// happens only if no other came after it.
const char TicketProperty[] = "_drawlet_showTicket";

quint64 nextTicket(QWidget *window)
{
    const quint64 ticket = window->property(TicketProperty).toULongLong() + 1;
    window->setProperty(TicketProperty, ticket);
    return ticket;
}

} // namespace

WindowRelease *WindowRelease::whenReleased(const QList<QWidget *> &windows, QObject *context,
                                           std::function<void()> then, int boundMs)
{
    if (!anyHeld(windows)) {
        if (then)
            then();
        return nullptr;
    }
    return new WindowRelease(windows, context, std::move(then), boundMs);
}

bool WindowRelease::anyHeld(const QList<QWidget *> &windows)
{
    for (QWidget *window : windows) {
        if (window && platform::WindowSystem::heldAfterHiding(window->windowHandle()))
            return true;
    }
    return false;
}

void WindowRelease::showWindow(QWidget *window)
{
    if (!window)
        return;
    const quint64 ticket = nextTicket(window);
    const QPointer<QWidget> guarded(window);
    whenReleased({window}, window, [guarded, ticket] {
        if (guarded && guarded->property(TicketProperty).toULongLong() == ticket)
            guarded->show();
    });
}

quint64 WindowRelease::hideWindow(QWidget *window)
{
    if (!window)
        return 0;
    const quint64 ticket = nextTicket(window);
    window->hide();
    return ticket;
}

void WindowRelease::showAgain(QWidget *window, quint64 hiding)
{
    if (window && window->property(TicketProperty).toULongLong() == hiding)
        showWindow(window);
}

WindowRelease::WindowRelease(const QList<QWidget *> &windows, QObject *context, std::function<void()> then,
                             int boundMs)
    : QObject(context)
    , m_then(std::move(then))
{
    for (QWidget *window : windows)
        m_windows.append(window);
    // The manager's word on one of the program's windows is the time to look again, and the bound
    // ends the wait.
    connect(platform::WindowSystem::instance(), &platform::WindowSystem::managedStateChanged, this,
            &WindowRelease::check);
    QTimer::singleShot(boundMs, this, &WindowRelease::finish);
}

void WindowRelease::check()
{
    QList<QWidget *> windows;
    for (const QPointer<QWidget> &window : qAsConst(m_windows))
        windows.append(window.data());
    if (!anyHeld(windows))
        finish();
}

void WindowRelease::finish()
{
    // Once: the bound and the manager's last word may both come before the deletion.
    if (m_finished)
        return;
    m_finished = true;
    const std::function<void()> then = std::move(m_then);
    m_then = nullptr;
    deleteLater();
    if (then)
        then();
}

} // namespace ui
} // namespace drawlet
