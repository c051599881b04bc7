#include "plateshape.h"

#include <QBitmap>
#include <QEvent>
#include <QImage>
#include <QTimer>
#include <QWidget>

namespace {

// The pixels of the painting that the window's shape leaves out, as the opaque pixels of a bitmap.
QBitmap leftOut(const QImage &painted, PlateShape::Keep keep)
{
    if (keep == PlateShape::Painted) {
        // Kept: at least half opaque.
        QImage kept = painted.createAlphaMask();
        kept.invertPixels();
        return QBitmap::fromImage(kept);
    }
    // Kept: wholly opaque, whatever the colour.
    return QBitmap::fromImage(painted.convertToFormat(QImage::Format_Alpha8)
                                      .convertToFormat(QImage::Format_ARGB32)
                                      .createMaskFromColor(qRgba(0, 0, 0, 255), Qt::MaskInColor));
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
    const QImage painted = paintingOf(window);
    // What is left once the rest is taken away: a difference of regions joins rows of the same spans
    // into one band, as few rectangles as the window system can be given a shape in (a region made
    // from a bitmap keeps a band for each row that has more than one span).
    return QRegion(painted.rect()) - QRegion(leftOut(painted, keep));
}

QImage PlateShape::paintingOf(QWidget *window)
{
    QImage painted(window->size(), QImage::Format_ARGB32_Premultiplied);
    painted.fill(Qt::transparent);
    // Without the window's own background, which fills all of it under the plate (and which a
    // translucent window leaves out); and past the shape it has now, which a larger plate outgrows.
    const bool unfilled = window->testAttribute(Qt::WA_NoSystemBackground);
    window->setAttribute(Qt::WA_NoSystemBackground);
    window->render(&painted, QPoint(), QRegion(), QWidget::DrawChildren | QWidget::IgnoreMask);
    window->setAttribute(Qt::WA_NoSystemBackground, unfilled);
    return painted;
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
