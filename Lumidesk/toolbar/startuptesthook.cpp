/*
 * Hooks the running program up to standard input and output. prepare() runs before the start,
 * reading environment variables and optionally blocking on standard input. The constructor
 * installs an application-wide event filter and watches standard input for commands. The filter
 * keeps the set of exposed top-level windows: a window is printed once when first exposed and
 * dropped from the set when hidden or unexposed, so showing it again prints it again.
 */
#include "toolbar/startuptesthook.h"

#include "dialogs/navigationdialog.h"
#include "toolbar/lumidesk.h"
#include "toolbar/lumideskstartup.h"
#include "toolbar/pipwidget.h"

#include "vantoupdater.h"

#include <QApplication>
#include <QSocketNotifier>
#include <QWidget>
#include <QWindow>

#include <cstdio>

void StartupTestHook::prepare()
{
    const QString server = qEnvironmentVariable("LUMIDESK_TEST_UPDATE_SERVER");
    if (!server.isEmpty())
        VantoUpdater::setUpdateServerBase(QUrl(server));
    if (qEnvironmentVariableIsSet("LUMIDESK_TEST_HOLD_START")) {
        std::puts("holding");
        std::fflush(stdout);
        char line[16];
        // The loop ends on a line "go" or on end of input or a read error, so a closed input also
        // lets the start go on.
        while (std::fgets(line, sizeof line, stdin) && qstrcmp(line, "go\n") != 0) {
        }
    }
}

StartupTestHook::StartupTestHook(LumideskStartup *startup, QObject *parent)
    : QObject(parent)
    , m_startup(startup)
{
    qApp->installEventFilter(this);
    if (m_input.open(stdin, QIODevice::ReadOnly)) {
        m_notifier = new QSocketNotifier(m_input.handle(), QSocketNotifier::Read, this);
        connect(m_notifier, &QSocketNotifier::activated, this, &StartupTestHook::readCommand);
    }
}

bool StartupTestHook::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::Expose || event->type() == QEvent::Hide) {
        if (QWindow *window = qobject_cast<QWindow *>(watched)) {
            // An Expose event also comes when a window stops being exposed, which counts as a hide
            // here.
            if (event->type() == QEvent::Hide || !window->isExposed())
                m_shown.remove(window);
            else if (!m_shown.contains(window))
                report(window);
        }
    }
    return QObject::eventFilter(watched, event);
}

void StartupTestHook::report(QWindow *window)
{
    const QWidgetList widgets = QApplication::topLevelWidgets();
    for (QWidget *widget : widgets) {
        // A window with no top-level widget is not added to the set, so each later exposure looks
        // for its widget again.
        if (widget->windowHandle() != window)
            continue;
        m_shown.insert(window);
        const QRect g = widget->geometry();
        std::printf("shown %s %dx%d+%d+%d\n", widget->metaObject()->className(), g.width(), g.height(),
                    g.x(), g.y());
        std::fflush(stdout);
        return;
    }
}

void StartupTestHook::readCommand()
{
    const QByteArray line = m_input.readLine().trimmed();
    // An empty line while more input remains matches no command and is ignored.
    if (line.isEmpty() && m_input.atEnd()) {
        // The test went away: stop listening rather than spin on a closed input.
        m_notifier->setEnabled(false);
        return;
    }
    if (line == "ok" && m_startup->guide())
        QMetaObject::invokeMethod(m_startup->guide(), "closeDialog");
    else if (line == "close" && m_startup->toolbar())
        m_startup->toolbar()->close();
    else if (line.startsWith("layout ") && m_startup->toolbar())
        emit m_startup->toolbar()->layoutChooser()->doShowCameraMode(line.mid(7).toInt());
}
