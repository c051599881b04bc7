#pragma once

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
    // Makes the window opaque and cut to its plate from its next show on. Before the window is first
    // shown (its native window is made opaque or translucent once); the shape lives as its child.
    static PlateShape *follow(QWidget *window);
    // The pixels of the window's painting that it wholly covers, in the window's coordinates.
    static QRegion plateOf(QWidget *window);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    explicit PlateShape(QWidget *window);
    // Cuts the window to its plate now, or once the event loop has placed its children.
    void update();
    void updateLater();

    QWidget *m_window;
    bool m_updatePending = false;
};
