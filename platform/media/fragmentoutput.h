#pragma once

#include "media/ffmpeglibrary.h"

#include <QByteArray>
#include <QString>

namespace platform {

// A movie's file that takes the muxer's bytes a whole fragment at a time.
//
// FFmpeg's own file context passes the bytes on in pieces of its buffer, so a fragment larger than the
// buffer reaches the file in several writes, and a kill between two of them leaves the fragment's
// beginning at the file's end: players report the file as damaged ("partial file"). Here the bytes the
// muxer hands over are kept until the caller says a fragment is complete (commit), and then go to the
// file in one write. That narrows the time a kill can cut a fragment to the write itself, but does not
// close it: the kernel ends a write for a fatal signal between any two pages it copies, and a
// fragment with a key frame spans hundreds of them. So a fragment appended to the file goes there
// under the header of a "free" box that covers all of it, which players skip, cut or not; once it is
// all in the file, one write of 8 bytes puts its own first header back. A kill leaves the file ending
// in whole fragments, or in a skipped box.
class FragmentOutput
{
public:
    FragmentOutput(const FfmpegLibrary::Util &avutil, const FfmpegLibrary::Format &avformat);
    ~FragmentOutput();

    FragmentOutput(const FragmentOutput &) = delete;
    FragmentOutput &operator=(const FragmentOutput &) = delete;

    // Creates the file, which must not exist yet, and the context the muxer writes to. An FFmpeg error
    // code, or 0.
    int open(const QString &path);
    AVIOContext *context() const { return m_context; }

    // Writes everything the muxer has handed over since the last commit, in one write (covered as a
    // "free" box until it is whole, when it is appended and begins with a box). An FFmpeg error code,
    // or 0; after an error the file takes nothing more.
    int commit();
    // The length of the file as far as it was committed: up to the end of its last whole fragment.
    qint64 committedBytes() const { return m_committed; }

    // Commits what is left and closes the file. An FFmpeg error code, or 0.
    int close();

private:
    static int takeBytes(void *opaque, uint8_t *bytes, int size);
    static int64_t seekTo(void *opaque, int64_t offset, int whence);
    int writeAll(const char *bytes, qint64 size);
    int writeAt(const QByteArray &bytes, qint64 position);
    QByteArray coverPending();

    const FfmpegLibrary::Util &m_avutil;
    const FfmpegLibrary::Format &m_avformat;
    AVIOContext *m_context = nullptr;
    int m_fd = -1;
    QByteArray m_pending;
    qint64 m_committed = 0; // the file's length up to the end of the last commit
    qint64 m_position = 0;  // where the pending bytes go
    int m_error = 0;
};

} // namespace platform
