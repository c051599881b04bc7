/*
 * Gives the program's dialogs their frame and their place. setUp() applies the flags, shape,
 * modality and drag handler; centreOnScreen() uses the window's current size.
 */
#include "dialogs/dialogframe.h"

#include "dialogs/dialogdrag.h"

#include "plateshape.h"

#include <QDialog>
#include <QGuiApplication>
#include <QScreen>

namespace DialogFrame {

void setUp(QDialog *dialog)
{
    dialog->setWindowFlags(Flags);
    PlateShape::follow(dialog);
    dialog->setModal(true);
    new DialogDrag(dialog);
}

void centreOnScreen(QWidget *window)
{
    // With no primary screen, the window stays where it is.
    if (const QScreen *screen = QGuiApplication::primaryScreen()) {
        const QRect area = screen->geometry();
        window->move(area.x() + area.width() / 2 - window->width() / 2,
                     area.y() + area.height() / 2 - window->height() / 2);
    }
}

} // namespace DialogFrame
