#pragma once

// A window manager of the test's own, in a thread of its own as a real one runs in a process of its
// own, and a slow one: it takes a window in (gives it a WM_STATE, puts it on top of the stack, as a
// manager places a new window, and maps it) or lets one go (takes the WM_STATE away) a while after it
// was asked to. It restacks a window as EWMH's _NET_RESTACK_WINDOW asks (a while after it was asked,
// when told so), or, told to take no such request, says so as the EWMH has it (xfwm4 does) and leaves
// them undone; it raises or lowers a window that asks to be, and answers what its selection converts to
// (ICCCM), at once. Told to, it keeps the windows of the program the user works in over those of every
// other program, as kwin does while a window of that program is active: it puts no other program's
// window above one of that program's, however asked, and lowers any window that asks.

#include <QtGlobal>

#include <xcb/xcb.h>

#include <atomic>
#include <thread>

class QWidget;

class TardyManager
{
public:
    explicit TardyManager(int answerAfterMs = 300, int restackAfterMs = 0, bool takesRestacks = true);
    ~TardyManager();
    TardyManager(const TardyManager &) = delete;
    TardyManager &operator=(const TardyManager &) = delete;

    // Holding the screen as ICCCM has it; false when another manager does.
    bool start();

    // From now on, no other program's window is put above a window of the program of `window`'s.
    void keepAboveOthers(quint32 window);

    // The WM_STATE the window holds: 0 when it has none.
    static quint32 stateOf(const QWidget *window);

private:
    void run();
    void handle(const xcb_generic_event_t *event);
    void configure(const xcb_configure_request_event_t *request);
    void restack(const xcb_client_message_event_t *message);
    void sayWhatIsSupported();
    // Whether restacking `window` above `sibling` (on top without one) would put it over a window of
    // the program kept above the others, not being one of its.
    bool raisesOverTheKept(xcb_window_t window, xcb_window_t sibling) const;

    int m_answerAfterMs;
    int m_restackAfterMs;
    bool m_takesRestacks;
    xcb_connection_t *m_connection = nullptr;
    xcb_window_t m_root = XCB_WINDOW_NONE;
    xcb_window_t m_owner = XCB_WINDOW_NONE;
    xcb_atom_t m_wmState = XCB_ATOM_NONE;
    xcb_atom_t m_restack = XCB_ATOM_NONE;
    xcb_atom_t m_targets = XCB_ATOM_NONE;
    xcb_atom_t m_stop = XCB_ATOM_NONE;
    std::atomic<quint32> m_keptClient{0};
    quint32 m_idMask = 0;
    std::thread m_thread;
};
