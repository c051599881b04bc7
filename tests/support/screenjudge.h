#pragma once

// What the user sees of the programs' windows, judged from the screen's pixels as a person looking at
// it would, and not from what the programs believe of their windows. A test names, for a step, the
// windows the user must see; each is judged where it shows on the screen (the X server's own stacking,
// geometry and shapes tell where), in tiles of 16 pixels, against references the program cannot get
// wrong in the same way:
// - a camera's picture against the simulated camera's known scene, on that camera's own desk, where
//   the test says the window shows it;
// - the window's size and its plates' outline against what the test knows of its form: outside the
//   outline the window shows what lies below, pixel by pixel; inside it, its plate;
// - what a window leaves clear (its see-through pixels, and what lies outside its shape) against what
//   lies below it: the tests' desktop is a known picture (see DesktopPicture), blended with the window
//   where a compositor draws the screen;
// - a board the test knows (a whiteboard is white) against its colour, but where the test drew on it;
// - the rest against the window's own rendering, drawn afresh for each look;
// - and every window against showing one flat colour, and an opaque one against showing the desktop
//   through its plate.
// A tile mostly wrong in any of these fails the window; so does a window that is not on the screen,
// whatever its program says of it, and a window that must be seen and has nothing left to judge, unless
// a window of ours that is meant to lie over it covers it. Where a window lies in the server's tree is
// read by the test's own requests (XStackOrder), never through the program's window-system code.

#include <QColor>
#include <QImage>
#include <QList>
#include <QMargins>
#include <QRect>
#include <QRegion>
#include <QSize>
#include <QString>
#include <QStringList>

#include <functional>

class QProcess;
class QWidget;

class ScreenJudge
{
public:
    // A simulated camera's live picture that a window must show: the scene on the camera's desk
    // (SimulatedFrameGenerator), drawn whole, as large as its area allows, from frames of `frame`'s size.
    struct Picture
    {
        // Where it lies: the window's rectangle on the screen less these margins.
        QMargins margins;
        QSize frame;
        int desk = 0;
        // The window's controls that lie over the picture, in the window's coordinates: judged as the
        // window's own drawing. They may leave no more than half of the picture unjudged.
        QRegion overlays;
    };

    // A plate of a window as its form draws it: a rectangle with rounded corners, the window's own less
    // the margins (a band below the plate that the window leaves clear, the other rows of a column of
    // plates).
    struct Plate
    {
        QMargins margins;
        qreal radius = 0;
    };

    // One window the user must see.
    struct Window
    {
        quint32 id = 0;
        QString name;
        // Its rendering now, the size of the window (alpha 0 where it leaves the screen to what lies
        // below); null where the window's own drawing is not known. Asked anew for each look, as a live
        // picture changes.
        std::function<QImage()> painted;
        // The camera pictures it must show now.
        std::function<QList<Picture>()> pictures;
        // What the test knows of the window's form, whatever its rendering says: its size (empty where
        // not known) and its plates (none where not known). Outside all of them the window shows what
        // lies below; inside one, its plate.
        QSize size;
        QList<Plate> plates;
        // Whether its plate is opaque where its outline is not known: inside a margin for rounded
        // corners, its rendering leaves no tile of it clear (half-transparent is a plate still). An
        // overlay that shows the desktop through is not.
        bool opaque = true;
        // Whether one flat colour is right for it.
        bool plain = false;
        // Where the test knows the window is a plain board of one colour (a whiteboard is white by
        // design), that colour: each of its pixels that shows is judged against it, whatever the
        // window renders, but where `drawn` says the test drew on the board. Invalid for any other
        // window.
        QColor board;
        // Where the test drew on the board, in the window's coordinates: judged as the window's drawing.
        QRegion drawn;
        // Where set, the window's X window now, asked anew for each look in place of `id` (0: it has none
        // now): a toolkit may make a window's native window anew while it stays one window to the user.
        std::function<quint32()> current;
        // Windows of ours meant to lie over it: covered by them, it may have nothing left to judge.
        QList<quint32> meantUnder;
        // Windows of ours over it that the user sees it through: the pen's overlay, clear but for what
        // is drawn on it, or without a compositor a still of the screen as the pen found it. What
        // shows through them is judged as this window's own.
        QList<quint32> seenThrough;
    };

    // The side of a tile and the step from one tile to the next: tiles overlap by half, so that any
    // strip of 12 rows or columns, wherever it lies, covers more than half of a tile.
    static constexpr int TileSide = 16;
    static constexpr int TileStep = 8;

    // A widget's window, rendered by the widget; the widget's native window now, for each look.
    static Window of(QWidget *window, const QString &name = QString());
    // Every shown top-level window of this process (tool tips aside: they come and go on their own).
    static QList<Window> ownWindows();
    // The shown top-level windows of another program's test host (DrawletAppTestHost), which renders its
    // windows when asked on its standard input; the process holds its input and output. For each look a
    // window is the one of its title among those the host renders then.
    // In both, a window over the whole screen is an overlay, which shows the desktop through (not
    // opaque); a whiteboard is one, which the test names with its colour (`board`).
    static QList<Window> windowsOf(QProcess *host, const QString &program);

    // Faults of the windows, one line each; empty when each shows what it must. The screen is looked at
    // until they do (waitUntilShown, the windows not shown as drawn being the stale ones): what is drawn
    // late is drawn, what is never drawn fails. The pictures of a failure are saved for the message.
    static QStringList faults(const QList<Window> &windows, int timeoutMs = 5000);

    // Whether the screen comes to show what `shown` looks for, within the bound. Under a compositing
    // manager, the windows `stale` names by then get their damage reported again, and the screen is
    // looked at once more up to the bound; such a rescue is said in the log. A compositing manager that
    // lost a report repaints a window from what it holds: mutter under load can leave the last piece of
    // a stroke unshown for good while the window itself holds it. What a window does not hold stays
    // unshown.
    static bool waitUntilShown(const std::function<bool()> &shown, const std::function<QList<quint32>()> &stale,
                               int timeoutMs = 5000);
    static bool waitUntilShown(const std::function<bool()> &shown, quint32 window, int timeoutMs = 5000);

    // What the screen shows in the rectangle now.
    static QImage screen(const QRect &area);

    // Whether a compositing manager draws the screen, seen from the pixels: a half-transparent window
    // over an opaque one shows their blend only when one does. A manager that claims the compositing
    // selection but leaves the screen to the server fails this. A compositor still starting shows the
    // windows unblended a while: where compositing is `awaited`, the screen is looked at until it
    // blends, up to the bound; else the first look that shows the windows answers.
    static bool compositingSeen(bool awaited = true);

private:
    ScreenJudge() = delete;
};
