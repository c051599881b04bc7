/*
 * Keeps one window's microphone list and its audio source in step with the inputs the system
 * reports. syncAudioList rereads the inputs and rebuilds the combo box with "Mute" first. When
 * nothing runs, it picks the saved choice for the window's order, else the input in use, else the
 * first, else Mute. setAudioDevice then replaces the session's audio source. While a recording,
 * stream or countdown runs, the input in use stays if its id is still listed; otherwise what runs
 * is stopped first.
 */
#include "cameramainwidget.h"

#include "cameramainwidget_p.h"
#include "microphonenames.h"

#include "audio/qorvaudiosource.h"
#include "capture/qorvcapturesession.h"
#include "common/lumidesklog.h"
#include "common/settingspath.h"
#include "qorvrtmpintf.h"

#include <QSettings>
#include <QTimer>

using namespace CameraWindowText;

// The microphone list: entry 0 "Mute" (no microphone), then one entry per input, polled every second.
// The chosen microphone stays as long as its unique id is listed; when it goes, a recording or stream
// that used it stops and the saved choice, else the first microphone, else "Mute" takes over.

QString CameraMainWidget::audioSettingKey() const
{
    // Only windows of order 1 and 2 have a saved microphone; any other order gets an empty key, so
    // loading and saving do nothing.
    switch (cameraOrder) {
    case 1:
        return QStringLiteral("Audio/AudioFirst");
    case 2:
        return QStringLiteral("Audio/AudioSecond");
    default:
        return QString();
    }
}

bool CameraMainWidget::compareList(QList<QString> a, QList<QString> b)
{
    // Equal only with the same ids in the same order, so an input that merely moved counts as a
    // change.
    return a == b;
}

void CameraMainWidget::autoSelectAudio()
{
    // Syncs at once; the timer repeats it, and is started only when idle so a running one is not
    // restarted.
    syncAudioList();
    if (!audioPollTimer->isActive())
        audioPollTimer->start();
}

void CameraMainWidget::removeAudioSource()
{
    if (!audioSource)
        return;
    session->removeSource(audioSource);
    delete audioSource;
    audioSource = nullptr;
    voiceCanvas->setLevel(0.0);
}

void CameraMainWidget::setAudioDevice(int index)
{
    if (index < 0)
        return;
    if (index == 0) {
        removeAudioSource();
        setVolumeControlEnable(false);
        return;
    }
    // Entry 0 is Mute, so entry k+1 is audioIds[k]: entry 2 is the second listed input.
    const int k = index - 1;
    if (k >= audioIds.size())
        return;
    // Choosing the input already in use keeps its source, so a rebuild landing on the same entry
    // does not restart it.
    if (audioSource && audioSource->currentUuid() == audioIds.at(k))
        return;
    removeAudioSource();
    audioSource = new QorvAudioSource(audioNames.at(k), audioIds.at(k), k);
    session->addSource(audioSource);
    if (mouseInside)
        session->enableAudioVolumeLevelExport(true);
    qint8 volume = 0;
    // The device's own volume is written back and shown, so slider and source agree.
    audioSource->getVolume(&volume);
    audioSource->setVolume(volume);
    setVolumeControlEnable(true);
    voiceSlider->setValue(volume);
}

void CameraMainWidget::rebuildAudioList()
{
    cbAudio->clear();
    cbAudio->addItem(tr(MuteEntry));
    for (const QString &text : MicrophoneNames::entryTexts(audioNames))
        cbAudio->addItem(text);
}

void CameraMainWidget::fallBackToAudio()
{
    if (loadAudioSetting())
        return;
    // The input in use within the new list, -1 when there is none or it has gone.
    const int kept = audioSource ? audioIds.indexOf(audioSource->currentUuid()) : -1;
    if (kept >= 0) {
        cbAudio->setCurrentIndex(kept + 1);
        return;
    }
    // Entry 1 when at least one microphone is listed (count above 1), else Mute.
    const int entry = cbAudio->count() > 1 ? 1 : 0;
    cbAudio->setCurrentIndex(entry);
    setAudioDevice(entry);
}

void CameraMainWidget::syncAudioList()
{
    QList<QString> names;
    QList<QString> ids;
    // A failed query leaves the list and the selection as they are.
    if (QorvAudioSource::getAvailableSources(&names, &ids) != 0)
        return;
    // The count check catches a combo emptied while the ids stayed the same.
    if (compareList(ids, audioIds) && cbAudio->count() == ids.size() + 1)
        return;
    // A window opening fills the list its last close emptied, on every layout change: only a list
    // already shown (it always holds "Mute") can change.
    if (cbAudio->count() > 0)
        _LumideskLog::log(Journix::Warning, "Audio list changed.");
    // Disconnected so clearing and refilling fire no setAudioDevice with passing indices;
    // reconnected at the end.
    disconnect(cbAudio, QOverload<int>::of(&QComboBox::currentIndexChanged), this, &CameraMainWidget::setAudioDevice);
    audioNames = names;
    audioIds = ids;
    rebuildAudioList();

    // Countdowns count as busy, so a recording or stream about to start keeps its microphone.
    const bool busy = recordCountdownTimer->isActive() || liveCountdownTimer->isActive() || recordState != 0
                      || liveTimer->isActive();
    if (!busy) {
        fallBackToAudio();
    } else if (audioSource) {
        const int kept = audioIds.indexOf(audioSource->currentUuid());
        if (kept >= 0) {
            // The indices shifted, so only the shown entry moves; the source itself is kept.
            cbAudio->setCurrentIndex(kept + 1);
        } else {
            // The sound of what runs is gone: end it rather than go on without it.
            stopCountdowns();
            if (recordState != 0)
                recordStop();
            if (liveTimer->isActive())
                stopLiveStream();
            fallBackToAudio();
            setToDisable(false);
            updateSeeThrough();
        }
    }
    connect(cbAudio, QOverload<int>::of(&QComboBox::currentIndexChanged), this, &CameraMainWidget::setAudioDevice,
            Qt::UniqueConnection);
}

bool CameraMainWidget::loadAudioSetting()
{
    const QString key = audioSettingKey();
    if (key.isEmpty())
        return false;
    const QString saved = QSettings(_GUID_SETTING_INI, QSettings::IniFormat).value(key).toString();
    if (saved.isEmpty())
        return false;
    // Matches the display text doSaveAudioSetting stored, exactly and case-sensitively; a renamed
    // entry no longer matches.
    const int entry = cbAudio->findText(saved, Qt::MatchExactly | Qt::MatchCaseSensitive);
    if (entry < 0)
        return false;
    cbAudio->setCurrentIndex(entry);
    setAudioDevice(entry);
    return true;
}

void CameraMainWidget::doSaveAudioSetting(QModelIndex index)
{
    const QString key = audioSettingKey();
    if (key.isEmpty() || !index.isValid())
        return;
    QSettings settings(_GUID_SETTING_INI, QSettings::IniFormat);
    settings.setValue(key, index.data(Qt::DisplayRole).toString());
}

void CameraMainWidget::setPopupShow()
{
    comboPopupShown = true;
}

void CameraMainWidget::setPopupHide()
{
    comboPopupShown = false;
}

// ---- volume ----

void CameraMainWidget::voiceAdd()
{
    if (!audioSource)
        return;
    // Steps of 10 within 0 to 100: 95 goes to 100, 40 to 50.
    const int value = voiceSlider->value() > 90 ? 100 : voiceSlider->value() + 10;
    voiceSlider->setValue(value);
    audioSource->setVolume(qint8(value));
}

void CameraMainWidget::voiceDecress()
{
    if (!audioSource)
        return;
    // Below 10 goes to 0: 5 goes to 0, 40 to 30.
    const int value = voiceSlider->value() < 10 ? 0 : voiceSlider->value() - 10;
    voiceSlider->setValue(value);
    audioSource->setVolume(qint8(value));
}

void CameraMainWidget::setVoice()
{
    if (!audioSource)
        return;
    audioSource->setVolume(qint8(voiceSlider->value()));
}
