#include "testdesktop.h"

QList<int> TestDesktop::all()
{
    return {Bare, Openbox, Xfwm4, Icewm, Metacity, Mutter, Kwin};
}

QList<int> TestDesktop::ofThisRun(const QList<int> &among, const std::function<QString(int)> &nameOf)
{
    const QString chosen = qEnvironmentVariable("LUMIDESK_DESKTOP");
    QList<int> desktops;
    for (int desktop : among) {
        if (chosen.isEmpty() || chosen == nameOf(desktop))
            desktops.append(desktop);
    }
    return desktops;
}

QString TestDesktop::name(int kind)
{
    return kind == Bare ? QStringLiteral("bare") : WindowManagerRun::name(manager(kind));
}

WindowManagerRun::Manager TestDesktop::manager(int kind)
{
    switch (kind) {
    case Xfwm4:
        return WindowManagerRun::Xfwm4;
    case Icewm:
        return WindowManagerRun::Icewm;
    case Metacity:
        return WindowManagerRun::Metacity;
    case Mutter:
        return WindowManagerRun::Mutter;
    case Kwin:
        return WindowManagerRun::Kwin;
    default:
        return WindowManagerRun::Openbox;
    }
}

bool TestDesktop::composites(int kind)
{
    return kind == Xfwm4 || kind == Metacity || kind == Mutter || kind == Kwin;
}
