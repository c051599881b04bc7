#include "desktop/ownfile.h"

#include "desktop/placecheck.h"

#include <QDir>
#include <QFile>

#include <cerrno>

#include <fcntl.h>
#include <unistd.h>

namespace platform {

int OwnFile::openForAppend(const QString &path, const QString &role, QString *refusal)
{
    const QByteArray native = QFile::encodeName(path);
    int fd = -1;
    do {
        fd = ::open(native.constData(), O_WRONLY | O_APPEND | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0600);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) {
        const int error = errno;
        // A link (ELOOP), or a pipe nobody reads (ENXIO): name what lies there rather than the error.
        const PlaceCheck place(path);
        const QString kind = place.ownFileRefusal(role);
        if (refusal)
            *refusal = !kind.isEmpty() ? kind
                                       : QStringLiteral("%1 %2 cannot be opened (%3)")
                                                 .arg(role, QDir::toNativeSeparators(path), qt_error_string(error));
        return -1;
    }
    const QString judged = PlaceCheck(fd, path).ownFileRefusal(role);
    if (!judged.isEmpty()) {
        ::close(fd);
        if (refusal)
            *refusal = judged;
        return -1;
    }
    // Writes to a regular file never block; the flag is dropped all the same, so no short write
    // surprises a writer.
    const int flags = ::fcntl(fd, F_GETFL);
    if (flags >= 0)
        ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
    if (refusal)
        refusal->clear();
    return fd;
}

} // namespace platform
