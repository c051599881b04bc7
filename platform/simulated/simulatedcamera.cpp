/*
 * Holds the state of one virtual camera and answers for it. makeStandard gives a camera an
 * identity from its USB location, the standard formats and the full set of UVC controls. The
 * constructor wires the UVC device to the view, so each control change updates the part of the
 * desk shown, and answers the HID device's snapshot requests with highQualityPicture. One mutex
 * guards the connection flag, the formats, the active format and frame duration, and the
 * configuration lock. setActiveFormat and setActiveMinFrameDuration need both a connection and a
 * prior lockForConfiguration, and disconnecting makes the UVC controls fail as well.
 */
#include "simulated/simulatedcamera.h"

#include "media/jpegencoder.h"
#include "simulated/simulatedframegenerator.h"

#include <QMutexLocker>
#include <QSharedPointer>

namespace platform {

namespace {

// Unit numbers under which addStandardControls registers its controls.
constexpr quint8 Terminal = 1;
constexpr quint8 Processing = 2;
constexpr quint8 ExtensionA = 5;
constexpr quint8 ExtensionB = 6;

FrameRateRange discreteRate(quint32 fps)
{
    // A range holding one rate: minimum and maximum are both fps, and both durations are built as
    // {1, fps}.
    FrameRateRange range;
    range.minFrameRate = range.maxFrameRate = fps;
    range.minFrameDuration = range.maxFrameDuration = FrameDuration{1, fps};
    return range;
}

QByteArray int32Pair(qint32 first, qint32 second)
{
    // Eight bytes: first's four, then second's, each laid out by SimulatedUvcControl::bytes. Used
    // for the pan-tilt control's value and its limits.
    return SimulatedUvcControl::bytes(first, 4) + SimulatedUvcControl::bytes(second, 4);
}

QByteArray roi(quint16 top, quint16 left, quint16 bottom, quint16 right)
{
    // Eight bytes holding four two-byte edges in the order top, left, bottom, right.
    return SimulatedUvcControl::bytes(top, 2) + SimulatedUvcControl::bytes(left, 2)
           + SimulatedUvcControl::bytes(bottom, 2) + SimulatedUvcControl::bytes(right, 2);
}

} // namespace

// m_uvc is declared before m_view, so it already exists when the view is built from it.
SimulatedCamera::SimulatedCamera(const VideoDeviceInfo &info) : m_info(info), m_view(m_uvc)
{
    m_uvc.setChangeObserver([this](quint8 unit, quint8 selector) { m_view.controlChanged(unit, selector); });
    // Snapshot requests to the HID device are answered by rendering this camera's own picture.
    m_hid.setSnapshotSource([this] { return highQualityPicture(); });
    m_formats = standardFormats();
    // The camera starts on the first format, since m_activeFormat defaults to 0, at that format's
    // last range. With the standard formats this is the 60-fps range.
    m_activeMinFrameDuration = m_formats.first().frameRateRanges.last().minFrameDuration;
}

int SimulatedCamera::desk() const
{
    // The location's top byte is the bus; the nibble below it the first port, counted from 1.
    const int port = int((m_info.locationId >> 20) & 0xf);
    // Example: port 1 gives desk 0 and port 2 gives desk 1. Port 0 wraps to DeskCount - 1, because
    // adding DeskCount - 1 before the modulo keeps the result non-negative.
    return (port + SimulatedFrameGenerator::DeskCount - 1) % SimulatedFrameGenerator::DeskCount;
}

QString SimulatedCamera::uniqueIdFor(quint32 locationId, quint16 vendorId, quint16 productId)
{
    // The location fills the high 32 bits, the vendor and product the low 32. For example,
    // location 0x14200000, vendor 0x2574 and product 0x0701 give 0x1420000025740701, padded to 16
    // hex digits.
    const quint64 id = quint64(locationId) << 32 | quint32(vendorId) << 16 | productId;
    return QStringLiteral("0x%1").arg(id, 16, 16, QLatin1Char('0'));
}

QSharedPointer<SimulatedCamera> SimulatedCamera::makeStandard(quint16 productId, quint32 locationId,
                                                              const QString &name)
{
    VideoDeviceInfo info;
    info.uniqueId = uniqueIdFor(locationId, MakerVendorId, productId);
    info.name = name;
    info.vendorId = MakerVendorId;
    info.productId = productId;
    info.locationId = locationId;
    auto camera = QSharedPointer<SimulatedCamera>::create(info);
    // Only product 0x0701 gets the HQ snapshot control with a default of 1; every other product
    // gets 0.
    addStandardControls(camera->uvc(), productId == 0x0701);
    return camera;
}

QList<CaptureFormat> SimulatedCamera::standardFormats()
{
    // Two subtypes times four sizes give eight formats. Each has four ranges in rising rate, so a
    // format's last range is its fastest.
    static const QList<QPair<int, int>> sizes{{640, 480}, {1280, 720}, {1920, 1080}, {3840, 2160}};
    QList<CaptureFormat> formats;
    for (const QByteArray &subtype : {QByteArray("jpeg"), QByteArray("yuvs")}) {
        for (const auto &size : sizes) {
            CaptureFormat format;
            format.subtype = subtype;
            format.width = size.first;
            format.height = size.second;
            for (quint32 fps : {5u, 15u, 30u, 60u})
                format.frameRateRanges.append(discreteRate(fps));
            formats.append(format);
        }
    }
    return formats;
}

void SimulatedCamera::addStandardControls(SimulatedUvcDevice &device, bool hqSnapshot)
{
    using C = SimulatedUvcControl;
    // Processing unit.
    device.addControl(C::number(Processing, 0x01, 2, 0, 2, 1));        // backlight compensation
    device.addControl(C::number(Processing, 0x02, 2, -64, 64, 0));     // brightness
    device.addControl(C::number(Processing, 0x03, 2, 0, 100, 50));     // contrast
    device.addControl(C::number(Processing, 0x04, 2, 0, 100, 0));      // gain
    device.addControl(C::number(Processing, 0x05, 1, 0, 2, 1));        // power-line frequency
    device.addControl(C::number(Processing, 0x06, 2, -180, 180, 0));   // hue
    device.addControl(C::number(Processing, 0x07, 2, 0, 100, 60));     // saturation
    device.addControl(C::number(Processing, 0x08, 2, 0, 7, 3));        // sharpness
    device.addControl(C::number(Processing, 0x09, 2, 100, 500, 300));  // gamma
    device.addControl(C::number(Processing, 0x0a, 2, 2800, 6500, 4600, 10)); // white-balance temperature
    device.addControl(C::number(Processing, 0x0b, 1, 0, 1, 1));        // white-balance temperature auto
    device.addControl(C::fields(Processing, 0x0c, 4)); // white-balance component
    device.addControl(C::number(Processing, 0x0d, 1, 0, 1, 1));        // white-balance component auto
    device.addControl(C::number(Processing, 0x0e, 2, 100, 400, 100));  // digital multiplier
    device.addControl(C::number(Processing, 0x0f, 2, 100, 400, 400));  // digital multiplier limit
    device.addControl(C::number(Processing, 0x10, 1, 0, 1, 0));        // hue auto
    device.addControl(C::number(Processing, 0x11, 1, 0, 1, 0));        // analog video standard
    device.addControl(C::number(Processing, 0x12, 1, 0, 1, 0));        // analog lock status

    // Camera terminal.
    device.addControl(C::number(Terminal, 0x01, 1, 0, 1, 0));          // scanning mode
    // Auto-exposure needs a resolution other than the one number gives it, so it is built, changed
    // and only then added.
    SimulatedUvcControl autoExposure = C::number(Terminal, 0x02, 1, 1, 8, 8);
    autoExposure.resolution = C::bytes(0x09, 1); // manual and aperture priority modes
    device.addControl(autoExposure);
    device.addControl(C::number(Terminal, 0x03, 1, 0, 1, 0));          // auto-exposure priority
    device.addControl(C::number(Terminal, 0x04, 4, 3, 2047, 156));     // exposure time absolute
    device.addControl(C::fields(Terminal, 0x05, 1));                   // exposure time relative
    device.addControl(C::number(Terminal, 0x06, 2, 0, 1023, 68));      // focus absolute
    device.addControl(C::fields(Terminal, 0x07, 2));                   // focus relative
    device.addControl(C::number(Terminal, 0x08, 1, 0, 1, 1));          // focus auto
    device.addControl(C::number(Terminal, 0x09, 2, 16, 160, 16));      // iris absolute
    device.addControl(C::fields(Terminal, 0x0a, 1));                   // iris relative
    device.addControl(C::number(Terminal, 0x0b, 2, 0, 30, 0));         // zoom absolute
    device.addControl(C::fields(Terminal, 0x0c, 3));                   // zoom relative
    // Pan and tilt share one eight-byte control of two 32-bit values, so its limits, step and
    // default are all set as pairs.
    SimulatedUvcControl panTilt = C::fields(Terminal, 0x0d, 8, int32Pair(0, 0));
    panTilt.minimum = int32Pair(-36000, -36000);
    panTilt.maximum = int32Pair(36000, 36000);
    panTilt.resolution = int32Pair(3600, 3600);
    panTilt.defaultValue = int32Pair(0, 0);
    device.addControl(panTilt);                                        // pan-tilt absolute
    device.addControl(C::fields(Terminal, 0x0e, 4));                   // pan-tilt relative
    device.addControl(C::number(Terminal, 0x0f, 2, 0, 359, 0));        // roll absolute
    device.addControl(C::fields(Terminal, 0x10, 2));                   // roll relative
    device.addControl(C::number(Terminal, 0x11, 1, 0, 1, 0));          // privacy

    // The maker's extension units.
    device.addControl(C::number(ExtensionB, 0x0e, 1, 0, 2, 0));        // sensor mode
    device.addControl(C::number(ExtensionA, 0x10, 1, 0, 3, 0));        // image orientation, mirror
    device.addControl(C::number(ExtensionA, 0x0f, 1, 0, 1, 0));        // flip
    device.addControl(C::number(ExtensionA, 0x0e, 1, 0, 1, 0));        // noise reduction
    // The region of interest of a 3840 x 2160 sensor. Both range records are the whole sensor: the
    // window's pan rules bound the region's low edges by either record and its high edges by either,
    // depending on the picture's rotation.
    SimulatedUvcControl region = C::fields(ExtensionB, 0x0f, 8, roi(0, 0, 2159, 3839));
    region.maximum = roi(0, 0, 2159, 3839);
    region.minimum = roi(0, 0, 2159, 3839);
    region.defaultValue = roi(0, 0, 2159, 3839);
    device.addControl(region);                                         // region of interest
    device.addControl(C::number(ExtensionB, 0x10, 1, 0, 1, 0));        // ceiling
    device.addControl(C::number(ExtensionB, 0x11, 1, 0, 1, 1));        // microphone
    device.addControl(C::number(ExtensionB, 0x12, 1, 0, 1, 0));
    device.addControl(C::number(ExtensionB, 0x13, 1, 0, 1, 0));        // HDMI audio out
    device.addControl(C::fields(ExtensionA, 0x14, 32, "1.0.7"));      // firmware version
    // Six unnamed controls, selectors 0x01 through 0x06 of the same unit, all built alike.
    for (quint8 selector = 0x01; selector <= 0x06; ++selector)
        device.addControl(C::fields(ExtensionA, selector, 60));
    device.addControl(C::fields(ExtensionA, 0x07, 32));
    device.addControl(C::fields(ExtensionA, 0x0d, 12, "SPK-2.1"));    // peripheral version
    device.addControl(C::fields(ExtensionA, 0x91, 4));
    device.addControl(C::fields(ExtensionA, 0x92, 508));
    // The only control whose default depends on the product.
    device.addControl(C::number(ExtensionB, 0x15, 1, 0, 1, hqSnapshot ? 1 : 0)); // HQ snapshot support
}

SimulatedImageControls SimulatedCamera::imageControls() const
{
    // The controls are read afresh from the UVC device on every call, so the result follows the
    // latest settings.
    return SimulatedImageControls::read(m_uvc);
}

QByteArray SimulatedCamera::highQualityPicture()
{
    // Keeps the format of largest area; a later format of equal area does not replace it. With the
    // standard formats this picks 3840 x 2160.
    QSize largest;
    for (const CaptureFormat &format : formats()) {
        if (qint64(format.width) * format.height > qint64(largest.width()) * largest.height())
            largest = QSize(format.width, format.height);
    }
    // With no formats, largest stays an invalid QSize, which isEmpty reports, so the answer is an
    // empty array.
    if (largest.isEmpty())
        return QByteArray();
    // A fresh generator for this camera's desk renders frame number 0 through the current view and
    // image controls, and the result is encoded at quality 0.9.
    SimulatedFrameGenerator generator(desk());
    QImage picture;
    generator.render(picture, largest, 0, view(), imageControls());
    QByteArray jpeg;
    JpegEncoder::encode(picture, 0.9, &jpeg);
    return jpeg;
}

QSize SimulatedCamera::sentFrameSize() const
{
    QMutexLocker lock(&m_mutex);
    return m_sentFrameSize;
}

void SimulatedCamera::setSentFrameSize(const QSize &size)
{
    QMutexLocker lock(&m_mutex);
    m_sentFrameSize = size;
}

bool SimulatedCamera::isConnected() const
{
    QMutexLocker lock(&m_mutex);
    return m_connected;
}

void SimulatedCamera::setConnected(bool connected)
{
    {
        QMutexLocker lock(&m_mutex);
        // Only the flag is set under the mutex; the UVC device is told after the lock is released.
        m_connected = connected;
    }
    // A camera that is gone answers nothing.
    m_uvc.setAllFailing(!connected);
}

QList<CaptureFormat> SimulatedCamera::formats() const
{
    QMutexLocker lock(&m_mutex);
    return m_formats;
}

void SimulatedCamera::setFormats(const QList<CaptureFormat> &formats)
{
    QMutexLocker lock(&m_mutex);
    m_formats = formats;
    // Replacing the formats resets the selection to the first one, or to -1 when there are none.
    // With -1, setActiveMinFrameDuration refuses until formats are set again.
    m_activeFormat = formats.isEmpty() ? -1 : 0;
    // The duration follows the first format's last range, or is a default FrameDuration when that
    // format has no ranges.
    m_activeMinFrameDuration = formats.isEmpty() || formats.first().frameRateRanges.isEmpty()
                                   ? FrameDuration()
                                   : formats.first().frameRateRanges.last().minFrameDuration;
}

int SimulatedCamera::activeFormatIndex() const
{
    QMutexLocker lock(&m_mutex);
    return m_activeFormat;
}

FrameDuration SimulatedCamera::activeMinFrameDuration() const
{
    QMutexLocker lock(&m_mutex);
    return m_activeMinFrameDuration;
}

bool SimulatedCamera::lockForConfiguration()
{
    QMutexLocker lock(&m_mutex);
    // The lock is a single flag, not a count. Locking twice and unlocking once leaves the camera
    // unlocked.
    if (!m_connected || m_lockRefused)
        return false;
    m_locked = true;
    return true;
}

void SimulatedCamera::unlockForConfiguration()
{
    QMutexLocker lock(&m_mutex);
    m_locked = false;
}

bool SimulatedCamera::isLocked() const
{
    QMutexLocker lock(&m_mutex);
    return m_locked;
}

void SimulatedCamera::setLockRefused(bool refused)
{
    QMutexLocker lock(&m_mutex);
    // Takes effect at the next lockForConfiguration; a lock already held stays held.
    m_lockRefused = refused;
}

bool SimulatedCamera::setActiveFormat(int index)
{
    QMutexLocker lock(&m_mutex);
    // The index must name an existing format, and a connection and a held lock are both required.
    if (!m_connected || !m_locked || index < 0 || index >= m_formats.size())
        return false;
    m_activeFormat = index;
    // A device keeps its rate when the new format offers it, else it falls back to the fastest one.
    const QList<FrameRateRange> &ranges = m_formats.at(index).frameRateRanges;
    // Example: at the 30-fps duration, a switch to another standard format keeps it. A format
    // offering only 5 and 15 fps would instead move it to its last range, the 15-fps one.
    for (const FrameRateRange &range : ranges) {
        if (range.minFrameDuration == m_activeMinFrameDuration)
            return true;
    }
    // A format with no ranges leaves a default FrameDuration.
    m_activeMinFrameDuration = ranges.isEmpty() ? FrameDuration() : ranges.last().minFrameDuration;
    return true;
}

bool SimulatedCamera::setActiveMinFrameDuration(const FrameDuration &duration)
{
    QMutexLocker lock(&m_mutex);
    // m_activeFormat is -1 after setFormats with an empty list.
    if (!m_connected || !m_locked || m_activeFormat < 0)
        return false;
    // Only an exact match with a range's minimum duration is accepted. Any other duration is
    // refused and leaves the active one unchanged.
    for (const FrameRateRange &range : m_formats.at(m_activeFormat).frameRateRanges) {
        if (range.minFrameDuration == duration) {
            m_activeMinFrameDuration = duration;
            return true;
        }
    }
    return false;
}

} // namespace platform
