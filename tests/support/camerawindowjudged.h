#pragma once

// A camera window of the main program as the screen judge sees it: its own rendering, and its live
// picture against the simulated camera's scene, but where its controls lie over the picture.

#include "screenjudge.h"
#include "xmanagerview.h"

#include "camerawindow/cameramainwidget.h"
#include "capture/previewlayer.h"

#include <QApplication>
#include <QPointer>

inline ScreenJudge::Window judgedCameraWindow(CameraMainWidget *window, const QString &name = QString())
{
    ScreenJudge::Window judged = ScreenJudge::of(window, name);
    const QPointer<CameraMainWidget> guarded(window);
    judged.pictures = [guarded]() -> QList<ScreenJudge::Picture> {
        if (!guarded)
            return {};
        QWidget *view = guarded->previewWindow();
        const PreviewLayer *layer = view ? view->findChild<PreviewLayer *>() : nullptr;
        if (!layer || !layer->isVisible())
            return {};
        ScreenJudge::Picture picture;
        picture.area = QRect(layer->mapTo(guarded.data(), QPoint(0, 0)), layer->size());
        picture.frame = layer->feed()->currentFrame().size();
        // Whatever smaller than the picture is shown over it: the controls, the title row's edge.
        const qint64 pictureArea = qint64(picture.area.width()) * picture.area.height();
        for (const QWidget *each : guarded->findChildren<QWidget *>()) {
            if (!each->isVisible() || each == layer || layer->isAncestorOf(each) || each->isAncestorOf(layer)
                || qint64(each->width()) * each->height() >= pictureArea)
                continue;
            picture.overlays += QRect(each->mapTo(guarded.data(), QPoint(0, 0)), each->size()) & picture.area;
        }
        return {picture};
    };
    return judged;
}

// Every shown top-level window of this process, the camera windows judged with their pictures.
inline QList<ScreenJudge::Window> judgedOwnWindows()
{
    QList<ScreenJudge::Window> windows = ScreenJudge::ownWindows();
    for (ScreenJudge::Window &window : windows) {
        for (QWidget *widget : QApplication::topLevelWidgets()) {
            auto *camera = qobject_cast<CameraMainWidget *>(widget);
            if (camera && XManagerView::windowOf(camera) == window.id)
                window.pictures = judgedCameraWindow(camera).pictures;
        }
    }
    return windows;
}
