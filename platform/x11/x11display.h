#pragma once

#include <QByteArray>

namespace platform {

class X11Display
{
public:
    // The name of the display the toolkit shows the program on, for connections of our own to it
    // (empty off X11, where the default display is meant).
    static QByteArray guiDisplayName();
    // Whether the toolkit's own connection to its X display has broken: the server went away. False
    // off X11.
    static bool guiConnectionBroken();
    // Whether a connection to the display named (to $DISPLAY when the name is empty) can be made now.
    static bool reachable(const QByteArray &displayName);

private:
    X11Display() = delete;
};

} // namespace platform
