/*
 * Names the model's enumerations for a failure's account and derives from its fields what the user
 * should see and use. Each name table is indexed by the enum's value, so its order must follow the
 * enum's declaration. describe() starts from mode() and adds every other field, in a fixed order,
 * joined by semicolons. The camera helpers build on one another: cameras() gives the layout's
 * windows, shownCameras() drops the minimised ones, and smallCamera() picks from those.
 */
#include "walkstate.h"

#include <QStringList>

QString WalkState::layoutName(Layout layout)
{
    // Indexed by the enum's value, so the names follow Layout's order; PictureInPicture, value 3,
    // reads "picture in picture".
    static const char *const names[] = {"no camera", "one camera", "two cameras", "picture in picture"};
    return QString::fromLatin1(names[layout]);
}

QString WalkState::penName(Pen pen)
{
    static const char *const names[] = {"pen off", "drawing", "mouse mode", "whiteboard"};
    return QString::fromLatin1(names[pen]);
}

QString WalkState::edgeName(Edge edge)
{
    static const char *const names[] = {"bottom", "top", "left", "right"};
    return QString::fromLatin1(names[edge]);
}

QString WalkState::openedName(Opened opened)
{
    static const char *const names[] = {"nothing",     "layout chooser", "general settings", "live settings",
                                        "camera settings", "colours",   "line styles",      "shapes",
                                        "captures"};
    return QString::fromLatin1(names[opened]);
}

QString WalkState::toolName(Tool tool)
{
    static const char *const names[] = {"pen", "highlighter", "line", "shape", "text", "eraser", "select"};
    return QString::fromLatin1(names[tool]);
}

QList<QColor> WalkState::colours()
{
    QList<QColor> colours;
    // The place in this list is the colour's number in the model. The colour field and colourName
    // both count from 0 here, so colour 0 is the first value and the one colourName calls red.
    for (QRgb rgb : {0xFE0000u, 0xFFF100u, 0x22B04Cu, 0x29AAE1u, 0x000000u, 0xFFFFFFu})
        colours << QColor::fromRgb(rgb);
    return colours;
}

QString WalkState::colourName(int colour)
{
    static const char *const names[] = {"red", "yellow", "green", "blue", "black", "white"};
    return QString::fromLatin1(names[colour]);
}

bool WalkState::modalOpen() const
{
    // Only the four dialogs count here; the pen's pop-ups are penPopUpOpen's, and Nothing is
    // neither.
    return opened == Chooser || opened == GeneralSettings || opened == LiveSettings || opened == CameraSettings;
}

bool WalkState::penPopUpOpen() const
{
    return opened == Colours || opened == LineStyles || opened == Shapes || opened == Captures;
}

bool WalkState::coloursEnabled() const
{
    // Mouse mode draws nothing, and select and the eraser take no colour. For example, the
    // highlighter in drawing mode takes one, and the eraser does not.
    return penInUse() && pen != Mouse && tool != Select && tool != Eraser;
}

bool WalkState::lineStylesEnabled() const
{
    // Relies on Tool's order: only Freehand, Highlighter and Line come at or before Line, so
    // shape, text, eraser and select take no line style.
    return penInUse() && pen != Mouse && tool <= Line;
}

QString WalkState::mode() const
{
    return layoutName(layout) + QStringLiteral(", ") + penName(pen);
}

QString WalkState::describe() const
{
    QStringList parts{mode()};
    // The kept mode is told only while the pen is off and differs from the default Drawing; while
    // the pen is on, mode() already names it.
    if (pen == Off && penMode != Drawing)
        parts << QStringLiteral("pen kept in ") + penName(penMode);
    if (opened != Nothing)
        parts << openedName(opened) + (openedFor ? QStringLiteral(" of camera %1").arg(openedFor) : QString())
                         + QStringLiteral(" open");
    parts << QStringLiteral("bar at the ") + edgeName(edge) + (narrow ? QStringLiteral(", narrow") : QString());
    if (maximised)
        parts << QStringLiteral("camera %1 maximised").arg(maximised);
    // Each camera's number is also its bit in minimised, so minimised 3 lists both cameras and 2
    // lists only the second.
    for (int camera : {1, 2}) {
        if (minimised & camera)
            parts << QStringLiteral("camera %1 minimised").arg(camera);
    }
    if (swapped)
        parts << QStringLiteral("swapped");
    // width indexes this table, so it is expected to be 0, 1 or 2.
    static const char *const widths[] = {"small", "medium", "large"};
    parts << QStringLiteral("the %1 in %2, %3").arg(toolName(tool), colourName(colour), QLatin1String(widths[width]));
    parts << QStringLiteral("%1 strokes on the desktop (%2 to undo, %3 to redo), %4 on the whiteboard (%5, %6)")
                     .arg(desktop.shown.size())
                     .arg(desktop.undo.size())
                     .arg(desktop.redo.size())
                     .arg(board.shown.size())
                     .arg(board.undo.size())
                     .arg(board.redo.size());
    return parts.join(QStringLiteral("; "));
}

QList<int> WalkState::cameras() const
{
    switch (layout) {
    // NoCamera falls to the default and gives no windows.
    case OneCamera:
        return {1};
    case TwoCameras:
    case PictureInPicture:
        return {1, 2};
    default:
        return {};
    }
}

QList<int> WalkState::shownCameras() const
{
    QList<int> shown;
    for (int camera : cameras()) {
        // The same bit test as in describe(): camera 2 is dropped when minimised has the value 2
        // set.
        if (!(minimised & camera))
            shown.append(camera);
    }
    return shown;
}

int WalkState::smallCamera() const
{
    // Zero unless picture in picture shows both windows and neither fills the screen. In that case
    // the second window is the small one, and swapping makes it the first.
    if (layout != PictureInPicture || shownCameras().size() != 2 || maximised)
        return 0;
    return swapped ? 1 : 2;
}
