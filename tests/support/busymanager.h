#pragma once

// A window manager that lags behind the programs, as on a busy machine: the processes the test started
// for it are held for a while, so that whatever the programs ask of it meanwhile waits, and then go on.
// What a program does without the manager (its windows mapped and unmapped in the server, its drawing)
// goes on; so do clicks that reach a program past the manager. A click on a window the manager holds a
// grab on waits with it.

#include <QList>
#include <QObject>

class BusyManager
{
public:
    // The manager's processes: every process the test started itself but those given, with their own
    // children (a session bus runs some managers).
    explicit BusyManager(const QList<qint64> &notTheManager = {});
    ~BusyManager();
    BusyManager(const BusyManager &) = delete;
    BusyManager &operator=(const BusyManager &) = delete;

    // Holds the manager now and lets it go on after the time, from the event loop.
    void holdFor(int ms);
    // Lets it go on now.
    void letGo();
    bool held() const { return m_held; }
    bool found() const { return !m_processes.isEmpty(); }

private:
    QList<qint64> m_processes;
    bool m_held = false;
    int m_hold = 0;
    // The end of a hold goes with the object.
    QObject m_timers;
};
