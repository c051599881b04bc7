#include "busymanager.h"

#include <QDir>
#include <QFile>
#include <QTimer>

#include <csignal>

#include <unistd.h>

namespace {

QList<qint64> childrenOf(qint64 pid)
{
    QList<qint64> children;
    const QDir proc(QStringLiteral("/proc"));
    for (const QString &entry : proc.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        bool number = false;
        const qint64 each = entry.toLongLong(&number);
        QFile stat(proc.filePath(entry + QStringLiteral("/stat")));
        if (!number || !stat.open(QIODevice::ReadOnly))
            continue;
        const QByteArray line = stat.readAll();
        // The command name in parentheses may hold blanks: the fields after its closing one count.
        const QList<QByteArray> fields = line.mid(line.lastIndexOf(')') + 2).split(' ');
        if (fields.size() > 1 && fields.at(1).toLongLong() == pid)
            children.append(each);
    }
    return children;
}

} // namespace

BusyManager::BusyManager(const QList<qint64> &notTheManager)
{
    for (qint64 child : childrenOf(getpid())) {
        if (!notTheManager.contains(child))
            m_processes << child << childrenOf(child);
    }
}

BusyManager::~BusyManager()
{
    letGo();
}

void BusyManager::holdFor(int ms)
{
    for (qint64 process : qAsConst(m_processes))
        ::kill(pid_t(process), SIGSTOP);
    m_held = true;
    // A later hold replaces an earlier one: only its own end lets the manager go on.
    const int hold = ++m_hold;
    QTimer::singleShot(ms, &m_timers, [this, hold] {
        if (hold == m_hold)
            letGo();
    });
}

void BusyManager::letGo()
{
    if (!m_held)
        return;
    for (qint64 process : qAsConst(m_processes))
        ::kill(pid_t(process), SIGCONT);
    m_held = false;
}
