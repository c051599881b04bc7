#pragma once

// The desktops the window tests run on: a bare X server, or one of the window managers most Linux
// desktops run, as those desktops start them. CTest runs one entry per desktop, side by side, each
// naming its desktop in LUMIDESK_DESKTOP; a run without it covers every desktop in turn.

#include "xstackorder.h"

#include <QList>
#include <QString>

#include <functional>

class TestDesktop
{
public:
    enum Kind { Bare, Openbox, Xfwm4, Icewm, Metacity, Mutter, Kwin };

    static QList<int> all();
    // The desktops among `among` that this run covers, chosen by the names `nameOf` gives them.
    static QList<int> ofThisRun(const QList<int> &among = all(),
                                const std::function<QString(int)> &nameOf = &TestDesktop::name);
    // "bare", or the name of the desktop's manager.
    static QString name(int kind);
    static bool managed(int kind) { return kind != Bare; }
    // The manager the desktop runs (openbox's for a bare server, which runs none).
    static WindowManagerRun::Manager manager(int kind);
    // Whether the manager composites the screen as its desktop runs it.
    static bool composites(int kind);

private:
    TestDesktop() = delete;
};
