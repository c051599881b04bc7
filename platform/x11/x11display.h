#pragma once

#include <QByteArray>

namespace platform {

class X11Display
{
public:
    // The name of the display the toolkit shows the program on, for connections of our own to it
    // (empty off X11, where the default display is meant).
    static QByteArray guiDisplayName();

private:
    X11Display() = delete;
};

} // namespace platform
