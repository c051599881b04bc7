// The link to the record and live panel through its controller, and the hand-over of the screen
// between the main program's toolbar and the annotation toolbar.
#include "drawletapp.h"

#include "annotationeditor.h"
#include "annotationscene.h"
#include "captureaction.h"
#include "colorstyleaction.h"
#include "desktop/windowsystem.h"
#include "desktopbackdrop.h"
#include "linewidthandstyleaction.h"
#include "multiskindockwidget.h"
#include "nativewindow.h"
#include "plugmux.h"
#include "skindockwidget.h"
#include "qorvgraphicstextitem.h"
#include "textstylewidget.h"
#include "windowrelease.h"

#include <QAction>
#include <QCoreApplication>
#include <QDebug>
#include <QTimer>

namespace drawlet {
namespace application {

using namespace ui;

bool DrawletApp::createLumideskController()
{
    Plugmux *controller = Plugmux::createPlugmux(nullptr);
    if (!controller) {
        qCritical() << "failed to create plugmux.";
        return false;
    }
    m_controller.reset(controller);
    if (!m_controller->checkServerAlive()) {
        qCritical() << "Lumidesk isn't existed.";
        return false;
    }
    QWidget *panel = m_controller->getPluginWidget();
    connect(m_captureAction, &CaptureAction::captureClicked, controller, &Plugmux::hideWidget);
    connect(m_captureAction, &CaptureAction::captureFinished, controller, &Plugmux::showWidget);
    if (panel) {
        panel->setAttribute(Qt::WA_MacAlwaysShowToolWindow);
        setWidgetLevel(panel, 4);
        panel->hide();
        panel->installEventFilter(this);
    }
    connect(controller, &Plugmux::serverShutdown, QCoreApplication::instance(), &QCoreApplication::quit);
    connect(controller, &Plugmux::lumideskHided, this, &DrawletApp::moveWindowLocationForLumideskHidedSlot);
    // A release on the toolbar frame docks it where the user let it go.
    connect(m_frame, &MultiSkinDockWidget::mouseReleased, this, [this] { m_handedOver = false; });
    connect(m_closeAction, &QAction::triggered, this, &DrawletApp::hidePopUps);
    return true;
}

void DrawletApp::moveWindowLocationForLumideskHidedSlot(int x, int y)
{
    const QPoint point(x, y);
    m_frame->setRedrawWindowPoint(true, point);
    m_frame->setNarowMode(false);
    m_frame->redrawMoveWindowToAttach(point);
    m_handedOverAt = point;
    m_handedOver = true;
    // Whether a compositor draws the screen now, for the whole use of the pen.
    DesktopBackdrop::checkScreen();
    // Without a compositing manager the desktop is taken as it is before the overlay covers it, once the
    // overlay's windows of the last use are off the screen.
    if (m_mode != Mode::Whiteboard && DesktopBackdrop::needed()) {
        m_backdrop->capture({}, [this] { showOverlay(); });
        return;
    }
    delete m_showing;
    m_showing = WindowRelease::whenReleased({this, m_frame}, this, [this] { showOverlay(); });
}

void DrawletApp::showOverlay()
{
    // The user pressed the pen on the main program's toolbar: what shows now answers that press.
    winId();
    platform::WindowSystem::answerUserActionWith(windowHandle());
    // The whiteboard too comes as a window of the screen's size first: see below.
    setWindowState(windowState() & ~Qt::WindowFullScreen);
    show();
    // A manager that frames a window takes its input shape over to the frame only as the window changes
    // it (openbox, xfwm4): shown again in mouse mode, the overlay tells its shape anew, or the new frame
    // takes the clicks the overlay lets through.
    if (m_mode == Mode::Mouse) {
        platform::WindowSystem::onceShownOnScreen(windowHandle(), "input shape", [this](QWindow *) {
            if (m_mode != Mode::Mouse)
                return;
            setMouseTransparent(this, false);
            setMouseTransparent(this, true);
        });
    }
    setShadow(m_editor);
    raise();
    // The overlay takes the keyboard for its text tool; a manager that hides the tool windows of a
    // program without the focus (kwin) shows the toolbar with it.
    activateWindow();
    // Mapped over the overlay, which stays above other windows, the toolbar is marked as asking for
    // attention by a manager that has not yet given the overlay the focus (mutter).
    m_frame->winId();
    platform::WindowSystem::needsNoAttentionOnceShown(m_frame->windowHandle());
    m_frame->show();
    updateSeeThroughShape();
    // The record panel, up already, is shown anew over the overlay mapped over it, as a window that
    // belongs to it (see eventFilter): a manager that takes a new owner for a window mapped already
    // (icewm) would leave it where it was.
    QWidget *panel = m_valid ? m_controller->getPluginWidget() : nullptr;
    if (panel && panel->isVisible()) {
        WindowRelease::hideWindow(panel);
        WindowRelease::showWindow(panel);
    }
    // A window mapped full screen is taken in at the layer its other states give it, and so is a window
    // mapped over one that is full screen (icewm leaves its taskbar over both): the board goes full screen
    // once the manager has taken both in, and takes the toolbar that belongs to it along.
    if (m_mode == Mode::Whiteboard) {
        platform::WindowSystem::whenSettled({windowHandle(), m_frame->windowHandle()}, this, [this] {
            if (m_mode == Mode::Whiteboard && isVisible())
                showWhiteboard();
        });
    }
}

void DrawletApp::showLumideskSlot()
{
    m_backdrop->cancel();
    delete m_showing;
    WindowRelease::hideWindow(this);
    WindowRelease::hideWindow(m_frame);
    // Left where it went, the main toolbar goes back where it stood; placed by the user, it goes where
    // the user left this one. (Just after a window manager took the toolbar in, its position as the
    // toolkit has it can still be the corner of the frame the manager made for it.)
    const QPoint position = m_handedOver ? m_handedOverAt : m_frame->pos();
    m_handedOver = false;
    // The record panel belongs to the program as a whole again.
    if (QWidget *panel = m_valid ? m_controller->getPluginWidget() : nullptr)
        platform::WindowSystem::setTransientFor(panel->windowHandle(), nullptr);
    if (m_valid)
        m_controller->drawletHided(position.x(), position.y());
}

// Everything below serves an X server without a compositing manager, where see-through windows show
// black: desktop annotation draws over a still of the desktop taken just before, and mouse mode cuts
// the window down to the annotations themselves, so the live desktop shows and takes clicks around
// them.
void DrawletApp::enterMode(Mode mode)
{
    const Mode previous = m_mode;
    m_mode = mode;
    if (!m_shapeTimer) {
        m_shapeTimer = new QTimer(this);
        m_shapeTimer->setSingleShot(true);
        m_shapeTimer->setInterval(30);
        connect(m_shapeTimer, &QTimer::timeout, this, &DrawletApp::updateSeeThroughShape);
        connect(m_desktopScene, &QGraphicsScene::changed, m_shapeTimer, [this] {
            if (m_mode == Mode::Mouse && DesktopBackdrop::needed())
                m_shapeTimer->start();
        });
    }
    const bool desktopChangedMeanwhile = previous == Mode::Mouse || previous == Mode::Whiteboard;
    if (mode != Mode::Whiteboard && desktopChangedMeanwhile && isVisible() && DesktopBackdrop::needed())
        refreshBackdrop();
    updateSeeThroughShape();
    update();
}

void DrawletApp::refreshBackdrop()
{
    m_backdrop->capture(QList<QWidget *>{this, m_frame} + popUps(), [this] {
        updateSeeThroughShape();
        update();
    });
}

void DrawletApp::updateSeeThroughShape()
{
    if (m_mode != Mode::Mouse || !DesktopBackdrop::needed()) {
        if (!mask().isEmpty())
            clearMask();
        return;
    }
    const QRegion drawn = DesktopBackdrop::drawnRegion(m_desktopScene, size());
    if (drawn == mask())
        return;
    setMask(drawn);
    // Painting is clipped to the old shape: what the new one uncovers was never painted.
    update();
}

} // namespace application
} // namespace drawlet
