#pragma once

#include "qorvlivecaptureglobal.h"

#include <atomic>

// The recorded frames of one recording that the writer was too far behind to take. A machine under
// load drops them by the hundred, so the log says the first drop of a recording and, when it ends,
// how many there were: two lines a recording, not one a frame. They are information for the log
// (the capture category's info messages), not warnings: a user can do nothing about them, and
// warnings also reach standard error. Frames are dropped on the pacing thread while the recording
// begins and ends on another, so each step is one atomic operation.
class QORVLIVECAPTURE_EXPORT RecordingDrops
{
public:
    // A recording begins: its drops are counted from nothing.
    void begin();
    // A frame of the recording is dropped; the first of the recording is logged.
    void drop();
    // The recording has ended: the number of its drops is logged, when there were any, and returned.
    int end();

private:
    std::atomic<int> m_count{0};
};
