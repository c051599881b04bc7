#pragma once

// The forms of the main program's dialogs and pop-ups as the screen judge holds them, whatever a window
// renders: each dialog is a plate with rounded corners over its whole window (the first-run guide's a
// card with larger ones), but the general settings, whose pages end 12 rows above the window's foot
// and leave that band clear; where the form fixes it, the window has its size. The capture-mode menu
// is a column of rows, each a plate of its own, as many as the test knows it must show.

#include "screenjudge.h"
#include "xmanagerview.h"

#include <QApplication>
#include <QHash>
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

// The rows the test knows each capture-mode menu must show, by the menu: one for each capture mode its
// camera window offers but the one in use.
using MenuRows = QHash<const QWidget *, int>;

// The rows of the menu of a camera window in one of the modes it offers: the normal snapshot and the
// keystone-corrected page, and the high-quality picture where the camera takes such pictures.
inline int captureMenuRows(bool highQuality)
{
    return (highQuality ? 3 : 2) - 1;
}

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
// is none of them. A column of rows has as many as `menus` says, whatever height the window has; one
// the test says nothing of is no window it can judge.
inline ScreenJudge::Window withForm(ScreenJudge::Window window, const QWidget *widget, const MenuRows &menus = {})
{
    for (const DialogPlate &dialog : dialogPlates()) {
        if (std::strcmp(widget->metaObject()->className(), dialog.className) != 0)
            continue;
        if (dialog.row.isEmpty()) {
            window.plates = {dialog.plate};
            window.size = dialog.size;
            continue;
        }
        const int rows = menus.value(widget);
        if (rows < 1) {
            window.name += QStringLiteral(" (the test does not say how many rows it must show)");
            window.id = 0;
            window.current = nullptr;
            continue;
        }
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
inline QList<ScreenJudge::Window> withDialogPlates(QList<ScreenJudge::Window> windows, const MenuRows &menus = {})
{
    for (ScreenJudge::Window &window : windows) {
        for (const QWidget *widget : QApplication::topLevelWidgets()) {
            if (XManagerView::windowOf(widget) == window.id) {
                window = withForm(window, widget, menus);
                break;
            }
        }
    }
    return windows;
}
