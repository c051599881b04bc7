/*
 * Answers commands from a phone client. Value commands carry one little-endian int32, which is
 * checked against the same limits as the matching control before it is written to the camera and
 * shown. Query commands replace the payload with a reply built from the camera. FromClientCmd
 * dispatches by id, applyRemoteValue and setRemoteValue handle writes, and selectRemoteRow serves
 * lists whose rows carry camera values. The reply builders read ranges, defaults and current
 * values through GeneralCamera member pointers, most of them taken per SliderRow from
 * sliderRows(), and pack them as 32-bit words or bit fields.
 */
#include "camerasettingdialog_p.h"

#include "common/remotepayload.h"
#include "common/supportedcamera.h"
#include "logratelimit.h"

#include <QLoggingCategory>
#include <QScopedValueRollback>
#include <QtEndian>

using namespace camerasettings;

Q_LOGGING_CATEGORY(lcCameraRemote, "lumidesk.camerasettings.remote", QtInfoMsg)

namespace {

enum Query : uint {
    CurrentValues = 0x8000040e,
    Capabilities = 0x8000040f,
    BrightnessRange = 0x80000421,
};

// Only a capacity hint. With four slider rows, the reply traced below comes to 16 + 4 + 32 + 8 +
// 16 + 1 = 77 bytes.
constexpr int CurrentValuesSize = 77;

// The phone's values are a peer's: what they get logged goes through the limit of its kind.
bool logsPhoneValue(const char *kind)
{
    // Asks the limiter whether a warning of this kind may be logged now, so that a stream of bad
    // phone values cannot flood the log.
    return LogRateLimit::admitKind(kind, lcCameraRemote(), QtWarningMsg);
}
constexpr quint8 CapabilityTail = 5;

// A range the camera does not answer goes out as 0, 0; one with minimum equal to maximum as it is.
QByteArray rangeBytes(GeneralCamera *camera, uint32_t (GeneralCamera::*read)(uvc_control_range *))
{
    // The range starts at 0, 0 so that a failed read leaves zeros to send.
    uvc_control_range range{0, 0};
    (camera->*read)(&range);
    return RemotePayload::int32s({qint32(range.min), qint32(range.max)});
}

bool readable(GeneralCamera *camera, uint32_t (GeneralCamera::*read)(uvc_control_range *))
{
    uvc_control_range range{0, 0};
    // The range itself is discarded; only whether the camera answered matters.
    return succeeded((camera->*read)(&range));
}

int readTruncated(GeneralCamera *camera, uint32_t (GeneralCamera::*read)(float *))
{
    float value = 0;
    (camera->*read)(&value);
    // The float is truncated toward zero, so 2.7 gives 2, and a failed read gives 0.
    return int(value);
}

} // namespace

// Always returns 0. Value commands leave the payload as it came; queries overwrite it only when a
// camera is bound, and are otherwise left unchanged.
int CameraSettingDialog::FromClientCmd(unsigned int id, QByteArray &payload)
{
    ensureForm();
    switch (id) {
    case BrightnessChanged:
    case ContrastChanged:
    case SaturationChanged:
    case SharpnessChanged:
    case WhiteBalanceChanged:
    case AutoWhiteBalanceChanged:
    case PowerLineChanged:
    case BacklightChanged:
    case NoiseChanged:
        applyRemoteValue(id, payload);
        break;
    case BasicDefaults:
        if (m_camera)
            payload = remoteBasicDefaults();
        break;
    case AdvancedDefaults:
        if (m_camera)
            payload = remoteAdvancedDefaults();
        break;
    case CurrentValues:
        if (m_camera)
            payload = remoteCurrentValues();
        break;
    case Capabilities:
        if (m_camera)
            payload = remoteCapabilities();
        break;
    case BrightnessRange:
        if (m_camera)
            payload = rangeBytes(m_camera, &GeneralCamera::getBrightnessRange);
        break;
    default:
        break;
    }
    return 0;
}

void CameraSettingDialog::applyRemoteValue(uint id, const QByteArray &payload)
{
    if (!m_camera)
        return;
    // Shorter payloads are dropped; bytes after the first four are ignored.
    if (payload.size() < 4) {
        if (logsPhoneValue("phone setting values too short"))
            qCWarning(lcCameraRemote, "command 0x%08x: payload of %d bytes, 4 needed; ignored", id,
                      int(payload.size()));
        return;
    }
    // For example, the bytes 2c 01 00 00 read as 300.
    const int value = qFromLittleEndian<qint32>(payload.constData());
    // While the phone's value moves the controls, the handlers reached through setValue see the
    // change as remote; the earlier value comes back at scope exit.
    const QScopedValueRollback<bool> remote(m_isRemoteCommand, true);
    if (!setRemoteValue(id, value) && logsPhoneValue("phone values refused by the camera's range"))
        qCWarning(lcCameraRemote, "command 0x%08x: value %d refused by the camera's range", id, value);
}

bool CameraSettingDialog::setRemoteValue(uint id, int value)
{
    // The same limits as the controls: a value the slider or the list could not show changes nothing.
    for (const SliderRow &row : sliderRows()) {
        if (row.command != id)
            continue;
        // A disabled slider, or a value outside the range read for it, refuses the command before
        // the camera is touched.
        if (!row.slider->isEnabled() || !inside(*row.range, value))
            return false;
        (m_camera->*row.write)(float(value));
        row.slider->setValue(value);
        return true;
    }
    switch (id) {
    case WhiteBalanceChanged:
        // The slider is disabled while automatic white balance runs, yet the temperature stays settable.
        if (!ui.btnAuto->isEnabled() || !inside(m_whiteBalanceRange, value))
            return false;
        // setWhiteBalance runs first, then the camera and the slider are set to the same
        // temperature.
        setWhiteBalance(value);
        m_camera->setWhiteBalanceTemporature(static_cast<unsigned short>(value));
        ui.whiteBalanceSlider->setValue(value);
        return true;
    case AutoWhiteBalanceChanged:
        if (!ui.btnAuto->isEnabled())
            return false;
        // A value of 0 sets m_isAutoWhiteBalance to true and any other value to false; setAuto
        // then acts on that flag.
        m_isAutoWhiteBalance = value == 0;
        setAuto();
        return true;
    case PowerLineChanged:
        return selectRemoteRow(ui.cbPowerFrquency, value, &GeneralCamera::setPowerLineFrequency);
    case BacklightChanged:
        // Backlight rows are Off and On; the phone sends the row, which is also the camera's value.
        if (!ui.cbBacklight->isEnabled() || value < 0 || value >= ui.cbBacklight->count())
            return false;
        m_camera->setBacklight(float(value));
        ui.cbBacklight->setCurrentIndex(value);
        return true;
    case NoiseChanged:
        return selectRemoteRow(ui.cbNoise, value, &GeneralCamera::setNoiseReduction);
    default:
        return false;
    }
}

bool CameraSettingDialog::selectRemoteRow(QComboBox *combo, int value, uint32_t (GeneralCamera::*write)(float))
{
    // The phone speaks in camera values, the rows carry them: a value no row carries is out of range.
    const int row = rowOfValue(combo, float(value));
    if (!combo->isEnabled() || row < 0)
        return false;
    (m_camera->*write)(float(value));
    combo->setCurrentIndex(row);
    return true;
}

QByteArray CameraSettingDialog::remoteBasicDefaults()
{
    // Raised for the whole reset, because each slider moved below would otherwise count as a local
    // change.
    const QScopedValueRollback<bool> remote(m_isRemoteCommand, true);
    QByteArray reply;
    const bool zr90 = m_camera->getPID() == ZR90ProductId;
    for (const SliderRow &row : sliderRows()) {
        int field = 0;
        // A row whose range the camera does not answer, or which is flagged hidden for the product
        // checked above, reports 0 and is left alone.
        if (succeeded((m_camera->*row.readRange)(row.range)) && !(zr90 && row.hiddenOnZR90)) {
            float value = 0;
            (m_camera->*row.readDefault)(&value);
            field = int(value);
            (m_camera->*row.write)(float(field));
            row.slider->setValue(field);
        }
        // Four bytes for each row in sliderRows() order, then eight for auto white balance and the
        // temperature.
        reply += RemotePayload::int32s({field});
    }

    int autoOn = 0;
    int temperature = 0;
    // The range read also refreshes m_whiteBalanceRange, the limit that phone temperatures are
    // later checked against.
    if (succeeded(m_camera->getWhiteBalanceTemporatureRange(&m_whiteBalanceRange))) {
        bool autoSupported = false;
        const bool known = succeeded(m_camera->isAutoWhiteBalanceSupported(&autoSupported));
        bool on = false;
        // If auto white balance is supported but its state cannot be read, both words stay 0.
        if (known && autoSupported && !succeeded(m_camera->getAutoWhiteBalanceStatus(&on))) {
            // Neither state is known: nothing to report, nothing to move.
        } else if (known && autoSupported && on) {
            unsigned short current = 0;
            m_camera->getWhiteBalanceTemporature(&current);
            // Auto white balance on: the current temperature is reported and nothing is reset.
            autoOn = 1;
            temperature = current;
        } else {
            unsigned short standard = 0;
            m_camera->getDefaultWhiteBalanceTemporature(&standard);
            temperature = standard;
            // Otherwise the default temperature is reported and shown on the slider.
            ui.whiteBalanceSlider->setValue(temperature);
        }
    }
    reply += RemotePayload::int32s({autoOn, temperature});
    return reply;
}

QByteArray CameraSettingDialog::remoteAdvancedDefaults()
{
    const QScopedValueRollback<bool> remote(m_isRemoteCommand, true);
    const bool supported = isSupportedCamera();
    uvc_control_range range;

    int backlight = 0;
    if (supported && succeeded(m_camera->getBacklightRange(&range))) {
        float value = 0;
        m_camera->getDefaultBacklight(&value);
        m_camera->setBacklight(value);
        backlight = int(value);
        // Any positive default selects row 1 (On), and 0 or less selects row 0.
        ui.cbBacklight->setCurrentIndex(backlight > 0 ? 1 : 0);
    }

    int noise = 0;
    if (supported && succeeded(m_camera->getNoiseReductionRange(&range))) {
        float value = 0;
        m_camera->getDefaultNoiseReduction(&value);
        m_camera->setNoiseReduction(value);
        noise = int(value);
        // The row carrying the default noise value is selected only if such a row exists.
        const int row = rowOfValue(ui.cbNoise, float(noise));
        if (row >= 0)
            ui.cbNoise->setCurrentIndex(row);
    }

    int power = 0;
    if (supported && succeeded(m_camera->getPowerLineFrequencyRange(&range))) {
        float value = 0;
        m_camera->getDefaultPowerLineFrequency(&value);
        power = int(value);
        // A default no row carries would leave the list and the camera apart: off stands in for it.
        if (rowOfValue(ui.cbPowerFrquency, float(power)) < 0)
            power = 0;
        m_camera->setPowerLineFrequency(float(power));
        const int row = rowOfValue(ui.cbPowerFrquency, float(power));
        if (row >= 0)
            ui.cbPowerFrquency->setCurrentIndex(row);
    }

    // Mirror and ceiling are reset even on cameras that are not supported, and they are not part
    // of the reply.
    float standard = 0;
    if (succeeded(m_camera->getMirrorRange(&range))) {
        m_camera->getDefaultMirror(&standard);
        m_camera->setMirror(standard);
    }
    standard = 0;
    if (succeeded(m_camera->getCeilingRange(&range))) {
        m_camera->getDefaultCeiling(&standard);
        m_camera->setCeiling(standard);
    }
    // The reply is three int32 words: backlight, noise and power line, each 0 where it was not
    // reset.
    return RemotePayload::int32s({backlight, noise, power});
}

QByteArray CameraSettingDialog::remoteCurrentValues()
{
    QByteArray reply;
    // The layout: one current value per row, the temperature, min and max per row, the temperature
    // range, eight fixed 16-bit words, then one byte of bits.
    reply.reserve(CurrentValuesSize);
    const QList<SliderRow> rows = sliderRows();
    for (const SliderRow &row : rows)
        reply += RemotePayload::int32s({readTruncated(m_camera, row.readValue)});
    unsigned short temperature = 0;
    m_camera->getWhiteBalanceTemporature(&temperature);
    reply += RemotePayload::int32s({temperature});
    for (const SliderRow &row : rows)
        reply += rangeBytes(m_camera, row.readRange);
    reply += rangeBytes(m_camera, &GeneralCamera::getWhiteBalanceTemporatureRange);
    // The fixed words the phone expects between the ranges and the bits.
    reply += RemotePayload::uint16s({0, 0, 768, 1024, 150, 150, 300, 300});

    // Each setting keeps to its own bits: a value too large for its field must not spill into the next.
    quint8 bits = 0;
    bool autoOn = false;
    if (readable(m_camera, &GeneralCamera::getWhiteBalanceTemporatureRange)
        && succeeded(m_camera->getAutoWhiteBalanceStatus(&autoOn)) && autoOn)
        bits |= 0x01;
    if (readable(m_camera, &GeneralCamera::getSensorModeRange))
        bits |= quint8((readTruncated(m_camera, &GeneralCamera::getSensorMode) & 0x3) << 1);
    if (readable(m_camera, &GeneralCamera::getBacklightRange)) {
        float backlight = 0;
        m_camera->getBacklight(&backlight);
        if (backlight != 0.0f)
            bits |= 0x08;
    }
    if (readable(m_camera, &GeneralCamera::getNoiseReductionRange))
        bits |= quint8((readTruncated(m_camera, &GeneralCamera::getNoiseReduction) & 0x3) << 4);
    // Power line takes bits 6 and 7; for example, a value of 2 adds 0x80. Bit 0 is auto white
    // balance, bit 3 backlight and bits 4 and 5 noise.
    if (readable(m_camera, &GeneralCamera::getPowerLineFrequencyRange))
        bits |= quint8((readTruncated(m_camera, &GeneralCamera::getPowerLineFrequency) & 0x3) << 6);
    reply.append(char(bits));
    return reply;
}

QByteArray CameraSettingDialog::remoteCapabilities()
{
    const bool zr90 = m_camera->getPID() == ZR90ProductId;
    const bool supported = isSupportedCamera();
    // Each feature sets only the even bit at its shift, so every pair of bits carries 0 or 1.
    const auto bit = [](bool set, int shift) { return quint8(set ? 1u << shift : 0u); };

    // Two bits a row, in the rows' order.
    quint8 image = 0;
    int shift = 0;
    for (const SliderRow &row : sliderRows()) {
        // One byte holds rows at shifts 0, 2, 4 and 6; a row hidden for the product checked above
        // is reported as absent.
        image |= bit(readable(m_camera, row.readRange) && !(zr90 && row.hiddenOnZR90), shift);
        shift += 2;
    }

    bool autoSupported = false;
    const bool autoKnown = succeeded(m_camera->isAutoWhiteBalanceSupported(&autoSupported));
    quint8 advanced = 0;
    // Backlight and noise also need a supported camera; white balance and its auto mode do not.
    advanced |= bit(readable(m_camera, &GeneralCamera::getWhiteBalanceTemporatureRange), 0);
    advanced |= bit(autoKnown && autoSupported, 2);
    advanced |= bit(readable(m_camera, &GeneralCamera::getBacklightRange) && supported, 4);
    advanced |= bit(readable(m_camera, &GeneralCamera::getNoiseReductionRange) && supported, 6);

    uvcx_roi_control_t maximum;
    uvcx_roi_control_t minimum;
    quint8 orientation = 0;
    // Power line, mirror, ceiling and ROI take shifts 0, 2, 4 and 6; only power line depends on a
    // supported camera.
    orientation |= bit(readable(m_camera, &GeneralCamera::getPowerLineFrequencyRange) && supported, 0);
    orientation |= bit(readable(m_camera, &GeneralCamera::getMirrorRange), 2);
    orientation |= bit(readable(m_camera, &GeneralCamera::getCeilingRange), 4);
    orientation |= bit(succeeded(m_camera->getROIRange(&maximum, &minimum)), 6);

    QByteArray reply;
    reply.append(char(image));
    reply.append(char(advanced));
    reply.append(char(orientation));
    // The fixed fourth byte closes the four-byte reply.
    reply.append(char(CapabilityTail));
    return reply;
}
