/*
 * Builds the tests' desktop as an X pixmap filled with the tile pattern from colourAt, shows it as
 * the background of a full-screen desktop-type window, and judges screen grabs against that same
 * pattern. The constructor draws and maps the window and records it in a file-level variable;
 * shown reports it, and the destructor clears it only if it still names this window. Judging
 * compares each pixel with colourAt within a per-channel tolerance, so change and shownShare only
 * measure grabs the size of the primary screen.
 */
#include "desktoppicture.h"

#include "xmanagerview.h"

#include <QColor>
#include <QGuiApplication>
#include <QPixmap>
#include <QScreen>
#include <QTest>
#include <QX11Info>

#include <xcb/xcb.h>

namespace {

// Side of a square tile in pixels; every pixel in a tile gets one colour.
const int Tile = 32;
// A pixel shows the picture when no channel is further off than this: rounding stays below it, a black
// or stale picture does not.
const int ChannelSlack = 24;

// Window of the picture constructed most recently, shared by all instances.
quint32 shownWindow = 0;

bool near(QRgb a, QRgb b)
{
    return qAbs(qRed(a) - qRed(b)) <= ChannelSlack && qAbs(qGreen(a) - qGreen(b)) <= ChannelSlack
           && qAbs(qBlue(a) - qBlue(b)) <= ChannelSlack;
}

QRect screenRect()
{
    return QGuiApplication::primaryScreen()->geometry();
}

} // namespace

// Example: point (70, 40) is column 2, row 1, so hue (94 + 83) % 360 = 177, saturation 150 + 2 *
// 40 = 230, value 190 + 50 = 240. Saturation stays between 150 and 230 and value between 190 and
// 240, which keeps every tile off black, white and grey.
QRgb DesktopPicture::colourAt(const QPoint &point)
{
    const int column = point.x() / Tile;
    const int row = point.y() / Tile;
    const int hue = (column * 47 + row * 83) % 360;
    return QColor::fromHsv(hue, 150 + (column % 3) * 40, 190 + (row % 2) * 50).rgb();
}

DesktopPicture::DesktopPicture()
{
    xcb_connection_t *c = QX11Info::connection();
    const xcb_window_t root = QX11Info::appRootWindow();
    xcb_screen_t *screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
    const QRect area(0, 0, screen->width_in_pixels, screen->height_in_pixels);
    m_picture = xcb_generate_id(c);
    xcb_create_pixmap(c, screen->root_depth, m_picture, root, uint16_t(area.width()), uint16_t(area.height()));
    const xcb_gcontext_t gc = xcb_generate_id(c);
    xcb_create_gc(c, gc, m_picture, 0, nullptr);
    // In bands of rows, each well within a request's size.
    const int band = 64;
    QImage rows(area.width(), band, QImage::Format_RGB32);
    for (int top = 0; top < area.height(); top += band) {
        // The last band is cut to the rows left: a screen 1080 high gives 16 full bands and a last
        // one of 56 rows.
        const int height = qMin(band, area.height() - top);
        for (int y = 0; y < height; ++y) {
            auto *line = reinterpret_cast<QRgb *>(rows.scanLine(y));
            for (int x = 0; x < area.width(); ++x)
                line[x] = colourAt(QPoint(x, top + y));
        }
        xcb_put_image(c, XCB_IMAGE_FORMAT_Z_PIXMAP, m_picture, gc, uint16_t(area.width()), uint16_t(height), 0,
                      int16_t(top), 0, screen->root_depth, uint32_t(rows.bytesPerLine() * height), rows.constBits());
    }
    xcb_free_gc(c, gc);
    m_window = xcb_generate_id(c);
    const quint32 values[] = {m_picture};
    xcb_create_window(c, XCB_COPY_FROM_PARENT, m_window, root, 0, 0, uint16_t(area.width()), uint16_t(area.height()),
                      0, XCB_WINDOW_CLASS_INPUT_OUTPUT, XCB_COPY_FROM_PARENT, XCB_CW_BACK_PIXMAP, values);
    // A desktop window, as a file manager puts up: every manager keeps it under all others, and a
    // compositing one draws it there (kwin draws windows that bypass it above all it manages).
    const quint32 desktop = XManagerView::atom("_NET_WM_WINDOW_TYPE_DESKTOP");
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, m_window, XManagerView::atom("_NET_WM_WINDOW_TYPE"), XCB_ATOM_ATOM,
                        32, 1, &desktop);
    xcb_map_window(c, m_window);
    lower();
    shownWindow = m_window;
}

DesktopPicture::~DesktopPicture()
{
    xcb_connection_t *c = QX11Info::connection();
    xcb_destroy_window(c, m_window);
    xcb_free_pixmap(c, m_picture);
    xcb_flush(c);
    if (shownWindow == m_window)
        shownWindow = 0;
}

quint32 DesktopPicture::shown()
{
    return shownWindow;
}

void DesktopPicture::lower()
{
    // Without a manager nothing keeps it at the bottom but this; a manager stacks it there itself.
    xcb_connection_t *c = QX11Info::connection();
    const quint32 below[] = {XCB_STACK_MODE_BELOW};
    xcb_configure_window(c, m_window, XCB_CONFIG_WINDOW_STACK_MODE, below);
    // A round trip: the reply comes only after the server has handled the restack, so the window
    // is lowered by the time lower returns.
    free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));
}

bool DesktopPicture::waitUntilOnScreen(int timeoutMs) const
{
    // Grabs the whole screen on each poll and succeeds once more than half its pixels match the
    // pattern.
    return QTest::qWaitFor(
            [] { return shownShare(QGuiApplication::primaryScreen()->grabWindow(0).toImage()) > 0.5; }, timeoutMs);
}

DesktopPicture::Change DesktopPicture::change(const QImage &before, const QImage &after, const QRegion &excluded)
{
    Change change;
    const QRect screen = screenRect();
    // Pictures of any other size give a Change of zeros, whose lostShare is 1.
    if (before.size() != screen.size() || after.size() != screen.size())
        return change;
    const QImage was = before.convertToFormat(QImage::Format_RGB32);
    const QImage is = after.convertToFormat(QImage::Format_RGB32);
    for (int y = 0; y < screen.height(); ++y) {
        const auto *wasLine = reinterpret_cast<const QRgb *>(was.constScanLine(y));
        const auto *isLine = reinterpret_cast<const QRgb *>(is.constScanLine(y));
        for (int x = 0; x < screen.width(); ++x) {
            const QPoint at = screen.topLeft() + QPoint(x, y);
            const QRgb picture = colourAt(at);
            // Pixels that did not show the pattern before, such as those under windows, are not
            // judged, so they can never count as lost.
            if (!near(wasLine[x], picture) || excluded.contains(at))
                continue;
            ++change.judged;
            if (!near(isLine[x], picture))
                ++change.lost;
        }
    }
    return change;
}

double DesktopPicture::shownShare(const QImage &screen)
{
    const QRect rect = screenRect();
    // A grab of the wrong size counts as showing none of the picture.
    if (screen.size() != rect.size())
        return 0;
    const QImage image = screen.convertToFormat(QImage::Format_RGB32);
    qint64 shown = 0;
    for (int y = 0; y < rect.height(); ++y) {
        const auto *line = reinterpret_cast<const QRgb *>(image.constScanLine(y));
        for (int x = 0; x < rect.width(); ++x) {
            if (near(line[x], colourAt(rect.topLeft() + QPoint(x, y))))
                ++shown;
        }
    }
    // Example: 1,200,000 matching pixels on a 1920 by 1080 screen gives about 0.58.
    return double(shown) / double(qint64(rect.width()) * rect.height());
}
