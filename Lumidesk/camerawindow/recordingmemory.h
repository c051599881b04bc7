#pragma once

#include <QObject>

#include <functional>

// Gives the memory a recorder's movies let go back to the system once its recording is over.
//
// A movie's encoders free their buffers on their own threads, between blocks the program keeps, where
// the C library would keep them for good. Each time a movie ended, the free pages go back on the event
// loop's next pass, once for any number of movies that ended by then, and only while the recorder
// records nothing: a phone that starts and stops recordings in a loop leaves the program no larger.
class RecordingMemory : public QObject
{
    Q_OBJECT

public:
    // recording: whether the recorder records (then nothing is given back yet); kind names it in the log.
    RecordingMemory(const char *kind, std::function<bool()> recording, QObject *parent = nullptr);

    // A movie of the recorder ended.
    void movieEnded();

private:
    void giveBack();

    const char *m_kind;
    std::function<bool()> m_recording;
    bool m_pending = false;
};
