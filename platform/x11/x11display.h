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
    // What a connection to the display named (to $DISPLAY when the name is empty) meets now: a server
    // that takes it, none (no server at that address, or a name that names none), or a server that
    // refuses it (the program is not authorised on it), with the reason the server gave, in one line.
    struct Answer
    {
        enum Kind { Connected, NoServer, Refused };
        Kind kind = NoServer;
        QByteArray reason;
    };
    static Answer tryConnection(const QByteArray &displayName);

private:
    X11Display() = delete;
};

} // namespace platform
