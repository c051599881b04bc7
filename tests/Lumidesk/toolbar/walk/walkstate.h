#pragma once

// What the walker's model holds of the programs at one moment of a walk: the user's view of them, what
// must be on the screen, and nothing the programs believe of themselves.

#include <QColor>
#include <QList>
#include <QString>

struct WalkState
{
    enum Layout { NoCamera, OneCamera, TwoCameras, PictureInPicture };
    enum Pen { Off, Drawing, Mouse, Whiteboard };
    enum Edge { Bottom, Top, Left, Right };
    // What is open over the bar, the camera windows or the pen's toolbar; one at a time.
    enum Opened {
        Nothing,
        Chooser,
        GeneralSettings,
        LiveSettings,
        CameraSettings,
        Colours,
        LineStyles,
        Shapes,
        Captures
    };
    // The pen's tools that draw when dragged over its layer, and those that do something else.
    enum Tool { Freehand, Highlighter, Line, Shape, Text, Eraser, Select };

    // The strokes on one of the pen's two layers, by number, and what undo and redo would do there.
    struct Sheet
    {
        struct Step
        {
            QList<int> added;
            QList<int> cleared;
        };
        QList<int> shown;
        QList<Step> undo;
        QList<Step> redo;
    };

    Layout layout = NoCamera;
    Pen pen = Off;
    // The mode the pen comes back in when it is taken again: the one it was left in.
    Pen penMode = Drawing;
    Opened opened = Chooser;
    // The camera window the open dialog belongs to (1 or 2).
    int openedFor = 0;
    // The keyboard is the open dialog's: it came for the user's last action, and nothing was clicked
    // since (a click elsewhere takes the keyboard there, or to nobody while the dialog blocks it).
    bool keysToOpened = true;
    Edge edge = Bottom;
    bool narrow = false;
    // The camera window (1 or 2) that fills the screen; 0 none.
    int maximised = 0;
    // The camera windows (bit 1: the first, bit 2: the second) minimised.
    int minimised = 0;
    // In picture in picture, the second window is the small one unless the two were swapped.
    bool swapped = false;
    Tool tool = Freehand;
    // The colour the pen draws in, by its place in the colours' pop-up, and its width there (0 the
    // thinnest).
    int colour = 0;
    int width = 0;
    // The strokes drawn so far; each stroke's number is how many came before it.
    int drawn = 0;
    Sheet desktop;
    Sheet board;

    // The user's view of the state that sorts the actions for coverage: the layout and the pen.
    QString mode() const;
    // Everything, for a failure's account.
    QString describe() const;

    bool penInUse() const { return pen != Off; }
    // The layer the pen shows now, and draws on: the whiteboard's on the board, else the desktop's.
    const Sheet &sheet() const { return pen == Whiteboard ? board : desktop; }
    Sheet &sheet() { return pen == Whiteboard ? board : desktop; }
    // A dialog of the main program that holds its other windows' clicks until it is closed.
    bool modalOpen() const;
    // A pop-up of the pen's toolbar.
    bool penPopUpOpen() const;
    // The pen's toolbar takes a colour, and a line's width and style, for the tool in use.
    bool coloursEnabled() const;
    bool lineStylesEnabled() const;
    // The camera windows of the layout (1, 2), shown or minimised.
    QList<int> cameras() const;
    // Those the user sees (not minimised).
    QList<int> shownCameras() const;
    bool cameraShown(int camera) const { return shownCameras().contains(camera); }
    // In picture in picture with both shown and none maximised, the small one (1 or 2); 0 otherwise.
    int smallCamera() const;

    static QString layoutName(Layout layout);
    static QString penName(Pen pen);
    static QString edgeName(Edge edge);
    static QString openedName(Opened opened);
    static QString toolName(Tool tool);
    // The colours of the colours' pop-up the walk picks from, and their names.
    static QList<QColor> colours();
    static QString colourName(int colour);
};
