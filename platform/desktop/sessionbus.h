#pragma once

namespace platform {

// The desktop's session bus, as the programs' first window meets it.
class SessionBus
{
public:
    // Starts the connection to the session bus on a worker and returns at once. On X11 the toolkit's
    // accessibility bridge connects to that bus the first time a widget's text or state changes,
    // which a window's form does while it is built, before the window is shown: the connection and
    // its authentication, or the launch of a bus where the session has none, would hold the first
    // window back. Made meanwhile, it is ready when the form asks for it. Does nothing without the
    // application or on another platform.
    static void connectMeanwhile();

private:
    SessionBus() = delete;
};

} // namespace platform
