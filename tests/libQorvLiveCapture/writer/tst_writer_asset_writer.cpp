/*
 * Drives the movie writer end to end and reads its files back with ffprobe, through WriterProbe,
 * to check codecs, picture sizes, frame counts and durations. A Feeder offers generated frames and
 * sound on a clock moved by hand, so the timestamps follow the clock and not the speed of the
 * machine. The writer's writingFinished signal, caught by a QSignalSpy and taken by waitForEnd,
 * marks when a file may be read. Each test function and data row gets a fresh temporary folder
 * from init. Kills and full disks run a separate helper program, so the file is left as a dead or
 * limited process leaves it.
 */
#include "writer/avfmediaassetwriter.h"
#include "writerclock.h"
#include "writerprobe.h"
#include "writersamples.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtEndian>
#include <QtTest>

namespace {

// One frame period at 30 frames a second, 1000000 / 30 truncated: 90 frames move the clock 2999970
// us, which the 3.0 s duration checks allow for.
constexpr qint64 FrameUs = 33333;
// Sound samples per frame tick: SampleRate / 30, so 30 chunks make one second of sound whatever
// the rate is.
constexpr int AudioPerFrame = platform::AudioSample::SampleRate / 30;

// Feeds a writer as the frame source does at 30 frames a second: each tick a frame, then the sound
// of that tick. The clock moves by hand, so that seconds of movie take no seconds.
class Feeder
{
public:
    // References to the writer and clock are kept, so both must outlive the Feeder; the images are
    // drawn once here rather than on every tick.
    Feeder(AVFMediaAssetWriter &writer, WriterManualClock &clock, int width, int height)
        : m_writer(writer), m_clock(clock), m_width(width), m_height(height)
    {
        // Ten distinct frames used in turn keep the picture changing, so the encoder does not see
        // one still image.
        for (int i = 0; i < 10; ++i)
            m_images.append(WriterSamples::frameImage(width, height, i));
    }

    // Returns how many frames the writer took.
    int feed(int frames)
    {
        // Counts only video accepted by the writer; the sound offered on the same tick is not
        // checked, so a refused frame still has its sound offered.
        int taken = 0;
        for (int i = 0; i < frames; ++i) {
            // The clock moves before the frame is stamped, so the first frame is one period after
            // the time the clock showed at start.
            m_clock.advanceUs(FrameUs);
            const qint64 now = m_clock.nowUs();
            // m_index keeps counting across feed calls, so the image sequence goes on after a
            // pause instead of starting again at the first image.
            const QImage &image = m_images.at(m_index++ % m_images.size());
            if (m_writer.writeVideoSampleBuffer(platform::VideoSample(image, now)))
                ++taken;
            // The tone continues from m_audioPosition, so sound stays continuous across calls even
            // when frames were refused while paused.
            m_writer.writeAudioSampleBuffer(WriterSamples::tone(AudioPerFrame, m_audioPosition, now));
            m_audioPosition += AudioPerFrame;
        }
        // Callers compare this with the number asked for: all of them while recording, 0 while
        // paused or after a failed start.
        return taken;
    }

private:
    AVFMediaAssetWriter &m_writer;
    WriterManualClock &m_clock;
    int m_width;
    int m_height;
    QVector<QImage> m_images;
    // Index of the next image; taken modulo the ten images.
    int m_index = 0;
    // Sample position of the next sound chunk; grows by AudioPerFrame each tick.
    qint64 m_audioPosition = 0;
};

// Waits for the recording's last file to be complete and returns the (path, result) reported.
QList<QVariant> waitForEnd(AVFMediaAssetWriter &writer, QSignalSpy &finished)
{
    // If the signal has already come there is no wait; otherwise waits up to 60 s and gives an
    // empty list when nothing arrives.
    if (finished.isEmpty() && !finished.wait(60000))
        return {};
    // The writer itself is waited on as well, after the signal, before the caller goes on to read
    // the file.
    writer.waitForFinished();
    // takeFirst removes the entry, so a later finished.isEmpty() tells whether the writer reported
    // a second end.
    return finished.takeFirst();
}

// Whether the movie's last top-level box is longer than what is left of the file: a write was cut.
bool lastBoxRunsPastTheEnd(const QString &path)
{
    // A file that cannot be opened counts as not cut.
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const QByteArray movie = file.readAll();
    qint64 at = 0;
    // Each top-level box starts with a 4-byte big-endian size that includes its 8-byte header; the
    // walk stops when fewer than 8 bytes remain.
    while (at + 8 <= movie.size()) {
        const quint32 size = qFromBigEndian<quint32>(movie.constData() + at);
        // Sizes below 8 cannot be followed as a plain length, so the walk gives up and answers
        // false.
        if (size < 8)
            return false;
        at += size;
    }
    // For example, boxes of 40 and 80 bytes in a 100-byte file take at from 0 to 40 to 120, past
    // the end, so the last box was cut.
    return at > movie.size();
}

} // namespace

class tst_writer_asset_writer : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void recordsVideoAndAudio_data();
    void recordsVideoAndAudio();
    void pauseRemovesPausedTime_data();
    void pauseRemovesPausedTime();
    void splitContinuesInNumberedFiles_data();
    void splitContinuesInNumberedFiles();
    void failureIsReportedAndFinishes_data();
    void failureIsReportedAndFinishes();
    void refusesExistingFile();
    void neverStartedWriterIsFinished();
    void stopBeforeAnyFrame();
    void stopWhileFramesArrive();
    void countsAndRate();
    void killedRecordingStaysPlayable_data();
    void killedRecordingStaysPlayable();
    void fullDiskFromTheStartLeavesNoFile_data();
    void fullDiskFromTheStartLeavesNoFile();
    void cutWriteLeavesPlayableMovie_data();
    void cutWriteLeavesPlayableMovie();

private:
    // Full path of a name inside this test function's temporary folder.
    QString moviePath(const QString &name) const { return m_dir->filePath(name); }

    // Replaced by init before every test function and row, so each gets its own empty folder and
    // the previous one is removed.
    std::unique_ptr<QTemporaryDir> m_dir;
};

void tst_writer_asset_writer::initTestCase()
{
    // QSignalSpy can record only argument types known to the meta-type system, and writingFinished
    // and recordingFailed carry a qint32.
    qRegisterMetaType<qint32>("qint32");
    // Every playback check runs ffprobe, so the run stops at once without it rather than failing
    // in every test.
    if (QStandardPaths::findExecutable(QStringLiteral("ffprobe")).isEmpty())
        QFAIL("ffprobe is needed to read the movies back");
}

void tst_writer_asset_writer::init()
{
    // The old folder is deleted by the reset, so names such as the fixed movie names never collide
    // between rows.
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
}

void tst_writer_asset_writer::recordsVideoAndAudio_data()
{
    // Whether the recording is of the desktop; passed through to set-up unchanged.
    QTest::addColumn<bool>("desktop");
    // Passed to set-up as its third argument; 0 is used with a crop rectangle, 1 without one.
    QTest::addColumn<int>("mode");
    QTest::addColumn<QRect>("movieRect");
    QTest::addColumn<QRect>("cropRect");
    QTest::addColumn<QSize>("frameSize");
    QTest::addColumn<QSize>("expectedSize");

    QTest::newRow("camera") << false << 1 << QRect(0, 0, 640, 480) << QRect(0, 0, 640, 480)
                            << QSize(640, 480) << QSize(640, 480);
    QTest::newRow("desktop") << true << 1 << QRect(0, 0, 640, 360) << QRect(0, 0, 640, 360)
                             << QSize(640, 360) << QSize(640, 360);
    // Frames of 640x480 into a 320x240 movie with no crop rectangle: the file is expected at the
    // movie's size.
    QTest::newRow("frames scaled to the movie") << false << 1 << QRect(0, 0, 320, 240) << QRect()
                                                << QSize(640, 480) << QSize(320, 240);
    // With mode 0 the crop rectangle decides the size: 320x200 from frames of 640x480.
    QTest::newRow("clean aperture keeps the crop") << false << 0 << QRect(0, 0, 640, 480)
                                                   << QRect(100, 60, 320, 200) << QSize(640, 480)
                                                   << QSize(320, 200);
    // Odd sides are expected to drop one pixel each: 321x241 comes out as 320x240.
    QTest::newRow("odd size") << false << 1 << QRect(0, 0, 321, 241) << QRect() << QSize(321, 241)
                              << QSize(320, 240);
}

void tst_writer_asset_writer::recordsVideoAndAudio()
{
    QFETCH(bool, desktop);
    QFETCH(int, mode);
    QFETCH(QRect, movieRect);
    QFETCH(QRect, cropRect);
    QFETCH(QSize, frameSize);
    QFETCH(QSize, expectedSize);

    // The same string is passed as the file URL and as the path reported when the recording ends.
    const QString path = moviePath(QStringLiteral("Video01-02-20_101010.mov"));
    WriterManualClock clock;
    AVFMediaAssetWriter writer;
    writer.setClock(&clock);
    QSignalSpy finished(&writer, &AVFMediaAssetWriter::writingFinished);
    QSignalSpy failed(&writer, &AVFMediaAssetWriter::recordingFailed);
    // The arguments are the file URL, the movie rectangle, the mode, the crop rectangle, the path
    // to report and the desktop flag.
    QVERIFY(writer.setupWithFileURL(QUrl::fromLocalFile(path), movieRect, mode, cropRect, path, desktop));
    QVERIFY(writer.start());
    QVERIFY(writer.isRecording());

    Feeder feeder(writer, clock, frameSize.width(), frameSize.height());
    // All 90 frames must be taken: 3 s at 30 frames a second.
    QCOMPARE(feeder.feed(90), 90);
    writer.stop();
    // Recording ends as soon as stop returns, while the file may still be finishing.
    QVERIFY(!writer.isRecording());

    const QList<QVariant> end = waitForEnd(writer, finished);
    // The reported path is the one given at set-up, and result 0 means success.
    QCOMPARE(end.value(0).toString(), path);
    QCOMPARE(end.value(1).toInt(), 0);
    QVERIFY(failed.isEmpty());
    // After the end is reported, the writer says it has finished writing.
    QVERIFY(writer.isFinishWriting());

    const WriterProbe probe = WriterProbe::run(path);
    QVERIFY2(probe.ok, qPrintable(probe.error));
    const WriterProbedStream video = probe.stream(QStringLiteral("video"));
    const WriterProbedStream audio = probe.stream(QStringLiteral("audio"));
    QCOMPARE(video.codecName, QStringLiteral("h264"));
    QCOMPARE(audio.codecName, QStringLiteral("aac"));
    QCOMPARE(QSize(video.width, video.height), expectedSize);
    // Exactly one packet per frame fed: no frame dropped or repeated.
    QCOMPARE(video.packets, 90);
    // 0.05 s is about a frame and a half; sound gets 0.1 s since its encoder works in frames of
    // its own.
    QVERIFY2(qAbs(video.duration() - 3.0) < 0.05, qPrintable(QString::number(video.duration())));
    QVERIFY2(qAbs(audio.duration() - 3.0) < 0.1, qPrintable(QString::number(audio.duration())));
    // Picture and sound start together.
    QVERIFY(qAbs(video.firstTime - audio.firstTime) < 0.05);
}

void tst_writer_asset_writer::pauseRemovesPausedTime_data()
{
    // Frame counts to feed in turn: positive ones while recording, negative ones while paused.
    QTest::addColumn<QVector<int>>("segments");
    QTest::addColumn<int>("expectedFrames");

    // 30 + 30 frames recorded around 60 paused: 2 s of movie from 4 s on the clock.
    QTest::newRow("one pause of 2 s") << QVector<int>{30, -60, 30} << 60;
    // 20 + 20 + 20 frames around pauses of 30 and 45 frames: the two pauses, 2.5 s together, must
    // both be removed.
    QTest::newRow("two pauses add up") << QVector<int>{20, -30, 20, -45, 20} << 60;
}

void tst_writer_asset_writer::pauseRemovesPausedTime()
{
    QFETCH(QVector<int>, segments);
    QFETCH(int, expectedFrames);

    const QString path = moviePath(QStringLiteral("paused.mov"));
    WriterManualClock clock;
    AVFMediaAssetWriter writer;
    writer.setClock(&clock);
    QSignalSpy finished(&writer, &AVFMediaAssetWriter::writingFinished);
    QVERIFY(writer.setupWithFileURL(QUrl::fromLocalFile(path), QRect(0, 0, 320, 240), 1, QRect(), path, false));
    QVERIFY(writer.start());
    Feeder feeder(writer, clock, 320, 240);
    // resume is called before each recording segment, the first included, when nothing is paused
    // yet.
    for (int frames : segments) {
        if (frames > 0) {
            writer.resume();
            QCOMPARE(feeder.feed(frames), frames);
        } else {
            writer.pause();
            writer.pause(); // a second pause must not lose the time already paused
            // The clock still moves while paused, so the writer must take the paused time out of
            // the timestamps for the file to be continuous.
            QCOMPARE(feeder.feed(-frames), 0);
        }
    }
    writer.stop();
    QCOMPARE(waitForEnd(writer, finished).value(1).toInt(), 0);

    const WriterProbe probe = WriterProbe::run(path);
    QVERIFY2(probe.ok, qPrintable(probe.error));
    // For example, 60 frames give 2.0 s.
    const double expectedSeconds = expectedFrames / 30.0;
    const WriterProbedStream video = probe.stream(QStringLiteral("video"));
    QCOMPARE(video.packets, expectedFrames);
    QVERIFY2(qAbs(video.duration() - expectedSeconds) < 0.05, qPrintable(QString::number(video.duration())));
    const WriterProbedStream audio = probe.stream(QStringLiteral("audio"));
    QVERIFY2(qAbs(audio.duration() - expectedSeconds) < 0.1, qPrintable(QString::number(audio.duration())));
}

void tst_writer_asset_writer::splitContinuesInNumberedFiles_data()
{
    QTest::addColumn<QStringList>("existing");
    // Frame counts to feed in turn: positive ones while recording, negative ones while paused.
    QTest::addColumn<QVector<int>>("segments");
    QTest::addColumn<QStringList>("expectedFiles");

    // The first part keeps the given name; later parts get -02, -03 before the extension.
    const QStringList numberedFrom02{"Video01-02-20_101010.mov", "Video01-02-20_101010-02.mov",
                                     "Video01-02-20_101010-03.mov"};
    // 180 frames, 6 s of 640x480, against a threshold of 300 KiB.
    QTest::newRow("numbered from 02") << QStringList() << QVector<int>{180} << numberedFrom02;
    // A file already named -02 is passed over, so the parts continue at -03 and -04.
    QTest::newRow("an existing number is skipped")
        << QStringList{"Video01-02-20_101010-02.mov"} << QVector<int>{180}
        << QStringList{"Video01-02-20_101010.mov", "Video01-02-20_101010-03.mov", "Video01-02-20_101010-04.mov"};
    // After a pause the frames are stamped behind the clock by the paused time: a file opened by a
    // split must start at its first frame's own time, or every frame until the clock catches up is
    // refused as too early. The first second fits the first file: every split comes after the pause.
    QTest::newRow("split after a pause") << QStringList() << QVector<int>{30, -120, 150} << numberedFrom02;
}

void tst_writer_asset_writer::splitContinuesInNumberedFiles()
{
    QFETCH(QStringList, existing);
    QFETCH(QVector<int>, segments);
    QFETCH(QStringList, expectedFiles);

    // Placeholder contents that must still be there afterwards: the writer may skip these names
    // but not overwrite them.
    const QByteArray keep("not a movie, must survive");
    for (const QString &name : existing) {
        QFile file(moviePath(name));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(keep);
    }
    const QString path = moviePath(QStringLiteral("Video01-02-20_101010.mov"));
    WriterManualClock clock;
    AVFMediaAssetWriter writer;
    writer.setClock(&clock);
    // The 6 s of movie take about a megabyte: a few files, the first second in the first.
    writer.setSplitThresholdBytes(300 * 1024);
    QSignalSpy finished(&writer, &AVFMediaAssetWriter::writingFinished);
    QVERIFY(writer.setupWithFileURL(QUrl::fromLocalFile(path), QRect(0, 0, 640, 480), 1, QRect(), path, false));
    QVERIFY(writer.start());
    // Frames fed while recording; paused ticks are not counted.
    int fed = 0;
    Feeder feeder(writer, clock, 640, 480);
    for (int frames : segments) {
        if (frames > 0) {
            writer.resume();
            QCOMPARE(feeder.feed(frames), frames);
            fed += frames;
        } else {
            writer.pause();
            QCOMPARE(feeder.feed(-frames), 0);
        }
    }
    writer.stop();
    const QList<QVariant> end = waitForEnd(writer, finished);
    // Only the first entry is taken, so the check below can tell whether the end was reported more
    // than once.
    QCOMPARE(end.value(0).toString(), path); // the name given at set-up, whatever the splits
    QCOMPARE(end.value(1).toInt(), 0);
    // One end is reported for the whole recording, however many files it was split into.
    QVERIFY(finished.isEmpty());

    for (const QString &name : existing) {
        QFile file(moviePath(name));
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), keep);
    }
    // Listing by name sorts the parts; the placeholders are then removed so only the writer's
    // files are probed.
    QStringList movies = QDir(m_dir->path()).entryList({QStringLiteral("*.mov")}, QDir::Files, QDir::Name);
    for (const QString &name : existing)
        movies.removeAll(name);
    // Only the expected names are checked for; any further part is allowed and is counted in the
    // sums below.
    for (const QString &name : expectedFiles)
        QVERIFY2(movies.contains(name), qPrintable(name + " missing from: " + movies.join(' ')));

    int frames = 0;
    double seconds = 0;
    for (const QString &name : movies) {
        const WriterProbe probe = WriterProbe::run(moviePath(name));
        QVERIFY2(probe.ok, qPrintable(name + ": " + probe.error));
        const WriterProbedStream video = probe.stream(QStringLiteral("video"));
        QCOMPARE(video.codecName, QStringLiteral("h264"));
        // Packets and durations are summed over all parts: together they must hold every frame
        // fed, once.
        frames += video.packets;
        seconds += video.duration();
    }
    QCOMPARE(frames, fed);
    // The paused time is in no file.
    QVERIFY2(qAbs(seconds - fed / 30.0) < 0.05 * movies.size(), qPrintable(QString::number(seconds)));
}

void tst_writer_asset_writer::failureIsReportedAndFinishes_data()
{
    QTest::addColumn<QString>("path");

    // The folder does not exist, so the file cannot be created.
    QTest::newRow("missing folder") << QStringLiteral("no/such/folder/movie.mov");
    // plain is the regular file made below, so it cannot be used as a folder.
    QTest::newRow("folder is a file") << QStringLiteral("plain/movie.mov");
    // An absolute path that stays as given, in a file system where files cannot be created.
    QTest::newRow("read-only file system") << QStringLiteral("/proc/lumidesk-writer-test.mov");
}

void tst_writer_asset_writer::failureIsReportedAndFinishes()
{
    QFETCH(QString, path);
    {
        // An empty file named plain; the braces close it before the writer runs.
        QFile plain(moviePath(QStringLiteral("plain")));
        QVERIFY(plain.open(QIODevice::WriteOnly));
    }
    // Relative rows are placed in the temporary folder; the absolute row is left as it is.
    if (QDir::isRelativePath(path))
        path = moviePath(path);

    WriterManualClock clock;
    AVFMediaAssetWriter writer;
    writer.setClock(&clock);
    QSignalSpy finished(&writer, &AVFMediaAssetWriter::writingFinished);
    QSignalSpy failed(&writer, &AVFMediaAssetWriter::recordingFailed);
    QVERIFY(writer.setupWithFileURL(QUrl::fromLocalFile(path), QRect(0, 0, 320, 240), 1, QRect(), path, false));
    // Set-up accepts the path; the failure shows only when start tries to create the file.
    QVERIFY(!writer.start());
    QVERIFY(!writer.isRecording());

    Feeder feeder(writer, clock, 320, 240);
    // Frames offered after the failed start are all refused.
    QCOMPARE(feeder.feed(5), 0);
    writer.stop(); // a stop after the failure changes nothing

    const QList<QVariant> end = waitForEnd(writer, finished);
    QCOMPARE(end.value(0).toString(), path);
    // The end is still reported, with the failure code and the path given at set-up.
    QCOMPARE(end.value(1).toInt(), AVFMediaAssetWriter::WriterFailedError);
    QCOMPARE(failed.size(), 1);
    // recordingFailed carries the same code and a message that is not empty.
    QCOMPARE(failed.at(0).at(0).toInt(), AVFMediaAssetWriter::WriterFailedError);
    QVERIFY(!failed.at(0).at(1).toString().isEmpty());
    QVERIFY(finished.isEmpty());
    QVERIFY(writer.isFinishWriting()); // so the next recording is not refused
}

void tst_writer_asset_writer::refusesExistingFile()
{
    const QString path = moviePath(QStringLiteral("taken.mov"));
    {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("earlier recording");
    }
    AVFMediaAssetWriter writer;
    // An existing file is refused at set-up, and its contents are left as they were.
    QVERIFY(!writer.setupWithFileURL(QUrl::fromLocalFile(path), QRect(0, 0, 320, 240), 1, QRect(), path, false));
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll(), QByteArray("earlier recording"));
}

void tst_writer_asset_writer::neverStartedWriterIsFinished()
{
    const QString path = moviePath(QStringLiteral("unused.mov"));
    AVFMediaAssetWriter writer;
    QSignalSpy finished(&writer, &AVFMediaAssetWriter::writingFinished);
    QVERIFY(writer.setupWithFileURL(QUrl::fromLocalFile(path), QRect(0, 0, 320, 240), 1, QRect(), path, false));
    // Set-up alone does not count as finished; only stop makes it so.
    QVERIFY(!writer.isFinishWriting());
    writer.stop();
    QVERIFY(writer.isFinishWriting());
    QVERIFY(writer.waitForFinished(10000));
    // No end is reported and no file is created when start was never called.
    QVERIFY(finished.isEmpty()); // nothing was recorded, so nothing ends
    QVERIFY(!QFile::exists(path));
}

void tst_writer_asset_writer::stopBeforeAnyFrame()
{
    const QString path = moviePath(QStringLiteral("empty.mov"));
    AVFMediaAssetWriter writer;
    QSignalSpy finished(&writer, &AVFMediaAssetWriter::writingFinished);
    QVERIFY(writer.setupWithFileURL(QUrl::fromLocalFile(path), QRect(0, 0, 320, 240), 1, QRect(), path, false));
    QVERIFY(writer.start());
    // One sound chunk on the real monotonic clock, since no manual clock is set, and no frame
    // before stop.
    writer.writeAudioSampleBuffer(WriterSamples::tone(AudioPerFrame, 0, platform::MediaClock::monotonicNowUs()));
    writer.stop();
    // Stopping a movie that never got a frame still ends with result 0.
    QCOMPARE(waitForEnd(writer, finished).value(1).toInt(), 0);
    QVERIFY(writer.isFinishWriting());
}

void tst_writer_asset_writer::stopWhileFramesArrive()
{
    // The saving queue may still be appending when the session stops the writer on its own thread:
    // every frame taken must be in the file, and the late ones refused.
    const QString path = moviePath(QStringLiteral("racing.mov"));
    AVFMediaAssetWriter writer;
    QSignalSpy finished(&writer, &AVFMediaAssetWriter::writingFinished);
    QVERIFY(writer.setupWithFileURL(QUrl::fromLocalFile(path), QRect(0, 0, 640, 480), 1, QRect(), path, false));
    QVERIFY(writer.start());

    const QImage image = WriterSamples::frameImage(640, 480, 0);
    // Shared between the saving thread and this one: frames accepted, ticks offered, and the
    // signal to stop.
    std::atomic<int> taken{0};
    std::atomic<int> offered{0};
    std::atomic<bool> done{false};
    // Offers a frame and its sound every 2 ms or so on the real clock, calling the writer from
    // another thread while stop is called here.
    std::unique_ptr<QThread> saving(QThread::create([&] {
        while (!done) {
            const qint64 now = platform::MediaClock::monotonicNowUs();
            if (writer.writeVideoSampleBuffer(platform::VideoSample(image, now)))
                ++taken;
            writer.writeAudioSampleBuffer(WriterSamples::tone(AudioPerFrame, 0, now));
            ++offered;
            QThread::msleep(2);
        }
    }));
    saving->start();
    // At least 20 frames are in the writer before the stop, so the file has something to check.
    QTRY_VERIFY_WITH_TIMEOUT(taken >= 20, 30000);
    writer.stop();
    // At least 10 more ticks must come after the stop, so frames surely arrive late and must be
    // refused.
    const int offeredAtStop = offered;
    QTRY_VERIFY_WITH_TIMEOUT(offered >= offeredAtStop + 10, 30000);
    // The thread is joined before taken is read, so its final count is complete.
    done = true;
    QVERIFY(saving->wait(30000));

    QCOMPARE(waitForEnd(writer, finished).value(1).toInt(), 0);
    const WriterProbe probe = WriterProbe::run(path);
    QVERIFY2(probe.ok, qPrintable(probe.error));
    // The file holds exactly the frames the writer said it took: none refused after acceptance,
    // none taken after the stop.
    QCOMPARE(probe.stream(QStringLiteral("video")).packets, taken.load());
}

void tst_writer_asset_writer::countsAndRate()
{
    const QString path = moviePath(QStringLiteral("rate.mov"));
    WriterManualClock clock;
    AVFMediaAssetWriter writer;
    writer.setClock(&clock);
    QVERIFY(writer.setupWithFileURL(QUrl::fromLocalFile(path), QRect(0, 0, 160, 120), 1, QRect(), path, false));
    QVERIFY(writer.start());

    // Sound never opens a movie.
    writer.writeAudioSampleBuffer(WriterSamples::tone(AudioPerFrame, 0, clock.nowUs()));
    // Sound offered before the first frame is not counted.
    QCOMPARE(writer.audioSampleCount(), 0);

    const QImage image = WriterSamples::frameImage(160, 120, 0);
    for (int frame = 1; frame <= 60; ++frame) {
        // 40000 us per frame, so the clock shows 25 frames a second.
        clock.advanceUs(1000000 / 25); // 25 frames a second
        QVERIFY(writer.writeVideoSampleBuffer(platform::VideoSample(image, clock.nowUs())));
        // A rate is expected only on frames 30 and 60 and 0 on all others; adding 1 to both sides
        // lets qFuzzyCompare compare with 0, which it cannot do directly.
        const float expected = frame % 30 == 0 ? 25.0f : 0.0f;
        QVERIFY2(qFuzzyCompare(writer.getRecordingFps() + 1, expected + 1),
                 qPrintable(QStringLiteral("frame %1: %2").arg(frame).arg(writer.getRecordingFps())));
    }
    QCOMPARE(writer.videoSampleCount(), 60);
    writer.writeAudioSampleBuffer(WriterSamples::tone(AudioPerFrame, 0, clock.nowUs()));
    // Sound after the first frame is counted: one chunk.
    QCOMPARE(writer.audioSampleCount(), 1);
    writer.stop();
    QVERIFY(writer.waitForFinished(60000));
    QVERIFY(writer.isFinishWriting());
}

void tst_writer_asset_writer::killedRecordingStaysPlayable_data()
{
    QTest::addColumn<int>("killAfterFrames");

    // 6 frames at 30 a second is 0.2 s; 105 frames is 3.5 s.
    QTest::newRow("killed at 0.2 s") << 6;
    QTest::newRow("killed at 3.5 s") << 105;
}

void tst_writer_asset_writer::killedRecordingStaysPlayable()
{
    QFETCH(int, killAfterFrames);

    const QString path = moviePath(QStringLiteral("killed.mov"));
    QProcess helper;
    helper.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    // The helper is built beside this test; with only a path it records until it is killed.
    helper.start(QCoreApplication::applicationDirPath() + QStringLiteral("/tst_writer_kill_helper"), {path});
    QVERIFY2(helper.waitForStarted(10000), qPrintable(helper.errorString()));

    // Let it record, then kill it without warning.
    int fed = 0;
    // Keeps the highest count the helper has printed so far from its "frames N" lines.
    const auto readFed = [&helper, &fed] {
        while (helper.canReadLine()) {
            const QByteArray line = helper.readLine().trimmed();
            if (line.startsWith("frames "))
                fed = line.mid(7).toInt();
        }
    };
    QDeadlineTimer deadline(60000);
    while (fed < killAfterFrames && !deadline.hasExpired()) {
        // Waits for more output for what is left of the deadline, at least 1 ms; the loop ends
        // early if nothing arrives.
        if (!helper.canReadLine() && !helper.waitForReadyRead(int(qMax<qint64>(1, deadline.remainingTime()))))
            break;
        readFed();
    }
    QVERIFY2(fed >= killAfterFrames, qPrintable(QStringLiteral("the helper fed only %1 frames").arg(fed)));
    helper.kill(); // SIGKILL
    QVERIFY(helper.waitForFinished(10000));
    // A killed process ends with a crash exit, not a normal one.
    QCOMPARE(helper.exitStatus(), QProcess::CrashExit);
    // It went on feeding until the kill reached it, for as long as this test took to send it: what
    // it said after the last look counts too, and so does one frame it may have appended unsaid.
    readFed();
    // One frame may have been appended before its line was printed.
    ++fed;

    // The file plays from the first frame on, and the kill costs at most half a second of it.
    const WriterProbe probe = WriterProbe::run(path);
    QVERIFY2(probe.ok, qPrintable(probe.error));
    const WriterProbedStream video = probe.stream(QStringLiteral("video"));
    QCOMPARE(video.codecName, QStringLiteral("h264"));
    QVERIFY(video.packets > 0);
    // For example, 108 frames fed make 3.6 s, so the file must hold between 3.1 s and 3.7 s.
    const double fedSeconds = fed / 30.0;
    qInfo("fed %.2f s, the killed file holds %.2f s (%d frames)", fedSeconds, video.duration(), video.packets);
    QVERIFY2(video.duration() >= fedSeconds - 0.5, qPrintable(QString::number(video.duration())));
    QVERIFY(video.duration() <= fedSeconds + 0.1);
}

void tst_writer_asset_writer::fullDiskFromTheStartLeavesNoFile_data()
{
    // Where the disk is full: before the movie header, or after it, before the first frame.
    QTest::addColumn<qint64>("fileSizeLimit");

    // A limit of 0 makes the first write to the file fail.
    QTest::newRow("nothing fits") << qint64(0);
    // 4096 bytes leave room for the movie's header but not for a frame.
    QTest::newRow("only the header fits") << qint64(4096);
}

void tst_writer_asset_writer::fullDiskFromTheStartLeavesNoFile()
{
    QFETCH(qint64, fileSizeLimit);

    const QString path = moviePath(QStringLiteral("Video01-02-20_131313.mov"));
    QProcess helper;
    helper.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    // Twenty frames under the size limit; the helper then stops the writer and prints its result.
    helper.start(QCoreApplication::applicationDirPath() + QStringLiteral("/tst_writer_kill_helper"),
                 {path, QStringLiteral("--file-size-limit"), QString::number(fileSizeLimit),
                  QStringLiteral("--frames"), QStringLiteral("20")});
    QVERIFY(helper.waitForFinished(60000));
    // SIGXFSZ is ignored in this mode, so the helper runs to its end and exits normally.
    QCOMPARE(helper.exitCode(), 0);
    const QList<QByteArray> lines = helper.readAllStandardOutput().trimmed().split('\n');
    // The last line of output is "result" followed by the writer's code.
    QCOMPARE(lines.last(), QByteArray("result ") + QByteArray::number(AVFMediaAssetWriter::WriterFailedError));
    // A movie that never got a frame plays nothing: it is gone, and its name is free for the next try.
    QVERIFY(!QFileInfo::exists(path));

    AVFMediaAssetWriter retry;
    // The name is free again, so a new set-up on the same path is accepted.
    QVERIFY(retry.setupWithFileURL(QUrl::fromLocalFile(path), QRect(0, 0, 320, 240), 1, QRect(), path, false));
}

void tst_writer_asset_writer::cutWriteLeavesPlayableMovie_data()
{
    // Where the file's writes end: about half a second or a second and a half into a 640x480
    // recording (some 160 KiB a second). The write that reaches that point ends there, part way:
    // the disk is full, or the process is killed in that write.
    QTest::addColumn<qint64>("fileSizeLimit");
    QTest::addColumn<bool>("killed");

    // 80 KiB is about half a second at some 160 KiB a second, and 240 KiB about a second and a
    // half.
    QTest::newRow("disk full after 0.5 s") << qint64(80 * 1024) << false;
    QTest::newRow("disk full after 1.5 s") << qint64(240 * 1024) << false;
    QTest::newRow("killed within a write after 0.5 s") << qint64(80 * 1024) << true;
    QTest::newRow("killed within a write after 1.5 s") << qint64(240 * 1024) << true;
}

void tst_writer_asset_writer::cutWriteLeavesPlayableMovie()
{
    QFETCH(qint64, fileSizeLimit);
    QFETCH(bool, killed);

    const QString path = moviePath(QStringLiteral("Video01-02-20_141414.mov"));
    QProcess helper;
    helper.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    // The same byte count, given either as a file-size limit or as the point where the process is
    // killed; 90 frames is 3 s.
    helper.start(QCoreApplication::applicationDirPath() + QStringLiteral("/tst_writer_kill_helper"),
                 {path, killed ? QStringLiteral("--killed-at") : QStringLiteral("--file-size-limit"),
                  QString::number(fileSizeLimit), QStringLiteral("--frames"), QStringLiteral("90")});
    QVERIFY(helper.waitForFinished(60000));
    if (killed) {
        QCOMPARE(helper.exitStatus(), QProcess::CrashExit);
        // The kill came within a write, which left the beginning of what it wrote.
        QCOMPARE(QFileInfo(path).size(), fileSizeLimit);
        // The last box's size claims more bytes than the file holds.
        QVERIFY(lastBoxRunsPastTheEnd(path));
    } else {
        QCOMPARE(helper.exitCode(), 0);
        const QList<QByteArray> lines = helper.readAllStandardOutput().trimmed().split('\n');
        // The failure is reported...
        QCOMPARE(lines.last(), QByteArray("result ") + QByteArray::number(AVFMediaAssetWriter::WriterFailedError));
        // The writer left the file no larger than the limit.
        QVERIFY(QFileInfo(path).size() <= fileSizeLimit);
    }

    // ...and what was written before it plays, to the end of the file.
    const WriterProbe probe = WriterProbe::run(path);
    QVERIFY2(probe.ok, qPrintable(probe.error));
    const WriterProbedStream video = probe.stream(QStringLiteral("video"));
    // At least one frame plays, and fewer than all 90, since writing stopped part way.
    QVERIFY(video.packets > 0);
    QVERIFY2(video.packets < 90, qPrintable(QString::number(video.packets)));
}

// QTEST_MAIN makes the test's main function; the .moc include is needed because the Q_OBJECT class
// is declared in this file.
QTEST_MAIN(tst_writer_asset_writer)
#include "tst_writer_asset_writer.moc"
