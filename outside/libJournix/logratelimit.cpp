#include "logratelimit.h"

#include "logsource.h"

#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QHash>
#include <QLoggingCategory>
#include <QMutexLocker>
#include <QPair>
#include <QThread>

#include <utility>

namespace {

struct Kinds
{
    QMutex mutex;
    // By kind and source.
    QHash<QPair<QByteArray, QByteArray>, LogRateLimit *> bySource;
    // The peers with a limit of their own in each kind.
    QHash<QByteArray, QList<QByteArray>> sourcesOf;
    bool summarisedAtQuit = false;
};

// The source of the lines of the peers past LogRateLimit::MostSources in a kind.
const char OtherPeers[] = "other peers";

// Never destroyed: a record may come from another thread while the process ends.
Kinds &kinds()
{
    static Kinds *all = new Kinds;
    return *all;
}

} // namespace

LogRateLimit::LogRateLimit(Summary summary, int burst, int intervalMs)
    : m_summary(std::move(summary))
{
    setLimit(burst, intervalMs);
    m_clock.start();
    m_interval.setSingleShot(true);
    m_interval.setTimerType(Qt::PreciseTimer);
    QObject::connect(&m_interval, &QTimer::timeout, &m_interval, [this] { intervalTimedOut(); });
}

LogRateLimit::~LogRateLimit()
{
    m_interval.stop();
    int length = 0;
    int heldBack = 0;
    {
        QMutexLocker locker(&m_mutex);
        heldBack = endInterval(true, &length);
    }
    summarise(heldBack, length);
}

void LogRateLimit::setLimit(int burst, int intervalMs)
{
    QMutexLocker locker(&m_mutex);
    m_burst = qMax(burst, 0);
    m_intervalMs = qMax(intervalMs, 1);
}

int LogRateLimit::burst() const
{
    QMutexLocker locker(&m_mutex);
    return m_burst;
}

int LogRateLimit::heldBack() const
{
    QMutexLocker locker(&m_mutex);
    return m_heldBack;
}

bool LogRateLimit::admit()
{
    int endedLength = 0;
    int endedCount = 0;
    bool admitted = false;
    bool opened = false;
    int length = 0;
    {
        QMutexLocker locker(&m_mutex);
        // An interval whose timer could not end it (no event loop in its thread) ends here.
        endedCount = endInterval(false, &endedLength);
        if (!m_open) {
            m_open = true;
            m_openedAt = m_clock.elapsed();
            m_openLength = m_intervalMs;
            m_admitted = 0;
            m_heldBack = 0;
            opened = true;
            length = m_openLength;
        }
        admitted = m_admitted < m_burst;
        if (admitted)
            ++m_admitted;
        else
            ++m_heldBack;
    }
    // The last interval's count comes before the record that opens the next one.
    summarise(endedCount, endedLength);
    if (opened)
        startTimer(length);
    return admitted;
}

int LogRateLimit::endInterval(bool evenIfRunning, int *length)
{
    if (!m_open || (!evenIfRunning && m_clock.elapsed() - m_openedAt < m_openLength))
        return 0;
    m_open = false;
    m_admitted = 0;
    *length = m_openLength;
    return std::exchange(m_heldBack, 0);
}

void LogRateLimit::intervalTimedOut()
{
    int length = 0;
    int heldBack = 0;
    int remaining = 0;
    {
        QMutexLocker locker(&m_mutex);
        heldBack = endInterval(false, &length);
        if (m_open)
            remaining = int(qMax<qint64>(m_openLength - (m_clock.elapsed() - m_openedAt), 1));
    }
    summarise(heldBack, length);
    if (remaining > 0)
        m_interval.start(remaining);
}

void LogRateLimit::startTimer(int ms)
{
    // A thread without an event loop, or a program whose loop is gone: the next record ends the
    // interval instead.
    if (!QAbstractEventDispatcher::instance(m_interval.thread()))
        return;
    if (QThread::currentThread() == m_interval.thread()) {
        m_interval.start(ms);
        return;
    }
    // A timer is started in its own thread only; the call waits there for that thread's event loop.
    QMetaObject::invokeMethod(&m_interval, [this, ms] { m_interval.start(ms); }, Qt::QueuedConnection);
}

void LogRateLimit::summarise(int heldBack, int length) const
{
    if (heldBack > 0 && m_summary)
        m_summary(heldBack, length);
}

LogRateLimit &LogRateLimit::ofKind(const char *kind, const KindSummary &summary, int burst)
{
    Kinds &all = kinds();
    QMutexLocker locker(&all.mutex);
    return limitOf(QByteArray(kind), LogSource::current(), summary, burst);
}

LogRateLimit &LogRateLimit::limitOf(const QByteArray &kind, const QByteArray &source, const KindSummary &summary,
                                    int burst)
{
    Kinds &all = kinds();
    if (LogRateLimit *known = all.bySource.value({kind, source}))
        return *known;
    if (!source.isEmpty() && source != OtherPeers) {
        QList<QByteArray> &sources = all.sourcesOf[kind];
        if (sources.size() >= MostSources) {
            // The limit of a peer that has gone quiet serves the new one; a record of the old one that
            // is being admitted meanwhile counts for the new.
            for (QByteArray &quiet : sources) {
                LogRateLimit *limit = all.bySource.value({kind, quiet});
                if (!limit->isIdle())
                    continue;
                all.bySource.remove({kind, quiet});
                all.bySource.insert({kind, source}, limit);
                quiet = source;
                QMutexLocker renaming(&limit->m_mutex);
                limit->m_name = nameOf(kind, source);
                return *limit;
            }
            return limitOf(kind, QByteArray(OtherPeers), summary, burst);
        }
        sources.append(source);
    }
    auto *limit = new LogRateLimit(Summary(), burst);
    limit->m_name = nameOf(kind, source);
    if (summary)
        limit->m_summary = [limit, summary](int heldBack, int intervalMs) {
            summary(heldBack, intervalMs, limit->name());
        };
    // Its intervals end on the application's event loop, whichever thread saw the kind first.
    if (QCoreApplication *application = QCoreApplication::instance()) {
        limit->m_interval.moveToThread(application->thread());
        if (!all.summarisedAtQuit) {
            all.summarisedAtQuit = true;
            QObject::connect(application, &QCoreApplication::aboutToQuit, application, [] { summariseKinds(); });
        }
    }
    all.bySource.insert({kind, source}, limit);
    return *limit;
}

QByteArray LogRateLimit::nameOf(const QByteArray &kind, const QByteArray &source)
{
    return source.isEmpty() ? kind : kind + " from " + source;
}

bool LogRateLimit::isIdle() const
{
    QMutexLocker locker(&m_mutex);
    return !m_open || (m_heldBack == 0 && m_clock.elapsed() - m_openedAt >= m_openLength);
}

QByteArray LogRateLimit::name() const
{
    QMutexLocker locker(&m_mutex);
    return m_name;
}

bool LogRateLimit::admitKind(const char *kind, const QLoggingCategory &category, QtMsgType type)
{
    // A record the category drops costs no count and no summary.
    if (!category.isEnabled(type))
        return false;
    const QLoggingCategory *where = &category;
    const auto summary = [where, type](int heldBack, int intervalMs, const QByteArray &name) {
        writeToCategory(*where, type, summaryText(heldBack, name.constData(), intervalMs));
    };
    return ofKind(kind, summary).admit();
}

void LogRateLimit::summariseKinds()
{
    QList<LogRateLimit *> limits;
    {
        Kinds &all = kinds();
        QMutexLocker locker(&all.mutex);
        limits = all.bySource.values();
    }
    for (LogRateLimit *limit : qAsConst(limits)) {
        int length = 0;
        int heldBack = 0;
        {
            QMutexLocker locker(&limit->m_mutex);
            heldBack = limit->endInterval(true, &length);
        }
        limit->summarise(heldBack, length);
    }
}

QByteArray LogRateLimit::summaryText(int heldBack, const char *kind, int intervalMs)
{
    return QByteArray::number(heldBack) + " more " + kind + " within " + QByteArray::number(qMax(intervalMs / 1000, 1))
           + " s, not logged one by one";
}

LogRateLimit::Summary LogRateLimit::toCategory(const QLoggingCategory &category, QtMsgType type, const char *kind)
{
    const QLoggingCategory *where = &category;
    return [where, type, kind](int heldBack, int intervalMs) {
        writeToCategory(*where, type, summaryText(heldBack, kind, intervalMs));
    };
}

void LogRateLimit::writeToCategory(const QLoggingCategory &category, QtMsgType type, const QByteArray &text)
{
    if (!category.isEnabled(type))
        return;
    const QMessageLogger logger(nullptr, 0, nullptr, category.categoryName());
    switch (type) {
    case QtDebugMsg:
        logger.debug("%s", text.constData());
        break;
    case QtInfoMsg:
        logger.info("%s", text.constData());
        break;
    case QtCriticalMsg:
    case QtFatalMsg:
        logger.critical("%s", text.constData());
        break;
    case QtWarningMsg:
        logger.warning("%s", text.constData());
        break;
    }
}
