/*
 * A test client for a framed protocol over TCP. Each frame is a 4-byte little-endian id, a 4-byte
 * little-endian payload length and the payload. read() appends every complete frame to m_messages
 * in arrival order. The waiting methods run the event loop through QTest::qWait and look only at
 * messages from the index they noted before sending, so earlier traffic never answers them. sync()
 * records the index of its echo, which splits the messages into those before and after it.
 */
#include "phoneclient.h"

#include <QElapsedTimer>
#include <QHostAddress>
#include <QtTest>

#include <cstring>

namespace {

constexpr quint32 ViewId = 0x80000243;

quint32 readU32(const char *bytes)
{
    const auto *b = reinterpret_cast<const uchar *>(bytes);
    // Little-endian: the bytes 01 00 00 00 read as 1.
    return quint32(b[0]) | quint32(b[1]) << 8 | quint32(b[2]) << 16 | quint32(b[3]) << 24;
}

void appendU32(QByteArray *bytes, quint32 value)
{
    for (int shift = 0; shift < 32; shift += 8)
        bytes->append(char((value >> shift) & 0xFF));
}

} // namespace

// For example, {1, -1} becomes 01 00 00 00 FF FF FF FF.
QByteArray PhoneClient::int32s(std::initializer_list<qint32> values)
{
    QByteArray payload;
    for (const qint32 value : values)
        appendU32(&payload, quint32(value));
    return payload;
}

QByteArray PhoneClient::frame(quint32 id, const QByteArray &payload)
{
    QByteArray bytes;
    appendU32(&bytes, id);
    appendU32(&bytes, quint32(payload.size()));
    return bytes + payload;
}

bool PhoneClient::connectTo(quint16 port, int timeoutMs)
{
    // UniqueConnection keeps a repeated connectTo() from running read() twice for each readyRead.
    connect(&m_socket, &QTcpSocket::readyRead, this, &PhoneClient::read, Qt::UniqueConnection);
    m_socket.connectToHost(QHostAddress::LocalHost, port);
    QElapsedTimer clock;
    clock.start();
    // The short waits run the event loop so that the connection can complete.
    while (m_socket.state() != QAbstractSocket::ConnectedState && clock.elapsed() < timeoutMs)
        QTest::qWait(5);
    return isConnected();
}

void PhoneClient::disconnectFromProgram()
{
    m_socket.disconnectFromHost();
}

void PhoneClient::send(quint32 id, const QByteArray &payload)
{
    sendRaw(frame(id, payload));
}

void PhoneClient::sendRaw(const QByteArray &bytes)
{
    m_socket.write(bytes);
    m_socket.flush();
}

bool PhoneClient::waitForCount(int count, int timeoutMs)
{
    QElapsedTimer clock;
    clock.start();
    while (m_messages.size() < count && clock.elapsed() < timeoutMs)
        QTest::qWait(2);
    return m_messages.size() >= count;
}

bool PhoneClient::request(quint32 id, const QByteArray &payload, QByteArray *answer, int timeoutMs)
{
    // The index is taken before sending, so a message with this id that arrived earlier is not
    // taken as the answer. Only the id is matched.
    const int from = m_messages.size();
    send(id, payload);
    const int index = waitFor(from, [id](const Message &m) { return m.id == id; }, timeoutMs);
    if (index < 0)
        return false;
    *answer = m_messages.at(index).payload;
    return true;
}

bool PhoneClient::echoed(quint32 id, const QByteArray &payload, int timeoutMs)
{
    return sendAndWaitForEcho(id, payload, timeoutMs) >= 0;
}

bool PhoneClient::sync(qint32 currentView, int timeoutMs)
{
    // On failure m_syncIndex is -1, and messagesBeforeSync() then returns every message.
    m_syncIndex = sendAndWaitForEcho(ViewId, int32s({currentView}), timeoutMs);
    return m_syncIndex >= 0;
}

int PhoneClient::sendAndWaitForEcho(quint32 id, const QByteArray &payload, int timeoutMs)
{
    const int from = m_messages.size();
    send(id, payload);
    const Message sent{id, payload};
    // An echo is a message received back with both the id and the payload just sent.
    return waitFor(from, [&sent](const Message &m) { return m == sent; }, timeoutMs);
}

int PhoneClient::waitFor(int from, const std::function<bool(const Message &)> &wanted, int timeoutMs)
{
    QElapsedTimer clock;
    clock.start();
    for (;;) {
        for (int i = from; i < m_messages.size(); ++i) {
            if (wanted(m_messages.at(i)))
                return i;
        }
        // A dropped connection returns -1 after one more scan, instead of waiting out the timeout.
        if (clock.elapsed() >= timeoutMs || !isConnected())
            return -1;
        QTest::qWait(2);
    }
}

QList<QByteArray> PhoneClient::payloadsOf(quint32 id) const
{
    QList<QByteArray> payloads;
    for (const Message &message : m_messages) {
        if (message.id == id)
            payloads.append(message.payload);
    }
    return payloads;
}

QList<PhoneClient::Message> PhoneClient::messagesBeforeSync() const
{
    // The index belongs to the echo itself, so mid(0, index) leaves the echo out.
    return m_syncIndex < 0 ? m_messages : m_messages.mid(0, m_syncIndex);
}

void PhoneClient::read()
{
    // What arrived is taken off the front once: a phone beside a flood reads megabytes at a time.
    m_buffer += m_socket.readAll();
    // used counts the bytes consumed, and the buffer is trimmed once at the end. A frame needs its
    // 8 header bytes and then its whole payload; 12 bytes that declare a length of 10 stay in the
    // buffer until the next read.
    int used = 0;
    while (m_buffer.size() - used >= 8) {
        const quint32 length = readU32(m_buffer.constData() + used + 4);
        // The comparison is unsigned, so a huge declared length never appears to fit.
        if (quint32(m_buffer.size() - used - 8) < length)
            break;
        Message message;
        message.id = readU32(m_buffer.constData() + used);
        message.payload = m_buffer.mid(used + 8, int(length));
        m_messages.append(message);
        used += 8 + int(length);
    }
    m_buffer.remove(0, used);
}
