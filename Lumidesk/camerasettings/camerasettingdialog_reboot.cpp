/*
 * Applies the video output choices to the camera, reports them, and runs the timed restart that
 * follows a sensor mode or H264 change. applyOutputMode sets the matching formats directly and
 * closes. setOutputModeDefault only moves the lists, unless the default sensor mode differs; then
 * it leads to the restart prompt, whose Yes runs showProgressPage. showProgressPage writes to the
 * camera, emits the restart signals and starts m_restartTimer, whose ticks advance the progress
 * bar; when the bar is full, finishRestart runs and, after a further delay, delayRestart ends the
 * reboot state. isRestartRunning reads m_isRebooting and the timer together.
 */
#include "camerasettingdialog_p.h"

#include "common/camerafirmwareversion.h"
#include "notificationdialog.h"
#include "vantoupdater.h"

#include <QTimer>

using namespace camerasettings;

namespace {
enum ResolutionReport {
    ResolutionDetails = 0x1100000c,
    ResolutionApplied = 0x1100000d,
};
} // namespace

void CameraSettingDialog::applyOutputMode()
{
    ensureForm();
    if (!m_camera) {
        closeDialog();
        return;
    }
    const QString resolution = ui.cbResolution->currentText();
    const QString mode = ui.cbOutputMode->currentText();
    const VideoFormat active = m_camera->getActiveFormat();
    // Compared with the active format before anything is applied, so a resolution report goes out
    // only when the resolution really changes.
    const bool resolutionChanged = resolutionText(active.width, active.height) != resolution;
    bool refused = false;
    // Every format whose codec text and resolution text both match is applied, not just the first
    // one found.
    for (const VideoFormat &format : m_camera->getVideFormats()) {
        if (videoFormateToString(format.codecType) != mode
            || resolutionText(format.width, format.height) != resolution)
            continue;
        int fps = 0;
        // A frame-rate entry such as "30fps" splits at "fps" into "30", which gives 30. Without
        // that list, the format's first rate is used, and 0 when it has none.
        if (m_isFrameRateSupported)
            fps = ui.cbFrameRate->currentText().split(QStringLiteral("fps")).value(0).toInt();
        else if (!format.frameRates.isEmpty())
            fps = int(format.frameRates.first());
        if (succeeded(m_camera->setActiveFormat(format.index, fps))) {
            emit settingApplied();
        } else {
            refused = true;
            emit setActiveFormatError();
        }
    }
    if (refused) {
        // The camera kept its format: the user learns it here and may choose again, and nothing is
        // counted as applied.
        showApplyFailure();
        return;
    }

    // For example, "848 x 480" becomes "848X480", the form both reports carry.
    const QString resolutionWord = QString(resolution).replace(QStringLiteral(" x "), QStringLiteral("X"));
    if (resolutionChanged)
        reportResolution(resolutionWord);
    reportOutputMode(resolutionWord);
    closeDialog();
}

void CameraSettingDialog::reportResolution(const QString &resolutionWord)
{
    // An update object of its own, for the versions only: it downloads nothing, and its folder is
    // private, so making and deleting it leaves every other update object's files alone.
    VantoUpdater updater;
    const QString firmware = cameraFirmwareVersion(updater, m_camera);
    // The dialog's own size, for example "405X425" at the big size.
    const QString window = QString::number(width()) + QLatin1Char('X') + QString::number(height());
    const QString name = m_camera->getName();
    // Two reports in this order: first the bare fact that a resolution was applied, then its
    // details with the firmware and software versions.
    sendAnalytics(ResolutionApplied, m_cameraOrder, name);
    sendAnalytics(ResolutionDetails, m_cameraOrder, name, resolutionWord, window, firmware,
                  updater.getCurrentSWVersion());
}

void CameraSettingDialog::reportOutputMode(const QString &resolutionWord)
{
    QString setting = getSensorModeValue() + QStringLiteral("&Resolution=") + resolutionWord;
    // Whichever value H264Output holds, the report carries MAC in its place.
    if (setting.contains(QStringLiteral("H264Output=Off")))
        setting.replace(QStringLiteral("H264Output=Off"), QStringLiteral("H264Output=MAC"));
    else
        setting.replace(QStringLiteral("H264Output=On"), QStringLiteral("H264Output=MAC"));
    sendAnalytics(OutputModeApplied, m_cameraOrder, m_camera->getName(), setting);
}

void CameraSettingDialog::showApplyFailure()
{
    // Created once as a child of the dialog and reused by every later failure.
    if (!m_applyNotice) {
        m_applyNotice = new NotificationDialog(this);
    }
    m_applyNotice->setTitle(tr("Tivlo"));
    m_applyNotice->setMessage(tr("The camera did not accept this output mode. Please choose another one."));
    m_applyNotice->show();
    m_applyNotice->autoAdjustSize(0);
}

void CameraSettingDialog::setOutputModeDefault()
{
    ensureForm();
    if (!m_camera)
        return;
    if (isSupportedCamera()) {
        // Tells showProgressPage to skip the H264 list and restore the camera's default H264
        // state; it is cleared on close and when the progress bar completes.
        m_isOutputModeDefault = true;
        float mode = 0;
        m_camera->getDefaultSensorMode(&mode);
        // When the default sensor mode is not the one selected, the defaults can only take effect
        // through a restart, so the user is sent to the restart prompt at the small size.
        if (mode != float(rowValue(ui.cbSensorMode, ui.cbSensorMode->currentIndex()))) {
            const int standard = ui.cbSensorMode->findText(sensorModeToString(0));
            // Without a row for the standard mode, nothing is changed.
            if (standard < 0)
                return;
            ui.cbSensorMode->setCurrentIndex(standard);
            changeToSmallSize();
            showRestartPage();
            return;
        }
        // The same sensor mode needs no restart: only the rows for these defaults are selected,
        // and any that are missing are skipped.
        const QList<QPair<QComboBox *, QString>> defaults{{ui.cbOutputMode, QStringLiteral("MJPG")},
                                                          {ui.cbResolution, QStringLiteral("848 x 480")},
                                                          {ui.cbFrameRate, QStringLiteral("30fps")}};
        for (const auto &choice : defaults) {
            const int row = choice.first->findText(choice.second);
            if (row >= 0)
                choice.first->setCurrentIndex(row);
        }
        return;
    }
    const QList<VideoFormat> formats = m_camera->getVideFormats();
    QList<int> heights;
    // Heights of the formats whose codecType is 6; getMinValue then chooses the smallest one of at
    // least 480.
    for (const VideoFormat &format : formats) {
        if (format.codecType == 6)
            heights.append(format.height);
    }
    const int height = getMinValue(heights);
    if (height == -1)
        return;
    // The first format at the chosen height gives the resolution to select.
    for (const VideoFormat &format : formats) {
        if (format.codecType != 6 || format.height != height)
            continue;
        const int mode = ui.cbOutputMode->findText(QStringLiteral("MJPG"));
        if (mode >= 0)
            ui.cbOutputMode->setCurrentIndex(mode);
        const int row = ui.cbResolution->findText(resolutionText(format.width, format.height));
        if (row >= 0)
            ui.cbResolution->setCurrentIndex(row);
        break;
    }
}

void CameraSettingDialog::showProgressPage()
{
    ensureForm();
    if (!m_camera)
        return;
    // Read back through getIsSensorModeReboot by code that handles the camera after the restart.
    m_isSensorModeReboot = true;
    float mode = 0;
    m_camera->getSensorMode(&mode);
    bool defaultH264Off = false;
    m_camera->getDefaultDisableH264(&defaultH264Off);
    emit updateSetting(ui.cbOutputMode->currentText(), ui.cbFrameRate->currentText(),
                       ui.cbResolution->currentText());
    // The H264 rows are Off at 0 and On at 1. With H264 disabled, row 1 means the user turned it
    // on; with it enabled, row 0 means off. The camera is written only when the choice differs
    // from its state.
    if (ui.cbH264Output->currentIndex() == (m_isH264Disabled ? 1 : 0) && !m_isOutputModeDefault) {
        m_camera->setDisableH264(!m_isH264Disabled);
        m_isH264Changed = true;
    }
    const int selected = rowValue(ui.cbSensorMode, ui.cbSensorMode->currentIndex());
    // A new sensor mode is written and announced, which restarts the camera. Without one, an H264
    // change alone asks the camera to reboot.
    if (mode != float(selected)) {
        if (m_isOutputModeDefault)
            m_camera->setDisableH264(defaultH264Off);
        m_camera->setSensorMode(float(selected));
        emit changeSensorMode(selected, m_isOutputModeDefault);
    } else if (m_isH264Changed) {
        if (m_isOutputModeDefault)
            m_camera->setDisableH264(defaultH264Off);
        m_camera->setReboot();
    }
    emit restartCamera(m_camera);
    ui.stackedWidget->setCurrentIndex(5);
    ui.progressBar->setValue(0);
    emit startReboot(true);
    m_isRebooting = true;
    // Any earlier timer is deleted, so that ticks from a former restart cannot advance this bar
    // twice.
    delete m_restartTimer;
    m_restartTimer = new QTimer(this);
    connect(m_restartTimer, &QTimer::timeout, this, &CameraSettingDialog::reStartProgerssBar);
    m_restartTimer->start(m_restartTickMsecs);
}

bool CameraSettingDialog::isRestartRunning() const
{
    return m_isRebooting && m_restartTimer && m_restartTimer->isActive();
}

void CameraSettingDialog::reStartProgerssBar()
{
    ensureForm();
    // If RestartStep were 5, the bar would go from 0 through 95 in steps of 5, and the next tick,
    // at 100, would stop the timer and finish.
    const int value = ui.progressBar->value() + RestartStep;
    if (value <= 99) {
        ui.progressBar->setValue(value);
        return;
    }
    m_restartTimer->stop();
    m_isOutputModeDefault = false;
    ui.progressBar->setValue(100);
    finishRestart();
    // The camera is announced as ready only after this extra delay, not at the moment the bar
    // fills.
    QTimer::singleShot(m_restartFinishMsecs, this, &CameraSettingDialog::delayRestart);
}

void CameraSettingDialog::finishRestart()
{
    // Still on the progress page (shown, or closed during the wait): close as the bar completes. A
    // dialog the user opened again in the meantime stays where the user is.
    if (ui.stackedWidget->currentIndex() == 5) {
        closeDialog();
        return;
    }
    emit startReboot(false);
    m_isRebooting = false;
}

void CameraSettingDialog::delayRestart()
{
    ensureForm();
    emit cameraRestartFinished();
    emit startReboot(false);
    m_isRebooting = false;
    if (m_restartTimer)
        m_restartTimer->stop();
}

// The new intervals take effect at the next showProgressPage; a timer already running keeps its
// interval.
void CameraSettingDialog::setRestartIntervals(int tickMsecs, int finishDelayMsecs)
{
    m_restartTickMsecs = tickMsecs;
    m_restartFinishMsecs = finishDelayMsecs;
}

bool CameraSettingDialog::getIsSensorModeReboot() const
{
    return m_isSensorModeReboot;
}

void CameraSettingDialog::setIsSensorModeReboot(bool reboot)
{
    m_isSensorModeReboot = reboot;
}
