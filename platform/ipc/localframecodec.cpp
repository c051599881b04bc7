/*
 * Frames text for a local socket as a Qt data stream QString, a big-endian byte count followed by
 * UTF-16; decode checks the count before it reads anything.
 */
#include "ipc/localframecodec.h"

#include <QDataStream>
#include <QIODevice>
#include <QtEndian>

namespace platform {

namespace {

const int StreamVersion = QDataStream::Qt_4_0;
static_assert(QDataStream::Qt_4_0 == 7, "the link's data-stream version is 7");

} // namespace

QByteArray LocalFrameCodec::encode(const QString &text)
{
    QByteArray block;
    QDataStream out(&block, QIODevice::WriteOnly);
    out.setVersion(StreamVersion);
    out << text;
    return block;
}

LocalFrameCodec::Result LocalFrameCodec::decode(QIODevice *device, QString *text)
{
    char header[4];
    // Counted first: a local socket whose peer has gone reads its closed inner socket, and says so.
    if (device->bytesAvailable() < qint64(sizeof header) || device->peek(header, sizeof header) < qint64(sizeof header))
        return Incomplete;
    const quint32 length = qFromBigEndian<quint32>(header);
    // Every UTF-16 unit takes two bytes, so an odd count, or one past MaxTextBytes, can never head
    // a valid frame.
    if (length != NullText && (length > MaxTextBytes || length % 2 != 0))
        return Corrupt;

    QDataStream in(device);
    in.setVersion(StreamVersion);
    // The transaction rolls the read back when the bytes run out, leaving a partial frame in the
    // device for the next call.
    in.startTransaction();
    QString decoded;
    in >> decoded;
    if (in.commitTransaction()) {
        *text = decoded;
        return Complete;
    }
    return in.status() == QDataStream::ReadPastEnd ? Incomplete : Corrupt;
}

} // namespace platform
