#include "busymanager.h"

#include "windowmanagerrun.h"

#include <QTimer>

#include <csignal>

#include <unistd.h>

BusyManager::BusyManager(const QList<qint64> &notTheManager)
{
    for (qint64 child : WindowManagerRun::childrenOf(getpid())) {
        if (!notTheManager.contains(child))
            m_processes << child << WindowManagerRun::childrenOf(child);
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
