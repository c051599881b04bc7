/*
 * Gives a sub-toolbar action its pop-up. The helper builds the frame, the owner button's click
 * shows it, the hide signal hides it, and updateButtonLocation passes the edge on to the frame.
 * Each connection has the frame as its context, so it is dropped when the frame is destroyed.
 */
#include "subtoolbaraction.h"

#include "skindockwidget.h"
#include "styletoolbarhelper.h"
#include "windowrelease.h"

#include <QToolButton>

namespace drawlet {
namespace ui {

SubToolbarAction::SubToolbarAction(const QString &skin, QWidget *parent, QToolButton *owner,
                                   QObject *objectParent)
    : QAction(objectParent)
    , toolbarHelper(new StyleToolbarHelper(skin, owner, parent))
    , ownerButton(owner)
{
    SkinDockWidget *popUp = toolbarHelper->getSkin();
    if (owner)
        connect(owner, &QToolButton::clicked, popUp, [popUp] { WindowRelease::showWindow(popUp); });
    connect(this, &SubToolbarAction::hide, popUp, [popUp] { WindowRelease::hideWindow(popUp); });
    connect(this, &SubToolbarAction::updateButtonLocation, popUp,
            &SkinDockWidget::changeLocationSlot);
}

SubToolbarAction::~SubToolbarAction() = default;

SkinDockWidget *SubToolbarAction::getSkin() const
{
    return toolbarHelper->getSkin();
}

void SubToolbarAction::setHideByToolbuttonObjectName(QString objectName)
{
    // A name equal to this action's object name leaves the pop-up open; any other name closes it.
    if (objectName != this->objectName())
        emit hide();
}

} // namespace ui
} // namespace drawlet
