#include "h264accessunit.h"
#include "livemediasamples.h"
#include "nginxrtmp.h"
#include "rtmpchunks.h"
#include "rtmpconnection.h"
#include "rtmprelay.h"
#include "sendfault.h"
#include "writerprobe.h"

#include <QtTest>

#include <cerrno>

// One RTMP connection into a local nginx, through a relay that keeps what the publisher sent and can
// stop taking it, as a server starved of the processor does.
class TestPushwireConnection : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void aBrokenWriteIsTheLastThingSent_data();
    void aBrokenWriteIsTheLastThingSent();
    void anEndedStreamSaysNothing();

private:
    NginxRtmp m_server;
    QByteArray m_config;
    QVector<QByteArray> m_frames; // a key frame, then the frames after it
};

namespace {

constexpr int Width = 320;
constexpr int Height = 180;
constexpr int VideoMessage = 9;

// The FLV video tag's body the muxer makes of a frame: frame kind and codec (AVC), an AVC NAL unit
// packet, no composition time, then the frame.
QByteArray videoTagBody(const QByteArray &frame, bool keyFrame)
{
    return QByteArray(keyFrame ? "\x17\x01" : "\x27\x01", 2) + QByteArray(3, '\0') + frame;
}

// What ends a write part way through its message.
enum Break {
    // Its deadline: the server stopped taking the stream.
    Deadline,
    // The connection's layer: a send fails (the network will not take it) while the connection stays.
    FailedSend,
};

QStringList warnings;

void keepWarning(QtMsgType type, const QMessageLogContext &, const QString &message)
{
    if (type != QtDebugMsg && type != QtInfoMsg)
        warnings.append(message);
}

} // namespace

Q_DECLARE_METATYPE(Break)

void TestPushwireConnection::initTestCase()
{
    const QVector<LiveMediaSamples::Sample> video = LiveMediaSamples::video(Width, Height, 10, 0);
    QVERIFY2(video.size() == 11, "libx264 not available");
    H264AccessUnit header;
    QVERIFY(header.parse(video.first().data.constData(), video.first().data.size()));
    m_config = H264AccessUnit::decoderConfiguration(header.sps(), header.pps());
    for (int i = 1; i < video.size(); ++i) {
        H264AccessUnit unit;
        QVERIFY(unit.parse(video.at(i).data.constData(), video.at(i).data.size()));
        m_frames.append(unit.lengthPrefixed());
    }
    QVERIFY2(m_server.start(), qPrintable(m_server.lastError()));
}

// A write its deadline cuts, or one whose send fails on its own, leaves a message part way on the
// connection: whatever followed it there would be read as the rest of that message (the closing
// messages of the stream made a five-byte video message of one, whose first byte no longer named
// H.264). Nothing follows it: the connection ends there.
void TestPushwireConnection::aBrokenWriteIsTheLastThingSent_data()
{
    QTest::addColumn<Break>("broken");
    QTest::newRow("cut by its deadline") << Deadline;
    QTest::newRow("a send failed") << FailedSend;
}

void TestPushwireConnection::aBrokenWriteIsTheLastThingSent()
{
    QFETCH(Break, broken);

    RtmpRelay relay;
    QVERIFY(relay.start(m_server.port()));
    const QString key = QStringLiteral("broken%1").arg(int(broken));
    RtmpConnection connection;
    QCOMPARE(connection.open(relay.url(QStringLiteral("live/") + key), 10000), RtmpConnection::Ok);
    QCOMPARE(connection.writeHeader(m_config, Width, Height, QByteArray(), 0, 0), RtmpConnection::Ok);
    qint64 timeMs = 0;
    for (int i = 0; i < m_frames.size(); ++i, timeMs += 33)
        QCOMPARE(connection.writeVideo(m_frames.at(i), timeMs, i == 0, 10000), RtmpConnection::Ok);

    RtmpConnection::Result result = RtmpConnection::Ok;
    QByteArray lastBody;
    if (broken == Deadline) {
        // The server stops taking the stream: the frames fill the connection until one waits past its
        // deadline and is cut.
        relay.pause();
        const QByteArray &frame = m_frames.last();
        lastBody = videoTagBody(frame, false);
        // The waiting write tells its caller, which reports meanwhile, while it waits.
        int waits = 0;
        connection.setWaiting([&waits] { ++waits; });
        for (int written = 0; result == RtmpConnection::Ok && written < 100000; ++written, timeMs += 33) {
            waits = 0;
            result = connection.writeVideo(frame, timeMs, false, 200);
        }
        connection.setWaiting(nullptr);
        QVERIFY2(waits > 0, "the write that waited for its deadline never said so");
        relay.resume();
    } else {
        // The key frame's message: its chunk header is sent, the send of its bytes fails.
        const QByteArray &frame = m_frames.first();
        lastBody = videoTagBody(frame, true);
        SendFault::arm(relay.port(), 1, ENOBUFS);
        result = connection.writeVideo(frame, timeMs, true, 10000);
        SendFault::disarm();
        QVERIFY(SendFault::struck());
    }
    QCOMPARE(result, RtmpConnection::Failed);
    // As a stop ends the stream: gracefully, with time to spare.
    connection.close(true, 2000);
    QVERIFY(relay.waitForClose(10000));

    QString error;
    const QList<RtmpMessage> messages = RtmpChunks::read(relay.sent(), &error);
    QVERIFY2(error.isEmpty(), qPrintable(error));
    QVERIFY(!messages.isEmpty());
    // The last message is the broken frame's, whole or up to the break, or the frame before it if the
    // break came before the frame's first byte.
    const RtmpMessage &last = messages.last();
    QCOMPARE(last.type, VideoMessage);
    QVERIFY2(lastBody.startsWith(last.payload),
             qPrintable(QStringLiteral("%1 of %2 bytes of the last frame's message are not the frame's")
                            .arg(last.payload.size())
                            .arg(last.length)));
    // The failed send broke the message: what it shows is what follows a broken message.
    if (broken == FailedSend)
        QVERIFY2(!last.isComplete(), qPrintable(QString::number(last.length)));

    // The server records the frames before the break, and they play.
    QVERIFY2(m_server.waitForRecording(key, 15000), qPrintable(m_server.errorLog()));
    const WriterProbe recorded = WriterProbe::run(m_server.recordPath(key));
    QVERIFY2(recorded.ok, qPrintable(recorded.error));
}

// A stream that ends as it should leaves no line on standard error: the muxer does not try to write
// the stream's length back into its beginning, which a connection cannot do.
void TestPushwireConnection::anEndedStreamSaysNothing()
{
    const QString key = QStringLiteral("ended");
    RtmpConnection connection;
    QCOMPARE(connection.open(m_server.url() + QLatin1Char('/') + key, 10000), RtmpConnection::Ok);
    warnings.clear();
    const QtMessageHandler before = qInstallMessageHandler(keepWarning);
    RtmpConnection::Result result = connection.writeHeader(m_config, Width, Height, QByteArray(), 0, 0);
    for (int i = 0; i < m_frames.size() && result == RtmpConnection::Ok; ++i)
        result = connection.writeVideo(m_frames.at(i), i * 33, i == 0, 10000);
    connection.close(true, 2000);
    qInstallMessageHandler(before);
    QCOMPARE(result, RtmpConnection::Ok);
    QCOMPARE(warnings, QStringList());
    QVERIFY2(m_server.waitForRecording(key, 15000), qPrintable(m_server.errorLog()));
}

QTEST_GUILESS_MAIN(TestPushwireConnection)
#include "tst_pushwire_connection.moc"
