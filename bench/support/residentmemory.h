#pragma once

// The resident memory of a process (VmRSS), as the benchmarks report it.

#include <QByteArray>
#include <QFile>
#include <QString>

// In KiB; of this process without a pid; -1 when it cannot be read.
inline long residentKiB(qint64 pid = 0)
{
    QFile status(pid > 0 ? QStringLiteral("/proc/%1/status").arg(pid) : QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').first().toLong();
    }
    return -1;
}
