/*
 * Records, on an X connection of its own, how the windows of chosen processes appear over time. It
 * watches the root's children ("tops") and their stacking order, finds in each top the window of a
 * watched process, and follows that window's mapping, reparenting and WM_STATE. Each handled event
 * adds a step holding one State per followed window, unless nothing changed since the last step.
 * start() opens the connection and stop() drains it; the steps then stay for shownAt, placeFaults,
 * orderFaults and text, which judge or print them.
 */
#include "xwindowtimeline.h"

#include "x11/x11reply.h"
#include "x11/x11windowtree.h"

#include <QSocketNotifier>
#include <QVector>

#include <cstddef>
#include <cstdlib>
#include <cstring>

using platform::X11Reply;
using platform::X11WindowTree;

namespace {

// Interning with only_if_exists 0 creates the atom if needed; NONE comes back only when the
// request fails.
xcb_atom_t atomOf(xcb_connection_t *connection, const char *name)
{
    const X11Reply<xcb_intern_atom_reply_t> reply(
            xcb_intern_atom_reply(connection, xcb_intern_atom(connection, 0, uint16_t(qstrlen(name)), name), nullptr));
    return reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
}

// The length is in 32-bit units, so at most 4096 bytes are read, of any type; a failed request
// gives an empty array.
QByteArray propertyOf(xcb_connection_t *connection, xcb_window_t window, const char *name)
{
    const X11Reply<xcb_get_property_reply_t> reply(xcb_get_property_reply(
            connection, xcb_get_property(connection, 0, window, atomOf(connection, name), XCB_ATOM_ANY, 0, 1024),
            nullptr));
    if (!reply)
        return QByteArray();
    return QByteArray(static_cast<const char *>(xcb_get_property_value(reply.get())),
                      xcb_get_property_value_length(reply.get()));
}

// Takes the first four bytes in host order, or 0 when the property is shorter, so a missing
// _NET_WM_PID reads as process 0.
quint32 firstValue(const QByteArray &property)
{
    quint32 value = 0;
    if (property.size() >= int(sizeof value))
        std::memcpy(&value, property.constData(), sizeof value);
    return value;
}

// E.g. window 0x1a00003 gives "0x1a00003".
QString hex(xcb_window_t window)
{
    return QStringLiteral("0x%1").arg(window, 0, 16);
}

// ICCCM's WM_STATE of a window its manager let go.
const quint32 WithdrawnState = 0;

// E.g. a place at 10,20 of 300 by 200 gives "10,20 300x200".
QString placeText(const QRect &place)
{
    return QStringLiteral("%1,%2 %3x%4").arg(place.x()).arg(place.y()).arg(place.width()).arg(place.height());
}

} // namespace

// All fields count, so record() keeps a step whenever any window's frame, place, visibility, hold
// or level changed.
bool XWindowTimeline::State::operator==(const State &other) const
{
    return top == other.top && place == other.place && topMapped == other.topMapped && shown == other.shown
           && held == other.held && level == other.level;
}

// Unlike stop(), this does not read the pending events; the steps simply end where they were.
XWindowTimeline::~XWindowTimeline()
{
    delete m_notifier;
    if (m_connection)
        xcb_disconnect(m_connection);
}

// stop() first drains and closes any earlier connection, and every table is cleared, so each start
// begins a new timeline.
bool XWindowTimeline::start(const QList<qint64> &processes)
{
    stop();
    m_stack.clear();
    m_tops.clear();
    m_claimed.clear();
    m_clients.clear();
    m_steps.clear();
    m_processes = QSet<qint64>(processes.cbegin(), processes.cend());
    m_connection = xcb_connect(nullptr, nullptr);
    // A failed connection must still be disconnected to be freed; the timeline then has no steps
    // at all.
    if (xcb_connection_has_error(m_connection)) {
        xcb_disconnect(m_connection);
        m_connection = nullptr;
        return false;
    }
    // Only the first screen is watched; m_screen is its full area, which showsSomething tests
    // against.
    const xcb_screen_t *screen = xcb_setup_roots_iterator(xcb_get_setup(m_connection)).data;
    m_root = screen->root;
    m_screen = QRect(0, 0, screen->width_in_pixels, screen->height_in_pixels);

    // Nothing changes between the first read and the first event.
    xcb_grab_server(m_connection);
    const uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
    // Events are selected before the tree is read, both under the grab, so each change after the
    // read arrives as an event and none is lost between the two.
    xcb_change_window_attributes(m_connection, m_root, XCB_CW_EVENT_MASK, &mask);
    const QVector<xcb_window_t> children = X11WindowTree::childrenOf(m_connection, m_root);
    // The children come from bottom to top, so appending them gives m_stack the server's order; a
    // top counts as mapped even when it is unviewable.
    for (xcb_window_t child : children) {
        const X11Reply<xcb_get_geometry_reply_t> geometry(
                xcb_get_geometry_reply(m_connection, xcb_get_geometry(m_connection, child), nullptr));
        const X11Reply<xcb_get_window_attributes_reply_t> attributes(xcb_get_window_attributes_reply(
                m_connection, xcb_get_window_attributes(m_connection, child), nullptr));
        if (geometry && attributes)
            addTop(child, QRect(geometry->x, geometry->y, geometry->width, geometry->height),
                   attributes->map_state != XCB_MAP_STATE_UNMAPPED);
    }
    // Claiming waits until every top is known, because follow() and the records look tops up in
    // m_tops.
    for (xcb_window_t child : children)
        claim(child);
    xcb_ungrab_server(m_connection);
    xcb_flush(m_connection);
    // Step 0 is the state at the start; the fault messages count events from 1 on.
    record(QStringLiteral("the start"));

    m_notifier = new QSocketNotifier(xcb_get_file_descriptor(m_connection), QSocketNotifier::Read);
    QObject::connect(m_notifier, &QSocketNotifier::activated, [this] { readEvents(); });
    return true;
}

// Does nothing without a connection, so it is safe to call twice or before start().
void XWindowTimeline::stop()
{
    if (!m_connection)
        return;
    // Every event the server made before this reply is in once the reply is.
    std::free(xcb_get_input_focus_reply(m_connection, xcb_get_input_focus(m_connection), nullptr));
    // Drains the events the round trip made sure of before the notifier and connection go.
    readEvents();
    delete m_notifier;
    m_notifier = nullptr;
    xcb_disconnect(m_connection);
    m_connection = nullptr;
}

void XWindowTimeline::readEvents()
{
    while (xcb_generic_event_t *event = xcb_poll_for_event(m_connection)) {
        handle(event);
        std::free(event);
    }
}

void XWindowTimeline::handle(const xcb_generic_event_t *event)
{
    // Masking with 0x7f also takes events another client sent.
    switch (event->response_type & 0x7f) {
    case XCB_CREATE_NOTIFY:
    case XCB_DESTROY_NOTIFY:
    case XCB_MAP_NOTIFY:
    case XCB_UNMAP_NOTIFY:
    case XCB_CONFIGURE_NOTIFY:
    case XCB_REPARENT_NOTIFY:
    case XCB_PROPERTY_NOTIFY:
        break;
    default:
        return;
    }
    // Each of these tells first the window it is reported for (a created window's parent): the root for
    // its children's events, a window of the processes for its own in a frame (the same event comes for
    // both where the window is the root's child).
    xcb_window_t on = XCB_WINDOW_NONE;
    // The X protocol puts that window at the same place, after the sequence number, in all seven
    // event types, so one offset reads it for each.
    std::memcpy(&on, reinterpret_cast<const char *>(event) + offsetof(xcb_map_notify_event_t, event), sizeof on);
    if (on == m_root)
        handleOnRoot(event);
    else
        handleOnClient(event);
}

void XWindowTimeline::handleOnRoot(const xcb_generic_event_t *event)
{
    switch (event->response_type & 0x7f) {
    case XCB_CREATE_NOTIFY: {
        const auto *create = reinterpret_cast<const xcb_create_notify_event_t *>(event);
        // The server stacks a new window above its siblings, so addTop puts it at the top,
        // unmapped.
        addTop(create->window, QRect(create->x, create->y, create->width, create->height), false);
        record(QStringLiteral("CreateNotify of %1").arg(hex(create->window)));
        break;
    }
    case XCB_DESTROY_NOTIFY: {
        const xcb_window_t window = reinterpret_cast<const xcb_destroy_notify_event_t *>(event)->window;
        // The name is read first because removeTop clears the client's top that nameOf matches on.
        const QString name = nameOf(window);
        removeTop(window);
        record(QStringLiteral("DestroyNotify of %1").arg(name));
        break;
    }
    case XCB_MAP_NOTIFY:
    case XCB_UNMAP_NOTIFY: {
        const bool mapped = (event->response_type & 0x7f) == XCB_MAP_NOTIFY;
        const xcb_window_t window = mapped ? reinterpret_cast<const xcb_map_notify_event_t *>(event)->window
                                           : reinterpret_cast<const xcb_unmap_notify_event_t *>(event)->window;
        // Tops the timeline never learnt of are ignored, and no step is recorded for them.
        if (!m_tops.contains(window))
            return;
        m_tops[window].mapped = mapped;
        // Mapped, a frame holds the window it was made for.
        if (mapped)
            claim(window);
        record(QStringLiteral("%1 of %2").arg(mapped ? "MapNotify" : "UnmapNotify", nameOf(window)));
        break;
    }
    case XCB_CONFIGURE_NOTIFY: {
        const auto *configure = reinterpret_cast<const xcb_configure_notify_event_t *>(event);
        if (!m_tops.contains(configure->window))
            return;
        const QRect place(configure->x, configure->y, configure->width, configure->height);
        m_tops[configure->window].place = place;
        m_stack.removeAll(configure->window);
        // A NONE or unknown sibling makes indexOf give -1, so the window goes to the bottom at
        // index 0; otherwise it lands just above its sibling.
        m_stack.insert(m_stack.indexOf(configure->above_sibling) + 1, configure->window);
        record(QStringLiteral("ConfigureNotify of %1 to %2 above %3")
                       .arg(nameOf(configure->window), placeText(place), nameOf(configure->above_sibling)));
        break;
    }
    case XCB_REPARENT_NOTIFY: {
        const auto *reparent = reinterpret_cast<const xcb_reparent_notify_event_t *>(event);
        // Reported on the root with another parent, the root's child went into a frame, so it is
        // no longer a top; its client, if followed, learns its new top from its own event.
        if (reparent->parent != m_root) {
            removeTop(reparent->window);
            return;
        }
        // Let go by its manager, the window is the root's child again, on top and unmapped.
        const X11Reply<xcb_get_geometry_reply_t> geometry(
                xcb_get_geometry_reply(m_connection, xcb_get_geometry(m_connection, reparent->window), nullptr));
        // A window that is already gone gets a 1x1 place.
        const QSize size = geometry ? QSize(geometry->width, geometry->height) : QSize(1, 1);
        addTop(reparent->window, QRect(QPoint(reparent->x, reparent->y), size), false);
        // A followed client becomes its own top; any other window is searched again, since
        // removeTop cleared its claim.
        if (m_clients.contains(reparent->window))
            follow(reparent->window, reparent->window);
        else
            claim(reparent->window);
        record(QStringLiteral("ReparentNotify of %1 to the root").arg(nameOf(reparent->window)));
        break;
    }
    default:
        break;
    }
}

void XWindowTimeline::handleOnClient(const xcb_generic_event_t *event)
{
    switch (event->response_type & 0x7f) {
    case XCB_MAP_NOTIFY:
    case XCB_UNMAP_NOTIFY: {
        const bool mapped = (event->response_type & 0x7f) == XCB_MAP_NOTIFY;
        const xcb_window_t window = mapped ? reinterpret_cast<const xcb_map_notify_event_t *>(event)->window
                                           : reinterpret_cast<const xcb_unmap_notify_event_t *>(event)->window;
        if (!m_clients.contains(window))
            return;
        m_clients[window].mapped = mapped;
        record(QStringLiteral("%1 of %2 in its frame").arg(mapped ? "MapNotify" : "UnmapNotify", nameOf(window)));
        break;
    }
    case XCB_REPARENT_NOTIFY: {
        const auto *reparent = reinterpret_cast<const xcb_reparent_notify_event_t *>(event);
        // A move to the root is handled by the same event on the root.
        if (reparent->parent == m_root || !m_clients.contains(reparent->window))
            return;
        m_clients[reparent->window].top = X11WindowTree::topOf(m_connection, m_root, reparent->parent);
        record(QStringLiteral("ReparentNotify of %1 into %2").arg(nameOf(reparent->window), hex(reparent->parent)));
        break;
    }
    case XCB_DESTROY_NOTIFY: {
        const xcb_window_t window = reinterpret_cast<const xcb_destroy_notify_event_t *>(event)->window;
        if (!m_clients.contains(window))
            return;
        // The title is kept so that earlier and later steps still name it; with no top it is never
        // shown again.
        m_clients[window] = Client{XCB_WINDOW_NONE, false, false, m_clients.value(window).title};
        record(QStringLiteral("DestroyNotify of %1").arg(nameOf(window)));
        break;
    }
    case XCB_PROPERTY_NOTIFY: {
        const auto *property = reinterpret_cast<const xcb_property_notify_event_t *>(event);
        // Each such event costs an atom round trip; changes of other properties are ignored.
        if (!m_clients.contains(property->window) || property->atom != atomOf(m_connection, "WM_STATE"))
            return;
        m_clients[property->window].held = heldByManager(property->window);
        record(QStringLiteral("WM_STATE of %1 changed").arg(nameOf(property->window)));
        break;
    }
    default:
        break;
    }
}

void XWindowTimeline::addTop(xcb_window_t window, const QRect &place, bool mapped)
{
    // Removing first keeps each window once in m_stack when a top is added again; insert replaces
    // its old Top.
    m_stack.removeAll(window);
    m_stack.append(window);
    m_tops.insert(window, Top{place, mapped});
}

void XWindowTimeline::removeTop(xcb_window_t window)
{
    m_stack.removeAll(window);
    m_tops.remove(window);
    // Forgetting the claim lets a window that later comes back to the root be searched again.
    m_claimed.remove(window);
    for (Client &client : m_clients) {
        if (client.top == window)
            client.top = XCB_WINDOW_NONE;
    }
}

void XWindowTimeline::claim(xcb_window_t top)
{
    // A top is searched once only after a marked window is found in it; a top without one is tried
    // again when it is mapped.
    if (m_claimed.contains(top))
        return;
    // The window itself on a bare server, a window in its frame under a manager (kwin nests it in two).
    QVector<xcb_window_t> level{top};
    // Breadth first over at most three levels: the top, its children, and theirs, where kwin's
    // client lies inside two windows.
    for (int depth = 0; depth < 3 && !level.isEmpty(); ++depth) {
        QVector<xcb_window_t> below;
        for (xcb_window_t window : qAsConst(level)) {
            const qint64 process = firstValue(propertyOf(m_connection, window, "_NET_WM_PID"));
            if (process == 0) {
                below += X11WindowTree::childrenOf(m_connection, window);
                continue;
            }
            // The first window with a nonzero pid decides the whole top, so a top of an unwatched
            // process is marked and never searched again.
            m_claimed.insert(top);
            if (m_processes.contains(process))
                follow(window, top);
            return;
        }
        level = below;
    }
}

void XWindowTimeline::follow(xcb_window_t client, xcb_window_t top)
{
    if (!m_clients.contains(client)) {
        // Its own events tell of it inside a frame, and of its manager holding it.
        const uint32_t mask = XCB_EVENT_MASK_STRUCTURE_NOTIFY | XCB_EVENT_MASK_PROPERTY_CHANGE;
        // This sets this connection's mask on the client, for its own map, unmap, reparent and
        // destroy events and its property changes.
        xcb_change_window_attributes(m_connection, client, XCB_CW_EVENT_MASK, &mask);
        QByteArray title = propertyOf(m_connection, client, "_NET_WM_NAME");
        if (title.isEmpty())
            title = propertyOf(m_connection, client, "WM_NAME");
        // The raw bytes are read as UTF-8 whether the name came from _NET_WM_NAME or WM_NAME.
        m_clients[client].title = QString::fromUtf8(title);
    }
    const X11Reply<xcb_get_window_attributes_reply_t> attributes(
            xcb_get_window_attributes_reply(m_connection, xcb_get_window_attributes(m_connection, client), nullptr));
    Client &each = m_clients[client];
    each.top = top;
    // An unviewable client, mapped inside an unmapped frame, still counts as mapped.
    each.mapped = attributes && attributes->map_state != XCB_MAP_STATE_UNMAPPED;
    each.held = heldByManager(client);
}

bool XWindowTimeline::heldByManager(xcb_window_t client) const
{
    // ICCCM: a manager that took the window in says so in WM_STATE, normal or iconic, until it lets go.
    const QByteArray state = propertyOf(m_connection, client, "WM_STATE");
    // Normal (1) and iconic (3) both count as held; a missing or short property does not.
    return state.size() >= 4 && firstValue(state) != WithdrawnState;
}

QString XWindowTimeline::nameOf(xcb_window_t window) const
{
    for (auto it = m_clients.cbegin(); it != m_clients.cend(); ++it) {
        // A client's frame is named after the client too, so the messages say whose frame moved.
        if (it.key() == window || it->top == window)
            return QStringLiteral("\"%1\" (%2)").arg(it->title, hex(window));
    }
    return hex(window);
}

void XWindowTimeline::record(const QString &event)
{
    Step step{event, {}};
    for (auto it = m_clients.cbegin(); it != m_clients.cend(); ++it) {
        State state;
        state.top = it->top;
        state.held = it->held;
        // With its top unknown, the window keeps an empty place and an unmapped top, so it counts
        // as not shown.
        if (m_tops.contains(it->top)) {
            const Top &top = m_tops[it->top];
            state.place = top.place;
            state.topMapped = top.mapped;
            state.level = m_stack.indexOf(it->top);
        }
        // A window that is its own top shows when it is mapped; one in a frame needs both itself
        // and the frame mapped.
        state.shown = state.topMapped && (it->top == it.key() || it->mapped);
        step.states.insert(it.key(), state);
    }
    // Equal snapshots are dropped, so steps mark changes only, and an event that changed nothing
    // leaves no step.
    if (!m_steps.isEmpty() && m_steps.last().states == step.states)
        return;
    m_steps.append(step);
}

bool XWindowTimeline::showsSomething(const QRect &place) const
{
    // A manager that makes a frame for a window may map it as a single pixel in the corner before it
    // gives it its place (kwin), and shows it only then.
    return place.intersects(m_screen) && place.width() * place.height() > 1;
}

QSet<quint32> XWindowTimeline::shownAt(int step) const
{
    QSet<quint32> shown;
    // An index out of range gives an empty set.
    if (step < 0 || step >= m_steps.size())
        return shown;
    const QHash<xcb_window_t, State> &states = m_steps.at(step).states;
    for (auto it = states.cbegin(); it != states.cend(); ++it) {
        if (it->shown)
            shown.insert(it.key());
    }
    return shown;
}

QStringList XWindowTimeline::placeFaults() const
{
    QStringList faults;
    if (m_steps.isEmpty())
        return faults;
    for (auto it = m_clients.cbegin(); it != m_clients.cend(); ++it) {
        const xcb_window_t window = it.key();
        const State first = m_steps.first().states.value(window);
        const State last = m_steps.last().states.value(window);
        // The allowed places are where the window was shown at the first and last steps; if it was
        // shown at neither, the first place where it was shown at all is used.
        QList<QRect> allowed;
        if (first.shown)
            allowed << first.place;
        if (last.shown)
            allowed << last.place;
        for (int i = 0; allowed.isEmpty() && i < m_steps.size(); ++i) {
            if (m_steps.at(i).states.value(window).shown)
                allowed << m_steps.at(i).states.value(window).place;
        }
        xcb_window_t seenTop = XCB_WINDOW_NONE;
        for (int i = 0; i < m_steps.size(); ++i) {
            const State state = m_steps.at(i).states.value(window);
            if (state.shown)
                seenTop = state.top;
            // A window that is still held in the frame it was last shown in counts as seen, e.g.
            // its frame moving while it is minimised.
            const bool seen = state.shown || (state.held && state.top != XCB_WINDOW_NONE && state.top == seenTop);
            // Places of one pixel or off the screen are passed over, e.g. kwin's 1x1 frame at 0,0
            // before it gets its place.
            if (!seen || !showsSomething(state.place) || allowed.contains(state.place))
                continue;
            QStringList places;
            for (const QRect &place : qAsConst(allowed))
                places << placeText(place);
            faults << QStringLiteral("\"%1\" %2 at %3 after event %4 of %5 (%6), not at %7")
                              .arg(it->title, state.shown ? QStringLiteral("shown") : QStringLiteral("hidden, still held,"),
                                   placeText(state.place))
                              .arg(i)
                              .arg(m_steps.size() - 1)
                              .arg(m_steps.at(i).event, places.join(QStringLiteral(" or ")));
            // Only the first wrong place of each window is reported.
            break;
        }
    }
    return faults;
}

QStringList XWindowTimeline::orderFaults(quint32 upper, quint32 lower) const
{
    QStringList events;
    for (int i = 0; i < m_steps.size(); ++i) {
        const State up = m_steps.at(i).states.value(upper);
        const State low = m_steps.at(i).states.value(lower);
        // Levels are indexes in m_stack from the bottom, so a smaller level for upper means lower
        // lay above it while both were shown.
        if (up.shown && low.shown && up.level < low.level)
            events << QStringLiteral("%1 (%2)").arg(i).arg(m_steps.at(i).event);
    }
    if (events.isEmpty())
        return {};
    return {QStringLiteral("\"%1\" lay above \"%2\" after %3 of %4 events: %5")
                    .arg(m_clients.value(lower).title, m_clients.value(upper).title)
                    .arg(events.size())
                    .arg(m_steps.size() - 1)
                    .arg(events.join(QStringLiteral(", ")))};
}

QString XWindowTimeline::text() const
{
    QStringList lines;
    for (int i = 0; i < m_steps.size(); ++i) {
        QStringList windows;
        const QHash<xcb_window_t, State> &states = m_steps.at(i).states;
        for (auto it = states.cbegin(); it != states.cend(); ++it) {
            // Windows that have no top, or no longer have one, are left out of the line.
            if (it->top == XCB_WINDOW_NONE)
                continue;
            windows << QStringLiteral("\"%1\" %2 %3%4 level %5")
                               .arg(m_clients.value(it.key()).title, placeText(it->place),
                                    it->shown ? QStringLiteral("shown") : QStringLiteral("hidden"),
                                    it->held ? QStringLiteral(" held") : QString())
                               .arg(it->level);
        }
        // Sorting undoes the hash order, so the same steps always print the same text.
        windows.sort();
        lines << QStringLiteral("%1. %2: %3").arg(i).arg(m_steps.at(i).event, windows.join(QStringLiteral("; ")));
    }
    return lines.join(QLatin1Char('\n'));
}
