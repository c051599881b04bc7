#include "common/recordedmovie.h"

#include "common/lumidesklog.h"

#include <QFileInfo>

RecordedMovie::Outcome RecordedMovie::outcome(const QString &path, qint32 result)
{
    if (result != 0)
        return Failed;
    // The writer leaves no empty movie behind; anything at the path is this recording's.
    const QFileInfo file(path);
    return file.isFile() && file.size() > 0 ? Written : TooShort;
}

void RecordedMovie::logFinished(const char *recording, const QString &path, qint32 result)
{
    const QByteArray name = path.toUtf8();
    switch (outcome(path, result)) {
    case Written:
        _LumideskLog::logPeer("recordings written", Journix::Warning, QStringLiteral("%s recording written: %s."),
                              recording, name.constData());
        break;
    case TooShort:
        _LumideskLog::logPeer("recordings too short to hold a frame", Journix::Warning,
                              QStringLiteral("%s recording too short to hold a frame: nothing written at %s."),
                              recording, name.constData());
        break;
    case Failed:
        _LumideskLog::logPeer("recordings that failed", Journix::Critical,
                              QStringLiteral("%s recording failed (0x%x): %s."), recording, unsigned(result),
                              name.constData());
        break;
    }
}
