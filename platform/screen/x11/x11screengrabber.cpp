/*
 * Reads rectangles of an X screen's root window over a connection of its own. The constructor
 * connects, records the root window and its size, checks that its pixels are 32-bit in the layout
 * copyPixels expects, and asks whether the server supports the MIT-SHM extension. grab clips the
 * area to the root, then tries a SysV shared-memory segment that stays attached while the grab
 * size stays the same, and falls back to a plain GetImage. Both routes end in copyPixels. If the
 * server refuses the segment, m_shmAvailable is cleared for good, so later grabs go straight to
 * the plain route.
 */
#include "screen/x11/x11screengrabber.h"

#include "x11/x11reply.h"

#include <xcb/shm.h>
#include <xcb/xcb.h>

#include <sys/ipc.h>
#include <sys/shm.h>

namespace platform {

// One SysV segment and its registration with the server. shmid -1, a null address and attached
// false mark the steps not yet reached, so releaseSegment undoes only what was done.
struct X11ScreenGrabber::Segment
{
    QSize size;
    int shmid = -1;
    uchar *address = nullptr;
    xcb_shm_seg_t id = 0;
    bool attached = false;
};

namespace {

// The reply to a request, the error that comes in its place freed with it: nobody reads this
// connection's events, where an error asked for without a place of its own would wait for ever.
template<typename Reply, typename Cookie>
X11Reply<Reply> replyTo(xcb_connection_t *connection, Cookie cookie,
                        Reply *(*replyFunction)(xcb_connection_t *, Cookie, xcb_generic_error_t **))
{
    xcb_generic_error_t *error = nullptr;
    X11Reply<Reply> reply = x11Reply(replyFunction(connection, cookie, &error));
    // The returned wrapper owns the reply. Wrapping the error in a discarded temporary frees it at
    // once.
    x11Reply(error);
    return reply;
}

const xcb_screen_t *screenAt(const xcb_setup_t *setup, int number)
{
    // Counts number down while walking the screens, so 1 returns the second screen. A negative or
    // too large number never reaches zero and ends at nullptr.
    for (xcb_screen_iterator_t it = xcb_setup_roots_iterator(setup); it.rem; --number, xcb_screen_next(&it)) {
        if (number == 0)
            return it.data;
    }
    return nullptr;
}

const xcb_visualtype_t *rootVisual(const xcb_screen_t *screen)
{
    // The root visual may sit under any allowed depth, so every depth's list is searched. nullptr
    // leaves m_bgrx false.
    for (xcb_depth_iterator_t depth = xcb_screen_allowed_depths_iterator(screen); depth.rem; xcb_depth_next(&depth)) {
        for (xcb_visualtype_iterator_t visual = xcb_depth_visuals_iterator(depth.data); visual.rem;
             xcb_visualtype_next(&visual)) {
            if (visual.data->visual_id == screen->root_visual)
                return visual.data;
        }
    }
    return nullptr;
}

int bitsPerPixel(const xcb_setup_t *setup, quint8 depth)
{
    for (xcb_format_iterator_t format = xcb_setup_pixmap_formats_iterator(setup); format.rem;
         xcb_format_next(&format)) {
        if (format.data->depth == depth)
            return format.data->bits_per_pixel;
    }
    return 0;
}

} // namespace

X11ScreenGrabber::X11ScreenGrabber(const QByteArray &displayName)
{
    int screenNumber = 0;
    // screenNumber comes back from the display string. xcb_connect returns a connection object
    // even on failure, and that object still has to be disconnected. m_connection then stays null,
    // and isOpen reports false.
    m_connection = xcb_connect(displayName.isEmpty() ? nullptr : displayName.constData(), &screenNumber);
    if (xcb_connection_has_error(m_connection)) {
        xcb_disconnect(m_connection);
        m_connection = nullptr;
        return;
    }
    readScreen(screenNumber);
    // Presence alone is not enough: the version query must answer before shared memory counts as
    // available.
    const xcb_query_extension_reply_t *shm = xcb_get_extension_data(m_connection, &xcb_shm_id);
    if (shm && shm->present) {
        const auto version = replyTo(m_connection, xcb_shm_query_version(m_connection), &xcb_shm_query_version_reply);
        m_shmAvailable = version != nullptr;
    }
}

X11ScreenGrabber::~X11ScreenGrabber()
{
    // This comes before the disconnect because releaseSegment sends a detach request on the
    // connection.
    releaseSegment();
    if (m_connection)
        xcb_disconnect(m_connection);
}

// The only layout the copy understands: 32 bits a pixel, blue in the low byte, as every true-colour
// X server on a little-endian machine delivers.
void X11ScreenGrabber::readScreen(int screenNumber)
{
    // An unknown screen number leaves m_root empty and m_bgrx false, so every grab fails.
    const xcb_setup_t *setup = xcb_get_setup(m_connection);
    const xcb_screen_t *screen = screenAt(setup, screenNumber);
    if (!screen)
        return;
    m_rootWindow = screen->root;
    // grab clips every area to this rectangle, which keeps coordinates within the requests' 16-bit
    // fields.
    m_root = QRect(0, 0, screen->width_in_pixels, screen->height_in_pixels);
    const xcb_visualtype_t *visual = rootVisual(screen);
    // Every term must hold: the root visual's masks, a 32-bit pixmap format for the root depth,
    // and LSB-first byte order. Then each pixel, read as a quint32 on a little-endian host, is
    // already in Format_RGB32 order apart from its top byte.
    m_bgrx = visual && visual->red_mask == 0xff0000 && visual->green_mask == 0xff00 && visual->blue_mask == 0xff
             && bitsPerPixel(setup, screen->root_depth) == 32 && setup->image_byte_order == XCB_IMAGE_ORDER_LSB_FIRST;
}

bool X11ScreenGrabber::isLost() const
{
    // Returns false when never connected, so grab also tests m_connection on its own.
    return m_connection && xcb_connection_has_error(m_connection);
}

void X11ScreenGrabber::setSharedMemoryAllowed(bool allowed)
{
    m_shmAllowed = allowed;
    // Allowing again creates nothing until the next grab needs a segment.
    if (!allowed)
        releaseSegment();
}

bool X11ScreenGrabber::prepareSegment(const QSize &size)
{
    // A segment of the same size is reused without any request to the server.
    if (m_segment && m_segment->size == size)
        return true;
    releaseSegment();
    m_segment = new Segment;
    m_segment->size = size;
    // The size is computed in size_t at four bytes a pixel; for example, 3840 x 2160 gives
    // 33,177,600 bytes.
    m_segment->shmid = shmget(IPC_PRIVATE, size_t(size.width()) * size_t(size.height()) * 4, IPC_CREAT | 0600);
    if (m_segment->shmid < 0) {
        releaseSegment();
        return false;
    }
    // Attached read-only: the server writes the pixels, and this process only reads them.
    void *address = shmat(m_segment->shmid, nullptr, SHM_RDONLY);
    // Marked for removal at once: the segment then goes with the last detach, even after a crash.
    shmctl(m_segment->shmid, IPC_RMID, nullptr);
    // Checked after the removal mark, so a failed attach still leaves no segment behind.
    if (address == reinterpret_cast<void *>(-1)) {
        releaseSegment();
        return false;
    }
    m_segment->address = static_cast<uchar *>(address);
    m_segment->id = xcb_generate_id(m_connection);
    // A server that refuses the segment (a remote or restricted one) only turns the fast path off.
    const auto refused = x11Reply(xcb_request_check(
            m_connection, xcb_shm_attach_checked(m_connection, m_segment->id, quint32(m_segment->shmid), 0)));
    // A refusal turns shared memory off for good, while a broken connection is left for isLost to
    // report. In both cases attached is still false, so no detach is sent.
    if (refused || xcb_connection_has_error(m_connection)) {
        m_shmAvailable = m_shmAvailable && !refused;
        releaseSegment();
        return false;
    }
    m_segment->attached = true;
    return true;
}

void X11ScreenGrabber::releaseSegment()
{
    if (!m_segment)
        return;
    if (m_segment->attached) {
        xcb_shm_detach(m_connection, m_segment->id);
        // Flushed so the detach reaches the server now, even when no later request would push it
        // out.
        xcb_flush(m_connection);
    }
    if (m_segment->address)
        shmdt(m_segment->address);
    delete m_segment;
    m_segment = nullptr;
}

bool X11ScreenGrabber::grabShared(const QRect &area, QImage &frame)
{
    if (!prepareSegment(area.size()))
        return false;
    // The server writes the area into the segment at offset 0, and the reply only confirms that
    // write. A plane mask of ~0 takes every plane.
    const auto reply = replyTo(
            m_connection,
            xcb_shm_get_image(m_connection, m_rootWindow, qint16(area.x()), qint16(area.y()), quint16(area.width()),
                              quint16(area.height()), ~0u, XCB_IMAGE_FORMAT_Z_PIXMAP, m_segment->id, 0),
            &xcb_shm_get_image_reply);
    return reply && copyPixels(m_segment->address, area.width() * 4, area.size(), frame);
}

bool X11ScreenGrabber::grabPlain(const QRect &area, QImage &frame)
{
    const auto reply = replyTo(
            m_connection,
            xcb_get_image(m_connection, XCB_IMAGE_FORMAT_Z_PIXMAP, m_rootWindow, qint16(area.x()), qint16(area.y()),
                          quint16(area.width()), quint16(area.height()), ~0u),
            &xcb_get_image_reply);
    // A reply shorter than width x height x 4 bytes is rejected before any copy.
    if (!reply || xcb_get_image_data_length(reply.get()) < area.width() * area.height() * 4)
        return false;
    return copyPixels(xcb_get_image_data(reply.get()), area.width() * 4, area.size(), frame);
}

bool X11ScreenGrabber::grab(const QRect &area, QImage &frame)
{
    if (!m_connection || !m_bgrx || isLost())
        return false;
    // Example: area (-10, -10, 100, 100) on a 1920 x 1080 root becomes (0, 0, 90, 90). An area
    // wholly outside the root fails here.
    const QRect clipped = area.intersected(m_root);
    if (clipped.isEmpty())
        return false;
    // A failed shared grab, including a refused segment, falls back to the plain request for the
    // same frame, unless the connection itself broke.
    if (usesSharedMemory() && grabShared(clipped, frame))
        return true;
    return !isLost() && grabPlain(clipped, frame);
}

bool X11ScreenGrabber::copyPixels(const uchar *pixels, int bytesPerLine, const QSize &size, QImage &frame)
{
    // The frame is reused only when its size and format match and it shares its data with no other
    // QImage, so writing into it touches no other image.
    if (frame.size() != size || frame.format() != QImage::Format_RGB32 || !frame.isDetached())
        frame = QImage(size, QImage::Format_RGB32);
    if (frame.isNull())
        return false;
    // The server leaves the fourth byte undefined; Format_RGB32 wants it opaque.
    for (int y = 0; y < size.height(); ++y) {
        // qptrdiff keeps the row offset from overflowing int on large frames.
        const quint32 *in = reinterpret_cast<const quint32 *>(pixels + qptrdiff(y) * bytesPerLine);
        quint32 *out = reinterpret_cast<quint32 *>(frame.scanLine(y));
        for (int x = 0; x < size.width(); ++x)
            out[x] = in[x] | 0xff000000u;
    }
    return true;
}

} // namespace platform
