#pragma once

#include <QString>
#include <QtGlobal>

// What a recording left behind once its writer finished, as the log tells it. The writer's answer 0
// means only that nothing failed: a recording stopped before its first frame leaves no file at all
// (a phone's start and stop a moment apart), so a movie is said to be written only when its file
// holds something, and such a recording is said to be too short to hold a frame. A peer can end
// recordings by the thousand: each line goes through the limit of its kind.
class RecordedMovie
{
public:
    enum Outcome { Written, TooShort, Failed };

    static Outcome outcome(const QString &path, qint32 result);
    // One line for the recording: "<recording> recording written: <path>." and the like; recording
    // names whose recording it was ("Desktop", "Camera").
    static void logFinished(const char *recording, const QString &path, qint32 result);

private:
    RecordedMovie() = delete;
};
