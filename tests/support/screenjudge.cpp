#include "screenjudge.h"

#include "desktoppicture.h"
#include "testdesktop.h"
#include "xmanagerview.h"
#include "xstackorder.h"

#include "simulated/simulatedframegenerator.h"
#include "x11/x11reply.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QHash>
#include <QPainter>
#include <QPointer>
#include <QProcess>
#include <QRegion>
#include <QRegularExpression>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>
#include <QWidget>
#include <QX11Info>

#include <xcb/damage.h>
#include <xcb/shape.h>
#include <xcb/xfixes.h>
#include <xcb/xcb.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <limits>

using platform::X11Reply;

namespace {

// A pixel is as expected when no channel is further off than this: smoothing, colour rounding and a
// compositor's blending stay below it, a window drawn in other colours does not.
const int ChannelSlack = 48;
// Rendered pixels at least this opaque are the window's own; those under half opacity are see-through.
const int OpaqueAlpha = 250;
const int HalfAlpha = 128;
// The margin of a plate left to its rounded corners and to a band its pages do not fill.
const int PlateInset = ScreenJudge::TileSide;
// Fewer judged pixels of a kind than this in a tile decide nothing about it (a window's edge).
const int TileQuorum = 16;
// A compositing manager shades what lies near a window (its drop shadow), as far as this from it and
// down to this share of the brightness; black is no shade of anything drawn.
const int ShadowReach = 48;
const double DeepestShade = 0.3;
// A window whose shown pixels all but this share are one colour shows nothing.
const double FlatShare = 0.99;
const int FlatQuorum = 256;

QRect screenRect()
{
    return QGuiApplication::primaryScreen()->geometry();
}

bool near(QRgb a, QRgb b, int slack = ChannelSlack)
{
    return qAbs(qRed(a) - qRed(b)) <= slack && qAbs(qGreen(a) - qGreen(b)) <= slack
           && qAbs(qBlue(a) - qBlue(b)) <= slack;
}

// Whether `shown` is `want` in a compositor's shadow: the shade that brings `want` nearest to it is
// not too deep, and leaves each channel within the slack.
bool shaded(QRgb shown, QRgb want)
{
    const double product = qRed(shown) * qRed(want) + qGreen(shown) * qGreen(want) + qBlue(shown) * qBlue(want);
    const double square = qRed(want) * qRed(want) + qGreen(want) * qGreen(want) + qBlue(want) * qBlue(want);
    if (square == 0)
        return near(shown, want);
    const double shade = qMin(1.0, product / square);
    if (shade < DeepestShade)
        return false;
    return qAbs(qRed(shown) - shade * qRed(want)) <= ChannelSlack
           && qAbs(qGreen(shown) - shade * qGreen(want)) <= ChannelSlack
           && qAbs(qBlue(shown) - shade * qBlue(want)) <= ChannelSlack;
}

// `own` (premultiplied) over `below`, as a compositor blends it.
QRgb blend(QRgb own, QRgb below)
{
    const int inverse = 255 - qAlpha(own);
    return qRgb(qRed(own) + qRed(below) * inverse / 255, qGreen(own) + qGreen(below) * inverse / 255,
                qBlue(own) + qBlue(below) * inverse / 255);
}

// ---- The server's view of the screen's windows ----

struct ServerWindow
{
    quint32 id = 0;
    QRect rect;
    // Where it shows, in screen coordinates: its bounding shape, or its rectangle when it has none.
    QRegion shape;
};

QRegion shapeOf(xcb_connection_t *c, xcb_window_t window, const QPoint &origin, const QRect &fallback)
{
    const X11Reply<xcb_shape_get_rectangles_reply_t> reply(
            xcb_shape_get_rectangles_reply(c, xcb_shape_get_rectangles(c, window, XCB_SHAPE_SK_BOUNDING), nullptr));
    if (!reply)
        return fallback;
    QRegion shape;
    const xcb_rectangle_t *rects = xcb_shape_get_rectangles_rectangles(reply.get());
    for (int i = 0; i < xcb_shape_get_rectangles_rectangles_length(reply.get()); ++i)
        shape += QRect(rects[i].x, rects[i].y, rects[i].width, rects[i].height).translated(origin);
    return shape;
}

// One read of the root's shown children, bottom to top, with their shapes.
QList<ServerWindow> rootStack()
{
    xcb_connection_t *c = QX11Info::connection();
    QList<ServerWindow> stack;
    const X11Reply<xcb_query_tree_reply_t> tree(
            xcb_query_tree_reply(c, xcb_query_tree(c, QX11Info::appRootWindow()), nullptr));
    if (!tree)
        return stack;
    const xcb_window_t *children = xcb_query_tree_children(tree.get());
    const int count = xcb_query_tree_children_length(tree.get());
    QVector<xcb_get_window_attributes_cookie_t> attributes(count);
    QVector<xcb_get_geometry_cookie_t> geometries(count);
    for (int i = 0; i < count; ++i) {
        attributes[i] = xcb_get_window_attributes(c, children[i]);
        geometries[i] = xcb_get_geometry(c, children[i]);
    }
    for (int i = 0; i < count; ++i) {
        xcb_generic_error_t *error = nullptr;
        const X11Reply<xcb_get_window_attributes_reply_t> attribute(
                xcb_get_window_attributes_reply(c, attributes[i], &error));
        free(error);
        error = nullptr;
        const X11Reply<xcb_get_geometry_reply_t> geometry(xcb_get_geometry_reply(c, geometries[i], &error));
        free(error);
        // An input-only window draws nothing.
        if (!attribute || !geometry || attribute->map_state != XCB_MAP_STATE_VIEWABLE
            || attribute->_class != XCB_WINDOW_CLASS_INPUT_OUTPUT)
            continue;
        ServerWindow window;
        window.id = children[i];
        window.rect = QRect(geometry->x, geometry->y, geometry->width + 2 * geometry->border_width,
                            geometry->height + 2 * geometry->border_width);
        window.shape = shapeOf(c, children[i], window.rect.topLeft(), window.rect);
        stack.append(window);
    }
    return stack;
}

quint32 topOf(quint32 window)
{
    return XStackOrder::topOf(window);
}

// A named window as the server has it.
struct Placed
{
    bool viewable = false;
    quint32 top = 0;
    QRect rect;
    QRegion shape;
};

Placed placeOf(quint32 window)
{
    xcb_connection_t *c = QX11Info::connection();
    Placed placed;
    xcb_generic_error_t *error = nullptr;
    const X11Reply<xcb_get_window_attributes_reply_t> attributes(
            xcb_get_window_attributes_reply(c, xcb_get_window_attributes(c, window), &error));
    free(error);
    error = nullptr;
    const X11Reply<xcb_get_geometry_reply_t> geometry(xcb_get_geometry_reply(c, xcb_get_geometry(c, window), &error));
    free(error);
    error = nullptr;
    const X11Reply<xcb_translate_coordinates_reply_t> origin(
            xcb_translate_coordinates_reply(c, xcb_translate_coordinates(c, window, QX11Info::appRootWindow(), 0, 0),
                                            &error));
    free(error);
    if (!attributes || !geometry || !origin)
        return placed;
    placed.viewable = attributes->map_state == XCB_MAP_STATE_VIEWABLE && !XManagerView::iconic(window);
    placed.top = topOf(window);
    placed.rect = QRect(origin->dst_x, origin->dst_y, geometry->width, geometry->height);
    placed.shape = shapeOf(c, window, placed.rect.topLeft(), placed.rect);
    return placed;
}

// ---- References ----

// A simulated camera's scene on its desk as a window shows it in `area`: the frame drawn whole, as large
// as the area allows, black beside it; and where the frame's moving parts lie, which are not judged.
struct SceneView
{
    QImage image;
    QRegion moving;
};

SceneView sceneIn(const QSize &area, const QSize &frame, int desk)
{
    static QHash<QString, SceneView> made;
    const QString key = QStringLiteral("%1x%2 %3x%4 %5")
                                .arg(area.width())
                                .arg(area.height())
                                .arg(frame.width())
                                .arg(frame.height())
                                .arg(desk);
    const auto found = made.constFind(key);
    if (found != made.cend())
        return *found;
    QImage still;
    platform::SimulatedFrameGenerator(desk).render(still, frame, 0);
    const QSize fitted = frame.scaled(area, Qt::KeepAspectRatio);
    const QRect target(QPoint((area.width() - fitted.width()) / 2, (area.height() - fitted.height()) / 2), fitted);
    SceneView view;
    view.image = QImage(area, QImage::Format_RGB32);
    view.image.fill(Qt::black);
    QPainter painter(&view.image);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(target, still);
    // The frame number and the moving block change from frame to frame: not judged.
    const QRect marker = platform::SimulatedFrameGenerator::markerBox(frame);
    const double scale = double(fitted.width()) / frame.width();
    const QRect markerShown(target.topLeft() + QPoint(int(marker.x() * scale), int(marker.y() * scale)),
                            QSize(int(marker.width() * scale) + 1, int(marker.height() * scale) + 1));
    view.moving = markerShown.adjusted(-2, -2, 2, 2);
    made.insert(key, view);
    return view;
}

// Which side of the outline of a window's plates a pixel lies on. The pixels along it are drawn in
// part (smoothed) and are no side's; a rounded corner leaves a few pixels clear, each of which counts.
class Outline
{
public:
    enum Side { Unknown, Inside, Along, Outside };

    Outline(const QList<ScreenJudge::Plate> &plates, const QSize &window)
    {
        for (const ScreenJudge::Plate &plate : plates) {
            const QRectF rect(QRect(QPoint(), window).marginsRemoved(plate.margins));
            m_plates.append({rect, qMin(plate.radius, qMin(rect.width(), rect.height()) / 2)});
        }
    }

    Side side(const QPoint &pixel) const
    {
        if (m_plates.isEmpty())
            return Unknown;
        const QPointF centre = QPointF(pixel) + QPointF(0.5, 0.5);
        double nearest = std::numeric_limits<double>::infinity();
        for (const RoundedRect &plate : m_plates)
            nearest = qMin(nearest, distanceFrom(plate, centre));
        if (nearest > AlongReach)
            return Outside;
        return nearest < -AlongReach ? Inside : Along;
    }

private:
    // How far from the outline a pixel's centre may lie and be drawn in part.
    static constexpr double AlongReach = 1.0;

    struct RoundedRect
    {
        QRectF rect;
        double radius;
    };

    // The distance of a point from a plate's outline, negative inside.
    static double distanceFrom(const RoundedRect &plate, const QPointF &point)
    {
        const QPointF centre = plate.rect.center();
        const double x = qAbs(point.x() - centre.x()) - (plate.rect.width() / 2 - plate.radius);
        const double y = qAbs(point.y() - centre.y()) - (plate.rect.height() / 2 - plate.radius);
        return std::hypot(qMax(x, 0.0), qMax(y, 0.0)) + qMin(qMax(x, y), 0.0) - plate.radius;
    }

    QList<RoundedRect> m_plates;
};

// ---- Judging ----

enum Kind { Own, Clear, Picture, Plate, Board, KindCount };
const char *const KindNames[KindCount] = {"drawn", "see-through", "camera picture", "plate", "board"};

// Judged and wrong pixels of each kind, in cells of half a tile.
class Tally
{
public:
    explicit Tally(const QSize &size)
        : m_columns((size.width() + ScreenJudge::TileStep - 1) / ScreenJudge::TileStep)
        , m_rows((size.height() + ScreenJudge::TileStep - 1) / ScreenJudge::TileStep)
        , m_cells(m_columns * m_rows)
    {
    }

    void add(const QPoint &at, Kind kind, bool wrong)
    {
        Cell &cell = m_cells[(at.y() / ScreenJudge::TileStep) * m_columns + at.x() / ScreenJudge::TileStep];
        ++cell.judged[kind];
        if (wrong)
            ++cell.wrong[kind];
    }

    qint64 judged() const
    {
        qint64 all = 0;
        for (const Cell &cell : m_cells) {
            for (int kind = 0; kind < KindCount; ++kind)
                all += cell.judged[kind];
        }
        return all;
    }

    // The tiles mostly wrong in some kind, by their top-left corner in the window, and the kind.
    QList<QPair<QPoint, Kind>> wrongTiles() const
    {
        QList<QPair<QPoint, Kind>> wrong;
        for (int row = 0; row < qMax(1, m_rows - 1); ++row) {
            for (int column = 0; column < qMax(1, m_columns - 1); ++column) {
                for (int kind = 0; kind < KindCount; ++kind) {
                    int judged = 0;
                    int bad = 0;
                    for (int dy = 0; dy < 2 && row + dy < m_rows; ++dy) {
                        for (int dx = 0; dx < 2 && column + dx < m_columns; ++dx) {
                            const Cell &cell = m_cells[(row + dy) * m_columns + column + dx];
                            judged += cell.judged[kind];
                            bad += cell.wrong[kind];
                        }
                    }
                    if (judged >= TileQuorum && 2 * bad > judged)
                        wrong.append({QPoint(column, row) * ScreenJudge::TileStep, Kind(kind)});
                }
            }
        }
        return wrong;
    }

private:
    struct Cell
    {
        std::array<int, KindCount> judged{};
        std::array<int, KindCount> wrong{};
    };
    int m_columns;
    int m_rows;
    QVector<Cell> m_cells;
};

qint64 pixelsIn(const QRegion &region)
{
    qint64 pixels = 0;
    for (const QRect &rect : region)
        pixels += qint64(rect.width()) * rect.height();
    return pixels;
}

// Whether the colours shown are all but a few one colour.
bool flat(const QVector<QRgb> &shown)
{
    if (shown.size() < FlatQuorum)
        return false;
    QHash<int, int> counts;
    int most = 0;
    for (QRgb pixel : shown) {
        const int bin = (qRed(pixel) >> 4) << 8 | (qGreen(pixel) >> 4) << 4 | qBlue(pixel) >> 4;
        most = qMax(most, ++counts[bin]);
    }
    return most >= FlatShare * shown.size();
}

class Look
{
public:
    Look()
        : m_stack(rootStack())
        , m_screen(ScreenJudge::screen(screenRect()))
        , m_composited(TestDesktop::current() && TestDesktop::current()->composited())
        , m_desktop(DesktopPicture::shown() ? topOf(DesktopPicture::shown()) : 0)
    {
    }

    // Empty when the window shows what it must; else why not. The screen and what was expected of it,
    // for a failure's pictures.
    QString judge(const ScreenJudge::Window &window, QImage *shown, QImage *expected);
    // The window's X window at this look: asked once a look where the window says how to find it now.
    quint32 idOf(const ScreenJudge::Window &window)
    {
        if (!window.current)
            return window.id;
        const auto found = m_ids.constFind(&window);
        if (found != m_ids.cend())
            return *found;
        return *m_ids.insert(&window, window.current());
    }
    // The windows of `among`, those lower on the screen first: what lies under a see-through window is
    // known once the named windows under it have been rendered.
    QList<int> bottomFirst(const QList<ScreenJudge::Window> &windows, const QList<int> &among)
    {
        QList<QPair<int, int>> levels;
        for (int index : among)
            levels.append({indexOf(topOf(idOf(windows.at(index)))), index});
        std::sort(levels.begin(), levels.end());
        QList<int> ordered;
        for (const auto &each : qAsConst(levels))
            ordered.append(each.second);
        return ordered;
    }

private:
    int indexOf(quint32 top) const
    {
        for (int i = 0; i < m_stack.size(); ++i) {
            if (m_stack.at(i).id == top)
                return i;
        }
        return -1;
    }

    // What lies under the window at `index` at the point, as far as it is known: the desktop's picture
    // (`desktop` then), or a named window's own opaque drawing. False where another program's window
    // lies there.
    bool below(int index, const QPoint &point, QRgb *colour, bool *desktop = nullptr) const
    {
        if (desktop)
            *desktop = true;
        for (int i = index - 1; i >= 0; --i) {
            const ServerWindow &under = m_stack.at(i);
            if (!under.shape.contains(point))
                continue;
            if (under.id == m_desktop) {
                *colour = DesktopPicture::colourAt(point);
                return true;
            }
            if (desktop)
                *desktop = false;
            const auto rendered = m_renderedTops.constFind(under.id);
            if (rendered == m_renderedTops.cend())
                return false;
            const QPoint inside = point - rendered->first;
            if (!rendered->second.rect().contains(inside))
                return false;
            const QRgb pixel = rendered->second.pixel(inside);
            if (qAlpha(pixel) < OpaqueAlpha)
                return false;
            *colour = pixel;
            return true;
        }
        // Under every window: the root, which the desktop's picture covers whole when it is up.
        if (m_desktop == 0)
            return false;
        *colour = DesktopPicture::colourAt(point);
        return true;
    }

    QList<ServerWindow> m_stack;
    QImage m_screen;
    bool m_composited;
    // The root's child that holds the desktop's picture (a manager may frame it too); 0 when none is up.
    quint32 m_desktop;
    // The renderings of the named windows judged so far, by the root's child that holds them.
    QHash<quint32, QPair<QPoint, QImage>> m_renderedTops;
    // The X windows of the windows that say how to find theirs, as found at this look.
    QHash<const ScreenJudge::Window *, quint32> m_ids;
};

QString Look::judge(const ScreenJudge::Window &window, QImage *shown, QImage *expected)
{
    // A window the test names must show, whatever its program says of it: one it no longer has (it
    // closed it, or it has gone) is not on the screen. One it made anew is found anew (`current`).
    const quint32 id = idOf(window);
    if (id == 0)
        return window.current ? QStringLiteral("not on the screen: its program has no such window now")
                              : QStringLiteral("no window to judge");
    const Placed placed = placeOf(id);
    if (!placed.viewable)
        return QStringLiteral("not on the screen");
    const QImage painted = window.painted ? window.painted().convertToFormat(QImage::Format_ARGB32_Premultiplied)
                                          : QImage();
    if (!window.size.isEmpty() && placed.rect.size() != window.size)
        return QStringLiteral("it is %1x%2 on the screen, where its form is %3x%4")
                .arg(placed.rect.width()).arg(placed.rect.height()).arg(window.size.width()).arg(window.size.height());
    const int index = indexOf(placed.top);
    if (index < 0)
        return QStringLiteral("not among the screen's windows");
    QList<quint32> throughTops;
    for (quint32 over : window.seenThrough)
        throughTops.append(topOf(over));
    QRegion covered;
    QList<quint32> coveringTops;
    for (int i = index + 1; i < m_stack.size(); ++i) {
        if (m_stack.at(i).shape.intersects(placed.rect) && !throughTops.contains(m_stack.at(i).id)) {
            covered += m_stack.at(i).shape;
            coveringTops.append(m_stack.at(i).id);
        }
    }
    const QRect onScreen = placed.rect.intersected(screenRect());
    const QRegion shows = (QRegion(onScreen) & placed.shape) - covered;
    if (shows.isEmpty()) {
        QList<quint32> meantTops;
        for (quint32 over : window.meantUnder)
            meantTops.append(topOf(over));
        for (quint32 top : qAsConst(coveringTops)) {
            if (meantTops.contains(top))
                return QString();
        }
        return QStringLiteral("nothing of it shows: covered whole, by no window meant to lie over it");
    }

    if (!painted.isNull() && painted.size() != placed.rect.size())
        return QStringLiteral("its rendering is %1x%2, its window %3x%4")
                .arg(painted.width()).arg(painted.height()).arg(placed.rect.width()).arg(placed.rect.height());
    if (!painted.isNull())
        m_renderedTops.insert(placed.top, {placed.rect.topLeft(), painted});
    // The pictures, but where the window's controls lie over them; their moving parts not at all.
    QRegion pictureArea;
    QRegion unjudged;
    QList<QPair<QRect, SceneView>> scenes;
    if (window.pictures) {
        for (const ScreenJudge::Picture &picture : window.pictures()) {
            const QRect area = QRect(QPoint(), placed.rect.size()).marginsRemoved(picture.margins);
            if (picture.frame.isEmpty() || area.isEmpty())
                return QStringLiteral("it has no room for the picture of the camera it shows");
            scenes.append({area, sceneIn(area.size(), picture.frame, picture.desk)});
            const QRegion moving = scenes.last().second.moving.translated(area.topLeft());
            const QRegion judged = QRegion(area) - moving - picture.overlays;
            if (2 * pixelsIn(judged) < qint64(area.width()) * area.height())
                return QStringLiteral("its controls leave less than half of its camera picture to judge");
            pictureArea += judged;
            // Under the controls too: there the window's rendering, taken at another frame, is the judge.
            unjudged += moving;
        }
    }
    const Outline outline(window.plates, placed.rect.size());
    const QRect plate = QRect(QPoint(), placed.rect.size()).adjusted(PlateInset, PlateInset, -PlateInset, -PlateInset);
    // Where the windows above may cast their shadows.
    QRegion shadowed;
    for (const QRect &rect : covered)
        shadowed += rect.adjusted(-ShadowReach, -ShadowReach, ShadowReach, ShadowReach);

    const bool isBoard = window.board.isValid();
    const QRgb board = window.board.rgb();
    Tally tally(placed.rect.size());
    *shown = m_screen.copy(placed.rect.translated(-screenRect().topLeft()));
    *expected = QImage(placed.rect.size(), QImage::Format_RGB32);
    expected->fill(qRgb(255, 0, 255));
    QVector<QRgb> seen;
    // The pixels outside its plates' outline, and those of them that do not show what lies below.
    int outside = 0;
    int strayed = 0;
    for (const QRect &rect : QRegion(onScreen) - covered) {
        for (int y = rect.top(); y <= rect.bottom(); ++y) {
            for (int x = rect.left(); x <= rect.right(); ++x) {
                const QPoint at(x, y);
                const QPoint inside = at - placed.rect.topLeft();
                const QRgb screen = shown->pixel(inside);
                const Outline::Side side = outline.side(inside);
                QRgb under = 0;
                bool desktop = false;
                const bool underKnown = side != Outline::Unknown && below(index, at, &under, &desktop);
                if (side == Outline::Outside) {
                    if (underKnown) {
                        ++outside;
                        expected->setPixel(inside, under);
                        strayed += !near(screen, under) && !(m_composited && shaded(screen, under)) ? 1 : 0;
                    }
                    continue;
                }
                // Inside its outline the plate shows, never the desktop through it (where the plate's
                // own colour is not the desktop's there).
                if (side == Outline::Inside && underKnown && desktop) {
                    const bool own = !painted.isNull() && qAlpha(painted.pixel(inside)) >= OpaqueAlpha
                                     && near(painted.pixel(inside), under);
                    tally.add(inside, Plate, near(screen, under) && !own);
                }
                if (!placed.shape.contains(at)) {
                    // What lies outside the window's shape, in its rectangle, shows what lies below it.
                    if (side == Outline::Unknown && below(index, at, &under)) {
                        expected->setPixel(inside, under);
                        tally.add(inside, Clear, !near(screen, under) && !(m_composited && shaded(screen, under)));
                    }
                    continue;
                }
                seen.append(screen);
                // An opaque window draws its plate whole: what it leaves clear there would show what
                // lies below it.
                if (side == Outline::Unknown && window.opaque && !painted.isNull() && plate.contains(inside))
                    tally.add(inside, Plate, qAlpha(painted.pixel(inside)) < HalfAlpha);
                const bool shadow = m_composited && shadowed.contains(at);
                // A board shows its colour, whatever the window renders, but where the test drew.
                if (isBoard && !window.drawn.contains(inside)) {
                    expected->setPixel(inside, board);
                    tally.add(inside, Board, !near(screen, board) && !(shadow && shaded(screen, board)));
                    continue;
                }
                if (unjudged.contains(inside))
                    continue;
                if (pictureArea.contains(inside)) {
                    for (const auto &scene : qAsConst(scenes)) {
                        if (scene.first.contains(inside)) {
                            const QRgb want = scene.second.image.pixel(inside - scene.first.topLeft());
                            expected->setPixel(inside, want);
                            tally.add(inside, Picture, !near(screen, want) && !(shadow && shaded(screen, want)));
                            break;
                        }
                    }
                    continue;
                }
                if (painted.isNull())
                    continue;
                const QRgb own = painted.pixel(inside);
                if (qAlpha(own) >= OpaqueAlpha) {
                    expected->setPixel(inside, own);
                    tally.add(inside, Own, !near(screen, own) && !(shadow && shaded(screen, own)));
                    continue;
                }
                if (!below(index, at, &under))
                    continue;
                const QRgb blended = blend(own, under);
                expected->setPixel(inside, blended);
                if (qAlpha(own) < HalfAlpha) {
                    tally.add(inside, Clear, !near(screen, blended) && !(m_composited && shaded(screen, blended)));
                } else {
                    // Without a compositor the server shows the window's own colour, which it drew for
                    // a blend: a plate that is mostly opaque may show so.
                    const bool fine = near(screen, blended) || (!m_composited && near(screen, own));
                    tally.add(inside, Own, !fine);
                }
            }
        }
    }

    if (!window.plain && !isBoard && flat(seen))
        return QStringLiteral("it shows one flat colour");
    if (strayed > 0)
        return QStringLiteral("%1 of the %2 pixels outside its plates' outline do not show what lies below")
                .arg(strayed)
                .arg(outside);
    const QList<QPair<QPoint, Kind>> wrong = tally.wrongTiles();
    if (wrong.isEmpty())
        return QString();
    QHash<int, int> perKind;
    for (const auto &tile : wrong)
        ++perKind[tile.second];
    QStringList kinds;
    for (int kind = 0; kind < KindCount; ++kind) {
        if (perKind.value(kind))
            kinds << QStringLiteral("%1 %2").arg(perKind.value(kind)).arg(QLatin1String(KindNames[kind]));
    }
    const QPoint first = wrong.first().first;
    return QStringLiteral("tiles mostly wrong: %1 (the first at %2,%3 of %4x%5%6)")
            .arg(kinds.join(QStringLiteral(", ")))
            .arg(first.x())
            .arg(first.y())
            .arg(placed.rect.width())
            .arg(placed.rect.height())
            .arg(wrong.first().second == Plate ? QStringLiteral(", where its plate shows what lies below")
                                               : QString());
}

QString savedPair(const QString &name, const QImage &screen, const QImage &expected)
{
    QString file = name;
    file.replace(QRegularExpression(QStringLiteral("[^A-Za-z0-9]+")), QStringLiteral("-"));
    const QString stem = QDir::temp().filePath(
            QStringLiteral("screenjudge-%1-%2-").arg(QCoreApplication::applicationPid()).arg(file));
    screen.save(stem + QStringLiteral("screen.png"));
    expected.save(stem + QStringLiteral("expected.png"));
    return stem + QStringLiteral("{screen,expected}.png");
}

// Asks the host to render its windows into the folder; the window ids it wrote, empty when it did not.
QList<quint32> renderedBy(QProcess *host, const QString &folder, bool *answered = nullptr)
{
    for (const QString &old : QDir(folder).entryList({QStringLiteral("*.png")}, QDir::Files))
        QFile::remove(QDir(folder).filePath(old));
    host->write("render " + QFile::encodeName(folder) + '\n');
    QDeadlineTimer deadline(10000);
    bool done = false;
    while (!done && !deadline.hasExpired()) {
        while (host->canReadLine()) {
            if (host->readLine().startsWith("rendered "))
                done = true;
        }
        if (!done && !host->waitForReadyRead(int(qMax<qint64>(1, deadline.remainingTime()))))
            break;
    }
    QList<quint32> ids;
    if (answered)
        *answered = done;
    if (!done)
        return ids;
    for (const QString &file : QDir(folder).entryList({QStringLiteral("*.png")}, QDir::Files))
        ids.append(file.section(QLatin1Char('.'), 0, 0).toUInt(nullptr, 16));
    return ids;
}

QString titleOf(quint32 window)
{
    return QString::fromUtf8(XManagerView::property(window, XManagerView::atom("_NET_WM_NAME")));
}

QString renderingIn(const QTemporaryDir &folder, quint32 window)
{
    return QDir(folder.path()).filePath(QString::number(window, 16) + QStringLiteral(".png"));
}

// A window of another program's test host as each look finds it: the window the host renders by the id
// it was named with, or, where the toolkit made it anew, the one the host renders of the same title.
// None where the host renders no such window (it closed it, or has gone).
class HostWindow
{
public:
    HostWindow(QProcess *host, std::shared_ptr<QTemporaryDir> folder, quint32 id, const QString &title)
        : m_host(host)
        , m_folder(std::move(folder))
        , m_id(id)
        , m_title(title)
    {
    }

    quint32 current()
    {
        m_fresh = true;
        const QList<quint32> rendered = m_host ? renderedBy(m_host, m_folder->path()) : QList<quint32>();
        if (rendered.contains(m_id))
            return m_id;
        const auto same = std::find_if(rendered.cbegin(), rendered.cend(), [this](quint32 each) {
            return !m_title.isEmpty() && titleOf(each) == m_title;
        });
        if (same == rendered.cend())
            return 0;
        m_id = *same;
        return m_id;
    }

    // Its rendering by the last look's render, or by one of its own where no look asked for it since.
    QImage painted()
    {
        const bool fresh = m_fresh;
        m_fresh = false;
        if (!fresh && (!m_host || !renderedBy(m_host, m_folder->path()).contains(m_id)))
            return QImage();
        return QImage(renderingIn(*m_folder, m_id));
    }

private:
    QPointer<QProcess> m_host;
    std::shared_ptr<QTemporaryDir> m_folder;
    quint32 m_id;
    QString m_title;
    bool m_fresh = false;
};

// A window over the whole screen lies over the desktop to draw on it: it shows the desktop through.
bool isOverlay(const QSize &size)
{
    return size == screenRect().size();
}

// Reports the whole window as damaged (the Damage extension's DamageAdd), as the X server reports each
// paint of its program.
void reportDamage(quint32 window)
{
    if (!window)
        return;
    xcb_connection_t *c = QX11Info::connection();
    // The server takes requests of these extensions only from a client that has told its version.
    static const bool known = [c] {
        const X11Reply<xcb_xfixes_query_version_reply_t> regions(
                xcb_xfixes_query_version_reply(c, xcb_xfixes_query_version(c, 2, 0), nullptr));
        const X11Reply<xcb_damage_query_version_reply_t> damage(
                xcb_damage_query_version_reply(c, xcb_damage_query_version(c, 1, 1), nullptr));
        return regions && regions->major_version >= 2 && damage
               && (damage->major_version > 1 || damage->minor_version >= 1);
    }();
    if (!known)
        return;
    const X11Reply<xcb_get_geometry_reply_t> geometry(xcb_get_geometry_reply(c, xcb_get_geometry(c, window), nullptr));
    if (!geometry)
        return;
    const xcb_rectangle_t whole{0, 0, geometry->width, geometry->height};
    const xcb_xfixes_region_t region = xcb_generate_id(c);
    xcb_xfixes_create_region(c, region, 1, &whole);
    xcb_damage_add(c, window, region);
    xcb_xfixes_destroy_region(c, region);
    xcb_flush(c);
}

} // namespace

bool ScreenJudge::waitUntilShown(const std::function<bool()> &shown, const std::function<QList<quint32>()> &stale,
                                 int timeoutMs)
{
    if (QTest::qWaitFor(shown, timeoutMs))
        return true;
    const TestDesktop *desktop = TestDesktop::current();
    if (!desktop || !desktop->composited())
        return false;
    QStringList names;
    for (quint32 window : stale()) {
        reportDamage(window);
        names << QStringLiteral("%1 (0x%2)")
                         .arg(QString::fromUtf8(XManagerView::property(window, XManagerView::atom("_NET_WM_NAME"))))
                         .arg(window, 0, 16);
    }
    if (!QTest::qWaitFor(shown, timeoutMs))
        return false;
    qInfo("shown only once the damage was reported again (the compositing manager had left it stale): %s",
          qPrintable(names.join(QStringLiteral(", "))));
    return true;
}

bool ScreenJudge::waitUntilShown(const std::function<bool()> &shown, quint32 window, int timeoutMs)
{
    return waitUntilShown(shown, [window] { return QList<quint32>{window}; }, timeoutMs);
}

QImage ScreenJudge::screen(const QRect &area)
{
    return QGuiApplication::primaryScreen()
            ->grabWindow(0, area.x(), area.y(), area.width(), area.height())
            .toImage()
            .convertToFormat(QImage::Format_RGB32);
}

ScreenJudge::Window ScreenJudge::of(QWidget *window, const QString &name)
{
    Window judged;
    judged.id = XManagerView::windowOf(window);
    judged.name = name.isEmpty() ? QString::fromLatin1(window->metaObject()->className()) + QLatin1Char(' ')
                                           + window->objectName()
                                 : name;
    const QPointer<QWidget> guarded(window);
    judged.painted = [guarded]() -> QImage {
        if (!guarded)
            return QImage();
        return guarded->grab().toImage();
    };
    judged.current = [guarded] { return guarded ? XManagerView::windowOf(guarded) : 0; };
    return judged;
}

QList<ScreenJudge::Window> ScreenJudge::ownWindows()
{
    QList<Window> windows;
    // A minimised window is the program's still, kept off the screen as an icon by its manager.
    for (QWidget *widget : QApplication::topLevelWidgets()) {
        if (widget->isVisible() && !widget->isMinimized() && XManagerView::windowOf(widget)
            && widget->windowType() != Qt::ToolTip
            && widget->windowType() != Qt::Desktop && !widget->testAttribute(Qt::WA_DontShowOnScreen)) {
            windows.append(of(widget));
            windows.last().opaque = !isOverlay(widget->size());
        }
    }
    return windows;
}

QList<ScreenJudge::Window> ScreenJudge::windowsOf(QProcess *host, const QString &program)
{
    const auto folder = std::make_shared<QTemporaryDir>();
    QList<Window> windows;
    bool answered = false;
    const QList<quint32> rendered = renderedBy(host, folder->path(), &answered);
    if (!answered) {
        // Judged as a window that is not there.
        Window silent;
        // Which program went, when one did, tells a crash of ours from one of the desktop's.
        const QString state = host->state() == QProcess::NotRunning
                                      ? (host->exitStatus() == QProcess::CrashExit
                                                 ? QStringLiteral("it crashed")
                                                 : QStringLiteral("it ended with %1").arg(host->exitCode()))
                                      : QStringLiteral("it runs");
        silent.name = program + QStringLiteral(" (it did not render its windows when asked; %1)").arg(state);
        windows.append(silent);
        return windows;
    }
    for (quint32 id : rendered) {
        Window window;
        window.id = id;
        const QString title = titleOf(id);
        window.name = title.isEmpty() ? program : title;
        window.opaque = !isOverlay(QImage(renderingIn(*folder, id)).size());
        const auto found = std::make_shared<HostWindow>(host, folder, id, title);
        window.current = [found] { return found->current(); };
        window.painted = [found] { return found->painted(); };
        windows.append(window);
    }
    return windows;
}

QStringList ScreenJudge::faults(const QList<Window> &windows, int timeoutMs)
{
    QList<int> pending;
    for (int i = 0; i < windows.size(); ++i)
        pending.append(i);
    QHash<int, QString> why;
    QHash<int, QPair<QImage, QImage>> pictures;
    // The X window each was last found at.
    QHash<int, quint32> ids;
    // Looked at until each shows what it must (at least once): a live picture may have moved between
    // the reads, and a window is drawn a moment after it is mapped. What is still pending at the bound
    // is told below.
    const auto allShown = [&] {
        Look look;
        for (int index : look.bottomFirst(windows, pending)) {
            ids.insert(index, look.idOf(windows.at(index)));
            QImage shown;
            QImage expected;
            const QString fault = look.judge(windows.at(index), &shown, &expected);
            if (fault.isEmpty()) {
                pending.removeOne(index);
            } else {
                why.insert(index, fault);
                pictures.insert(index, {shown, expected});
            }
        }
        return pending.isEmpty();
    };
    const auto notShown = [&] {
        QList<quint32> stale;
        for (int index : qAsConst(pending))
            stale << ids.value(index, windows.at(index).id);
        return stale;
    };
    QStringList faults;
    if (waitUntilShown(allShown, notShown, timeoutMs))
        return faults;
    for (int index : qAsConst(pending)) {
        const Window &window = windows.at(index);
        const QPair<QImage, QImage> images = pictures.value(index);
        const QString saved = images.first.isNull()
                                      ? QString()
                                      : QStringLiteral(" (%1)").arg(savedPair(window.name, images.first, images.second));
        faults << QStringLiteral("%1 (0x%2): %3%4")
                          .arg(window.name)
                          .arg(ids.value(index) ? ids.value(index) : window.id, 0, 16)
                          .arg(why.value(index), saved);
    }
    return faults;
}

namespace {

// A frameless window beside any manager, filled with one colour, that tells when it has drawn it.
class Swatch : public QWidget
{
public:
    Swatch(const QColor &colour, const QRect &geometry)
        : m_colour(colour)
    {
        setWindowFlags(Qt::FramelessWindowHint | Qt::X11BypassWindowManagerHint);
        if (colour.alpha() < 255)
            setAttribute(Qt::WA_TranslucentBackground);
        setGeometry(geometry);
    }

    bool painted = false;

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setCompositionMode(QPainter::CompositionMode_Source);
        painter.fillRect(rect(), m_colour);
        painted = true;
    }

private:
    QColor m_colour;
};

} // namespace

bool ScreenJudge::compositingSeen(bool awaited)
{
    // An opaque blue window, and over it a red one at half its opacity.
    Swatch under(Qt::blue, QRect(40, 40, 120, 120));
    Swatch over(QColor(255, 0, 0, 128), QRect(60, 60, 80, 80));
    under.show();
    over.show();
    if (!QTest::qWaitFor([&] { return under.painted && over.painted; }, 15000))
        return false;
    // The server alone shows the red window's own pixels, half-bright red; a compositor blends them with
    // the blue under it, once it has caught up with both.
    const QRect middle(100, 100, 1, 1);
    bool blended = false;
    const bool shown = QTest::qWaitFor(
            [&middle, &blended, awaited] {
                const QRgb pixel = screen(middle).pixel(0, 0);
                blended = qRed(pixel) > 100 && qBlue(pixel) > 80;
                return qRed(pixel) > 100 && (blended || (!awaited && qBlue(pixel) < 40));
            },
            15000);
    return shown && blended;
}
