#include "debugmessagefilehandler.h"
#include "desktop/commandline.h"
#include "desktop/endrequest.h"
#include "desktop/taskbarentry.h"
#include "drawletapp.h"
#include "levelprefix.h"
#ifdef DRAWLETAPP_WITH_TEST_HOOK
#include "drawlettesthook.h"
#endif
#include "singleapplication.h"
#include "tr.h"
#include "x11/displayloss.h"

#include <QDebug>

namespace {

int answerCommandLine(int argc, char **argv)
{
    platform::CommandLine commandLine(
            QStringLiteral("DrawletApp"),
            QStringLiteral("The annotation overlay and the record-and-live panel of Lumidesk, which starts it."));
    commandLine.takeWords(QStringLiteral("text"),
                          QStringLiteral("A later start hands the last of them to the DrawletApp already "
                                         "running, which logs it, and ends."),
                          QStringLiteral("[text...]"));
    return commandLine.answer(argc, argv);
}

} // namespace

int main(int argc, char **argv)
{
    using drawlet::application::DrawletApp;
    using drawlet::application::SingleApplication;

    // Before the single-instance check, which would hand a --help over to the running one as its word,
    // and before the application object, which needs a display.
    const int answered = answerCommandLine(argc, argv);
    if (answered != platform::CommandLine::Run)
        return answered;

    // Until the log file takes them, messages go to standard error, which Lumidesk reads into its log:
    // each with its level, at which Lumidesk logs it.
    qSetMessagePattern(LevelPrefix::messagePattern());
    // Without an X display, or with one that goes away later, the program ends with a line that says
    // so and status 1, not with Qt's abort or its exit() from under the program's threads.
    platform::DisplayLoss::guardStart(argc, argv, "DrawletApp");
    auto *application = new SingleApplication(argc, argv);
    platform::DisplayLoss::started();
    if (application->isRunning()) {
        delete application;
        return 0;
    }
    QCoreApplication::processEvents(QEventLoop::AllEvents);

    // The log file takes every message from here on, the catalogue search included.
    qInstallMessageHandler(drawlet::ui::DebugMessageFileHandler);
    auto *tr = new TR(application, QStringLiteral("Drawlet_"), QStringLiteral("Languages"));
    qDebug() << "Application Startting";

    // The annotation window stands for the program in a taskbar; its toolbars, pop-ups and the panel
    // belong to it.
    platform::TaskbarEntry::keepOutAllButEntries();
    auto *window = new DrawletApp(nullptr);
    window->setGeometry(0, 0, 1024, 768);
    window->setDrawletTR(tr);
    if (!window->valid()) {
        qCritical() << "Application failed to start";
        delete window;
        delete tr;
        delete application;
        return 1;
    }
    window->connectLanguateTranslator();
#ifdef DRAWLETAPP_WITH_TEST_HOOK
    new DrawletTestHook(application);
#endif

    int result = 0;
    {
        // Above the log file's message handler, which passes nothing on: the window goes as at the end
        // below. The end runs inside the message handler, where Qt sends messages past it, so the
        // line is written to the log directly.
        const platform::DisplayLoss displayLoss([window] {
            const QMessageLogContext here(__FILE__, __LINE__, Q_FUNC_INFO, "default");
            drawlet::ui::DebugMessageFileHandler(QtWarningMsg, here,
                                                 QStringLiteral("The X display went away: DrawletApp ends."));
            delete window;
        });
        // A logout or kill ends it as Lumidesk's going away does: the event loop ends and everything
        // is taken down in order.
        platform::EndRequest endRequest;
        QObject::connect(&endRequest, &platform::EndRequest::requested, application, &QCoreApplication::quit);
        result = application->exec();
    }
    delete window;
    delete tr;
    delete application;
    return result;
}
