/*
 * Runs ScreenCapture's sampling loop: each tick grabs or rests according to the wanted callback,
 * then returns the next due time.
 */
#include "screen/screensampler.h"

#include "media/mediaclock.h"

namespace platform {

// The period is at least 1000 µs, so rates above 1000 fps run at 1000; for example, 30 fps gives
// 33333 µs.
ScreenSampler::ScreenSampler(ScreenCapture *owner, double framesPerSecond, ScreenCapture::FrameWanted wanted)
    : m_owner(owner), m_periodUs(qMax<qint64>(1000, qint64(1000000.0 / framesPerSecond))), m_wanted(std::move(wanted))
    , m_loop(QStringLiteral("screen sampling"))
{
}

ScreenSampler::~ScreenSampler()
{
    stop();
}

void ScreenSampler::start()
{
    m_loop.start([this](qint64 dueUs) { return tick(dueUs); });
}

void ScreenSampler::stop()
{
    m_loop.stop();
}

qint64 ScreenSampler::tick(qint64 dueUs)
{
    if (!m_wanted || m_wanted())
        m_owner->sampleOnce();
    else
        m_owner->rest();
    qint64 next = dueUs + m_periodUs;
    const qint64 now = MediaClock::monotonicNowUs();
    // For example, with a period of 33333, due 0 and now 100000, next is 33333, 66667 behind;
    // 66667 % 33333 = 1, giving 133332, which stays on the original grid.
    if (next < now) // ticks missed during a long grab are dropped, not made up
        next = now + m_periodUs - (now - next) % m_periodUs;
    return next;
}

} // namespace platform
