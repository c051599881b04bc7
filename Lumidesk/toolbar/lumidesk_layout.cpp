// Camera layouts: which camera windows exist, how they are wired, their sizes and places, which camera
// each gets, closing a window and swapping the two.

#include "toolbar/lumidesk.h"

#include "camera/generalcamera.h"
#include "camerasettings/camerasettingdialog.h"
#include "camerawindow/cameramainwidget.h"
#include "capture/qorvcapturesession.h"
#include "common/cameralayoutgeometry.h"
#include "common/nativewindowhelpers.h"
#include "common/supportedcamera.h"
#include "desktop/windowsystem.h"
#include "manager/doccammanager.h"
#include "telegate.h"
#include "toolbar/pipwidget.h"

namespace {

// How long a layout waits at most for the manager to take its windows in or let them go. A manager on a
// busy machine takes seconds, and the wait holds nothing up but the layout itself; the bound is for a
// manager that never answers.
constexpr int ManagerCatchesUpMs = 5000;

// Shown in the order given, the last on top; a minimised one is given back.
void showNormally(const QList<CameraMainWidget *> &windows)
{
    for (CameraMainWidget *window : windows)
        window->show();
}

// The window at the layout's size, laid out for it even where the size did not change (no resize event
// then).
void relayoutBySize(CameraMainWidget *window, const QSize &size)
{
    window->resize(size);
    window->relayout();
}

} // namespace

void Lumidesk::followCameras()
{
    if (!m_firstCamera)
        makeFirstCameraWindow();
}

CameraMainWidget *Lumidesk::makeFirstCameraWindow()
{
    m_firstCamera = new CameraMainWidget(nullptr);
    wireCameraWindow(m_firstCamera, 1);
    return m_firstCamera;
}

CameraMainWidget *Lumidesk::makeSecondCameraWindow()
{
    m_secondCamera = new CameraMainWidget(nullptr);
    wireCameraWindow(m_secondCamera, 2);
    m_secondCamera->setComboBox(m_firstCamera->comboBoxSource);
    return m_secondCamera;
}

void Lumidesk::wireCameraWindow(CameraMainWidget *window, int order)
{
    // Slots of one signal run in the order they were connected: keep it.
    const bool first = order == 1;
    window->setLanguage(m_currentLanguage);
    if (first) {
        connect(m_cameraManager, &DocCamManager::nonQorvCameraDetected, window,
                qOverload<GeneralCamera *>(&CameraMainWidget::cameraDetected));
    } else {
        // The first window passes the cameras it does not take on to the second one.
        connect(m_firstCamera, &CameraMainWidget::nonQorvCameraDetected, window,
                qOverload<GeneralCamera *, bool, bool>(&CameraMainWidget::cameraDetected));
    }
    connect(window, &CameraMainWidget::decreaseCamera, this, &Lumidesk::decreaseCameraCount);
    // Either window's swap button exchanges the two; the order they lie in is the stacking policy's.
    connect(window, &CameraMainWidget::switchScreens, this, &Lumidesk::switchScreen);
    connect(window, &CameraMainWidget::zorderChange, this, &Lumidesk::handleZorderChange);
    connect(window, &CameraMainWidget::cameraSelected, this,
            first ? &Lumidesk::handleCameraSelectedFirst : &Lumidesk::handleCameraSelectedSecond);
    const auto sendToClient = first ? &Lumidesk::CameraSendToClient : &Lumidesk::CameraSendToClient2;
    connect(window->settingDialog, &CameraSettingDialog::UIChange, this, sendToClient);
    connect(window, &CameraMainWidget::SendToClient, this, sendToClient);
    // A phone's record command waits while the window's movies are completed (holdsPhoneCommand()).
    connect(window->captureSession(), &QorvCaptureSession::recordingDidEnd, m_telegate, &Telegate::resume);
    if (!first) {
        connect(m_firstCamera, &CameraMainWidget::dialogIsShow, window, &CameraMainWidget::setDialogShowValue);
        connect(window, &CameraMainWidget::dialogIsShow, m_firstCamera, &CameraMainWidget::setDialogShowValue);
    }
    connect(this, &Lumidesk::dialogIsShow, window, &CameraMainWidget::setDialogShowValue);
    connect(window, &CameraMainWidget::dialogIsShow, this, &Lumidesk::setDialogShowValue);
    connect(window->settingDialog, &CameraSettingDialog::startReboot, this, &Lumidesk::setRebootValue);
    // It raises itself no higher than the order of the program's windows allows: under the bar.
    window->setRaise([this](QWidget *raised, const QList<QWidget *> &dialogs) {
        m_stacking->raiseWithinTier(raised, dialogs);
    });
    // Maximised, the window leaves the bar its band at the edge where it is docked.
    window->setAvailableGeometryProvider([this] {
        const QRect available = primaryAvailableGeometry();
        return CameraLayoutGeometry::besideToolbar(available, dockedGeometry(geometry(), available, m_dockEdge),
                                                   m_dockEdge);
    });
    window->setCameraOrder(order);
}

void Lumidesk::keepCameraWindowsClear()
{
    // Docked at another edge, the bar would lie over what the windows placed for the old one have
    // there: they move clear of it as a layout places them, all by the same distance.
    QList<CameraMainWidget *> placed;
    for (CameraMainWidget *window : {m_firstCamera, m_secondCamera}) {
        if (!window || !window->isVisible() || window->isMinimized())
            continue;
        if (window->isMaximizedState())
            window->keepMaximizedClear();
        else
            placed.append(window);
    }
    if (placed.isEmpty())
        return;
    CameraLayoutGeometry::Places places;
    places.first = placed.first()->geometry();
    if (placed.size() > 1)
        places.second = placed.last()->geometry();
    const CameraLayoutGeometry::Places moved = CameraLayoutGeometry::clearOf(places, geometry(), m_dockEdge, primaryAvailableGeometry());
    placed.first()->move(moved.first.topLeft());
    if (placed.size() > 1)
        placed.last()->move(moved.second.topLeft());
}

void Lumidesk::checkShowCameraWidget(int mode)
{
    m_layoutMode = mode;
    m_cameraManager = DocCamManager::getDocCamManager(QMap<QString, QString>());
    // A layout asked for while an earlier one waits replaces it.
    const quint64 ticket = ++m_layoutTicket;

    if (mode >= 0 && mode <= 3) {
        // The layout the user picked: the chooser closed by the click has handed the focus on since.
        platform::WindowSystem::answerUserActionNow();
        // A window of the last layout that the manager has yet to take in is closed once it has:
        // closed before, it would be taken in after the program hid it, and listed though not shown
        // (xfwm4).
        QList<QWindow *> shown;
        for (CameraMainWidget *window : {m_firstCamera, m_secondCamera}) {
            if (window && window->isVisible())
                shown.append(window->windowHandle());
        }
        platform::WindowSystem::whenSettled(
                shown, this,
                [this, mode, ticket] {
                    if (ticket == m_layoutTicket)
                        closeLayout(mode, ticket);
                },
                ManagerCatchesUpMs);
        return;
    }
    finishLayout();
}

void Lumidesk::closeLayout(int mode, quint64 ticket)
{
    QList<QWindow *> closed;
    for (CameraMainWidget *window : {m_firstCamera, m_secondCamera}) {
        if (!window)
            continue;
        window->closeCameraWidget();
        closed.append(window->windowHandle());
    }
    // Placed anew while a manager still holds them, the windows would go where the manager keeps
    // them (kwin drops the requests that come before it let go): placed once it let go of them.
    platform::WindowSystem::whenSettled(
            closed, this,
            [this, mode, ticket] {
                if (ticket == m_layoutTicket)
                    placeLayout(mode);
            },
            ManagerCatchesUpMs);
}

void Lumidesk::placeLayout(int mode)
{
    m_firstCameraSource = nullptr;
    m_secondCameraSource = nullptr;
    if (mode == PipWidget::NoCamera)
        m_pipWidget->setCameraMode(PipWidget::NoCamera);
    else if (mode == PipWidget::SingleCamera)
        showSingleLayout();
    else
        showDualLayout(mode);
    finishLayout();
}

void Lumidesk::finishLayout()
{
    for (CameraMainWidget *window : {m_firstCamera, m_secondCamera}) {
        if (window)
            window->setLiveControlState(m_liveControlShown);
    }
    m_stacking->check();
}

void Lumidesk::showSingleLayout()
{
    if (!m_firstCamera)
        makeFirstCameraWindow();
    CameraMainWidget *window = m_firstCamera;
    CameraLayoutGeometry::Places single;
    single.first = CameraLayoutGeometry::single(primaryGeometry(), primaryAvailableGeometry());
    const QRect place = CameraLayoutGeometry::clearOf(single, geometry(), m_dockEdge, primaryAvailableGeometry()).first;
    window->resetUi();
    window->resize(place.size());
    window->hideCameraWidgetContent();
    window->move(place.topLeft());
    window->hideSwitchBtn();
    m_pipWidget->setCameraMode(PipWidget::SingleCamera);
    relayoutBySize(window, place.size());
    showNormally({window});
    window->autoShowCamera(1);
    window->autoSelectAudio();
    setShadow(window);
    windowUpdate(window);
}

void Lumidesk::showDualLayout(int mode)
{
    if (!m_firstCamera)
        makeFirstCameraWindow();
    if (!m_secondCamera)
        makeSecondCameraWindow();
    const QRect available = primaryAvailableGeometry();
    const CameraLayoutGeometry::Places places = CameraLayoutGeometry::clearOf(
            CameraLayoutGeometry::dual(mode, primaryGeometry(), available), geometry(), m_dockEdge, available);
    const QList<QPair<CameraMainWidget *, QRect>> windows = {{m_firstCamera, places.first},
                                                            {m_secondCamera, places.second}};
    for (const auto &each : windows)
        each.first->resize(each.second.size());
    for (const auto &each : windows) {
        each.first->resetUi();
        each.first->hideCameraWidgetContent();
    }
    for (const auto &each : windows)
        each.first->move(each.second.topLeft());
    for (const auto &each : windows)
        each.first->showSwitchBtn();
    m_pipWidget->setCameraMode(mode);
    for (const auto &each : windows)
        relayoutBySize(each.first, each.second.size());
    // A window maximised from here goes back to its place in the layout.
    for (const auto &each : windows)
        each.first->setRestoreRect(each.first->geometry());
    // The second window last: in picture in picture it is the small one, in front.
    showNormally({m_firstCamera, m_secondCamera});

    assignSupportedCameras();
    m_secondCamera->autoSelectAudio();
    m_firstCamera->autoSelectAudio();
    for (const auto &each : windows) {
        setShadow(each.first);
        windowUpdate(each.first);
    }
}

void Lumidesk::assignSupportedCameras()
{
    QList<GeneralCamera *> supported;
    for (GeneralCamera *camera : m_cameraManager->queryCameras(false)) {
        if (camera && IsSupportVPID(camera->getVID(), camera->getPID()))
            supported.append(camera);
    }
    if (supported.size() >= 1)
        m_firstCamera->setWidgetCamera(supported.at(0));
    if (supported.size() >= 2)
        m_secondCamera->setWidgetCamera(supported.at(1));
}

void Lumidesk::decreaseCameraCount()
{
    m_pipWidget->decreaseCameraCount();
    const int count = m_pipWidget->getCameraCount();
    for (CameraMainWidget *window : {m_secondCamera, m_firstCamera}) {
        if (!window || !window->getBtnCloseClicked())
            continue;
        if (count == 1)
            sendAnalytics(LayoutEvent, PipWidget::LayoutValueBase + PipWidget::SingleCamera);
        else if (count == 0)
            sendAnalytics(LayoutEvent, PipWidget::LayoutValueBase + PipWidget::NoCamera);
        window->setBtnCloseClicked();
    }
    for (CameraMainWidget *window : {m_firstCamera, m_secondCamera}) {
        if (!window)
            continue;
        if (count >= 2)
            window->showSwitchBtn();
        else
            window->hideSwitchBtn();
    }
}

void Lumidesk::switchScreen()
{
    if (!m_firstCamera || !m_secondCamera)
        return;
    const QRect first = m_firstCamera->geometry();
    const QRect second = m_secondCamera->geometry();
    m_firstCamera->hideCameraWidgetContent();
    m_secondCamera->hideCameraWidgetContent();
    // Each takes the other's place, maximised flag and way back at once: the one now filling the
    // area can be restored, the small one can be dragged.
    const QRect firstRestore = m_firstCamera->restoreRect();
    const bool firstMaximized = m_firstCamera->isMaximizedState();
    m_firstCamera->takePlace(second, m_secondCamera->isMaximizedState(), m_secondCamera->restoreRect());
    m_secondCamera->takePlace(first, firstMaximized, firstRestore);

    // The smaller window takes the focus; the stacking policy keeps it in front.
    const qint64 firstArea = qint64(second.width()) * second.height();
    const qint64 secondArea = qint64(first.width()) * first.height();
    CameraMainWidget *front = secondArea < firstArea ? m_secondCamera : m_firstCamera;
    front->setFocus();
    m_stacking->check();

    m_firstCamera->relayout();
    m_secondCamera->relayout();
    windowUpdate(m_firstCamera);
    windowUpdate(m_secondCamera);
}
