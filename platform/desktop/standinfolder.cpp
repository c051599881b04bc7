#include "desktop/standinfolder.h"

#include "desktop/placecheck.h"
#include "ipc/startlock.h"

#include <QDir>
#include <QFile>

#include <cstdlib>

#include <sys/stat.h>

namespace platform {

namespace {

// Held by the run for as long as it runs; a later start that can take it knows the run is gone.
const char RunLock[] = ".run";
const char LockRole[] = "the stand-in folder's lock";
// A start that cleans away stale folders may take the lock of a folder just made, before its run
// does; the run then makes another.
const int MakeAttempts = 8;

QString runLockOf(const QString &folder)
{
    return folder + QLatin1Char('/') + QLatin1String(RunLock);
}

// The lock file is still the one in the folder: a start that cleaned the folder away meanwhile leaves
// the run a lock on a file nobody finds any more.
bool lockStillInPlace(const QString &folder)
{
    const PlaceCheck place(runLockOf(folder));
    return place.isRegularFile() && place.isOurs();
}

} // namespace

const char StandInFolder::NamePrefix[] = "Lumidesk-files-";

StandInFolder::StandInFolder()
{
    for (int attempt = 0; attempt < MakeAttempts && !make(); ++attempt) {
    }
}

StandInFolder::~StandInFolder()
{
    if (!isValid())
        return;
    // Removed while still locked, so no start takes it for a stale one halfway.
    QDir(m_path).removeRecursively();
    m_lock.reset();
}

QString StandInFolder::filePath(const QString &name) const
{
    return isValid() ? m_path + QLatin1Char('/') + name : QString();
}

bool StandInFolder::make()
{
    QByteArray pattern = QFile::encodeName(QDir::tempPath() + QLatin1Char('/') + QLatin1String(NamePrefix))
                         + "XXXXXX";
    // mkdtemp makes the folder for this user alone (mode 0700) under a name nobody had.
    if (!::mkdtemp(pattern.data()))
        return false;
    const QString folder = QFile::decodeName(pattern);
    auto lock = std::make_unique<StartLock>(QLatin1String(LockRole));
    if (lock->take(runLockOf(folder)) != StartLock::Taken || !lockStillInPlace(folder)) {
        // Whatever is left of it is no run's: the next clean-up takes it away.
        return false;
    }
    m_lock = std::move(lock);
    m_path = folder;
    return true;
}

int StandInFolder::removeStale()
{
    return removeStale(QDir::tempPath());
}

int StandInFolder::removeStale(const QString &parent)
{
    int removed = 0;
    const QStringList names = QDir(parent).entryList({QLatin1String(NamePrefix) + QLatin1Char('*')},
                                                     QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot | QDir::System);
    for (const QString &name : names) {
        if (removeIfStale(parent + QLatin1Char('/') + name))
            ++removed;
    }
    return removed;
}

bool StandInFolder::removeIfStale(const QString &folder)
{
    // Only a folder of this user itself: a link is never followed, and another user's is not ours to
    // judge.
    const PlaceCheck place(folder);
    if (!place.isFolder() || !place.isOurs())
        return false;
    const QString lockFile = runLockOf(folder);
    const PlaceCheck lockPlace(lockFile);
    if (!lockPlace.isFree() && !(lockPlace.isRegularFile() && lockPlace.isOurs()))
        return false;
    // Taken, the lock says its run is gone (a folder without one is a run's that never got so far);
    // the folder goes while it is held, so its run cannot come back to it.
    StartLock lock{QLatin1String(LockRole)};
    if (lock.take(lockFile) != StartLock::Taken)
        return false;
    return QDir(folder).removeRecursively();
}

} // namespace platform
