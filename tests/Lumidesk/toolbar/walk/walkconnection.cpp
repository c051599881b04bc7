/*
 * Wraps one XCB connection for reading the window tree. Each query sends one request and waits for
 * its reply at once, so every call is a round trip, and a failed reply becomes an empty or zero
 * result rather than an error. The constructor records the root, the id mask and the size of the
 * first listed screen, and every query uses that root. Atoms are interned once and cached by name,
 * and property, values, atomNames and wmState each build on the one before. grab and ungrab
 * bracket reads that must see one state of the server, and sync waits for it to catch up.
 */
#include "walkconnection.h"

#include "x11/x11reply.h"

#include <cstdlib>
#include <cstring>

using platform::X11Reply;

namespace {

// A window that a read names may be gone by then: that is an answer, not an error to report.
template<typename Reply, typename Cookie, typename Function>
X11Reply<Reply> replyOf(xcb_connection_t *c, Cookie cookie, Function function)
{
    // The reply function sets the error only on failure, and free of a null pointer does nothing,
    // so the error is dropped either way and the caller learns only whether a reply came.
    xcb_generic_error_t *error = nullptr;
    X11Reply<Reply> reply(function(c, cookie, &error));
    free(error);
    return reply;
}

} // namespace

WalkConnection::WalkConnection()
    : m_connection(xcb_connect(nullptr, nullptr))
{
    // xcb_connect returns a connection object even when it fails, so the error is checked here; on
    // failure the root stays XCB_WINDOW_NONE, the mask 0 and the screen an empty rect.
    if (xcb_connection_has_error(m_connection))
        return;
    const xcb_setup_t *setup = xcb_get_setup(m_connection);
    // The first screen the setup lists is taken, whatever screen number DISPLAY names, since
    // xcb_connect was given nowhere to report it.
    const xcb_screen_t *screen = xcb_setup_roots_iterator(setup).data;
    m_root = screen->root;
    m_idMask = setup->resource_id_mask;
    m_screen = QRect(0, 0, screen->width_in_pixels, screen->height_in_pixels);
}

WalkConnection::~WalkConnection()
{
    xcb_disconnect(m_connection);
}

bool WalkConnection::connected() const
{
    return !xcb_connection_has_error(m_connection);
}

quint32 WalkConnection::atom(const char *name)
{
    const auto found = m_atoms.constFind(QByteArray(name));
    if (found != m_atoms.cend())
        return *found;
    // only_if_exists is 0, so the server creates the atom if no client has yet.
    const auto reply = replyOf<xcb_intern_atom_reply_t>(
            m_connection, xcb_intern_atom(m_connection, 0, uint16_t(strlen(name)), name), xcb_intern_atom_reply);
    // A failed request caches XCB_ATOM_NONE under the name, so later calls return it without
    // asking again.
    const quint32 atom = reply ? reply->atom : quint32(XCB_ATOM_NONE);
    m_atoms.insert(QByteArray(name), atom);
    return atom;
}

QString WalkConnection::atomName(quint32 atom)
{
    const auto reply = replyOf<xcb_get_atom_name_reply_t>(m_connection, xcb_get_atom_name(m_connection, atom),
                                                          xcb_get_atom_name_reply);
    if (!reply)
        return QString();
    return QString::fromLatin1(xcb_get_atom_name_name(reply.get()), xcb_get_atom_name_name_length(reply.get()));
}

QByteArray WalkConnection::property(quint32 window, const char *name)
{
    // Reads at most 4096 32-bit units from offset 0, so anything past 16384 bytes is cut off; the
    // property is not deleted.
    const auto reply = replyOf<xcb_get_property_reply_t>(
            m_connection, xcb_get_property(m_connection, 0, window, atom(name), XCB_ATOM_ANY, 0, 4096),
            xcb_get_property_reply);
    // A type of XCB_ATOM_NONE is how the server says the window has no such property.
    if (!reply || reply->type == XCB_ATOM_NONE)
        return QByteArray();
    return QByteArray(static_cast<const char *>(xcb_get_property_value(reply.get())),
                      xcb_get_property_value_length(reply.get()));
}

QList<quint32> WalkConnection::values(quint32 window, const char *name)
{
    const QByteArray bytes = property(window, name);
    QList<quint32> values;
    // Bytes are taken four at a time in host order, without checking the property's format; a tail
    // shorter than four is dropped, so 10 bytes give 2 values.
    for (int at = 0; at + 4 <= bytes.size(); at += 4) {
        quint32 value = 0;
        memcpy(&value, bytes.constData() + at, 4);
        values.append(value);
    }
    return values;
}

QStringList WalkConnection::atomNames(quint32 window, const char *name)
{
    QStringList names;
    // Each atom costs its own uncached round trip, and one whose name cannot be read gives an
    // empty string.
    for (quint32 each : values(window, name))
        names.append(atomName(each));
    return names;
}

int WalkConnection::wmState(quint32 window)
{
    const QList<quint32> state = values(window, "WM_STATE");
    // Only the first value, the state itself, is read; an absent property reads as 0.
    return state.isEmpty() ? 0 : int(state.first());
}

QList<quint32> WalkConnection::children(quint32 window)
{
    const auto tree = replyOf<xcb_query_tree_reply_t>(m_connection, xcb_query_tree(m_connection, window),
                                                      xcb_query_tree_reply);
    QList<quint32> children;
    // A failed query, as for a destroyed window, gives an empty list.
    if (!tree)
        return children;
    const xcb_window_t *each = xcb_query_tree_children(tree.get());
    for (int i = 0; i < xcb_query_tree_children_length(tree.get()); ++i)
        children.append(each[i]);
    return children;
}

quint32 WalkConnection::parent(quint32 window)
{
    const auto tree = replyOf<xcb_query_tree_reply_t>(m_connection, xcb_query_tree(m_connection, window),
                                                      xcb_query_tree_reply);
    return tree ? tree->parent : quint32(XCB_WINDOW_NONE);
}

quint32 WalkConnection::topOf(quint32 window)
{
    // A manager's frames nest a few deep at most (kwin: frame, wrapper, client).
    for (int depth = 0; depth < 16 && window != XCB_WINDOW_NONE; ++depth) {
        // For client, wrapper and frame under the root, the third step finds the root as the
        // frame's parent and returns the frame. The root itself, whose parent is none, ends as
        // XCB_WINDOW_NONE, as does a window more than 16 levels below the root.
        const quint32 up = parent(window);
        if (up == m_root)
            return window;
        window = up;
    }
    return XCB_WINDOW_NONE;
}

QRect WalkConnection::rectOnScreen(quint32 window)
{
    const auto geometry = replyOf<xcb_get_geometry_reply_t>(m_connection, xcb_get_geometry(m_connection, window),
                                                            xcb_get_geometry_reply);
    // The window's own origin translated to root coordinates gives its place inside any border,
    // and the geometry gives a size that leaves the border out.
    const auto origin = replyOf<xcb_translate_coordinates_reply_t>(
            m_connection, xcb_translate_coordinates(m_connection, window, m_root, 0, 0),
            xcb_translate_coordinates_reply);
    if (!geometry || !origin)
        return QRect();
    return QRect(origin->dst_x, origin->dst_y, geometry->width, geometry->height);
}

quint32 WalkConnection::topAt(const QPoint &point)
{
    // Translating from the root to itself leaves the point unchanged but reports in child the
    // root's child that holds it, or none; the coordinates are cut to 16 bits.
    const auto reply = replyOf<xcb_translate_coordinates_reply_t>(
            m_connection,
            xcb_translate_coordinates(m_connection, m_root, m_root, int16_t(point.x()), int16_t(point.y())),
            xcb_translate_coordinates_reply);
    return reply ? reply->child : quint32(XCB_WINDOW_NONE);
}

bool WalkConnection::viewable(quint32 window)
{
    const auto attributes = replyOf<xcb_get_window_attributes_reply_t>(
            m_connection, xcb_get_window_attributes(m_connection, window), xcb_get_window_attributes_reply);
    return attributes && attributes->map_state == XCB_MAP_STATE_VIEWABLE;
}

quint32 WalkConnection::focus()
{
    const auto reply = replyOf<xcb_get_input_focus_reply_t>(m_connection, xcb_get_input_focus(m_connection),
                                                            xcb_get_input_focus_reply);
    // XCB_INPUT_FOCUS_NONE is 0 and XCB_INPUT_FOCUS_POINTER_ROOT is 1, so only a value above both
    // is a real window.
    return reply && reply->focus > XCB_INPUT_FOCUS_POINTER_ROOT ? reply->focus : quint32(XCB_WINDOW_NONE);
}

void WalkConnection::grab()
{
    // The grab is only buffered here; it reaches the server with the next flush or the next
    // request that waits for a reply.
    xcb_grab_server(m_connection);
}

void WalkConnection::ungrab()
{
    xcb_ungrab_server(m_connection);
    // The flush sends the ungrab at once, so other clients are not held until this connection next
    // talks to the server.
    xcb_flush(m_connection);
}

void WalkConnection::sync()
{
    // The server answers requests in order, so a reply to this cheap request means every earlier
    // one was handled; the reply is freed unread.
    free(xcb_get_input_focus_reply(m_connection, xcb_get_input_focus(m_connection), nullptr));
}
