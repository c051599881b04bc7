/*
 * Keeps the program's log folder under the user's documents folder and prunes it at start-up.
 * clean() makes the folder first, then removes only entries that match the logger's pattern, are
 * the user's regular files and are at least KeepDays old. cleanLogFiles() runs clean() with the
 * current time.
 */
#include "common/logfolder.h"

#include "autoserialfilelogger.h"
#include "desktop/desktoppaths.h"
#include "desktop/placecheck.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace {

const char LogNamePart[] = "Lumidesk-";

} // namespace

QString LogFolder::path()
{
    return platform::DesktopPaths::documentsFolder() + QLatin1String("/Qorv/Log/Tivlo/");
}

QString LogFolder::filePattern()
{
    return path() + QLatin1String(LogNamePart) + QLatin1String("YYMMDD-999.log");
}

bool LogFolder::make()
{
    return QDir().mkpath(path());
}

void LogFolder::clean(const QDateTime &now)
{
    make();
    const QFileInfoList entries = QDir(path()).entryInfoList(QDir::Files | QDir::NoDotAndDotDot,
                                                              QDir::Unsorted);
    const QString pattern = filePattern();
    for (const QFileInfo &entry : entries) {
        // Only the logger's own files: a user's notes that merely mention the program stay.
        if (!AutoSerialFileLogger::isLogFileName(pattern, entry.fileName()))
            continue;
        const platform::PlaceCheck place(entry.absoluteFilePath());
        // daysTo() counts calendar days between the two dates: with KeepDays 31, a file last
        // changed 31 days before now goes and one changed 30 days before stays.
        if (!place.isRegularFile() || !place.isOurs() || entry.lastModified().daysTo(now) < KeepDays)
            continue;
        QFile::remove(entry.absoluteFilePath());
    }
}

void cleanLogFiles()
{
    LogFolder::clean();
}
