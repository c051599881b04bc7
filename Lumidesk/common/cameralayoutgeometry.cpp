/*
 * Works out camera window sizes and places on a screen, and moves them clear of a docked toolbar.
 * Sizes keep 16:9 below the title bar. bottomRight anchors windows to the screen's right edge
 * above the available area's bottom, and dual places one or two windows by mode. shiftClearOf and
 * clearOf push places off the toolbar, and besideToolbar trims the area on the toolbar's side.
 */
#include "common/cameralayoutgeometry.h"

namespace {

// Above the bottom of the available area: room for the toolbar docked there.
const int SingleBottomMargin = 46;
const int DualBottomMargin = 49;

} // namespace

QSize CameraLayoutGeometry::sizeFor(int height)
{
    // Integer division makes the width a multiple of 16. A 369-pixel part below the title bar
    // gives 369/9=41, so the width is 656.
    return QSize((height - TitleBarHeight) / 9 * 16, height);
}

QSize CameraLayoutGeometry::smallSize(int screenHeight)
{
    return sizeFor(int(screenHeight * 0.38));
}

QSize CameraLayoutGeometry::largeSize(int screenHeight)
{
    return sizeFor(int(screenHeight * 0.7875));
}

QRect CameraLayoutGeometry::bottomRight(const QSize &size, const QRect &screen, const QRect &available,
                                        int bottomMargin)
{
    // Flush with the screen's right edge; the bottom edge bottomMargin above the available area's.
    return QRect(QPoint(screen.width() - size.width(), available.bottom() - bottomMargin - (size.height() - 1)), size);
}

QRect CameraLayoutGeometry::single(const QRect &screen, const QRect &available)
{
    return bottomRight(smallSize(screen.height()), screen, available, SingleBottomMargin);
}

QPoint CameraLayoutGeometry::shiftClearOf(const QRect &place, const QRect &toolbar, platform::ScreenEdge edge)
{
    using platform::ScreenEdge;
    // A null place, or one that does not touch the toolbar, needs no shift.
    if (place.isNull() || !place.intersects(toolbar))
        return QPoint();
    switch (edge) {
    case ScreenEdge::Top:
        // The shift puts the top one pixel below the toolbar. With a toolbar bottom of 45 and a
        // place top of 30, the shift is 16 and the top becomes 46.
        return QPoint(0, toolbar.bottom() + 1 - place.top());
    case ScreenEdge::Bottom:
        return QPoint(0, toolbar.top() - 1 - place.bottom());
    case ScreenEdge::Left:
        return QPoint(toolbar.right() + 1 - place.left(), 0);
    case ScreenEdge::Right:
        return QPoint(toolbar.left() - 1 - place.right(), 0);
    }
    return QPoint();
}

CameraLayoutGeometry::Places CameraLayoutGeometry::clearOf(const Places &places, const QRect &toolbar,
                                                           platform::ScreenEdge edge, const QRect &available)
{
    // The larger of the two shifts serves both: they go the same way, away from the edge.
    const QPoint first = shiftClearOf(places.first, toolbar, edge);
    const QPoint second = shiftClearOf(places.second, toolbar, edge);
    // This keeps the value with the larger magnitude and its sign, so a zero shift never hides a
    // real one.
    const auto larger = [](int a, int b) { return qAbs(a) > qAbs(b) ? a : b; };
    const QPoint common(larger(first.x(), second.x()), larger(first.y(), second.y()));
    Places moved = places;
    moved.first.translate(common);
    // A null second place is the single-window layout and stays null.
    if (!moved.second.isNull())
        moved.second.translate(common);
    const QRect bounds = moved.second.isNull() ? moved.first : moved.first.united(moved.second);
    // A null area counts as unbounded.
    if (available.isNull() || available.contains(bounds))
        return moved;
    // Each by its own distance, kept in the area.
    const auto within = [&available](const QRect &place) {
        QRect kept = place;
        // qMax pins a place taller than the area to the area's top, so qBound never gets a maximum
        // below its minimum.
        kept.moveTop(qBound(available.top(), kept.top(), qMax(available.top(), available.bottom() - kept.height() + 1)));
        kept.moveLeft(qBound(available.left(), kept.left(), qMax(available.left(), available.right() - kept.width() + 1)));
        return kept;
    };
    // The fallback starts again from the original places, each with its own shift instead of the
    // common one.
    moved.first = within(places.first.translated(first));
    if (!places.second.isNull())
        moved.second = within(places.second.translated(second));
    return moved;
}

QRect CameraLayoutGeometry::besideToolbar(const QRect &available, const QRect &toolbar, platform::ScreenEdge edge)
{
    using platform::ScreenEdge;
    // Only the side facing the toolbar edge is cut; the other three stay as available.
    QRect area = available;
    switch (edge) {
    case ScreenEdge::Top:
        area.setTop(qMax(area.top(), toolbar.bottom() + 1));
        break;
    case ScreenEdge::Bottom:
        area.setBottom(qMin(area.bottom(), toolbar.top() - 1));
        break;
    case ScreenEdge::Left:
        area.setLeft(qMax(area.left(), toolbar.right() + 1));
        break;
    case ScreenEdge::Right:
        area.setRight(qMin(area.right(), toolbar.left() - 1));
        break;
    }
    return area;
}

CameraLayoutGeometry::Places CameraLayoutGeometry::dual(int mode, const QRect &screen, const QRect &available)
{
    const QSize small = smallSize(screen.height());
    // In mode 3 both windows anchor to the same corner, so the small one lies over the large one's
    // bottom-right corner. Other modes put the second window at the available area's top right.
    const QSize first = mode == 3 ? largeSize(screen.height()) : small;
    Places places;
    places.first = bottomRight(first, screen, available, DualBottomMargin);
    if (mode == 3)
        places.second = bottomRight(small, screen, available, DualBottomMargin);
    else
        places.second = QRect(QPoint(available.right() - (small.width() - 1), available.top()), small);
    return places;
}
