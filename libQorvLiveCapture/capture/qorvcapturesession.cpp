/*
 * Ties frame sources, audio sources, a streaming publisher and a movie writer into one capture
 * session. The first entry of each source list is the one most calls act on: its implementation
 * receives the preview widget, the audio input, the capture rect, the live-export switch and the
 * current writer. A recording runs through an AVFMediaAssetWriter given to the frame source as its
 * file output. Stopping a recording only detaches and stops the writer; its end arrives later as a
 * queued writingFinished, which onWriterFinished turns into recordingDidEnd. A writer still
 * completing when a new recording starts is parked in a list, so its end is still reported.
 */
#include "capture/qorvcapturesession.h"

#include "audio/qorvaudiodevicesource.h"
#include "audio/qorvaudiosource.h"
#include "capture/qorvframesource.h"
#include "capture/qorvframesourceimpl.h"
#include "capturelog.h"
#include "logratelimit.h"
#include "media/jpegencoder.h"
#include "qorvrtmpintf.h"
#include "video/capturedevice.h"
#include "video/videodevices.h"
#include "writer/avfmediaassetwriter.h"

#include <QSaveFile>
#include <QUrl>

#include <algorithm>

namespace {

// Frame rate kept when the publisher's getFpsLevel leaves it unchanged.
constexpr int DefaultFpsLevel = 25;
// Interval used when enableBGRFrameExport is given 0.
constexpr unsigned DefaultBgrInterval = 2;

// Maps the publisher's resolution level to the export size. Level 2 gives 640x480. Any level
// outside 0 to 3, including the -1 left when the publisher sets none, gives an invalid -1 by -1
// size.
QSize exportSize(int level)
{
    switch (level) {
    case 0:
        return QSize(1920, 1080);
    case 1:
        return QSize(1280, 720);
    case 2:
        return QSize(640, 480);
    case 3:
        return QSize(640, 360);
    default:
        return QSize(-1, -1);
    }
}

void registerSignalTypes()
{
    // The signals use the fixed-width names; queued connections and spies need them known.
    qRegisterMetaType<int8_t>("int8_t");
    qRegisterMetaType<uint16_t>("uint16_t");
    qRegisterMetaType<uint32_t>("uint32_t");
    qRegisterMetaType<int32_t>("int32_t");
}

} // namespace

QorvCaptureSession::QorvCaptureSession(QObject *parent)
    : QObject(parent)
{
    // Runs on every construction; registering a type that is already known again does no harm.
    registerSignalTypes();
}

QorvCaptureSession::~QorvCaptureSession()
{
    // Cleared first: the encoded-frame handlers check this pointer, so from here on they forward
    // nothing.
    m_publisher = nullptr;
    // The queued end notice of this writer is not delivered, because its connection's context is
    // this session and goes with it.
    if (m_writerActive)
        stopWriter();
    m_finishingWriters.clear(); // each waits for its movie to be complete
    // Sources outlive the session: none may report to it any more.
    for (QorvFrameSource *source : qAsConst(m_frameSources)) {
        // Only a source still owned by this session is released; a source owned by another session
        // keeps its owner.
        if (QorvFrameSourceImpl *impl = source->getSourceImpl()) {
            if (impl->ownerSession() == this)
                impl->setOwnerSession(nullptr);
        }
    }
    m_writer.clear();
}

QorvFrameSource *QorvCaptureSession::frameSource() const
{
    // An empty list gives null, and every caller here checks for that.
    return m_frameSources.isEmpty() ? nullptr : m_frameSources.first();
}

QorvFrameSourceImpl *QorvCaptureSession::sourceImpl() const
{
    QorvFrameSource *source = frameSource();
    return source ? source->getSourceImpl() : nullptr;
}

QorvCaptureSource::SourceType QorvCaptureSession::frameSourceType() const
{
    // Reads as Camera when there is no frame source, or when the source leaves the type unset.
    QorvCaptureSource::SourceType type = QorvCaptureSource::Camera;
    if (QorvFrameSource *source = frameSource())
        source->getFrameSourceType(&type);
    return type;
}

int QorvCaptureSession::addSource(QorvCaptureSource *source)
{
    // Every outcome returns 0, including a null source.
    if (!source)
        return 0;
    QorvCaptureSource::SourceType type = QorvCaptureSource::Camera;
    source->getFrameSourceType(&type);
    // An audio source is only listed, and its device ID goes to the current main frame source. A
    // frame source added later takes the first audio source's ID when it is added.
    if (type == QorvCaptureSource::Audio) {
        if (QorvFrameSourceImpl *impl = sourceImpl())
            impl->setAudioCaptureInputUUID(source->currentUuid());
        m_audioSources.append(source);
        return 0;
    }
    // A non-audio source that is not a QorvFrameSource is refused with a warning.
    auto *frameSource = qobject_cast<QorvFrameSource *>(source);
    if (!frameSource) {
        qCWarning(lcCapture, "addSource: a picture source must be a frame source");
        return 0;
    }
    m_frameSources.append(frameSource);
    if (QorvFrameSourceImpl *impl = frameSource->getSourceImpl()) {
        // From now on the source reports to this session; removeSource and the destructor undo
        // this.
        impl->setOwnerSession(this);
        if (!m_audioSources.isEmpty())
            impl->setAudioCaptureInputUUID(m_audioSources.first()->currentUuid());
    }
    return 0;
}

int QorvCaptureSession::removeSource(QorvCaptureSource *source)
{
    if (!source)
        return 0;
    QorvCaptureSource::SourceType type = QorvCaptureSource::Camera;
    source->getFrameSourceType(&type);
    // Clears the main frame source's input name with an empty string and drops every entry of this
    // audio source.
    if (type == QorvCaptureSource::Audio) {
        if (QorvFrameSourceImpl *impl = sourceImpl())
            impl->setAudioCaptureInputName(QString());
        m_audioSources.removeAll(source);
        return 0;
    }
    QorvFrameSource *removed = nullptr;
    auto *frameSource = qobject_cast<QorvFrameSource *>(source);
    // The listed object itself is preferred; otherwise the first listed source with the same
    // camera UUID is removed in its place.
    if (frameSource && m_frameSources.contains(frameSource)) {
        removed = frameSource;
    } else if (frameSource) {
        // Another object for the same camera stands for the listed one.
        const uint64_t uuid = frameSource->getCameraUUID();
        for (QorvFrameSource *listed : qAsConst(m_frameSources)) {
            if (listed->getCameraUUID() == uuid) {
                removed = listed;
                break;
            }
        }
    }
    if (!removed)
        return 0;
    // Only one entry goes, even if the source was added twice.
    m_frameSources.removeOne(removed);
    if (QorvFrameSourceImpl *impl = removed->getSourceImpl()) {
        if (impl->ownerSession() == this)
            impl->setOwnerSession(nullptr);
    }
    return 0;
}

int QorvCaptureSession::setPreviewWidget(QWidget *widget)
{
    QorvFrameSourceImpl *impl = sourceImpl();
    // Without a frame source the widget is not even stored.
    if (!frameSource())
        return 0;
    m_previewWidget = widget;
    const QorvCaptureSource::SourceType type = frameSourceType();
    // Only screen and camera sources get the widget; for other types it is kept only in the
    // session.
    if (impl && (type == QorvCaptureSource::Screen || type == QorvCaptureSource::Camera))
        impl->setPreviewWidget(widget);
    return 0;
}

void QorvCaptureSession::addRTMPObj(QorvRtmpIntf *publisher)
{
    m_publisher = publisher;
}

qint32 QorvCaptureSession::startRunning()
{
    // A second start does nothing.
    if (m_running)
        return 0;
    // Marked running even when there is no implementation, so a later stopRunning still runs its
    // steps.
    m_running = true;
    QorvFrameSourceImpl *impl = sourceImpl();
    if (!impl)
        return 0;
    const qint32 result = impl->startRunning();
    // Only a camera's start result reaches the caller; other source types report 0.
    return frameSourceType() == QorvCaptureSource::Camera ? result : 0;
}

void QorvCaptureSession::stopRunning()
{
    if (!m_running)
        return;
    // Shuts down live export, then the recording, then the audio stream, and stops the frame
    // source that feeds them last.
    if (m_live) {
        qCInfo(lcCapture, "stop live stream !");
        enableH264Export(false);
    }
    if (m_writerActive)
        finishRecording();
    m_running = false;
    if (QorvAudioDeviceSource *device = audioDeviceSource()) {
        device->stopAudioStream();
        disconnect(device, &QorvAudioDeviceSource::audioStreamBack, this, &QorvCaptureSession::audioStreamBack);
    }
    if (QorvFrameSourceImpl *impl = sourceImpl())
        impl->stopRunning();
}

int QorvCaptureSession::enableH264Export(bool on)
{
    // Asking for the current state does nothing, so repeated calls neither restart nor re-stop the
    // publisher.
    if (on == m_live) {
        qCInfo(lcCapture, "h264Export status not change!! Do nothing!!");
        return 0;
    }
    // The flag changes before the publisher check: with no publisher, turning export on is
    // recorded but nothing starts.
    m_live = on;
    QorvFrameSourceImpl *impl = sourceImpl();
    if (on) {
        if (!m_publisher)
            return 0;
        // If getFpsLevel leaves fps untouched, 25 stays. A level left at -1 becomes a -1 by -1
        // size.
        int fps = DefaultFpsLevel;
        m_publisher->getFpsLevel(&fps);
        qCInfo(lcCapture, "fps level %d", fps);
        int level = -1;
        m_publisher->getResolutionLevel(&level);
        const QSize size = exportSize(level);
        m_publisher->startPublish();
        if (impl)
            impl->enableH264Export(true, size.width(), size.height(), fps);
        // Each enable adds this connection and each disable removes it; the state check above
        // keeps them paired.
        connect(m_publisher, &QorvRtmpIntf::streamFpsChanged, this, &QorvCaptureSession::streamFpsChanged);
        return 0;
    }
    // Disconnected before the encoder stops, so a later rate change no longer reaches the frame
    // source.
    if (m_publisher)
        disconnect(m_publisher, &QorvRtmpIntf::streamFpsChanged, this, &QorvCaptureSession::streamFpsChanged);
    if (impl)
        impl->enableH264Export(false, 1027, 768, 1);
    if (m_publisher)
        m_publisher->stopPublish();
    return 0;
}

int QorvCaptureSession::enableAudioVolumeLevelExport(bool on)
{
    // The setting is stored even when there is no audio device.
    m_audioLevelExport = on;
    QorvAudioDeviceSource *device = audioDeviceSource();
    if (!device)
        return 0;
    if (on) {
        // UniqueConnection stops two enables in a row from delivering each level report twice.
        connect(device, &QorvAudioDeviceSource::audioLevelReport, this, &QorvCaptureSession::audioLevelReported,
                Qt::UniqueConnection);
        device->startAudioReport();
    } else {
        disconnect(device, &QorvAudioDeviceSource::audioLevelReport, this, &QorvCaptureSession::audioLevelReported);
        device->stopAudioReport();
    }
    return 0;
}

QorvAudioDeviceSource *QorvCaptureSession::audioDeviceSource() const
{
    // Only the first audio source counts, and only if it is a QorvAudioSource; any other kind
    // gives null.
    auto *audio = m_audioSources.isEmpty() ? nullptr : qobject_cast<QorvAudioSource *>(m_audioSources.first());
    return audio ? audio->deviceSource() : nullptr;
}

int QorvCaptureSession::enableBGRFrameExport(bool on, unsigned interval)
{
    if (QorvFrameSourceImpl *impl = sourceImpl())
        impl->enableSendRGBFrame(on, int(interval == 0 ? DefaultBgrInterval : interval));
    return 0;
}

int QorvCaptureSession::getJPGFileAsync(QString path)
{
    QorvFrameSourceImpl *impl = sourceImpl();
    if (!impl)
        return 0;
    // A desktop source that is not running is grabbed and written here at once. Every other case
    // asks the frame source for a frame asynchronously, with this session as the receiver.
    if (frameSourceType() == QorvCaptureSource::Screen && !m_running)
        grabScreenSnapshot(path);
    else
        impl->getRGBA32FrameAsync(path, this);
    return 0;
}

bool QorvCaptureSession::withdrawJPGFile(const QString &path)
{
    QorvFrameSourceImpl *impl = sourceImpl();
    // False when there is no frame source implementation or when it does not withdraw that path.
    return impl && impl->withdrawPendingPath(path);
}

void QorvCaptureSession::grabScreenSnapshot(const QString &path)
{
    // Answered whatever comes of it: the caller waits for the answer.
    const QImage screen = sourceImpl()->grabScreenImage();
    QByteArray jpeg;
    // Encodes at quality 1.0. A null grab and a failed encode both end here. The rate limiter
    // keeps repeated failures from flooding the log.
    if (screen.isNull() || !platform::JpegEncoder::encode(screen, 1.0, &jpeg)) {
        if (LogRateLimit::admitKind("desktop snapshots without a picture of the screen", lcCapture(), QtWarningMsg))
            qCWarning(lcCapture, "Get Screen image error");
        Q_EMIT finishedWritingFrame(path, SnapshotNotWritten);
        return;
    }
    // QSaveFile replaces the target only on commit, so a failed write leaves no partial JPEG at
    // the path.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(jpeg) != jpeg.size() || !file.commit()) {
        if (LogRateLimit::admitKind("snapshots not written", lcCapture(), QtWarningMsg))
            qCWarning(lcCapture, "cannot write the snapshot %s: %s", qUtf8Printable(path),
                      qUtf8Printable(file.errorString()));
        Q_EMIT finishedWritingFrame(path, SnapshotNotWritten);
        return;
    }
    // Success carries result 0, and only success also emits JPGFileReceived.
    Q_EMIT finishedWritingFrame(path, 0);
    Q_EMIT JPGFileReceived(path);
}

int QorvCaptureSession::getJPGFrameAsync()
{
    if (QorvFrameSourceImpl *impl = sourceImpl())
        impl->requestJPGFrame();
    return 0;
}

int QorvCaptureSession::setFrameSourceRect(QorvFrameSource *source, QRect rect, int, bool)
{
    // With exactly one frame source, the rect goes to it whatever source is passed, null included.
    // With more than one, only a listed source with an implementation takes it. The trailing int
    // and bool are ignored.
    if (m_frameSources.size() == 1) {
        if (QorvFrameSourceImpl *impl = m_frameSources.first()->getSourceImpl())
            impl->setCaptureRect(rect);
    } else if (source && m_frameSources.contains(source) && source->getSourceImpl()) {
        source->getSourceImpl()->setCaptureRect(rect);
    }
    return 0;
}

void QorvCaptureSession::setWriterSetupHook(std::function<void(AVFMediaAssetWriter &)> hook)
{
    // Runs on each new writer before its setup, for every later recording.
    m_writerSetupHook = std::move(hook);
}

qint32 QorvCaptureSession::startRecording(QString path, QRect movieRect, CaptureSessionRecordingMode mode,
                                          QRect cropRect)
{
    const qint64 freeMiB = QorvFrameSourceImpl::getFreeDiskspace(path);
    // A free amount exactly equal to MinimumFreeMiB is already refused.
    if (freeMiB <= MinimumFreeMiB) {
        if (LogRateLimit::admitKind("recordings refused for want of disk space", lcCapture(), QtWarningMsg))
            qCWarning(lcCapture, "HD Free Space is not enough , free size is %lld M!!!!!",
                      static_cast<long long>(freeMiB));
        return DiskFull;
    }
    qCInfo(lcCapture, " Start Recording");
    // A call during an active recording only stops it and returns PreviousRecordingFinishing; the
    // caller must call again to start the new recording.
    if (m_writerActive) {
        stopWriter();
        return PreviousRecordingFinishing;
    }
    if (m_writer) {
        if (QorvFrameSourceImpl *impl = sourceImpl())
            impl->setFileOutput(QSharedPointer<AVFMediaAssetWriter>());
        // A writer whose end was already reported is simply dropped.
        if (m_writerEndReported) {
            qCInfo(lcCapture, " Start Recording -- [writer isFinishWriting]");
        } else {
            // The previous movie is still being completed in the background (or its end is still on
            // its way to this thread); it no longer takes frames, so the new recording need not wait
            // for it. Its end is still reported.
            qCInfo(lcCapture, " Start Recording -- the previous movie is still being completed");
            m_finishingWriters.append(m_writer);
        }
        m_writer.clear();
    }

    // Tells the writer's setup whether the movie comes from a desktop source.
    const bool desktop = frameSource() && frameSourceType() == QorvCaptureSource::Screen;
    QSharedPointer<AVFMediaAssetWriter> writer = QSharedPointer<AVFMediaAssetWriter>::create();
    if (m_writerSetupHook)
        m_writerSetupHook(*writer);
    if (!writer->setupWithFileURL(QUrl::fromLocalFile(path), movieRect, int(mode), cropRect, path, desktop))
        return WriterNotCreated;
    if (!writer->start())
        return WriterNotCreated; // the writer has finished by itself: nothing is left waiting

    AVFMediaAssetWriter *raw = writer.data();
    // The raw pointer lets onWriterFinished tell the current writer from parked ones. The queued
    // connection delivers the end on this session's thread.
    connect(raw, &AVFMediaAssetWriter::writingFinished, this,
            [this, raw](const QString &name, qint32 result) { onWriterFinished(raw, name, result); },
            Qt::QueuedConnection);
    // Active while the writer takes frames; the end stays unreported until its writingFinished
    // arrives.
    m_writer = writer;
    m_writerActive = true;
    m_writerEndReported = false;
    if (QorvFrameSourceImpl *impl = sourceImpl())
        impl->setFileOutput(writer);
    return Success;
}

void QorvCaptureSession::stopWriter()
{
    // Set first, so onWriterFinished can tell a requested stop from the writer ending by itself.
    m_writerActive = false;
    // Detaching returns once the frames already queued are written: they belong to this movie.
    if (QorvFrameSourceImpl *impl = sourceImpl())
        impl->setFileOutput(QSharedPointer<AVFMediaAssetWriter>());
    // The end is reported later through writingFinished; until then the movie counts in
    // moviesBeingCompleted.
    if (m_writer)
        m_writer->stop();
}

void QorvCaptureSession::onWriterFinished(AVFMediaAssetWriter *writer, const QString &path, qint32 result)
{
    if (writer == m_writer.data()) {
        // A second end notice from the same writer is ignored.
        if (m_writerEndReported)
            return;
        m_writerEndReported = true;
        if (m_writerActive) {
            // The writer ended the recording by itself (a failure): the frame source stops feeding it.
            m_writerActive = false;
            if (QorvFrameSourceImpl *impl = sourceImpl())
                impl->setFileOutput(QSharedPointer<AVFMediaAssetWriter>());
        }
    } else {
        // A parked writer leaves the list on its end notice. A writer found in neither place, such
        // as one dropped after its end was reported, is ignored.
        const auto finishing = std::find_if(m_finishingWriters.begin(), m_finishingWriters.end(),
                                            [writer](const QSharedPointer<AVFMediaAssetWriter> &w) { return w.data() == writer; });
        if (finishing == m_finishingWriters.end())
            return;
        m_finishingWriters.erase(finishing);
    }
    // A nonzero result is reported twice: as receiveError and again in recordingDidEnd.
    if (result != 0)
        Q_EMIT receiveError(result);
    qCInfo(lcCapture, "Send finish recording message, file Name is %s", qUtf8Printable(path));
    Q_EMIT recordingDidEnd(path, result);
}

int QorvCaptureSession::moviesBeingCompleted() const
{
    // One parked writer plus a current writer that is stopped but not yet reported gives 2. An
    // active current writer is not counted.
    const bool current = m_writer && !m_writerActive && !m_writerEndReported;
    return int(m_finishingWriters.size()) + (current ? 1 : 0);
}

int QorvCaptureSession::pauseRecording(bool pause)
{
    qCInfo(lcCapture, "Pause Recording");
    // Acts on the current writer even after it has stopped.
    if (m_writer) {
        if (pause)
            m_writer->pause();
        else
            m_writer->resume();
    }
    return 0;
}

void QorvCaptureSession::finishRecording()
{
    // Only an active recording is stopped; a writer already stopped is left to finish.
    if (!m_writer || !m_writerActive) {
        qCInfo(lcCapture, " not in Recording status, finishRecording(void) do nothing ");
        return;
    }
    qCInfo(lcCapture, "Finish Recording");
    stopWriter();
}

int QorvCaptureSession::setDigitalPTZ(QPointF start, float ratio, bool unused)
{
    QorvFrameSourceImpl *impl = sourceImpl();
    // Returns 0 when there is no frame source implementation.
    return impl ? impl->setDigitalPTZ(start, ratio, unused) : 0;
}

int QorvCaptureSession::setFlip(unsigned short degree, bool mirror, bool flip)
{
    QorvFrameSourceImpl *impl = sourceImpl();
    return impl ? impl->setFlip(degree, mirror, flip) : 0;
}

QSharedPointer<platform::CaptureDevice> QorvCaptureSession::getDeviceInputByName(QString name)
{
    platform::VideoDevices *devices = platform::VideoDevices::instance();
    // Logs every device name while scanning and opens the first exact name match; no match gives a
    // null pointer.
    for (const platform::VideoDeviceInfo &device : devices->devices()) {
        qCInfo(lcCapture, "Device: %s", qUtf8Printable(device.name));
        if (device.name == name)
            return devices->captureDevice(device.uniqueId);
    }
    return QSharedPointer<platform::CaptureDevice>();
}

QSharedPointer<platform::CaptureDevice> QorvCaptureSession::getDeviceInputByUUID(QString uuid)
{
    platform::VideoDevices *devices = platform::VideoDevices::instance();
    for (const platform::VideoDeviceInfo &device : devices->devices()) {
        // Matches on the unique ID and logs only the device found.
        if (device.uniqueId == uuid) {
            qCInfo(lcCapture, "Current input Device: %s", qUtf8Printable(device.name));
            return devices->captureDevice(device.uniqueId);
        }
    }
    return QSharedPointer<platform::CaptureDevice>();
}

void QorvCaptureSession::audioLevelReported(int8_t level)
{
    Q_EMIT audioLevelReport(level);
}

void QorvCaptureSession::audioStreamBack(const char *, qint64, qint64)
{
}

void QorvCaptureSession::onReceiveEncodedExportVideoFrame(char *data, int len, qint64 time)
{
    // m_publisher is read once, so the check and the send use the same pointer. Nothing is sent
    // unless live export is on.
    QorvRtmpIntf *publisher = m_publisher;
    if (m_live && data && publisher)
        publisher->sendVideoFrame(data, len, time, 0);
}

void QorvCaptureSession::onReceiveEncodedExportAudioFrame(char *data, int len, qint64 time)
{
    QorvRtmpIntf *publisher = m_publisher;
    if (m_live && data && publisher)
        publisher->sendAudioFrame(data, len, time, 0);
}

void QorvCaptureSession::streamFpsChanged(int fps)
{
    // Rate changes arrive only while live export is on, and they go to the main frame source.
    if (QorvFrameSourceImpl *impl = sourceImpl())
        impl->setH264ExportFrameRate(fps);
}
