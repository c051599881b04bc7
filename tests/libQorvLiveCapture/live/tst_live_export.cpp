/*
 * Exercises the live export path that turns captured frames and sound into an H.264 stream and AAC
 * frames for publishing. The AacChunker cases check how PCM blocks are cut into fixed-size chunks
 * and stamped. The QorvLiveExport cases feed synthetic frames and tones through its output
 * callbacks and decode what comes out. The session cases wire the simulated camera, a
 * QorvCaptureSession and a publisher together and toggle the export; where nginx with its RTMP
 * module is installed, they also probe the server's recording with ffprobe. Both session cases
 * share the one camera chosen in initTestCase.
 */
#include "audiolivedecoder.h"
#include "fakepublisher.h"
#include "nginxrtmp.h"
#include "writersamples.h"

#include "audio/qorvaudiosource.h"
#include "audio/simulatedaudioinputs.h"
#include "camera/generalcamera.h"
#include "capture/qorvcapturesession.h"
#include "capture/qorvframesource.h"
#include "capture/qorvframesourceimpl.h"
#include "core/platformbackend.h"
#include "live/aacchunker.h"
#include "live/qorvliveexport.h"
#include "manager/doccammanager.h"
#include "media/mediaclock.h"
#include "qorvrtmpintf.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QThread>
#include <QtTest>

#include <memory>

class TestLiveExport : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void aacChunking_data();
    void aacChunking();
    void headerThenDecodableFrames();
    void refusesAnUnknownSize();
    void sessionSendsFreshHeadersAfterToggling();
    void sessionStreamsToRtmpServer();

private:
    // Set once in initTestCase from the simulated backend's camera list and used by both session
    // cases.
    GeneralCamera *m_camera = nullptr;
};

namespace {

// The three-byte start code, built with an explicit length because the literal's zero bytes would
// otherwise end the string at once.
const QByteArray StartCode("\x00\x00\x01", 3);

// One output call: the bytes are copied out of the callback's buffer so they outlive the call,
// along with the time stamp and the thread it came from.
struct Sent {
    QByteArray data;
    qint64 timeMs = 0;
    bool onCallerThread = false;
};

// Collects what an export sends, from whichever thread it sends on.
struct Collector {
    // Serialises appends arriving from the export's threads.
    QMutex mutex;
    QVector<Sent> video;
    QVector<Sent> audio;
    // Captured when the Collector is built, so onCallerThread tells whether a send ran on the
    // test's own thread.
    QThread *callerThread = QThread::currentThread();

    QorvLiveExport::Output videoOutput()
    {
        // Each send is marked with whether it ran on the collector's thread, which lets the test
        // check that the header leaves from the encoder side.
        return [this](char *data, int len, qint64 timeMs) {
            QMutexLocker locker(&mutex);
            video.append({QByteArray(data, len), timeMs, QThread::currentThread() == callerThread});
        };
    }
    QorvLiveExport::Output audioOutput()
    {
        return [this](char *data, int len, qint64 timeMs) {
            QMutexLocker locker(&mutex);
            audio.append({QByteArray(data, len), timeMs, QThread::currentThread() == callerThread});
        };
    }
};

// A chunk counts as a header when it opens with the start code followed by 0x67; each encoder run
// is expected to produce exactly one.
bool isHeader(const QByteArray &data)
{
    return data.startsWith(StartCode + QByteArray(1, '\x67'));
}

// Runs ffprobe for JSON holding the container duration and each stream's codec, size, rate and
// channels; returns the streams array and writes the duration string through the pointer.
QJsonArray probe(const QString &path, QString *duration)
{
    QProcess ffprobe;
    ffprobe.start(QStringLiteral("ffprobe"),
                  {"-v", "error", "-show_entries",
                   "format=duration:stream=codec_type,codec_name,width,height,sample_rate,channels", "-of", "json",
                   path});
    // On a 30 s timeout the process is killed and an empty array is returned, leaving *duration as
    // the caller set it, so the later checks fail on empty values instead of hanging.
    if (!ffprobe.waitForFinished(30000)) {
        ffprobe.kill();
        ffprobe.waitForFinished(5000);
        return QJsonArray();
    }
    const QJsonObject root = QJsonDocument::fromJson(ffprobe.readAllStandardOutput()).object();
    *duration = root.value("format").toObject().value("duration").toString();
    return root.value("streams").toArray();
}

// Returns the first stream whose codec_type matches, or an empty object, so that value lookups
// yield defaults and the comparisons fail plainly.
QJsonObject streamOfType(const QJsonArray &streams, const QString &type)
{
    for (const QJsonValue &stream : streams) {
        if (stream.toObject().value("codec_type").toString() == type)
            return stream.toObject();
    }
    return QJsonObject();
}

} // namespace

void TestLiveExport::initTestCase()
{
    // The simulated backend is selected before the camera manager is first queried, so the cameras
    // listed are simulated ones.
    platform::PlatformBackend::select(platform::PlatformBackend::Simulated);
    const QList<GeneralCamera *> cameras = DocCamManager::getDocCamManager()->queryCameras(true);
    QVERIFY(!cameras.isEmpty());
    m_camera = cameras.first();
    m_camera->setActiveFormat(0, 30);
}

void TestLiveExport::aacChunking_data()
{
    QTest::addColumn<QList<int>>("blockBytes");
    QTest::addColumn<QList<qint64>>("chunkTimes");
    QTest::addColumn<int>("carryOver");

    // One block of 3000 bytes: one AAC frame, the rest waits for the next block.
    QTest::newRow("3000 bytes") << QList<int>{3000} << QList<qint64>{1000} << 952;
    // 2048 bytes is exactly one chunk, so nothing is carried; in the row above, 3000 - 2048 = 952
    // bytes wait.
    QTest::newRow("exactly one frame") << QList<int>{2048} << QList<qint64>{1000} << 0;
    // 1000 bytes make no chunk; the next 1100 complete one (2100 - 2048 = 52 carried), stamped
    // 2000, the time of the completing block.
    QTest::newRow("carry completes a frame") << QList<int>{1000, 1100} << QList<qint64>{2000} << 52;
    // Several frames of one block are 23.22 ms apart, truncated.
    QTest::newRow("three frames") << QList<int>{6200} << QList<qint64>{1000, 1023, 1046} << 56;
    // Far larger than any staging buffer: nothing is dropped.
    QTest::newRow("large block") << QList<int>{40960} << QList<qint64>{} << 0;
}

void TestLiveExport::aacChunking()
{
    QFETCH(QList<int>, blockBytes);
    QFETCH(QList<qint64>, chunkTimes);
    QFETCH(int, carryOver);

    AacChunker chunker;
    QList<qint64> times;
    int totalBytes = 0;
    int chunkBytes = 0;
    for (int i = 0; i < blockBytes.size(); ++i) {
        // Each block is filled with its own byte value and stamped 1000 ms times its position plus
        // one.
        const QByteArray pcm(blockBytes.at(i), char(i + 1));
        totalBytes += pcm.size();
        for (const AacChunker::Chunk &chunk : chunker.append(pcm, 1000 * (i + 1))) {
            // Every chunk handed out is full size; partial data only ever sits in the carry-over.
            QCOMPARE(chunk.pcm.size(), AacChunker::ChunkBytes);
            times.append(chunk.timeMs);
            chunkBytes += chunk.pcm.size();
        }
    }
    // The large-block row leaves the list empty, which skips the time check and tests only that
    // bytes are conserved.
    if (!chunkTimes.isEmpty())
        QCOMPARE(times, chunkTimes);
    QCOMPARE(chunker.carryOverBytes(), carryOver);
    // No byte is lost or duplicated: whole chunks plus the carry-over equal all the bytes
    // appended.
    QCOMPARE(chunkBytes + carryOver, totalBytes);
}

void TestLiveExport::headerThenDecodableFrames()
{
    Collector sent;
    QorvLiveExport live;
    live.setVideoOutput(sent.videoOutput());
    live.setAudioOutput(sent.audioOutput());
    // Enabled at 1280x720 although the frames are 640x480, so the decoded size shows that the
    // export encodes at its own size.
    QVERIFY(live.enable(1280, 720, 30));
    QCOMPARE(live.encoderLevel(), 31);
    const qint64 baseUs = 7200000000LL; // the capture clock does not start at zero
    for (int i = 0; i < 8; ++i) {
        live.submitFrame(WriterSamples::frame(640, 480, i, baseUs + i * 33333));
        // Each frame is waited for, so all eight have been sent before audio is appended and the
        // export is disabled.
        live.waitForEncoder();
    }
    for (int i = 0; i < 8; ++i)
        live.appendAudioSample(WriterSamples::tone(1500, i * 1500, baseUs + i * 34013));
    live.disable();

    // One header plus one send per frame: 1 + 8 = 9.
    QCOMPARE(sent.video.size(), 9);
    QVERIFY(isHeader(sent.video.first().data));
    QVERIFY(sent.video.first().data.endsWith(StartCode));
    // Sent from the encoder queue: it never waits for the caller's (GUI) thread.
    QVERIFY(!sent.video.first().onCallerThread);
    LiveStreamDecoder decoder;
    QVERIFY(decoder.feedHeader(sent.video.first().data));
    for (int i = 1; i < sent.video.size(); ++i) {
        QVERIFY2(decoder.feedFrame(sent.video.at(i).data), decoder.error().constData());
        // Frame stamps are capture microseconds divided down to milliseconds with truncation; the
        // second frame sent is (7200000000 + 33333) / 1000 = 7200033.
        QCOMPARE(sent.video.at(i).timeMs, (baseUs + (i - 1) * 33333) / 1000);
    }
    // The header carries the first frame's time, 7200000 ms.
    QCOMPARE(sent.video.first().timeMs, sent.video.at(1).timeMs);
    decoder.finish();
    QCOMPARE(decoder.decodedFrames(), 8);
    QCOMPARE(decoder.width(), 1280);
    QCOMPARE(decoder.height(), 720);

    // 8 x 3000 bytes of sound: eleven whole AAC frames, the encoder holding back its priming.
    QVERIFY2(sent.audio.size() >= 9 && sent.audio.size() <= 11, qPrintable(QString::number(sent.audio.size())));
    // Audio starts at the first tone's time, 7200000000 µs / 1000 = 7200000 ms, even though the
    // priming is held back.
    QCOMPARE(sent.audio.first().timeMs, baseUs / 1000);
    for (int i = 1; i < sent.audio.size(); ++i)
        QVERIFY(sent.audio.at(i).timeMs > sent.audio.at(i - 1).timeMs);

    // Off: nothing is taken.
    const int videoCount = sent.video.size();
    const int audioCount = sent.audio.size();
    live.submitFrame(WriterSamples::frame(640, 480, 9, baseUs + 9 * 33333));
    live.appendAudioSample(WriterSamples::tone(4096, 0, baseUs));
    live.waitForEncoder();
    QCOMPARE(sent.video.size(), videoCount);
    QCOMPARE(sent.audio.size(), audioCount);
    // Disabling leaves no partial chunk behind (24000 bytes had left 24000 - 11 x 2048 = 1472
    // over), and the export, now off, takes none of the 4096 new bytes.
    QCOMPARE(live.audioCarryOverBytes(), 0);
}

void TestLiveExport::refusesAnUnknownSize()
{
    Collector sent;
    QorvLiveExport live;
    live.setVideoOutput(sent.videoOutput());
    // A negative size is refused and the export stays off, so the frame submitted next never
    // reaches the output.
    QVERIFY(!live.enable(-1, -1, 30));
    QVERIFY(!live.isOn());
    live.submitFrame(WriterSamples::frame(640, 480, 0, 0));
    live.waitForEncoder();
    QVERIFY(sent.video.isEmpty());
}

void TestLiveExport::sessionSendsFreshHeadersAfterToggling()
{
    QorvFrameSource source(m_camera, QorvCaptureSource::Camera);
    QorvCaptureSession session;
    session.addSource(&source);
    FakePublisher publisher;
    // The publisher's 360p level sets the encoded size, which is checked as 640x360 below.
    publisher.resolutionLevel = QorvRtmpIntf::Resolution360p;
    publisher.fpsLevel = 30;
    session.addRTMPObj(&publisher);
    // Built over the camera source's implementation; the session's enableH264Export is what
    // switches it on and off.
    QorvLiveExport live(source.getSourceImpl());
    QCOMPARE(session.startRunning(), 0);

    QCOMPARE(session.enableH264Export(true), 0);
    QTRY_VERIFY_WITH_TIMEOUT(publisher.videoFrames().size() >= 5, 5000);
    QCOMPARE(session.enableH264Export(false), 0);
    // Index of the first frame of the second run, which must be that run's new header.
    const int firstRun = publisher.videoFrames().size();
    QCOMPARE(session.enableH264Export(true), 0);
    QTRY_VERIFY_WITH_TIMEOUT(publisher.videoFrames().size() >= firstRun + 5, 5000);
    QCOMPARE(session.enableH264Export(false), 0);
    session.stopRunning();

    const QVector<FakePublisher::Frame> frames = publisher.videoFrames();
    QVERIFY(isHeader(frames.first().data));
    QVERIFY(isHeader(frames.at(firstRun).data));
    int headers = 0;
    for (const FakePublisher::Frame &frame : frames)
        headers += isHeader(frame.data) ? 1 : 0;
    // Exactly two headers: each switch-on makes one, and nothing between them repeats it.
    QCOMPARE(headers, 2);
    // Each run decodes on its own from its header: the encoder was made anew.
    for (int start : {0, firstRun}) {
        LiveStreamDecoder decoder;
        QVERIFY(decoder.feedHeader(frames.at(start).data));
        // The first run ends where the second header begins; the second run goes to the last
        // frame.
        const int end = start == 0 ? firstRun : frames.size();
        for (int i = start + 1; i < end; ++i)
            QVERIFY2(decoder.feedFrame(frames.at(i).data), decoder.error().constData());
        decoder.finish();
        // Every frame of the run except its header decodes.
        QCOMPARE(decoder.decodedFrames(), end - start - 1);
        QCOMPARE(decoder.width(), 640);
        QCOMPARE(decoder.height(), 360);
    }
}

void TestLiveExport::sessionStreamsToRtmpServer()
{
    NginxRtmp server;
    if (NginxRtmp::modulePath().isEmpty())
        QSKIP("nginx with the RTMP module is not installed");
    QVERIFY2(server.start(), qPrintable(server.lastError()));

    QorvFrameSource source(m_camera, QorvCaptureSource::Camera);
    // The simulated microphone supplies the AAC track that is checked below as mono at 44100 Hz.
    QorvAudioSource microphone(QStringLiteral("Simulated Microphone"), platform::SimulatedAudioInputs::FirstInputId, 0);
    QorvCaptureSession session;
    session.addSource(&source);
    session.addSource(&microphone);
    // Held in a unique_ptr, so it is deleted when the test's scope ends.
    std::unique_ptr<QorvRtmpIntf> publisher(acquireQorvRtmpImpl());
    publisher->setUrl(server.url());
    publisher->setStreamKey(QStringLiteral("desk"));
    publisher->setResolutionLevel(QorvRtmpIntf::Resolution720p);
    publisher->setHasAudio(true);
    QList<int> notifications;
    // Queued, so notifications arrive only when this thread processes events; any notification at
    // all counts as a failure.
    connect(publisher.get(), &QorvRtmpIntf::rtmpNotification, this,
            [&notifications](int code) { notifications.append(code); }, Qt::QueuedConnection);
    session.addRTMPObj(publisher.get());
    QorvLiveExport live(source.getSourceImpl());

    QCOMPARE(session.startRunning(), 0);
    // A busy machine stretches the switch on and off (the encoders are made and ended in them) and
    // may hold this thread past the 3 s asked: the stream is judged by the time it was surely live,
    // from the switch on's return to the switch off's call, and by the time it may have been live,
    // from the switch on's call to the switch off's return.
    QElapsedTimer clock;
    clock.start();
    QCOMPARE(session.enableH264Export(true), 0);
    // Taken after the switch-on returns: from here on the stream was surely live.
    const qint64 liveFromMs = clock.elapsed();
    QVERIFY(live.isOn());
    QTest::qWait(3000);
    const double surelyLive = double(clock.elapsed() - liveFromMs) / 1000.0;
    QCOMPARE(session.enableH264Export(false), 0);
    const double mayHaveBeenLive = double(clock.elapsed()) / 1000.0;
    session.stopRunning();
    // Delivers the queued rtmpNotification signals before the empty check.
    QCoreApplication::processEvents();
    QVERIFY2(notifications.isEmpty(), qPrintable(server.errorLog()));

    // Waits up to 10 s for the server's recording of stream key desk.
    QVERIFY2(server.waitForRecording(QStringLiteral("desk"), 10000), qPrintable(server.errorLog()));
    QString duration;
    const QJsonArray streams = probe(server.recordPath(QStringLiteral("desk")), &duration);
    const QJsonObject video = streamOfType(streams, "video");
    QCOMPARE(video.value("codec_name").toString(), QStringLiteral("h264"));
    QCOMPARE(video.value("width").toInt(), 1280);
    QCOMPARE(video.value("height").toInt(), 720);
    const QJsonObject audio = streamOfType(streams, "audio");
    QCOMPARE(audio.value("codec_name").toString(), QStringLiteral("aac"));
    QCOMPARE(audio.value("sample_rate").toString(), QStringLiteral("44100"));
    QCOMPARE(audio.value("channels").toInt(), 1);
    const double seconds = duration.toDouble();
    // If the switch-on took 0.4 s and the wait ran to 3.5 s, surelyLive is 3.1; if the switch-off
    // returned at 3.8 s, the duration must fall strictly between 2.1 s and 5.3 s.
    QVERIFY2(seconds > surelyLive - 1.0 && seconds < mayHaveBeenLive + 1.5,
             qPrintable(QStringLiteral("%1 s of %2 s to %3 s live").arg(duration).arg(surelyLive).arg(mayHaveBeenLive)));
}

QTEST_MAIN(TestLiveExport)
#include "tst_live_export.moc"
