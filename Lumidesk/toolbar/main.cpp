#include "toolbar/lumideskstartup.h"
#include "toolbar/singleinstance.h"
#ifdef LUMIDESK_WITH_TEST_HOOK
#include "toolbar/startuptesthook.h"
#endif

#include "desktop/brokenpipeguard.h"
#include "desktop/commandline.h"
#include "desktop/endrequest.h"
#include "desktop/taskbarentry.h"
#include "x11/displayloss.h"

#include <QApplication>

#include <cstdio>

namespace {

int answerCommandLine(int argc, char *argv[])
{
    platform::CommandLine commandLine(
            QStringLiteral("Lumidesk"),
            QStringLiteral("Shows, records and streams the maker's USB document cameras; one runs per user.\n"
                           "LUMIDESK_SIMULATE=1 in the environment puts simulated cameras and audio inputs "
                           "in place of real ones."));
    return commandLine.answer(argc, argv);
}

} // namespace

int main(int argc, char *argv[])
{
    // Before the application object, which needs a display, and before the running one is looked for:
    // --help and --version answer anywhere, and a command line the program does not take starts nothing.
    const int answered = answerCommandLine(argc, argv);
    if (answered != platform::CommandLine::Run)
        return answered;

    // Without an X display, or with one that goes away later, the program ends with a line that says
    // so and status 1, not with Qt's abort or its exit() from under the program's threads.
    platform::DisplayLoss::guardStart(argc, argv, "Lumidesk");
    QApplication app(argc, argv);
    platform::DisplayLoss::started();
    // The settings and data folders are named after the application, so the name comes first.
    QApplication::setApplicationName(QStringLiteral("Lumidesk"));

    // Before the log, which the running one writes, and before any window, server or child. The user
    // has the Lumidesk they asked for: finding it, answering on its link, is no failure.
    // A place that cannot serve is a failure: no second start would ever find this one. So is a
    // holder of the start lock that does not answer: the user has no Lumidesk to use.
    SingleInstance instance;
    switch (instance.claim()) {
    case SingleInstance::AlreadyRunning:
        std::fprintf(stderr, "%s\n", SingleInstance::AlreadyRunningText);
        return 0;
    case SingleInstance::Refused:
        std::fprintf(stderr, "Lumidesk cannot start: %s.\n", qUtf8Printable(instance.refusal()));
        return 1;
    case SingleInstance::Go:
        break;
    }

#ifdef LUMIDESK_WITH_TEST_HOOK
    StartupTestHook::prepare();
#endif
    // The toolbar and the camera windows stand for the program in a taskbar; its dialogs and notices
    // belong to them.
    platform::TaskbarEntry::keepOutAllButEntries();
    // A logout, kill or Ctrl+C ends the program as its close button does; one that comes while the
    // windows are being made waits for the event loop.
    platform::EndRequest endRequest;
    // Made before the log's message handler, which passes messages on to it.
    LumideskStartup *running = nullptr;
    const platform::DisplayLoss displayLoss([&running] {
        if (running)
            running->endWithoutDisplay();
    });
    int result = 0;
    {
        // The start lock stays held until the program ends.
        LumideskStartup startup;
        running = &startup;
        if (!startup.refusal().isEmpty()) {
            std::fprintf(stderr, "Lumidesk cannot start: %s.\n", qUtf8Printable(startup.refusal()));
            return 1;
        }
#ifdef LUMIDESK_WITH_TEST_HOOK
        new StartupTestHook(&startup, &app);
#endif
        QObject::connect(&endRequest, &platform::EndRequest::requested, &startup, &LumideskStartup::end);
        platform::BrokenPipeGuard::install();
        result = app.exec();
        running = nullptr;
    }
    return result;
}
