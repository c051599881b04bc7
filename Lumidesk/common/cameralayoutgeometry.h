#pragma once

#include "desktop/screenedge.h"

#include <QRect>
#include <QSize>

// Sizes and places of the camera windows in each camera layout, from the primary screen and its
// available area. A window is a 16:9 picture under a 30-pixel title bar: the small one takes 38 % of
// the screen's height, the large one (picture in picture) 78.75 %.
class CameraLayoutGeometry
{
public:
    static constexpr int TitleBarHeight = 30;

    struct Places
    {
        QRect first;
        QRect second; // null when the layout has one window
    };

    static QSize smallSize(int screenHeight);
    static QSize largeSize(int screenHeight);

    // Layout 1: one small window at the right, above the bottom of the available area.
    static QRect single(const QRect &screen, const QRect &available);
    // Layouts 2 (two small windows, the second at the top right) and 3 (a large first window with the
    // small second one in its bottom right corner).
    static Places dual(int mode, const QRect &screen, const QRect &available);
    // The places moved away from a toolbar docked at `edge` where it would cover them, all by the same
    // distance so that a layout keeps its shape; where that would take a window out of the available
    // area (two small windows, one at each end of the edge), each window by the distance it needs,
    // within the area.
    static Places clearOf(const Places &places, const QRect &toolbar, platform::ScreenEdge edge,
                          const QRect &available);
    // The available area less the band of its edge that a toolbar docked at `edge` takes: what a
    // maximised camera window fills, every control of it clear of the toolbar.
    static QRect besideToolbar(const QRect &available, const QRect &toolbar, platform::ScreenEdge edge);

private:
    CameraLayoutGeometry() = delete;
    static QSize sizeFor(int height);
    // How far a place must move away from the toolbar docked at `edge` so that it does not cover it.
    static QPoint shiftClearOf(const QRect &place, const QRect &toolbar, platform::ScreenEdge edge);
    static QRect bottomRight(const QSize &size, const QRect &screen, const QRect &available, int bottomMargin);
};
