/*
 * Fills a screen-sized image once from colourAt() and shows it in a frameless, full-screen window
 * typed as the desktop. The static helpers grab or take screen pictures and compare every pixel
 * with colourAt() within a per-channel tolerance. shownShare() counts the pixels that match, and
 * change() counts those that matched before but not after. Both give nothing when the picture's
 * size differs from the primary screen's.
 */
#include "patterneddesktop.h"

#include <QColor>
#include <QGuiApplication>
#include <QPaintEvent>
#include <QPainter>
#include <QScreen>
#include <QTest>
#include <QWindow>
#include <QtPlatformHeaders/QXcbWindowFunctions>

namespace {

const int Tile = 32;
// A pixel shows the pattern when no channel is further off than this: rounding stays below it, a
// black or stale picture does not.
const int ChannelSlack = 24;

bool near(QRgb a, QRgb b)
{
    // Each channel is compared on its own, so (200,100,50) against (210,90,70) is near, while
    // (200,100,20) is not.
    return qAbs(qRed(a) - qRed(b)) <= ChannelSlack && qAbs(qGreen(a) - qGreen(b)) <= ChannelSlack
           && qAbs(qBlue(a) - qBlue(b)) <= ChannelSlack;
}

QRect screenRect()
{
    return QGuiApplication::primaryScreen()->geometry();
}

} // namespace

PatternedDesktop::PatternedDesktop()
{
    setWindowFlags(Qt::FramelessWindowHint | Qt::WindowDoesNotAcceptFocus);
    setAttribute(Qt::WA_OpaquePaintEvent);
    setWindowTitle(QStringLiteral("Patterned desktop"));
    const QRect screen = screenRect();
    m_pattern = QImage(screen.size(), QImage::Format_RGB32);
    for (int y = 0; y < screen.height(); ++y) {
        auto *line = reinterpret_cast<QRgb *>(m_pattern.scanLine(y));
        for (int x = 0; x < screen.width(); ++x)
            line[x] = colourAt(screen.x() + x, screen.y() + y);
    }
    setGeometry(screen);
    // Creates the native window now, so that windowHandle() exists before its window type is set.
    winId();
    QXcbWindowFunctions::setWmWindowType(windowHandle(), QXcbWindowFunctions::Desktop);
}

QRgb PatternedDesktop::colourAt(int x, int y)
{
    // Tiles are 32 pixels wide. The hue steps by 47 per column and 83 per row, modulo 360, so
    // column 1 row 0 has hue 47 and column 0 row 1 has hue 83. Saturation is 150, 190 or 230 and
    // value is 190 or 240, so no tile is black.
    const int column = x / Tile;
    const int row = y / Tile;
    const int hue = (column * 47 + row * 83) % 360;
    return QColor::fromHsv(hue, 150 + (column % 3) * 40, 190 + (row % 2) * 50).rgb();
}

bool PatternedDesktop::showOnScreen(int timeoutMs)
{
    show();
    return QTest::qWaitFor(
            [] { return shownShare(QGuiApplication::primaryScreen()->grabWindow(0).toImage()) > 0.5; },
            timeoutMs);
}

PatternedDesktop::Change PatternedDesktop::change(const QImage &before, const QImage &after, const QRegion &excluded)
{
    Change change;
    const QRect screen = screenRect();
    // A size mismatch leaves judged at 0, and lostShare() then reports 1.0, as if everything were
    // lost.
    if (before.size() != screen.size() || after.size() != screen.size())
        return change;
    const QImage was = before.convertToFormat(QImage::Format_RGB32);
    const QImage is = after.convertToFormat(QImage::Format_RGB32);
    for (int y = 0; y < screen.height(); ++y) {
        const auto *wasLine = reinterpret_cast<const QRgb *>(was.constScanLine(y));
        const auto *isLine = reinterpret_cast<const QRgb *>(is.constScanLine(y));
        for (int x = 0; x < screen.width(); ++x) {
            const QRgb pattern = colourAt(screen.x() + x, screen.y() + y);
            // Pixels that did not show the pattern before, or that lie in the excluded region, are
            // not judged at all.
            if (!near(wasLine[x], pattern) || excluded.contains(QPoint(screen.x() + x, screen.y() + y)))
                continue;
            ++change.judged;
            if (!near(isLine[x], pattern))
                ++change.lost;
        }
    }
    return change;
}

double PatternedDesktop::shownShare(const QImage &screen)
{
    const QRect rect = screenRect();
    if (screen.size() != rect.size())
        return 0;
    const QImage image = screen.convertToFormat(QImage::Format_RGB32);
    qint64 shown = 0;
    for (int y = 0; y < rect.height(); ++y) {
        const auto *line = reinterpret_cast<const QRgb *>(image.constScanLine(y));
        for (int x = 0; x < rect.width(); ++x) {
            if (near(line[x], colourAt(rect.x() + x, rect.y() + y)))
                ++shown;
        }
    }
    // The denominator is every pixel on the screen; the product is widened to qint64 first.
    return double(shown) / double(qint64(rect.width()) * rect.height());
}

void PatternedDesktop::paintEvent(QPaintEvent *event)
{
    QPainter painter(this);
    // Where the window lies on the screen, so that the pattern is the screen's whatever a manager did.
    const QPoint origin = mapToGlobal(QPoint(0, 0)) - screenRect().topLeft();
    // The event rectangle is in window coordinates and is shifted to screen coordinates in the
    // pattern, so a window placed at (0,20) paints from pattern row 20.
    painter.drawImage(event->rect(), m_pattern, event->rect().translated(origin));
}
