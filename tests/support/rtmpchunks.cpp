/*
 * Rebuilds RTMP messages from a client's bytes by skipping the handshake, then reading chunks
 * whose basic header names a chunk stream and whose format decides how much message header
 * follows. Each chunk stream remembers what the shorter headers leave out, and which message it is
 * filling. A completed Set Chunk Size message changes how much later chunks carry.
 */
#include "rtmpchunks.h"

#include <QHash>

namespace {

// C0 (the version) and C1 and C2 (1536 bytes each).
constexpr int HandshakeBytes = 1 + 2 * 1536;
constexpr int InitialChunkSize = 128;
constexpr int SetChunkSize = 1;
constexpr int ExtendedTimestamp = 0xffffff;

int bigEndian(const QByteArray &bytes, int at, int count)
{
    int value = 0;
    for (int i = 0; i < count; ++i)
        value = (value << 8) | uchar(bytes.at(at + i));
    return value;
}

// What a chunk stream's last header said, and its message under way.
struct ChunkStream
{
    int length = 0;
    int type = 0;
    bool extended = false;
    int message = -1; // index of the message under way
};

} // namespace

QList<RtmpMessage> RtmpChunks::read(const QByteArray &sent, QString *error)
{
    QList<RtmpMessage> messages;
    QHash<int, ChunkStream> streams;
    int chunkSize = InitialChunkSize;
    int at = HandshakeBytes;
    // Message header sizes by format: 0 brings timestamp, length, type and stream id; 1 brings the
    // same without the stream id; 2 brings only the timestamp; 3 brings nothing.
    static const int headerBytes[] = {11, 7, 3, 0};
    while (at < sent.size()) {
        const int format = uchar(sent.at(at)) >> 6;
        int id = uchar(sent.at(at)) & 0x3f;
        ++at;
        // Ids 0 and 1 mean the id follows in one or two bytes, counted from 64: a byte of 10 after
        // id 0 gives 74.
        const int idBytes = id == 0 ? 1 : id == 1 ? 2 : 0;
        if (at + idBytes > sent.size())
            break;
        if (idBytes == 1)
            id = 64 + uchar(sent.at(at));
        else if (idBytes == 2)
            id = 64 + uchar(sent.at(at)) + 256 * uchar(sent.at(at + 1));
        at += idBytes;
        ChunkStream &stream = streams[id];
        // A header cut off by the end of the bytes stops reading and leaves `error` untouched.
        if (at + headerBytes[format] > sent.size())
            break;
        if (format < 3) {
            if (stream.message >= 0) {
                *error = QStringLiteral("a new message on chunk stream %1 before its message %2 ended")
                             .arg(id)
                             .arg(stream.message);
                break;
            }
            // A timestamp of 0xffffff means four more header bytes; format 3 chunks keep the flag
            // from the stream's last header.
            stream.extended = bigEndian(sent, at, 3) == ExtendedTimestamp;
        }
        if (format < 2) {
            stream.length = bigEndian(sent, at + 3, 3);
            stream.type = uchar(sent.at(at + 6));
        }
        const int header = headerBytes[format] + (stream.extended ? 4 : 0);
        if (at + header > sent.size())
            break;
        at += header;
        if (stream.message < 0) {
            stream.message = int(messages.size());
            messages.append(RtmpMessage{id, stream.type, stream.length, QByteArray()});
        }
        RtmpMessage &message = messages[stream.message];
        // Carries at most one chunk: with a chunk size of 128 and 300 bytes of the message still
        // to come, this chunk takes 128.
        const int take = qMin(qMin(chunkSize, message.length - int(message.payload.size())), int(sent.size()) - at);
        message.payload.append(sent.constData() + at, take);
        at += take;
        if (message.isComplete()) {
            stream.message = -1;
            if (message.type == SetChunkSize)
                chunkSize = bigEndian(message.payload, 0, 4) & 0x7fffffff;
        }
    }
    return messages;
}
