/*
 * Turns a finished recording into one rate-limited log line. started() stores the log source that
 * began a recording, keyed by its path. logFinished() restores that source around the line, so the
 * line counts against that peer's limit, and drops the entry. outcome() classes the recording by
 * the writer's result and by the file left at the path.
 */
#include "common/recordedmovie.h"

#include "common/lumidesklog.h"

#include "logsource.h"

#include <QFileInfo>
#include <QHash>

RecordedMovie::Outcome RecordedMovie::outcome(const QString &path, qint32 result)
{
    // Any non-zero result is a failure, whether or not a file was left at the path.
    if (result != 0)
        return Failed;
    // The writer leaves no empty movie behind; anything at the path is this recording's.
    const QFileInfo file(path);
    return file.isFile() && file.size() > 0 ? Written : TooShort;
}

namespace {

// The source of each recording under way, by its path; the GUI thread's.
QHash<QString, QByteArray> &sources()
{
    static QHash<QString, QByteArray> bySource;
    return bySource;
}

} // namespace

void RecordedMovie::started(const QString &path)
{
    sources().insert(path, LogSource::current());
}

void RecordedMovie::logFinished(const char *recording, const QString &path, qint32 result)
{
    // take() both reads and removes the path's source, so the map does not grow with each
    // recording. A path that started() never saw gives an empty source.
    const LogSource::Scope from(sources().take(path));
    const QByteArray name = path.toUtf8();
    // The lowered owner name starts each kind: "Camera" gives "camera recordings written", so each
    // owner's lines are limited apart.
    const QByteArray owner = QByteArray(recording).toLower();
    switch (outcome(path, result)) {
    case Written:
        _LumideskLog::logAction(QByteArray(owner + " recordings written").constData(), Journix::Warning,
                                QStringLiteral("%s recording written: %s."), recording, name.constData());
        break;
    case TooShort:
        _LumideskLog::logAction(QByteArray(owner + " recordings too short to hold a frame").constData(),
                                Journix::Warning,
                                QStringLiteral("%s recording too short to hold a frame: nothing written at %s."),
                                recording, name.constData());
        break;
    case Failed:
        _LumideskLog::logAction(QByteArray(owner + " recordings that failed").constData(), Journix::Critical,
                                QStringLiteral("%s recording failed (0x%x): %s."), recording, unsigned(result),
                                name.constData());
        break;
    }
}
