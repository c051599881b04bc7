/*
 * Records the result of one stat, lstat or fstat, either the errno or the mode and owner, and
 * builds every yes/no answer and refusal message from that record. Each constructor looks once;
 * later questions read only what was recorded, so a change to the place afterwards is not seen.
 * ownFileRefusal chains the others: free, then a failed look, then kind, then owner.
 */
#include "desktop/placecheck.h"

#include <QDir>
#include <QFile>

#include <cerrno>

#include <sys/stat.h>
#include <unistd.h>

namespace platform {

PlaceCheck::PlaceCheck(const QString &path, Links links)
    : m_path(QDir::toNativeSeparators(path))
{
    const QByteArray native = QFile::encodeName(path);
    struct stat info{};
    // LinkItself uses lstat, so a link is seen as a link rather than as what it leads to.
    const int result = links == LinkTarget ? ::stat(native.constData(), &info) : ::lstat(native.constData(), &info);
    record(result);
    if (result == 0) {
        m_mode = info.st_mode;
        m_owner = info.st_uid;
    }
}

PlaceCheck::PlaceCheck(int fd, const QString &path)
    : m_path(QDir::toNativeSeparators(path))
{
    struct stat info{};
    const int result = ::fstat(fd, &info);
    record(result);
    if (result == 0) {
        m_mode = info.st_mode;
        m_owner = info.st_uid;
    }
}

void PlaceCheck::record(int result)
{
    // Called right after the stat call, so errno still belongs to it.
    m_error = result == 0 ? 0 : errno;
    // No folder on the way is as free as no file: whoever makes the file there fails and says so.
    m_free = m_error == ENOENT || m_error == ENOTDIR;
}

QString PlaceCheck::failure(const QString &role) const
{
    if (m_error == 0 || m_free)
        return QString();
    const QString place = role.isEmpty() ? m_path : QStringLiteral("the place of %1 %2").arg(role, m_path);
    return QStringLiteral("%1 cannot be examined (%2)").arg(place, qt_error_string(m_error));
}

bool PlaceCheck::isRegularFile() const
{
    return m_error == 0 && S_ISREG(m_mode);
}

bool PlaceCheck::isFolder() const
{
    return m_error == 0 && S_ISDIR(m_mode);
}

bool PlaceCheck::isSymbolicLink() const
{
    return m_error == 0 && S_ISLNK(m_mode);
}

bool PlaceCheck::isOurs() const
{
    return m_error == 0 && m_owner == ::geteuid();
}

QString PlaceCheck::kind() const
{
    // These tests read only m_mode, which stays zero after a failed look; zero matches none of
    // them and comes out as a device.
    if (S_ISREG(m_mode))
        return QStringLiteral("a regular file");
    if (S_ISDIR(m_mode))
        return QStringLiteral("a folder");
    if (S_ISLNK(m_mode))
        return QStringLiteral("a symbolic link");
    if (S_ISFIFO(m_mode))
        return QStringLiteral("a named pipe");
    if (S_ISSOCK(m_mode))
        return QStringLiteral("a socket");
    return QStringLiteral("a device");
}

QString PlaceCheck::kindRefusal(const QString &role) const
{
    return QStringLiteral("%1 is in the place of %2 %3").arg(kind(), role, m_path);
}

QString PlaceCheck::ownerRefusal(const QString &role) const
{
    if (m_error != 0 || isOurs())
        return QString();
    return QStringLiteral("%1 of another user (uid %2) is in the place of %3 %4").arg(kind()).arg(m_owner).arg(role, m_path);
}

// The order matters: a failed look that is not free is named before any mode is read, and the
// owner counts only for a regular file.
QString PlaceCheck::ownFileRefusal(const QString &role) const
{
    if (isFree())
        return QString();
    if (m_error != 0)
        return failure(role);
    if (!isRegularFile())
        return kindRefusal(role);
    return ownerRefusal(role);
}

} // namespace platform
