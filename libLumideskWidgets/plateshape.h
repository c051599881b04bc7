#pragma once

#include <QImage>
#include <QObject>
#include <QRegion>

class QWidget;

// The shape of a frameless window that draws a plate (rounded corners, a pane narrower or shorter than
// the window) and leaves the rest clear. Made translucent, such a window shows its clear pixels as what
// lies below only where a compositing manager blends them: an X server alone shows them black, and a
// manager may own the compositing selection and not composite. So the window stays opaque and is cut
// down (an X shape) to the pixels its plate wholly covers; the desktop shows through the rest on any
// desktop, with a compositor or without one. The shape is taken from what the window paints each time
// it is shown or resized, so no size, layout or page can leave a band of the window unpainted on the
// screen.
class PlateShape : public QObject
{
    Q_OBJECT

public:
    // What of its painting a window keeps: the pixels its plate wholly covers, or those it covers at
    // least half (a plate drawn half-transparent over the window's own ground, which shows through it;
    // the faint rim of its rounded corners goes).
    enum Keep { Covered, Painted };

    // Makes the window opaque and cut to its plate from its next show on. Before the window is first
    // shown (its native window is made opaque or translucent once); the shape lives as its child.
    static PlateShape *follow(QWidget *window, Keep keep = Covered);
    // The pixels of the window's painting that it keeps, in the window's coordinates.
    static QRegion plateOf(QWidget *window, Keep keep = Covered);
    // The window's painting that its plate is taken from: its children's with it, without the window's
    // own background, and past the shape it has now.
    static QImage paintingOf(QWidget *window);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    PlateShape(QWidget *window, Keep keep);
    // Cuts the window to its plate now, or once the event loop has placed its children.
    void update();
    void updateLater();

    QWidget *m_window;
    Keep m_keep;
    bool m_updatePending = false;
};
