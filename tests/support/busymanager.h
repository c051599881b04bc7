#pragma once

// A window manager that lags behind the programs, as on a busy machine: the processes the test started
// for it are held for a while, so that whatever the programs ask of it meanwhile waits, and then go on.
// What a program does without the manager (its windows mapped and unmapped in the server, its drawing)
// goes on; so do clicks that reach a program past the manager. A click on a window the manager holds a
// grab on waits with it.

#include <QList>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <thread>

class BusyManager
{
public:
    // The manager's processes: every process the test started itself but those given, with their own
    // children (a session bus runs some managers).
    explicit BusyManager(const QList<qint64> &notTheManager = {});
    ~BusyManager();
    BusyManager(const BusyManager &) = delete;
    BusyManager &operator=(const BusyManager &) = delete;

    // Holds the manager now and lets it go on after the time. A later hold replaces an earlier one.
    void holdFor(int ms);
    // Lets it go on now.
    void letGo();
    bool held() const { return m_held; }
    bool found() const { return !m_processes.isEmpty(); }

private:
    using Clock = std::chrono::steady_clock;

    void endHolds();
    void resume();

    QList<qint64> m_processes;
    std::atomic<bool> m_held{false};
    // A hold ends on a thread of its own, as a busy manager goes on whatever the program does: held while
    // it had the server grabbed (a compositor does that often), it stalls every request the test's own
    // thread waits on, the test's event loop with it.
    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::optional<Clock::time_point> m_holdEnds;
    bool m_ending = false;
    std::thread m_ender;
};
