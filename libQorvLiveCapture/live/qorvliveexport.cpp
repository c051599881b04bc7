/*
 * Encodes captured video to H.264 and sound to AAC while a live export is on, and passes each
 * encoded piece to the capture session that owns the attached frame source. Video is encoded on a
 * one-thread pool, so frames leave in the order they were submitted. Sound is cut into chunks and
 * encoded on the caller's thread under the audio mutex. enable opens a fresh video encoder and
 * marks the parameter-set header as pending, so the header goes out just before the first key
 * frame. disable waits for the queue and finishes the encoder; if a stream was on, it also drops
 * the chunker's leftovers and the sound encoder. Both outputs are copied under their own mutex
 * before each call, so they can be replaced while encoding runs.
 */
#include "live/qorvliveexport.h"

#include "capture/qorvcapturesession.h"
#include "capture/qorvframesourceimpl.h"
#include "capturelog.h"
#include "encoding/aacliveencoder.h"
#include "encoding/h264liveencoder.h"
#include "logratelimit.h"

#include <QMutexLocker>

QorvLiveExport::QorvLiveExport(QorvFrameSourceImpl *source)
{
    // One thread: frames are encoded in the order they were captured.
    m_encoderQueue.setMaxThreadCount(1);
    // A negative expiry keeps the single worker thread alive while idle, so the pool does not
    // start a new thread for each frame.
    m_encoderQueue.setExpiryTimeout(-1);
    if (source)
        attach(source);
}

QorvLiveExport::~QorvLiveExport()
{
    // Detaches first, so the source no longer refers to this export while the queue is drained and
    // the encoder released.
    if (m_source)
        m_source->setLiveExport(nullptr);
    disable();
}

// Passing null only detaches and leaves the current outputs in place. Attaching the same source
// again skips the detach and installs fresh outputs.
void QorvLiveExport::attach(QorvFrameSourceImpl *source)
{
    if (m_source && m_source != source)
        m_source->setLiveExport(nullptr);
    m_source = source;
    if (!source)
        return;
    source->setLiveExport(this);
    // The owner session is looked up at each delivery, not once here. Pieces encoded while the
    // source has no session are dropped.
    auto sessionOf = [source]() { return source->ownerSession(); };
    setVideoOutput([sessionOf](char *data, int len, qint64 timeMs) {
        if (QorvCaptureSession *session = sessionOf())
            session->onReceiveEncodedExportVideoFrame(data, len, timeMs);
    });
    setAudioOutput([sessionOf](char *data, int len, qint64 timeMs) {
        if (QorvCaptureSession *session = sessionOf())
            session->onReceiveEncodedExportAudioFrame(data, len, timeMs);
    });
}

void QorvLiveExport::setVideoOutput(Output output)
{
    QMutexLocker locker(&m_outputMutex);
    m_videoOutput = std::move(output);
}

void QorvLiveExport::setAudioOutput(Output output)
{
    QMutexLocker locker(&m_outputMutex);
    m_audioOutput = std::move(output);
}

// Calling this on a running export restarts it. Returns false, with the export off, when the
// encoder cannot open at this size and rate; that warning is rate-limited by kind.
bool QorvLiveExport::enable(int width, int height, int fps)
{
    if (m_on)
        disable();
    {
        QMutexLocker locker(&m_audioMutex);
        m_chunker.reset();
    }
    m_framesInEncoder = 0;
    // -1 means no frame-rate change is waiting.
    m_pendingRate = -1;
    auto encoder = std::make_unique<platform::H264LiveEncoder>();
    if (!encoder->open({width, height, fps})) {
        if (LogRateLimit::admitKind("live exports without an encoder", lcCapture(), QtWarningMsg))
            qCWarning(lcCapture, " compression create fail: %s", qUtf8Printable(encoder->errorString()));
        return false;
    }
    qCInfo(lcCapture, "live H.264 %d x %d, level %d, %lld bit/s, key frame every %d frames", width, height,
           encoder->level(), encoder->bitRate(), encoder->currentKeyFrameInterval());
    // No queued task may read m_encoder while the pointer is being replaced.
    m_encoderQueue.waitForDone();
    m_encoder = std::move(encoder);
    m_headerPending = true;
    // Set last, after the encoder and the header flag are in place, so submitFrame only queues
    // frames once there is an encoder to take them.
    m_on = true;
    return true;
}

void QorvLiveExport::disable()
{
    m_headerPending = false;
    // exchange clears the flag and reports whether it was set. The sound state is therefore reset
    // once per stream, even when disable runs again from enable or the destructor.
    const bool wasOn = m_on.exchange(false);
    // Frames already queued still go through the encoder and out, then the encoder is released.
    m_encoderQueue.waitForDone();
    if (m_encoder) {
        QVector<platform::H264LiveEncoder::EncodedFrame> rest;
        // Frames returned by finish are discarded, not sent.
        m_encoder->finish(&rest);
        m_encoder.reset();
        qCInfo(lcCapture, "release H264 codec finish!!!!!!!!!!!!!!!!!!!!!!!");
        qCInfo(lcCapture, "set H264 codec compressSession NULL!!!!!!!!!!!!!!!!!!!!!!!");
    }
    m_framesInEncoder = 0;
    if (wasOn) {
        QMutexLocker locker(&m_audioMutex);
        m_chunker.reset();
        // Drained as it closes: the next stream's sound does not begin with the end of this one's.
        m_aac.reset();
    }
}

void QorvLiveExport::setFrameRate(int fps)
{
    // Applied on the encoder queue before the next frame: the encoder belongs to that thread.
    m_pendingRate = fps;
}

// A frame is dropped rather than queued when the export is off, the sample is invalid, or
// MaxFramesInEncoder frames are already waiting or encoding. This keeps the backlog at that count
// when frames arrive faster than they are encoded.
void QorvLiveExport::submitFrame(const platform::VideoSample &sample)
{
    if (!m_on || !sample.isValid() || m_framesInEncoder >= MaxFramesInEncoder)
        return;
    ++m_framesInEncoder;
    // The sample is captured by value, so it lives until its task runs. The counter falls only
    // after the encode.
    m_encoderQueue.start([this, sample] {
        encodeFrame(sample);
        --m_framesInEncoder;
    });
}

void QorvLiveExport::waitForEncoder()
{
    m_encoderQueue.waitForDone();
}

int QorvLiveExport::encoderLevel() const
{
    return m_encoder ? m_encoder->level() : 0;
}

void QorvLiveExport::encodeFrame(const platform::VideoSample &sample)
{
    // Checked again on the encoder thread, because the export may be turned off between queueing
    // and running.
    if (!m_on || !m_encoder)
        return;
    // Takes a pending rate at most once. After setFrameRate(30), the next frame applies 30; the
    // frame after it reads -1 and leaves the rate alone.
    const int rate = m_pendingRate.exchange(-1);
    if (rate >= 0)
        m_encoder->setFrameRate(rate);
    QVector<platform::H264LiveEncoder::EncodedFrame> frames;
    if (!m_encoder->encode(sample, &frames)
        && LogRateLimit::admitKind("frames the live encoder refused", lcCapture(), QtWarningMsg))
        qCWarning(lcCapture, "statud =%s", qUtf8Printable(m_encoder->errorString()));
    for (const platform::H264LiveEncoder::EncodedFrame &frame : qAsConst(frames)) {
        // Decode time in microseconds becomes milliseconds, truncated: 33366 us gives 33.
        const qint64 timeMs = frame.decodeTimeUs / 1000;
        // && evaluates the exchange only for key frames. The header therefore goes out once per
        // stream, just before the first key frame and stamped with its time.
        if (frame.keyFrame && m_headerPending.exchange(false)) {
            const QByteArray header = m_encoder->parameterSetHeader();
            qCInfo(lcCapture, "Send SPS PPS header success len =%d", int(header.size()));
            sendVideo(header, timeMs);
        }
        if (frame.keyFrame)
            qCDebug(lcCapture, "Send Key Frame success data len =%d", int(frame.data.size()));
        sendVideo(frame.data, timeMs);
    }
}

void QorvLiveExport::sendVideo(const QByteArray &data, qint64 timeMs)
{
    // Copied under the mutex and called outside it, so a slow consumer does not block
    // setVideoOutput. An empty Output sends nothing.
    Output output;
    {
        QMutexLocker locker(&m_outputMutex);
        output = m_videoOutput;
    }
    if (output)
        output(const_cast<char *>(data.constData()), int(data.size()), timeMs);
}

void QorvLiveExport::sendAudio(const QByteArray &data, qint64 timeMs)
{
    Output output;
    {
        QMutexLocker locker(&m_outputMutex);
        output = m_audioOutput;
    }
    if (output)
        output(const_cast<char *>(data.constData()), int(data.size()), timeMs);
}

int QorvLiveExport::audioCarryOverBytes() const
{
    QMutexLocker locker(&m_audioMutex);
    // PCM bytes the chunker holds until they fill a whole chunk.
    return m_chunker.carryOverBytes();
}

void QorvLiveExport::appendAudioSample(const platform::AudioSample &sample)
{
    // Runs on the caller's thread, not on the encoder queue.
    if (!m_on || !sample.isValid())
        return;
    QVector<platform::AacLiveEncoder::Packet> packets;
    {
        QMutexLocker locker(&m_audioMutex);
        if (!m_aac) {
            // Made with the first sound of the export, kept until the export ends.
            auto aac = std::make_unique<platform::AacLiveEncoder>();
            // On failure this sample is dropped and m_aac stays empty, so the next sample tries to
            // open the encoder again.
            if (!aac->open()) {
                if (LogRateLimit::admitKind("live exports without a sound encoder", lcCapture(), QtWarningMsg))
                    qCWarning(lcCapture, "AudioConverterNewSpecific failed: %s", qUtf8Printable(aac->errorString()));
                return;
            }
            m_aac = std::move(aac);
        }
        const QVector<AacChunker::Chunk> chunks =
            m_chunker.append(sample.pcm(), sample.presentationTimeUs() / 1000);
        for (const AacChunker::Chunk &chunk : chunks) {
            if (!m_aac->encode(chunk.pcm.constData(), chunk.timeMs, &packets)
                && LogRateLimit::admitKind("sound the live encoder refused", lcCapture(), QtWarningMsg))
                qCWarning(lcCapture, " audio convert error %s", qUtf8Printable(m_aac->errorString()));
        }
    }
    // Sent after the audio mutex is released, so a slow consumer does not hold up disable or the
    // next sample.
    for (const platform::AacLiveEncoder::Packet &packet : qAsConst(packets))
        sendAudio(packet.data, packet.timeMs);
}
