#include "logratelimit.h"

#include <QtGlobal>

#include <utility>

LogRateLimit::LogRateLimit(Summary summary, int burst, int intervalMs)
    : m_summary(std::move(summary))
{
    setLimit(burst, intervalMs);
    m_interval.setSingleShot(true);
    QObject::connect(&m_interval, &QTimer::timeout, &m_interval, [this] { endInterval(); });
}

LogRateLimit::~LogRateLimit()
{
    m_interval.stop();
    endInterval();
}

void LogRateLimit::setLimit(int burst, int intervalMs)
{
    m_burst = qMax(burst, 0);
    m_intervalMs = qMax(intervalMs, 1);
}

bool LogRateLimit::admit()
{
    if (!m_interval.isActive()) {
        m_admitted = 0;
        m_heldBack = 0;
        m_interval.start(m_intervalMs);
    }
    if (m_admitted < m_burst) {
        ++m_admitted;
        return true;
    }
    ++m_heldBack;
    return false;
}

void LogRateLimit::endInterval()
{
    const int heldBack = std::exchange(m_heldBack, 0);
    m_admitted = 0;
    if (heldBack > 0 && m_summary)
        m_summary(heldBack, m_interval.interval());
}
