#include "common/cameralayoutgeometry.h"

namespace {

// Above the bottom of the available area: room for the toolbar docked there.
const int SingleBottomMargin = 46;
const int DualBottomMargin = 49;

} // namespace

QSize CameraLayoutGeometry::sizeFor(int height)
{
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

CameraLayoutGeometry::Places CameraLayoutGeometry::clearOf(const Places &places, const QRect &toolbar, int edge)
{
    enum { Top, Bottom, Left, Right };
    QPoint shift;
    for (const QRect &place : {places.first, places.second}) {
        if (place.isNull() || !place.intersects(toolbar))
            continue;
        switch (edge) {
        case Top:
            shift.setY(qMax(shift.y(), toolbar.bottom() + 1 - place.top()));
            break;
        case Bottom:
            shift.setY(qMin(shift.y(), toolbar.top() - 1 - place.bottom()));
            break;
        case Left:
            shift.setX(qMax(shift.x(), toolbar.right() + 1 - place.left()));
            break;
        case Right:
            shift.setX(qMin(shift.x(), toolbar.left() - 1 - place.right()));
            break;
        default:
            break;
        }
    }
    Places moved = places;
    moved.first.translate(shift);
    if (!moved.second.isNull())
        moved.second.translate(shift);
    return moved;
}

QRect CameraLayoutGeometry::besideToolbar(const QRect &available, const QRect &toolbar, int edge)
{
    enum { Top, Bottom, Left, Right };
    QRect area = available;
    switch (edge) {
    case Top:
        area.setTop(qMax(area.top(), toolbar.bottom() + 1));
        break;
    case Bottom:
        area.setBottom(qMin(area.bottom(), toolbar.top() - 1));
        break;
    case Left:
        area.setLeft(qMax(area.left(), toolbar.right() + 1));
        break;
    case Right:
        area.setRight(qMin(area.right(), toolbar.left() - 1));
        break;
    default:
        break;
    }
    return area;
}

CameraLayoutGeometry::Places CameraLayoutGeometry::dual(int mode, const QRect &screen, const QRect &available)
{
    const QSize small = smallSize(screen.height());
    const QSize first = mode == 3 ? largeSize(screen.height()) : small;
    Places places;
    places.first = bottomRight(first, screen, available, DualBottomMargin);
    if (mode == 3)
        places.second = bottomRight(small, screen, available, DualBottomMargin);
    else
        places.second = QRect(QPoint(available.right() - (small.width() - 1), available.top()), small);
    return places;
}
