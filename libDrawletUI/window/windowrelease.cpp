#include "windowrelease.h"

#include "desktop/windowsystem.h"

#include <QTimer>
#include <QVariant>
#include <QWidget>
#include <QWindow>

namespace drawlet {
namespace ui {

namespace {

// How often a wait asks again: only while a manager lags behind, for a few round trips each time.
const int RetryMs = 15;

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

void WindowRelease::hideWindow(QWidget *window)
{
    if (!window)
        return;
    nextTicket(window);
    window->hide();
}

WindowRelease::WindowRelease(const QList<QWidget *> &windows, QObject *context, std::function<void()> then,
                             int boundMs)
    : QObject(context)
    , m_then(std::move(then))
    , m_deadline(boundMs)
    , m_retry(new QTimer(this))
{
    for (QWidget *window : windows)
        m_windows.append(window);
    connect(m_retry, &QTimer::timeout, this, &WindowRelease::check);
    m_retry->start(RetryMs);
}

void WindowRelease::check()
{
    QList<QWidget *> windows;
    for (const QPointer<QWidget> &window : qAsConst(m_windows))
        windows.append(window.data());
    if (anyHeld(windows) && !m_deadline.hasExpired())
        return;
    m_retry->stop();
    const std::function<void()> then = std::move(m_then);
    m_then = nullptr;
    deleteLater();
    if (then)
        then();
}

} // namespace ui
} // namespace drawlet
