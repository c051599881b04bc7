#include "recordingmemory.h"

#include "common/lumidesklog.h"
#include "core/freememory.h"

RecordingMemory::RecordingMemory(const char *kind, std::function<bool()> recording, QObject *parent)
    : QObject(parent)
    , m_kind(kind)
    , m_recording(std::move(recording))
{
}

void RecordingMemory::movieEnded()
{
    // The writer's answer comes once its threads are done with the movie.
    if (m_recording() || m_pending)
        return;
    m_pending = true;
    QMetaObject::invokeMethod(this, [this] {
        m_pending = false;
        giveBack();
    }, Qt::QueuedConnection);
}

void RecordingMemory::giveBack()
{
    if (m_recording())
        return;
    const qint64 returned = platform::FreeMemory::giveBack();
    // The log says what the system got back and what the program holds then.
    _LumideskLog::logPeer("recordings' memory given back", Journix::Debug,
                          QStringLiteral("Recording over: %lld KiB given back to the system, %lld MiB of its own "
                                         "memory resident (%s)."),
                          static_cast<long long>(returned / 1024),
                          static_cast<long long>(platform::FreeMemory::residentAnonymousBytes() >> 20), m_kind);
}
