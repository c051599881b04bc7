#include "x11/x11windowsight.h"

#include "x11/x11display.h"

#include <QByteArray>
#include <QtGlobal>

#include <cstdlib>
#include <memory>

namespace platform {

namespace {

// Rows looked at across the middle of a window: a pop-up's entries lie there, and a large window costs no
// more than a small one.
const int BandRows = 32;
// Pixels whose colours differ by no more than this in every channel look the same.
const int Alike = 24;

// The pixels are read on a connection of their own, kept for the program's life. A server that draws the
// screen as it reads it (a software cursor taken off, a see-through window it composes itself) tells the
// damage reports of the connection that asked of that drawing in the middle of the image it sends there
// (X.Org's GetImage), which garbles the stream; the toolkit's connection holds such reports.
xcb_connection_t *pixelReader()
{
    static const std::unique_ptr<xcb_connection_t, void (*)(xcb_connection_t *)> reader(
            [] {
                const QByteArray display = X11Display::guiDisplayName();
                return xcb_connect(display.isEmpty() ? nullptr : display.constData(), nullptr);
            }(),
            &xcb_disconnect);
    return xcb_connection_has_error(reader.get()) ? nullptr : reader.get();
}

xcb_screen_t *screenOf(xcb_connection_t *connection, xcb_window_t root)
{
    for (xcb_screen_iterator_t screens = xcb_setup_roots_iterator(xcb_get_setup(connection)); screens.rem;
         xcb_screen_next(&screens)) {
        if (screens.data->root == root)
            return screens.data;
    }
    return nullptr;
}

// What a drawable holds in the rectangle, as an image of 32-bit pixels with the alpha of a 32-bit deep
// drawable, in the layout every true-colour server on a little-endian machine sends; null where it cannot
// be read now (a window unmapped meanwhile: no fault) or comes in another layout.
QImage readImage(xcb_connection_t *connection, xcb_drawable_t drawable, const QRect &rect)
{
    xcb_generic_error_t *error = nullptr;
    const X11Reply<xcb_get_image_reply_t> reply(xcb_get_image_reply(
            connection,
            xcb_get_image(connection, XCB_IMAGE_FORMAT_Z_PIXMAP, drawable, int16_t(rect.x()), int16_t(rect.y()),
                          uint16_t(rect.width()), uint16_t(rect.height()), ~0u),
            &error));
    free(error);
    if (!reply || xcb_get_setup(connection)->image_byte_order != XCB_IMAGE_ORDER_LSB_FIRST
        || xcb_get_image_data_length(reply.get()) != rect.width() * rect.height() * 4)
        return QImage();
    const QImage::Format format = reply->depth == 32 ? QImage::Format_ARGB32_Premultiplied : QImage::Format_RGB32;
    return QImage(xcb_get_image_data(reply.get()), rect.width(), rect.height(), rect.width() * 4, format).copy();
}

// The largest difference of two pixels' colours over their channels.
int difference(QRgb a, QRgb b)
{
    return qMax(qMax(std::abs(qRed(a) - qRed(b)), std::abs(qGreen(a) - qGreen(b))), std::abs(qBlue(a) - qBlue(b)));
}

// Whether most of the window's opaque pixels that tell it apart from what was before show on the screen
// as the window's rather than as that; without what was before, whether most show as the window's. The
// images are of one size.
bool screenShowsOwn(const QImage &own, const QImage &screen, const QImage &before)
{
    int told = 0;
    int alike = 0;
    for (int y = 0; y < own.height(); ++y) {
        const auto *mine = reinterpret_cast<const QRgb *>(own.constScanLine(y));
        const auto *shown = reinterpret_cast<const QRgb *>(screen.constScanLine(y));
        const auto *was = before.isNull() ? nullptr : reinterpret_cast<const QRgb *>(before.constScanLine(y));
        for (int x = 0; x < own.width(); ++x) {
            if (qAlpha(mine[x]) != 0xff)
                continue;
            const int fromOwn = difference(shown[x], mine[x]);
            if (!was) {
                ++told;
                alike += fromOwn <= Alike;
            } else if (difference(mine[x], was[x]) > Alike) {
                ++told;
                alike += fromOwn < difference(shown[x], was[x]);
            }
        }
    }
    return 2 * alike > told || told == 0;
}

} // namespace

X11WindowSight::X11WindowSight(xcb_connection_t *connection, xcb_window_t root, xcb_window_t window,
                               const QRect &place)
    : m_connection(connection)
    , m_root(root)
    , m_window(window)
{
    if (const xcb_screen_t *screen = screenOf(connection, root))
        m_screen = QRect(0, 0, screen->width_in_pixels, screen->height_in_pixels);
    m_beforeBand = band(place);
    xcb_connection_t *reader = pixelReader();
    if (reader && !m_beforeBand.isEmpty())
        m_before = readImage(reader, root, m_beforeBand);
}

X11WindowSight::~X11WindowSight() = default;

QRect X11WindowSight::band(const QRect &place) const
{
    const int rows = qMin(BandRows, place.height());
    return QRect(place.x(), place.y() + (place.height() - rows) / 2, place.width(), rows).intersected(m_screen);
}

bool X11WindowSight::readPlace()
{
    // On the toolkit's connection: the server has done all the program asked before it answers, what the
    // program drew among it, when the pixels are read on the other.
    xcb_connection_t *c = m_connection;
    const xcb_get_window_attributes_cookie_t attributesAsked = xcb_get_window_attributes(c, m_window);
    const xcb_get_geometry_cookie_t geometryAsked = xcb_get_geometry(c, m_window);
    const xcb_translate_coordinates_cookie_t placeAsked = xcb_translate_coordinates(c, m_window, m_root, 0, 0);
    xcb_generic_error_t *errors[3] = {};
    const X11Reply<xcb_get_window_attributes_reply_t> attributes(
            xcb_get_window_attributes_reply(c, attributesAsked, &errors[0]));
    const X11Reply<xcb_get_geometry_reply_t> geometry(xcb_get_geometry_reply(c, geometryAsked, &errors[1]));
    const X11Reply<xcb_translate_coordinates_reply_t> corner(xcb_translate_coordinates_reply(c, placeAsked, &errors[2]));
    for (xcb_generic_error_t *error : errors)
        free(error);
    if (!attributes || !geometry || !corner || attributes->map_state != XCB_MAP_STATE_VIEWABLE)
        return false;
    m_place = QRect(corner->dst_x, corner->dst_y, geometry->width, geometry->height);
    return true;
}

QImage X11WindowSight::serversCopy(const QRect &rect) const
{
    xcb_connection_t *reader = pixelReader();
    return reader ? readImage(reader, m_window, rect) : QImage();
}

bool X11WindowSight::seen(const QImage &own)
{
    if (!readPlace())
        return false;
    const QRect looked = band(m_place);
    xcb_connection_t *reader = pixelReader();
    if (looked.isEmpty() || !reader || xcb_get_setup(reader)->image_byte_order != XCB_IMAGE_ORDER_LSB_FIRST)
        return true;
    const QRect inWindow = looked.translated(-m_place.topLeft());
    const QImage held = own.isNull() ? serversCopy(inWindow)
                                     : own.copy(inWindow).convertToFormat(QImage::Format_ARGB32_Premultiplied);
    QImage shown = readImage(reader, m_root, looked);
    if (held.isNull() || shown.isNull())
        return false;
    const QImage before = looked == m_beforeBand && m_before.size() == looked.size() ? m_before : QImage();
    if (screenShowsOwn(held, shown, before))
        return true;
    // Not yet there, where the window came: what the screen shows there is what was before it.
    if (before.isNull()) {
        m_beforeBand = looked;
        m_before = std::move(shown);
    }
    return false;
}

} // namespace platform
