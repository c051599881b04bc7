/*
 * Runs one camera or screen input and fans each captured frame out to the preview, JPEG snapshots,
 * BGR export, the live H.264 sink and a movie writer, reporting to the owning session. Frames
 * arrive on the capture thread through direct connections: captureOutputFrame measures the rate,
 * then processFrame applies zoom, mirror and rotation once and hands that one frame to each step
 * in turn. A pacer ticks three rate gates (BGR, H.264, recording), and each step only takes a
 * frame the gate allows. Movie writes, video and audio, go through one serial thread pool so the
 * writer sees them in capture order. Writer, pending paths, sink, handler, sizes and sound input
 * are shared across threads under m_mutex; the owner must be set before starting or errors are
 * dropped.
 */
#include "capture/qorvframesourceimpl.h"

#include "audio/audioinputs.h"
#include "audio/audiosamplecapture.h"
#include "camera/generalcamera.h"
#include "camera/lcgeneralcamera.h"
#include "capture/framepacer.h"
#include "capture/liveexportsink.h"
#include "capture/qorvcapturesession.h"
#include "capturelog.h"
#include "desktop/diskspace.h"
#include "logratelimit.h"
#include "media/jpegencoder.h"
#include "media/mediaclock.h"
#include "screen/screencapture.h"
#include "video/capturedevice.h"
#include "writer/avfmediaassetwriter.h"

#include <QDir>
#include <QFileInfo>
#include <QMutexLocker>
#include <QSaveFile>

namespace {

// Passed to the JPEG encoder for every snapshot file and every JPGFrameReceived buffer.
constexpr double JpegQuality = 1.0;
// Used when the BGR export is switched on with an interval of 0.
constexpr int DefaultBgrRate = 2;
// Used by the H.264 gate when the export or its rate setter gets fps 0; the sink itself still
// receives the 0.
constexpr int DefaultH264Rate = 10;
// The floor the recording pace drops to when the writer refuses a frame.
constexpr float DefaultRecordingRate = 3.0f;
// Measured rates above this are glitches of the measurement, never a camera's rate.
constexpr int MaxPlausibleRate = 90;

// Walks up from a path to the nearest folder that exists, so free space can be read for a movie
// file not yet created: for "/data/new/clip.mov" with "new" missing, "/data/new" is not a folder
// and "/data" is returned.
QString existingFolderOf(const QString &path)
{
    const QFileInfo info(path);
    QString folder = info.isDir() ? info.absoluteFilePath() : info.absolutePath();
    while (!QFileInfo(folder).isDir()) {
        const QString parent = QFileInfo(folder).path();
        // At the root path() returns the folder itself; stopping here ends the loop even when no
        // folder on the way exists.
        if (parent == folder)
            break;
        folder = parent;
    }
    return folder;
}

// Created on first use and empty until setDiskSpaceReader installs one; while empty availableBytes
// asks the platform.
QorvFrameSourceImpl::DiskSpaceReader &diskSpaceReader()
{
    static QorvFrameSourceImpl::DiskSpaceReader reader;
    return reader;
}

// The reader is replaced on one thread while the capture threads ask it.
QBasicMutex diskSpaceReaderMutex;

} // namespace

QorvFrameSourceImpl::QorvFrameSourceImpl(GeneralCamera *camera, SourceType type, QObject *parent)
    : QorvCaptureSource(parent),
      m_camera(camera),
      m_type(type),
      m_pacer(std::make_unique<FramePacer>()),
      m_clock(platform::MediaClock::monotonic())
{
    // The saving queue is serial: the writer sees the frames in the order they were captured.
    m_savingQueue.setMaxThreadCount(1);
    // Keeps the single worker thread alive for the object's life instead of letting it expire
    // between writes.
    m_savingQueue.setExpiryTimeout(-1);
    if (m_camera) {
        connect(m_camera, &GeneralCamera::srouceResolutionChanged, this,
                &QorvFrameSourceImpl::setVideoOutputResolution);
    }
    // Only a screen source gets a screen grabber; a camera source keeps it null.
    if (m_type == Screen)
        m_screen = platform::ScreenCapture::create(this);
    m_audioCapture = new platform::AudioSampleCapture(this);
    // Direct, so sound samples are handled on the audio capture thread and never queue on the GUI
    // thread.
    connect(m_audioCapture, &platform::AudioSampleCapture::sampleCaptured, this,
            &QorvFrameSourceImpl::appendAudioSample, Qt::DirectConnection);
}

// Tasks on the saving queue capture this object, so every one must have run before the members go.
QorvFrameSourceImpl::~QorvFrameSourceImpl()
{
    stopRunning();
    m_savingQueue.waitForDone();
    // The layer is parented to the preview widget, not to this object, so it is deleted here.
    delete m_previewLayer.data();
}

void QorvFrameSourceImpl::setOwnerSession(QorvCaptureSession *session)
{
    // Read atomically from the capture and audio threads whenever a signal or error is sent.
    m_owner = session;
}

void QorvFrameSourceImpl::setPreviewWidget(QWidget *widget)
{
    // A null widget keeps the view set before.
    if (widget)
        m_previewView = widget;
}

// Builds the preview layer on the chosen view once; a second call for the same view does nothing,
// a new view gets a new layer.
void QorvFrameSourceImpl::makePreviewLayer()
{
    if (!m_previewView)
        return;
    if (m_previewLayer && m_previewLayer->parentWidget() == m_previewView)
        return;
    delete m_previewLayer.data();
    m_previewLayer = new PreviewLayer(m_previewView);
    QMutexLocker locker(&m_previewMutex);
    // Published under m_previewMutex because previewStep reads the feed on the capture thread; a
    // feed already copied there stays alive through its shared pointer.
    m_previewFeed = m_previewLayer->feed();
}

qint32 QorvFrameSourceImpl::startRunning()
{
    // A second start while running succeeds without touching the input.
    if (m_running)
        return 0;
    const qint32 result = m_type == Screen ? startScreen() : startCamera();
    if (result != 0)
        return result;
    m_rateMeter.reset();
    // Set only after the input started: frames arriving earlier are dropped by processFrame.
    m_running = true;
    m_pacer->start([this] {
        enableSendRGBFrameSlot();
        enableSendH264FrameSlot();
        enableAddRecordingFrameSlot();
    });
    if (m_screen) {
        // The grabber samples at the pacer's rate but only grabs when some consumer wants a frame.
        m_screen->startSampling(1.0 / FramePacer::DefaultInterval, [this] { return screenFrameWanted(); });
    }
    // Must follow m_running = true, since restartAudioCapture starts nothing while not running.
    restartAudioCapture();
    return 0;
}

qint32 QorvFrameSourceImpl::startScreen()
{
    // The preview layer is made even when no grabber exists.
    makePreviewLayer();
    if (!m_screen) {
        qCWarning(lcCapture, "MACQorvFrameSource error: %s, code: %i", "no screen input", int(InputNotCreated));
        emitError(InputNotCreated);
        return InputNotCreated;
    }
    connect(m_screen, &platform::ScreenCapture::frameCaptured, this, &QorvFrameSourceImpl::captureOutputFrame,
            Qt::DirectConnection);
    return 0;
}

qint32 QorvFrameSourceImpl::startCamera()
{
    // Only an LCGeneralCamera supplies a device; any other camera, or none, fails as
    // InputNotCreated.
    auto *camera = qobject_cast<LCGeneralCamera *>(m_camera);
    m_device = camera ? camera->getAVCaptureDevice() : QSharedPointer<platform::CaptureDevice>();
    if (!m_device) {
        qCWarning(lcCapture, "MACQorvFrameSource error: %s, code: %i", "no capture device", int(InputNotCreated));
        emitError(InputNotCreated);
        return InputNotCreated;
    }

    const QList<platform::CaptureFormat> formats = m_device->formats();
    const int active = m_device->activeFormatIndex();
    // The active index is range-checked before the format is read, since it may be -1.
    if (active >= 0 && active < formats.size())
        qCInfo(lcCapture, "MACQorvFrameSource initSession: dim.width: %d, dim.height: %d",
               formats.at(active).width, formats.at(active).height);
    const QRect rect = captureRect();
    // A capture rect with a side below 1 (the default 0x0 rect) asks the device for an empty size
    // rather than a 0-pixel one.
    m_device->setOutputSize(rect.width() >= 1 && rect.height() >= 1 ? rect.size() : QSize());

    connect(m_device.data(), &platform::CaptureDevice::frameCaptured, this,
            &QorvFrameSourceImpl::captureOutputFrame, Qt::DirectConnection);
    // Stream failures arrive on the capture thread and go straight on as receiveError, StreamLost
    // among them.
    connect(m_device.data(), &platform::CaptureDevice::streamError, this,
            [this](qint32 code) { emitError(code); }, Qt::DirectConnection);
    // Made before streaming starts so the first frame already has a feed.
    makePreviewLayer();

    const qint32 result = m_device->startStreaming();
    if (result == 0)
        return 0;
    qCWarning(lcCapture, "MACQorvFrameSource error: %s, code: %i", "the capture input could not start", int(result));
    // A failed device is dropped entirely, so stopCapture has nothing to stop and the next start
    // opens a fresh one.
    m_device->disconnect(this);
    m_device.clear();
    // Every failed start is told both ways before the call returns: the windows read whichever they
    // look at first.
    emitError(result);
    return result;
}

// Stops consumers before the input: pending snapshots and JPEG requests are forgotten, BGR export
// waits for a delivery in progress, the writer is detached after its queued frames are written,
// then live export goes off. Safe to call when not running, as the destructor does.
void QorvFrameSourceImpl::stopRunning()
{
    {
        QMutexLocker locker(&m_mutex);
        m_pendingPaths.clear();
    }
    m_jpegRequests = 0;
    disableBgrExport();
    setFileOutput(QSharedPointer<AVFMediaAssetWriter>());
    if (m_h264.isOn())
        enableH264Export(false, 0, 0, 0);
    // exchange makes the input stop only once, whichever caller gets here first.
    if (m_running.exchange(false))
        stopCapture();
    qCInfo(lcCapture, " stopRunning finish");
}

void QorvFrameSourceImpl::stopCapture()
{
    // Sound stops first so no new audio task is queued while the queue is drained at the end.
    m_audioCapture->stop();
    m_pacer->stop();
    if (m_screen) {
        m_screen->stopSampling();
        disconnect(m_screen, &platform::ScreenCapture::frameCaptured, this, nullptr);
    }
    if (m_device) {
        m_device->stopStreaming();
        m_device->disconnect(this);
        m_device.clear();
        qCInfo(lcCapture, "sessionStopped");
    }
    m_savingQueue.waitForDone();
}

void QorvFrameSourceImpl::setClock(const platform::MediaClock *clock)
{
    // A null clock restores the monotonic one.
    m_clock = clock ? clock : platform::MediaClock::monotonic();
}

double QorvFrameSourceImpl::nowSeconds() const
{
    // The clock counts microseconds; the gates and rate meter work in seconds.
    return double(m_clock.load()->nowUs()) / 1e6;
}

void QorvFrameSourceImpl::emitError(qint32 code)
{
    // Without an owner the error is dropped.
    if (QorvCaptureSession *owner = m_owner.load())
        Q_EMIT owner->receiveError(code);
}

void QorvFrameSourceImpl::setFileOutput(const QSharedPointer<AVFMediaAssetWriter> &writer)
{
    if (writer) {
        // Reset so that the first short-space check of this recording is logged again.
        m_freeSpaceShort = false; // a new recording says it again
        m_recordingDrops.begin();
        {
            QMutexLocker locker(&m_mutex);
            m_writer = writer;
        }
        // Without a measured rate yet (a recording started right after the start, or the screen,
        // which is only grabbed for its consumers) the recording starts at the pacing rate: starting
        // low would leave the first seconds of the movie nearly still.
        const int measured = m_measuredRate;
        // A camera measured at 25 fps starts the recording gate at 25.0; with no measurement yet
        // it starts at 1/DefaultInterval.
        m_recording.enable(measured > 0 ? double(measured) : 1.0 / FramePacer::DefaultInterval);
        return;
    }
    bool hadWriter = false;
    {
        QMutexLocker locker(&m_mutex);
        // Detaching twice (stopRunning after finishRecording) skips the wait and the drop
        // bookkeeping the second time.
        hadWriter = !m_writer.isNull();
        m_writer.clear();
    }
    m_recording.disable();
    if (!hadWriter)
        return;
    qCInfo(lcCapture, "Stop Recording");
    // Frames already queued belong to the recording: they are written before it is finished.
    m_savingQueue.waitForDone();
    m_recordingDrops.end();
    releaseScreenFrames();
}

void QorvFrameSourceImpl::releaseScreenFrames()
{
    // A consumer has gone: the frames the screen keeps for it would stay otherwise, 8 MB each. Another
    // consumer still on takes new ones.
    if (m_screen)
        m_screen->releaseFrames();
}

QSharedPointer<AVFMediaAssetWriter> QorvFrameSourceImpl::fileOutput() const
{
    QMutexLocker locker(&m_mutex);
    return m_writer;
}

// Paths are served first in, first out by jpegStep; a non-null session also becomes the owner that
// gets the answer.
void QorvFrameSourceImpl::getRGBA32FrameAsync(const QString &path, QorvCaptureSession *session)
{
    {
        QMutexLocker locker(&m_mutex);
        m_pendingPaths.append(path);
    }
    if (session)
        m_owner = session;
}

bool QorvFrameSourceImpl::withdrawPendingPath(const QString &path)
{
    QMutexLocker locker(&m_mutex);
    // Removes the first match only; false once jpegStep has taken the path.
    return m_pendingPaths.removeOne(path);
}

void QorvFrameSourceImpl::requestJPGFrame()
{
    // Each request is served by one later frame through JPGFrameReceived.
    ++m_jpegRequests;
}

void QorvFrameSourceImpl::enableSendRGBFrame(bool on, int interval)
{
    if (on)
        m_bgr.enable(interval == 0 ? DefaultBgrRate : interval);
    else
        disableBgrExport();
}

void QorvFrameSourceImpl::disableBgrExport()
{
    const bool wasOn = m_bgr.isOn();
    m_bgr.disable();
    if (wasOn)
        releaseScreenFrames();
    // A frame routine that saw the export still on may be delivering a frame right now: once this
    // returns the receiver gets no frame any more, so wait for that delivery to end. A receiver
    // switching the export off from inside its own slot already holds the lock.
    QMutexLocker locker(&m_bgrDelivery);
}

void QorvFrameSourceImpl::enableH264Export(bool on, int width, int height, int fps)
{
    LiveExportSink *sink = liveExport();
    // Switching off when already off changes nothing and releases no screen frames.
    if (!on) {
        const bool wasOn = m_h264.isOn();
        m_h264.disable();
        if (sink && wasOn)
            sink->disable();
        if (wasOn)
            releaseScreenFrames();
        return;
    }
    {
        QMutexLocker locker(&m_mutex);
        // Stored before the sink is asked, so the size stays even when enabling fails.
        m_h264Size = QSize(width, height);
    }
    // A sink that cannot start leaves the gate off; the failure is logged, rate-limited, and not
    // reported to the caller.
    if (sink && !sink->enable(width, height, fps)) {
        if (LogRateLimit::admitKind("live exports without an encoder", lcCapture(), QtWarningMsg))
            qCWarning(lcCapture, " compression create fail");
        return;
    }
    m_h264.enable(fps == 0 ? DefaultH264Rate : fps);
}

void QorvFrameSourceImpl::setH264ExportFrameRate(int fps)
{
    m_h264.setRate(fps == 0 ? DefaultH264Rate : fps);
    if (LiveExportSink *sink = liveExport())
        sink->setFrameRate(fps);
}

void QorvFrameSourceImpl::setLiveExport(LiveExportSink *sink)
{
    // Guarded because h264Step and appendAudioSample read the sink on capture threads.
    QMutexLocker locker(&m_mutex);
    m_liveExport = sink;
}

LiveExportSink *QorvFrameSourceImpl::liveExport() const
{
    QMutexLocker locker(&m_mutex);
    return m_liveExport;
}

QSize QorvFrameSourceImpl::h264ExportSize() const
{
    QMutexLocker locker(&m_mutex);
    return m_h264Size;
}

void QorvFrameSourceImpl::setH264FrameHandler(H264FrameHandler handler)
{
    QMutexLocker locker(&m_mutex);
    m_h264Handler = std::move(handler);
}

void QorvFrameSourceImpl::setAudioCaptureInputUUID(const QString &uuid)
{
    qCInfo(lcCapture, "uuuid %s", qUtf8Printable(uuid));
    bool present = false;
    // Only a non-empty UUID of an input present right now is taken; otherwise the previous input
    // stays.
    for (const platform::AudioInputInfo &input : platform::AudioInputs::instance()->inputs())
        present = present || (!uuid.isEmpty() && input.uniqueId == uuid);
    if (!present)
        return;
    qCInfo(lcCapture, " begin initAudioSession");
    {
        QMutexLocker locker(&m_mutex);
        m_audioInputUuid = uuid;
    }
    restartAudioCapture();
}

// Stops whatever sound input runs, then starts the chosen one only while running; a start failure
// is only logged.
void QorvFrameSourceImpl::restartAudioCapture()
{
    m_audioCapture->stop();
    const QString uuid = audioCaptureInputUUID();
    if (!m_running || uuid.isEmpty())
        return;
    if (!m_audioCapture->start(uuid))
        qCWarning(lcCapture, "the sound input %s cannot be captured", qUtf8Printable(uuid));
}

bool QorvFrameSourceImpl::isCapturingAudio() const
{
    return m_audioCapture->isCapturing();
}

void QorvFrameSourceImpl::setAudioCaptureInputName(const QString &name)
{
    // Only an empty name does anything here: it forgets the sound input and stops capturing it.
    if (!name.isEmpty())
        return;
    {
        QMutexLocker locker(&m_mutex);
        m_audioInputUuid.clear();
    }
    m_audioCapture->stop();
    if (m_type == Screen)
        qCInfo(lcCapture, "MACQorvFrameSource::setAudioCaptureInputName is NULL, remvoe audio source from preview session");
    else
        qCInfo(lcCapture, "MACQorvFrameSource::setAudioCaptureInputName is NULL, remvoe audio source from camera session");
}

QString QorvFrameSourceImpl::audioCaptureInputUUID() const
{
    QMutexLocker locker(&m_mutex);
    return m_audioInputUuid;
}

// Runs on the audio thread. Recording samples go through the same serial queue as video frames so
// the writer receives both in capture order.
void QorvFrameSourceImpl::appendAudioSample(const platform::AudioSample &sample)
{
    if (!m_running || !sample.isValid())
        return;
    const QSharedPointer<AVFMediaAssetWriter> writer = fileOutput();
    if (writer && writer->isRecording()) {
        // The task holds its own reference to the writer, so a writer detached meanwhile still
        // lives until the sample is written.
        m_savingQueue.start([writer, sample] { writer->writeAudioSampleBuffer(sample); });
    }
    if (m_h264.isOn()) {
        if (LiveExportSink *sink = liveExport())
            sink->appendAudioSample(sample);
    }
}

int QorvFrameSourceImpl::setDigitalPTZ(const QPointF &start, float ratio, bool)
{
    // Takes effect in previewStep from the next frame on; the call always returns 1.
    m_imageProcessor.setZoomAttributes(ratio, start);
    return 1;
}

int QorvFrameSourceImpl::setFlip(unsigned short degree, bool mirror, bool flip)
{
    m_imageProcessor.setRotationAttributes(mirror, flip, degree);
    return 1;
}

QImage QorvFrameSourceImpl::grabScreenImage()
{
    // A camera source returns a null image.
    return m_screen ? m_screen->grabImage() : QImage();
}

void QorvFrameSourceImpl::setCaptureRect(const QRect &rect)
{
    QMutexLocker locker(&m_mutex);
    m_captureRect = rect;
}

QRect QorvFrameSourceImpl::captureRect() const
{
    QMutexLocker locker(&m_mutex);
    return m_captureRect;
}

QSize QorvFrameSourceImpl::outputSize() const
{
    QMutexLocker locker(&m_mutex);
    return m_outputSize;
}

void QorvFrameSourceImpl::setDiskSpaceReader(DiskSpaceReader reader)
{
    QMutexLocker locker(&diskSpaceReaderMutex);
    // Swapping under the lock lets availableBytes copy the reader while another thread replaces
    // it.
    diskSpaceReader().swap(reader);
}

qint64 QorvFrameSourceImpl::availableBytes(const QString &path)
{
    const QString folder = existingFolderOf(path);
    DiskSpaceReader reader;
    {
        QMutexLocker locker(&diskSpaceReaderMutex);
        reader = diskSpaceReader();
    }
    // The reader is copied under the lock and called outside it, so a slow reader holds no one up.
    return reader ? reader(folder) : platform::DiskSpace::availableBytes(folder);
}

qint64 QorvFrameSourceImpl::getFreeDiskspace(const QString &path)
{
    const qint64 bytes = availableBytes(path);
    // Floors to whole MiB and clamps errors to 0: 15,728,639 bytes gives 14.
    return bytes < 0 ? 0 : bytes >> 20;
}

QString QorvFrameSourceImpl::currentSourceID()
{
    // Empty for a source without a camera, the screen among them.
    return m_camera ? m_camera->getName() : QString();
}

int QorvFrameSourceImpl::getFrameSourceType(SourceType *type)
{
    // A null pointer is ignored; the call always returns 0.
    if (type)
        *type = m_type;
    return 0;
}

void QorvFrameSourceImpl::enableSendRGBFrameSlot()
{
    m_bgr.tickWholeSeconds(nowSeconds());
}

void QorvFrameSourceImpl::enableSendH264FrameSlot()
{
    m_h264.tickWholeSeconds(nowSeconds());
}

// Unlike the BGR and H.264 gates above, the recording gate's pace is fractional, as
// adaptRecordingRate sets it in tenths.
void QorvFrameSourceImpl::enableAddRecordingFrameSlot()
{
    m_recording.tickFraction(nowSeconds());
}

void QorvFrameSourceImpl::setVideoOutputResolution(void *, int32_t width, int32_t height)
{
    qCInfo(lcCapture, "set new width %d, height %d", width, height);
    // Applied only while a device is open; the size is not kept for the next start.
    if (m_device)
        m_device->setOutputSize(QSize(width, height));
}

// Asked by the screen sampler before each grab; the lock-free checks come first, the mutex only
// for pending snapshot paths.
bool QorvFrameSourceImpl::screenFrameWanted() const
{
    if (m_h264.isOn() && m_h264.isWanted())
        return true;
    if (m_recording.isOn() && m_recording.isWanted())
        return true;
    if (m_bgr.isOn() && m_bgr.isWanted())
        return true;
    if (m_jpegRequests > 0)
        return true;
    QMutexLocker locker(&m_mutex);
    return m_running && !m_pendingPaths.isEmpty();
}

void QorvFrameSourceImpl::captureOutputFrame(const platform::VideoSample &sample)
{
    measureFrameRate();
    processFrame(sample);
}

void QorvFrameSourceImpl::measureFrameRate()
{
    // The mean is truncated: 29.97 fps reports 29. No mean yet, or anything above 90, changes
    // nothing and is not reported.
    const float mean = m_rateMeter.addSample(nowSeconds());
    const int rate = int(mean);
    if (mean == 0 || rate > MaxPlausibleRate)
        return;
    m_measuredRate = rate;
    QorvCaptureSession *owner = m_owner.load();
    if (!owner)
        return;
    // The recorded rate is reported only while the recording gate is on; the displayed rate
    // always.
    if (m_recording.isOn())
        Q_EMIT owner->recordedFPSReceived(rate);
    Q_EMIT owner->displayedFPSReceived(rate);
}

void QorvFrameSourceImpl::processFrame(const platform::VideoSample &captured)
{
    if (!m_running || !captured.isValid())
        return;
    {
        QMutexLocker locker(&m_mutex);
        // The size of the frame as captured, before zoom or rotation.
        m_outputSize = QSize(captured.width(), captured.height());
    }
    // Steps run in this order on the capture thread, each with the processed frame.
    const platform::VideoSample sample = previewStep(captured);
    jpegStep(sample);
    bgrStep(sample);
    h264Step(sample);
    recordingStep(sample);
}

platform::VideoSample QorvFrameSourceImpl::previewStep(const platform::VideoSample &sample)
{
    // Zoom, mirror and rotation are what the user chose to see: every consumer gets the processed
    // frame, with the captured frame's time.
    const QImage processed = m_imageProcessor.process(sample.image());
    // A processor that returned the same pixels keeps the captured sample; otherwise a new one
    // carries the captured time.
    const platform::VideoSample result = processed.constBits() == sample.constBits()
                                             ? sample
                                             : platform::VideoSample(processed, sample.presentationTimeUs());
    std::shared_ptr<PreviewLayer::Feed> feed;
    {
        QMutexLocker locker(&m_previewMutex);
        // The feed is copied under the lock and shown outside it, so a new preview layer is never
        // held up by drawing.
        feed = m_previewFeed;
    }
    if (feed)
        feed->showFrame(result.image());
    return result;
}

void QorvFrameSourceImpl::jpegStep(const platform::VideoSample &sample)
{
    bool pathPending = false;
    {
        QMutexLocker locker(&m_mutex);
        pathPending = !m_pendingPaths.isEmpty();
    }
    if (!pathPending && m_jpegRequests <= 0)
        return;
    // One encode at a time: a frame arriving on another thread while one is being encoded serves
    // no request.
    if (m_jpegBusy.exchange(true))
        return;

    QByteArray jpeg;
    if (!platform::JpegEncoder::encode(sample, JpegQuality, &jpeg)) {
        if (LogRateLimit::admitKind("frames not encoded as JPEG", lcCapture(), QtWarningMsg))
            qCWarning(lcCapture, "JPEG encoding of a %dx%d frame failed", sample.width(), sample.height());
        m_jpegBusy = false;
        return;
    }
    QString path;
    {
        // The path is taken only after encoding, so one withdrawn meanwhile is never written and
        // never answered.
        QMutexLocker locker(&m_mutex);
        if (!m_pendingPaths.isEmpty())
            path = m_pendingPaths.takeFirst();
    }
    if (!path.isEmpty())
        writeSnapshot(path, jpeg);
    // The buffer handed out is the encoded frame itself: sized from this frame, whatever size the
    // frames before it had.
    if (m_jpegRequests.fetch_sub(1) > 0) {
        // The buffer is valid only during this call.
        if (QorvCaptureSession *owner = m_owner.load())
            Q_EMIT owner->JPGFrameReceived(jpeg.data(), uint32_t(jpeg.size()), uint16_t(sample.width()),
                                           uint16_t(sample.height()));
    } else {
        // With only a path pending the counter was 0 and fetch_sub took it to -1; this puts it
        // back to 0.
        ++m_jpegRequests;
    }
    m_jpegBusy = false;
}

void QorvFrameSourceImpl::writeSnapshot(const QString &path, const QByteArray &jpeg)
{
    QorvCaptureSession *owner = m_owner.load();
    // QSaveFile writes elsewhere and replaces path only on commit, so a failed write leaves no
    // partial snapshot at path.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(jpeg) != jpeg.size() || !file.commit()) {
        // No snapshot file: the caller must not be told one was written.
        if (LogRateLimit::admitKind("snapshots not written", lcCapture(), QtWarningMsg))
            qCWarning(lcCapture, "cannot write the snapshot %s: %s", qUtf8Printable(path),
                      qUtf8Printable(file.errorString()));
        if (owner)
            Q_EMIT owner->finishedWritingFrame(path, QorvCaptureSession::SnapshotNotWritten);
        return;
    }
    if (owner) {
        // Success is answered before JPGFileReceived is sent.
        Q_EMIT owner->finishedWritingFrame(path, 0);
        Q_EMIT owner->JPGFileReceived(path);
    }
}

void QorvFrameSourceImpl::bgrStep(const platform::VideoSample &sample)
{
    if (!m_bgr.isOn())
        return;
    // Held from the check to the end of the delivery, so that switching the export off waits for it.
    QMutexLocker locker(&m_bgrDelivery);
    // Checked again under the lock because the export may have been switched off between the first
    // check and the lock; take spends one slot of the gate.
    if (!m_bgr.isOn() || !m_bgr.take())
        return;
    QorvCaptureSession *owner = m_owner.load();
    if (!owner)
        return;
    const QImage &image = sample.image();
    // The processed frame's own pixels, valid only during the call.
    Q_EMIT owner->BGRFrameReceived(const_cast<uchar *>(image.constBits()), uint32_t(image.sizeInBytes()),
                                   uint16_t(image.width()), uint16_t(image.height()));
}

void QorvFrameSourceImpl::h264Step(const platform::VideoSample &sample)
{
    if (!m_h264.isOn())
        return;
    H264FrameHandler handler;
    LiveExportSink *sink = nullptr;
    {
        QMutexLocker locker(&m_mutex);
        // Copied under the lock, so the handler and sink are used outside it.
        handler = m_h264Handler;
        sink = m_liveExport;
    }
    // A full encoder skips the frame before take, so the gate slot is kept for a later frame.
    if ((sink && sink->framesInEncoder() >= MaxFramesInEncoder) || !m_h264.take())
        return;
    ++m_h264Frames;
    if (sink)
        sink->submitFrame(sample);
    if (handler)
        handler(sample);
}

void QorvFrameSourceImpl::recordingStep(const platform::VideoSample &sample)
{
    const QSharedPointer<AVFMediaAssetWriter> writer = fileOutput();
    // A paused recording takes no frames; the raised flag waits for the first frame after resume.
    if (!writer || !writer->isRecording() || !m_recording.take())
        return;
    // A backlog of queued writes drops the frame instead of queueing more.
    if (m_pendingRecordingFrames >= MaxPendingRecordingFrames) {
        m_recordingDrops.drop();
    } else {
        ++m_pendingRecordingFrames;
        // Captures this; the destructor and setFileOutput wait for the queue before either goes.
        m_savingQueue.start([this, writer, sample] {
            const bool appended = writer->writeVideoSampleBuffer(sample);
            // A frame refused because the recording was paused meanwhile says nothing about the pace
            // the writer can take: only a refusal while recording slows the pace down.
            if (appended || writer->isRecording())
                adaptRecordingRate(appended, writer->getRecordingFps());
            --m_pendingRecordingFrames;
        });
    }
    // Free space is checked for every frame the gate took, dropped ones included.
    checkFreeSpace(writer->currentFilePath());
}

// After an appended frame the pace moves a third of the way up to the writer's rate, or creeps up
// by 0.1 when the writer is not faster: pace 3 and writer 15 give 7, writer 2 gives 3.1. A refusal
// resets the pace to the writer's rate but no lower than 3: writer 20 gives 20, writer 1 gives 3.
void QorvFrameSourceImpl::adaptRecordingRate(bool appended, float writerRate)
{
    double rate = m_recording.rate();
    if (appended) {
        if (writerRate > rate)
            rate += (writerRate - rate) / 3;
        else
            rate += 0.1;
        if (rate == 0)
            rate = DefaultRecordingRate;
    } else {
        rate = qMax(double(writerRate), double(DefaultRecordingRate));
    }
    m_recording.setRate(rate);
}

void QorvFrameSourceImpl::checkFreeSpace(const QString &recordingPath)
{
    const qint64 bytes = availableBytes(recordingPath);
    // More than MinimumFreeBytes counts as enough; exactly that much is short.
    const bool enough = bytes > MinimumFreeBytes;
    // Every recorded frame tells the owner while the space is short; the log says it once when the
    // space runs short and once when there is enough again, not 30 times a second.
    const bool wasShort = m_freeSpaceShort.exchange(!enough);
    const int freeMiB = int(qMax<qint64>(bytes, 0) >> 20);
    if (enough) {
        if (wasShort)
            qCInfo(lcCapture, "HD Free Space is enough again, free size is %d M", freeMiB);
        return;
    }
    if (!wasShort)
        qCWarning(lcCapture, "HD Free Space is not enough , free size is %d M!!!!!", freeMiB);
    // Sent for every recorded frame while space is short; the recording is not stopped here.
    emitError(DiskFull);
}
