/*
 * Checks the live H.264 and AAC encoders against a decoder and against their own stated settings:
 * levels, parameter-set header, key-frame placement, bit rate after rate changes, refused sizes,
 * Annex B to length-prefixed conversion and AAC packet timing. Most tests open an encoder, feed it
 * synthetic frames from WriterSamples or the helpers below, and inspect what comes out. The last
 * test installs a message handler for its duration that collects FFmpeg warnings while the helpers
 * drive the encoders through everyday sequences, then requires that nothing was collected.
 */
#include "audiolivedecoder.h"
#include "writersamples.h"

#include "encoding/aacliveencoder.h"
#include "encoding/h264bitstream.h"
#include "encoding/h264liveencoder.h"

#include <QtTest>

using platform::H264Bitstream;
using platform::H264LiveEncoder;

class TestLiveH264Encoder : public QObject
{
    Q_OBJECT

private slots:
    void streamIsValidAtEveryLevel_data();
    void streamIsValidAtEveryLevel();
    void headerComesFromTheEncodersOwnParameterSets();
    void keyFramesFollowTheIntervalRules_data();
    void keyFramesFollowTheIntervalRules();
    void rateChangeSetsBitRateAndInterval();
    void refusesSizesThatAreNoPicture_data();
    void refusesSizesThatAreNoPicture();
    void annexBConversion_data();
    void annexBConversion();
    void aacGivesOnePacketPerFrame();
    void encodersInUseSayNothing_data();
    void encodersInUseSayNothing();
};

namespace {

// One frame's duration at 30 frames a second, in microseconds; used as the spacing of presentation
// times.
constexpr qint64 FrameUs = 33333;

// FFmpeg's warnings and errors, which its log bridge hands on as messages of its category.
QMutex ffmpegSaidMutex;
// Filled by keepFfmpegWarnings under ffmpegSaidMutex, since FFmpeg may log from its own threads.
QStringList ffmpegSaid;
QtMessageHandler handlerBelow = nullptr;

// Every message still reaches the handler that was installed before, so test output is unchanged;
// only warnings and critical messages of the FFmpeg category are also kept.
void keepFfmpegWarnings(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    if (qstrcmp(context.category, "lumidesk.ffmpeg") == 0 && (type == QtWarningMsg || type == QtCriticalMsg)) {
        QMutexLocker locker(&ffmpegSaidMutex);
        ffmpegSaid << message;
    }
    handlerBelow(type, context, message);
}

// The first three values drive the H.264 encoder and the rest the AAC encoder;
// encodersInUseSayNothing splits them with use <= RateLoweredTwice, so this order must hold.
enum EncoderUse { RateLowered, RateRaised, RateLoweredTwice, AacFinished, AacClosed, AacDropped };

// A 320x240 frame whose red channel steps with i, so consecutive frames differ; times start at 1 s
// and advance by FrameUs.
platform::VideoSample grey(int i)
{
    QImage image(320, 240, QImage::Format_ARGB32);
    image.fill(QColor(i % 256, 128, 64));
    return platform::VideoSample(image, 1000000 + i * FrameUs);
}

void encodeVideo(H264LiveEncoder *encoder, int first, int count)
{
    QVector<H264LiveEncoder::EncodedFrame> out;
    for (int i = first; i < first + count; ++i)
        encoder->encode(grey(i), &out);
}

// Five frames at the opening rate of 30, then five at the first new rate, then five at the last.
// For RateLowered this is 30, 30, 10; for RateRaised 30, 10, 30; RateLoweredTwice sets 20 and then
// 10 with no frame between them, then finishes to flush the rest.
void useVideoEncoder(EncoderUse use)
{
    H264LiveEncoder encoder;
    QVERIFY(encoder.open({320, 240, 30}));
    encodeVideo(&encoder, 0, 5);
    // The rate's bit rate (2.5 Mbit/s at 30 frames a second) lies above the size's first one.
    encoder.setFrameRate(use == RateRaised ? 10 : 30);
    encodeVideo(&encoder, 5, 5);
    if (use == RateLoweredTwice)
        encoder.setFrameRate(20);
    encoder.setFrameRate(use == RateRaised ? 30 : 10);
    encodeVideo(&encoder, 10, 5);
    QVector<H264LiveEncoder::EncodedFrame> rest;
    QVERIFY(encoder.finish(&rest));
}

// Ten 1024-sample blocks of a tone, timed 23 ms apart, then finish, close or neither. AacDropped
// destroys the encoder with neither.
void useAacEncoder(EncoderUse use)
{
    auto aac = std::make_unique<platform::AacLiveEncoder>();
    QVERIFY(aac->open());
    const platform::AudioSample tone = WriterSamples::tone(1024 * 10, 0, 0);
    QVector<platform::AacLiveEncoder::Packet> packets;
    for (int i = 0; i < 10; ++i)
        QVERIFY(aac->encode(tone.pcm().constData() + i * platform::AacLiveEncoder::FrameBytes, i * 23, &packets));
    if (use == AacFinished)
        QVERIFY(aac->finish(&packets));
    else if (use == AacClosed)
        aac->close();
    // Destroys the encoder here, while the capturing handler is still installed, so any warning
    // from teardown is collected.
    aac.reset();
}

} // namespace

void TestLiveH264Encoder::streamIsValidAtEveryLevel_data()
{
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("height");
    QTest::addColumn<int>("fps");
    QTest::addColumn<int>("level");
    QTest::addColumn<double>("frameRate");

    // The resolution levels of the publisher; the level must hold the picture size at 30 frames/s.
    QTest::newRow("1080p30") << 1920 << 1080 << 30 << 40 << 30.0;
    QTest::newRow("720p30") << 1280 << 720 << 30 << 31 << 30.0;
    QTest::newRow("480p15") << 640 << 480 << 15 << 30 << 15.0;
    // A rate of 0 opens at the default rate, which the decoder reads back as 10 frames a second.
    QTest::newRow("360p, no rate") << 640 << 360 << 0 << 30 << 10.0;
}

void TestLiveH264Encoder::streamIsValidAtEveryLevel()
{
    QFETCH(int, width);
    QFETCH(int, height);
    QFETCH(int, fps);
    QFETCH(int, level);
    QFETCH(double, frameRate);

    H264LiveEncoder encoder;
    QVERIFY2(encoder.open({width, height, fps}), qPrintable(encoder.errorString()));
    QCOMPARE(encoder.level(), level);

    LiveStreamDecoder decoder;
    QVERIFY2(decoder.feedHeader(encoder.parameterSetHeader()), decoder.error().constData());
    QVector<H264LiveEncoder::EncodedFrame> frames;
    const int count = 6;
    // Frames of another size than the stream are scaled to it.
    for (int i = 0; i < count; ++i)
        QVERIFY(encoder.encode(WriterSamples::frame(1024, 768, i, 5000000 + i * FrameUs), &frames));
    // No look-ahead: every frame is out as soon as it went in.
    QCOMPARE(frames.size(), count);
    // The first frame out must be a key frame, or the decoder has nothing to start from.
    QVERIFY(frames.first().keyFrame);
    for (int i = 0; i < frames.size(); ++i) {
        QVERIFY2(decoder.feedFrame(frames.at(i).data), decoder.error().constData());
        QCOMPARE(frames.at(i).presentationTimeUs, 5000000 + i * FrameUs);
        QCOMPARE(frames.at(i).decodeTimeUs, frames.at(i).presentationTimeUs); // no reordering
    }
    decoder.finish();
    QCOMPARE(decoder.decodedFrames(), count);
    QCOMPARE(decoder.width(), width);
    QCOMPARE(decoder.height(), height);
    // Only the low byte holds profile_idc; the higher bits carry constraint flags that are masked
    // off here.
    QCOMPARE(decoder.profile() & 0xff, 66); // Baseline (constrained, as libx264 makes it)
    QCOMPARE(decoder.level(), level);
    QCOMPARE(decoder.frameRate(), frameRate);
}

void TestLiveH264Encoder::headerComesFromTheEncodersOwnParameterSets()
{
    H264LiveEncoder encoder;
    QVERIFY(encoder.open({1920, 1080, 30}));
    const QByteArray sps = encoder.sps();
    const QByteArray pps = encoder.pps();
    QCOMPARE(H264Bitstream::nalType(sps), int(H264Bitstream::NalSps));
    QCOMPARE(H264Bitstream::nalType(pps), int(H264Bitstream::NalPps));
    // Byte 0 is the NAL header, so profile_idc is byte 1 and level_idc byte 3, with the constraint
    // flags between them.
    QCOMPARE(uchar(sps.at(1)), uchar(66));                 // profile_idc: Baseline, as encoded
    QCOMPARE(uchar(sps.at(3)), uchar(encoder.level()));    // level_idc

    const QByteArray header = encoder.parameterSetHeader();
    const QByteArray startCode("\x00\x00\x01", 3);
    // Three 3-byte start codes: before the SPS, before the PPS, and one trailing after the PPS.
    QCOMPARE(header.size(), sps.size() + pps.size() + 9);
    QCOMPARE(header, startCode + sps + startCode + pps + startCode);

    // Frames carry no parameter sets of their own: they travel in the header only.
    QVector<H264LiveEncoder::EncodedFrame> frames;
    QVERIFY(encoder.encode(WriterSamples::frame(1920, 1080, 0, 0), &frames));
    QCOMPARE(frames.size(), 1);
    const QList<QByteArray> units = H264Bitstream::splitAnnexB(LiveStreamDecoder::toAnnexB(frames.first().data));
    QVERIFY(!units.isEmpty());
    for (const QByteArray &unit : units) {
        QVERIFY(H264Bitstream::nalType(unit) != H264Bitstream::NalSps);
        QVERIFY(H264Bitstream::nalType(unit) != H264Bitstream::NalPps);
    }
}

void TestLiveH264Encoder::keyFramesFollowTheIntervalRules_data()
{
    QTest::addColumn<int>("fps");
    QTest::addColumn<qint64>("frameUs");
    QTest::addColumn<int>("frames");
    QTest::addColumn<QList<int>>("keyFrames");

    // Rate x 10 frames.
    QTest::newRow("fps 2: every 20th frame") << 2 << qint64(FrameUs) << 45 << QList<int>{0, 20, 40};
    // A rate of 0 is the default rate, never intra-only.
    QTest::newRow("fps 0: 100 frames") << 0 << qint64(FrameUs) << 101 << QList<int>{0, 100};
    // Sparse frames (a still screen): the 10-second limit comes first.
    QTest::newRow("fps 30, 3 s apart") << 30 << qint64(3000000) << 9 << QList<int>{0, 4, 8};
}

void TestLiveH264Encoder::keyFramesFollowTheIntervalRules()
{
    QFETCH(int, fps);
    QFETCH(qint64, frameUs);
    QFETCH(int, frames);
    QFETCH(QList<int>, keyFrames);

    H264LiveEncoder encoder;
    QVERIFY(encoder.open({320, 240, fps}));
    // The interval must already be set at open, before any frame, so the first frame is a key
    // frame.
    QVERIFY(encoder.currentKeyFrameInterval() > 0);
    QVector<H264LiveEncoder::EncodedFrame> out;
    for (int i = 0; i < frames; ++i)
        QVERIFY(encoder.encode(WriterSamples::frame(320, 240, i, i * frameUs), &out));
    QCOMPARE(out.size(), frames);
    QList<int> seen;
    for (int i = 0; i < out.size(); ++i) {
        if (out.at(i).keyFrame)
            seen.append(i);
    }
    QCOMPARE(seen, keyFrames);
}

void TestLiveH264Encoder::rateChangeSetsBitRateAndInterval()
{
    H264LiveEncoder encoder;
    QVERIFY(encoder.open({1280, 720, 30}));
    // The size's rate at 30 frames a second is 1280 x 720 x 96 x 0.07, about 6.19 Mbit/s, and the
    // key-frame interval is 30 x 10 = 300.
    QCOMPARE(encoder.bitRate(), qint64(1280 * 720 * 96 * 0.07));
    QCOMPARE(encoder.currentKeyFrameInterval(), 300);
    encoder.setFrameRate(0);
    // Rate 0 is taken as 10 frames a second: 10 x 2500000 / 30, about 833 kbit/s, and an interval
    // of 100 frames.
    QCOMPARE(encoder.bitRate(), qint64(10 * 2500000 / 30));
    QCOMPARE(encoder.currentKeyFrameInterval(), 100);

    // The new rate reaches libx264 while it encodes: noise, which takes every bit it is given,
    // comes out at a fraction of the size after the rate drops from 6.2 Mbit/s to 0.4 Mbit/s.
    encoder.setFrameRate(30);
    // Noise seeded per frame index with an opaque alpha, so each frame differs and cannot be
    // predicted from the last; this keeps the encoder spending its whole budget.
    auto noise = [](int i) {
        QImage image(1280, 720, QImage::Format_ARGB32);
        auto *pixels = reinterpret_cast<quint32 *>(image.bits());
        quint32 state = quint32(i) * 2654435761u + 1;
        for (int k = 0; k < 1280 * 720; ++k) {
            state = state * 1664525u + 1013904223u;
            pixels[k] = 0xff000000u | (state >> 8);
        }
        return platform::VideoSample(image, 1000000 + i * FrameUs);
    };
    // Returns the total bytes of the frames encoded from first onwards; frames are counted as they
    // come out, and the encoder has no look-ahead.
    auto encodedBytes = [&](int first, int count) {
        QVector<H264LiveEncoder::EncodedFrame> out;
        for (int i = first; i < first + count; ++i)
            encoder.encode(noise(i), &out);
        qint64 bytes = 0;
        for (const auto &frame : qAsConst(out))
            bytes += frame.data.size();
        return bytes;
    };
    const qint64 before = encodedBytes(0, 45);
    encoder.setFrameRate(5);
    // At 5 frames a second: 5 x 2500000 / 30, about 417 kbit/s, against 6.19 Mbit/s before, and an
    // interval of 50 frames.
    QCOMPARE(encoder.bitRate(), qint64(5 * 2500000 / 30));
    QCOMPARE(encoder.currentKeyFrameInterval(), 50);
    const qint64 after = encodedBytes(45, 45);
    // The expected rate ratio is about 15; a factor of 4 leaves room for the encoder's rate
    // control to settle.
    QVERIFY2(after * 4 < before, qPrintable(QStringLiteral("%1 -> %2 bytes").arg(before).arg(after)));
}

void TestLiveH264Encoder::refusesSizesThatAreNoPicture_data()
{
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("height");
    QTest::newRow("unknown level") << -1 << -1;
    QTest::newRow("zero") << 0 << 720;
    QTest::newRow("odd") << 641 << 360;
}

void TestLiveH264Encoder::refusesSizesThatAreNoPicture()
{
    QFETCH(int, width);
    QFETCH(int, height);
    H264LiveEncoder encoder;
    // A failed open must leave the encoder closed, with a reason, and later encode calls must fail
    // without output.
    QVERIFY(!encoder.open({width, height, 30}));
    QVERIFY(!encoder.isOpen());
    QVERIFY(!encoder.errorString().isEmpty());
    QVector<H264LiveEncoder::EncodedFrame> out;
    QVERIFY(!encoder.encode(WriterSamples::frame(320, 240, 0, 0), &out));
    QVERIFY(out.isEmpty());
}

void TestLiveH264Encoder::annexBConversion_data()
{
    QTest::addColumn<QByteArray>("annexB");
    QTest::addColumn<QByteArray>("lengthPrefixed");

    QTest::newRow("3- and 4-byte start codes, trailing zeros")
        << QByteArray::fromHex("0000000165aabb00000001419900")
        << QByteArray::fromHex("0000000365aabb000000024199");
    QTest::newRow("parameter sets and delimiter left out")
        << QByteArray::fromHex("00000109f0000001674200000001680000016588")
        << QByteArray::fromHex("000000026588");
    QTest::newRow("garbage before the first start code") << QByteArray::fromHex("ff0000016501")
                                                          << QByteArray::fromHex("000000026501");
    QTest::newRow("no start code") << QByteArray::fromHex("65010203") << QByteArray();
}

// Each row gives Annex B input and the length-prefixed stream expected from it; the second row
// expects parameter sets and delimiters to be dropped, and input without a start code gives an
// empty result.
void TestLiveH264Encoder::annexBConversion()
{
    QFETCH(QByteArray, annexB);
    QFETCH(QByteArray, lengthPrefixed);
    QCOMPARE(H264Bitstream::toLengthPrefixed(annexB), lengthPrefixed);
}

void TestLiveH264Encoder::aacGivesOnePacketPerFrame()
{
    platform::AacLiveEncoder aac;
    QVERIFY2(aac.open(), qPrintable(aac.errorString()));
    // AAC-LC at 44.1 kHz mono.
    QVERIFY(aac.audioSpecificConfig().startsWith(QByteArray::fromHex("1208"))); // AAC-LC, 44.1 kHz, mono
    const platform::AudioSample tone = WriterSamples::tone(1024 * 20, 0, 0);
    QVector<platform::AacLiveEncoder::Packet> packets;
    // Each call takes one block of FrameBytes; times step 23 ms, about 1024 samples at 44.1 kHz.
    for (int i = 0; i < 20; ++i)
        QVERIFY(aac.encode(tone.pcm().constData() + i * platform::AacLiveEncoder::FrameBytes, 1000 + i * 23, &packets));
    QVERIFY(aac.finish(&packets));
    // Finishing may flush extra packets after the last block, so only a lower bound holds and only
    // the first 20 times are checked.
    QVERIFY(packets.size() >= 20);
    // Packets keep the block times in order, beginning with the first block's.
    QCOMPARE(packets.first().timeMs, qint64(1000));
    for (int i = 1; i < 20; ++i)
        QCOMPARE(packets.at(i).timeMs, qint64(1000 + i * 23));
    for (const auto &packet : qAsConst(packets)) {
        QVERIFY(!packet.data.isEmpty());
        QVERIFY(uchar(packet.data.at(0)) != 0xff); // raw, no ADTS header
    }
}

// The encoders of a stream in their everyday use (the rate following the upload, the stream's end, the
// program's) give FFmpeg nothing to warn of.
void TestLiveH264Encoder::encodersInUseSayNothing_data()
{
    QTest::addColumn<int>("use");
    QTest::newRow("H.264 rate lowered") << int(RateLowered);
    QTest::newRow("H.264 rate raised") << int(RateRaised);
    QTest::newRow("H.264 rate lowered twice before a frame") << int(RateLoweredTwice);
    QTest::newRow("AAC finished") << int(AacFinished);
    QTest::newRow("AAC closed") << int(AacClosed);
    QTest::newRow("AAC dropped") << int(AacDropped);
}

void TestLiveH264Encoder::encodersInUseSayNothing()
{
    QFETCH(int, use);
    // Cleared before the handler is installed, so only this row's messages are judged.
    ffmpegSaid.clear();
    handlerBelow = qInstallMessageHandler(keepFfmpegWarnings);
    // Puts the earlier handler back even when a QVERIFY in a helper returns early, so later rows
    // are not captured.
    const auto restore = qScopeGuard([] { qInstallMessageHandler(handlerBelow); });
    if (use <= RateLoweredTwice)
        useVideoEncoder(EncoderUse(use));
    else
        useAacEncoder(EncoderUse(use));
    QMutexLocker locker(&ffmpegSaidMutex);
    QVERIFY2(ffmpegSaid.isEmpty(), qPrintable(ffmpegSaid.join(QLatin1Char('\n'))));
}

QTEST_MAIN(TestLiveH264Encoder)
#include "tst_live_h264_encoder.moc"
