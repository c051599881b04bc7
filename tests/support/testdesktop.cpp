/*
 * Sets up the desktop a test runs on: the known picture for every kind, and a window manager for
 * every kind except Bare. The newest desktop built is recorded as the current one, and its
 * destructor clears that record only if it is still the current one. start() first checks the
 * manager: on a bare server, that no manager already runs; otherwise, that its own manager starts
 * and comes to rest. It then lowers the picture and waits for it to show. Problems come back as
 * text, and an empty string means the desktop is ready.
 */
#include "testdesktop.h"

#include "desktoppicture.h"
#include "screenjudge.h"
#include "windowmanagerrun.h"
#include "xmanagerview.h"


namespace {

const TestDesktop *running = nullptr;

} // namespace

QList<int> TestDesktop::all()
{
    return {Bare, Openbox, Xfwm4, Icewm, Metacity, Mutter, Kwin, Picom};
}

QList<int> TestDesktop::ofThisRun(const QList<int> &among)
{
    const QString chosen = qEnvironmentVariable("LUMIDESK_DESKTOP");
    QList<int> desktops;
    for (int desktop : among) {
        // An unset or empty LUMIDESK_DESKTOP keeps every kind in `among`; a name that matches no
        // kind leaves the list empty.
        if (chosen.isEmpty() || chosen == name(desktop))
            desktops.append(desktop);
    }
    return desktops;
}

QString TestDesktop::name(int kind)
{
    switch (kind) {
    case Openbox:
        return QStringLiteral("openbox");
    case Xfwm4:
        return QStringLiteral("xfwm4");
    case Icewm:
        return QStringLiteral("icewm");
    case Metacity:
        return QStringLiteral("metacity");
    case Mutter:
        return QStringLiteral("mutter");
    case Kwin:
        return QStringLiteral("kwin_x11");
    case Picom:
        return QStringLiteral("picom");
    default:
        return QStringLiteral("bare");
    }
}

bool TestDesktop::composites(int kind)
{
    return kind == Xfwm4 || kind == Metacity || kind == Mutter || kind == Kwin || kind == Picom;
}

TestDesktop::TestDesktop(int kind)
    : m_kind(kind)
    , m_picture(std::make_unique<DesktopPicture>())
{
    if (managed(kind))
        m_manager = std::make_unique<WindowManagerRun>(Kind(kind));
    running = this;
}

TestDesktop::~TestDesktop()
{
    // The manager is reset before the picture, and the current-desktop record is cleared only
    // after both are gone.
    m_manager.reset();
    m_picture.reset();
    if (running == this)
        running = nullptr;
}

const TestDesktop *TestDesktop::current()
{
    return running;
}

qint64 TestDesktop::managerProcess() const
{
    return m_manager ? m_manager->processId() : 0;
}

QString TestDesktop::start()
{
    if (!m_manager) {
        if (WindowManagerRun::managing())
            return QStringLiteral("a window manager runs on the bare server");
    } else {
        if (!m_manager->start())
            return name(m_kind) + QStringLiteral(" did not start, or does not answer");
        if (!XManagerView::waitUntilQuiet(200))
            return name(m_kind) + QStringLiteral(" did not come to rest");
    }
    // Lowered so the picture lies under every test window.
    m_picture->lower();
    if (!m_picture->waitUntilOnScreen())
        return QStringLiteral("the desktop picture is not on the screen");
    // What a compositing manager is tested for holds only where it is seen to composite: once a run.
    static bool compositingChecked = false;
    // The flag is static, so it is shared by every TestDesktop in the process: after one
    // compositing kind passes, later compositing desktops skip the check.
    if (composited() && !compositingChecked) {
        if (!ScreenJudge::compositingSeen())
            return name(m_kind) + QStringLiteral(" does not composite the screen");
        compositingChecked = true;
    }
    return QString();
}
