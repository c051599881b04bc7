#pragma once

#include <QString>
#include <QtGlobal>

// What a recording left behind once its writer finished, as the log tells it. The writer's answer 0
// means only that nothing failed: a recording stopped before its first frame leaves no file at all
// (a phone's start and stop a moment apart), so a movie is said to be written only when its file
// holds something, and such a recording is said to be too short to hold a frame. A peer can end
// recordings by the thousand: each line goes through the limit of its kind, the kinds of each
// recording's owner (the desktop's, the camera windows') apart, and a recording's line goes as the
// peer's that started it, if one did: a phone's flood of recordings mutes neither the user's nor
// another owner's lines.
class RecordedMovie
{
public:
    enum Outcome { Written, TooShort, Failed };

    static Outcome outcome(const QString &path, qint32 result);
    // A recording to path has started: its line will go as the source's that causes the start
    // (LogSource::current()).
    static void started(const QString &path);
    // One line for the recording: "<recording> recording written: <path>." and the like; recording
    // names whose recording it was ("Desktop", "Camera").
    static void logFinished(const char *recording, const QString &path, qint32 result);

private:
    RecordedMovie() = delete;
};
