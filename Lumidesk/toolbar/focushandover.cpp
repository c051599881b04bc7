/*
 * An event filter: on each Show of a top-level window that is neither a popup nor a tooltip, it
 * registers that window with the platform layer, which is given m_next.
 */
#include "toolbar/focushandover.h"

#include "desktop/windowsystem.h"

#include <QEvent>
#include <QWidget>

FocusHandOver::FocusHandOver(std::function<QWindow *()> next, QObject *parent)
    : QObject(parent)
    , m_next(std::move(next))
{
}

bool FocusHandOver::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() != QEvent::Show || !watched->isWidgetType())
        return false;
    auto *widget = static_cast<QWidget *>(watched);
    const Qt::WindowType type = widget->windowType();
    if (widget->isWindow() && type != Qt::Popup && type != Qt::ToolTip && widget->windowHandle())
        platform::WindowSystem::handFocusOnHiding(widget->windowHandle(), this, m_next);
    // Always false, so the show event goes on unchanged.
    return false;
}
