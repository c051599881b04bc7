/*
 * Runs one stream's upload on its own thread: run() opens the RTMP connection, then waits up to
 * 100 ms at a time for a packet from the queue and passes each to handle(), which keeps the video
 * and audio configurations and writes frames once a header has gone out. Each pass also calls
 * report(), which at most once a second turns the bytes the connection has sent, the frames
 * written and the queue's figures into signals. requestStop() and abortConnection() come from
 * other threads: through m_stopRequested and m_stopAtMs they cut write timeouts down to what is
 * left of StopGraceMs. A loop that ends other than by a stop goes to fail().
 */
#include "publishworker.h"

#include "aacpacket.h"
#include "logratelimit.h"
#include "mediapacketqueue.h"
#include "rtmpconnection.h"
#include "streamregistry.h"

#include <QLoggingCategory>
#include <QMutexLocker>

// The audio fields start from AacPacket's defaults, so a header written before any AudioConfig
// packet still describes audio.
PublishWorker::PublishWorker(const Settings &settings, MediaPacketQueue *queue, QObject *parent)
    : QThread(parent)
    , m_settings(settings)
    , m_queue(queue)
    , m_monitor(settings.levelFps)
    , m_audioConfig(AacPacket::audioSpecificConfig(2, AacPacket::sampleRateIndex(AacPacket::DefaultSampleRate),
                                                   AacPacket::DefaultChannels))
    , m_sampleRate(AacPacket::DefaultSampleRate)
    , m_channels(AacPacket::DefaultChannels)
{
    setObjectName(QStringLiteral("pushwire-network"));
}

// Aborting first ends a connect or write that may be blocked, so wait() does not sit out its
// timeout.
PublishWorker::~PublishWorker()
{
    abortConnection();
    wait();
}

// The stop time is stored before the flag, so a thread that sees m_stopRequested also sees when
// the stop was asked.
void PublishWorker::requestStop()
{
    m_stopAtMs = StreamRegistry::nowMs();
    m_stopRequested = true;
}

// Setting the flag too makes the failures the cut causes count as Stopped rather than Lost; the
// lock keeps run() from clearing m_connection meanwhile.
void PublishWorker::abortConnection()
{
    m_stopRequested = true;
    QMutexLocker locker(&m_connectionMutex);
    if (m_connection)
        m_connection->abort();
}

void PublishWorker::run()
{
    // The connection lives on this thread's stack; m_connection points to it only between the two
    // locked sections, so abortConnection() never reaches it once it is gone.
    RtmpConnection connection;
    {
        QMutexLocker locker(&m_connectionMutex);
        m_connection = &connection;
    }
    // A write the server does not take waits for it: the figures go on meanwhile, and say so.
    connection.setWaiting([this, &connection] { report(connection, false); });
    Outcome outcome = Continue;
    // Starting the report clock before the connect lets waits inside a long connect report once a
    // second.
    m_lastReportMs = StreamRegistry::nowMs();
    if (connection.open(m_settings.url, ConnectTimeoutMs) != RtmpConnection::Ok) {
        // Each start tries anew, and a phone starts streams by the thousand: the first few a minute.
        if (LogRateLimit::admitKind("stream connections that failed", *QLoggingCategory::defaultCategory(),
                                    QtWarningMsg))
            qWarning("pushwire: %s", qPrintable(connection.errorString()));
        // A first start that cannot connect ends here with notification -1; a failed reconnect
        // attempt stays Lost, and fail() may ask for another.
        outcome = m_stopRequested ? Stopped : Lost;
        if (outcome == Lost && !m_settings.reconnectAttempt) {
            m_queue->close();
            StreamRegistry::setStreaming(m_settings.owner, false);
            emit notification(-1);
            outcome = Stopped;
        }
    } else {
        emit connected();
    }
    // Reset after the connect, so the first second's figures do not include connecting.
    m_lastReportMs = StreamRegistry::nowMs();
    while (outcome == Continue) {
        MediaPacket packet;
        const bool got = m_queue->take(&packet, 100);
        if (got)
            outcome = handle(&connection, packet);
        else if (m_stopRequested)
            outcome = Stopped;
        else if (!m_queue->isOpen())
            outcome = Stopped; // closed by the owner without a stop: nothing more will come
        if (outcome == Continue)
            report(connection, false);
    }
    // A stop closes gracefully within what is left of StopGraceMs, at least 1 ms: a stop 1500 ms
    // ago leaves 500 ms. A loss or bad data closes at once.
    if (outcome == Stopped)
        connection.close(true, qMax<qint64>(1, StopGraceMs - (StreamRegistry::nowMs() - m_stopAtMs)));
    else
        connection.close(false, 0);
    {
        QMutexLocker locker(&m_connectionMutex);
        m_connection = nullptr;
    }
    // Nothing goes until the next stream, or the next connection of this one.
    emit status(0, 0);
    // Stopped outcomes, faults and first failed connects among them, skip fail().
    if (outcome != Stopped)
        fail(outcome);
    if (m_monitor.warning())
        emit uploadWarning(false);
}

PublishWorker::Outcome PublishWorker::handle(RtmpConnection *connection, const MediaPacket &packet)
{
    // Once StopGraceMs has passed since the stop request, the rest of the queue is dropped.
    if (m_stopRequested && StreamRegistry::nowMs() - m_stopAtMs > StopGraceMs)
        return Stopped;
    switch (packet.kind) {
    case MediaPacket::VideoConfig:
        // The first configuration goes into the FLV header; a different later one is sent in-band
        // ahead of the next key frame.
        if (m_videoConfig.isEmpty()) {
            m_videoConfig = packet.data;
        } else if (packet.data != m_videoConfig) {
            // FLV has one sequence header per stream; later parameter sets travel in the key frame.
            m_inbandParameterSets = packet.extra;
            m_parameterSetsChanged = true;
        }
        return Continue;
    case MediaPacket::AudioConfig:
        // Audio parameters are taken only until the header is written.
        if (!connection->headerWritten()) {
            m_audioConfig = packet.data;
            m_sampleRate = packet.code;
            m_channels = packet.channels;
        }
        return Continue;
    case MediaPacket::Video:
        return writeVideo(connection, packet);
    case MediaPacket::Audio:
        return writeAudio(connection, packet);
    // A fault is passed on as its code and ends the stream without a reconnect.
    case MediaPacket::Fault:
        emit notification(packet.code);
        StreamRegistry::setStreaming(m_settings.owner, false);
        return Stopped;
    case MediaPacket::None:
        break;
    }
    return Continue;
}

PublishWorker::Outcome PublishWorker::writeVideo(RtmpConnection *connection, const MediaPacket &packet)
{
    if (!connection->headerWritten()) {
        // The stream begins with the sequence header and a key frame; anything earlier cannot be
        // decoded by a viewer.
        if (m_videoConfig.isEmpty() || !packet.keyFrame)
            return Continue;
        // writeHeader adds an audio stream only for a non-empty configuration.
        const int result = connection->writeHeader(m_videoConfig, m_settings.width, m_settings.height,
                                                   m_settings.hasAudio ? m_audioConfig : QByteArray(),
                                                   m_sampleRate, m_channels);
        if (result != RtmpConnection::Ok) {
            if (LogRateLimit::admitKind("stream headers the server refused", *QLoggingCategory::defaultCategory(),
                                        QtWarningMsg))
                qWarning("pushwire: %s", qPrintable(connection->errorString()));
            return outcomeOf(result);
        }
        // Time stamps become relative to the first key frame: one at 5000 ms goes out at 0, and a
        // frame at 5040 ms at 40.
        m_baseMs = packet.timestampMs;
        m_headerAtMs = StreamRegistry::nowMs();
    }
    QByteArray data = packet.data;
    // Changed parameter sets are prepended once, to the first key frame after the change.
    if (packet.keyFrame && m_parameterSetsChanged) {
        data.prepend(m_inbandParameterSets);
        m_parameterSetsChanged = false;
    }
    const int result = connection->writeVideo(data, qMax<qint64>(0, packet.timestampMs - m_baseMs),
                                              packet.keyFrame, writeTimeout());
    if (result != RtmpConnection::Ok)
        return outcomeOf(result);
    // Counted for the next report's frame rate.
    ++m_framesThisSecond;
    return Continue;
}

PublishWorker::Outcome PublishWorker::writeAudio(RtmpConnection *connection, const MediaPacket &packet)
{
    // Audio stamped before the first key frame is dropped, so audio times never go below zero.
    if (!connection->headerWritten() || !connection->hasAudio() || packet.timestampMs < m_baseMs)
        return Continue;
    const int result = connection->writeAudio(packet.data, packet.timestampMs - m_baseMs, writeTimeout());
    if (result != RtmpConnection::Ok)
        return outcomeOf(result);
    return Continue;
}

PublishWorker::Outcome PublishWorker::outcomeOf(int result) const
{
    // Any failure after a stop request is the stop; only BadStreamData becomes BadData, every
    // other result a lost connection.
    if (m_stopRequested)
        return Stopped;
    return result == RtmpConnection::BadStreamData ? BadData : Lost;
}

void PublishWorker::report(const RtmpConnection &connection, bool force)
{
    const qint64 now = StreamRegistry::nowMs();
    // Unforced calls within a second of the last report do nothing, whether from the loop or from
    // the connection's waiting callback.
    if (!force && now - m_lastReportMs < 1000)
        return;
    m_lastReportMs = now;
    // What the server took this second, not what was handed to the connection.
    const qint64 sent = connection.bytesSent();
    // The upload is the growth of bytesSent() since the last report, floored at 0 so it is never
    // negative.
    const UploadMonitor::Report figures = m_monitor.second(qMax<qint64>(0, sent - m_bytesSentBefore),
                                                           m_framesThisSecond, m_queue->takeDropCount(),
                                                           m_queue->backlogMs());
    m_bytesSentBefore = sent;
    m_framesThisSecond = 0;
    emit status(figures.kbps, figures.fps);
    if (figures.warningChanged)
        emit uploadWarning(figures.warning);
    if (figures.fpsChanged)
        emit exportFpsChanged(figures.exportFps);
    // Sent once per worker, HealthyAfterMs after the header; an m_headerAtMs of 0 means no header
    // yet.
    if (!m_healthySent && m_headerAtMs > 0 && now - m_headerAtMs >= HealthyAfterMs) {
        m_healthySent = true;
        emit healthy();
    }
}

void PublishWorker::fail(Outcome outcome)
{
    // Bad data gives notification -2; otherwise a reconnect when allowed, with the owner held for
    // ReconnectHoldMs first, or else notification -3.
    m_queue->close();
    StreamRegistry::setStreaming(m_settings.owner, false);
    if (outcome == BadData) {
        emit notification(-2);
    } else if (m_settings.reconnectAllowed) {
        StreamRegistry::holdUntil(m_settings.owner, StreamRegistry::nowMs() + ReconnectHoldMs);
        emit reconnectNeeded();
    } else {
        emit notification(-3);
    }
}

int PublishWorker::writeTimeout() const
{
    if (!m_stopRequested)
        return WriteTimeoutMs;
    // After a stop request each write gets only what is left of StopGraceMs, at least 1 ms: a stop
    // 1800 ms ago leaves 200 ms.
    return int(qMax<qint64>(1, StopGraceMs - (StreamRegistry::nowMs() - m_stopAtMs)));
}
