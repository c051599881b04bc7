#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

// One message of an RTMP stream as the server puts it together from chunks.
struct RtmpMessage
{
    int chunkStream = 0;
    int type = 0; // 1 set chunk size, 8 audio, 9 video, 18 data, 20 command...
    int length = 0;
    QByteArray payload; // as far as it came
    bool isComplete() const { return payload.size() == length; }
};

// The messages a server reads from the bytes an RTMP client sent: the handshake, then chunks of up
// to the chunk size the client sets, each on its chunk stream, put together into messages.
class RtmpChunks
{
public:
    // The messages in the order they began; those the bytes end in are incomplete. Stops at the
    // first header that breaks the rules, with the reason in `error`.
    static QList<RtmpMessage> read(const QByteArray &sent, QString *error);
};
