/*
 * Drives a USB Video Class camera through class-specific control requests and two HID channels.
 * Every UVC get and set goes through setDataStructure or getDataStructureFor. These put the
 * selector in the high byte of wValue and the unit id above the interface number in wIndex. Scalar
 * values are packed little-endian, up to 8 bytes, and sign-extended by size when read back.
 * Processing-unit controls take their unit id from the parsed configuration descriptor when there
 * is one, and get an empty range when the descriptor does not declare them. The HID side opens its
 * channels lazily, drops stale answers before each write and closes a channel after a failed write
 * or read, so the next command opens it again.
 */
#include "uvc/uvccameracontrol.h"

#include "capturelog.h"
#include "logratelimit.h"
#include "hid/hidchannel.h"
#include "hid/hidreport.h"
#include "usb/usbcontrolchannel.h"

#include <QtEndian>

#include <cmath>
#include <cstring>

namespace {

// As defined by USB: class request to an interface, host to device (0x21) or device to host
// (0xA1).
constexpr uint8_t SetRequestType = 0x21;
constexpr uint8_t GetRequestType = 0xA1;
// Unit types used to find rows in uvc_controls. CameraTerminal is also sent directly as the unit
// id for auto exposure.
constexpr uint8_t ProcessingUnit = 2;
constexpr uint8_t CameraTerminal = 1;
constexpr uint8_t AutoExposureSelector = 0x02;
constexpr uint8_t AutoExposureOn = 8;  // aperture priority: exposure time chosen by the camera
constexpr uint8_t AutoExposureOff = 1; // manual
// Pan and tilt are sent in arc-seconds: 30 degrees is 108000.
constexpr int32_t ArcSecondsPerDegree = 3600;
// What a pan-tilt read buffer holds before the camera answers.
constexpr int32_t UnreadPanTilt = 65535;

// Processing-unit mask bits of the controls whose range depends on it.
enum ProcessingBit {
    // Values are bit positions passed to isSupportProcessingUnitItem; positions 9 and 11 are not
    // used here.
    BrightnessBit = 0,
    ContrastBit = 1,
    HueBit = 2,
    SaturationBit = 3,
    SharpnessBit = 4,
    GammaBit = 5,
    WhiteBalanceTemperatureBit = 6,
    WhiteBalanceComponentBit = 7,
    BacklightBit = 8,
    PowerLineFrequencyBit = 10,
    WhiteBalanceTemperatureAutoBit = 12,
};

// Lets every ok out-parameter be null.
void setOk(bool *ok, bool value)
{
    if (ok)
        *ok = value;
}

// Copies the first table row with this unit type and selector, then replaces its unit with the
// device's id. For example, the processing row for selector 2, with id 3, gets unit 3. *control is
// left untouched when no row matches.
bool fetchRow(uint8_t tableUnit, uint8_t selector, uint8_t unitId, uvc_control_info_t *control)
{
    for (const uvc_control_info_t &row : uvc_controls) {
        if (row.unit == tableUnit && row.selector == selector) {
            *control = row;
            control->unit = unitId;
            return true;
        }
    }
    return false;
}

} // namespace

// Vendor and product ids are read back from the channel, but the descriptor is not parsed.
// Processing controls therefore keep the table's units and processRange always asks the camera,
// while the white-balance checks that need a declared bit report empty or false. Only this
// constructor sets m_deviceLocationID, which openHidProperty needs.
UVCCameraControl::UVCCameraControl(uint32_t locationId)
    : m_interface(platform::UsbControlChannel::openByLocation(locationId)),
      m_deviceLocationID(locationId),
      m_usbLocationID(locationId)
{
    if (m_interface && m_interface->hasInterface()) {
        m_intfNumber = m_interface->interfaceNumber();
        m_vendorID = m_interface->vendorId();
        m_productID = m_interface->productId();
    }
}

// Parses the configuration descriptor, so processing controls get the device's unit id.
// m_deviceLocationID is not set here; the data HID channel uses m_usbLocationID instead.
UVCCameraControl::UVCCameraControl(uint16_t vendorId, uint16_t productId, uint32_t locationId)
    : m_interface(platform::UsbControlChannel::open(vendorId, productId, locationId)),
      m_usbLocationID(locationId),
      m_vendorID(vendorId),
      m_productID(productId)
{
    if (m_interface && m_interface->hasInterface()) {
        readDescriptor();
        m_intfNumber = m_interface->interfaceNumber();
    }
}

UVCCameraControl::~UVCCameraControl() = default;

void UVCCameraControl::readDescriptor()
{
    // The result can be null, and every user of m_configurationDescriptor checks for that.
    m_configurationDescriptor =
        UVCCameraConfigurationDescriptor::initWithData(m_interface->configurationDescriptor());
}

bool UVCCameraControl::hasInterface() const
{
    return m_interface && m_interface->hasInterface();
}

uint16_t UVCCameraControl::indexFor(uint8_t unit) const
{
    // Unit id in the high byte, interface number in the low byte: unit 3 on interface 0 gives
    // 0x0300.
    return uint16_t(unit << 8 | m_intfNumber);
}

// Every UVC request passes through here. Both failures return false without a retry, and each is
// logged at a limited rate by kind.
bool UVCCameraControl::sendControlRequest(platform::UsbControlRequest &request)
{
    if (!hasInterface()) {
        if (LogRateLimit::admitKind("control requests without an interface", lcCapture(), QtWarningMsg))
            qCWarning(lcCapture, "CameraControl Error: No interface to send request");
        return false;
    }
    if (!m_interface->sendControlRequest(request)) {
        // A camera that refuses a control is asked again by every query of the phone.
        if (LogRateLimit::admitKind("control requests the camera refused", lcCapture(), QtWarningMsg))
            qCWarning(lcCapture, "CameraControl Error: Control request failed: %02x %04x %04x",
                      request.bRequest, request.wValue, request.wIndex);
        return false;
    }
    return true;
}

// Lengths above 8 are refused. Only the low length bytes of the little-endian image are sent: 300
// with length 2 sends 2C 01, and a value too wide for its length loses its high bytes.
bool UVCCameraControl::setData(int64_t value, uint16_t length, uint8_t selector, uint8_t unit)
{
    if (!hasInterface() || length > 8)
        return false;
    uint8_t buffer[8] = {};
    qToLittleEndian<quint64>(quint64(value), buffer);
    return setDataStructure(buffer, length, selector, unit);
}

// The buffer is zeroed, so bytes past length stay 0. A 2-byte answer FF FF therefore reads as
// 0xFFFF, not -1, and callers sign-extend. On failure it returns 0 and sets ok to false.
uint64_t UVCCameraControl::getDataFor(uint8_t request, uint16_t length, uint8_t selector,
                                      uint8_t unit, bool *ok)
{
    uint8_t buffer[8] = {};
    const bool read = length <= 8 && getDataStructureFor(request, buffer, length, selector, unit);
    setOk(ok, read);
    return read ? qFromLittleEndian<quint64>(buffer) : 0;
}

bool UVCCameraControl::setDataStructure(const void *data, uint16_t length, uint8_t selector,
                                        uint8_t unit)
{
    platform::UsbControlRequest request;
    request.bmRequestType = SetRequestType;
    request.bRequest = UVC_SET_CUR;
    // Selector in the high byte; the low byte stays 0.
    request.wValue = uint16_t(selector << 8);
    request.wIndex = indexFor(unit);
    request.wLength = length;
    request.data = QByteArray(static_cast<const char *>(data), length);
    return sendControlRequest(request);
}

bool UVCCameraControl::getDataStructureFor(uint8_t requestCode, void *data, uint16_t length,
                                           uint8_t selector, uint8_t unit)
{
    platform::UsbControlRequest request;
    request.bmRequestType = GetRequestType;
    request.bRequest = requestCode;
    request.wValue = uint16_t(selector << 8);
    request.wIndex = indexFor(unit);
    request.wLength = length;
    // A short answer is as good as none: the caller's buffer is only written with a full one.
    if (!sendControlRequest(request) || request.data.size() != length)
        return false;
    std::memcpy(data, request.data.constData(), length);
    return true;
}

// Converts a raw read to a signed value by its byte size: 0xFF with size 1 gives -1, and 0xFFFF
// with size 2 gives -1. Sizes 4 and 8 both keep only the low 32 bits, and any other size, such as
// 3, returns the bits unchanged.
int64_t UVCCameraControl::signExtendValue(uint64_t raw, uint16_t length)
{
    switch (length) {
    case 1: return int8_t(raw);
    case 2: return int16_t(raw);
    case 4:
    case 8: return int32_t(raw);
    default: return int64_t(raw);
    }
}

// Same as signExtendValue except that size 8 keeps all 64 bits. Used for defaults and range
// limits.
int64_t UVCCameraControl::signExtendLimit(uint64_t raw, uint16_t length)
{
    switch (length) {
    case 1: return int8_t(raw);
    case 2: return int16_t(raw);
    case 4: return int32_t(raw);
    default: return int64_t(raw);
    }
}

// A failed read returns 0.0, with ok false.
float UVCCameraControl::getValueForControl(const uvc_control_info_t &control, bool *ok)
{
    const uint64_t raw = getDataFor(UVC_GET_CUR, control.size, control.selector, control.unit, ok);
    return float(signExtendValue(raw, control.size));
}

bool UVCCameraControl::setValueForControl(float value, const uvc_control_info_t &control)
{
    // Beyond these the truncation would be undefined; no control of the table holds such values.
    if (!std::isfinite(value) || std::fabs(value) >= 9.2e18f)
        return false;
    // The int64_t conversion truncates toward zero: 2.9 sends 2 and -2.9 sends -2.
    return setData(int64_t(value), control.size, control.selector, control.unit);
}

int64_t UVCCameraControl::getDefaultForControl(const uvc_control_info_t &control, bool *ok)
{
    const uint64_t raw = getDataFor(UVC_GET_DEF, control.size, control.selector, control.unit, ok);
    return signExtendLimit(raw, control.size);
}

// Max is asked for only after min succeeds. On any failure both limits come back as a
// default-constructed range, with ok false.
uvc_control_range UVCCameraControl::getRangeForControl(const uvc_control_info_t &control, bool *ok)
{
    bool minOk = false;
    bool maxOk = false;
    uvc_control_range range;
    range.min = signExtendLimit(
        getDataFor(UVC_GET_MIN, control.size, control.selector, control.unit, &minOk), control.size);
    if (minOk) {
        range.max = signExtendLimit(
            getDataFor(UVC_GET_MAX, control.size, control.selector, control.unit, &maxOk),
            control.size);
    }
    setOk(ok, minOk && maxOk);
    return minOk && maxOk ? range : uvc_control_range();
}

bool UVCCameraControl::setStructureForControl(const void *data, const uvc_control_info_t &control)
{
    return setDataStructure(data, control.size, control.selector, control.unit);
}

bool UVCCameraControl::getStructureForControl(void *data, const uvc_control_info_t &control)
{
    return getDataStructureFor(UVC_GET_CUR, data, control.size, control.selector, control.unit);
}

bool UVCCameraControl::getDefaultStructureForControl(void *data, const uvc_control_info_t &control)
{
    return getDataStructureFor(UVC_GET_DEF, data, control.size, control.selector, control.unit);
}

bool UVCCameraControl::getRangeStructureForControl(void *maximum, void *minimum,
                                                   const uvc_control_info_t &control)
{
    // Read both before writing either, so that a failure leaves both untouched.
    QByteArray max(control.size, '\0');
    QByteArray min(control.size, '\0');
    if (!getDataStructureFor(UVC_GET_MIN, min.data(), control.size, control.selector, control.unit)
        || !getDataStructureFor(UVC_GET_MAX, max.data(), control.size, control.selector,
                                control.unit))
        return false;
    std::memcpy(maximum, max.constData(), control.size);
    std::memcpy(minimum, min.constData(), control.size);
    return true;
}

// Linear map: 50 from [0, 100] to [0, 255] gives 127.5. When fromMin equals fromMax the result is
// not finite.
float UVCCameraControl::mapValue(float value, float fromMin, float fromMax, float toMin, float toMax)
{
    return (value - fromMin) / (fromMax - fromMin) * (toMax - toMin) + toMin;
}

// Returns whether a processing row was found and its unit replaced. Selectors outside 1 to 18 are
// not looked up.
bool UVCCameraControl::fetchProcessUnit(uint8_t selector, uvc_control_info_t *control) const
{
    // A descriptor without a processing unit (id 0 is reserved) leaves the table's unit in place.
    if (!m_configurationDescriptor || m_configurationDescriptor->processUnitId() == 0
        || selector < 1 || selector > 18)
        return false;
    return fetchRow(ProcessingUnit, selector, m_configurationDescriptor->processUnitId(), control);
}

// Same as fetchProcessUnit, but for camera-terminal rows, selectors 1 to 17 and the terminal's id.
bool UVCCameraControl::fetchTerminalUnit(uint8_t selector, uvc_control_info_t *control) const
{
    if (!m_configurationDescriptor || m_configurationDescriptor->terminalUnitId() == 0
        || selector < 1 || selector > 17)
        return false;
    return fetchRow(CameraTerminal, selector, m_configurationDescriptor->terminalUnitId(), control);
}

uvc_control_info_t UVCCameraControl::processControl(int row) const
{
    // row indexes uvc_controls directly. When no descriptor unit applies, the row is sent with the
    // table's own unit.
    uvc_control_info_t control = uvc_controls[row];
    fetchProcessUnit(control.selector, &control);
    return control;
}

uvc_control_info_t UVCCameraControl::terminalControl(int row) const
{
    uvc_control_info_t control = uvc_controls[row];
    fetchTerminalUnit(control.selector, &control);
    return control;
}

bool UVCCameraControl::descriptorLacks(int bit) const
{
    // Both tests are false without a descriptor. A camera without one therefore has nothing
    // missing for processRange and nothing declared for the white-balance checks.
    return m_configurationDescriptor && !m_configurationDescriptor->isSupportProcessingUnitItem(bit);
}

bool UVCCameraControl::descriptorHas(int bit) const
{
    return m_configurationDescriptor && m_configurationDescriptor->isSupportProcessingUnitItem(bit);
}

uvc_control_range UVCCameraControl::processRange(int row, int bit, bool *ok)
{
    // A control the descriptor does not declare has the empty range; the camera is not asked.
    if (descriptorLacks(bit)) {
        // ok is true: an undeclared control is not a failed read.
        setOk(ok, true);
        return uvc_control_range();
    }
    return getRangeForControl(processControl(row), ok);
}

int64_t UVCCameraControl::processDefault(int row, bool *ok)
{
    return getDefaultForControl(processControl(row), ok);
}

// Processing-unit controls.

bool UVCCameraControl::setBrightness(float v)
{
    return setValueForControl(v, processControl(UvcBrightness));
}
float UVCCameraControl::getBrightness(bool *ok)
{
    return getValueForControl(processControl(UvcBrightness), ok);
}
int64_t UVCCameraControl::getBrightnessDefault(bool *ok)
{
    return processDefault(UvcBrightness, ok);
}
uvc_control_range UVCCameraControl::getBrightnessRange(bool *ok)
{
    return processRange(UvcBrightness, BrightnessBit, ok);
}

bool UVCCameraControl::setContrast(float v)
{
    return setValueForControl(v, processControl(UvcContrast));
}
float UVCCameraControl::getContrast(bool *ok)
{
    return getValueForControl(processControl(UvcContrast), ok);
}
int64_t UVCCameraControl::getContrastDefault(bool *ok) { return processDefault(UvcContrast, ok); }
uvc_control_range UVCCameraControl::getContrastRange(bool *ok)
{
    return processRange(UvcContrast, ContrastBit, ok);
}

bool UVCCameraControl::setHUE(float v) { return setValueForControl(v, processControl(UvcHue)); }
float UVCCameraControl::getHUE(bool *ok) { return getValueForControl(processControl(UvcHue), ok); }
int64_t UVCCameraControl::getHUEDefault(bool *ok) { return processDefault(UvcHue, ok); }
uvc_control_range UVCCameraControl::getHUERange(bool *ok)
{
    return processRange(UvcHue, HueBit, ok);
}

bool UVCCameraControl::setSaturation(float v)
{
    return setValueForControl(v, processControl(UvcSaturation));
}
float UVCCameraControl::getSaturation(bool *ok)
{
    return getValueForControl(processControl(UvcSaturation), ok);
}
int64_t UVCCameraControl::getSaturationDefault(bool *ok)
{
    return processDefault(UvcSaturation, ok);
}
uvc_control_range UVCCameraControl::getSaturationRange(bool *ok)
{
    return processRange(UvcSaturation, SaturationBit, ok);
}

bool UVCCameraControl::setSharpness(float v)
{
    return setValueForControl(v, processControl(UvcSharpness));
}
float UVCCameraControl::getSharpness(bool *ok)
{
    return getValueForControl(processControl(UvcSharpness), ok);
}
int64_t UVCCameraControl::getSharpnessDefault(bool *ok) { return processDefault(UvcSharpness, ok); }
uvc_control_range UVCCameraControl::getSharpnessRange(bool *ok)
{
    return processRange(UvcSharpness, SharpnessBit, ok);
}

bool UVCCameraControl::setGamma(float v) { return setValueForControl(v, processControl(UvcGamma)); }
float UVCCameraControl::getGamma(bool *ok)
{
    return getValueForControl(processControl(UvcGamma), ok);
}
int64_t UVCCameraControl::getGammaDefault(bool *ok) { return processDefault(UvcGamma, ok); }
uvc_control_range UVCCameraControl::getGammaRange(bool *ok)
{
    return processRange(UvcGamma, GammaBit, ok);
}

bool UVCCameraControl::setBacklight(float v)
{
    return setValueForControl(v, processControl(UvcBacklightCompensation));
}
float UVCCameraControl::getBacklight(bool *ok)
{
    return getValueForControl(processControl(UvcBacklightCompensation), ok);
}
int64_t UVCCameraControl::getBacklightDefault(bool *ok)
{
    return processDefault(UvcBacklightCompensation, ok);
}
uvc_control_range UVCCameraControl::getBacklightRange(bool *ok)
{
    return processRange(UvcBacklightCompensation, BacklightBit, ok);
}

bool UVCCameraControl::setPowerLineFrequency(float v)
{
    return setValueForControl(v, processControl(UvcPowerLineFrequency));
}
float UVCCameraControl::getPowerLineFrequency(bool *ok)
{
    return getValueForControl(processControl(UvcPowerLineFrequency), ok);
}
int64_t UVCCameraControl::getPowerLineFrequencyDefault(bool *ok)
{
    return processDefault(UvcPowerLineFrequency, ok);
}
uvc_control_range UVCCameraControl::getPowerLineFrequencyRange(bool *ok)
{
    return processRange(UvcPowerLineFrequency, PowerLineFrequencyBit, ok);
}

// Gain, and the terminal and extension controls below that index uvc_controls directly, use the
// table's unit as it stands.
bool UVCCameraControl::setGain(float v) { return setValueForControl(v, uvc_controls[UvcGain]); }
float UVCCameraControl::getGain(bool *ok) { return getValueForControl(uvc_controls[UvcGain], ok); }

// White balance.

bool UVCCameraControl::setAutoWhiteBalance(bool on)
{
    // Written as 1 or 0 through the scalar path.
    return setValueForControl(on ? 1 : 0, processControl(UvcWhiteBalanceTemperatureAuto));
}

bool UVCCameraControl::getAutoWhiteBalance(bool *ok)
{
    return getValueForControl(processControl(UvcWhiteBalanceTemperatureAuto), ok) != 0;
}

bool UVCCameraControl::getAutoWhiteBalanceDefault(bool *ok)
{
    return processDefault(UvcWhiteBalanceTemperatureAuto, ok) != 0;
}

bool UVCCameraControl::isAutoWhiteBalanceSupported()
{
    if (!descriptorHas(WhiteBalanceTemperatureAutoBit))
        return false;
    // Some cameras declare the control but refuse it: only a write that is accepted counts.
    bool ok = false;
    const bool current = getAutoWhiteBalance(&ok);
    if (!ok)
        return false;
    // Writes back the value just read, so the setting does not change; the result of this first
    // write decides the answer.
    const bool writable = setAutoWhiteBalance(current);
    setAutoWhiteBalance(current);
    return writable;
}

bool UVCCameraControl::setWhiteBalance(float v)
{
    // The result of switching automatic white balance off is ignored; only the temperature write
    // decides the return value.
    setAutoWhiteBalance(false);
    return setValueForControl(v, processControl(UvcWhiteBalanceTemperature));
}

float UVCCameraControl::getWhiteBalance(bool *ok)
{
    return getValueForControl(processControl(UvcWhiteBalanceTemperature), ok);
}
int64_t UVCCameraControl::getWhiteBalanceDefault(bool *ok)
{
    return processDefault(UvcWhiteBalanceTemperature, ok);
}

uvc_control_range UVCCameraControl::getWhiteBalanceRange(bool *ok)
{
    // The camera is asked only when the descriptor declares either the temperature bit or the
    // component bit; otherwise the range is empty, with ok true.
    if (!descriptorHas(WhiteBalanceTemperatureBit) && !descriptorHas(WhiteBalanceComponentBit)) {
        setOk(ok, true);
        return uvc_control_range();
    }
    return getRangeForControl(processControl(UvcWhiteBalanceTemperature), ok);
}

// Camera-terminal controls.

bool UVCCameraControl::setAutoExposure(bool on)
{
    // A single-byte write sent straight to CameraTerminal as the unit id, without a table row.
    return setData(on ? AutoExposureOn : AutoExposureOff, 1, AutoExposureSelector, CameraTerminal);
}

bool UVCCameraControl::getAutoExposure(bool *ok)
{
    // Only the aperture-priority value reads as on. Any other mode, and a failed read that returns
    // 0, read as off.
    return getDataFor(UVC_GET_CUR, 1, AutoExposureSelector, CameraTerminal, ok) == AutoExposureOn;
}

bool UVCCameraControl::setExposure(float v)
{
    return setValueForControl(v, uvc_controls[UvcExposureTimeAbsolute]);
}
float UVCCameraControl::getExposure(bool *ok)
{
    return getValueForControl(uvc_controls[UvcExposureTimeAbsolute], ok);
}
int64_t UVCCameraControl::getExposureDefault(bool *ok)
{
    return getDefaultForControl(uvc_controls[UvcExposureTimeAbsolute], ok);
}
uvc_control_range UVCCameraControl::getExposureRange(bool *ok)
{
    return getRangeForControl(uvc_controls[UvcExposureTimeAbsolute], ok);
}

bool UVCCameraControl::setZoom(float v)
{
    return setValueForControl(v, uvc_controls[UvcZoomAbsolute]);
}
float UVCCameraControl::getZoom(bool *ok)
{
    return getValueForControl(uvc_controls[UvcZoomAbsolute], ok);
}
int64_t UVCCameraControl::getZoomDefault(bool *ok)
{
    return getDefaultForControl(uvc_controls[UvcZoomAbsolute], ok);
}
uvc_control_range UVCCameraControl::getZoomRange(bool *ok)
{
    return getRangeForControl(uvc_controls[UvcZoomAbsolute], ok);
}

bool UVCCameraControl::zoomIn()
{
    // The first byte is the direction: 1 here, 0xFF in zoomOut. The other two bytes stay 0.
    const uint8_t zoom[3] = {1, 0, 0};
    return setStructureForControl(zoom, uvc_controls[UvcZoomRelative]);
}

bool UVCCameraControl::zoomOut()
{
    const uint8_t zoom[3] = {0xff, 0, 0};
    return setStructureForControl(zoom, terminalControl(UvcZoomRelative));
}

bool UVCCameraControl::setAutoFocus(bool on)
{
    return setValueForControl(on ? 1 : 0, terminalControl(UvcFocusAuto));
}

bool UVCCameraControl::setFocus(float v)
{
    // Autofocus is switched off first and that result is ignored; only the focus write decides the
    // return value.
    setAutoFocus(false);
    return setValueForControl(v, uvc_controls[UvcFocusAbsolute]);
}

float UVCCameraControl::getFocus(bool *ok)
{
    return getValueForControl(uvc_controls[UvcFocusAbsolute], ok);
}
int64_t UVCCameraControl::getFocusDefault(bool *ok)
{
    return getDefaultForControl(uvc_controls[UvcFocusAbsolute], ok);
}
uvc_control_range UVCCameraControl::getFocusRange(bool *ok)
{
    return getRangeForControl(uvc_controls[UvcFocusAbsolute], ok);
}

bool UVCCameraControl::incFoucs()
{
    // One relative focus step: 0xFF as the first byte here, while decFoucs sends 1.
    const uint8_t focus[2] = {0xff, 0};
    return setStructureForControl(focus, uvc_controls[UvcFocusRelative]);
}

bool UVCCameraControl::decFoucs()
{
    const uint8_t focus[2] = {1, 0};
    return setStructureForControl(focus, uvc_controls[UvcFocusRelative]);
}

bool UVCCameraControl::setRotate(float v)
{
    return setValueForControl(v, uvc_controls[UvcRollAbsolute]);
}
float UVCCameraControl::getRotate(bool *ok)
{
    return getValueForControl(uvc_controls[UvcRollAbsolute], ok);
}

// Pan and tilt: one 8-byte control, pan then tilt, signed arc-seconds.

bool UVCCameraControl::readPanTilt(uint8_t request, int32_t panTilt[2])
{
    // The buffer is prefilled with the filler. If the table's size for this control is below 8,
    // the bytes the camera does not answer keep it.
    uint8_t buffer[8];
    qToLittleEndian<qint32>(UnreadPanTilt, buffer);
    qToLittleEndian<qint32>(UnreadPanTilt, buffer + 4);
    const uvc_control_info_t &control = uvc_controls[UvcPanTiltAbsolute];
    // On failure panTilt is left as it was. On success pan is taken from bytes 0 to 3 and tilt
    // from bytes 4 to 7.
    if (!getDataStructureFor(request, buffer, control.size, control.selector, control.unit))
        return false;
    panTilt[0] = qFromLittleEndian<qint32>(buffer);
    panTilt[1] = qFromLittleEndian<qint32>(buffer + 4);
    return true;
}

bool UVCCameraControl::getPanTil(int32_t panTilt[2]) { return readPanTilt(UVC_GET_CUR, panTilt); }
bool UVCCameraControl::getPanTilDefault(int32_t panTilt[2])
{
    return readPanTilt(UVC_GET_DEF, panTilt);
}

bool UVCCameraControl::getPanTilRange(int32_t maximum[2], int32_t minimum[2])
{
    int32_t max[2];
    int32_t min[2];
    // Both limits are read before either output is written, so a failure leaves both unchanged.
    if (!readPanTilt(UVC_GET_MIN, min) || !readPanTilt(UVC_GET_MAX, max))
        return false;
    std::copy(max, max + 2, maximum);
    std::copy(min, min + 2, minimum);
    return true;
}

bool UVCCameraControl::writePanTilt(const int32_t *panDegrees, const int32_t *tiltDegrees)
{
    // Without the current position the other axis would be sent as the unread filler; send nothing.
    int32_t panTilt[2];
    if (!getPanTil(panTilt))
        return false;
    // Degrees become arc-seconds, so 15 gives 54000. A null pointer keeps that axis where the
    // camera reported it.
    if (panDegrees)
        panTilt[0] = *panDegrees * ArcSecondsPerDegree;
    if (tiltDegrees)
        panTilt[1] = *tiltDegrees * ArcSecondsPerDegree;
    uint8_t buffer[8];
    qToLittleEndian<qint32>(panTilt[0], buffer);
    qToLittleEndian<qint32>(panTilt[1], buffer + 4);
    return setStructureForControl(buffer, uvc_controls[UvcPanTiltAbsolute]);
}

bool UVCCameraControl::setCameraPan(int degrees)
{
    const int32_t pan = degrees;
    return writePanTilt(&pan, nullptr);
}

bool UVCCameraControl::setTilt(int degrees)
{
    const int32_t tilt = degrees;
    return writePanTilt(nullptr, &tilt);
}

bool UVCCameraControl::setPanTilt(int panDegrees, int tiltDegrees)
{
    const int32_t pan = panDegrees;
    const int32_t tilt = tiltDegrees;
    return writePanTilt(&pan, &tilt);
}

float UVCCameraControl::getPan(bool *ok)
{
    int32_t panTilt[2] = {};
    setOk(ok, getPanTil(panTilt));
    // The integer division runs before the float conversion, so the fraction is lost: 5400
    // arc-seconds gives 1, not 1.5. A failed read leaves the zeroed array, giving 0.
    return float(panTilt[0] / ArcSecondsPerDegree);
}

float UVCCameraControl::getPanDefault(bool *ok)
{
    int32_t panTilt[2] = {};
    setOk(ok, getPanTilDefault(panTilt));
    return float(panTilt[0] / ArcSecondsPerDegree);
}

uvc_control_range UVCCameraControl::getPanRange(bool *ok)
{
    int32_t max[2] = {};
    int32_t min[2] = {};
    setOk(ok, getPanTilRange(max, min));
    // Limits are in whole degrees, truncated toward zero. A failed read gives {0, 0}, with ok
    // false.
    return uvc_control_range{min[0] / ArcSecondsPerDegree, max[0] / ArcSecondsPerDegree};
}

float UVCCameraControl::getTilt(bool *ok)
{
    int32_t panTilt[2] = {};
    setOk(ok, getPanTil(panTilt));
    return float(panTilt[1] / ArcSecondsPerDegree);
}

float UVCCameraControl::getTiltDefault(bool *ok)
{
    int32_t panTilt[2] = {};
    setOk(ok, getPanTilDefault(panTilt));
    return float(panTilt[1] / ArcSecondsPerDegree);
}

uvc_control_range UVCCameraControl::getTiltRange(bool *ok)
{
    int32_t max[2] = {};
    int32_t min[2] = {};
    setOk(ok, getPanTilRange(max, min));
    return uvc_control_range{min[1] / ArcSecondsPerDegree, max[1] / ArcSecondsPerDegree};
}

bool UVCCameraControl::setPan_Start(uint8_t speed, bool right)
{
    // Relative pan and tilt take four bytes: pan direction, pan speed, tilt direction, tilt speed.
    // Direction is 1 or 0xFF, and 0 stops that axis, so starting a pan stops any tilt and the
    // reverse.
    const uint8_t move[4] = {uint8_t(right ? 1 : 0xff), speed, 0, 0};
    return setStructureForControl(move, uvc_controls[UvcPanTiltRelative]);
}

bool UVCCameraControl::setTail_Start(uint8_t speed, bool up)
{
    const uint8_t move[4] = {0, 0, uint8_t(up ? 1 : 0xff), speed};
    return setStructureForControl(move, uvc_controls[UvcPanTiltRelative]);
}

bool UVCCameraControl::setPanTial_Stop()
{
    // All zeros halt both axes.
    const uint8_t stop[4] = {0, 0, 0, 0};
    return setStructureForControl(stop, uvc_controls[UvcPanTiltRelative]);
}

// The maker's extension units.

bool UVCCameraControl::setSensorMode(float v)
{
    // Extension-unit controls use their table rows and the generic scalar path, with no descriptor
    // filtering.
    return setValueForControl(v, uvc_controls[UvcSensorMode]);
}
float UVCCameraControl::getSensorMode(bool *ok)
{
    return getValueForControl(uvc_controls[UvcSensorMode], ok);
}
int64_t UVCCameraControl::getSensorModeDefault(bool *ok)
{
    return getDefaultForControl(uvc_controls[UvcSensorMode], ok);
}
uvc_control_range UVCCameraControl::getSensorModeRange(bool *ok)
{
    return getRangeForControl(uvc_controls[UvcSensorMode], ok);
}

bool UVCCameraControl::setImageOrientaion(float v)
{
    return setValueForControl(v, uvc_controls[UvcImageOrientation]);
}
float UVCCameraControl::getImageOrientaion(bool *ok)
{
    return getValueForControl(uvc_controls[UvcImageOrientation], ok);
}
int64_t UVCCameraControl::getImageOrientaionDefault(bool *ok)
{
    return getDefaultForControl(uvc_controls[UvcImageOrientation], ok);
}
uvc_control_range UVCCameraControl::getImageOrientaionRange(bool *ok)
{
    return getRangeForControl(uvc_controls[UvcImageOrientation], ok);
}

bool UVCCameraControl::setMirror(float v) { return setValueForControl(v, uvc_controls[UvcMirror]); }
float UVCCameraControl::getMirror(bool *ok)
{
    return getValueForControl(uvc_controls[UvcMirror], ok);
}
int64_t UVCCameraControl::getMirrorDefault(bool *ok)
{
    return getDefaultForControl(uvc_controls[UvcMirror], ok);
}
uvc_control_range UVCCameraControl::getMirrorRange(bool *ok)
{
    return getRangeForControl(uvc_controls[UvcMirror], ok);
}

bool UVCCameraControl::setFlip(float v) { return setValueForControl(v, uvc_controls[UvcFlip]); }
float UVCCameraControl::getFlip(bool *ok) { return getValueForControl(uvc_controls[UvcFlip], ok); }
int64_t UVCCameraControl::getFlipDefault(bool *ok)
{
    return getDefaultForControl(uvc_controls[UvcFlip], ok);
}
uvc_control_range UVCCameraControl::getFlipRange(bool *ok)
{
    return getRangeForControl(uvc_controls[UvcFlip], ok);
}

bool UVCCameraControl::setCeiling(float v)
{
    return setValueForControl(v, uvc_controls[UvcCeiling]);
}
float UVCCameraControl::getCeiling(bool *ok)
{
    return getValueForControl(uvc_controls[UvcCeiling], ok);
}
int64_t UVCCameraControl::getCeilingDefault(bool *ok)
{
    return getDefaultForControl(uvc_controls[UvcCeiling], ok);
}
uvc_control_range UVCCameraControl::getCeilingRange(bool *ok)
{
    return getRangeForControl(uvc_controls[UvcCeiling], ok);
}

bool UVCCameraControl::setNoiseReduction(float v)
{
    return setValueForControl(v, uvc_controls[UvcNoiseReduction]);
}
float UVCCameraControl::getNoiseReduction(bool *ok)
{
    return getValueForControl(uvc_controls[UvcNoiseReduction], ok);
}
int64_t UVCCameraControl::getNoiseReductionDefault(bool *ok)
{
    return getDefaultForControl(uvc_controls[UvcNoiseReduction], ok);
}
uvc_control_range UVCCameraControl::getNoiseReductionRange(bool *ok)
{
    return getRangeForControl(uvc_controls[UvcNoiseReduction], ok);
}

bool UVCCameraControl::setMIC(float v)
{
    return setValueForControl(v, uvc_controls[UvcMicrophone]);
}
float UVCCameraControl::getMIC(bool *ok)
{
    return getValueForControl(uvc_controls[UvcMicrophone], ok);
}
int64_t UVCCameraControl::getMICDefault(bool *ok)
{
    return getDefaultForControl(uvc_controls[UvcMicrophone], ok);
}
uvc_control_range UVCCameraControl::getMICRange(bool *ok)
{
    return getRangeForControl(uvc_controls[UvcMicrophone], ok);
}

bool UVCCameraControl::setHDIMAudioOut(float v)
{
    return setValueForControl(v, uvc_controls[UvcHdmiAudioOut]);
}
float UVCCameraControl::getHDIMAudioOut(bool *ok)
{
    return getValueForControl(uvc_controls[UvcHdmiAudioOut], ok);
}
int64_t UVCCameraControl::getHDIMAudioOutDefault(bool *ok)
{
    return getDefaultForControl(uvc_controls[UvcHdmiAudioOut], ok);
}
uvc_control_range UVCCameraControl::getHDIMAudioOutRange(bool *ok)
{
    return getRangeForControl(uvc_controls[UvcHdmiAudioOut], ok);
}

bool UVCCameraControl::setROI(const uvcx_roi_control_t &roi)
{
    // Four little-endian 16-bit fields in the order top, left, bottom, right; roiFrom reads the
    // same layout.
    uint8_t buffer[8];
    qToLittleEndian<quint16>(roi.wROI_Top, buffer);
    qToLittleEndian<quint16>(roi.wROI_Left, buffer + 2);
    qToLittleEndian<quint16>(roi.wROI_Bottom, buffer + 4);
    qToLittleEndian<quint16>(roi.wROI_Right, buffer + 6);
    return setStructureForControl(buffer, uvc_controls[UvcRegionOfInterest]);
}

namespace {

uvcx_roi_control_t roiFrom(const uint8_t *buffer)
{
    uvcx_roi_control_t roi;
    roi.wROI_Top = qFromLittleEndian<quint16>(buffer);
    roi.wROI_Left = qFromLittleEndian<quint16>(buffer + 2);
    roi.wROI_Bottom = qFromLittleEndian<quint16>(buffer + 4);
    roi.wROI_Right = qFromLittleEndian<quint16>(buffer + 6);
    return roi;
}

} // namespace

bool UVCCameraControl::getROI(uvcx_roi_control_t *roi)
{
    uint8_t buffer[8];
    // On failure *roi is left as it was.
    if (!getStructureForControl(buffer, uvc_controls[UvcRegionOfInterest]))
        return false;
    *roi = roiFrom(buffer);
    return true;
}

bool UVCCameraControl::getROIDefault(uvcx_roi_control_t *roi)
{
    uint8_t buffer[8];
    if (!getDefaultStructureForControl(buffer, uvc_controls[UvcRegionOfInterest]))
        return false;
    *roi = roiFrom(buffer);
    return true;
}

bool UVCCameraControl::getROIRange(uvcx_roi_control_t *maximum, uvcx_roi_control_t *minimum)
{
    uint8_t max[8];
    uint8_t min[8];
    // Both limits are read before either output is written.
    if (!getRangeStructureForControl(max, min, uvc_controls[UvcRegionOfInterest]))
        return false;
    *maximum = roiFrom(max);
    *minimum = roiFrom(min);
    return true;
}

int UVCCameraControl::getHQSnapshotSupport(bool *ok)
{
    // The float result is truncated to int. A failed read gives 0, with ok false.
    return int(getValueForControl(uvc_controls[UvcHQSnapshotSupport], ok));
}

bool UVCCameraControl::getFWVersion(char *buffer)
{
    // Writes the table's size for this control into buffer, which must hold that many bytes.
    // Nothing is written when the answer is short.
    return getStructureForControl(buffer, uvc_controls[UvcFirmwareVersion]);
}

bool UVCCameraControl::getPeripheralVersion(char *buffer)
{
    return getStructureForControl(buffer, uvc_controls[UvcPeripheralVersion]);
}

bool UVCCameraControl::resetToDefault()
{
    // Returns false without sending anything.
    return false;
}

// HID command channel.

namespace {

// Answers that were left unread (their get timed out, or nobody asked) must not be taken for the
// answer to the next command; a few reports at most can be waiting.
constexpr int MaxStaleAnswers = 16;

} // namespace

QByteArray UVCCameraControl::buildHidReport(uint8_t command, const void *payload, int size)
{
    return HidReport::build(command, payload, size);
}

bool UVCCameraControl::openHidProperty()
{
    // The channel is opened once and kept until a failure or closeHidProperty resets it.
    if (m_hidProperty)
        return true;
    // Only the camera opened by location has a location for the property channel.
    if (m_deviceLocationID == 0)
        return false;
    m_hidProperty = platform::HidChannel::openByLocation(m_deviceLocationID);
    if (!m_hidProperty)
        if (LogRateLimit::admitKind("HID channels not found", lcCapture(), QtWarningMsg))
            qCWarning(lcCapture, "HID: no interface at location 0x%08x", m_deviceLocationID);
    // A missing channel is logged at a limited rate, and the next call tries to open it again.
    return m_hidProperty != nullptr;
}

bool UVCCameraControl::openHidData()
{
    // Uses the USB location together with the vendor and product ids. Nothing is logged when
    // opening fails; the caller sees -1.
    if (!m_hidData && m_usbLocationID != 0)
        m_hidData = platform::HidChannel::openByLocation(m_usbLocationID, m_vendorID, m_productID);
    return m_hidData != nullptr;
}

void UVCCameraControl::closeHidProperty()
{
    m_hidProperty.reset();
}

void UVCCameraControl::discardPendingAnswers(platform::HidChannel *channel)
{
    uint8_t report[HidReportSize];
    // Reads with a zero timeout until nothing is waiting, at most MaxStaleAnswers reports, so a
    // device that keeps sending cannot hold the loop.
    for (int i = 0; i < MaxStaleAnswers && channel->read(report, HidReportSize, 0) > 0; ++i) {
    }
}

int UVCCameraControl::readAnswer(std::unique_ptr<platform::HidChannel> &channel, QByteArray *report)
{
    // Zero-filled to a full report first, so bytes past a short read are 0. The read waits at most
    // m_hidTimeout ms.
    report->fill('\0', HidReportSize);
    const int read = channel->read(reinterpret_cast<uint8_t *>(report->data()), HidReportSize,
                                   m_hidTimeout);
    if (read < 0) {
        // The device is gone: the next command looks for it again.
        if (LogRateLimit::admitKind("HID reads failed", lcCapture(), QtWarningMsg))
            qCWarning(lcCapture, "HID: read failed, channel closed");
        // The channel is taken by reference so that it can be reset here. A timeout (0) keeps the
        // channel open.
        channel.reset();
    } else if (read == 0) {
        if (LogRateLimit::admitKind("HID answers missed", lcCapture(), QtWarningMsg))
            qCWarning(lcCapture, "HID: no answer within %d ms", m_hidTimeout);
    }
    return read;
}

bool UVCCameraControl::setHidProperty(uint8_t command, const void *buffer, int size)
{
    // The payload is limited to HidMaxPayload. The answer is not read here; getHidProperty
    // collects it.
    if (!buffer || size < 0 || size > HidMaxPayload || !openHidProperty())
        return false;
    discardPendingAnswers(m_hidProperty.get());
    const QByteArray report = buildHidReport(command, buffer, size);
    const int written = m_hidProperty->write(reinterpret_cast<const uint8_t *>(report.constData()),
                                             report.size());
    if (written != report.size()) {
        if (LogRateLimit::admitKind("HID commands not sent", lcCapture(), QtWarningMsg))
            qCWarning(lcCapture, "HID: command %d not sent", command);
        // A short or failed write closes the channel, so the next command opens it again.
        m_hidProperty.reset();
        return false;
    }
    return true;
}

// Sends nothing: it reads the next report, which is expected to answer the preceding set; command
// only appears in the log.
bool UVCCameraControl::getHidProperty(uint8_t command, void *buffer, int size)
{
    if (!buffer || size < 0 || size > HidMaxPayload || !openHidProperty())
        return false;
    QByteArray report;
    const int read = readAnswer(m_hidProperty, &report);
    if (read <= 0)
        return false;
    const uint8_t *bytes = reinterpret_cast<const uint8_t *>(report.constData());
    qCDebug(lcCapture, "getHidProperty:%d, 0:%d 1:%d 2:%d 3:%d", HidReportSize, bytes[0], bytes[1],
            bytes[2], bytes[3]);
    // A report whose first byte is 0, or that is too short for the header plus size bytes, is
    // refused. Otherwise size bytes following the header are copied.
    if (bytes[0] == 0 || read < HidHeaderSize + size) {
        if (LogRateLimit::admitKind("unusable HID answers", lcCapture(), QtWarningMsg))
            qCWarning(lcCapture, "HID: unusable answer to command %d (%d bytes)", command, read);
        return false;
    }
    std::memcpy(buffer, bytes + HidHeaderSize, size_t(size));
    return true;
}

// Returns the byte count written, or -1. Only a negative write closes the channel; a short write
// is passed back as it is.
int UVCCameraControl::setHidData(uint8_t command, const void *buffer, int size)
{
    if (!buffer || size < 0 || size > HidMaxPayload || !openHidData())
        return -1;
    discardPendingAnswers(m_hidData.get());
    const QByteArray report = buildHidReport(command, buffer, size);
    const int written =
        m_hidData->write(reinterpret_cast<const uint8_t *>(report.constData()), report.size());
    if (written < 0)
        m_hidData.reset();
    return written;
}

int UVCCameraControl::getHidData(uint8_t command, void *buffer, int size)
{
    // Unlike getHidProperty, this has no HidMaxPayload limit and copies the whole report, header
    // included.
    if (!buffer || size <= 0 || !openHidData())
        return -1;
    QByteArray report;
    const int read = readAnswer(m_hidData, &report);
    if (read <= 0)
        return -1;
    // Truncated to the caller's size: a 20-byte read into a 16-byte buffer copies 16.
    const int copied = qMin(read, size);
    std::memcpy(buffer, report.constData(), size_t(copied));
    Q_UNUSED(command)
    return copied;
}

bool UVCCameraControl::setISPStatus(const char *buffer)
{
    return setHidProperty(HID_ISP_Status, buffer, IspPayloadSize);
}

bool UVCCameraControl::getISPStatus(char *buffer)
{
    return getHidProperty(HID_ISP_Status, buffer, IspPayloadSize);
}

bool UVCCameraControl::setISP_File_Start(const char *buffer)
{
    return setHidProperty(HID_ISP_File_Start, buffer, IspPayloadSize);
}

bool UVCCameraControl::getISP_File_Start(char *buffer)
{
    return getHidProperty(HID_ISP_File_Start, buffer, IspPayloadSize);
}

bool UVCCameraControl::setISP_File_Download(const char *buffer)
{
    return setHidProperty(HID_ISP_File_Download, buffer, IspPayloadSize);
}

bool UVCCameraControl::getISP_File_Download(char *buffer)
{
    return getHidProperty(HID_ISP_File_Download, buffer, IspPayloadSize);
}

bool UVCCameraControl::setISP_File_Endt(const char *buffer)
{
    return setHidProperty(HID_ISP_File_End, buffer, IspPayloadSize);
}

bool UVCCameraControl::getISP_File_Endt(char *buffer)
{
    return getHidProperty(HID_ISP_File_End, buffer, IspPayloadSize);
}

bool UVCCameraControl::setISP_Start(const char *buffer)
{
    return openHidProperty() && setHidProperty(HID_ISP_Start, buffer, IspPayloadSize);
}

bool UVCCameraControl::getISP_Start(char *buffer)
{
    return getHidProperty(HID_ISP_Start, buffer, IspPayloadSize);
}

bool UVCCameraControl::setISP_Stop(const char *buffer)
{
    // A fresh channel: whatever the camera left queued from the broken-off handshake is dropped.
    closeHidProperty();
    // setHidProperty then opens the channel anew through openHidProperty.
    return setHidProperty(HID_ISP_Stop, buffer, IspPayloadSize);
}

bool UVCCameraControl::getISP_Stop(char *buffer)
{
    return getHidProperty(HID_ISP_Stop, buffer, IspPayloadSize);
}

bool UVCCameraControl::setHIDISP_File_Download(const char *buffer)
{
    // Same command as setISP_File_Download, but sends HidIspBlockSize bytes instead of
    // IspPayloadSize.
    return setHidProperty(HID_ISP_File_Download, buffer, HidIspBlockSize);
}

bool UVCCameraControl::getHIDISP_File_Download(char *buffer)
{
    return getHidProperty(HID_ISP_File_Download, buffer, HidIspBlockSize);
}

int UVCCameraControl::setHQCapture(const char *buffer)
{
    // Goes over the data channel and returns the bytes written or -1, not a bool.
    return setHidData(HID_HQ_Capture, buffer, HqPayloadSize);
}

int UVCCameraControl::getHQCapture(char *buffer, int size)
{
    // buffer receives the raw report, header included, up to size bytes.
    return getHidData(HID_HQ_Capture, buffer, size);
}

int UVCCameraControl::setHQCapturedData(const char *buffer)
{
    return setHidData(HID_HQ_Captured_Data, buffer, HqPayloadSize);
}

int UVCCameraControl::getHQCapturedData(char *buffer, int size)
{
    return getHidData(HID_HQ_Captured_Data, buffer, size);
}
