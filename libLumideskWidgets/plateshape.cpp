#include "plateshape.h"

#include <QEvent>
#include <QImage>
#include <QTimer>
#include <QVector>
#include <QWidget>

namespace {

// The spans of one row of the image whose pixels are at least `alpha` opaque, as rectangles one pixel
// high.
QVector<QRect> coveredSpans(const QImage &image, int y, int alpha)
{
    QVector<QRect> spans;
    const auto *row = reinterpret_cast<const QRgb *>(image.constScanLine(y));
    int x = 0;
    while (x < image.width()) {
        while (x < image.width() && qAlpha(row[x]) < alpha)
            ++x;
        const int start = x;
        while (x < image.width() && qAlpha(row[x]) >= alpha)
            ++x;
        if (x > start)
            spans.append(QRect(start, y, x - start, 1));
    }
    return spans;
}

bool sameColumns(const QVector<QRect> &a, const QVector<QRect> &b)
{
    if (a.size() != b.size())
        return false;
    for (int i = 0; i < a.size(); ++i) {
        if (a.at(i).left() != b.at(i).left() || a.at(i).width() != b.at(i).width())
            return false;
    }
    return true;
}

// The pixels at least `alpha` opaque as a region. Rows of the same spans are merged into one band: a plate has few
// distinct rows (its rounded corners), and the window system takes each rectangle of a shape.
QRegion opaqueRegion(const QImage &image, int alpha)
{
    QVector<QRect> rects;
    QVector<QRect> band;
    int bandStart = 0;
    for (int y = 0; y <= image.height(); ++y) {
        const QVector<QRect> row = y < image.height() ? coveredSpans(image, y, alpha) : QVector<QRect>();
        if (y < image.height() && y > 0 && sameColumns(row, band))
            continue;
        for (const QRect &span : qAsConst(band))
            rects.append(QRect(span.left(), bandStart, span.width(), y - bandStart));
        band = row;
        bandStart = y;
    }
    // Bands from top to bottom, spans from left to right, none overlapping: the order a region keeps.
    QRegion region;
    region.setRects(rects.constData(), rects.size());
    return region;
}

} // namespace

PlateShape::PlateShape(QWidget *window, Keep keep)
    : QObject(window)
    , m_window(window)
    , m_keep(keep)
{
    window->installEventFilter(this);
}

PlateShape *PlateShape::follow(QWidget *window, Keep keep)
{
    if (PlateShape *existing = window->findChild<PlateShape *>(QString(), Qt::FindDirectChildrenOnly))
        return existing;
    // Translucency also leaves the window's background unfilled; both go, so that what the plate does
    // not cover is filled, and then cut away.
    window->setAttribute(Qt::WA_TranslucentBackground, false);
    window->setAttribute(Qt::WA_NoSystemBackground, false);
    return new PlateShape(window, keep);
}

QRegion PlateShape::plateOf(QWidget *window, Keep keep)
{
    QImage painted(window->size(), QImage::Format_ARGB32_Premultiplied);
    painted.fill(Qt::transparent);
    // Without the window's own background, which fills all of it under the plate (and which a
    // translucent window leaves out); and past the shape it has now, which a larger plate outgrows.
    const bool unfilled = window->testAttribute(Qt::WA_NoSystemBackground);
    window->setAttribute(Qt::WA_NoSystemBackground);
    window->render(&painted, QPoint(), QRegion(), QWidget::DrawChildren | QWidget::IgnoreMask);
    window->setAttribute(Qt::WA_NoSystemBackground, unfilled);
    return opaqueRegion(painted, keep == Covered ? 255 : 128);
}

void PlateShape::update()
{
    m_updatePending = false;
    QRegion plate = plateOf(m_window, m_keep);
    // An empty mask is no shape at all: a window that paints nothing yet shows nothing.
    if (plate.isEmpty())
        plate = QRegion(-2, -2, 1, 1);
    if (m_window->mask() != plate)
        m_window->setMask(plate);
}

void PlateShape::updateLater()
{
    if (m_updatePending)
        return;
    m_updatePending = true;
    QTimer::singleShot(0, this, [this] {
        if (m_updatePending && m_window->isVisible())
            update();
    });
}

bool PlateShape::eventFilter(QObject *watched, QEvent *event)
{
    if (watched != m_window)
        return false;
    switch (event->type()) {
    case QEvent::Show:
        // Before the window is mapped: it never shows a pixel its plate leaves clear.
        update();
        break;
    case QEvent::Resize:
    case QEvent::LayoutRequest:
        // Its children are placed for the new size once the event loop has run the layout.
        if (m_window->isVisible())
            updateLater();
        break;
    default:
        break;
    }
    return false;
}
