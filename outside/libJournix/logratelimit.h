#pragma once

#include "journixglobal.h"

#include <QTimer>

#include <functional>

// Lets the first few records of one kind through in each interval and holds back the rest, as the
// kernel's printk ratelimit and journald do: an event repeated by the thousand (connections refused,
// a peer sending garbage) then costs a few lines a minute, not the user's disk. When an interval in
// which records were held back ends, the summary is handed their number, once; an interval without
// any ends silently, and the next record opens a new one.
//
// The caller writes the records and the summary itself, so each keeps its own level, module and
// wording; the limit only decides. It belongs to the thread that made it, whose event loop ends the
// intervals.
class JOURNIX_EXPORT LogRateLimit
{
public:
    static constexpr int DefaultBurst = 5;
    static constexpr int DefaultIntervalMs = 60 * 1000;

    // Gets the number of records held back and the length of the interval they fell in.
    using Summary = std::function<void(int heldBack, int intervalMs)>;

    explicit LogRateLimit(Summary summary, int burst = DefaultBurst, int intervalMs = DefaultIntervalMs);
    // Summarises what is held back at that moment: a run's last count is not lost. The summary must
    // still be callable then.
    ~LogRateLimit();

    // For the intervals opened from now on.
    void setLimit(int burst, int intervalMs);
    int burst() const { return m_burst; }
    int intervalMs() const { return m_intervalMs; }

    // Whether the record at hand is to be written; when it is not, it is counted for the summary.
    bool admit();
    // Records held back so far in the open interval.
    int heldBack() const { return m_heldBack; }

private:
    void endInterval();

    Summary m_summary;
    int m_burst = DefaultBurst;
    int m_intervalMs = DefaultIntervalMs;
    // Runs while an interval is open. Its end comes from the event loop, never while records are
    // being counted, so no record falls between two intervals.
    QTimer m_interval;
    int m_admitted = 0;
    int m_heldBack = 0;

    Q_DISABLE_COPY(LogRateLimit)
};
