/*
 * Decides which camera this window shows and sets it up. The source box keeps each camera's
 * location id as item data, with index 0 meaning no camera. checkSelect either tears everything
 * down to the empty state or releases the old source, finds the matching supported camera and
 * starts it, then sets up zoom, resolution and capture modes. After the session starts, the code
 * checks again whether the camera survived the signals emitted in between. The flags
 * autoSelecting, restartSelecting and closing carry state between selection, error handling and
 * restart, and the remembered resolutions are kept per camera order, with the maker's cameras
 * stored apart from others.
 */
#include "cameramainwidget.h"

#include "cameramainwidget_p.h"
#include "keystonewidget.h"

#include "analytics/bigdata.h"
#include "camera/generalcamera.h"
#include "camerasettings/camerasettingdialog.h"
#include "common/camerafirmwareversion.h"
#include "capture/previewlayer.h"
#include "capture/qorvcapturesession.h"
#include "capture/qorvframesource.h"
#include "capture/qorvframesourceimpl.h"
#include "common/supportedcamera.h"
#include "progressdialog.h"
#include "dialogs/livestreamsettingdialog.h"
#include "manager/doccammanager.h"
#include "vantohqcapture.h"
#include "vantoupdater.h"
#include "common/remotepayload.h"
#include "uvc/uvc_control_range.h"

using namespace CameraWindowText;
using CameraWindowStyle::ZoomLockWidth;

// ---- camera list ----

QString CameraMainWidget::mapDoccamName(GeneralCamera *camera)
{
    if (!camera)
        return QString();
    // Two product ids get fixed display names; every other camera keeps the name it reports.
    switch (camera->getPID()) {
    case 0x0701:
        return QStringLiteral("ZQ40");
    case 0x0810:
        return QStringLiteral("ZR90");
    default:
        return camera->getName();
    }
}

void CameraMainWidget::changeSameName()
{
    // Numbers repeated names, starting after the no-camera entry at index 0. For example, with
    // "Cam" at items 1, 2 and 4, item 1 stays "Cam" and items 2 and 4 become "Cam (2)" and "Cam
    // (3)"; seen keeps a name from being numbered twice.
    QStringList seen;
    for (int i = 1; i < comboBoxSource->count(); ++i) {
        const QString text = comboBoxSource->itemText(i);
        if (seen.contains(text))
            continue;
        seen.append(text);
        int counter = 1;
        for (int j = i + 1; j < comboBoxSource->count(); ++j) {
            if (comboBoxSource->itemText(j) == text) {
                ++counter;
                comboBoxSource->setItemText(j, QStringLiteral("%1 (%2)").arg(text).arg(counter));
            }
        }
    }
}

void CameraMainWidget::setCameraOrder(int order)
{
    cameraOrder = order;
    // The order is also the key for remembered resolutions and is sent with every analytics event.
    settingDialog->setCameraOrder(order);
    applyWindowTitles();
}

void CameraMainWidget::setWidgetCamera(GeneralCamera *wanted)
{
    if (!wanted)
        return;
    // A camera whose location id is not in the list is ignored.
    const int index = comboBoxSource->findData(int(wanted->getLocationID()), Qt::UserRole, Qt::MatchExactly);
    if (index < 0)
        return;
    // Set before the index changes so that a failed start falls back to no camera without a dialog
    // (see startCameraErrorHandle).
    autoSelecting = true;
    comboBoxSource->setCurrentIndex(index);
}

// ---- selection ----

QString CameraMainWidget::cameraName() const
{
    return camera ? camera->getName() : QString();
}

void CameraMainWidget::sendAnalytics(int command, QVariant data1, QVariant data2, QVariant data3,
                                     QVariant data4, QVariant data5, QVariant data6)
{
    // The analytics receiver is connected only around this one emit, so sendCommand reaches it
    // only through these calls.
    connect(this, &CameraMainWidget::sendCommand, analytics, &BigData::receiveCommand);
    emit sendCommand(command, data1, data2, data3, data4, data5, data6);
    disconnect(this, &CameraMainWidget::sendCommand, analytics, &BigData::receiveCommand);
}

bool CameraMainWidget::isMakerCamera() const
{
    // This is false without a camera; otherwise it needs a supported vendor and product pair.
    return camera && IsSupportVPID(camera->getVID(), camera->getPID());
}

float CameraMainWidget::sensorMode() const
{
    float mode = 0.0f;
    // Both no camera and a failed read give 0.
    if (!camera || camera->getSensorMode(&mode) != GeneralCamera::Success)
        return 0.0f;
    return mode;
}

void CameraMainWidget::checkSelect(int index)
{
    // Selections made while the texts are retranslated, while the window is hidden or while it
    // closes are ignored.
    if (retranslating || !isVisible() || closing)
        return;
    if (isMinimized())
        showNormal();
    if (comboBoxSource->count() == 0)
        return;
    // This stays disconnected while the slider's range and value are rebuilt; selectTail
    // reconnects it, so a start that fails leaves it off until the next selection succeeds.
    disconnect(zoomSlider, &QSlider::valueChanged, this, &CameraMainWidget::setZoomRatio);
    // The error code is cleared so that startCameraErrorHandle only sees errors from this attempt.
    lastErrorCode = 0;
    emit SendToClient(CameraStateChangedId, QByteArray());

    if (comboBoxSource->currentIndex() == 0) {
        if (camera)
            sendAnalytics(CameraClosedEvent, cameraOrder, cameraName());
        setToCameraSource();
        emit cameraSelected(nullptr);
        selectTail();
        return;
    }

    releaseOldCamera();
    camera = findSelectedCamera();
    // The capture mode goes back to 0 before the null check, so it resets even when no listed
    // camera matches.
    switchCaptureMode(0);
    if (!camera)
        return;
    if (startSelectedCamera(index))
        selectTail();
}

void CameraMainWidget::releaseOldCamera()
{
    session->stopRunning();
    if (!videoSource)
        return;
    sendAnalytics(CameraClosedEvent, cameraOrder, cameraName());
    session->removeSource(videoSource);
    delete videoSource;
    videoSource = nullptr;
}

GeneralCamera *CameraMainWidget::findSelectedCamera() const
{
    const int location = comboBoxSource->currentData(Qt::UserRole).toInt();
    GeneralCamera *candidate = nullptr;
    // If several supported cameras share the location id, the last one wins; if none matches, the
    // result is null.
    for (GeneralCamera *each : cameraManager->queryCameras(false)) {
        if (!IsSupportVPID(each->getVID(), each->getPID()))
            continue;
        if (int(each->getLocationID()) == location)
            candidate = each;
    }
    return candidate;
}

bool CameraMainWidget::startSelectedCamera(int index)
{
    // The high-quality capture has no camera while starting and gets one back only after a start
    // that holds.
    hqCapture->setControlCamera(nullptr);
    switchCaptureBtnStyle(true);
    hqAvailable = false;

    // A new camera starts on the whole picture, with no crop or digital pan left over from the old
    // one.
    zoom.reset();
    session->setDigitalPTZ(QPointF(0, 0), 1.0f, false);
    loadLastResolution();
    btnCameraSettting->setEnabled(true);

    videoSource = new QorvFrameSource(camera, QorvCaptureSource::Camera);
    const int added = session->addSource(videoSource);
    session->setPreviewWidget(visionWidget);
    // The remembered format is restored only if the session took the source (a negative result
    // means it did not).
    if (added >= 0)
        checkResolution();
    settingDialog->setCamera(camera);
    setUpZoomRange();

    VantoUpdater updater;
    const QString firmwareVersion = cameraFirmwareVersion(updater, camera);

    // This records the far edges (bottom, right) of the current view: the camera's region, or for
    // a crop its fraction of the frame plus its offset. For example, height 1080, fraction 0.5 and
    // origin y 0.25 give 540 + 270 = 810.
    if (index != 0) {
        if (usesCameraZoom()) {
            uvcx_roi_control_t roi;
            if (camera->getROI(&roi) == GeneralCamera::Success) {
                lastPanPosition[0] = roi.wROI_Bottom;
                lastPanPosition[1] = roi.wROI_Right;
            }
        } else {
            const VideoFormat active = camera->getActiveFormat();
            const float fraction = zoom.fraction();
            lastPanPosition[0] = uint16_t(active.height * fraction + int(active.height * zoom.origin().y()));
            lastPanPosition[1] = uint16_t(active.width * fraction + int(active.width * zoom.origin().x()));
        }
    }

    lbTip->hide();
    visionWidget->show();
    keyStoneWidget->show();

    const qint32 result = session->startRunning();
    if (result < 0)
        startCameraErrorHandle(result);
    else
        emit cameraSelected(camera);
    // This is cleared only after startCameraErrorHandle has read it.
    autoSelecting = false;

    if (!camera || closing) {
        // Released meanwhile: by the failed start, by the main window (the other window took the
        // camera) or by a close from one of the signals above.
        if (!closing && comboBoxSource->currentIndex() != 0)
            comboBoxSource->setCurrentIndex(0);
        // The in-use notice is shown only if the start itself succeeded, because failed starts
        // were already explained by the error handler; restarts and closing stay silent.
        if (result >= 0 && !restartSelecting && !closing)
            showNotificationDialog(tr(NoticeTitle), tr(InUseMessage), 0);
        restartSelecting = false;
        return false;
    }

    checkResolution();
    settingDialog->setCamera(camera);
    // High-quality pictures come from the camera when it takes them, else from its latest frame.
    hqCapture->setControlCamera(camera);
    reportCameraOpened(firmwareVersion, updater.getCurrentSWVersion());

    // A camera with an unsupported vendor gets no settings and no zoom. A supported product whose
    // zoom setUpZoomRange locked for a wide format keeps its zoom off.
    if (!IsSupportVID(camera->getVID())) {
        btnCameraSettting->setEnabled(false);
        setZoomDisable(true);
    } else {
        btnCameraSettting->setEnabled(true);
        setZoomDisable(false);
        if (IsSupportPID(camera->getPID()) && zoomLocked)
            setZoomDisable(true);
    }
    // The capture modes this camera and its format offer, and the snapshot button's look with them.
    updateHQAvailable();
    raiseWithDialogs();
    return true;
}

void CameraMainWidget::setUpZoomRange()
{
    // The maker's cameras zoom themselves where they have a zoom; any other camera, and one of theirs
    // without a zoom of its own, is zoomed by cropping its frames (a slider over a zoom the camera does
    // not have would move nothing).
    uvc_control_range range;
    // The camera's own zoom counts only with a range whose maximum is above its minimum; a cropped
    // zoom runs from 0 to MaxLevel - 1.
    ownZoom = isMakerCamera() && camera->getZoomRatioRange(&range) == GeneralCamera::Success
              && range.max > range.min;
    zoomMax = ownZoom ? int(range.max) : ZoomPan::MaxLevel - 1;
    zoomMin = ownZoom ? int(range.min) : 0;
    if (!isMakerCamera()) {
        zoomLocked = false;
        zoomSlider->setRange(zoomMin, zoomMax);
        zoomSlider->setValue(0);
        return;
    }
    // On the maker's cameras, formats at least ZoomLockWidth wide lock the zoom and return the
    // camera's own zoom to 0.
    if (camera->getActiveFormat().width >= ZoomLockWidth) {
        switchCaptureBtnStyle(true);
        setZoomDisable(true);
        zoomLocked = true;
        if (ownZoom)
            camera->setZoomRatio(0.0);
    } else {
        setZoomDisable(false);
        zoomLocked = false;
    }
    zoomSlider->setRange(zoomMin, zoomMax);
    zoomSlider->setValue(cameraZoomValue());
}

int CameraMainWidget::cameraZoomValue() const
{
    double ratio = 0.0;
    // This returns 0 without a zoom of the camera's own or on a failed read; the ratio is
    // truncated toward zero.
    if (!ownZoom || camera->getZoomRatio(&ratio) != GeneralCamera::Success)
        return 0;
    return int(ratio);
}

void CameraMainWidget::reportCameraOpened(const QString &firmwareVersion, const QString &softwareVersion)
{
    const VideoFormat active = camera->getActiveFormat();
    const QString formatSize = QStringLiteral("%1X%2").arg(active.width).arg(active.height);
    connect(this, &CameraMainWidget::sendCommand, analytics, &BigData::receiveCommand);
    // The event carries the order, the name, the format as "WxH", the window size, and the
    // firmware and software versions.
    emit sendCommand(CameraOpenedEvent, cameraOrder, cameraName(), formatSize,
                     QStringLiteral("%1X%2").arg(width()).arg(height()), firmwareVersion, softwareVersion);
    // After a sensor-mode reboot a second event reports the mode with the resolution appended,
    // with H264Output Off or On both reported as MAC. The flag is cleared so this is reported
    // once.
    if (settingDialog->getIsSensorModeReboot()) {
        QString text = settingDialog->getSensorModeValue() + QStringLiteral("&Resolution=") + formatSize;
        if (text.contains(QLatin1String("H264Output=Off")))
            text.replace(QLatin1String("H264Output=Off"), QLatin1String("H264Output=MAC"));
        else if (text.contains(QLatin1String("H264Output=On")))
            text.replace(QLatin1String("H264Output=On"), QLatin1String("H264Output=MAC"));
        emit sendCommand(SensorModeEvent, cameraOrder, cameraName(), text, -1, -1, -1);
        settingDialog->setIsSensorModeReboot(false);
    }
    disconnect(this, &CameraMainWidget::sendCommand, analytics, &BigData::receiveCommand);
}

void CameraMainWidget::selectTail()
{
    updateStreamFrameSize();
    settingDialog->setDefaultCurrentAngle();
    session->setFlip(0, false, false);
    // UniqueConnection keeps repeated selections from connecting the slider twice.
    connect(zoomSlider, &QSlider::valueChanged, this, &CameraMainWidget::setZoomRatio, Qt::UniqueConnection);
}

void CameraMainWidget::setToCameraSource()
{
    // The session is tested only here; the other members are used unchecked.
    if (session)
        session->stopRunning();
    autoSelecting = false;
    if (videoSource) {
        session->removeSource(videoSource);
        delete videoSource;
        videoSource = nullptr;
    }
    camera = nullptr;
    hqCapture->setControlCamera(nullptr);
    hqCapture->stopCapture();
    // A capture cut short reports nothing: the window is no longer waiting for one.
    hqBusy = false;
    progressDialog->hide();
    visionWidget->hide();
    keyStoneWidget->hide();
    bottomBar->hide();
    lbTip->show();
    btnWarring->hide();
    btnCameraSettting->setEnabled(false);
}

void CameraMainWidget::startCameraErrorHandle(qint32 startResult)
{
    if (autoSelecting) {
        autoSelecting = false;
        // A failed automatic selection only drops back to no camera.
        comboBoxSource->setCurrentIndex(0);
        return;
    }
    // The session reports a busy camera only by the start result, a missing input and short bandwidth
    // also through receiveError: whichever came, the user learns why the camera did not open.
    const qint32 code = lastErrorCode != 0 ? lastErrorCode : startResult;
    // Any other code leaves the selection alone and shows nothing.
    if (code == InputNotCreated || code == CameraInUse) {
        comboBoxSource->setCurrentIndex(0);
        showNotificationDialog(tr(NoticeTitle), tr(InUseMessage), 0);
        restartSelecting = false;
    } else if (code == NoBandwidth) {
        comboBoxSource->setCurrentIndex(0);
        showNotificationDialog(tr(NoticeTitle), tr(BandwidthMessage), 0);
    }
}

void CameraMainWidget::handleRestartCamera(GeneralCamera *restarting)
{
    // Dropping to index 0 releases the camera while it restarts; handleRestartFinished picks a
    // camera again afterwards.
    comboBoxSource->setCurrentIndex(0);
    restartCamera = restarting;
}

void CameraMainWidget::handleRestartFinished()
{
    // If the user already chose another camera, the restart selects nothing.
    if (comboBoxSource->currentIndex() != 0)
        return;
    // restartSelecting suppresses the in-use notice in startSelectedCamera; the last item of the
    // list is selected.
    restartSelecting = true;
    comboBoxSource->setCurrentIndex(comboBoxSource->count() - 1);
    autoSelecting = false;
    restartSelecting = false;
}

void CameraMainWidget::handlesetActiveFormatError()
{
}

void CameraMainWidget::handlesetFpsZeroError()
{
}

// ---- resolution memory ----

ResolutionMemory::Mode CameraMainWidget::lastMode() const
{
    ResolutionMemory::Mode mode;
    mode.width = lastWidth;
    mode.height = lastHeight;
    mode.fps = lastFps;
    mode.format = lastFormat;
    return mode;
}

void CameraMainWidget::loadLastResolution()
{
    // Remembered modes are looked up by maker flag, camera order and sensor mode.
    const ResolutionMemory::Mode mode = ResolutionMemory::load(isMakerCamera(), cameraOrder, sensorMode());
    lastWidth = mode.width;
    lastHeight = mode.height;
    lastFps = mode.fps;
    lastFormat = mode.format;
}

void CameraMainWidget::checkResolution()
{
    if (!camera)
        return;
    const ResolutionMemory::Choice choice =
        ResolutionMemory::choose(camera->getVideFormats(), lastMode(), isMakerCamera(), sensorMode());
    // With no valid choice the camera keeps its current format; the stream size follows only a
    // format that was set.
    if (!choice.isValid())
        return;
    if (qint32(camera->setActiveFormat(choice.formatIndex, choice.fps)) >= 0)
        updateStreamFrameSize();
}

void CameraMainWidget::saveLastSetting(int width, int height, QString format, int fps)
{
    ResolutionMemory::Mode mode;
    mode.width = width;
    mode.height = height;
    mode.format = format;
    mode.fps = fps;
    // Maker cameras save the frame rate as well; the other path below leaves fps out of the saved
    // mode.
    ResolutionMemory::save(true, cameraOrder, mode);
}

void CameraMainWidget::saveLastSettingQorvCam(int width, int height, QString format, int)
{
    ResolutionMemory::Mode mode;
    mode.width = width;
    mode.height = height;
    mode.format = format;
    ResolutionMemory::save(false, cameraOrder, mode);
}

void CameraMainWidget::updateStreamFrameSize()
{
    if (!camera)
        return;
    const VideoFormat active = camera->getActiveFormat();
    liveSettingDialog->setFrameSize(active.width, active.height);
    if (isMakerCamera()) {
        // A wide format on a maker camera locks the zoom, drops the capture mode back to 0 and
        // returns to the whole picture.
        if (active.width >= ZoomLockWidth) {
            setZoomDisable(true);
            switchCaptureMode(0);
            zoomLocked = true;
            // The zoom goes back to the whole picture, the camera's own or the crop.
            if (usesCameraZoom()) {
                camera->setZoomRatio(0.0);
            } else {
                zoom.reset();
                setDigitalCrop();
                zoomSlider->setValue(0);
            }
        } else {
            setZoomDisable(false);
            zoomLocked = false;
        }
    }
    // A crop is a fraction of any format and stays; only a camera's own zoom is read back.
    if (usesCameraZoom())
        zoomSlider->setValue(cameraZoomValue());
    // The phone hears 0 while the zoom is locked and 1 otherwise.
    emit SendToClient(ZoomAvailableId, RemotePayload::int32s({zoomLocked ? 0 : 1}));
}

void CameraMainWidget::updatePreferFormat()
{
    if (!camera)
        return;
    const VideoFormat active = camera->getActiveFormat();
    const QString name = ResolutionMemory::videoFormateToString(active.codecType);
    if (isMakerCamera()) {
        // Formats wider than 3000 switch the capture button's style.
        switchCaptureBtnStyle(active.width > 3000);
        saveLastSetting(active.width, active.height, name, active.frameRate);
    } else {
        saveLastSettingQorvCam(active.width, active.height, name, active.frameRate);
    }
}

void CameraMainWidget::updateSaveValue(QString format, QString fps, QString resolution)
{
    if (!camera)
        return;
    // The values come as the strings the settings show and are parsed into a mode before saving.
    const ResolutionMemory::Mode mode = ResolutionMemory::parseShownValues(format, fps, resolution);
    if (isMakerCamera())
        saveLastSetting(mode.width, mode.height, mode.format, mode.fps);
    else
        saveLastSettingQorvCam(mode.width, mode.height, mode.format, mode.fps);
}



QImage CameraMainWidget::latestFrame() const
{
    // The result is an empty image when there is no source, implementation or preview layer.
    QorvFrameSourceImpl *impl = videoSource ? videoSource->getSourceImpl() : nullptr;
    PreviewLayer *layer = impl ? impl->previewLayer() : nullptr;
    return layer ? layer->feed()->currentFrame() : QImage();
}
