#pragma once

// The moment the X server maps a new top-level window, told from a thread and an X connection of the
// test's own, whatever the test's and the programs' event loops are doing: for a test that acts at once
// as a window comes (a window manager held right as it has put a window on the screen, before it drew it).

#include <atomic>
#include <functional>
#include <thread>

class FirstMapWatch
{
public:
    // `mapped` is called on the watch's own thread.
    explicit FirstMapWatch(std::function<void()> mapped);
    ~FirstMapWatch();
    FirstMapWatch(const FirstMapWatch &) = delete;
    FirstMapWatch &operator=(const FirstMapWatch &) = delete;

    // Connects to the display of $DISPLAY and listens to the root's children, the windows a manager
    // frames included; false when that fails. From then on, the first top-level window mapped that is not
    // a pop-up menu or tool tip of its own (override-redirect) calls `mapped`, once.
    bool open();
    bool fired() const { return m_fired.load(); }

private:
    void listen();

    std::function<void()> m_mapped;
    struct Connection;
    Connection *m_connection = nullptr;
    std::thread m_thread;
    std::atomic<bool> m_stop{false};
    std::atomic<bool> m_fired{false};
};
