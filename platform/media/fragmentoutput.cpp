#include "media/fragmentoutput.h"

#include <QFile>
#include <QtEndian>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

namespace {

// FFmpeg's own buffer size for files: the muxer hands its bytes over in pieces of this size.
constexpr int BufferBytes = 32768;
// A box's size and type.
constexpr int BoxHeaderBytes = 8;

} // namespace

FragmentOutput::FragmentOutput(const FfmpegLibrary::Util &avutil, const FfmpegLibrary::Format &avformat)
    : m_avutil(avutil)
    , m_avformat(avformat)
{
}

FragmentOutput::~FragmentOutput()
{
    close();
}

int FragmentOutput::open(const QString &path)
{
    m_fd = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (m_fd < 0)
        return AVERROR(errno);
    auto *buffer = static_cast<unsigned char *>(m_avutil.av_malloc(BufferBytes));
    if (buffer)
        m_context = m_avformat.avio_alloc_context(buffer, BufferBytes, 1, this, nullptr, &takeBytes, &seekTo);
    if (!m_context) {
        m_avutil.av_free(buffer);
        return AVERROR(ENOMEM);
    }
    return 0;
}

int FragmentOutput::takeBytes(void *opaque, uint8_t *bytes, int size)
{
    auto *self = static_cast<FragmentOutput *>(opaque);
    if (self->m_error)
        return self->m_error;
    self->m_pending.append(reinterpret_cast<const char *>(bytes), size);
    return size;
}

int64_t FragmentOutput::seekTo(void *opaque, int64_t offset, int whence)
{
    auto *self = static_cast<FragmentOutput *>(opaque);
    // Bytes kept go where they were written before the position moves.
    if (const int error = self->commit())
        return error;
    if (whence == AVSEEK_SIZE) {
        struct stat status;
        return fstat(self->m_fd, &status) == 0 ? int64_t(status.st_size) : int64_t(AVERROR(errno));
    }
    const off_t position = lseek(self->m_fd, off_t(offset), whence & ~AVSEEK_FORCE);
    if (position < 0)
        return AVERROR(errno);
    self->m_position = position;
    return position;
}

int FragmentOutput::commit()
{
    if (m_error || m_pending.isEmpty())
        return m_error;
    // Only bytes that go to the file's end can be covered: an overwrite keeps the boxes around it.
    const QByteArray header = m_position == m_committed ? coverPending() : QByteArray();
    int error = writeAll(m_pending.constData(), m_pending.size());
    if (!error && !header.isEmpty())
        error = writeAt(header, m_position);
    if (error) {
        m_error = error;
        return error;
    }
    m_position += m_pending.size();
    m_committed = qMax(m_committed, m_position);
    m_pending.clear();
    return 0;
}

QByteArray FragmentOutput::coverPending()
{
    // A box begins with its size (big-endian, header included; 0 and 1 mean other layouts) and type.
    if (m_pending.size() < BoxHeaderBytes)
        return QByteArray();
    const quint32 firstBox = qFromBigEndian<quint32>(m_pending.constData());
    if (firstBox < quint32(BoxHeaderBytes) || firstBox > quint32(m_pending.size()))
        return QByteArray();
    const QByteArray header = m_pending.left(BoxHeaderBytes);
    qToBigEndian(quint32(m_pending.size()), m_pending.data());
    std::memcpy(m_pending.data() + 4, "free", 4);
    return header;
}

int FragmentOutput::writeAll(const char *bytes, qint64 size)
{
    // One write takes a file's bytes whole; a short one (a disk filling up) is followed by another,
    // which then tells why.
    while (size > 0) {
        const ssize_t written = ::write(m_fd, bytes, size_t(size));
        if (written < 0) {
            if (errno == EINTR)
                continue;
            return AVERROR(errno);
        }
        bytes += written;
        size -= written;
    }
    return 0;
}

int FragmentOutput::writeAt(const QByteArray &bytes, qint64 position)
{
    // Eight bytes, which a kill cuts only where they cross a page boundary, in the instant between
    // the two pages.
    qint64 done = 0;
    while (done < bytes.size()) {
        const ssize_t written = ::pwrite(m_fd, bytes.constData() + done, size_t(bytes.size() - done),
                                         off_t(position + done));
        if (written < 0) {
            if (errno == EINTR)
                continue;
            return AVERROR(errno);
        }
        done += written;
    }
    return 0;
}

int FragmentOutput::close()
{
    int error = 0;
    if (m_context) {
        m_avformat.avio_flush(m_context);
        error = commit();
        // The context may have replaced the buffer it was given.
        m_avutil.av_freep(&m_context->buffer);
        m_avformat.avio_context_free(&m_context);
    }
    if (m_fd >= 0) {
        if (::close(m_fd) != 0 && !error)
            error = AVERROR(errno);
        m_fd = -1;
    }
    return error;
}

} // namespace platform
