/*
 * Chooses the simulated or the X11 capture, runs every grab under one mutex, and keeps three
 * reusable frames for the sampling thread. A ScreenSampler thread calls sampleOnce or rest on each
 * tick. sampleOnce grabs into the first frame that no emitted sample still shares. releaseFrames
 * only sets a flag while sampling is running. The frames are then dropped later, by rest on the
 * sampling thread or by stopSampling after that thread has ended.
 */
#include "screen/screencapture.h"

#include "media/mediaclock.h"
#include "screen/screenbackend.h"
#include "screen/screensampler.h"
#include "screen/simulated/simulatedscreencapture.h"
#include "screen/x11/x11screencapture.h"

#include <QMutex>
#include <QMutexLocker>

#include <algorithm>
#include <iterator>

namespace platform {

// Frames handed out by the sampling thread; a frame is grabbed into again only once no sample of it
// lives, so that a steady 30 fps stream allocates nothing.
struct ScreenCapture::Buffers
{
    QMutex grabMutex;
    QImage frames[3];
};

ScreenCapture *ScreenCapture::create(QObject *parent)
{
    if (ScreenBackend::isSimulated())
        return new SimulatedScreenCapture(parent);
    return new X11ScreenCapture(parent);
}

ScreenCapture::ScreenCapture(QObject *parent) : QObject(parent), m_buffers(std::make_unique<Buffers>()) {}

ScreenCapture::~ScreenCapture()
{
    // Backends stop sampling in their own destructors, before their members go; this is the last net.
    stopSampling();
}

bool ScreenCapture::grabLocked(QImage &frame)
{
    QMutexLocker locker(&m_buffers->grabMutex);
    return grabInto(frame);
}

QImage ScreenCapture::grabImage()
{
    QImage image;
    return grabLocked(image) ? image : QImage();
}

VideoSample ScreenCapture::grabFrame()
{
    // The time is read before the grab, so the stamp marks when reading of the screen began.
    const qint64 time = MediaClock::monotonicNowUs();
    const QImage image = grabImage();
    return image.isNull() ? VideoSample() : VideoSample(image, time);
}

bool ScreenCapture::startSampling(double framesPerSecond, FrameWanted wanted)
{
    // Written as a negation so that a NaN rate is refused along with zero and negative rates.
    if (m_sampler || !(framesPerSecond > 0))
        return false;
    m_sampledFrames = 0;
    m_sampler = std::make_unique<ScreenSampler>(this, framesPerSecond, std::move(wanted));
    m_sampler->start();
    return true;
}

void ScreenCapture::stopSampling()
{
    if (!m_sampler)
        return;
    m_sampler->stop();
    m_sampler.reset();
    // A release asked for during sampling and not yet handled by rest is done here, now that no
    // grab can run.
    if (m_releaseAsked.exchange(false))
        dropFrames();
}

bool ScreenCapture::isSampling() const
{
    return m_sampler != nullptr;
}

void ScreenCapture::releaseFrames()
{
    // While sampling, the drop is left to the sampling thread's next unwanted tick, where no grab
    // is under way and no slot is being chosen.
    if (m_sampler) {
        m_releaseAsked = true;
        return;
    }
    m_releaseAsked = false;
    dropFrames();
}

int ScreenCapture::keptFrames() const
{
    QMutexLocker locker(&m_buffers->grabMutex);
    return int(std::count_if(std::begin(m_buffers->frames), std::end(m_buffers->frames),
                             [](const QImage &frame) { return !frame.isNull(); }));
}

void ScreenCapture::rest()
{
    if (m_releaseAsked.exchange(false))
        dropFrames();
}

void ScreenCapture::dropFrames()
{
    QMutexLocker locker(&m_buffers->grabMutex);
    for (QImage &frame : m_buffers->frames)
        frame = QImage();
}

void ScreenCapture::sampleOnce()
{
    QImage *slot = nullptr;
    for (QImage &frame : m_buffers->frames) {
        // A detached frame shares its data with no other QImage, so no emitted sample still holds
        // it and its pixels may be overwritten. A null frame was never grabbed into or has been
        // dropped.
        if (frame.isNull() || frame.isDetached()) {
            slot = &frame;
            break;
        }
    }
    QImage spare;
    // When all three frames are still held by consumers, this frame is grabbed into a one-off
    // image instead.
    QImage &target = slot ? *slot : spare;
    const qint64 time = MediaClock::monotonicNowUs();
    if (!grabLocked(target)) {
        emit grabFailed();
        return;
    }
    ++m_sampledFrames;
    // The sample shares the frame's data, so the frame stays busy until every consumer has let the
    // sample go.
    emit frameCaptured(VideoSample(target, time));
}

} // namespace platform
