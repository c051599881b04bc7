#pragma once

// A camera window of the main program as the screen judge sees it: its own rendering, and the picture
// of the simulated camera the test says it shows, against that camera's scene on its desk, but where
// the window's controls lie over the picture. Where the picture lies is the window's layout: under its
// title row, inside its frame, whatever the window's widgets say.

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

inline ScreenJudge::Window judgedCameraWindow(const CameraMainWidget *window,
                                              const QSharedPointer<platform::SimulatedCamera> &camera,
                                              const QString &name = QString())
{
    ScreenJudge::Window judged = ScreenJudge::of(const_cast<CameraMainWidget *>(window), name);
    const QPointer<const CameraMainWidget> guarded(window);
    judged.pictures = [guarded, camera]() -> QList<ScreenJudge::Picture> {
        ScreenJudge::Picture picture;
        // Below the title row, the frame's border drawn over its last columns and row.
        picture.margins = QMargins(3, 30, 1, 2);
        picture.frame = camera->sentFrameSize();
        picture.desk = camera->desk();
        if (!guarded)
            return {picture};
        // Whatever smaller than the picture is shown over it: the controls, the title row's edge.
        const QRect area = guarded->rect().marginsRemoved(picture.margins);
        const QWidget *view = guarded->previewWindow();
        const qint64 pictureArea = qint64(area.width()) * area.height();
        for (const QWidget *each : guarded->findChildren<QWidget *>()) {
            if (!each->isVisible() || each->window() != guarded.data() || each == view || view->isAncestorOf(each)
                || each->isAncestorOf(view) || qint64(each->width()) * each->height() >= pictureArea)
                continue;
            picture.overlays += QRect(each->mapTo(guarded.data(), QPoint(0, 0)), each->size()) & area;
        }
        return {picture};
    };
    return judged;
}

// Every shown top-level window of this process, the camera windows named judged with their cameras'
// pictures, the dialogs with their plates.
inline QList<ScreenJudge::Window> judgedOwnWindows(const QList<CameraShown> &cameras = {})
{
    QList<ScreenJudge::Window> windows = withDialogPlates(ScreenJudge::ownWindows());
    for (ScreenJudge::Window &window : windows) {
        for (const CameraShown &shown : cameras) {
            if (shown.first && XManagerView::windowOf(shown.first) == window.id)
                window.pictures = judgedCameraWindow(shown.first, shown.second).pictures;
        }
    }
    return windows;
}
