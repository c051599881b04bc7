/*
 * Sends descriptor 2 into an anonymous memory file while held. The constructor flushes stdio,
 * keeps a copy of the old standard error and points descriptor 2 at the memory file. If any step
 * fails, both descriptors end at -1, so isHolding() is false and release() does nothing.
 */
#include "core/standarderrorhold.h"

#include <cerrno>
#include <cstdio>

#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

namespace platform {

namespace {

// Retries after a signal interrupts a write; a write error or a write of nothing gives false.
bool writeAll(int fd, const char *bytes, qint64 size)
{
    while (size > 0) {
        const ssize_t written = ::write(fd, bytes, size_t(size));
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            return false;
        bytes += written;
        size -= written;
    }
    return true;
}

} // namespace

StandardErrorHold::StandardErrorHold()
{
    // What the C library buffers for standard error belongs before the hold.
    std::fflush(stderr);
    m_held = ::memfd_create("standard-error-hold", MFD_CLOEXEC);
    if (m_held < 0)
        return;
    m_saved = ::fcntl(STDERR_FILENO, F_DUPFD_CLOEXEC, 0);
    if (m_saved < 0 || ::dup2(m_held, STDERR_FILENO) < 0) {
        if (m_saved >= 0)
            ::close(m_saved);
        m_saved = -1;
        ::close(m_held);
        m_held = -1;
    }
}

StandardErrorHold::~StandardErrorHold()
{
    release(true);
}

QByteArray StandardErrorHold::text() const
{
    if (!isHolding())
        return QByteArray();
    std::fflush(stderr);
    QByteArray text;
    char buffer[4096];
    off_t offset = 0;
    for (;;) {
        // pread keeps the file's offset as it is, so later writes to standard error still go after
        // the text.
        const ssize_t got = ::pread(m_held, buffer, sizeof buffer, offset);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            break;
        text.append(buffer, int(got));
        offset += got;
    }
    return text;
}

void StandardErrorHold::release(bool passOn)
{
    if (!isHolding())
        return;
    // The text is read before the memory file is closed.
    const QByteArray written = passOn ? text() : QByteArray();
    std::fflush(stderr);
    ::dup2(m_saved, STDERR_FILENO);
    ::close(m_saved);
    ::close(m_held);
    m_saved = -1;
    m_held = -1;
    // The held text is written only after descriptor 2 points back at the old standard error, so
    // it lands there.
    writeAll(STDERR_FILENO, written.constData(), written.size());
}

} // namespace platform
