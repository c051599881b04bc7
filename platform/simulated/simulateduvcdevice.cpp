/*
 * Simulates the video-control interface of a UVC camera. Its controls live in a map keyed by unit
 * and selector, and all state is guarded by m_mutex. handle() applies any injected failures, then
 * hands the request to answer() or answerSet(), logs it and, for an accepted SET request, calls
 * the change observer once the lock is released. The configuration descriptor is either a stored
 * one or is rebuilt on each call from the unit ids, the extension units and the processing
 * controls mask. Moving the processing unit re-keys its controls, so lookups and the descriptor
 * keep agreeing.
 */
#include "simulated/simulateduvcdevice.h"

#include <QMutexLocker>

namespace platform {

namespace {

constexpr quint8 SetRequestType = 0x21;
constexpr quint8 GetRequestType = 0xA1;
constexpr quint8 InterfaceDescriptor = 0x04;
constexpr quint8 ClassSpecificInterface = 0x24;
constexpr quint8 VideoClass = 0x0e;

// Only the low byte of each value is kept: 0x1ff appends 0xff. The descriptor builder relies on
// this when it splits totals into bytes.
void append(QByteArray &to, std::initializer_list<int> bytes)
{
    for (int b : bytes)
        to.append(char(b & 0xff));
}

} // namespace

SimulatedUvcDevice::SimulatedUvcDevice() = default;

void SimulatedUvcDevice::addControl(const SimulatedUvcControl &control)
{
    QMutexLocker lock(&m_mutex);
    // key() puts the unit in the high byte, so unit 2 with selector 3 gives 0x203. A control with
    // the same unit and selector replaces the earlier one.
    m_controls.insert(key(control.unit, control.selector), control);
}

void SimulatedUvcDevice::removeControl(quint8 unit, quint8 selector)
{
    QMutexLocker lock(&m_mutex);
    m_controls.remove(key(unit, selector));
}

bool SimulatedUvcDevice::hasControl(quint8 unit, quint8 selector) const
{
    QMutexLocker lock(&m_mutex);
    return m_controls.contains(key(unit, selector));
}

SimulatedUvcControl SimulatedUvcDevice::control(quint8 unit, quint8 selector) const
{
    QMutexLocker lock(&m_mutex);
    // An absent control yields a default-constructed SimulatedUvcControl.
    return m_controls.value(key(unit, selector));
}

QByteArray SimulatedUvcDevice::current(quint8 unit, quint8 selector) const
{
    QMutexLocker lock(&m_mutex);
    return m_controls.value(key(unit, selector)).current;
}

// Pads with zeros or truncates to the control's length: with length 2, one byte 0x05 becomes 0x05
// 0x00, and three bytes keep the first two. An unknown control is ignored, no range check is made
// and the observer is not told.
void SimulatedUvcDevice::setCurrent(quint8 unit, quint8 selector, const QByteArray &value)
{
    QMutexLocker lock(&m_mutex);
    auto it = m_controls.find(key(unit, selector));
    if (it != m_controls.end())
        it->current = value.leftJustified(it->length, '\0', true);
}

quint8 SimulatedUvcDevice::terminalUnitId() const
{
    QMutexLocker lock(&m_mutex);
    return m_terminalUnitId;
}

quint8 SimulatedUvcDevice::processingUnitId() const
{
    QMutexLocker lock(&m_mutex);
    return m_processingUnitId;
}

void SimulatedUvcDevice::setProcessingUnitId(quint8 unitId)
{
    QMutexLocker lock(&m_mutex);
    // The map is rebuilt because its keys contain the unit, so changing the unit in place would
    // leave controls under their old keys.
    QMap<int, SimulatedUvcControl> moved;
    // The loop takes each control by value, so the edit to `unit` touches only the copy that goes
    // into `moved`.
    for (SimulatedUvcControl control : qAsConst(m_controls)) {
        if (control.unit == m_processingUnitId)
            control.unit = unitId;
        moved.insert(key(control.unit, control.selector), control);
    }
    m_controls = moved;
    m_processingUnitId = unitId;
}

QList<quint8> SimulatedUvcDevice::extensionUnitIds() const
{
    QMutexLocker lock(&m_mutex);
    return m_extensionUnitIds;
}

int SimulatedUvcDevice::processingControlBit(quint8 selector)
{
    // The processing unit's bmControls bit of each selector, in the order of the UVC class.
    static const int bits[] = {-1, 8, 0, 1, 9, 10, 2, 3, 4, 5, 6, 12, 7, 13, 14, 15, 11};
    // Selector 0 and selectors past the table's 17 entries give -1.
    return selector < sizeof(bits) / sizeof(bits[0]) ? bits[selector] : -1;
}

quint16 SimulatedUvcDevice::processingControlsMask() const
{
    QMutexLocker lock(&m_mutex);
    // Once forced, the mask no longer follows controls that are added or removed.
    if (m_maskForced)
        return m_forcedMask;
    quint16 mask = 0;
    for (const SimulatedUvcControl &control : m_controls) {
        // Only controls on the current processing unit count. With the default unit 2, a control
        // at selector 2 maps to bits[2] = 0, giving mask 0x0001.
        const int bit = control.unit == m_processingUnitId ? processingControlBit(control.selector) : -1;
        if (bit >= 0)
            mask |= quint16(1u << bit);
    }
    return mask;
}

void SimulatedUvcDevice::forceProcessingControlsMask(quint16 mask)
{
    QMutexLocker lock(&m_mutex);
    m_maskForced = true;
    m_forcedMask = mask;
}

QByteArray SimulatedUvcDevice::configurationDescriptor() const
{
    {
        QMutexLocker lock(&m_mutex);
        if (m_descriptorSet)
            return m_descriptor;
    }
    return builtDescriptor();
}

void SimulatedUvcDevice::setConfigurationDescriptor(const QByteArray &descriptor)
{
    QMutexLocker lock(&m_mutex);
    m_descriptorSet = true;
    m_descriptor = descriptor;
}

QByteArray SimulatedUvcDevice::builtDescriptor() const
{
    // The mask is read before this function takes the lock, for the same reason.
    const quint16 mask = processingControlsMask();
    QMutexLocker lock(&m_mutex);
    QByteArray body;
    // Interface association, then the video-control interface and its class-specific descriptors.
    append(body, {8, 0x0b, 0, 2, VideoClass, 3, 0, 0});
    append(body, {9, InterfaceDescriptor, 0, 0, 1, VideoClass, 1, 0, 0});
    append(body, {13, ClassSpecificInterface, 1, 0x10, 0x01, 0, 0, 0x80, 0x8d, 0x5b, 0, 1, 1});
    append(body, {18, ClassSpecificInterface, 2, m_terminalUnitId, 0x01, 0x02, 0, 0, 0, 0, 0, 0, 0, 0,
                  3, 0x0e, 0xfe, 0x03});
    // The mask goes in as low byte, then high byte.
    append(body, {11, ClassSpecificInterface, 5, m_processingUnitId, m_terminalUnitId, 0, 0, 2,
                  mask & 0xff, mask >> 8, 0});
    // Extension units form a chain: each takes the previous unit as its source and the first takes
    // the processing unit. With the defaults the chain runs terminal 1, processing 2, then 5, then
    // 6, and the last unit feeds the descriptor after the loop.
    quint8 source = m_processingUnitId;
    for (quint8 unit : m_extensionUnitIds) {
        QByteArray extension;
        append(extension, {ClassSpecificInterface, 6, unit});
        extension.append(QByteArray(16, char(unit))); // the unit's GUID
        append(extension, {24, 1, source, 2, 0xff, 0xff, 0});
        // The length byte is counted once the rest is built, plus one for itself: 3 + 16 + 7 = 26
        // bytes, so the length is 27.
        body.append(char(extension.size() + 1)).append(extension);
        source = unit;
    }
    append(body, {9, ClassSpecificInterface, 3, 7, 0x01, 0x01, 0, source, 0});
    // The video-streaming interface ends the video-control part.
    append(body, {9, InterfaceDescriptor, 1, 0, 1, VideoClass, 2, 0, 0});

    QByteArray descriptor;
    // The total adds 9 for the configuration header itself and is stored as low byte, then high
    // byte.
    const int total = body.size() + 9;
    append(descriptor, {9, 0x02, total & 0xff, total >> 8, 2, 1, 0, 0x80, 250});
    return descriptor + body;
}

bool SimulatedUvcDevice::handle(UsbControlRequest &request)
{
    ChangeObserver observer;
    bool accepted = false;
    {
        QMutexLocker lock(&m_mutex);
        // Checked in order: all failing refuses everything. Otherwise a pending failure is
        // consumed once no passes remain. Otherwise, unless the addressed control is marked
        // failing, the request is answered and counts down one pass. With failNextRequests(2, 1),
        // the first request is answered and the next two are refused.
        if (m_allFailing) {
            accepted = false;
        } else if (m_failNext > 0 && m_passBeforeFailing == 0) {
            --m_failNext;
        } else if (!m_failingControls.contains(key(request.wIndex >> 8, request.wValue >> 8))) {
            accepted = answer(request);
            if (m_passBeforeFailing > 0)
                --m_passBeforeFailing;
        }
        // A refused IN request carries no data back, so the log shows it empty.
        if (!accepted && request.isDeviceToHost())
            request.data.clear();
        m_log.append({request, accepted});
        // Dropping the oldest entry keeps the log at MaxLoggedRequests at most.
        if (m_log.size() > MaxLoggedRequests)
            m_log.removeFirst();
        // The observer is copied under the lock, so a concurrent setChangeObserver() cannot change
        // it mid-call.
        if (accepted && request.bmRequestType == SetRequestType)
            observer = m_changeObserver;
    }
    // Outside the lock: the observer reads and writes other controls.
    if (observer)
        observer(quint8(request.wIndex >> 8), quint8(request.wValue >> 8));
    return accepted;
}

void SimulatedUvcDevice::setChangeObserver(ChangeObserver observer)
{
    QMutexLocker lock(&m_mutex);
    m_changeObserver = std::move(observer);
}

bool SimulatedUvcDevice::answer(UsbControlRequest &request)
{
    auto it = m_controls.find(key(request.wIndex >> 8, request.wValue >> 8));
    // The unit comes from wIndex's high byte and the selector from wValue's high byte; a non-zero
    // low byte of wValue stalls.
    if (it == m_controls.end() || (request.wValue & 0xff) != 0)
        return false;
    SimulatedUvcControl &control = *it;

    // SET_CUR is the only set request accepted; any other host-to-device request stalls.
    if (request.bmRequestType == SetRequestType && request.bRequest == SetCur)
        return answerSet(control, request);
    if (request.bmRequestType != GetRequestType)
        return false;

    QByteArray reply;
    switch (request.bRequest) {
    case GetCur: reply = control.current; break;
    case GetMin: reply = control.minimum; break;
    case GetMax: reply = control.maximum; break;
    case GetRes: reply = control.resolution; break;
    case GetDef: reply = control.defaultValue; break;
    case GetLen: reply = SimulatedUvcControl::bytes(control.length, 2); break;
    case GetInfo: reply = QByteArray(1, char(control.info)); break;
    default: return false;
    }
    // This check comes after the switch, so only GET_CUR depends on bit 0 of info; the other GET
    // requests answer regardless.
    if (!(control.info & 0x01) && request.bRequest == GetCur)
        return false;
    // wLength must match the reply exactly: asking for 4 bytes from a 2-byte control stalls.
    if (request.wLength != reply.size())
        return false;
    request.data = reply;
    return true;
}

bool SimulatedUvcDevice::answerSet(SimulatedUvcControl &control, const UsbControlRequest &request)
{
    // Setting needs bit 1 of info, and both wLength and the data size must equal the control's
    // length.
    if (!(control.info & 0x02) || request.wLength != control.length
        || request.data.size() != control.length)
        return false;
    if (control.scalar) {
        const qint64 value = SimulatedUvcControl::signedValue(request.data);
        // The bounds are inclusive and are compared as the signed values signedValue() gives.
        if (value < SimulatedUvcControl::signedValue(control.minimum)
            || value > SimulatedUvcControl::signedValue(control.maximum))
            return false;
    }
    control.current = request.data;
    return true;
}

QList<SimulatedUvcDevice::LoggedRequest> SimulatedUvcDevice::requestLog() const
{
    QMutexLocker lock(&m_mutex);
    return m_log;
}

void SimulatedUvcDevice::clearRequestLog()
{
    QMutexLocker lock(&m_mutex);
    m_log.clear();
}

void SimulatedUvcDevice::failNextRequests(int count, int after)
{
    QMutexLocker lock(&m_mutex);
    // A new call replaces any counts still pending from an earlier one.
    m_failNext = count;
    m_passBeforeFailing = after;
}

void SimulatedUvcDevice::setControlFailing(quint8 unit, quint8 selector, bool failing)
{
    QMutexLocker lock(&m_mutex);
    // Removing before appending keeps at most one entry per control, however often it is marked
    // failing.
    m_failingControls.removeAll(key(unit, selector));
    if (failing)
        m_failingControls.append(key(unit, selector));
}

void SimulatedUvcDevice::setAllFailing(bool failing)
{
    QMutexLocker lock(&m_mutex);
    m_allFailing = failing;
}

} // namespace platform
