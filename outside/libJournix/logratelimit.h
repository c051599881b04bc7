#pragma once

#include "journixglobal.h"
#include "loglimits.h"

#include <QByteArray>
#include <QElapsedTimer>
#include <QMutex>
#include <QTimer>

#include <functional>

class QLoggingCategory;

// Lets the first few records of one kind through in each interval and holds back the rest, as the
// kernel's printk ratelimit and journald do: an event repeated by the thousand (connections refused,
// a peer sending garbage) then costs a few lines a minute, not the user's disk. When an interval in
// which records were held back ends, the summary is handed their number, once; an interval without
// any ends silently, and the next record opens a new one.
//
// Every line that a peer's message can cause (a phone, a program on the local link or on DrawletApp's
// socket, a camera's answers) goes through one: either a limit of its own object's, or the
// process-wide limit of its kind (ofKind()). A kind names where its lines come from (their call site,
// or the call sites that say the same), and its limits are kept per source, as journald keeps them
// per service: the peer that causes the lines where one does (LogSource), so that a flood mutes only
// itself.
//
// The caller writes the records and the summary itself, so each keeps its own level, module and
// wording; the limit only decides. Any thread may ask it. The event loop of the thread that made it
// ends the intervals on time; without one, an interval that is over ends when the next record of its
// kind comes, its summary written before that record.
class JOURNIX_EXPORT LogRateLimit
{
public:
    static constexpr int DefaultBurst = LogLimits::Burst;
    static constexpr int DefaultIntervalMs = LogLimits::IntervalMs;

    // Gets the number of records held back and the length of the interval they fell in.
    using Summary = std::function<void(int heldBack, int intervalMs)>;
    // The same for a kind's limit, with the words that name the records held back: the kind, and the
    // peer that caused them where one did ("phone views out of range from phone 127.0.0.1:40212").
    using KindSummary = std::function<void(int heldBack, int intervalMs, const QByteArray &name)>;
    // Sources with a limit of their own in one kind at a time: a further one takes over the limit of
    // one whose interval is over, or shares one with the other peers while none is.
    static constexpr int MostSources = LogLimits::MostSources;

    explicit LogRateLimit(Summary summary, int burst = DefaultBurst, int intervalMs = DefaultIntervalMs);
    // Summarises what is held back at that moment: a run's last count is not lost. The summary must
    // still be callable then.
    ~LogRateLimit();

    // For the intervals opened from now on.
    void setLimit(int burst, int intervalMs);
    int burst() const;

    // Whether the record at hand is to be written; when it is not, it is counted for the summary.
    bool admit();
    // Records held back so far in the open interval.
    int heldBack() const;

    // The process-wide limit of one kind of record from the source at hand (LogSource::current()),
    // the kind named by the words its summary uses ("phone views out of range"): made on first use
    // with that call's summary and burst, the same object for every later call of the kind from that
    // source. Kinds last as long as the process; when the application's event loop ends, each
    // summarises what it holds (summariseKinds()).
    static LogRateLimit &ofKind(const char *kind, const KindSummary &summary, int burst = DefaultBurst);
    // For a record of a Qt logging category: whether the kind's limit lets it through, its summary
    // written as a message of the category and type. False, and not counted, while the category
    // drops that type.
    static bool admitKind(const char *kind, const QLoggingCategory &category, QtMsgType type);
    // Ends the open interval of every kind now, summarising what each held back.
    static void summariseKinds();

    // What a summary of a kind says: "<heldBack> more <kind> within <seconds> s, not logged one by one".
    static QByteArray summaryText(int heldBack, const char *kind, int intervalMs);
    // A summary that writes summaryText() as a message of the category and type (QtDebugMsg,
    // QtInfoMsg, QtWarningMsg or QtCriticalMsg), while the category lets that type through.
    static Summary toCategory(const QLoggingCategory &category, QtMsgType type, const char *kind);

private:
    // A kind's limit for the source, made or taken over; called with the kinds' lock held.
    static LogRateLimit &limitOf(const QByteArray &kind, const QByteArray &source, const KindSummary &summary,
                                 int burst);
    static QByteArray nameOf(const QByteArray &kind, const QByteArray &source);
    static void writeToCategory(const QLoggingCategory &category, QtMsgType type, const QByteArray &text);
    // Whether no interval is open, or the open one is over with nothing held back.
    bool isIdle() const;
    QByteArray name() const;

    // Ends the open interval when it is over (or at once); returns the count to summarise and sets
    // *length to the interval's length. Called with m_mutex held.
    int endInterval(bool evenIfRunning, int *length);
    void intervalTimedOut();
    void summarise(int heldBack, int length) const;
    void startTimer(int ms);

    Summary m_summary;
    mutable QMutex m_mutex;
    // A kind's limit: what its records are called, the source among them.
    QByteArray m_name;
    int m_burst = DefaultBurst;
    int m_intervalMs = DefaultIntervalMs;
    // The open interval: since when, how long, and what it let through and held back.
    QElapsedTimer m_clock;
    bool m_open = false;
    qint64 m_openedAt = 0;
    int m_openLength = 0;
    int m_admitted = 0;
    int m_heldBack = 0;
    // Ends the interval on time, in the thread it belongs to.
    QTimer m_interval;

    Q_DISABLE_COPY(LogRateLimit)
};
