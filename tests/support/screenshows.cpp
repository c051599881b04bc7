/*
 * Judges whether the screen shows what a window painted by comparing the screen's pixels in its
 * rectangle with the window's own rendering. `of`, `ownWindows` and `windowsOf` build Window
 * entries whose `painted` callback renders afresh on each call, either by grabbing a widget or by
 * asking a host process, over its standard input, to write PNGs into a temporary folder. `faults`
 * calls `judge` on each window until it passes or one deadline shared by the whole list runs out.
 * `judge` reads placement and stacking from the X server, grabs that area of the screen and counts
 * opaque pixels off by more than a per-channel slack, saving both images on failure.
 * `compositingSeen` separately tells from pixels whether a compositor blends translucent windows.
 */
#include "screenshows.h"

#include "xstackorder.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QGuiApplication>
#include <QPainter>
#include <QPixmap>
#include <QProcess>
#include <QTemporaryDir>
#include <QFile>
#include <QPointer>
#include <QRegularExpression>
#include <QRegion>
#include <QScreen>
#include <QTest>
#include <QWidget>
#include <QX11Info>

#include <xcb/xcb.h>

#include <cstdlib>
#include <memory>

namespace {

// xcb replies are allocated with malloc, so each one is released with free when this pointer goes.
template<typename Reply>
using Owned = std::unique_ptr<Reply, decltype(&free)>;

// A pixel differs when one of its channels is off by more than this: smoothing and colour rounding
// stay below it, a window drawn in other colours does not.
const int ChannelSlack = 48;
// Pixels of the rendering at least this opaque are judged; what is see-through shows what lies under it.
const int OpaqueAlpha = 250;

// Left as constructed (not viewable, null geometry) when any reply fails, which `judge` treats as
// nothing to judge.
struct Placed
{
    bool viewable = false;
    QRect geometry;
};

// Where the window lies on the screen and whether it is shown.
Placed placeOf(xcb_window_t window)
{
    xcb_connection_t *c = QX11Info::connection();
    // All three requests go out before any reply is awaited, so the server is asked only once per
    // look.
    const auto attributesCookie = xcb_get_window_attributes(c, window);
    const auto geometryCookie = xcb_get_geometry(c, window);
    // Translating (0,0) to the root gives the origin in root coordinates, whereas the geometry's
    // own x and y are relative to the parent, which may be a frame.
    const auto originCookie = xcb_translate_coordinates(c, window, QX11Info::appRootWindow(), 0, 0);
    xcb_generic_error_t *error = nullptr;
    const Owned<xcb_get_window_attributes_reply_t> attributes(
            xcb_get_window_attributes_reply(c, attributesCookie, &error), &free);
    free(error);
    error = nullptr;
    const Owned<xcb_get_geometry_reply_t> geometry(xcb_get_geometry_reply(c, geometryCookie, &error), &free);
    free(error);
    error = nullptr;
    const Owned<xcb_translate_coordinates_reply_t> origin(xcb_translate_coordinates_reply(c, originCookie, &error),
                                                          &free);
    free(error);
    Placed placed;
    // A failed reply yields a window that is not viewable, so `judge` passes it instead of
    // reporting a fault.
    if (!attributes || !geometry || !origin)
        return placed;
    placed.viewable = attributes->map_state == XCB_MAP_STATE_VIEWABLE;
    placed.geometry = QRect(origin->dst_x, origin->dst_y, geometry->width, geometry->height);
    return placed;
}

// What covers the window on the screen: every shown window stacked above the one holding it, by its
// outer rectangle (a shaped one may cover less; judging less is only less strict).
QRegion coveredAbove(xcb_window_t window)
{
    xcb_connection_t *c = QX11Info::connection();
    // The root child that holds the window, as XStackOrder::topOf gives it; only root children are
    // compared, so a frame counts as part of its client.
    const xcb_window_t top = XStackOrder::topOf(window);
    const Owned<xcb_query_tree_reply_t> tree(
            xcb_query_tree_reply(c, xcb_query_tree(c, QX11Info::appRootWindow()), nullptr), &free);
    QRegion covered;
    // With no tree or no holder, nothing is taken off the judged area.
    if (!tree || top == XCB_WINDOW_NONE)
        return covered;
    const xcb_window_t *children = xcb_query_tree_children(tree.get());
    const int count = xcb_query_tree_children_length(tree.get());
    int from = 0;
    // A query_tree lists children from bottom to top, so everything after the holder lies above
    // it. When the holder is not found, `from` ends at `count` and the loop below adds nothing.
    while (from < count && children[from] != top)
        ++from;
    for (int i = from + 1; i < count; ++i) {
        xcb_generic_error_t *error = nullptr;
        const Owned<xcb_get_window_attributes_reply_t> attributes(
                xcb_get_window_attributes_reply(c, xcb_get_window_attributes(c, children[i]), &error), &free);
        free(error);
        // An input-only window draws nothing.
        if (!attributes || attributes->map_state != XCB_MAP_STATE_VIEWABLE
            || attributes->_class != XCB_WINDOW_CLASS_INPUT_OUTPUT)
            continue;
        error = nullptr;
        const Owned<xcb_get_geometry_reply_t> geometry(
                xcb_get_geometry_reply(c, xcb_get_geometry(c, children[i]), &error), &free);
        free(error);
        // The root child's x and y are its outer corner; the border lies on both sides, so a
        // 100x50 window with a 2-pixel border covers 104x54.
        if (geometry)
            covered += QRect(geometry->x, geometry->y, geometry->width + 2 * geometry->border_width,
                             geometry->height + 2 * geometry->border_width);
    }
    return covered;
}

// Alpha is ignored. For example, red 200 against 160 is a difference of 40, which stays within the
// slack of 48, while 200 against 140 is a difference of 60, which differs.
bool differs(QRgb a, QRgb b)
{
    return qAbs(qRed(a) - qRed(b)) > ChannelSlack || qAbs(qGreen(a) - qGreen(b)) > ChannelSlack
           || qAbs(qBlue(a) - qBlue(b)) > ChannelSlack;
}

// Runs of other characters become one dash, so "QWidget main" is saved as
// screenshows-<pid>-QWidget-main-screen.png and -painted.png. The returned brace pattern names
// both files in one message.
QString savedPair(const QString &name, const QImage &screen, const QImage &painted)
{
    QString file = name;
    file.replace(QRegularExpression(QStringLiteral("[^A-Za-z0-9]+")), QStringLiteral("-"));
    const QString stem = QDir::temp().filePath(
            QStringLiteral("screenshows-%1-%2-").arg(QCoreApplication::applicationPid()).arg(file));
    screen.save(stem + QStringLiteral("screen.png"));
    painted.save(stem + QStringLiteral("painted.png"));
    return stem + QStringLiteral("{screen,painted}.png");
}

} // namespace

QImage ScreenShows::screen(const QRect &area)
{
    // Grabbing window 0 reads the root, so the area is in screen coordinates; RGB32 makes each
    // scanline a row of QRgb.
    return QGuiApplication::primaryScreen()
            ->grabWindow(0, area.x(), area.y(), area.width(), area.height())
            .toImage()
            .convertToFormat(QImage::Format_RGB32);
}

ScreenShows::Window ScreenShows::of(QWidget *window, const QString &name)
{
    Window judged;
    // A widget without a native window has id 0, which `judge` reports as "no window to judge".
    judged.id = quint32(window->internalWinId());
    judged.name = name.isEmpty() ? QString::fromLatin1(window->metaObject()->className()) + QLatin1Char(' ')
                                           + window->objectName()
                                 : name;
    // The callback may be called after the widget is deleted; it then gives a null image, which
    // `judge` passes.
    const QPointer<QWidget> guarded(window);
    judged.painted = [guarded]() -> QImage {
        if (!guarded)
            return QImage();
        QImage image = guarded->grab().toImage().convertToFormat(QImage::Format_ARGB32);
        // What lies outside the window's shape is not the window's on the screen.
        const QRegion mask = guarded->mask();
        // Pixels outside the mask are made fully transparent, so the alpha test in `judge` skips
        // them.
        if (!mask.isEmpty()) {
            QPainter painter(&image);
            painter.setCompositionMode(QPainter::CompositionMode_Clear);
            painter.setClipRegion(QRegion(image.rect()) - mask);
            painter.fillRect(image.rect(), Qt::transparent);
        }
        return image;
    };
    return judged;
}

namespace {

// Asks the host to render its windows into the folder; the window ids it wrote, empty when it did not.
QList<quint32> renderedBy(QProcess *host, const QString &folder, bool *answered = nullptr)
{
    // Old PNGs are removed so that the listing after the answer holds only this render's files.
    for (const QString &old : QDir(folder).entryList({QStringLiteral("*.png")}, QDir::Files))
        QFile::remove(QDir(folder).filePath(old));
    // The host is sent "render <folder>" and answers with a line starting "rendered " once it has
    // written its files.
    host->write("render " + QFile::encodeName(folder) + '\n');
    QDeadlineTimer deadline(10000);
    bool done = false;
    while (!done && !deadline.hasExpired()) {
        while (host->canReadLine()) {
            if (host->readLine().startsWith("rendered "))
                done = true;
        }
        // Waits at least 1 ms at a time; a wait that ends with no data means the host stays
        // silent, and the 10-second deadline has been reached or the wait failed.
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

} // namespace

QList<ScreenShows::Window> ScreenShows::windowsOf(QProcess *host, const QString &program)
{
    // The folder is shared with every `painted` callback, so it outlives this call for as long as
    // any Window does.
    const auto folder = std::make_shared<QTemporaryDir>();
    QList<Window> windows;
    bool answered = false;
    const QList<quint32> rendered = renderedBy(host, folder->path(), &answered);
    if (!answered) {
        // Judged as a window that shows nothing of what it painted.
        Window silent;
        silent.name = program + QStringLiteral(" (it did not render its windows when asked)");
        windows.append(silent);
        return windows;
    }
    for (quint32 id : rendered) {
        Window window;
        window.id = id;
        window.name = program;
        const QPointer<QProcess> guarded(host);
        window.painted = [guarded, folder, id]() -> QImage {
            // Each look re-renders all of the host's windows and reads this id's file; a host that
            // is gone, or no longer has the window, gives a null image, which passes.
            if (!guarded || !renderedBy(guarded, folder->path()).contains(id))
                return QImage();
            return QImage(QDir(folder->path()).filePath(QString::number(id, 16) + QStringLiteral(".png")))
                    .convertToFormat(QImage::Format_ARGB32);
        };
        windows.append(window);
    }
    return windows;
}

QList<ScreenShows::Window> ScreenShows::ownWindows()
{
    QList<Window> windows;
    for (QWidget *widget : QApplication::topLevelWidgets()) {
        // Only visible top-levels that have a native window and are meant to be on the screen are
        // judged.
        if (widget->isVisible() && widget->internalWinId() && widget->windowType() != Qt::ToolTip
            && widget->windowType() != Qt::Desktop && !widget->testAttribute(Qt::WA_DontShowOnScreen))
            windows.append(of(widget));
    }
    return windows;
}

QString ScreenShows::judge(const Window &window, QString *saved)
{
    // The checks run in this order: no id is a fault, an unmapped window or an absent rendering
    // passes, and a size mismatch is a fault before any pixel is read.
    if (window.id == 0)
        return QStringLiteral("no window to judge");
    const Placed placed = placeOf(window.id);
    if (!placed.viewable)
        return QString();
    const QImage painted = window.painted();
    if (painted.isNull())
        return QString();
    if (painted.size() != placed.geometry.size())
        return QStringLiteral("its rendering is %1x%2, its window %3x%4")
                .arg(painted.width())
                .arg(painted.height())
                .arg(placed.geometry.width())
                .arg(placed.geometry.height());
    // Only the primary screen is grabbed, so parts beyond it are not judged.
    const QRect onScreen = placed.geometry.intersected(QGuiApplication::primaryScreen()->geometry());
    const QRegion judged = QRegion(onScreen) - coveredAbove(window.id);
    if (judged.isEmpty())
        return QString();
    const QImage shown = screen(placed.geometry);
    qint64 counted = 0;
    qint64 differing = 0;
    for (const QRect &rect : judged) {
        for (int y = rect.top(); y <= rect.bottom(); ++y) {
            // Both images have the window's size and start at its origin, so subtracting the
            // origin gives the same row and column in each.
            const int row = y - placed.geometry.y();
            const auto *own = reinterpret_cast<const QRgb *>(painted.constScanLine(row));
            const auto *seen = reinterpret_cast<const QRgb *>(shown.constScanLine(row));
            for (int x = rect.left(); x <= rect.right(); ++x) {
                const int column = x - placed.geometry.x();
                if (qAlpha(own[column]) < OpaqueAlpha)
                    continue;
                ++counted;
                if (differs(own[column], seen[column]))
                    ++differing;
            }
        }
    }
    // The limit is inclusive: with 10000 counted pixels, 400 differing passes and 401 fails. A
    // fully see-through rendering counts nothing and passes.
    if (counted == 0 || differing <= Tolerance * counted)
        return QString();
    *saved = savedPair(window.name, shown, painted);
    return QStringLiteral("%1% of its %2 judged pixels on the screen differ from what it painted")
            .arg(100.0 * differing / counted, 0, 'f', 1)
            .arg(counted);
}

QStringList ScreenShows::faults(const QList<Window> &windows, int timeoutMs)
{
    QStringList faults;
    // One deadline bounds the whole list, so later windows get only what earlier ones left.
    QDeadlineTimer deadline(timeoutMs);
    for (const Window &window : windows) {
        QString saved;
        QString fault;
        // Looked at until it shows what it painted (at least once): a live picture may have moved
        // between the reads.
        const bool shows = QTest::qWaitFor(
                [&] {
                    fault = judge(window, &saved);
                    return fault.isEmpty();
                },
                int(qMax<qint64>(deadline.remainingTime(), 0)));
        if (!shows)
            faults << QStringLiteral("%1 (0x%2): %3 (%4)").arg(window.name).arg(window.id, 0, 16).arg(fault, saved);
    }
    return faults;
}

namespace {

// A frameless window beside any manager, filled with one colour, that tells when it has drawn it.
class Swatch : public QWidget
{
public:
    // Bypassing the manager puts the window at the given geometry without a frame; a translucent
    // background lets the colour's alpha reach the screen.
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
        // Source mode writes the colour, alpha included, instead of blending it over earlier
        // content.
        painter.setCompositionMode(QPainter::CompositionMode_Source);
        painter.fillRect(rect(), m_colour);
        // Set on the first paint; `compositingSeen` waits for it on both windows.
        painted = true;
    }

private:
    QColor m_colour;
};

} // namespace

bool ScreenShows::compositingSeen()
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
            [&middle, &blended] {
                // Without a compositor the red window's premultiplied pixels show, roughly
                // (128,0,0): red is above 100 and blue below 40, so the wait ends unblended. A
                // blend gives about (128,0,127), which is blended. Other states, such as the blue
                // window alone, keep the wait going.
                const QRgb pixel = screen(middle).pixel(0, 0);
                blended = qRed(pixel) > 100 && qBlue(pixel) > 80;
                return qRed(pixel) > 100 && (blended || qBlue(pixel) < 40);
            },
            15000);
    return shown && blended;
}
