/*
 * Reads and writes the phone's little-endian payloads. readInt32() checks the length before it
 * decodes the first word, and logs short payloads through the peer rate limit. int32s() and
 * uint16s() pack their lists through one template.
 */
#include "common/remotepayload.h"

#include "common/lumidesklog.h"

#include <QtEndian>

namespace {

template<typename T>
QByteArray littleEndian(std::initializer_list<T> values)
{
    // The payload is sized exactly to the values: three quint16s give 6 bytes, each written at its
    // own offset.
    QByteArray payload(int(values.size() * sizeof(T)), Qt::Uninitialized);
    char *out = payload.data();
    for (const T value : values) {
        qToLittleEndian<T>(value, out);
        out += sizeof(T);
    }
    return payload;
}

} // namespace

const char RemotePayload::TooShortKind[] = "phone commands too short";

bool RemotePayload::readInt32(const QByteArray &payload, quint32 id, qint32 *value)
{
    if (payload.size() < int(sizeof(qint32))) {
        _LumideskLog::logPeer(TooShortKind, Journix::Warning,
                              QStringLiteral("Phone command 0x%08x ignored: %d bytes, 4 needed."), id,
                              int(payload.size()));
        return false;
    }
    *value = qFromLittleEndian<qint32>(payload.constData());
    return true;
}

QByteArray RemotePayload::int32s(std::initializer_list<qint32> values)
{
    return littleEndian(values);
}

QByteArray RemotePayload::uint16s(std::initializer_list<quint16> values)
{
    return littleEndian(values);
}
