#pragma once

// The resident memory of a process (VmRSS), as the benchmarks report it.

#include <QByteArray>
#include <QFile>
#include <QString>

// A line of the process's status in KiB ("VmRSS", or "RssAnon" for what no file backs); of this process
// without a pid; -1 when it cannot be read.
inline long statusKiB(const QByteArray &name, qint64 pid = 0)
{
    QFile status(pid > 0 ? QStringLiteral("/proc/%1/status").arg(pid) : QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    const QByteArray key = name + ':';
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith(key))
            return line.mid(key.size()).trimmed().split(' ').first().toLong();
    }
    return -1;
}

inline long residentKiB(qint64 pid = 0)
{
    return statusKiB("VmRSS", pid);
}
