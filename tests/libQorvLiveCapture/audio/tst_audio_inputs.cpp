/*
 * Exercises the audio input stack on the simulated platform backend. It covers the peak-level
 * arithmetic of AudioIODevice for each sample format, and the sink's report and stream switches
 * and its live-timeout reset. It also covers source volume and input choice, the parallel lists of
 * input names and ids, stopping and starting inputs on sleep and wake, and the time-stamped blocks
 * of AudioSampleCapture. initTestCase picks the simulated backend and shortens the default live
 * check period before any sink is made. init resets the simulated inputs before every test, so
 * inputs one test adds, removes or silences do not carry over. Small helpers build raw sample
 * buffers of a chosen width and byte order, and levelsOf reads back the levels a spy caught.
 */
#include "audio/audiodevicemanager.h"
#include "audio/audiosamplecapture.h"
#include "audio/audioiodevice.h"
#include "audio/qorvaudiodevicesource.h"
#include "audio/qorvaudiosource.h"
#include "audio/qorvaudiosourcewatcher.h"
#include "audio/simulatedaudioinputs.h"
#include "core/platformbackend.h"
#include "manager/doccammanager.h"
#include "media/mediaclock.h"
#include "waitpast.h"

#include <QtEndian>
#include <QtTest>

#include <cstring>

using platform::AudioFormat;
using platform::SimulatedAudioInputs;

// Needed so that AudioFormat can be a QTest data column and be read back with QFETCH in peakLevel.
Q_DECLARE_METATYPE(platform::AudioFormat)

class TestAudioInputs : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void peakLevel_data();
    void peakLevel();
    void reportAndStreamSwitches();
    void volumeRange_data();
    void volumeRange();
    void inputChoice_data();
    void inputChoice();
    void listsStayParallel();
    void metersTheTone();
    void resetAfterAWholePeriodWithoutData();
    void stalledInputIsReset();
    void unpluggedInputLosesItsStream();
    void sleepAndWakeStopAndStartEveryInput();
    void capturesTimeStampedBlocks();
    void backlogKeepsBlocksInOrder();
};

namespace {

// The live check period every sink made after initTestCase uses; the waits in the tests below are
// counted in multiples of it.
constexpr int ShortCheckMs = 150;

// Always 44100 Hz. Only the width, type, byte order and channel count change between rows, which
// is all peakLevel reads.
AudioFormat formatOf(int bits, AudioFormat::SampleType type, AudioFormat::Endian order = AudioFormat::LittleEndian,
                     int channels = 1)
{
    return AudioFormat(44100, channels, bits, type, order);
}

// Each value is cut to qint16 and stored low byte first, so 16384 (0x4000) becomes the bytes 0x00
// 0x40.
QByteArray s16le(std::initializer_list<int> values)
{
    QByteArray bytes;
    for (int v : values) {
        char raw[2];
        qToLittleEndian<qint16>(qint16(v), raw);
        bytes.append(raw, 2);
    }
    return bytes;
}

// Same cut to qint16 as s16le, but high byte first, so 16384 becomes 0x40 0x00.
QByteArray s16be(std::initializer_list<int> values)
{
    QByteArray bytes;
    for (int v : values) {
        char raw[2];
        qToBigEndian<qint16>(qint16(v), raw);
        bytes.append(raw, 2);
    }
    return bytes;
}

// Takes qint64 so the most negative 32-bit value can be passed as an expression. Each value is cut
// to qint32 and stored in four bytes, low byte first.
QByteArray s32le(std::initializer_list<qint64> values)
{
    QByteArray bytes;
    for (qint64 v : values) {
        char raw[4];
        qToLittleEndian<qint32>(qint32(v), raw);
        bytes.append(raw, 4);
    }
    return bytes;
}

// Copies each float's in-memory bytes as they are, four per value, with no byte swapping.
QByteArray f32le(std::initializer_list<float> values)
{
    QByteArray bytes;
    for (float v : values)
        bytes.append(reinterpret_cast<const char *>(&v), 4);
    return bytes;
}

// Reads the first signal argument as the qint8 it was emitted as, widened to int so the result
// compares with QList<int> literals.
QList<int> levelsOf(const QSignalSpy &spy)
{
    QList<int> levels;
    for (const QList<QVariant> &args : spy)
        levels.append(args.first().value<qint8>());
    return levels;
}

} // namespace

void TestAudioInputs::initTestCase()
{
    // Chosen before any device or input object exists, so every object below is made on the
    // simulated backend.
    platform::PlatformBackend::select(platform::PlatformBackend::Simulated);
    // Only sinks constructed after this call take the short period; stalledInputIsReset checks
    // that a source's sink reports ShortCheckMs.
    AudioIODevice::setDefaultLiveTimeoutMs(ShortCheckMs);
    // QSignalSpy can only record the qint8 level argument once the type is registered under this
    // name.
    qRegisterMetaType<qint8>("qint8");
}

void TestAudioInputs::init()
{
    SimulatedAudioInputs::instance()->reset();
}

void TestAudioInputs::peakLevel_data()
{
    QTest::addColumn<AudioFormat>("format");
    QTest::addColumn<QByteArray>("data");
    QTest::addColumn<int>("level");

    // Levels below are percentages of the format's full scale, rounded down. For example, 16384 of
    // 32767 gives 50.
    const AudioFormat s16 = formatOf(16, AudioFormat::SignedInt);
    QTest::newRow("s16 half scale") << s16 << s16le({0, 1200, 16384, -3}) << 50;
    // Negative samples count by their magnitude.
    QTest::newRow("s16 negative peak") << s16 << s16le({100, -16384, 5}) << 50;
    // The most negative sample has no positive twin: it is full scale, not an overflow.
    QTest::newRow("s16 most negative") << s16 << s16le({-32768}) << 100;
    QTest::newRow("s16 silence") << s16 << s16le({0, 0}) << 0;
    QTest::newRow("s16 big-endian") << formatOf(16, AudioFormat::SignedInt, AudioFormat::BigEndian)
                                    << s16be({-16384, 2}) << 50;
    // Channels are not told apart: the largest magnitude over all samples wins, here 32767 in the
    // second channel, giving 100.
    QTest::newRow("s16 stereo, either channel") << formatOf(16, AudioFormat::SignedInt, AudioFormat::LittleEndian, 2)
                                                << s16le({10, -32767}) << 100;
    // 8192 of 32767 gives 25. The lone trailing byte is not a whole 16-bit sample and is skipped,
    // although 0x7f would otherwise count.
    QTest::newRow("s16 trailing half sample ignored") << s16 << (s16le({8192}) + QByteArray(1, '\x7f')) << 25;
    // Unsigned bytes are measured as raw values, not around a midpoint: 0x7f is 127, which comes
    // out as 49 after rounding down.
    QTest::newRow("u8 raw value") << formatOf(8, AudioFormat::UnSignedInt) << QByteArray("\x00\x7f", 2) << 49;
    // 0x80 is -128 as a signed byte, counted as full scale just like the most negative 16-bit
    // sample.
    QTest::newRow("s8 most negative") << formatOf(8, AudioFormat::SignedInt) << QByteArray("\x80", 1) << 100;
    // Written as -2147483647 - 1 because 2147483648 does not fit a 32-bit int literal.
    QTest::newRow("s32 most negative") << formatOf(32, AudioFormat::SignedInt)
                                       << s32le({-2147483647LL - 1}) << 100;
    // Floats count against 1.0, so |-0.5| gives 50.
    QTest::newRow("float negative half") << formatOf(32, AudioFormat::Float) << f32le({0.1f, -0.5f}) << 50;
    // A float magnitude above 1.0 is held at 100 rather than going past it.
    QTest::newRow("float beyond full scale") << formatOf(32, AudioFormat::Float) << f32le({-3.0f}) << 100;
    // peakLevel knows no full scale for 24-bit samples and answers 0, whatever the data.
    QTest::newRow("24-bit: unknown maximum") << formatOf(24, AudioFormat::SignedInt) << QByteArray(6, '\x7f') << 0;
}

void TestAudioInputs::peakLevel()
{
    QFETCH(AudioFormat, format);
    QFETCH(QByteArray, data);
    QFETCH(int, level);
    // peakLevel is static and takes a raw pointer and byte count, so it can be fed straight from a
    // buffer without a sink.
    QCOMPARE(int(AudioIODevice::peakLevel(format, data.constData(), data.size())), level);
}

void TestAudioInputs::reportAndStreamSwitches()
{
    AudioIODevice sink(formatOf(16, AudioFormat::SignedInt));
    QVERIFY(sink.open(QIODevice::WriteOnly));
    QSignalSpy levels(&sink, &AudioIODevice::audioLevelReport);
    QSignalSpy stream(&sink, &AudioIODevice::audioStreamBack);
    const QByteArray block = s16le({16384});

    // Neither on: data are taken and go nowhere.
    QCOMPARE(sink.write(block), qint64(block.size()));
    QCOMPARE(levels.count(), 0);
    QCOMPARE(stream.count(), 0);

    sink.startReport();
    for (int i = 0; i < 4; ++i)
        sink.write(block);
    // With only the report on, four writes give two levels: one level for every second block.
    QCOMPARE(levelsOf(levels), (QList<int>{50, 50})); // every second block

    sink.stopReport();
    sink.startStream();
    sink.write(block);
    sink.write(block);
    // After stopReport no further level comes, while the stream sends one signal for each write.
    QCOMPARE(levels.count(), 2);
    QCOMPARE(stream.count(), 2);
    // Argument 1 of audioStreamBack carries the byte count of the block written.
    QCOMPARE(stream.first().at(1).toLongLong(), qint64(block.size()));

    // Restarting the report counts blocks afresh.
    sink.startReport();
    sink.write(block);
    // The first block after the restart gives no level; only the second does, as if counting
    // started at zero again.
    QCOMPARE(levels.count(), 2);
    sink.write(block);
    QCOMPARE(levels.count(), 3);
}

void TestAudioInputs::volumeRange_data()
{
    QTest::addColumn<int>("volume");
    QTest::addColumn<int>("result");
    QTest::addColumn<int>("readBack");
    // result is setVolume's return code, 0 accepted and -1000 refused. readBack is what getVolume
    // gives afterwards.
    QTest::newRow("0") << 0 << 0 << 0;
    QTest::newRow("50") << 50 << 0 << 50;
    QTest::newRow("100") << 100 << 0 << 100;
    // Refused values leave the 70 that volumeRange sets first, which is why readBack is 70 in
    // these rows.
    QTest::newRow("101 refused") << 101 << -1000 << 70;
    QTest::newRow("negative refused") << -1 << -1000 << 70;
    // -128 is the lowest qint8, so this row reaches the far end of the type.
    QTest::newRow("most negative refused") << -128 << -1000 << 70;
}

void TestAudioInputs::volumeRange()
{
    QFETCH(int, volume);
    QFETCH(int, result);
    QFETCH(int, readBack);
    QorvAudioSource source(QStringLiteral("Simulated Microphone"), SimulatedAudioInputs::FirstInputId, 0);
    QCOMPARE(source.setVolume(70), 0);
    QCOMPARE(source.setVolume(qint8(volume)), result);
    qint8 value = -1;
    QCOMPARE(source.getVolume(&value), 0);
    QCOMPARE(int(value), readBack);
    // A null out-pointer is refused with -1000, not written through.
    QCOMPARE(source.getVolume(nullptr), -1000);
}

void TestAudioInputs::inputChoice_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("uuid");
    QTest::addColumn<int>("index");
    QTest::addColumn<bool>("hasInput");

    // Columns: the stored name, the stored id, the list index to try, and whether an input is
    // found. The rows show index, name and id each deciding when the others fail.
    QTest::newRow("name at index") << "Simulated Headset" << SimulatedAudioInputs::SecondInputId << 1 << true;
    QTest::newRow("index wrong, name decides") << "Simulated Headset" << SimulatedAudioInputs::SecondInputId << 0 << true;
    // Index 7 is past the simulated list, and the id is empty, so only the name can find the
    // headset.
    QTest::newRow("index outside the list") << "Simulated Headset" << QString() << 7 << true;
    QTest::newRow("renamed input, id decides") << "Old Name" << SimulatedAudioInputs::SecondInputId << 0 << true;
    // With an empty id, a name that matches only when case is ignored finds nothing, so name
    // matching is case-sensitive.
    QTest::newRow("name differs in case") << "simulated headset" << QString() << 1 << false;
    QTest::newRow("nothing matches") << "Nowhere" << "no.such.input" << 0 << false;
}

void TestAudioInputs::inputChoice()
{
    QFETCH(QString, name);
    QFETCH(QString, uuid);
    QFETCH(int, index);
    QFETCH(bool, hasInput);

    QorvAudioSource source(name, uuid, index);
    // The source keeps the name and id exactly as given, even when it found its input by another
    // key, as in the "Old Name" row.
    QCOMPARE(source.currentSourceID(), name);
    QCOMPARE(source.currentUuid(), uuid);
    QorvCaptureSource::SourceType type = QorvCaptureSource::Screen;
    QCOMPARE(source.getFrameSourceType(&type), 0);
    QCOMPARE(type, QorvCaptureSource::Audio);
    QCOMPARE(source.getFrameSourceType(nullptr), -1000);
    QorvAudioDeviceSource *device = source.deviceSource();
    QCOMPARE(device->hasInput(), hasInput);
    // Every device operation and setVolume answer -1003 when no input was found, and 0 otherwise.
    const int expected = hasInput ? 0 : -1003;
    QCOMPARE(device->startAudioReport(), expected);
    QCOMPARE(device->startAudioStream(), expected);
    QCOMPARE(device->stopAudioStream(), expected);
    QCOMPARE(source.setVolume(10), expected);
    // The manager counts one device for this single source exactly when the source found an input.
    QCOMPARE(AudioDeviceManager::instance()->deviceCount(), hasInput ? 1 : 0);
}

void TestAudioInputs::listsStayParallel()
{
    SimulatedAudioInputs *inputs = SimulatedAudioInputs::instance();
    QorvAudioSourceWatcher watcher;
    QSignalSpy changes(&watcher, &QorvAudioSourceWatcher::availableSourcesChanged);
    inputs->addInput({QStringLiteral("usb.mic"), QStringLiteral("USB Microphone")});
    // The change signal fires for the nameless input too, but the listings below leave it out of
    // both lists.
    inputs->addInput({QStringLiteral("nameless"), QString()});
    QCOMPARE(changes.count(), 2);
    QList<QString> names{QStringLiteral("stale")};
    // Filled with stale entries of unequal length to show that getAvailableSources replaces both
    // lists rather than appending.
    QList<QString> uuids{QStringLiteral("stale"), QStringLiteral("stale")};
    QCOMPARE(QorvAudioSource::getAvailableSources(&names, &uuids), 0);
    QCOMPARE(names, (QList<QString>{"Simulated Microphone", "Simulated Headset", "USB Microphone"}));
    QCOMPARE(uuids, (QList<QString>{SimulatedAudioInputs::FirstInputId, SimulatedAudioInputs::SecondInputId,
                                    "usb.mic"}));

    inputs->removeInput(SimulatedAudioInputs::SecondInputId);
    QCOMPARE(changes.count(), 3);
    QCOMPARE(QorvAudioSource::getAvailableSources(&names, &uuids), 0);
    QVERIFY(!uuids.contains(SimulatedAudioInputs::SecondInputId));
    // After a removal, the two lists still pair up entry for entry.
    QCOMPARE(names.size(), uuids.size());

    QList<QString> allNames;
    QCOMPARE(QorvAudioSource::getAvailableSources(&allNames), 0);
    QCOMPARE(allNames.size(), 3);
    // Names alone are accepted, but a null names list, or a names list with a null uuid list, is
    // refused with -1000.
    QCOMPARE(QorvAudioSource::getAvailableSources(nullptr), -1000);
    QCOMPARE(QorvAudioSource::getAvailableSources(&names, nullptr), -1000);
}

void TestAudioInputs::metersTheTone()
{
    QorvAudioSource source(QStringLiteral("Simulated Microphone"), SimulatedAudioInputs::FirstInputId, 0);
    QorvAudioDeviceSource *device = source.deviceSource();
    QSignalSpy levels(device, &QorvAudioDeviceSource::audioLevelReport);
    QSignalSpy stream(device, &QorvAudioDeviceSource::audioStreamBack);
    QCOMPARE(device->startAudioReport(), 0);
    // The level is checked only on the last of at least three reports, once the tone has had time
    // to reach its peak.
    QTRY_VERIFY_WITH_TIMEOUT(levels.count() >= 3, 3000);
    // The tone peaks at 16384 of 32767; the first block may start before the first peak.
    const QList<int> seen = levelsOf(levels);
    QCOMPARE(seen.last(), 50);
    QCOMPARE(stream.count(), 0);

    QCOMPARE(source.setVolume(50), 0);
    levels.clear();
    QTRY_VERIFY_WITH_TIMEOUT(levels.count() >= 3, 3000);
    // Volume 50 halves the measured level, from 50 to 25.
    QCOMPARE(levelsOf(levels).last(), 25);

    // Report off: the input is suspended and nothing more is metered, while the other input meters
    // on, block after block.
    QCOMPARE(device->stopAudioReport(), 0);
    levels.clear();
    QorvAudioSource other(QStringLiteral("Simulated Headset"), SimulatedAudioInputs::SecondInputId, 1);
    QSignalSpy otherLevels(other.deviceSource(), &QorvAudioDeviceSource::audioLevelReport);
    QCOMPARE(other.deviceSource()->startAudioReport(), 0);
    // The other input's reports only mark time: five of them give the stopped input ample time to
    // report, had it still been on.
    QTRY_VERIFY_WITH_TIMEOUT(otherLevels.count() >= 5, 10000);
    QCOMPARE(levels.count(), 0);
}

void TestAudioInputs::resetAfterAWholePeriodWithoutData()
{
    // The checks come from this test alone: the sink's own period is an hour.
    AudioIODevice::setDefaultLiveTimeoutMs(60 * 60 * 1000);
    // The hour-long default is active only while this sink is built, so its own timer never fires
    // during the test. The next line restores the short period for the tests after this one.
    AudioIODevice sink(formatOf(16, AudioFormat::SignedInt));
    AudioIODevice::setDefaultLiveTimeoutMs(ShortCheckMs);
    QVERIFY(sink.open(QIODevice::WriteOnly));
    QSignalSpy resets(&sink, &AudioIODevice::resetDevice);
    const QByteArray block = s16le({16384});
    sink.startReport();
    // Data in every period: no reset.
    for (int period = 0; period < 3; ++period) {
        sink.write(block);
        // Called by hand as the end of each period: a block written since the previous check keeps
        // the sink from asking for a reset.
        sink.checkLiveTimeout();
    }
    QCOMPARE(resets.count(), 0);
    // The first period without data asks for the reset, at its end.
    sink.checkLiveTimeout();
    QCOMPARE(resets.count(), 1);
}

void TestAudioInputs::stalledInputIsReset()
{
    QorvAudioSource first(QStringLiteral("Simulated Microphone"), SimulatedAudioInputs::FirstInputId, 0);
    // A second source on the same input, used below to show it still has an input after the first
    // one's reset.
    QorvAudioSource second(QStringLiteral("Simulated Microphone"), SimulatedAudioInputs::FirstInputId, 0);
    QorvAudioSource other(QStringLiteral("Simulated Headset"), SimulatedAudioInputs::SecondInputId, 1);
    QorvAudioDeviceSource *device = first.deviceSource();
    QCOMPARE(device->sink()->liveTimeoutMs(), ShortCheckMs);
    QSignalSpy levels(device, &QorvAudioDeviceSource::audioLevelReport);
    QSignalSpy resets(device->sink(), &AudioIODevice::resetDevice);
    QSignalSpy otherResets(other.deviceSource()->sink(), &AudioIODevice::resetDevice);
    QCOMPARE(first.setVolume(40), 0);
    QCOMPARE(device->startAudioReport(), 0);
    QCOMPARE(other.deviceSource()->startAudioReport(), 0);
    QTRY_VERIFY(levels.count() >= 2);
    // The sinks' checks are timers of this thread: a marker due after three check periods fires only
    // once every check due before it has run, however late a busy machine runs them.
    QVERIFY(waitPast(3 * ShortCheckMs));
    QCOMPARE(resets.count(), 0); // data keep arriving: no reset

    // Silences only the first input, so its sink sees whole periods without data while the headset
    // keeps delivering.
    SimulatedAudioInputs::instance()->setDelivering(SimulatedAudioInputs::FirstInputId, false);
    // Up to thirty periods are allowed for a busy machine, although one period without data is
    // enough to ask for the reset.
    QTRY_VERIFY_WITH_TIMEOUT(resets.count() >= 1, 30 * ShortCheckMs);
    // The reset is per sink: the headset, which kept delivering, is left alone.
    QCOMPARE(otherResets.count(), 0);
    QVERIFY(device->hasInput());
    QVERIFY(second.deviceSource()->hasInput());
    qint8 volume = 0;
    QCOMPARE(first.getVolume(&volume), 0);
    QCOMPARE(int(volume), 40); // the restarted input keeps its volume

    // Once the input delivers again, the restarted stream meters it.
    SimulatedAudioInputs::instance()->setDelivering(SimulatedAudioInputs::FirstInputId, true);
    levels.clear();
    QTRY_VERIFY_WITH_TIMEOUT(levels.count() >= 2, 3000);
    resets.clear();
    // Three check periods with data must pass without a reset, so the restarted stream's live
    // timeout is armed again.
    QVERIFY(waitPast(3 * ShortCheckMs)); // past three more checks
    QCOMPARE(resets.count(), 0);
}

void TestAudioInputs::unpluggedInputLosesItsStream()
{
    QorvAudioSource source(QStringLiteral("Simulated Headset"), SimulatedAudioInputs::SecondInputId, 1);
    QorvAudioDeviceSource *device = source.deviceSource();
    QCOMPARE(device->startAudioReport(), 0);
    SimulatedAudioInputs::instance()->removeInput(SimulatedAudioInputs::SecondInputId);
    // The reset finds no input to start again: the source reports it has none, it does not crash.
    QTRY_VERIFY_WITH_TIMEOUT(!device->hasInput(), 10 * ShortCheckMs);
    QCOMPARE(device->startAudioReport(), -1003);
    QCOMPARE(source.setVolume(10), -1003);

    // Plugged in again, the next reset (sleep and wake here) brings it back.
    SimulatedAudioInputs::instance()->addInput({SimulatedAudioInputs::SecondInputId, QStringLiteral("Simulated Headset")});
    // Called directly instead of through the camera manager's signal; waking restarts the inputs
    // and finds the plugged-in headset again.
    AudioDeviceManager::instance()->handlePowerChange(AudioDeviceManager::Woke);
    QVERIFY(device->hasInput());
}

void TestAudioInputs::sleepAndWakeStopAndStartEveryInput()
{
    QorvAudioSource first(QStringLiteral("Simulated Microphone"), SimulatedAudioInputs::FirstInputId, 0);
    QorvAudioSource second(QStringLiteral("Simulated Headset"), SimulatedAudioInputs::SecondInputId, 1);
    QSignalSpy levels(first.deviceSource(), &QorvAudioDeviceSource::audioLevelReport);
    QCOMPARE(first.deviceSource()->startAudioReport(), 0);
    QTRY_VERIFY(levels.count() >= 1);

    // Sleep and wake come from the camera manager.
    emit DocCamManager::getDocCamManager()->powerStateChanged(AudioDeviceManager::WillSleep);
    // WillSleep stops every input at once, including the headset that never had its report on.
    QVERIFY(!first.deviceSource()->hasInput());
    QVERIFY(!second.deviceSource()->hasInput());
    levels.clear();
    // A reset loop would run on this thread's timers (a check, the restart, the blocks of the tone):
    // all of them due before a marker three check periods away.
    QVERIFY(waitPast(3 * ShortCheckMs));
    QCOMPARE(levels.count(), 0); // no reset loop while asleep either

    // 7 is neither WillSleep nor Woke, so it is ignored and the input stays stopped.
    emit DocCamManager::getDocCamManager()->powerStateChanged(7); // not a power state
    QVERIFY(!first.deviceSource()->hasInput());

    emit DocCamManager::getDocCamManager()->powerStateChanged(AudioDeviceManager::Woke);
    QVERIFY(first.deviceSource()->hasInput());
    QVERIFY(second.deviceSource()->hasInput());
    QTRY_VERIFY(levels.count() >= 1); // the report was on before the sleep
}

void TestAudioInputs::capturesTimeStampedBlocks()
{
    platform::AudioSampleCapture capture;
    // An unknown id makes start fail and leaves the capture idle.
    QVERIFY(!capture.start(QStringLiteral("no.such.input")));
    QVERIFY(!capture.isCapturing());

    QVector<platform::AudioSample> blocks;
    connect(&capture, &platform::AudioSampleCapture::sampleCaptured, this,
            [&blocks](const platform::AudioSample &sample) { blocks.append(sample); });
    QVERIFY(capture.start(SimulatedAudioInputs::FirstInputId));
    QTRY_VERIFY(blocks.size() >= 5);
    capture.stop();
    const int count = blocks.size();
    // Stopped: nothing more comes while a second capture of the same input takes five blocks.
    platform::AudioSampleCapture witness;
    int witnessed = 0;
    connect(&witness, &platform::AudioSampleCapture::sampleCaptured, this, [&witnessed] { ++witnessed; });
    QVERIFY(witness.start(SimulatedAudioInputs::FirstInputId));
    QTRY_VERIFY_WITH_TIMEOUT(witnessed >= 5, 10000);
    witness.stop();
    QCOMPARE(blocks.size(), count);
    // Starts at 1 so each block is compared with the one before it: every block is valid and later
    // than its predecessor.
    for (int i = 1; i < blocks.size(); ++i) {
        QVERIFY(blocks.at(i).isValid());
        QVERIFY(blocks.at(i).presentationTimeUs() > blocks.at(i - 1).presentationTimeUs());
    }
    // The last block ends within two seconds of the monotonic clock's now, so stamps are on that
    // clock and not on some other time base.
    QVERIFY(qAbs(blocks.last().presentationTimeUs() + blocks.last().durationUs()
                 - platform::MediaClock::monotonicNowUs()) < 2000000);
}

// A stalled input hands over its backlog at once, right after a short block: each block still starts
// where the one before it ended, never earlier, so a recording's audio runs forward.
void TestAudioInputs::backlogKeepsBlocksInOrder()
{
    platform::AudioSampleCapture capture;
    QVector<platform::AudioSample> blocks;
    connect(&capture, &platform::AudioSampleCapture::sampleCaptured, this,
            [&blocks](const platform::AudioSample &sample) { blocks.append(sample); });
    QVERIFY(capture.start(SimulatedAudioInputs::FirstInputId));
    // tenMs is the frame count of ten milliseconds at the capture's sample rate; each write below
    // is that many frames times the frame size in bytes.
    const int frameBytes = platform::AudioSample::BytesPerFrame;
    const int tenMs = platform::AudioSample::SampleRate / 100;
    QCOMPARE(capture.write(QByteArray(tenMs * frameBytes, 1)), qint64(tenMs * frameBytes));
    // Thirty times the first write's length, filled with byte 2 so it differs from the short
    // block's byte 1. write returns the byte count it took.
    QCOMPARE(capture.write(QByteArray(30 * tenMs * frameBytes, 2)), qint64(30 * tenMs * frameBytes));
    capture.stop();
    QVERIFY(blocks.size() >= 2);
    // The short block and the backlog are the last two blocks, since blocks from the live input
    // may come before them.
    const platform::AudioSample &shortBlock = blocks.at(blocks.size() - 2);
    const platform::AudioSample &backlog = blocks.last();
    // The backlog arrives as one block of all 300 ms of frames, not split up.
    QCOMPARE(backlog.frameCount(), 30 * tenMs);
    QVERIFY2(backlog.presentationTimeUs() >= shortBlock.presentationTimeUs() + shortBlock.durationUs(),
             qPrintable(QStringLiteral("%1 then %2 (%3 us long)")
                                .arg(shortBlock.presentationTimeUs())
                                .arg(backlog.presentationTimeUs())
                                .arg(shortBlock.durationUs())));
}

// Runs the tests under a QCoreApplication without widgets; the Qt event loop still runs the sinks'
// timers and the simulated inputs.
QTEST_GUILESS_MAIN(TestAudioInputs)
#include "tst_audio_inputs.moc"
