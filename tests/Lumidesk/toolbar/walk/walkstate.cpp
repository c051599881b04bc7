#include "walkstate.h"

#include <QList>
#include <QStringList>

QString WalkState::layoutName(Layout layout)
{
    switch (layout) {
    case OneCamera:
        return QStringLiteral("one camera");
    case TwoCameras:
        return QStringLiteral("two cameras");
    case PictureInPicture:
        return QStringLiteral("picture in picture");
    default:
        return QStringLiteral("no camera");
    }
}

QString WalkState::penName(Pen pen)
{
    switch (pen) {
    case Drawing:
        return QStringLiteral("drawing");
    case Mouse:
        return QStringLiteral("mouse mode");
    case Whiteboard:
        return QStringLiteral("whiteboard");
    default:
        return QStringLiteral("pen off");
    }
}

QString WalkState::edgeName(Edge edge)
{
    switch (edge) {
    case Top:
        return QStringLiteral("top");
    case Left:
        return QStringLiteral("left");
    case Right:
        return QStringLiteral("right");
    default:
        return QStringLiteral("bottom");
    }
}

QString WalkState::openedName(Opened opened)
{
    static const char *const names[] = {"nothing",   "layout chooser", "general settings", "live settings",
                                        "camera settings", "capture-mode menu", "camera list", "colours",
                                        "line styles", "shapes",   "captures",       "text style"};
    return QString::fromLatin1(names[opened]);
}

QString WalkState::mode() const
{
    return layoutName(layout) + QStringLiteral(", ") + penName(pen);
}

QString WalkState::describe() const
{
    QStringList parts{mode()};
    if (pen == Off && penMode != Drawing)
        parts << QStringLiteral("pen kept in ") + penName(penMode);
    if (opened != Nothing)
        parts << openedName(opened) + (openedFor ? QStringLiteral(" of camera %1").arg(openedFor) : QString())
                         + QStringLiteral(" open");
    parts << QStringLiteral("bar at the ") + edgeName(edge) + (narrow ? QStringLiteral(", narrow") : QString());
    if (maximised)
        parts << QStringLiteral("camera %1 maximised").arg(maximised);
    for (int camera : {1, 2}) {
        if (minimised & camera)
            parts << QStringLiteral("camera %1 minimised").arg(camera);
    }
    if (swapped)
        parts << QStringLiteral("swapped");
    parts << QStringLiteral("%1 strokes on the desktop, %2 on the whiteboard").arg(desktopStrokes).arg(boardStrokes);
    return parts.join(QStringLiteral("; "));
}

QList<int> WalkState::cameras() const
{
    switch (layout) {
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
        if (!(minimised & camera))
            shown.append(camera);
    }
    return shown;
}

int WalkState::smallCamera() const
{
    if (layout != PictureInPicture || shownCameras().size() != 2 || maximised)
        return 0;
    return swapped ? 1 : 2;
}
