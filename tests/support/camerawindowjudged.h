#pragma once

// A camera window of the main program as the screen judge sees it: its own rendering, and the picture
// of the simulated camera the test says it shows, against that camera's scene on its desk, but where
// the window's form puts its controls over the picture. Where the picture and the controls lie is the
// form's layout for the window's size on the screen (CameraMainWidget's form and relayout, as the test
// states them here), whatever the window's widgets say.

#include "dialogplates.h"
#include "screenjudge.h"
#include "xmanagerview.h"

#include "camerawindow/cameramainwidget.h"
#include "simulated/simulatedcamera.h"

#include <QApplication>
#include <QPointer>
#include <QSharedPointer>

#include <utility>

// A camera window and the simulated camera whose picture it must show.
using CameraShown = std::pair<const CameraMainWidget *, QSharedPointer<platform::SimulatedCamera>>;

// Where a camera window shows its picture, its rectangle less these: below the title row, the frame's
// border drawn over its last columns and row.
inline QMargins cameraPictureMargins()
{
    return QMargins(3, 30, 1, 2);
}

// What the form of a camera window of `size` puts over its picture, shown or not, in the window's
// coordinates: the frame's border and the resize strips along it (5 wide), the title row (32 high), the
// microphone and zoom columns (40 by 220, 4 in from the sides, in the middle of the area under the title
// row above the bottom strip's 46 rows), the microphone's choice beside the first (16 by 22, 198 down
// it), the pan and tilt pad before the second (95 square, 4 from it), the bottom strip (352 by 46, in
// the middle, 4 above the foot), and the recording's and the stream's times (108 by 16 and 111 by 36,
// 60 from the right side, 20 and 36 below the title row).
inline QRegion cameraWindowControls(const QSize &size)
{
    const int width = size.width();
    const int height = size.height();
    const int below = 32;
    const int columnTop = below + qMax(1, (height - below - 46 - 220) / 2);
    const QRect whole(QPoint(), size);
    QRegion controls = QRegion(whole) - QRegion(whole.adjusted(5, 5, -5, -5));
    controls += QRect(0, 0, width, below);
    controls += QRect(4, columnTop, 40, 220);
    controls += QRect(width - 44, columnTop, 40, 220);
    controls += QRect(44, columnTop + 198, 16, 22);
    controls += QRect(width - 44 - 4 - 95, columnTop, 95, 95);
    controls += QRect((width - 352) / 2, height - 46 - 4, 352, 46);
    controls += QRect(width - 60 - 108, below + 20, 108, 16);
    controls += QRect(width - 60 - 111, below + 36, 111, 36);
    return controls & whole;
}

inline ScreenJudge::Window judgedCameraWindow(const CameraMainWidget *window,
                                              const QSharedPointer<platform::SimulatedCamera> &camera,
                                              const QString &name = QString())
{
    ScreenJudge::Window judged = ScreenJudge::of(const_cast<CameraMainWidget *>(window), name);
    const QPointer<const CameraMainWidget> guarded(window);
    judged.pictures = [guarded, camera]() -> QList<ScreenJudge::Picture> {
        ScreenJudge::Picture picture;
        picture.margins = cameraPictureMargins();
        picture.frame = camera->sentFrameSize();
        picture.desk = camera->desk();
        // For the size the window has on the screen, whatever size the program gave it.
        picture.overlays = cameraWindowControls(XManagerView::sizeOf(XManagerView::windowOf(guarded)));
        return {picture};
    };
    return judged;
}

// Every shown top-level window of this process, the camera windows named judged with their cameras'
// pictures, the dialogs with their plates, the capture-mode menus with the rows `menus` says.
inline QList<ScreenJudge::Window> judgedOwnWindows(const QList<CameraShown> &cameras = {}, const MenuRows &menus = {})
{
    QList<ScreenJudge::Window> windows = withDialogPlates(ScreenJudge::ownWindows(), menus);
    for (ScreenJudge::Window &window : windows) {
        for (const CameraShown &shown : cameras) {
            if (shown.first && XManagerView::windowOf(shown.first) == window.id)
                window.pictures = judgedCameraWindow(shown.first, shown.second).pictures;
        }
    }
    return windows;
}
