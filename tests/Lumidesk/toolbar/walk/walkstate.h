#pragma once

// What the walker's model holds of the programs at one moment of a walk: the user's view of them, what
// must be on the screen, and nothing the programs believe of themselves.

#include <QList>
#include <QString>

struct WalkState
{
    enum Layout { NoCamera, OneCamera, TwoCameras, PictureInPicture };
    enum Pen { Off, Drawing, Mouse, Whiteboard };
    enum Edge { Bottom, Top, Left, Right };
    // What is open over the bar or the pen's toolbar; one at a time.
    enum Opened {
        Nothing,
        Chooser,
        GeneralSettings,
        LiveSettings,
        CameraSettings,
        CaptureMenu,
        SourceList,
        Colours,
        LineStyles,
        Shapes,
        Captures,
        TextStyle
    };

    Layout layout = NoCamera;
    Pen pen = Off;
    // The mode the pen comes back in when it is taken again: the one it was left in.
    Pen penMode = Drawing;
    Opened opened = Chooser;
    // The camera window the open dialog or menu belongs to (1 or 2).
    int openedFor = 0;
    Edge edge = Bottom;
    bool narrow = false;
    // The camera window (1 or 2) that fills the screen; 0 none.
    int maximised = 0;
    // The camera windows (bit 1: the first, bit 2: the second) minimised.
    int minimised = 0;
    // In picture in picture, the second window is the small one unless the two were swapped.
    bool swapped = false;
    // The strokes drawn on the desktop's layer and on the whiteboard, kept while the pen is off.
    int desktopStrokes = 0;
    int boardStrokes = 0;

    // The user's view of the state that sorts the actions for coverage: the layout and the pen.
    QString mode() const;
    // Everything, for a failure's account.
    QString describe() const;

    bool penInUse() const { return pen != Off; }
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
};
