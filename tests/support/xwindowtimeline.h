#pragma once

// The windows of some programs as the screen showed them, event by event, between start() and stop():
// read on an X connection of the test's own from what the X server tells of the root's children (the
// windows themselves on a bare server, their frames under a window manager): each map, unmap, move and
// restack. It catches what lasts too short for a picture of the screen: a window that shows, even for
// one event, somewhere it was not asked to be, or under a window it must cover.
//
// Use: start() with the processes whose windows count, act (click, wait until the screen has what the
// action brings), stop(), then ask for the faults; a row watching one action after another starts the
// same timeline again for each.

#include <QHash>
#include <QList>
#include <QRect>
#include <QSet>
#include <QString>
#include <QStringList>

#include <xcb/xcb.h>

class QSocketNotifier;

class XWindowTimeline
{
public:
    XWindowTimeline() = default;
    ~XWindowTimeline();
    XWindowTimeline(const XWindowTimeline &) = delete;
    XWindowTimeline &operator=(const XWindowTimeline &) = delete;

    // Forgets the last recording and records the top-level windows of the processes (by their
    // _NET_WM_PID): those there now, and those they show meanwhile. False when the X server cannot be
    // reached.
    bool start(const QList<qint64> &processes);
    // Reads what the server told until now and stops recording.
    void stop();
    // The windows of the processes shown on the screen at the start, and at the stop.
    QSet<quint32> shownAtStart() const { return shownAt(0); }
    QSet<quint32> shownAtStop() const { return shownAt(m_steps.size() - 1); }

    // Each window of the processes that was, after some event, on the screen at a place other than
    // where it was at the start (shown then) or where it is at the stop (shown then). A window may
    // vanish, or show at the place it ends at; one shown and hidden meanwhile only where it first
    // showed. A window hidden still counts while the window manager holds it (ICCCM's WM_STATE): a
    // compositing manager fades it out where it lies then. Off the screen, or as a single pixel (a
    // frame a manager has yet to place), a window shows nothing.
    QStringList placeFaults() const;
    // Each event after which `lower` lay above `upper` while both were shown.
    QStringList orderFaults(quint32 upper, quint32 lower) const;
    // The events one a line, each with where the windows of the processes lay after it, for a
    // failure's message.
    QString text() const;

private:
    // A window of the processes after one event.
    struct State
    {
        // The root's child that holds it (none once it is gone), its place, whether it is mapped.
        xcb_window_t top = XCB_WINDOW_NONE;
        QRect place;
        bool topMapped = false;
        // Shown on the screen: mapped, in a frame that is mapped.
        bool shown = false;
        // A window manager holds it (ICCCM's WM_STATE), shown or hidden.
        bool held = false;
        int level = -1;

        bool operator==(const State &other) const;
    };
    struct Step
    {
        QString event;
        QHash<xcb_window_t, State> states;
    };
    struct Top
    {
        QRect place;
        bool mapped = false;
    };
    struct Client
    {
        xcb_window_t top = XCB_WINDOW_NONE;
        bool mapped = false;
        bool held = false;
        QString title;
    };

    QSet<quint32> shownAt(int step) const;
    bool showsSomething(const QRect &place) const;
    void readEvents();
    void handle(const xcb_generic_event_t *event);
    void handleOnRoot(const xcb_generic_event_t *event);
    void handleOnClient(const xcb_generic_event_t *event);
    void addTop(xcb_window_t window, const QRect &place, bool mapped);
    void removeTop(xcb_window_t window);
    // Finds the window of the processes that the root's child holds, if any, and follows it.
    void claim(xcb_window_t top);
    void follow(xcb_window_t client, xcb_window_t top);
    bool heldByManager(xcb_window_t client) const;
    // The window's title where it is a window of the processes or holds one; its number otherwise.
    QString nameOf(xcb_window_t window) const;
    void record(const QString &event);

    xcb_connection_t *m_connection = nullptr;
    xcb_window_t m_root = XCB_WINDOW_NONE;
    QRect m_screen;
    QSocketNotifier *m_notifier = nullptr;
    QSet<qint64> m_processes;
    // The root's children from the bottom of the stack up, and where each lies.
    QList<xcb_window_t> m_stack;
    QHash<xcb_window_t, Top> m_tops;
    QSet<xcb_window_t> m_claimed;
    QHash<xcb_window_t, Client> m_clients;
    QList<Step> m_steps;
};
