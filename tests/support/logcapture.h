#pragma once

// Sends the program's log into a CapturedLog at the given level for as long as it lives, then gives
// the log system back as it was: no logger, the level before.

#include "capturedlog.h"
#include "journix.h"

class LogCapture
{
public:
    LogCapture(CapturedLog &log, int level)
        : m_journix(Journix::getSysJournix())
        , m_levelBefore(m_journix->logLevel())
    {
        m_journix->setLogger(&log);
        m_journix->setLogLevel(level);
        m_started = m_journix->startLog();
    }
    ~LogCapture()
    {
        m_journix->stopLog();
        m_journix->setLogger(nullptr);
        m_journix->setLogLevel(m_levelBefore);
    }
    LogCapture(const LogCapture &) = delete;
    LogCapture &operator=(const LogCapture &) = delete;

    bool started() const { return m_started; }

private:
    Journix *m_journix;
    int m_levelBefore;
    bool m_started = false;
};
