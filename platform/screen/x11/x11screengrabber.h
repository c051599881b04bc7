#pragma once

#include <QByteArray>
#include <QImage>
#include <QRect>

struct xcb_connection_t;

namespace platform {

// One display connection of its own reading rectangles of the root window, through a shared-memory
// segment kept from grab to grab when the server allows it. A server that goes away only fails the
// grabs: the connection reports the loss, it never ends the process (as Xlib's does, from whichever
// thread meets it), so the program's own end, which follows its toolkit's connection, stays orderly.
// Not thread-safe: one caller at a time.
class X11ScreenGrabber
{
public:
    // Connects to the display named, or to $DISPLAY when the name is empty.
    explicit X11ScreenGrabber(const QByteArray &displayName = QByteArray());
    ~X11ScreenGrabber();
    X11ScreenGrabber(const X11ScreenGrabber &) = delete;
    X11ScreenGrabber &operator=(const X11ScreenGrabber &) = delete;

    bool isOpen() const { return m_connection != nullptr; }
    // True once the server has gone (or broke the connection): every later grab fails.
    bool isLost() const;
    // The root window's size.
    QRect rootGeometry() const { return m_root; }
    bool usesSharedMemory() const { return m_shmAvailable && m_shmAllowed; }
    void setSharedMemoryAllowed(bool allowed);

    // Copies `area` of the root window into `frame` (Format_RGB32, reused when it fits).
    bool grab(const QRect &area, QImage &frame);

private:
    struct Segment;

    void readScreen(int screenNumber);
    bool prepareSegment(const QSize &size);
    void releaseSegment();
    bool grabShared(const QRect &area, QImage &frame);
    bool grabPlain(const QRect &area, QImage &frame);
    static bool copyPixels(const uchar *pixels, int bytesPerLine, const QSize &size, QImage &frame);

    xcb_connection_t *m_connection = nullptr;
    quint32 m_rootWindow = 0;
    QRect m_root;
    Segment *m_segment = nullptr;
    // Whether the root window's pixels come as the copy understands them.
    bool m_bgrx = false;
    bool m_shmAvailable = false;
    bool m_shmAllowed = true;
};

} // namespace platform
