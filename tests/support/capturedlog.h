#pragma once

// The records the program's log system writes, kept in order for a test to read; the program's
// threads may write too.

#include "syslogger.h"

#include <QByteArray>
#include <QList>
#include <QMutex>
#include <QMutexLocker>

#include <algorithm>

class CapturedLog : public SysLogger
{
public:
    bool open() override { return true; }
    void close() override {}
    void write(const QByteArray &line) override
    {
        QMutexLocker locker(&m_mutex);
        m_lines.append(line);
    }

    // How many records hold the text.
    int count(const QByteArray &text) const
    {
        QMutexLocker locker(&m_mutex);
        return int(std::count_if(m_lines.cbegin(), m_lines.cend(),
                                 [&](const QByteArray &line) { return line.contains(text); }));
    }
    bool contains(const QByteArray &text) const { return count(text) > 0; }
    QList<QByteArray> lines() const
    {
        QMutexLocker locker(&m_mutex);
        return m_lines;
    }
    // What the records take in a file.
    qint64 bytes() const
    {
        QMutexLocker locker(&m_mutex);
        qint64 total = 0;
        for (const QByteArray &line : m_lines)
            total += line.size();
        return total;
    }
    bool isEmpty() const
    {
        QMutexLocker locker(&m_mutex);
        return m_lines.isEmpty();
    }
    void clear()
    {
        QMutexLocker locker(&m_mutex);
        m_lines.clear();
    }

private:
    mutable QMutex m_mutex;
    QList<QByteArray> m_lines;
};
