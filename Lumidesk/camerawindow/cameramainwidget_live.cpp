/*
 * Runs this window's live stream: showLiveStreamSetting opens the settings, and startLiveCountdown
 * marks the publisher pending and counts down through liveCountdown. startLiveStream then
 * configures the publisher and turns on the session's H.264 export, and stopLiveStream undoes it.
 * The pending mark and the publisher's streaming state are shared by every window, and
 * streamHeldElsewhere reads them to allow one stream at a time. The publisher's callbacks act only
 * while liveTimer runs. countdownValue and lebalCountdown are shared with the recording countdown.
 */
#include "cameramainwidget.h"

#include "cameramainwidget_p.h"

#include "analytics/bigdata.h"
#include "capture/qorvcapturesession.h"
#include "common/lumidesklog.h"
#include "dialogs/livesettings.h"
#include "dialogs/livestreamsettingdialog.h"
#include "qorvrtmpintf.h"

#include <QTimer>

using namespace CameraWindowText;

// Idle -> settings -> countdown (publisher pending) -> live -> idle. One stream runs on the machine at
// a time: the publisher's busy state covers every publisher of the process.

bool CameraMainWidget::streamHeldElsewhere() const
{
    // Any publisher streaming or pending, or liveControlShown, counts as the machine's stream
    // being taken, including by this window itself.
    return rtmp->isStreaming() || rtmp->isStreamPending() || liveControlShown;
}

void CameraMainWidget::showOneStreamNotice()
{
    showNotificationDialog(tr(StreamTitle), tr(OneStreamMessage), 0);
}

void CameraMainWidget::showLiveStreamSetting()
{
    if (!camera)
        return;
    // This window's own stream or countdown is refused here too, because the settings would start
    // a second one.
    if (streamHeldElsewhere() || liveActive || liveCountdownTimer->isActive()) {
        showOneStreamNotice();
        return;
    }
    liveSettingDialog->loadSetting();
    // Auto-record is offered only when no recording is under way.
    liveSettingDialog->enableAutoRecord(recordState == 0);
    centreOnPrimaryScreen(liveSettingDialog);
    liveSettingDialog->showSetting();
}

void CameraMainWidget::startLiveCountdown()
{
    if (!camera || liveActive || liveCountdownTimer->isActive())
        return;
    // The settings were open for a while: another stream may have started meanwhile.
    if (streamHeldElsewhere()) {
        showOneStreamNotice();
        return;
    }
    setToDisable(true);
    // The pending mark reserves the stream while the countdown runs, so other windows see it as
    // held.
    rtmp->setStreamPending(true);
    countdownValue = 3;
    lebalCountdown->setText(QString::number(countdownValue));
    lebalCountdown->show();
    liveCountdownTimer->start(timing.countdownStepMs);
    updateSeeThrough();
}

void CameraMainWidget::liveCountdown()
{
    // Example: from 3 the ticks show 2, then 1, and the third tick, with before at 1, starts the
    // stream, so it starts three steps after the call.
    const int before = countdownValue--;
    if (before >= 2) {
        lebalCountdown->setText(QString::number(countdownValue));
        liveCountdownTimer->start(timing.countdownStepMs);
        return;
    }
    countdownValue = 0;
    lebalCountdown->hide();
    if (mouseInside)
        showCameraWidgetContent();
    // The mark held the machine's one stream for this window; given up first, the start can tell
    // this window's hold from another's.
    rtmp->setStreamPending(false);
    startLiveStream();
    updateSeeThrough();
}

void CameraMainWidget::reSetLiveStatus()
{
    if (!liveCountdownTimer->isActive())
        return;
    // Cancels only during the countdown, and also releases the pending mark it took.
    liveCountdownTimer->stop();
    countdownValue = 0;
    lebalCountdown->hide();
    rtmp->setStreamPending(false);
    updateSeeThrough();
}

void CameraMainWidget::startLiveStream()
{
    // The settings dialog closes even when the start is then refused.
    if (liveSettingDialog->getShowSettingStatus())
        liveSettingDialog->closeSetting();
    // A countdown still running, a stream already live or no camera means no start.
    if (liveCountdownTimer->isActive() || liveTimer->isActive() || liveActive || !camera)
        return;
    // One stream on the machine, however the start was asked for: the countdown's end, the phone.
    if (streamHeldElsewhere()) {
        _LumideskLog::logPeer("live starts refused while another stream runs", Journix::Warning,
                              "live start refused: another stream runs");
        // Controls are enabled again only when no recording needs them kept disabled.
        if (recordState == 0)
            setToDisable(false);
        if (!remoteCommandActive)
            showOneStreamNotice();
        return;
    }
    setToDisable(true);
    // The record counter is restarted together with liveTimer, so both counters tick in step.
    if (recordRunning) {
        setRecordBlink(false);
        recordTimer->start(timing.counterTickMs);
    }
    liveActive = true;
    liveTimer->start(timing.counterTickMs);
    btnLiveMsg->show();
    btnStartLive->hide();
    btnStopLive->show();
    // The first step is counted at once, as recordClick does for recordings.
    liveElapsedMs += CounterStepMs;

    rtmp->setUrl(liveSettingDialog->getStreamUrl());
    rtmp->setStreamKey(liveSettingDialog->getStreamKey());
    rtmp->setResolutionLevel(liveSettingDialog->getResolutionLevel());
    rtmp->setHasAudio(audioSource != nullptr);
    if (!liveSettingDialog->getStreamUrl().trimmed().isEmpty()) {
        session->enableH264Export(true);
    } else {
        // No server can take a stream without an address: it fails as the publisher's refusal would,
        // without an encoder and a publisher made first for every start a phone sends.
        _LumideskLog::logPeer("camera live streams without an address", Journix::Warning,
                              "camera live stream not sent: no stream address is set");
        // Queued, it arrives after liveTimer has started, so showRtmpNotification acts on it and
        // stops the stream.
        QMetaObject::invokeMethod(this, [this] { showRtmpNotification(QorvRtmpIntf::ConnectFailed); },
                                  Qt::QueuedConnection);
    }

    const bool autoRecord = liveSettingDialog->getAutoRecordStatus();
    // A start from a remote command neither starts an auto-recording nor reports its state back.
    if (!remoteCommandActive) {
        if (autoRecord && recordState == 0)
            recordClick();
        sendState(LiveStateId, 1, 0);
    }
    sendAnalytics(LiveStartEvent, cameraOrder, cameraName(), LiveSettings::serviceLabel(liveSettingDialog->getServiceType()),
                  LiveSettings::levelLabel(liveSettingDialog->getResolutionLevel()), autoRecord);
}

void CameraMainWidget::stopLiveStream()
{
    if (!liveActive && !liveTimer->isActive())
        return;
    // The duration is read before the counter is reset, for the analytics.
    const qint64 seconds = liveElapsedMs / 1000;
    if (recordState == 0)
        setToDisable(false);
    liveActive = false;
    liveTimer->stop();
    setLiveBlink(false);
    liveElapsedMs = 0;
    lbLiveTime->setText(QStringLiteral("00:00:00"));
    frameLiveTime->hide();
    btnLiveMsg->hide();
    btnStartLive->show();
    btnStopLive->hide();
    btnLiveWarring->hide();
    session->enableH264Export(false);
    sendState(LiveStateId, 0, 0);
    if (camera)
        sendAnalytics(LiveStopEvent, cameraOrder, cameraName(), seconds);
    updateSeeThrough();
}

void CameraMainWidget::countLiveTime()
{
    setLiveBlink(!liveBlink);
    liveElapsedMs += CounterStepMs;
    lbLiveTime->setText(msecToString(liveElapsedMs));
}

void CameraMainWidget::showLiveTime()
{
    frameLiveTime->show();
    updateSeeThrough();
}

void CameraMainWidget::hideLiveTime()
{
    frameLiveTime->hide();
    updateSeeThrough();
}

// ---- the publisher's news (queued; a stream stopped meanwhile ignores it) ----

void CameraMainWidget::showRtmpNotification(int ret)
{
    // News that arrives after the stream has stopped is ignored, and codes not listed leave the
    // stream running.
    if (!liveTimer->isActive())
        return;
    const char *message = nullptr;
    switch (ret) {
    case QorvRtmpIntf::ConnectFailed:
        message = ConnectFailedMessage;
        break;
    case QorvRtmpIntf::DataFormatError:
        message = DataFormatMessage;
        break;
    case QorvRtmpIntf::StreamFailed:
        message = StreamFailedMessage;
        break;
    default:
        return;
    }
    stopLiveStream();
    showNotificationDialog(tr(StreamTitle), tr(message), 1);
}

void CameraMainWidget::showUploadWarning(bool status)
{
    if (!liveTimer->isActive())
        return;
    btnLiveWarring->setVisible(status);
}

void CameraMainWidget::liveStatus(int kbps, int fps)
{
    Q_UNUSED(fps)
    if (!liveTimer->isActive())
        return;
    lbSpeed->setText(QStringLiteral("%1 kb/s").arg(kbps));
}

void CameraMainWidget::handleReconnectServer()
{
    if (!liveTimer->isActive())
        return;
    // Export is turned off now and back on after reconnectDelayMs, but only if the stream is still
    // live by then.
    session->enableH264Export(false);
    QTimer::singleShot(timing.reconnectDelayMs, this, &CameraMainWidget::restartLive);
}

void CameraMainWidget::restartLive()
{
    if (!liveTimer->isActive())
        return;
    session->enableH264Export(true);
}
