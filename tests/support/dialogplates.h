#pragma once

// The forms of the main program's dialogs and pop-ups as the screen judge holds them, whatever a window
// renders: each dialog is a plate with rounded corners over its whole window (the first-run guide's a
// card with larger ones), but the general settings, whose pages end 12 rows above the window's foot
// and leave that band clear; where the form fixes it, the window has its size. The capture-mode menu
// is a column of rows, each a plate of its own.

#include "screenjudge.h"
#include "xmanagerview.h"

#include <QApplication>
#include <QWidget>

#include <cstring>

struct DialogPlate
{
    const char *className;
    // Its plate: the window less these margins.
    ScreenJudge::Plate plate;
    // Empty where the window's size follows its state (a page, a layout, a message).
    QSize size;
    // Where set, the window is a column of rows of this size, each a plate of the radius above.
    QSize row;
};

inline const QList<DialogPlate> &dialogPlates()
{
    static const QList<DialogPlate> plates{
            {"OtherSettingDialog", {QMargins(0, 0, 0, 12), 7}, QSize(400, 463), QSize()},
            {"LiveStreamSettingDialog", {QMargins(), 7}, QSize(400, 279), QSize()},
            {"SwUpdateDialog", {QMargins(), 7}, QSize(400, 293), QSize()},
            {"NavigationDialog", {QMargins(), 18}, QSize(950, 674), QSize()},
            {"CameraSettingDialog", {QMargins(), 7}, QSize(), QSize()},
            {"PipWidget", {QMargins(), 7}, QSize(), QSize()},
            {"NotificationDialog", {QMargins(), 7}, QSize(), QSize()},
            {"WarningDialog", {QMargins(), 7}, QSize(), QSize()},
            {"LiveWarningDialog", {QMargins(), 7}, QSize(), QSize()},
            {"CaptureModeMenu", {QMargins(), 6}, QSize(), QSize(116, 46)},
    };
    return plates;
}

// The form of a window that is one of the program's dialogs or pop-ups; the window as it was where it
// is none of them.
inline ScreenJudge::Window withForm(ScreenJudge::Window window, const QWidget *widget)
{
    for (const DialogPlate &dialog : dialogPlates()) {
        if (std::strcmp(widget->metaObject()->className(), dialog.className) != 0)
            continue;
        if (dialog.row.isEmpty()) {
            window.plates = {dialog.plate};
            window.size = dialog.size;
            continue;
        }
        // As many rows as it has room for: a window not of whole rows is not of its form.
        const int rows = qMax(1, (widget->height() + dialog.row.height() / 2) / dialog.row.height());
        window.size = QSize(dialog.row.width(), rows * dialog.row.height());
        window.plates.clear();
        for (int row = 0; row < rows; ++row) {
            const QMargins margins(0, row * dialog.row.height(), 0, (rows - 1 - row) * dialog.row.height());
            window.plates.append({margins, dialog.plate.radius});
        }
    }
    return window;
}

// The windows, those of the program's dialogs and pop-ups with their forms.
inline QList<ScreenJudge::Window> withDialogPlates(QList<ScreenJudge::Window> windows)
{
    for (ScreenJudge::Window &window : windows) {
        for (const QWidget *widget : QApplication::topLevelWidgets()) {
            if (XManagerView::windowOf(widget) == window.id)
                window = withForm(window, widget);
        }
    }
    return windows;
}
