/*
 * Stops the test's window-manager processes with SIGSTOP and continues them with SIGCONT, either
 * on request or when a deadline passes. The constructor collects the processes and starts a thread
 * that sleeps on the condition variable until the deadline set by holdFor. letGo and the
 * destructor resume early under the same mutex, and the destructor also wakes and joins that
 * thread.
 */
#include "busymanager.h"

#include "windowmanagerrun.h"

#include <csignal>

#include <unistd.h>

BusyManager::BusyManager(const QList<qint64> &notTheManager)
{
    for (qint64 child : WindowManagerRun::childrenOf(getpid())) {
        if (!notTheManager.contains(child))
            m_processes << child << WindowManagerRun::childrenOf(child);
    }
    m_ender = std::thread([this] { endHolds(); });
}

BusyManager::~BusyManager()
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_ending = true;
        // Resuming before the thread is joined means no process is left stopped once the object is
        // gone.
        resume();
    }
    m_changed.notify_all();
    m_ender.join();
}

void BusyManager::holdFor(int ms)
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        for (qint64 process : qAsConst(m_processes))
            ::kill(pid_t(process), SIGSTOP);
        m_held = true;
        m_holdEnds = Clock::now() + std::chrono::milliseconds(ms);
    }
    m_changed.notify_all();
}

void BusyManager::letGo()
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        resume();
    }
    m_changed.notify_all();
}

void BusyManager::endHolds()
{
    std::unique_lock<std::mutex> lock(m_mutex);
    while (!m_ending) {
        if (!m_holdEnds)
            m_changed.wait(lock);
        else if (Clock::now() >= *m_holdEnds)
            resume();
        else
            m_changed.wait_until(lock, *m_holdEnds);
    }
}

// With the mutex held.
void BusyManager::resume()
{
    m_holdEnds.reset();
    if (!m_held)
        return;
    for (qint64 process : qAsConst(m_processes))
        ::kill(pid_t(process), SIGCONT);
    m_held = false;
}
