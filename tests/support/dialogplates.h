#pragma once

// The forms of the main program's dialogs as the screen judge holds them, whatever a dialog renders:
// each is a plate with rounded corners over its whole window (the first-run guide's a card with larger
// ones), but the general settings, whose pages end 12 rows above the window's foot and leave that band
// clear; and where the form fixes it, the window's size.

#include "screenjudge.h"
#include "xmanagerview.h"

#include <QApplication>
#include <QWidget>

#include <cstring>

struct DialogPlate
{
    const char *className;
    ScreenJudge::Plate plate;
    // Empty where the dialog's size follows its state (a page, a layout, a message).
    QSize size;
};

inline const QList<DialogPlate> &dialogPlates()
{
    static const QList<DialogPlate> plates{
            {"OtherSettingDialog", {QMargins(0, 0, 0, 12), 7}, QSize(400, 463)},
            {"LiveStreamSettingDialog", {QMargins(), 7}, QSize(400, 279)},
            {"SwUpdateDialog", {QMargins(), 7}, QSize(400, 293)},
            {"NavigationDialog", {QMargins(), 18}, QSize(950, 674)},
            {"CameraSettingDialog", {QMargins(), 7}, QSize()},
            {"PipWidget", {QMargins(), 7}, QSize()},
            {"NotificationDialog", {QMargins(), 7}, QSize()},
            {"WarningDialog", {QMargins(), 7}, QSize()},
            {"LiveWarningDialog", {QMargins(), 7}, QSize()},
    };
    return plates;
}

// The windows, those of the program's dialogs with their forms' plates and sizes.
inline QList<ScreenJudge::Window> withDialogPlates(QList<ScreenJudge::Window> windows)
{
    for (ScreenJudge::Window &window : windows) {
        for (const QWidget *widget : QApplication::topLevelWidgets()) {
            if (XManagerView::windowOf(widget) != window.id)
                continue;
            for (const DialogPlate &dialog : dialogPlates()) {
                if (std::strcmp(widget->metaObject()->className(), dialog.className) == 0) {
                    window.plate = dialog.plate;
                    window.size = dialog.size;
                }
            }
        }
    }
    return windows;
}
