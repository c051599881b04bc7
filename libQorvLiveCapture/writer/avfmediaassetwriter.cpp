/*
 * Writes captured video and audio samples into a movie file through MovieFileWriter. Once the file
 * on disk reaches a size threshold, the recording continues in numbered continuation files.
 * setupWithFileURL stores the target and builds the first writer, start opens it, and each write
 * call stamps a sample with its capture time minus the paused time before appending it outside the
 * lock. Stopping or splitting moves the writer out of m_assetWriter and hands it to a one-thread
 * pool that finishes files in order. The last file's finish sets isFileFinished and emits
 * writingFinished, preceded by recordingFailed when any file or write failed.
 */
#include "writer/avfmediaassetwriter.h"

#include "capturelog.h"
#include "logratelimit.h"
#include "media/moviefilewriter.h"

#include <QFileInfo>
#include <QMutexLocker>

#include <cmath>

using platform::MovieFileWriter;

namespace {

// Key frames every 10 frames, so a movie can be cut and seeked finely and each fragment of about a
// second starts with one.
constexpr int MaxKeyFrameInterval = 10;
// Numbered continuation files stop somewhere; a recording that needs more fails visibly instead.
constexpr int MaxFileNumber = 9999;

// Only Writing and Failed writers get endSession before being finished; a writer in any other
// state is finished or dropped without it.
bool isOpen(MovieFileWriter::Status status)
{
    return status == MovieFileWriter::Writing || status == MovieFileWriter::Failed;
}

} // namespace

AVFMediaAssetWriter::AVFMediaAssetWriter(QObject *parent)
    : QObject(parent)
{
    // One finishing thread: the files of a split complete in order, so the last file's completion
    // means the whole recording is complete.
    m_finishPool.setMaxThreadCount(1);
}

// Stopping under the lock queues the open writer. Waiting for the pool afterwards, without the
// lock, lets the finishing task take m_lock and keeps it from running on a destroyed object.
AVFMediaAssetWriter::~AVFMediaAssetWriter()
{
    {
        QMutexLocker locker(&m_lock);
        if (m_startedRecording)
            stopLocked(false);
    }
    m_finishPool.waitForDone();
}

bool AVFMediaAssetWriter::setupWithFileURL(const QUrl &fileURL, const QRect &movieRect, int mode,
                                           const QRect &cropRect, const QString &filePath,
                                           bool isDesktopRecording)
{
    // Screen and camera recordings are written alike.
    Q_UNUSED(isDesktopRecording)
    QMutexLocker locker(&m_lock);
    // A rect narrower or shorter than 2 pixels is refused, so 1x720 fails as an empty path does.
    if (filePath.isEmpty() || movieRect.width() < 2 || movieRect.height() < 2) {
        if (LogRateLimit::admitKind("movies that cannot be made", lcCapture(), QtWarningMsg))
            qCWarning(lcCapture, "AVFMediaAssetWriter: no movie can be made for \"%s\"", qUtf8Printable(filePath));
        return false;
    }
    // An existing file is never overwritten; the caller must pick a new name.
    if (QFileInfo::exists(filePath)) {
        if (LogRateLimit::admitKind("movies that cannot be made", lcCapture(), QtWarningMsg))
            qCWarning(lcCapture, "AVFMediaAssetWriter: %s already exists", qUtf8Printable(filePath));
        return false;
    }
    // The base file is number 1, so the first continuation file gets the suffix -02.
    fileCoount = 1;
    currentfileURL = fileURL;
    currentMovieRect = movieRect;
    recordingMode = mode;
    currentCropRect = cropRect;
    recordingFileName_ = filePath;
    currentFilePath_ = filePath;

    qCInfo(lcCapture, " x = %d, y = %d, width = %d, height = %d", cropRect.x(), cropRect.y(),
           cropRect.width(), cropRect.height());
    // The writer is built here with settings derived from the rects just stored; writing begins
    // only with startWriting in startLocked.
    m_assetWriter = makeAssetWriter(currentFilePath_);
    isFileFinished = false;
    // Resetting the pause bookkeeping keeps an earlier recording's paused time out of this one's
    // stamps.
    pause_start_TimeStamp = pause_stop_TimeStamp = pause_offset = InvalidTime;
    videoSampleCount_ = 0;
    audioSampleCount_ = 0;
    return true;
}

platform::MovieSettings AVFMediaAssetWriter::movieSettings() const
{
    platform::MovieSettings settings;
    settings.width = currentMovieRect.width();
    settings.height = currentMovieRect.height();
    // The rate is 0.07 bits per pixel at 60 pixels-per-second frames: 1920x1080 gives 124,416,000
    // pixels/s and a bit rate of 8,709,120.
    const qint64 pixelRate = qint64(settings.width) * settings.height * 60;
    settings.videoBitRate = qint64(double(pixelRate) * 0.07);
    settings.maxKeyFrameInterval = MaxKeyFrameInterval;
    settings.x264Preset = m_x264Preset;
    // A clean aperture shows only the crop rect of the picture: encoding just that part gives the
    // same movie to every player.
    if (recordingMode == 0 && currentCropRect.width() >= 2 && currentCropRect.height() >= 2) {
        settings.sourceCrop = currentCropRect;
        // Only the output size follows the crop; the bit rate above stays derived from the full
        // movie rect.
        settings.width = currentCropRect.width();
        settings.height = currentCropRect.height();
    }
    return settings;
}

// Settings are rebuilt for every file, so a continuation file picks up a preset changed after the
// recording began.
AVFMediaAssetWriter::MovieWriterPtr AVFMediaAssetWriter::makeAssetWriter(const QString &path) const
{
    const platform::MovieSettings settings = movieSettings();
    qCInfo(lcCapture, "width = %d, height = %d", settings.width, settings.height);
    return std::make_shared<MovieFileWriter>(path, settings);
}

bool AVFMediaAssetWriter::start()
{
    QMutexLocker locker(&m_lock);
    return startLocked();
}

// Serves the first start and each continuation file. m_setStartTime makes the next video frame
// open a new session, and m_recording stays false while paused until resume sets it. When there is
// no writer, failLocked ends the recording at once: a null writer is queued as the last file, so
// writingFinished still reports WriterFailedError.
bool AVFMediaAssetWriter::startLocked()
{
    m_setStartTime = true;
    m_startedRecording = true;
    m_recording = !m_paused;
    isFileFinished = false;
    m_lastRateUs = m_clock->nowUs();
    count = 0;
    m_rateSum = 0;
    avFps = 0;
    videoSampleCount_ = 0;
    audioSampleCount_ = 0;
    // The audio start is cleared so the first audio sample of the new file sets it again.
    m_audiostartTime = m_audiolastTimeStamp = InvalidTime;
    if (!m_assetWriter) {
        failLocked(QStringLiteral("the writer was not set up"));
        return false;
    }
    if (!m_assetWriter->startWriting()) {
        failLocked(m_assetWriter->errorString());
        return false;
    }
    return true;
}

void AVFMediaAssetWriter::pause()
{
    QMutexLocker locker(&m_lock);
    if (m_paused)
        return; // a second pause must not lose the time already paused
    m_paused = true;
    m_recording = false;
    // The pause start comes from the writer's clock, the same clock resume reads, so their
    // difference is the paused time.
    pause_start_TimeStamp = m_clock->nowUs();
    videoSampleCount_ = 0;
    audioSampleCount_ = 0;
}

void AVFMediaAssetWriter::resume()
{
    QMutexLocker locker(&m_lock);
    if (!m_paused)
        return;
    m_paused = false;
    pause_stop_TimeStamp = m_clock->nowUs();
    const qint64 paused = pause_stop_TimeStamp - pause_start_TimeStamp;
    // Pauses add up: pauses of 2 s and then 3 s give pause_offset 5,000,000 µs, subtracted from
    // every later stamp.
    pause_offset = pause_offset == InvalidTime ? paused : pause_offset + paused;
    // A resume before start leaves m_recording false; start then sets it, since m_paused is now
    // false.
    m_recording = m_startedRecording;
}

void AVFMediaAssetWriter::stop()
{
    QMutexLocker locker(&m_lock);
    stopLocked(false);
}

void AVFMediaAssetWriter::stopLocked(bool failed)
{
    m_recording = false;
    if (!m_startedRecording) {
        if (!m_assetWriter)
            qCInfo(lcCapture, "m_assetWriter == NULL, file Name is %s", qUtf8Printable(recordingFileName_));
        // Set up but never started: there is no file, and nothing may keep the next recording waiting.
        m_assetWriter.reset();
        // isFileFinished is set here only when no file is still being finished in the background.
        if (m_filesFinishing == 0)
            isFileFinished = true;
        return;
    }
    m_startedRecording = false;
    // Moving the writer out clears m_assetWriter, which is how write calls that dropped the lock
    // during an append notice the stop.
    MovieWriterPtr writer = std::move(m_assetWriter);
    if (writer && isOpen(writer->status())) {
        // The session ends at the clock's current time, not at the last sample's stamp.
        writer->endSession(m_clock->nowUs());
        if (!failed)
            qCInfo(lcCapture, "Finish recording, file Name is %s", qUtf8Printable(recordingFileName_));
    }
    // Even a null or unopened writer goes through the pool, so this last-file task emits
    // writingFinished and sets isFileFinished.
    finishInBackground(writer, true);
}

void AVFMediaAssetWriter::abort()
{
    QMutexLocker locker(&m_lock);
    m_aborted = true;
    m_recording = false;
    // A cancelled writer is skipped by the finishing task's finishWriting; m_aborted makes later
    // write calls return at once.
    if (m_assetWriter)
        m_assetWriter->cancelWriting();
    stopLocked(false);
}

void AVFMediaAssetWriter::finishInBackground(const MovieWriterPtr &writer, bool lastFile)
{
    // The pool's single thread runs queued finishes in submission order; the lambda holds its own
    // shared pointer to the writer.
    ++m_filesFinishing;
    m_finishPool.start([this, writer, lastFile]() {
        bool ok = true;
        if (writer && writer->status() != MovieFileWriter::Cancelled) {
            ok = writer->finishWriting();
            if (!ok)
                if (LogRateLimit::admitKind("movies that could not be completed", lcCapture(), QtWarningMsg))
                    qCWarning(lcCapture, "Error: cannot complete %s: %s", qUtf8Printable(writer->path()),
                              qUtf8Printable(writer->errorString()));
        }
        QString name;
        QString failure;
        qint32 result = 0;
        {
            QMutexLocker locker(&m_lock);
            --m_filesFinishing;
            if (!ok) {
                m_finishFailed = true;
                // The first failure message is kept; later ones are dropped.
                if (m_failureMessage.isEmpty())
                    m_failureMessage = writer->errorString();
            }
            // A finish queued by a split only records failure, so a failure in any file of the
            // split shows in the final result.
            if (!lastFile)
                return;
            name = recordingFileName_;
            result = m_finishFailed ? WriterFailedError : 0;
            // The message is moved out and the flag cleared, so the next recording starts without
            // the old error.
            failure.swap(m_failureMessage);
            m_finishFailed = false;
            isFileFinished = true;
        }
        // The signals are emitted after the lock is released, so a slot may call back into the
        // writer.
        if (result != 0)
            Q_EMIT recordingFailed(result, failure);
        qCInfo(lcCapture, "Send finish recording message, file Name is %s", qUtf8Printable(name));
        Q_EMIT writingFinished(name, result);
    });
}

void AVFMediaAssetWriter::failLocked(const QString &message)
{
    if (LogRateLimit::admitKind("movies that failed", lcCapture(), QtWarningMsg))
        qCWarning(lcCapture, "Error: %s", qUtf8Printable(message));
    // stopLocked(true) differs only in skipping the finish log line.
    m_finishFailed = true;
    if (m_failureMessage.isEmpty())
        m_failureMessage = message;
    stopLocked(true);
}

bool AVFMediaAssetWriter::writeVideoSampleBuffer(const platform::VideoSample &sample)
{
    QMutexLocker locker(&m_lock);
    // This local copy keeps the writer alive while the lock is dropped for encoding.
    const MovieWriterPtr writer = m_assetWriter;
    if (!writer)
        return false;
    const MovieFileWriter::Status status = writer->status();
    // Before start, after abort or while paused, frames are refused without a log line.
    if (status == MovieFileWriter::Unknown || m_aborted || !m_recording)
        return false;
    if (status != MovieFileWriter::Writing) {
        if (LogRateLimit::admitKind("frames for a writer that stopped", lcCapture(), QtWarningMsg))
            qCWarning(lcCapture, "Warning: writer status is %d", int(status));
        if (status == MovieFileWriter::Failed) {
            if (LogRateLimit::admitKind("movies that failed", lcCapture(), QtWarningMsg))
                qCWarning(lcCapture, "Error: %s --------------------Video", qUtf8Printable(writer->errorString()));
            failLocked(writer->errorString());
        }
        return false;
    }
    // A frame arriving while the writer is not ready is dropped, not queued.
    if (!writer->isReadyForMoreMediaData())
        return false;

    // Every frame keeps the time it was captured (on the writer's clock), minus the paused time. A
    // frame stamped when the saving queue gets to it would carry the queue's hold-ups into the movie:
    // frames written in a burst after a slow one would play in a burst.
    const qint64 timeUs = newTimeStamp(sample.presentationTimeUs());
    if (m_setStartTime) {
        // The session starts at the first frame's own time: after a pause the stamps run behind the
        // host clock, and a session started at the clock would cut every frame off.
        setStartTimeFrom(timeUs);
        writer->startSession(timeUs);
        m_setStartTime = false;
    }
    if (m_videostartTime == InvalidTime)
        m_videostartTime = timeUs;
    // Only a later stamp moves the duration; an out-of-order frame is still appended.
    if (timeUs > m_lastTimeStamp) {
        m_lastTimeStamp = timeUs;
        m_videolastTimeStamp = timeUs;
        updateDuration(timeUs);
    }

    // Encoding runs without the lock, so that a stop on the caller's thread never waits for it.
    locker.unlock();
    const bool appended = writer->appendVideo(sample.withPresentationTime(timeUs));
    locker.relock();
    if (writer != m_assetWriter)
        return appended; // stopped meanwhile; the file is being finished
    if (appended) {
        ++videoSampleCount_;
        measureRate();
    } else if (writer->status() == MovieFileWriter::Failed) {
        if (LogRateLimit::admitKind("movies that failed", lcCapture(), QtWarningMsg))
            qCWarning(lcCapture, "Error: %s --------------------Video", qUtf8Printable(writer->errorString()));
        failLocked(writer->errorString());
        return false;
    }
    // Runs after every frame that reached the writer, appended or not, and may split the file
    // right here under the lock.
    checkFileSize();
    return appended;
}

void AVFMediaAssetWriter::writeAudioSampleBuffer(const platform::AudioSample &sample)
{
    QMutexLocker locker(&m_lock);
    const MovieWriterPtr writer = m_assetWriter;
    if (!writer)
        return;
    const MovieFileWriter::Status status = writer->status();
    if (status == MovieFileWriter::Unknown || m_aborted || !m_recording)
        return;
    if (status != MovieFileWriter::Writing) {
        if (LogRateLimit::admitKind("frames for a writer that stopped", lcCapture(), QtWarningMsg))
            qCWarning(lcCapture, "Warning: writer status is %d", int(status));
        if (status == MovieFileWriter::Failed) {
            if (LogRateLimit::admitKind("movies that failed", lcCapture(), QtWarningMsg))
                qCWarning(lcCapture, "Error: %s----------------Audio", qUtf8Printable(writer->errorString()));
            failLocked(writer->errorString());
        }
        return;
    }
    if (m_setStartTime)
        return; // sound never opens a movie: the first frame does
    // The audio start is kept without the pause offset; updateAudioDuration applies the offset
    // when it uses it.
    if (m_audiostartTime == InvalidTime)
        setAudioStartTimeFrom(sample.presentationTimeUs());
    if (!writer->isReadyForMoreMediaData())
        return;
    const qint64 timeUs = newTimeStamp(sample.presentationTimeUs());
    updateAudioDuration(timeUs);

    locker.unlock();
    const bool appended = writer->appendAudio(sample.withPresentationTime(timeUs));
    locker.relock();
    // As for video, a writer replaced during the append gets no counting and no failure handling.
    if (writer != m_assetWriter)
        return;
    if (appended) {
        ++audioSampleCount_;
    } else if (writer->status() == MovieFileWriter::Failed) {
        if (LogRateLimit::admitKind("movies that failed", lcCapture(), QtWarningMsg))
            qCWarning(lcCapture, "Error: %s----------------Audio", qUtf8Printable(writer->errorString()));
        failLocked(writer->errorString());
    }
}

// The size is what the file system reports for currentFilePath_, not a count of bytes appended.
void AVFMediaAssetWriter::checkFileSize()
{
    if (!m_assetWriter)
        return;
    const QFileInfo file(currentFilePath_);
    if (file.exists() && file.size() >= m_splitThresholdBytes) {
        qCInfo(lcCapture, "file size is to Big !!!!!");
        changeFile();
    }
}

// m_startedRecording stays true across the split, so a later stop finishes the new file as the
// last one.
void AVFMediaAssetWriter::changeFile()
{
    m_recording = false;
    MovieWriterPtr writer = std::move(m_assetWriter);
    if (writer && isOpen(writer->status())) {
        writer->endSession(m_clock->nowUs());
        // A writer that is not open is released here without being finished.
        finishInBackground(writer, false);
    }
    changeFileName();
}

void AVFMediaAssetWriter::changeFileName()
{
    // The text before the last 4 characters (".mov") takes the file number; a number whose file
    // already exists is skipped, so that no earlier movie is ever replaced.
    const QByteArray base = recordingFileName_.left(recordingFileName_.size() - 4).toUtf8();
    do {
        ++fileCoount;
        currentFilePath_ = QString::asprintf("%s-%02d.mov", base.constData(), fileCoount);
    } while (QFileInfo::exists(currentFilePath_) && fileCoount < MaxFileNumber);
    m_assetWriter = makeAssetWriter(currentFilePath_);
    // On failure startLocked has already called failLocked and ended the recording, so its result
    // is not needed here.
    startLocked();
}

void AVFMediaAssetWriter::setStartTimeFrom(qint64 timeUs)
{
    m_startTime = m_lastTimeStamp = timeUs;
    m_videostartTime = m_videolastTimeStamp = timeUs;
    m_durationInMs = m_videoDurationInMs = m_audioDurationInMs = 0;
}

void AVFMediaAssetWriter::setAudioStartTimeFrom(qint64 timeUs)
{
    m_audiostartTime = m_audiolastTimeStamp = timeUs;
}

void AVFMediaAssetWriter::updateDuration(qint64 timeUs)
{
    if (m_videostartTime != InvalidTime && timeUs > m_videostartTime)
        m_videoDurationInMs = double(timeUs - m_videostartTime) / 1000.0;
    if (m_startTime != InvalidTime)
        m_durationInMs = double(m_lastTimeStamp - m_startTime) / 1000.0;
}

void AVFMediaAssetWriter::updateAudioDuration(qint64 timeUs)
{
    if (m_audiolastTimeStamp == InvalidTime || timeUs > m_audiolastTimeStamp)
        m_audiolastTimeStamp = timeUs;
    if (m_audiostartTime != InvalidTime)
        m_audioDurationInMs = double(m_audiolastTimeStamp - newTimeStamp(m_audiostartTime)) / 1000.0;
}

qint64 AVFMediaAssetWriter::newTimeStamp(qint64 timeUs) const
{
    // Before any resume the offset is InvalidTime and stamps pass through unchanged.
    return pause_offset == InvalidTime ? timeUs : timeUs - pause_offset;
}

void AVFMediaAssetWriter::measureRate()
{
    // Whole microseconds, so that frames exactly 1/25 s apart measure 25 and not 24.999.
    const qint64 now = m_clock->nowUs();
    const qint64 elapsedUs = now - m_lastRateUs;
    if (elapsedUs > 0) {
        const double rate = 1e6 / double(elapsedUs);
        // Intervals shorter than 1/75 s stay out of the mean but still restart the interval.
        if (rate < 75) {
            ++count;
            // An interval of 40,000 µs gives exactly 25; one of 33,334 µs gives 29.9994, counted
            // as 29.
            m_rateSum += float(std::abs(std::trunc(rate)));
            avFps = m_rateSum / float(count);
        }
    }
    m_lastRateUs = now;
    // The mean of the last 30 intervals is readable right after every 30th frame, and 0 otherwise:
    // the frame source adapts its pace only then.
    if (count == 30) {
        count = 0;
        m_rateSum = 0;
    } else {
        avFps = 0;
    }
}

bool AVFMediaAssetWriter::waitForFinished(int msecs)
{
    // True when every queued finish ended within msecs; -1 waits without limit.
    return m_finishPool.waitForDone(msecs);
}

bool AVFMediaAssetWriter::isFinishWriting() const
{
    return isFileFinished;
}

bool AVFMediaAssetWriter::isRecording() const
{
    return m_recording;
}

float AVFMediaAssetWriter::getRecordingFps() const
{
    return avFps;
}

QString AVFMediaAssetWriter::recordingFileName() const
{
    QMutexLocker locker(&m_lock);
    return recordingFileName_;
}

QString AVFMediaAssetWriter::currentFilePath() const
{
    QMutexLocker locker(&m_lock);
    return currentFilePath_;
}

int AVFMediaAssetWriter::fileCount() const
{
    QMutexLocker locker(&m_lock);
    return fileCoount;
}

qint64 AVFMediaAssetWriter::videoSampleCount() const
{
    return videoSampleCount_;
}

qint64 AVFMediaAssetWriter::audioSampleCount() const
{
    return audioSampleCount_;
}

void AVFMediaAssetWriter::setClock(const platform::MediaClock *clock)
{
    QMutexLocker locker(&m_lock);
    // A null clock restores the monotonic one, so m_clock is never null after this call.
    m_clock = clock ? clock : platform::MediaClock::monotonic();
}

void AVFMediaAssetWriter::setSplitThresholdBytes(qint64 bytes)
{
    QMutexLocker locker(&m_lock);
    // A value below 1 becomes 1, which splits after any frame once the file is non-empty.
    m_splitThresholdBytes = qMax<qint64>(1, bytes);
}

void AVFMediaAssetWriter::setX264Preset(const QString &preset)
{
    QMutexLocker locker(&m_lock);
    m_x264Preset = preset;
}
