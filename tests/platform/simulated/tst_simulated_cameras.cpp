/*
 * Tests the simulated camera backend through the same platform classes the program uses for real
 * hardware. The whole case selects the simulated backend once and starts the device watch, and
 * each test starts from a reset set of simulated cameras, so every test sees the same two cameras
 * in the same state. The tests cover the device list and its identifiers, the desk pictures,
 * capture formats and the configuration lock, and UVC control requests with their failures and
 * log. They also cover USB control channels, plugging and unplugging, and the sleep and wake
 * signals.
 */
#include "core/platformbackend.h"
#include "power/powermonitor.h"
#include "simulated/simulatedcameras.h"
#include "simulated/simulatedframegenerator.h"
#include "simulatedcamerarequests.h"
#include "usb/usbcontrolchannel.h"
#include "video/capturedevice.h"
#include "video/videodevices.h"

#include <QRegularExpression>
#include <QtTest>

using platform::SimulatedCamera;
using platform::SimulatedCameras;
using platform::SimulatedUvcControl;
using platform::UsbControlRequest;

// Lets UsbControlRequest be a QTest data column, so uvcRequests can QFETCH it.
Q_DECLARE_METATYPE(platform::UsbControlRequest)

namespace {

// Builds a control request from the raw USB setup fields; data stays empty unless given, and for a
// device-to-host request the handler writes its answer into it.
UsbControlRequest request(quint8 type, quint8 code, quint16 wValue, quint16 wIndex, quint16 length,
                          const QByteArray &data = QByteArray())
{
    UsbControlRequest r;
    r.bmRequestType = type;
    r.bRequest = code;
    r.wValue = wValue;
    r.wIndex = wIndex;
    r.wLength = length;
    r.data = data;
    return r;
}

// Every test that uses this camera gets it freshly reset by init().
QSharedPointer<SimulatedCamera> firstCamera()
{
    return SimulatedCameras::instance()->cameraAt(SimulatedCameras::FirstLocationId);
}

} // namespace

class TestSimulatedCameras : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();

    void twoMakerCameras();
    void picturesToldApart_data();
    void picturesToldApart();
    void captureDevices();
    void uvcRequests_data();
    void uvcRequests();
    void failureInjection();
    void requestLogKeepsTheLatest();
    void channels();
    void plugAndUnplug();
    void sleepAndWake();
};

// Runs once for the whole case: the simulated backend is chosen before the device list starts
// watching.
void TestSimulatedCameras::initTestCase()
{
    platform::PlatformBackend::select(platform::PlatformBackend::Simulated);
    platform::VideoDevices::instance()->startWatching();
}

// Put back before each test: the rows below count on brightness 0, an empty request log and only
// the two start cameras, whatever the test before plugged, failed or set.
void TestSimulatedCameras::init()
{
    SimulatedCameras::instance()->reset();
}

// The unique id is "0x" and sixteen lowercase hex digits, with the location id in the high 32 bits
// and vendor and product in the low 32; for the first camera the low half reads 25740701.
void TestSimulatedCameras::twoMakerCameras()
{
    const QList<platform::VideoDeviceInfo> devices = platform::VideoDevices::instance()->devices();
    QCOMPARE(devices.size(), 2);
    QVERIFY(devices.at(0).locationId != devices.at(1).locationId);
    const QRegularExpression form(QStringLiteral("^0x[0-9a-f]{16}$"));
    for (const platform::VideoDeviceInfo &device : devices) {
        QCOMPARE(device.vendorId, quint16(0x2574));
        QVERIFY(device.productId < 0x2000);
        QVERIFY(!device.name.isEmpty());
        QVERIFY(form.match(device.uniqueId).hasMatch());
        // mid(2) drops the "0x" before the hex parse.
        const quint64 id = device.uniqueId.mid(2).toULongLong(nullptr, 16);
        QCOMPARE(quint32(id >> 32), device.locationId);
        QCOMPARE(quint32(id), quint32(device.vendorId) << 16 | device.productId);
    }
    QCOMPARE(devices.at(0).productId, quint16(0x0701));
}

void TestSimulatedCameras::picturesToldApart_data()
{
    QTest::addColumn<quint32>("first");
    QTest::addColumn<quint32>("second");
    QTest::newRow("the two of the start") << SimulatedCameras::FirstLocationId << SimulatedCameras::SecondLocationId;
    QTest::newRow("second and third port") << 0x05200000u << 0x05300000u;
    QTest::newRow("third port and the next bus") << 0x05300000u << 0x06100000u;
}

// Cameras on neighbouring ports show pictures told apart on sight: most of the picture is a desk, of
// another colour for each, in any channel further apart than colour rounding or smoothing goes.
void TestSimulatedCameras::picturesToldApart()
{
    QFETCH(quint32, first);
    QFETCH(quint32, second);
    const auto one = SimulatedCamera::makeStandard(0x0701, first, QStringLiteral("One"));
    const auto other = SimulatedCamera::makeStandard(0x0701, second, QStringLiteral("Other"));
    const QSize size(640, 360);
    QImage pictures[2];
    platform::SimulatedFrameGenerator(one->desk()).render(pictures[0], size, 0);
    platform::SimulatedFrameGenerator(other->desk()).render(pictures[1], size, 0);
    qint64 apart = 0;
    for (int y = 0; y < size.height(); ++y) {
        for (int x = 0; x < size.width(); ++x) {
            const QRgb a = pictures[0].pixel(x, y);
            const QRgb b = pictures[1].pixel(x, y);
            // The largest per-channel difference of the two pixels; for example (100,50,50)
            // against (30,60,40) gives 70, which counts as told apart, while 60 or less does not.
            const int most = qMax(qAbs(qRed(a) - qRed(b)), qMax(qAbs(qGreen(a) - qGreen(b)), qAbs(qBlue(a) - qBlue(b))));
            apart += most > 60 ? 1 : 0;
        }
    }
    // More than half must differ: at 640x360 that is above 115200 of 230400 pixels.
    QVERIFY2(apart > qint64(size.width()) * size.height() / 2,
             qPrintable(QStringLiteral("%1 of %2 pixels told apart").arg(apart).arg(size.width() * size.height())));
}

void TestSimulatedCameras::captureDevices()
{
    platform::VideoDevices *devices = platform::VideoDevices::instance();
    const QString id = firstCamera()->info().uniqueId;
    QSharedPointer<platform::CaptureDevice> device = devices->captureDevice(id);
    QVERIFY(device);
    // The same id gives back the same shared device, and an id of no camera gives none.
    QCOMPARE(devices->captureDevice(id), device);
    QVERIFY(!devices->captureDevice(QStringLiteral("0x0000000000000000")));

    const QList<platform::CaptureFormat> formats = device->formats();
    QCOMPARE(formats.size(), 8);
    QCOMPARE(formats.at(0).subtype, QByteArray("jpeg"));
    QCOMPARE(formats.at(7).subtype, QByteArray("yuvs"));
    QCOMPARE(formats.at(7).width, 3840);
    QCOMPARE(formats.at(3).frameRateRanges.size(), 4);
    QCOMPARE(formats.at(3).frameRateRanges.at(2).minFrameDuration, (platform::FrameDuration{1, 30}));

    // Changes need the lock.
    QVERIFY(!device->setActiveFormat(2));
    QVERIFY(device->lockForConfiguration());
    QVERIFY(device->setActiveFormat(2));
    // 1/15 is accepted for format 2 and reads back below as 2/30, the same length of time; 1/25 is
    // refused for that format.
    QVERIFY(device->setActiveMinFrameDuration(platform::FrameDuration{1, 15}));
    QVERIFY(!device->setActiveMinFrameDuration(platform::FrameDuration{1, 25}));
    device->unlockForConfiguration();
    // What was set under the lock stays after the unlock.
    QCOMPARE(device->activeFormatIndex(), 2);
    QCOMPARE(device->activeMinFrameDuration(), (platform::FrameDuration{2, 30}));
}

void TestSimulatedCameras::uvcRequests_data()
{
    QTest::addColumn<UsbControlRequest>("request");
    QTest::addColumn<bool>("accepted");
    QTest::addColumn<QByteArray>("answer");
    QTest::addColumn<QByteArray>("brightnessAfter");

    // Brightness is addressed as selector 2 in wValue's high byte and unit 2 in wIndex's high
    // byte, with 0xa1 a class read to the host and 0x21 a class write; zero is the two-byte value
    // 0.
    const QByteArray zero = SimulatedUvcControl::bytes(0, 2);
    QTest::newRow("GET_CUR") << request(0xa1, 0x81, 0x0200, 0x0200, 2) << true << zero << zero;
    QTest::newRow("GET_MIN") << request(0xa1, 0x82, 0x0200, 0x0200, 2) << true
                             << SimulatedUvcControl::bytes(-64, 2) << zero;
    QTest::newRow("GET_RES") << request(0xa1, 0x84, 0x0200, 0x0200, 2) << true
                             << SimulatedUvcControl::bytes(1, 2) << zero;
    QTest::newRow("GET_LEN") << request(0xa1, 0x85, 0x0200, 0x0200, 2) << true
                             << SimulatedUvcControl::bytes(2, 2) << zero;
    // GET_INFO answers one byte, 0x03: both get and set are supported.
    QTest::newRow("GET_INFO") << request(0xa1, 0x86, 0x0200, 0x0200, 1) << true << QByteArray("\x03")
                              << zero;
    QTest::newRow("SET_CUR") << request(0x21, 0x01, 0x0200, 0x0200, 2, SimulatedUvcControl::bytes(-7, 2))
                             << true << QByteArray() << SimulatedUvcControl::bytes(-7, 2);
    // A refused SET_CUR leaves brightness at 0, as do all the refused rows.
    QTest::newRow("SET_CUR out of range") << request(0x21, 0x01, 0x0200, 0x0200, 2, SimulatedUvcControl::bytes(65, 2))
                                          << false << QByteArray() << zero;
    QTest::newRow("wrong length") << request(0xa1, 0x81, 0x0200, 0x0200, 4) << false << QByteArray() << zero;
    QTest::newRow("short data") << request(0x21, 0x01, 0x0200, 0x0200, 2, QByteArray(1, 0)) << false
                                << QByteArray() << zero;
    QTest::newRow("unknown selector") << request(0xa1, 0x81, 0x1f00, 0x0200, 2) << false << QByteArray() << zero;
    QTest::newRow("unknown unit") << request(0xa1, 0x81, 0x0200, 0x0900, 2) << false << QByteArray() << zero;
    QTest::newRow("unknown request") << request(0xa1, 0x88, 0x0200, 0x0200, 2) << false << QByteArray() << zero;
    // Selector 0x14 of unit 5 answers a 32-byte text, zero-padded after its characters.
    QTest::newRow("extension unit text") << request(0xa1, 0x81, 0x1400, 0x0500, 32) << true
                                         << QByteArray("1.0.7").leftJustified(32, '\0') << zero;
}

void TestSimulatedCameras::uvcRequests()
{
    QFETCH(UsbControlRequest, request);
    QFETCH(bool, accepted);
    QFETCH(QByteArray, answer);
    QFETCH(QByteArray, brightnessAfter);

    platform::SimulatedUvcDevice &uvc = firstCamera()->uvc();
    // Each row runs on a reset camera, so the log holds exactly this one request, refused or not.
    QCOMPARE(uvc.handle(request), accepted);
    if (request.isDeviceToHost())
        QCOMPARE(request.data, answer);
    QCOMPARE(uvc.current(2, 0x02), brightnessAfter);
    QCOMPARE(uvc.requestLog().size(), 1);
    QCOMPARE(uvc.requestLog().first().accepted, accepted);
}

void TestSimulatedCameras::failureInjection()
{
    platform::SimulatedUvcDevice &uvc = firstCamera()->uvc();
    auto get = [&uvc](quint16 wValue, quint16 wIndex, quint16 length) {
        UsbControlRequest r = request(0xa1, 0x81, wValue, wIndex, length);
        return uvc.handle(r);
    };

    // Traced below: one request goes through, the next two fail whatever control they address, and
    // the fourth goes through again.
    uvc.failNextRequests(2, 1);
    QVERIFY(get(0x0200, 0x0200, 2));
    QVERIFY(!get(0x0200, 0x0200, 2));
    QVERIFY(!get(0x0300, 0x0200, 2));
    QVERIFY(get(0x0200, 0x0200, 2));

    // Only brightness on unit 2 fails; selector 3 of the same unit still answers.
    uvc.setControlFailing(2, 0x02, true);
    QVERIFY(!get(0x0200, 0x0200, 2));
    QVERIFY(get(0x0300, 0x0200, 2));
    uvc.setControlFailing(2, 0x02, false);
    QVERIFY(get(0x0200, 0x0200, 2));

    uvc.setAllFailing(true);
    QVERIFY(!get(0x0300, 0x0200, 2));
    uvc.setAllFailing(false);

    // Failed requests are logged too: four, then three, then one make 8.
    QCOMPARE(uvc.requestLog().size(), 8);
    // Entry 2 is the third request, the failed read of selector 3; its data stays empty because no
    // answer was written.
    QCOMPARE(describeRequest(uvc.requestLog().at(2).request), QStringLiteral("a1 81 0300 0200 2"));
    QVERIFY(uvc.requestLog().at(2).request.data.isEmpty());
    uvc.clearRequestLog();
    QVERIFY(uvc.requestLog().isEmpty());
}

// A phone changing settings in a loop, to a program tried out on the simulated cameras, costs no
// memory without end.
void TestSimulatedCameras::requestLogKeepsTheLatest()
{
    platform::SimulatedUvcDevice &uvc = firstCamera()->uvc();
    // The log is bounded at MaxLoggedRequests: after Most + 10 writes the oldest 10 are dropped,
    // so it runs from write 10 to write Most + 9.
    constexpr int Most = platform::SimulatedUvcDevice::MaxLoggedRequests;
    constexpr int Beyond = 10;
    // Brightness values in turn, each request told apart by its value.
    const auto brightness = [](int i) { return char(i % 64); };
    for (int i = 0; i < Most + Beyond; ++i) {
        UsbControlRequest set = request(0x21, 0x01, 0x0200, 0x0200, 2, QByteArray(2, '\0'));
        set.data[0] = brightness(i);
        QVERIFY(uvc.handle(set));
    }
    const QList<platform::SimulatedUvcDevice::LoggedRequest> log = uvc.requestLog();
    QCOMPARE(log.size(), Most);
    QCOMPARE(log.first().request.data.at(0), brightness(Beyond));
    QCOMPARE(log.last().request.data.at(0), brightness(Most + Beyond - 1));
}

void TestSimulatedCameras::channels()
{
    const platform::VideoDeviceInfo second =
        SimulatedCameras::instance()->cameraAt(SimulatedCameras::SecondLocationId)->info();
    // A channel is found by location alone or by vendor, product and location; a failed open still
    // returns a channel, one with no interface.
    auto byLocation = platform::UsbControlChannel::openByLocation(SimulatedCameras::FirstLocationId);
    QVERIFY(byLocation->hasInterface());
    QCOMPARE(byLocation->vendorId(), quint16(0x2574));
    QCOMPARE(byLocation->productId(), quint16(0x0701));

    auto byIds = platform::UsbControlChannel::open(second.vendorId, second.productId, second.locationId);
    QVERIFY(byIds->hasInterface());
    const QByteArray descriptor = byIds->configurationDescriptor();
    // Byte 1 is the configuration descriptor type 2, and bytes 2 and 3 hold the little-endian
    // total length, which must equal the bytes returned.
    QCOMPARE(descriptor.at(1), char(2));
    QCOMPARE(quint8(descriptor.at(2)) | quint8(descriptor.at(3)) << 8, descriptor.size());

    // Right location with the wrong product finds no interface, nor does a location with no
    // camera.
    QVERIFY(!platform::UsbControlChannel::open(second.vendorId, 0x0701, second.locationId)->hasInterface());
    QVERIFY(!platform::UsbControlChannel::openByLocation(0x07700000)->hasInterface());

    // After an unplug the open channel fails every request.
    QVERIFY(SimulatedCameras::instance()->unplug(second.uniqueId));
    UsbControlRequest r = request(0xa1, 0x81, 0x0200, 0x0200, 2);
    // The channel was opened before the unplug and keeps failing after it.
    QVERIFY(!byIds->sendControlRequest(r));
}

void TestSimulatedCameras::plugAndUnplug()
{
    platform::VideoDevices *devices = platform::VideoDevices::instance();
    QSignalSpy added(devices, &platform::VideoDevices::deviceAdded);
    QSignalSpy removed(devices, &platform::VideoDevices::deviceRemoved);
    SimulatedCameras *cameras = SimulatedCameras::instance();

    // Plugging emits deviceAdded once, carrying the new camera's info, and grows the list to
    // three.
    const auto plugged = cameras->plugStandard(0x0903, 0x02100000, QStringLiteral("Third"));
    QVERIFY(plugged);
    QCOMPARE(added.count(), 1);
    QCOMPARE(added.first().at(0).value<platform::VideoDeviceInfo>().uniqueId, plugged->info().uniqueId);
    QCOMPARE(devices->devices().size(), 3);
    // The same camera plugged twice is refused with no second signal.
    QVERIFY(!cameras->plug(plugged));
    QCOMPARE(added.count(), 1);

    // Taken before the unplug to show that a device already handed out becomes unusable.
    const QSharedPointer<platform::CaptureDevice> device = devices->captureDevice(plugged->info().uniqueId);
    QVERIFY(cameras->unplug(plugged->info().uniqueId));
    QCOMPARE(removed.count(), 1);
    // A second unplug of the same id returns false and emits nothing.
    QVERIFY(!cameras->unplug(plugged->info().uniqueId));
    QCOMPARE(removed.count(), 1);
    QCOMPARE(devices->devices().size(), 2);
    QVERIFY(!devices->captureDevice(plugged->info().uniqueId));
    QVERIFY(!device->lockForConfiguration());
}

void TestSimulatedCameras::sleepAndWake()
{
    platform::PowerMonitor *power = platform::PowerMonitor::instance();
    QSignalSpy sleeping(power, &platform::PowerMonitor::aboutToSleep);
    QSignalSpy woke(power, &platform::PowerMonitor::woke);
    // The signals are counted right after each call with no wait, so each is emitted during the
    // call: sleep emits only aboutToSleep, and waking emits woke.
    SimulatedCameras::instance()->suspendComputer();
    QCOMPARE(sleeping.count(), 1);
    QCOMPARE(woke.count(), 0);
    SimulatedCameras::instance()->resumeComputer();
    QCOMPARE(woke.count(), 1);
}

QTEST_GUILESS_MAIN(TestSimulatedCameras)
#include "tst_simulated_cameras.moc"
