#include "capture/qorvcapturesession.h"
#include "capture/qorvframesource.h"
#include "capture/qorvframesourceimpl.h"
#include "screen/screencapture.h"
#include "writerprobe.h"

#include <QImageReader>
#include <QtTest>

// The desktop session on a real X display (the test's own Xvfb).
class TestSessionDesktop : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void snapshotWhileStopped();
    void grabsOnlyForConsumers();
    void recordsTheDesktop();

private:
    QTemporaryDir m_dir;
    QRect m_screen;
    QorvFrameSource *m_source = nullptr;
    QorvCaptureSession *m_session = nullptr;
};

void TestSessionDesktop::initTestCase()
{
    QVERIFY(m_dir.isValid());
}

void TestSessionDesktop::init()
{
    m_source = new QorvFrameSource(nullptr, QorvCaptureSource::Screen);
    m_session = new QorvCaptureSession;
    m_session->addSource(m_source);
    QVERIFY(m_source->getSourceImpl()->screenCapture());
    m_screen = m_source->getSourceImpl()->screenCapture()->primaryScreenGeometry();
    QVERIFY(!m_screen.isEmpty());
}

void TestSessionDesktop::cleanup()
{
    m_session->stopRunning();
    delete m_session;
    delete m_source;
}

void TestSessionDesktop::snapshotWhileStopped()
{
    const QString file = m_dir.filePath(QStringLiteral("Pic-desktop.jpg"));
    QSignalSpy finished(m_session, &QorvCaptureSession::finishedWritingFrame);
    QSignalSpy written(m_session, &QorvCaptureSession::JPGFileReceived);
    m_session->getJPGFileAsync(file);
    // Grabbed at once, on the caller's thread.
    QCOMPARE(finished.count(), 1);
    QCOMPARE(written.count(), 1);
    QImageReader reader(file);
    QCOMPARE(reader.format(), QByteArray("jpeg"));
    QCOMPARE(reader.size(), m_screen.size());
}

void TestSessionDesktop::grabsOnlyForConsumers()
{
    platform::ScreenCapture *screen = m_source->getSourceImpl()->screenCapture();
    QCOMPARE(m_session->startRunning(), 0);

    // A JPEG frame request is a consumer: one grab serves it, and none came before it.
    QSignalSpy jpegs(m_session, &QorvCaptureSession::JPGFrameReceived);
    m_session->getJPGFrameAsync();
    QTRY_COMPARE_WITH_TIMEOUT(jpegs.count(), 1, 5000);
    QCOMPARE(screen->sampledFrameCount(), quint64(1));

    // Between the frames consumers want the screen rests. The sampling thread passes over a tick
    // nobody wants a frame for without a sign, so what shows it went round is the next frame of a
    // consumer wanting one a second: some thirty ticks each, of which only the one taking that
    // frame may grab (one more at most, raised as the export was switched off).
    QSignalSpy bgr(m_session, &QorvCaptureSession::BGRFrameReceived);
    QCOMPARE(m_session->enableBGRFrameExport(true, 1), 0);
    QTRY_VERIFY_WITH_TIMEOUT(bgr.count() >= 3, 20000);
    QCOMPARE(m_session->enableBGRFrameExport(false, 0), 0);
    const quint64 grabbed = screen->sampledFrameCount();
    const quint64 served = 1 + quint64(bgr.count());
    QVERIFY2(grabbed >= served && grabbed <= served + 1,
             qPrintable(QStringLiteral("%1 grabs for %2 frames").arg(grabbed).arg(served)));
    // With the consumer gone, so are the frames kept for it.
    QTRY_COMPARE(screen->keptFrames(), 0);
}

void TestSessionDesktop::recordsTheDesktop()
{
    const QString movie = m_dir.filePath(QStringLiteral("Video-desktop.mov"));
    QSignalSpy ended(m_session, &QorvCaptureSession::recordingDidEnd);
    QCOMPARE(m_session->startRunning(), 0);
    // Judged by the time it recorded, which a busy machine may stretch past the 2 s asked: up to the
    // stop, not to the end of the stop's finishing, which on a busy machine takes a while of its own.
    QElapsedTimer clock;
    clock.start();
    QCOMPARE(m_session->startRecording(movie, m_screen, QorvCaptureSession::PlainRecording, m_screen), 0);
    QTest::qWait(2000);
    const double seconds = double(clock.elapsed()) / 1000.0;
    m_session->stopRunning(); // stopping the session finishes the recording
    const double stopped = double(clock.elapsed()) / 1000.0;
    QVERIFY(ended.wait(30000));
    QCOMPARE(ended.first().at(0).toString(), movie);
    QCOMPARE(ended.first().at(1).toInt(), 0);
    QCOMPARE(m_source->getSourceImpl()->screenCapture()->keptFrames(), 0);

    const WriterProbe probe = WriterProbe::run(movie);
    QVERIFY2(probe.ok, qPrintable(probe.error));
    const WriterProbedStream video = probe.stream(QStringLiteral("video"));
    QCOMPARE(video.codecName, QStringLiteral("h264"));
    QCOMPARE(QSize(video.width, video.height), m_screen.size());
    // Paced at 30 fps; a loaded machine encodes fewer 1080p frames, never more, and the time stamps
    // still span the recording.
    QVERIFY2(video.packets >= 5 * seconds && video.packets <= 32 * seconds,
             qPrintable(QStringLiteral("%1 frames in %2 s").arg(video.packets).arg(seconds)));
    QVERIFY2(qAbs(video.duration() - seconds) < 0.5,
             qPrintable(QStringLiteral("%1 s of %2 s (stopped %3 s after the start)")
                                .arg(video.duration())
                                .arg(seconds)
                                .arg(stopped)));
}

QTEST_MAIN(TestSessionDesktop)
#include "tst_session_desktop.moc"
