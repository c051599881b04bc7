/*
 * Gives windows a shape or translucency through the platform layer, depending on whether a
 * compositor runs.
 */
#include "seethroughmask.h"

#include "desktop/seethroughshape.h"

#include <QWidget>

bool SeeThroughMask::compositing()
{
    return platform::SeeThroughShape::compositing();
}

void SeeThroughMask::setCompositingOverride(int state)
{
    platform::SeeThroughShape::setCompositingOverride(state);
}

void SeeThroughMask::makeSeeThrough(QWidget *window)
{
    if (window && compositing())
        window->setAttribute(Qt::WA_TranslucentBackground);
}

void SeeThroughMask::apply(QWidget *window, const QRegion &visible)
{
    // A translucent window takes its shape from the platform layer, and an opaque one takes
    // `visible` as it is.
    if (!window)
        return;
    // An empty mask is no shape: the window shows whole.
    const QRegion shape = window->testAttribute(Qt::WA_TranslucentBackground)
                                  ? platform::SeeThroughShape::mask(visible)
                                  : (visible.isEmpty() ? QRegion(-2, -2, 1, 1) : visible);
    // setMask is called only when the shape actually differs from the current mask.
    if (window->mask() != shape)
        window->setMask(shape);
}
