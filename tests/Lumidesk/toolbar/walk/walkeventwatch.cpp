/*
 * Records, on a second X connection of its own, how the programs' top-level windows were stacked
 * and placed at each moment while an action runs, so a judge can later see whether any strayed in
 * between. start() reads the root's children once, then a thread waits on the server and on a wake
 * pipe, feeds each event to take(), and after each event stores a Moment of the programs' drawn
 * windows that lie on the screen. take() keeps m_order (index 0 at the bottom, appends on top),
 * m_tops and the m_kinds cache in step. Only the thread touches those once it runs, while the
 * moments and the stacking listings are shared under m_mutex. stop() must end the thread before
 * moments() and listings() are final.
 */
#include "walkeventwatch.h"

#include "walkconnection.h"

#include "x11/x11reply.h"

#include <cstdlib>

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

using platform::X11Reply;

namespace {

// A manager's frames hold the client this deep at most (kwin: frame, wrapper, client).
const int FrameDepth = 3;

// The X geometry's width and height leave out the border on both sides, so it is added back: 100
// by 50 with border 1 at (10,20) gives a 102 by 52 rectangle at (10,20).
QRect rectOf(int x, int y, int width, int height, int border)
{
    return QRect(x, y, width + 2 * border, height + 2 * border);
}

} // namespace

WalkEventWatch::WalkEventWatch() = default;

WalkEventWatch::~WalkEventWatch()
{
    stop();
}

bool WalkEventWatch::start(const QSet<quint32> &clientBits, const QSet<quint32> &ignored)
{
    // Ends any earlier watch first: its thread reads the state cleared below, so clearing it while
    // the thread still runs would race.
    stop();
    m_bits = clientBits;
    m_ignored = ignored;
    m_moments.clear();
    m_listings.clear();
    m_order.clear();
    m_tops.clear();
    m_kinds.clear();
    // A fresh connection for each watch, so its events are read by this thread alone and no other
    // reader of the test's connection takes them away.
    m_x = std::make_unique<WalkConnection>();
    if (!m_x->connected() || ::pipe2(m_wake, O_CLOEXEC) != 0)
        return false;
    // Substructure events on the root tell of every top-level window made, mapped, moved,
    // restacked or reparented, and property changes bring the manager's stacking list.
    const uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY | XCB_EVENT_MASK_PROPERTY_CHANGE;
    xcb_change_window_attributes(m_x->get(), m_x->root(), XCB_CW_EVENT_MASK, &mask);
    m_x->sync();
    // Read after the events are asked for: what changes meanwhile comes as an event as well, and taking
    // an event in twice changes nothing.
    readInitialStack();
    // The first moment is the stack as it stood before the action, marked settled.
    recordMoment(true);
    m_stopping = false;
    m_thread = std::thread([this] { run(); });
    return true;
}

void WalkEventWatch::stop()
{
    if (m_thread.joinable()) {
        // The thread checks this flag each time poll returns.
        m_stopping = true;
        const char wake = 1;
        // One byte on the pipe wakes the thread's poll even when the server sends nothing more.
        static_cast<void>(::write(m_wake[1], &wake, 1));
        m_thread.join();
    }
    // Closed descriptors are set to -1, so a second stop(), as the destructor makes, closes
    // nothing twice.
    for (int &fd : m_wake) {
        if (fd >= 0)
            ::close(fd);
        fd = -1;
    }
    m_x.reset();
}

QList<WalkEventWatch::Moment> WalkEventWatch::moments() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_moments;
}

QList<QList<quint32>> WalkEventWatch::listings() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_listings;
}

void WalkEventWatch::run()
{
    xcb_connection_t *c = m_x->get();
    const int fd = xcb_get_file_descriptor(c);
    for (;;) {
        pollfd fds[2] = {{fd, POLLIN, 0}, {m_wake[0], POLLIN, 0}};
        ::poll(fds, 2, -1);
        if (m_stopping) {
            // Everything the server sent before it answers this has come in once it has answered.
            m_x->sync();
        }
        // Each event read gives an unsettled moment, and once all queued events are read a settled
        // one marks where that sending came to rest.
        bool heard = false;
        while (xcb_generic_event_t *event = xcb_poll_for_event(c)) {
            take(event);
            free(event);
            recordMoment(false);
            heard = true;
        }
        if (heard)
            recordMoment(true);
        // Returns only after the final sync's events have been read, so nothing sent before stop()
        // is lost.
        if (m_stopping || xcb_connection_has_error(c))
            return;
    }
}

void WalkEventWatch::readInitialStack()
{
    for (quint32 id : m_x->children(m_x->root())) {
        Top top;
        const X11Reply<xcb_get_geometry_reply_t> geometry(
                xcb_get_geometry_reply(m_x->get(), xcb_get_geometry(m_x->get(), id), nullptr));
        if (geometry)
            top.rect = rectOf(geometry->x, geometry->y, geometry->width, geometry->height, geometry->border_width);
        top.mapped = m_x->viewable(id);
        top.seen = top.mapped;
        m_order.append(id);
        m_tops.insert(id, top);
    }
}

void WalkEventWatch::take(const void *received)
{
    const auto *event = static_cast<const xcb_generic_event_t *>(received);
    // What a manager sends a client in its name is no change of the server's.
    if (event->response_type & 0x80)
        return;
    const xcb_window_t root = m_x->root();
    switch (event->response_type & 0x7f) {
    case XCB_CREATE_NOTIFY: {
        const auto *create = reinterpret_cast<const xcb_create_notify_event_t *>(event);
        if (create->parent != root)
            break;
        // A window id may come again after a destroy; removing it first keeps it once in the
        // order, now on top.
        m_order.removeAll(create->window);
        m_order.append(create->window);
        const QRect rect = rectOf(create->x, create->y, create->width, create->height, create->border_width);
        // A new top starts unmapped and unseen, so no moment shows it until it is mapped.
        m_tops.insert(create->window, {rect, false, false});
        m_kinds.remove(create->window);
        break;
    }
    case XCB_DESTROY_NOTIFY: {
        const auto *destroy = reinterpret_cast<const xcb_destroy_notify_event_t *>(event);
        m_order.removeAll(destroy->window);
        m_tops.remove(destroy->window);
        m_kinds.remove(destroy->window);
        break;
    }
    case XCB_MAP_NOTIFY: {
        const auto *map = reinterpret_cast<const xcb_map_notify_event_t *>(event);
        if (m_tops.contains(map->window)) {
            m_tops[map->window].mapped = true;
            m_tops[map->window].seen = true;
        }
        break;
    }
    case XCB_UNMAP_NOTIFY: {
        const auto *unmap = reinterpret_cast<const xcb_unmap_notify_event_t *>(event);
        if (m_tops.contains(unmap->window))
            m_tops[unmap->window].mapped = false;
        break;
    }
    case XCB_REPARENT_NOTIFY: {
        const auto *reparent = reinterpret_cast<const xcb_reparent_notify_event_t *>(event);
        // A window taken into a frame, or given back to the root: what the frames hold is asked anew.
        for (auto it = m_kinds.begin(); it != m_kinds.end();) {
            if (it->client == 0 || it->client == reparent->window)
                it = m_kinds.erase(it);
            else
                ++it;
        }
        if (reparent->parent == root) {
            const QRect rect = m_x->rectOnScreen(reparent->window);
            m_order.removeAll(reparent->window);
            m_order.append(reparent->window);
            const bool mapped = m_x->viewable(reparent->window);
            // The event gives the new position on the root; the size is read from the server.
            m_tops.insert(reparent->window, {QRect(QPoint(reparent->x, reparent->y), rect.size()), mapped, mapped});
        } else if (m_tops.contains(reparent->window)) {
            // Taken from the root into a frame, the window is no longer a top, and its frame is
            // watched instead.
            m_order.removeAll(reparent->window);
            m_tops.remove(reparent->window);
        }
        break;
    }
    case XCB_CONFIGURE_NOTIFY: {
        const auto *configure = reinterpret_cast<const xcb_configure_notify_event_t *>(event);
        if (!m_tops.contains(configure->window))
            break;
        m_tops[configure->window].rect = rectOf(configure->x, configure->y, configure->width, configure->height,
                                                configure->border_width);
        // No sibling puts the window at the bottom; otherwise it goes just above the sibling.
        restack(configure->window, configure->above_sibling, configure->above_sibling == XCB_WINDOW_NONE);
        break;
    }
    case XCB_GRAVITY_NOTIFY: {
        const auto *gravity = reinterpret_cast<const xcb_gravity_notify_event_t *>(event);
        if (m_tops.contains(gravity->window))
            m_tops[gravity->window].rect.moveTopLeft(QPoint(gravity->x, gravity->y));
        break;
    }
    case XCB_PROPERTY_NOTIFY: {
        const auto *property = reinterpret_cast<const xcb_property_notify_event_t *>(event);
        if (property->window == root && property->atom == m_x->atom("_NET_CLIENT_LIST_STACKING")) {
            const QList<quint32> listing = m_x->values(root, "_NET_CLIENT_LIST_STACKING");
            std::lock_guard<std::mutex> lock(m_mutex);
            // The manager may rewrite the same list; only a change is kept.
            if (m_listings.isEmpty() || m_listings.last() != listing)
                m_listings.append(listing);
        }
        break;
    }
    case XCB_CIRCULATE_NOTIFY: {
        const auto *circulate = reinterpret_cast<const xcb_circulate_notify_event_t *>(event);
        if (!m_order.contains(circulate->window))
            break;
        m_order.removeAll(circulate->window);
        if (circulate->place == XCB_PLACE_ON_TOP)
            m_order.append(circulate->window);
        else
            m_order.prepend(circulate->window);
        break;
    }
    default:
        break;
    }
}

void WalkEventWatch::restack(quint32 window, quint32 sibling, bool toBottom)
{
    if (!m_order.contains(window))
        return;
    m_order.removeAll(window);
    if (toBottom) {
        m_order.prepend(window);
        return;
    }
    const int below = m_order.indexOf(sibling);
    // A sibling not in the order puts the window on top: with order [a, b, c], window d and
    // sibling b give [a, b, d, c], and an unknown sibling gives [a, b, c, d].
    m_order.insert(below < 0 ? m_order.size() : below + 1, window);
}

WalkEventWatch::Kind WalkEventWatch::kindOf(quint32 top)
{
    const auto known = m_kinds.constFind(top);
    if (known != m_kinds.cend())
        return *known;
    Kind kind;
    QList<quint32> level{top};
    // Breadth-first down at most FrameDepth levels below the top, taking the first window whose
    // client bits belong to a program and that is not ignored; the inner break ends its level, and
    // the loop's condition ends the search.
    for (int depth = 0; depth <= FrameDepth && !level.isEmpty() && !kind.client; ++depth) {
        QList<quint32> next;
        for (quint32 window : qAsConst(level)) {
            if (m_bits.contains(m_x->clientBits(window)) && !m_ignored.contains(window)) {
                kind.client = window;
                break;
            }
            if (depth < FrameDepth)
                next += m_x->children(window);
        }
        level = next;
    }
    if (kind.client) {
        const X11Reply<xcb_get_window_attributes_reply_t> attributes(
                xcb_get_window_attributes_reply(m_x->get(), xcb_get_window_attributes(m_x->get(), top), nullptr));
        const bool inputOutput = attributes && attributes->_class == XCB_WINDOW_CLASS_INPUT_OUTPUT;
        const bool toolTip = m_x->atomNames(kind.client, "_NET_WM_WINDOW_TYPE")
                                     .contains(QStringLiteral("_NET_WM_WINDOW_TYPE_TOOLTIP"));
        // An input-only top or a tooltip shows nothing of the program's own, so it is counted as
        // not drawn.
        kind.drawn = inputOutput && !toolTip;
    }
    // Kinds with no client are cached as well, so foreign windows are not searched again until a
    // reparent drops them.
    m_kinds.insert(top, kind);
    return kind;
}

void WalkEventWatch::recordMoment(bool settled)
{
    Moment moment;
    moment.settled = settled;
    const QRect screen = m_x->screen();
    // A level is the position in the whole order, other windows included, so a level counts from
    // the bottom of every top.
    for (int level = 0; level < m_order.size(); ++level) {
        const quint32 top = m_order.at(level);
        const Top placed = m_tops.value(top);
        // A window once mapped still counts when unmapped again, listed with mapped false, so the
        // moments show it going away.
        if (!placed.seen || !placed.rect.intersects(screen))
            continue;
        const Kind kind = kindOf(top);
        if (kind.client && kind.drawn)
            moment.shown.append({kind.client, placed.rect, level, placed.mapped});
    }
    std::lock_guard<std::mutex> lock(m_mutex);
    // Levels are left out of the comparison: the list's order already says how the shown windows
    // lie, and a change among other windows alone adds no moment.
    const auto same = [](const QList<Shown> &a, const QList<Shown> &b) {
        if (a.size() != b.size())
            return false;
        for (int i = 0; i < a.size(); ++i) {
            if (a.at(i).client != b.at(i).client || a.at(i).rect != b.at(i).rect || a.at(i).mapped != b.at(i).mapped)
                return false;
        }
        return true;
    };
    // The same stack again adds nothing but, at the end of a sending, that it settled.
    if (!m_moments.isEmpty() && same(m_moments.last().shown, moment.shown))
        m_moments.last().settled |= settled;
    else
        m_moments.append(moment);
}
