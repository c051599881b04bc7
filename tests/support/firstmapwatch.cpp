/*
 * Opens a second X connection of its own, asks for substructure notifications on the default
 * screen's root window, and hands the connection to a background thread that drains events and
 * calls the callback on the first map of a window that is not override-redirect. The destructor
 * raises the stop flag, joins the thread and only then deletes the connection, so listen() never
 * reads a freed connection. m_fired is swapped atomically, so the callback runs at most once.
 */
#include "firstmapwatch.h"

#include <xcb/xcb.h>

#include <poll.h>

#include <cstdlib>

// Wraps the xcb connection so that every exit path disconnects it by deleting a single object.
struct FirstMapWatch::Connection
{
    xcb_connection_t *connection = nullptr;

    ~Connection() { xcb_disconnect(connection); }
};

FirstMapWatch::FirstMapWatch(std::function<void()> mapped)
    : m_mapped(std::move(mapped))
{
}

FirstMapWatch::~FirstMapWatch()
{
    m_stop = true;
    if (m_thread.joinable())
        m_thread.join();
    delete m_connection;
}

bool FirstMapWatch::open()
{
    int screenNumber = 0;
    // xcb_connect writes the display's default screen into screenNumber, and the loop steps the
    // roots iterator forward to that screen.
    auto *connection = new Connection{xcb_connect(nullptr, &screenNumber)};
    xcb_screen_iterator_t screens = xcb_setup_roots_iterator(xcb_get_setup(connection->connection));
    for (int i = 0; i < screenNumber && screens.rem; ++i)
        xcb_screen_next(&screens);
    // xcb_connect returns an object even when it fails, so the error path still has to disconnect
    // it.
    if (xcb_connection_has_error(connection->connection) || !screens.rem) {
        delete connection;
        return false;
    }
    const uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
    xcb_change_window_attributes(connection->connection, screens.data->root, XCB_CW_EVENT_MASK, &mask);
    // Listening once the server has taken the request: a map from now on is heard.
    free(xcb_get_input_focus_reply(connection->connection, xcb_get_input_focus(connection->connection), nullptr));
    m_connection = connection;
    m_thread = std::thread(&FirstMapWatch::listen, this);
    return true;
}

void FirstMapWatch::listen()
{
    xcb_connection_t *c = m_connection->connection;
    pollfd readable = {xcb_get_file_descriptor(c), POLLIN, 0};
    // The 50 ms poll timeout bounds how long the destructor's join can wait after m_stop is set.
    while (!m_stop.load() && !xcb_connection_has_error(c)) {
        // All queued events are drained before sleeping, because poll sees only the socket and not
        // the events xcb has already buffered.
        while (xcb_generic_event_t *event = xcb_poll_for_event(c)) {
            const auto *map = reinterpret_cast<const xcb_map_notify_event_t *>(event);
            // Masking with 0x7f drops the top bit that marks events delivered through SendEvent,
            // so those count as maps too.
            if ((event->response_type & 0x7f) == XCB_MAP_NOTIFY && !map->override_redirect && !m_fired.exchange(true))
                m_mapped();
            free(event);
        }
        // Woken now and then to see whether the watch ends.
        ::poll(&readable, 1, 50);
    }
}
