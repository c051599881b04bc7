// Holds the annotation program's single-instance name like a running DrawletApp, or hands over like a
// second start: prints "first" once it is the running instance and then waits until its standard
// input closes; messages go to the standard error output, or with DRAWLET_PROBE_LOG set into the
// program's log file, as DrawletApp writes them.
#include "debugmessagefilehandler.h"
#include "singleapplication.h"

#include <QSocketNotifier>

#include <cstdio>

#include <unistd.h>

int main(int argc, char **argv)
{
    drawlet::application::SingleApplication application(argc, argv);
    if (application.isRunning())
        return 0;
    if (qEnvironmentVariableIsSet("DRAWLET_PROBE_LOG"))
        qInstallMessageHandler(drawlet::ui::DebugMessageFileHandler);
    // The test ends the probe by closing its input, so the event loop ends as the program's does.
    QSocketNotifier input(STDIN_FILENO, QSocketNotifier::Read);
    QObject::connect(&input, &QSocketNotifier::activated, &application, [&input] {
        char buffer[256];
        if (::read(STDIN_FILENO, buffer, sizeof buffer) <= 0) {
            input.setEnabled(false);
            QCoreApplication::quit();
        }
    });
    std::printf("%s\n", application.isGuarding() ? "first" : "unguarded");
    std::fflush(stdout);
    return application.exec();
}
