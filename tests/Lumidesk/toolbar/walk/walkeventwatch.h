#pragma once

// What the screen showed of the programs' windows while one action of the user's ran, moment by moment:
// a connection of the walker's own, on a thread of its own, hears every map, unmap, move, resize and
// restack of the root's children (the windows themselves on a bare server, their frames under a
// manager) and keeps the stack as the server has it. A moment follows each event. A settled moment is
// the stack as it stands once the events the server sent together have been taken in: a manager that
// restacks several windows sends a restack for each, and the order between two of them is on the screen
// for nobody.

#include <QHash>
#include <QList>
#include <QRect>
#include <QSet>
#include <QString>

#include <atomic>
#include <memory>
#include <mutex>
#include <thread>

class WalkConnection;

class WalkEventWatch
{
public:
    // One of the programs' windows at a moment: on the screen, or taken off it since the action began
    // (a compositing manager may go on showing what it showed last, where the window is moved to).
    struct Shown
    {
        quint32 client = 0;
        QRect rect;
        // Its place in the stack, bottom 0.
        int level = 0;
        bool mapped = false;
    };
    struct Moment
    {
        QList<Shown> shown;
        bool settled = false;
    };

    WalkEventWatch();
    ~WalkEventWatch();
    WalkEventWatch(const WalkEventWatch &) = delete;
    WalkEventWatch &operator=(const WalkEventWatch &) = delete;

    // Starts hearing the server. Windows whose ids carry one of `clientBits` are the programs' (each
    // client's windows share those bits); `ignored` are not. False when the connection failed.
    bool start(const QSet<quint32> &clientBits, const QSet<quint32> &ignored);
    // Stops hearing it; what it heard stays for the judging.
    void stop();

    QList<Moment> moments() const;
    // The window manager's stacking list (_NET_CLIENT_LIST_STACKING, bottom to top) each time it said it
    // anew: a compositing manager draws the windows in that order, whatever the server's.
    QList<QList<quint32>> listings() const;

private:
    struct Top
    {
        QRect rect;
        bool mapped = false;
        // Mapped at some moment since the watch began.
        bool seen = false;
    };
    // What a root's child is to the walk, once asked.
    struct Kind
    {
        // The programs' window it holds; 0 when it holds none.
        quint32 client = 0;
        // It draws something a user could see: an input-output window, no tool tip.
        bool drawn = false;
    };

    void run();
    void readInitialStack();
    void take(const void *event);
    void restack(quint32 window, quint32 sibling, bool toBottom);
    Kind kindOf(quint32 top);
    void recordMoment(bool settled);

    std::unique_ptr<WalkConnection> m_x;
    std::thread m_thread;
    int m_wake[2] = {-1, -1};
    std::atomic<bool> m_stopping{false};
    QSet<quint32> m_bits;
    QSet<quint32> m_ignored;
    // The root's children bottom to top, and what each is.
    QList<quint32> m_order;
    QHash<quint32, Top> m_tops;
    QHash<quint32, Kind> m_kinds;
    mutable std::mutex m_mutex;
    QList<Moment> m_moments;
    QList<QList<quint32>> m_listings;
};
