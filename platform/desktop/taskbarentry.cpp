#include "desktop/taskbarentry.h"

#include "desktop/windowsystem.h"

#include <QCoreApplication>
#include <QEvent>
#include <QPointer>
#include <QVariant>
#include <QWidget>

namespace platform {

namespace {

const char EntryProperty[] = "_platform_taskbarEntry";

// Sees every top-level window of the program as it is shown, before it is mapped.
class ShowWatch : public QObject
{
public:
    using QObject::QObject;

    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Show && watched->isWidgetType()) {
            auto *widget = static_cast<QWidget *>(watched);
            if (widget->isWindow() && !TaskbarEntry::hasEntry(widget))
                WindowSystem::skipTaskbar(widget->windowHandle());
        }
        return false;
    }
};

} // namespace

void TaskbarEntry::keepOutAllButEntries()
{
    // Once per application: the watch goes with the application it was made for.
    static QPointer<ShowWatch> watch;
    if (watch || !QCoreApplication::instance())
        return;
    watch = new ShowWatch(QCoreApplication::instance());
    QCoreApplication::instance()->installEventFilter(watch);
}

void TaskbarEntry::give(QWidget *window)
{
    if (!window)
        return;
    window->setProperty(EntryProperty, true);
    keepOutAllButEntries();
}

bool TaskbarEntry::hasEntry(const QWidget *window)
{
    return window && window->property(EntryProperty).toBool();
}

} // namespace platform
