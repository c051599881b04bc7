/*
 * Chooses a window's shape mask: none while compositing is on, else the visible region; an
 * override set through setCompositingOverride replaces the window system's answer.
 */
#include "desktop/seethroughshape.h"

#include "desktop/windowsystem.h"

namespace platform {

namespace {

// -1 defers to the window system; 1 means compositing, any other non-negative value means none.
int compositingOverride = -1;

} // namespace

bool SeeThroughShape::compositing()
{
    if (compositingOverride >= 0)
        return compositingOverride == 1;
    return WindowSystem::compositingActive();
}

void SeeThroughShape::setCompositingOverride(int state)
{
    compositingOverride = state;
}

QRegion SeeThroughShape::mask(const QRegion &visible)
{
    if (compositing())
        return QRegion();
    // An empty result means no mask, so an empty visible region becomes one pixel at (-2,-2),
    // outside the window.
    return visible.isEmpty() ? QRegion(-2, -2, 1, 1) : visible;
}

} // namespace platform
