#pragma once

#include <QImage>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QRegion>

#include <functional>
#include <memory>

class QGraphicsScene;
class QTimer;
class QWidget;

namespace platform {
class ScreenCapture;
class ScreenDrawing;
}

namespace drawlet {
namespace application {

// What the overlay needs on an X server without a compositing manager, where a see-through window
// shows black: a still of the desktop to draw over, taken with the overlay's own windows out of the
// way, and the shape of the annotations themselves for a window cut down to them.
class DesktopBackdrop : public QObject
{
    Q_OBJECT

public:
    // The longest the still waits for a window manager that lags behind to let go of the program's
    // windows, and then for the desktop to draw itself where they were: past that it is taken anyway.
    static const int ReleaseBoundMs = 3000;
    static const int RedrawBoundMs = 1000;
    // The desktop may have drawn itself where the program's windows were once the server drew there
    // and then drew nothing there for this long. The server reports the place of a window that goes
    // as drawn at once, whether or not the program under it has drawn yet: the screen itself then
    // tells whether the windows' last pixels are still there.
    static const int QuietMs = 15;
    // Of the pixels where the hidden windows showed something other than the last still, this share
    // may look the same once the desktop has drawn itself (a stroke across a part of the desktop of
    // its own colour).
    static constexpr double SameLookShare = 0.005;

    explicit DesktopBackdrop(QObject *parent = nullptr);
    ~DesktopBackdrop() override;

    // True when see-through windows show black: no compositing manager draws the screen. As the X server
    // told at the last checkScreen() (each hand-over of the screen asks it), not for each paint.
    static bool needed();
    // Asks the X server again whether a compositing manager draws the screen: one that only claims the
    // compositing selection does not.
    static void checkScreen();
    // For tests: 1 as with a compositing manager, 0 as without, -1 asks the X server again.
    static void setCompositingOverride(int state);

    // Hides the given windows and takes the still once nothing of the program is left on the screen: a
    // window manager has let go of each of its windows that is not shown (one that lags keeps a hidden
    // window on the screen a while), and the desktop has drawn itself where they were (until then their
    // last pixels stay there). Then shows again those it hid and calls done. A capture asked for while
    // one runs replaces it.
    void capture(const QList<QWidget *> &windows, std::function<void()> done);
    // A window of the program shown while a capture runs goes again until the still is taken, then
    // comes back with the others: the still never holds it, to show where it has gone since.
    void holdBack(QWidget *window);
    // Gives up a capture that runs; its windows stay as they are now.
    void cancel();
    bool isCapturing() const { return m_capturing; }

    // The still; null before the first capture or when the grab failed.
    QImage image() const { return m_image; }
    void clear() { m_image = QImage(); }

    // The part of an area of the given size that the scene's items cover (their opaque pixels): what
    // stays of a window cut down to the annotations. Never empty: with nothing drawn it is a point
    // outside the area, as an empty region would mean no cut at all.
    static QRegion drawnRegion(QGraphicsScene *scene, const QSize &size);

private:
    // Looks whether the manager let go of the hidden windows: the manager's word on them, and the
    // bound, call it.
    void lookForRelease();
    void released();
    // The server drew part of the screen.
    void drawnAt(const QRect &rect);
    // Takes the still once the screen no longer shows the hidden windows' last pixels; else waits for
    // more drawing.
    void grabOnceDrawn();
    void grab();
    void finish(const QImage &still);
    void hide(QWidget *window);
    bool hides(const QWidget *window) const;
    void stop();
    platform::ScreenCapture *screen();
    // Whether the screen no longer shows, where the hidden windows were, what they showed there
    // unlike the last still.
    bool drawnOver(const QImage &now) const;
    // The program's windows that are not shown, with a native window a manager may still hold.
    static QList<QWidget *> hiddenWindows();
    // Where a shown window lies on the screen, as far as it shows (a shaped one only in its shape).
    static QRegion areaOf(const QWidget *window);

    QImage m_image;
    bool m_capturing = false;
    bool m_released = false;
    // The desktop drew where the program's windows were since the last look at the manager.
    bool m_drawnSinceLook = false;
    QTimer *m_releaseBound;
    QTimer *m_redrawBound;
    QTimer *m_quiet;
    // Where the program's windows were on the screen: the desktop draws itself there once they are gone.
    QRegion m_uncovered;
    // Where the windows the capture hid were, and the screen as it was with them: null where there is
    // no earlier still to tell their pixels from the desktop's.
    QRegion m_hiddenArea;
    QImage m_shown;
    std::unique_ptr<platform::ScreenDrawing> m_drawing;
    // The windows the capture hid, each with its hiding: one that the program showed or hid since stays as
    // it was left then.
    struct Hidden
    {
        QPointer<QWidget> window;
        quint64 hiding = 0;
    };
    QList<Hidden> m_hidden;
    std::function<void()> m_done;
    std::unique_ptr<platform::ScreenCapture> m_screen;
};

} // namespace application
} // namespace drawlet
