/*
 * A colour dialog, always Qt's own widget rather than the platform's, that opens modally from its
 * constructor, centred on the dock screen when that geometry is known, and keeps activation while
 * shown.
 */
#include "qorvcolordialog.h"

#include "dockscreen.h"
#include "nativewindow.h"

#include <QEvent>

namespace drawlet {
namespace ui {

QorvColorDialog::QorvColorDialog(QWidget *parent)
    : QorvColorDialog(QColor(Qt::white), parent)
{
}

QorvColorDialog::QorvColorDialog(const QColor &initial, QWidget *parent)
    : QColorDialog(parent)
{
    setOption(QColorDialog::DontUseNativeDialog);
    setCurrentColor(initial);
    init();
}

void QorvColorDialog::init()
{
    // Laid out first, so it is centred at the size it is shown with.
    adjustSize();
    const QRect screen = DockScreen::geometry();
    if (!screen.isEmpty())
        move(screen.x() + (screen.width() - width()) / 2,
             screen.y() + (screen.height() - height()) / 2);
    // exec blocks, so constructing the dialog returns only after it is closed.
    exec();
}

bool QorvColorDialog::event(QEvent *event)
{
    const bool result = QColorDialog::event(event);
    if (event->type() == QEvent::WindowActivate)
        setWidgetLevel(this, 3);
    else if (event->type() == QEvent::WindowDeactivate && isVisible())
        activateWindow();
    return result;
}

} // namespace ui
} // namespace drawlet
