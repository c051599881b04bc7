/*
 * Drives camera windows on simulated cameras through recording and snapshots and checks what each
 * step shows, sends and writes. Each test opens one window with openWindow, which plugs in a
 * single camera and selects it; the window's signals are caught with QSignalSpy and the movies it
 * writes are read back with WriterProbe. Every test starts from no saved settings (init), and
 * cleanup deletes the program's Tivlo folder under Documents and replaces the disk space reader,
 * so files and a faked full disk from one test never reach the next. Timings are shortened through
 * CameraMainWidget::Timing or stepped by hand with countRecordTime.
 */
#include "camwindowfixture.h"

#include "capture/qorvcapturesession.h"
#include "capture/qorvframesourceimpl.h"
#include "capturedlog.h"
#include "logcapture.h"
#include "common/lumidesklog.h"
#include "dialogs/livestreamsettingdialog.h"
#include "logratelimit.h"
#include "progressdialog.h"
#include "vantohqcapture.h"
#include "writerprobe.h"

#include <QBuffer>
#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QImage>
#include <QRegularExpression>
#include <QSettings>
#include <QStandardPaths>
#include <QTcpServer>
#include <QVector>

#include <algorithm>

using namespace camwindow;

namespace {

// Builds a path under the user's Documents folder, in Qorv/Tivlo; an empty leaf gives the Tivlo
// folder itself, with a trailing slash, as cleanup and failedStarts use it.
QString tivlo(const QString &leaf)
{
    return QStandardPaths::standardLocations(QStandardPaths::DocumentsLocation).first() + "/Qorv/Tivlo/" + leaf;
}

// Makes a real JPEG of one plain colour, so a test can set it as the camera's answer and compare
// the written file byte for byte.
QByteArray jpegOf(QSize size, Qt::GlobalColor colour)
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(colour);
    QByteArray jpeg;
    QBuffer buffer(&jpeg);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "JPG");
    return jpeg;
}

} // namespace

// Recording (countdown, counters, pause and resume, the 6-hour limit, failed starts, errors, sleep and
// wake) and snapshots (same-second names, high-quality capture) of a camera window on a simulated camera.
class TestCamWindowRecording : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void recordsWithCountdown();
    void pauseAndResumeKeepTheFrameRate();
    void sixHourLimit();
    void onlyValidTransitions();
    void restartRightAfterStop();
    void failedStarts_data();
    void failedStarts();
    void errorRows_data();
    void errorRows();
    void frameRateWarning();
    void sleepAndWake_data();
    void sleepAndWake();
    void twoSnapshotsInOneSecond();
    void highQualityOneAtATime();
    void highQualityPictureAlwaysReads_data();
    void highQualityPictureAlwaysReads();
    void movieEndedBeforeItsFirstFrameIsToldSo();
    void memoryIsGivenBackOnceTheMoviesEnded();

private:
    std::unique_ptr<CameraMainWidget> openWindow(quint16 product = 0x0815);
    // The camera plugged by the last openWindow, kept so the high-quality tests can set the
    // picture its hid() answers with.
    QSharedPointer<SimulatedCamera> m_camera;
};

void TestCamWindowRecording::initTestCase()
{
    // The simulated backend is chosen before the camera manager is first made, so the manager
    // works with simulated cameras.
    platform::PlatformBackend::select(platform::PlatformBackend::Simulated);
    QVERIFY(DocCamManager::getDocCamManager());
}

void TestCamWindowRecording::init()
{
    // Settings written by an earlier test (errorRows writes a stream address) would otherwise
    // still be read.
    QFile::remove(_GUID_SETTING_INI);
}

void TestCamWindowRecording::cleanup()
{
    // The disk space reader set by the disk-full row of failedStarts is replaced with an empty one
    // after every test, and all movies, pictures and the blocking file go with the Tivlo folder.
    QorvFrameSourceImpl::setDiskSpaceReader({});
    QDir(tivlo(QString())).removeRecursively();
}

std::unique_ptr<CameraMainWidget> TestCamWindowRecording::openWindow(quint16 product)
{
    // Only this camera is plugged; index 1 of the source list selects it, while index 0 is where
    // the window goes when it has no camera, as errorRows and highQualityOneAtATime check.
    m_camera = makeCamera(0, product, QStringLiteral("Doc"));
    plugOnly({m_camera});
    auto window = makeWindow();
    window->comboBoxSource->setCurrentIndex(1);
    return window;
}

void TestCamWindowRecording::recordsWithCountdown()
{
    auto window = openWindow();
    QVERIFY(window->getSourceCamera());
    CameraMainWidget::Timing timing;
    // With 300 ms steps the labels 3, 2 and 1 each show for a step, so the test can see each one
    // before recording begins.
    timing.countdownStepMs = 300;
    window->setTiming(timing);
    QSignalSpy sent(window.get(), &CameraMainWidget::SendToClient);
    QSignalSpy analytics(window.get(), &CameraMainWidget::sendCommand);
    QSignalSpy ended(window->captureSession(), &QorvCaptureSession::recordingDidEnd);

    // The countdown starts at once: the label reads 3 and the source list is locked before any
    // recording.
    window->btnRecord->click();
    QCOMPARE(window->lebalCountdown->text(), QStringLiteral("3"));
    QVERIFY(window->lebalCountdown->isVisible());
    QVERIFY(!window->comboBoxSource->isEnabled());
    window->btnRecord->click(); // a second press during the countdown starts nothing new
    QTRY_COMPARE(window->lebalCountdown->text(), QStringLiteral("2"));
    QCOMPARE(window->getRecordState(), 0);
    QTRY_COMPARE(window->lebalCountdown->text(), QStringLiteral("1"));
    // Recording begins only after the label has shown 1; until then the state stays 0.
    QTRY_COMPARE(window->getRecordState(), 1);
    QVERIFY(!window->lebalCountdown->isVisible());
    QVERIFY(!window->btnStop->isHidden());
    QCOMPARE(sentInts(sent, CameraMainWidget::RecordStateId), (QList<QList<qint32>>{{1, 0}}));
    QCOMPARE(countOf(analytics, CameraMainWidget::RecordStartEvent), 1);
    // The counter starts at half a second at the moment recording begins, not at zero.
    QCOMPARE(window->recordElapsed(), 500);
    QElapsedTimer recorded;
    recorded.start();

    // Waits until the time label reads three seconds; the wall time since the start is kept as the
    // span the movie must match.
    QTRY_COMPARE_WITH_TIMEOUT(window->lbRecordTime->text(), QStringLiteral("00:00:03"), 20000);
    const double span = recorded.elapsed() / 1000.0;
    window->btnStop->click();
    QCOMPARE(window->getRecordState(), 0);
    QCOMPARE(window->lbRecordTime->text(), QStringLiteral("00:00:00"));
    QVERIFY(window->comboBoxSource->isEnabled());
    QVERIFY(ended.wait(20000));
    // The first argument of recordingDidEnd is the movie's path, which must be in Tivlo/Video and
    // named from "Video"; the second must be 0 here.
    const QString movie = ended.first().at(0).toString();
    QVERIFY2(QFileInfo(movie).dir().path() == tivlo("Video"), qPrintable(movie));
    QVERIFY2(QFileInfo(movie).fileName().startsWith("Video"), qPrintable(movie));
    QCOMPARE(ended.first().at(1).toInt(), 0);

    // WriterProbe reads the finished file back, so codec and length are checked on the movie
    // itself, not on what the window reports.
    const WriterProbe probe = WriterProbe::run(movie);
    QVERIFY2(probe.ok, qPrintable(probe.error));
    const WriterProbedStream video = probe.stream(QStringLiteral("video"));
    QCOMPARE(video.codecName, QStringLiteral("h264"));
    // The movie is as long as the recording ran.
    QVERIFY2(qAbs(video.duration() - span) < 0.5,
             qPrintable(QStringLiteral("%1 s in the movie, %2 s recorded").arg(video.duration()).arg(span)));
    const QList<QList<qint32>> states = sentInts(sent, CameraMainWidget::RecordStateId);
    // After the start {1, 0} the last state sent to the phone is {0, 0}, and exactly one stop
    // event goes to the analytics.
    QCOMPARE(states.last(), (QList<qint32>{0, 0}));
    QCOMPARE(countOf(analytics, CameraMainWidget::RecordStopEvent), 1);
}

void TestCamWindowRecording::pauseAndResumeKeepTheFrameRate()
{
    auto window = openWindow();
    QSignalSpy sent(window.get(), &CameraMainWidget::SendToClient);
    QSignalSpy ended(window->captureSession(), &QorvCaptureSession::recordingDidEnd);
    // Five frames are awaited first so the camera is already sending when recording starts.
    QVERIFY(waitForFrames(*window, 5));
    QElapsedTimer clock;
    clock.start();
    window->recordClick();
    QCOMPARE(window->getRecordState(), 1);
    QTRY_VERIFY_WITH_TIMEOUT(window->recordElapsed() >= 2000, 20000);
    window->recordPause();
    // restart() returns the time since the start and restarts the clock, so the pause itself is
    // counted in neither part of recordedSpan.
    const double beforePause = clock.restart() / 1000.0;
    double recordedSpan = beforePause;
    QCOMPARE(window->getRecordState(), 2);
    // The counter value at the pause; after two counter steps it must be unchanged.
    const qint64 pausedAt = window->recordElapsed();
    // Two of the counter's ticks: the counter stands still while paused.
    QVERIFY(waitPast(2 * CameraMainWidget::CounterStepMs));
    QCOMPARE(window->recordElapsed(), pausedAt);
    // The clock restarts at the continue, so the second part of recordedSpan runs from continue to
    // stop.
    clock.restart();
    window->recordContinue();
    QCOMPARE(window->getRecordState(), 3);
    QTRY_VERIFY_WITH_TIMEOUT(window->recordElapsed() >= pausedAt + 1500, 20000);
    window->recordStop();
    recordedSpan += clock.elapsed() / 1000.0;
    QVERIFY(ended.wait(20000));

    const QList<QList<qint32>> states = sentInts(sent, CameraMainWidget::RecordStateId);
    // Four states reach the phone: start, pause, continue, stop. The time sent with the pause and
    // with the continue must be the same.
    QCOMPARE(states.size(), 4);
    QCOMPARE(states.at(1).at(0), 2);
    QCOMPARE(states.at(2).at(0), 3);
    QCOMPARE(states.at(1).at(1), states.at(2).at(1)); // continues from the paused time

    const WriterProbe probe = WriterProbe::run(ended.first().at(0).toString());
    QVERIFY2(probe.ok, qPrintable(probe.error));
    const WriterProbedStream video = probe.stream(QStringLiteral("video"));
    // The pause is not in the movie.
    QVERIFY2(qAbs(video.duration() - recordedSpan) < 0.5,
             qPrintable(QStringLiteral("%1 s in the movie, %2 s recorded").arg(video.duration()).arg(recordedSpan)));
    // Each frame's time follows the last by the camera's frame time, before the pause and after it,
    // within 10 %. A loaded machine drops a frame now and then (a double step); the usual step, the
    // median, stays the camera's.
    const int cameraRate = window->getSourceCamera()->getActiveFormat().frameRate;
    // Packet times are sorted first, since packets may not be stored in presentation order.
    QVector<double> times = video.packetTimes;
    std::sort(times.begin(), times.end());
    // Collects the gaps between neighbouring packets that both fall inside [from, to] and returns
    // their median; fewer than 10 gaps give -1.0, which fails the range check below.
    const auto usualStep = [&times](double from, double to) {
        QVector<double> steps;
        for (int i = 1; i < times.size(); ++i) {
            if (times.at(i - 1) >= from && times.at(i) <= to)
                steps.append(times.at(i) - times.at(i - 1));
        }
        if (steps.size() < 10)
            return -1.0;
        std::sort(steps.begin(), steps.end());
        // The median ignores the odd double step of a dropped frame: with 11 gaps sorted, index 5
        // is taken.
        return steps.at(steps.size() / 2);
    };
    // At 30 fps the frame time is about 0.0333 s, so a usual step from about 0.030 to 0.0367 s
    // passes.
    const double frameTime = 1.0 / cameraRate;
    // The pause in movie time is placed at the first packet plus the wall time recorded before the
    // pause.
    const double pauseAt = times.first() + beforePause;
    // A margin of 0.2 s on each side of the pause keeps the gap across the pause out of both
    // medians.
    for (const double step : {usualStep(times.first(), pauseAt - 0.2), usualStep(pauseAt + 0.2, times.last())}) {
        QVERIFY2(step > frameTime * 0.9 && step < frameTime * 1.1,
                 qPrintable(QStringLiteral("frames %1 s apart, camera %2 fps (%3 frames in %4 s)")
                                .arg(step).arg(cameraRate).arg(video.packets).arg(video.duration())));
    }
}

void TestCamWindowRecording::sixHourLimit()
{
    auto window = openWindow();
    QSignalSpy ended(window->captureSession(), &QorvCaptureSession::recordingDidEnd);
    window->recordClick();
    QCOMPARE(window->getRecordState(), 1);
    // Jumps the counter to one second short of the limit instead of recording for six hours; the
    // test expects the next countRecordTime call to keep recording on and the one after it to end
    // it.
    window->setRecordElapsed(CameraMainWidget::RecordLimitMs - 1000);
    window->countRecordTime(); // 5:59:59.5
    QCOMPARE(window->getRecordState(), 1);
    QCOMPARE(window->lbRecordTime->text(), QStringLiteral("05:59:59"));
    // No notice is shown before the limit is reached.
    QCOMPARE(shownNotice(*window), QString());
    window->countRecordTime(); // 6:00:00
    // The limit ends the recording by itself and the notice names both the 6-hour maximum and the
    // camera's name as shown in the source list.
    QCOMPARE(window->getRecordState(), 0);
    const QString notice = shownNotice(*window);
    QVERIFY2(notice.contains(QStringLiteral("maximum time (6 hours)")), qPrintable(notice));
    QVERIFY2(notice.contains(window->comboBoxSource->currentText()), qPrintable(notice));
    QVERIFY(ended.wait(20000));
}

void TestCamWindowRecording::onlyValidTransitions()
{
    auto window = openWindow();
    QSignalSpy sent(window.get(), &CameraMainWidget::SendToClient);
    QSignalSpy analytics(window.get(), &CameraMainWidget::sendCommand);
    // Nothing to pause, continue or stop yet.
    window->recordPause();
    window->recordContinue();
    window->recordStop();
    // None of these calls may send a state or an analytics stop event while nothing is recording.
    QCOMPARE(window->getRecordState(), 0);
    QVERIFY(sentInts(sent, CameraMainWidget::RecordStateId).isEmpty());
    QCOMPARE(countOf(analytics, CameraMainWidget::RecordStopEvent), 0);

    // Each repeated or out-of-order call here must be ignored, so only one start, one pause, one
    // continue and one stop reach the phone.
    window->recordClick();
    window->recordClick();       // already recording
    window->recordContinue();    // not paused
    window->recordPause();
    window->recordPause();       // already paused
    window->recordContinue();
    window->recordStop();
    window->recordStop();        // already stopped
    const QList<QList<qint32>> states = sentInts(sent, CameraMainWidget::RecordStateId);
    QList<qint32> order;
    for (const QList<qint32> &state : states)
        order.append(state.first());
    QCOMPARE(order, (QList<qint32>{1, 2, 3, 0}));
    QCOMPARE(countOf(analytics, CameraMainWidget::RecordStartEvent), 1);
    QCOMPARE(countOf(analytics, CameraMainWidget::RecordStopEvent), 1);
}

// Stopped and started again at once, while the first movie is still being finished: the second
// recording runs, and both movies are complete.
void TestCamWindowRecording::restartRightAfterStop()
{
    auto window = openWindow();
    QSignalSpy sent(window.get(), &CameraMainWidget::SendToClient);
    QSignalSpy analytics(window.get(), &CameraMainWidget::sendCommand);
    QSignalSpy ended(window->captureSession(), &QorvCaptureSession::recordingDidEnd);
    // Stop and start follow each other with no wait, while the first movie may still be finishing.
    window->recordClick();
    QVERIFY(waitForFrames(*window, 10));
    window->recordStop();
    window->recordClick();
    QCOMPARE(window->getRecordState(), 1);
    QVERIFY(window->captureSession()->isRecording());
    QCOMPARE(countOf(analytics, CameraMainWidget::RecordStartEvent), 2);
    QList<qint32> order;
    for (const QList<qint32> &state : sentInts(sent, CameraMainWidget::RecordStateId))
        order.append(state.first());
    // The phone sees start, stop and start again, and no notice is shown for the restart.
    QCOMPARE(order, (QList<qint32>{1, 0, 1}));
    QVERIFY(shownNotice(*window).isEmpty());
    QVERIFY(waitForFrames(*window, 10));
    window->recordStop();
    QTRY_COMPARE_WITH_TIMEOUT(ended.count(), 2, 20000);
    // The two recordings must end in two different files, each with 0 as its second argument and
    // readable by WriterProbe.
    QVERIFY(ended.at(0).at(0).toString() != ended.at(1).at(0).toString());
    for (const QList<QVariant> &movie : ended) {
        QCOMPARE(movie.at(1).toInt(), 0);
        const WriterProbe probe = WriterProbe::run(movie.at(0).toString());
        QVERIFY2(probe.ok, qPrintable(probe.error));
    }
}

void TestCamWindowRecording::failedStarts_data()
{
    // One row fakes a full disk, the other makes the video folder impossible to create; each names
    // the notice expected.
    QTest::addColumn<bool>("diskFull");
    QTest::addColumn<QString>("notice");
    QTest::newRow("disk full") << true << QStringLiteral("Destination disk drive is full.");
    QTest::newRow("movie cannot be written") << false << QStringLiteral("The video file could not be written.");
}

void TestCamWindowRecording::failedStarts()
{
    QFETCH(bool, diskFull);
    QFETCH(QString, notice);
    auto window = openWindow();
    if (diskFull) {
        // The faked reader reports 1 MiB (1048576 bytes) free for every path, which the test
        // expects to count as a full disk.
        QorvFrameSourceImpl::setDiskSpaceReader([](const QString &) { return qint64(1024 * 1024); });
    } else {
        // A file where the video folder should be: no movie can be made there.
        QVERIFY(QDir().mkpath(tivlo(QString())));
        // The file is closed when blocker goes out of scope at the end of the block, but stays on
        // disk, where a folder named Video is needed; cleanup removes it.
        QFile blocker(tivlo("Video"));
        QVERIFY(blocker.open(QIODevice::WriteOnly));
    }
    QSignalSpy sent(window.get(), &CameraMainWidget::SendToClient);
    QSignalSpy analytics(window.get(), &CameraMainWidget::sendCommand);
    // The start is asked for with no countdown, so the failure is seen at once.
    window->recordClick();

    // A failed start is never shown or reported as a recording.
    QCOMPARE(window->getRecordState(), 0);
    QVERIFY(!window->captureSession()->isRecording());
    QVERIFY(sentInts(sent, CameraMainWidget::RecordStateId).isEmpty());
    QCOMPARE(countOf(analytics, CameraMainWidget::RecordStartEvent), 0);
    QVERIFY2(shownNotice(*window).contains(notice), qPrintable(shownNotice(*window)));
    QVERIFY(!window->btnRecord->isHidden());
    QVERIFY(window->btnStop->isHidden());
    QVERIFY(window->comboBoxSource->isEnabled());
    // The counter is left at 0, not at the half second a started recording gets.
    QCOMPARE(window->recordElapsed(), 0);
}

void TestCamWindowRecording::errorRows_data()
{
    QTest::addColumn<qint32>("code");
    QTest::addColumn<bool>("stopsRecording");
    QTest::addColumn<bool>("stopsLive");
    QTest::addColumn<bool>("releasesCamera");
    QTest::addColumn<QString>("notice");
    QTest::addColumn<bool>("once"); // a repeat of the report after the notice is closed adds nothing

    // Every memory and device-fault row expects this same notice.
    const QString memory = QStringLiteral("There is not enough memory to run record or live stream.");
    QTest::newRow("writer failed") << CameraMainWidget::WriterFailed << true << false << false
                                   << QStringLiteral("The video file could not be written.") << true;
    QTest::newRow("stream lost") << CameraMainWidget::StreamLost << true << true << true
                                 << QStringLiteral("The camera stopped sending pictures.") << true;
    QTest::newRow("disk full") << CameraMainWidget::DiskFull << true << false << false
                               << QStringLiteral("Destination disk drive is full.") << true;
    QTest::newRow("no memory to record") << qint32(0xE0050002) << true << false << false << memory << false;
    QTest::newRow("no memory to stream") << qint32(0xE0050003) << false << true << false << memory << false;
    // addRow formats the code into the row name; each of these codes must end both recording and
    // streaming and let the camera go.
    for (const quint32 code : {0xE0100004u, 0xE0100005u, 0xE0200006u, 0xE0200007u})
        QTest::addRow("device fault 0x%x", code) << qint32(code) << true << true << true << memory << false;
}

// An error while the window records and streams ends what it concerns, lets the camera go where the
// camera failed, and tells the user.
void TestCamWindowRecording::errorRows()
{
    QFETCH(qint32, code);
    QFETCH(bool, stopsRecording);
    QFETCH(bool, stopsLive);
    QFETCH(bool, releasesCamera);
    QFETCH(QString, notice);
    QFETCH(bool, once);
    // A stream server that takes the connection and never answers: the stream stays up.
    QTcpServer silent;
    // Listening on port 0 lets the system pick a free port, read back through serverPort() for the
    // stream address.
    QVERIFY(silent.listen(QHostAddress::LocalHost));
    {
        // The block ends before the window is opened, so QSettings is destroyed and has written
        // the settings to the file by then.
        QSettings settings(_GUID_SETTING_INI, QSettings::IniFormat);
        settings.setValue(QStringLiteral("Live/Service"), 0);
        settings.setValue(QStringLiteral("Live/YoutubeUrl"),
                          QStringLiteral("rtmp://127.0.0.1:%1/live").arg(silent.serverPort()));
        settings.setValue(QStringLiteral("Live/YoutubeKey"), QStringLiteral("cam"));
    }
    auto window = openWindow();
    // The dialog reads the settings just written, so startLiveStream uses the silent server's
    // address.
    window->liveStreamSettingDialog()->loadSetting();
    window->recordClick();
    window->startLiveStream();
    QCOMPARE(window->getRecordState(), 1);
    QVERIFY(window->isLive());
    // The error is raised as the capture session's signal, as the session itself would raise it.
    emit window->captureSession()->receiveError(code);
    QCOMPARE(window->getRecordState() == 0, stopsRecording);
    QCOMPARE(window->captureSession()->isRecording(), !stopsRecording);
    QCOMPARE(window->isLive(), !stopsLive);
    QCOMPARE(window->captureSession()->isLive(), !stopsLive);
    // Letting the camera go leaves the window with no source camera and the source list at index
    // 0.
    QCOMPARE(window->getSourceCamera() == nullptr, releasesCamera);
    QCOMPARE(window->comboBoxSource->currentIndex() == 0, releasesCamera);
    QVERIFY2(shownNotice(*window).contains(notice), qPrintable(shownNotice(*window)));
    // The memory notice is titled with the program's name.
    if (notice.contains(QLatin1String("not enough memory")))
        QVERIFY2(shownNotice(*window).contains(QLatin1String("Tivlo|")), qPrintable(shownNotice(*window)));
    if (once) {
        // Later reports of the same fault (every frame on a full disk) add nothing.
        QSignalSpy shown(window.get(), &CameraMainWidget::dialogIsShow);
        // The notice is closed first; a repeat of the same error must then show no new dialog.
        window->receiveCloseDialog();
        emit window->captureSession()->receiveError(code);
        QCOMPARE(shown.count(), 1); // the close only
    }
    // Whatever the row left running is stopped, so no recording or stream outlives the test.
    window->stopLiveStream();
    window->recordStop();
}

// A displayed frame rate under half the format's shows the warning at the eleventh report in a row,
// and as many good ones hide it again.
void TestCamWindowRecording::frameRateWarning()
{
    auto window = openWindow();
    const qint32 rate = window->getSourceCamera()->getActiveFormat().frameRate;
    // At least 4 fps keeps rate / 2 - 1 above zero: at 30 fps bad reports are 14 and 15 already
    // counts as good.
    QVERIFY(rate >= 4);
    // Emits the same displayed rate several times, then lets queued calls run, so the window has
    // handled every report before the check.
    const auto report = [&window](qint32 fps, int times) {
        for (int i = 0; i < times; ++i)
            emit window->captureSession()->displayedFPSReceived(fps);
        return drainQueued();
    };
    // Ten bad reports in a row still leave the warning hidden; the eleventh shows it.
    QVERIFY(report(rate / 2 - 1, 10));
    QVERIFY(window->btnWarring->isHidden());
    QVERIFY(report(rate / 2 - 1, 1));
    QVERIFY(!window->btnWarring->isHidden());
    // Ten good reports leave it shown, the eleventh hides it.
    QVERIFY(report(rate / 2, 10));
    QVERIFY(!window->btnWarring->isHidden());
    QVERIFY(report(rate / 2, 1));
    QVERIFY(window->btnWarring->isHidden());
    // A good report in between starts the count again.
    QVERIFY(report(rate / 2 - 1, 10));
    // One report at the full rate breaks the run, so the next ten bad ones are counted from zero
    // and the warning stays hidden.
    QVERIFY(report(rate, 1));
    QVERIFY(report(rate / 2 - 1, 10));
    QVERIFY(window->btnWarring->isHidden());
    // Asleep, the reports mean nothing.
    SimulatedCameras::instance()->suspendComputer();
    // Twenty reports of 0 fps while the machine sleeps would pass the eleven otherwise needed, yet
    // the warning stays hidden.
    QVERIFY(report(0, 20));
    QVERIFY(window->btnWarring->isHidden());
    SimulatedCameras::instance()->resumeComputer();
}

void TestCamWindowRecording::sleepAndWake_data()
{
    // One row records straight on, the other is already paused by the user when the machine goes
    // to sleep.
    QTest::addColumn<bool>("pausedBefore");
    QTest::newRow("recording: paused and continued") << false;
    QTest::newRow("paused by the user: stays paused") << true;
}

void TestCamWindowRecording::sleepAndWake()
{
    QFETCH(bool, pausedBefore);
    auto window = openWindow();
    window->recordClick();
    if (pausedBefore)
        window->recordPause();
    SimulatedCameras::instance()->suspendComputer();
    // Sleep always pauses, state 2, whatever the state was before.
    QTRY_COMPARE(window->getRecordState(), 2);
    SimulatedCameras::instance()->resumeComputer();
    // On wake a recording paused by sleep continues, state 3, while one the user paused stays at
    // 2.
    QTRY_COMPARE(window->getRecordState(), pausedBefore ? 2 : 3);
    // Whatever the wake still had queued changes it no more.
    QVERIFY(drainQueued());
    QCOMPARE(window->getRecordState(), pausedBefore ? 2 : 3);
    window->recordStop();
}

// Snapshots never replace a picture: a name of a second already taken gets "-2", "-3" before ".jpg".
void TestCamWindowRecording::twoSnapshotsInOneSecond()
{
    auto window = openWindow();
    QSignalSpy analytics(window.get(), &CameraMainWidget::sendCommand);
    QVERIFY(waitForFrames(*window, 3));
    // Pictures under the names of the seconds the two snapshots can fall in.
    QDir pictures(tivlo("Picture"));
    QVERIFY(pictures.mkpath(QStringLiteral(".")));
    // Names are made for every second from one before now to thirty after, 32 files, so both
    // snapshots fall on a name already taken as long as they are taken within that time.
    const QDateTime now = QDateTime::currentDateTime();
    QStringList earlier;
    for (int second = -1; second <= 30; ++second) {
        const QString name = QStringLiteral("Pic") + now.addSecs(second).toString(QStringLiteral("MM-dd-yy_hhmmss"))
                             + QStringLiteral(".jpg");
        QFile file(pictures.filePath(name));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("taken before");
        earlier.append(name);
    }
    // Two snapshots in a row, each counted once in the analytics.
    window->doCapture();
    window->doCapture();
    QCOMPARE(countOf(analytics, CameraMainWidget::SnapshotEvent), 2);
    const auto newPictures = [&] {
        QStringList files = pictures.entryList({"Pic*.jpg"}, QDir::Files, QDir::Name);
        for (const QString &name : qAsConst(earlier))
            files.removeAll(name);
        return files;
    };
    // The new files are those matching Pic*.jpg that were not made above; both may take time to
    // appear.
    QTRY_COMPARE_WITH_TIMEOUT(newPictures().size(), 2, 10000);
    const QStringList files = newPictures();
    // Group 1 is the name the second would have had, group 2 the number put before ".jpg".
    const QRegularExpression named(QStringLiteral("^(Pic\\d\\d-\\d\\d-\\d\\d_\\d{6})-(\\d+)\\.jpg$"));
    QStringList stamps;
    QList<int> numbers;
    for (const QString &file : files) {
        const QRegularExpressionMatch match = named.match(file);
        QVERIFY2(match.hasMatch(), qPrintable(file));
        // Each new name must be one of the names already taken, with its number added.
        QVERIFY2(earlier.contains(match.captured(1) + QStringLiteral(".jpg")), qPrintable(file));
        stamps.append(match.captured(1));
        numbers.append(match.captured(2).toInt());
    }
    // Numbered from 2; within one second the second snapshot takes another number.
    QVERIFY(numbers.at(0) >= 2 && numbers.at(1) >= 2);
    if (stamps.at(0) == stamps.at(1))
        QVERIFY(numbers.at(0) != numbers.at(1));
    // The pictures made before keep their contents, so nothing was written over them.
    for (const QString &name : qAsConst(earlier)) {
        QFile file(pictures.filePath(name));
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), QByteArray("taken before"));
    }
    const VideoFormat active = window->getSourceCamera()->getActiveFormat();
    for (const QString &file : files) {
        QImage image;
        // The picture may still be being written, so loading is retried until it reads as a JPEG.
        QTRY_VERIFY_WITH_TIMEOUT(image.load(pictures.filePath(file), "JPG"), 5000);
        QCOMPARE(image.size(), QSize(active.width, active.height));
    }
}

void TestCamWindowRecording::highQualityOneAtATime()
{
    // Opened with product 0x0701, the product the high-quality tests use, and the camera is set to
    // answer with a known JPEG.
    auto window = openWindow(0x0701);
    const QByteArray jpeg = jpegOf(QSize(640, 480), Qt::darkRed);
    m_camera->hid().setSnapshotImage(jpeg);
    QSignalSpy sent(window.get(), &CameraMainWidget::SendToClient);
    QSignalSpy finished(window->hqCaptureObject(), &VantoHQCapture::finishedCapture);

    // The capture marks the window busy and shows the progress dialog at once.
    window->doHQCapture();
    QVERIFY(window->isHQBusy());
    QVERIFY(window->hqProgressDialog()->isVisible());
    window->doHQCapture(); // refused while the first runs
    // Only one {0} reaches the phone: the refused second capture sends nothing.
    QCOMPARE(sentInts(sent, CameraMainWidget::HQCaptureStateId), (QList<QList<qint32>>{{0}}));
    QTRY_COMPARE_WITH_TIMEOUT(finished.count(), 1, 10000);
    QVERIFY(!window->isHQBusy());
    QVERIFY(!window->hqProgressDialog()->isVisible());
    // The end sends {1} and frees the window and the dialog.
    QCOMPARE(sentInts(sent, CameraMainWidget::HQCaptureStateId), (QList<QList<qint32>>{{0}, {1}}));
    const QString path = finished.first().at(0).toString();
    QCOMPARE(QFileInfo(path).dir().path(), tivlo("Picture"));
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    // The file written is the camera's answer byte for byte, in Tivlo/Picture.
    QCOMPARE(file.readAll(), jpeg);
    // Queued work is run out to make sure no second finish arrives late.
    QVERIFY(drainQueued());
    QCOMPARE(finished.count(), 1);
    QCOMPARE(shownNotice(*window), QString());

    // Leaving the camera during a capture leaves the window free for the next one.
    window->doHQCapture();
    QVERIFY(window->isHQBusy());
    // Choosing index 0 leaves the camera, and the window must then be neither busy nor showing the
    // dialog.
    window->comboBoxSource->setCurrentIndex(0);
    QVERIFY(!window->isHQBusy());
    QVERIFY(!window->hqProgressDialog()->isVisible());
}

void TestCamWindowRecording::highQualityPictureAlwaysReads_data()
{
    QTest::addColumn<int>("answer");
    QTest::addColumn<bool>("fromCamera");
    // The rows store these values as ints, Own being 0, so the switch below tests the numbers 1 to
    // 4 and Own falls to default.
    enum { Own, Whole, CutShort, HeaderOnly, Noise };
    QTest::newRow("the camera's own picture") << int(Own) << true;
    QTest::newRow("a picture set on the camera") << int(Whole) << true;
    QTest::newRow("a picture cut short") << int(CutShort) << false;
    QTest::newRow("a picture without its image") << int(HeaderOnly) << false;
    QTest::newRow("no picture at all") << int(Noise) << false;
}

// What the camera answers is kept only when it reads as a picture; anything else gives way to the
// camera's latest frame. Either way the file written is a picture.
void TestCamWindowRecording::highQualityPictureAlwaysReads()
{
    QFETCH(int, answer);
    QFETCH(bool, fromCamera);
    auto window = openWindow(0x0701);
    const QByteArray jpeg = jpegOf(QSize(640, 480), Qt::darkRed);
    // The offset of the first occurrence of this two-byte marker in the JPEG; it must lie after
    // the file's start.
    const int scan = jpeg.indexOf(QByteArray("\xFF\xDA", 2));
    QVERIFY(scan > 0);
    // Own (0) leaves the camera's own picture; Whole (1) sets the whole JPEG; CutShort (2) its
    // first half; HeaderOnly (3) the bytes before the marker found above, followed by another
    // two-byte marker; Noise (4) 3000 bytes that are no picture.
    switch (answer) {
    case 1:
        m_camera->hid().setSnapshotImage(jpeg);
        break;
    case 2:
        m_camera->hid().setSnapshotImage(jpeg.left(jpeg.size() / 2));
        break;
    case 3:
        m_camera->hid().setSnapshotImage(jpeg.left(scan) + QByteArray("\xFF\xD9", 2));
        break;
    case 4:
        m_camera->hid().setSnapshotImage(QByteArray(3000, '\x5a'));
        break;
    default:
        break;
    }
    QVERIFY(waitForFrames(*window, 3));
    QSignalSpy finished(window->hqCaptureObject(), &VantoHQCapture::finishedCapture);
    window->doHQCapture();
    QTRY_COMPARE_WITH_TIMEOUT(finished.count(), 1, 30000);
    const QString path = finished.first().at(0).toString();
    QVERIFY(!path.isEmpty());
    QImage picture;
    QVERIFY(picture.load(path, "JPG"));
    const VideoFormat active = window->getSourceCamera()->getActiveFormat();
    // A set picture that reads must be kept as it was sent; for the others only the size is
    // checked.
    if (answer == 1) {
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), jpeg);
    } else if (fromCamera) {
        QCOMPARE(picture.size(), QSize(3840, 2160)); // the camera's largest format
    } else {
        // An answer that does not read gives way to the latest frame, so the picture has the
        // active format's size.
        QCOMPARE(picture.size(), QSize(active.width, active.height));
    }
    // No notice is shown in any row, even when the answer is thrown away.
    QCOMPARE(shownNotice(*window), QString());
}

// A camera recording stopped before its first frame leaves no movie, and the log says so, once, as
// the toolbar's does; a movie that holds something is said to be written.
void TestCamWindowRecording::movieEndedBeforeItsFirstFrameIsToldSo()
{
    CapturedLog log;
    // Only warnings and above are captured while this test runs.
    const LogCapture capture(log, Journix::Warning);
    QVERIFY(capture.started());
    // Log rate limiting is set to summarise by kind before the messages are logged.
    LogRateLimit::summariseKinds();
    auto window = openWindow(0x0815);
    // none.mov is never created, while movie.mov gets four bytes, so one movie holds nothing and
    // one holds something.
    const QString none = tivlo(QStringLiteral("Video/none.mov"));
    const QString movie = tivlo(QStringLiteral("Video/movie.mov"));
    QVERIFY(QDir().mkpath(QFileInfo(movie).path()));
    QFile file(movie);
    QVERIFY(file.open(QIODevice::WriteOnly) && file.write("moov") == 4);
    file.close();
    log.clear();
    // Both ends are raised directly as the session's signal, with 0 as the second argument.
    emit window->captureSession()->recordingDidEnd(none, 0);
    emit window->captureSession()->recordingDidEnd(movie, 0);
    QCOMPARE(log.count("Camera recording too short to hold a frame: nothing written at " + QFile::encodeName(none)), 1);
    QCOMPARE(log.count("Camera recording written: " + QFile::encodeName(movie)), 1);
    // The empty movie must not also be said to be written.
    QCOMPARE(log.count("written: " + QFile::encodeName(none)), 0);
}

// What the window's recordings let go is given back to the system once their movies ended, on the
// next pass of the event loop, once for the movies that ended by then: a phone that starts and stops
// recordings in a loop leaves the program no larger.
void TestCamWindowRecording::memoryIsGivenBackOnceTheMoviesEnded()
{
    CapturedLog log;
    // Debug level is captured, since the message counted here is logged at that level.
    const LogCapture capture(log, Journix::Debug);
    QVERIFY(capture.started());
    auto window = openWindow(0x0815);
    log.clear();
    // Three movies end at once, before the event loop runs, and the same path may be given each
    // time.
    for (int movie = 0; movie < 3; ++movie)
        emit window->captureSession()->recordingDidEnd(tivlo(QStringLiteral("Video/gone.mov")), 0);
    QVERIFY(drainQueued());
    // Giving the memory back happens once, on the next pass of the event loop, for all three
    // movies together.
    QCOMPARE(log.count("Recording over:"), 1);
}

QTEST_MAIN(TestCamWindowRecording)
#include "tst_camwindow_recording.moc"
