/*
 * Counts one recording's dropped frames with single atomic steps, logging only the first drop and,
 * at the end, the total.
 */
#include "capture/recordingdrops.h"

#include "capturelog.h"

void RecordingDrops::begin()
{
    m_count = 0;
}

void RecordingDrops::drop()
{
    // fetch_add returns the count before this drop, so only the drop that raises it from 0 logs.
    if (m_count.fetch_add(1) == 0)
        qCInfo(lcCapture, "the writer is behind: recorded frames are dropped (their count follows when the "
                          "recording ends)");
}

int RecordingDrops::end()
{
    // exchange reads the total and restarts the count at 0 in one step.
    const int dropped = m_count.exchange(0);
    if (dropped > 0)
        qCInfo(lcCapture, "the writer was behind: frames the recording dropped: %d", dropped);
    return dropped;
}
