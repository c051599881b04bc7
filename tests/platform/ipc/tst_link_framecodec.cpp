/*
 * Checks LocalFrameCodec, which turns a string into a frame of a four-byte big-endian length
 * header followed by UTF-16 big-endian text, and reads one frame back from a QIODevice as
 * Complete, Incomplete or Corrupt. The table-driven decode test checks both the result and how
 * many bytes stay unread, which shows that a frame is consumed only when Complete. Further tests
 * read frames back to back from one buffer and read from a closed local socket without logging.
 */
#include "ipc/localframecodec.h"

#include <QBuffer>
#include <QLocalServer>
#include <QLocalSocket>
#include <QTemporaryDir>
#include <QtTest>

using platform::LocalFrameCodec;

// Registers Result with the meta-type system, which QTest::addColumn and QFETCH need to carry it
// as a row value.
Q_DECLARE_METATYPE(LocalFrameCodec::Result)

class TestLinkFrameCodec : public QObject
{
    Q_OBJECT

private slots:
    void encodesTheQt40StringFormat();
    void decode_data();
    void decode();
    void decodesMessagesBackToBack();
    void decodesQuietlyOnASocketWhosePeerWent();

private:
    static QByteArray header(quint32 length);
};

// Builds a bare length header, most significant byte first: header(5) gives 00 00 00 05 and
// header(0xFFFFFFFF) gives four 0xFF bytes, the header encode writes for a null string.
QByteArray TestLinkFrameCodec::header(quint32 length)
{
    QByteArray bytes(4, '\0');
    bytes[0] = char(length >> 24);
    bytes[1] = char(length >> 16);
    bytes[2] = char(length >> 8);
    bytes[3] = char(length);
    return bytes;
}

void TestLinkFrameCodec::encodesTheQt40StringFormat()
{
    QCOMPARE(LocalFrameCodec::encode(QStringLiteral("cap_x/p-1")),
             QByteArray::fromHex("00000012" "00630061007000" "5f0078002f0070002d0031"));
    // A null and an empty string get different headers, so decode can give each back as it was.
    QCOMPARE(LocalFrameCodec::encode(QString()), QByteArray::fromHex("ffffffff"));
    QCOMPARE(LocalFrameCodec::encode(QStringLiteral("")), QByteArray::fromHex("00000000"));
    // Outside the basic plane: two UTF-16 units, big-endian.
    QCOMPARE(LocalFrameCodec::encode(QString::fromUtf8("\xF0\x9F\x8E\xA4")), QByteArray::fromHex("00000004d83cdfa4"));
}

void TestLinkFrameCodec::decode_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<LocalFrameCodec::Result>("result");
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("left");

    const QByteArray frame = LocalFrameCodec::encode(QStringLiteral("cap_startRecord"));
    QTest::newRow("whole") << frame << LocalFrameCodec::Complete << QStringLiteral("cap_startRecord") << 0;
    // Incomplete consumes nothing: every byte stays for the next call, once the rest has arrived.
    QTest::newRow("three bytes") << frame.left(3) << LocalFrameCodec::Incomplete << QString() << 3;
    QTest::newRow("header only") << frame.left(4) << LocalFrameCodec::Incomplete << QString() << 4;
    QTest::newRow("one byte short") << frame.left(frame.size() - 1) << LocalFrameCodec::Incomplete
                                    << QString() << frame.size() - 1;
    QTest::newRow("null string") << header(0xFFFFFFFF) << LocalFrameCodec::Complete << QString() << 0;
    QTest::newRow("empty string") << header(0) << LocalFrameCodec::Complete << QString() << 0;
    // Five bytes of text cannot be whole UTF-16 units, so the frame is Corrupt, and all nine bytes
    // (header plus text) stay unread.
    QTest::newRow("odd length") << header(5) + QByteArray(5, 'a') << LocalFrameCodec::Corrupt << QString() << 9;

    // Two bytes per QChar make this string exactly MaxTextBytes of text, the largest accepted; the
    // next row, only two bytes more, is already refused.
    const QString longest(LocalFrameCodec::MaxTextBytes / 2, QLatin1Char('x'));
    QTest::newRow("64 KiB") << LocalFrameCodec::encode(longest) << LocalFrameCodec::Complete << longest << 0;
    // Too long is known from the header alone: nothing waits for bytes that will never come.
    QTest::newRow("over 64 KiB") << header(LocalFrameCodec::MaxTextBytes + 2) << LocalFrameCodec::Corrupt
                                 << QString() << 4;
    QTest::newRow("huge") << header(0x7FFFFFFE) << LocalFrameCodec::Corrupt << QString() << 4;
}

void TestLinkFrameCodec::decode()
{
    QFETCH(QByteArray, bytes);
    QFETCH(LocalFrameCodec::Result, result);
    QFETCH(QString, text);
    QFETCH(int, left);

    QBuffer buffer(&bytes);
    QVERIFY(buffer.open(QIODevice::ReadOnly));
    QString decoded;
    QCOMPARE(LocalFrameCodec::decode(&buffer, &decoded), result);
    if (result == LocalFrameCodec::Complete) {
        QCOMPARE(decoded, text);
        // QCOMPARE treats a null and an empty QString as equal, so nullness is checked apart: only
        // the all-ones header may decode to a null string, and the empty frame must give an empty,
        // non-null one.
        QCOMPARE(decoded.isNull(), text.isNull() && bytes.startsWith(header(0xFFFFFFFF)));
    }
    QCOMPARE(int(buffer.bytesAvailable()), left);
}

void TestLinkFrameCodec::decodesMessagesBackToBack()
{
    QByteArray bytes = LocalFrameCodec::encode(QStringLiteral("cap_startRecord"))
                       + LocalFrameCodec::encode(QStringLiteral("cap_stopRecord/p75"));
    bytes.chop(1);
    QBuffer buffer(&bytes);
    QVERIFY(buffer.open(QIODevice::ReadOnly));
    QString text;
    QCOMPARE(LocalFrameCodec::decode(&buffer, &text), LocalFrameCodec::Complete);
    QCOMPARE(text, QStringLiteral("cap_startRecord"));
    QCOMPARE(LocalFrameCodec::decode(&buffer, &text), LocalFrameCodec::Incomplete);
    // An Incomplete decode leaves the output string as it was, still holding the first message.
    QCOMPARE(text, QStringLiteral("cap_startRecord"));
}

namespace {

// Filled by keepMessage while it is the installed Qt message handler; file scope lets that plain
// function reach it.
QStringList messages;

void keepMessage(QtMsgType, const QMessageLogContext &, const QString &message)
{
    messages.append(message);
}

} // namespace

// A peer that hung up, seen by a write of this end's own (a second start's question): the socket is
// unconnected and nothing is left to read. That is an incomplete frame, said without Qt's warning about
// reading a closed device.
void TestLinkFrameCodec::decodesQuietlyOnASocketWhosePeerWent()
{
    QTemporaryDir folder;
    QLocalServer server;
    QVERIFY(server.listen(folder.filePath(QStringLiteral("link"))));
    QLocalSocket socket;
    socket.connectToServer(server.fullServerName());
    QVERIFY(socket.waitForConnected(5000));
    QVERIFY(server.waitForNewConnection(5000));
    // Deleting the server's end makes the client's peer go away; the write and flush that follow
    // let the client notice it.
    delete server.nextPendingConnection();
    socket.write(LocalFrameCodec::encode(QStringLiteral("cap_isLumidesk")));
    socket.flush();
    QTRY_COMPARE(socket.state(), QLocalSocket::UnconnectedState);

    messages.clear();
    // Installed only around decode and restored before the checks, so the test framework's own
    // output is not captured.
    const QtMessageHandler previous = qInstallMessageHandler(keepMessage);
    QString text;
    const LocalFrameCodec::Result result = LocalFrameCodec::decode(&socket, &text);
    qInstallMessageHandler(previous);
    QCOMPARE(result, LocalFrameCodec::Incomplete);
    QCOMPARE(messages, QStringList());
}

QTEST_GUILESS_MAIN(TestLinkFrameCodec)
#include "tst_link_framecodec.moc"
