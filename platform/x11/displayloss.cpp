#include "x11/displayloss.h"

#include "core/standarderrorhold.h"
#include "x11/x11display.h"

#include <QByteArray>
#include <QMutex>
#include <QMutexLocker>
#include <QString>
#include <QThread>
#include <QVector>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <memory>

#include <fcntl.h>
#include <unistd.h>

namespace platform {

namespace {

enum Stage { Off, Starting, Running, Ending };

// A message held back while the application object is made.
struct HeldMessage
{
    QtMsgType type;
    QByteArray file;
    int line;
    QByteArray function;
    QByteArray category;
    QString text;
};

struct Guard
{
    std::atomic<int> stage{Off};
    std::atomic<QtMessageHandler> below{nullptr};
    QByteArray program;
    // The platform and the display Qt is asked for, as it reads them.
    QByteArray platform;
    QByteArray display;
    bool displayFromArguments = false;
    // The display's name as the toolkit has it, once it runs.
    QByteArray displayName;
    std::atomic<Qt::HANDLE> guiThread{nullptr};
    QMutex mutex;
    QVector<HeldMessage> held;
    // What the libraries write on standard error themselves while the application object is made:
    // libxcb the reason of a server that refuses the connection, once for Qt's attempt.
    std::unique_ptr<StandardErrorHold> written;
    std::function<void()> end;
};

// Never destroyed: messages come until the process has gone.
Guard &guard()
{
    static Guard *const once = new Guard;
    return *once;
}

void passOn(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    if (const QtMessageHandler below = guard().below.load()) {
        below(type, context, message);
        return;
    }
    // Qt's own output, which a handler of its own replaces.
    const QByteArray line = qFormatLogMessage(type, context, message).toLocal8Bit() + '\n';
    std::fputs(line.constData(), stderr);
}

// Standard error goes where it went before the start, with what was written on it meanwhile, or
// without it.
void releaseWritten(bool passOn)
{
    if (guard().written)
        guard().written->release(passOn);
    guard().written.reset();
}

void releaseHeld()
{
    QVector<HeldMessage> held;
    {
        QMutexLocker locker(&guard().mutex);
        held.swap(guard().held);
    }
    for (const HeldMessage &message : held) {
        const QMessageLogContext context(message.file.isNull() ? nullptr : message.file.constData(), message.line,
                                         message.function.isNull() ? nullptr : message.function.constData(),
                                         message.category.isNull() ? nullptr : message.category.constData());
        passOn(message.type, context, message.text);
    }
}

void hold(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    QMutexLocker locker(&guard().mutex);
    guard().held.append(HeldMessage{type, QByteArray(context.file), context.line, QByteArray(context.function),
                                    QByteArray(context.category), message});
}

void endNow()
{
    std::fflush(nullptr);
    ::_exit(1);
}

bool isXcbPlatform()
{
    // Qt's default platform on X11 systems.
    return guard().platform.isEmpty() || guard().platform.startsWith("xcb");
}

// Qt could not make its platform: when that is the X display it was asked for, says so in one line
// and ends. What the libraries wrote about it meanwhile is left out: the line says it.
void startFailed()
{
    Guard &g = guard();
    const X11Display::Answer answer = isXcbPlatform() ? X11Display::tryConnection(g.display) : X11Display::Answer();
    if (!isXcbPlatform() || answer.kind == X11Display::Answer::Connected) {
        releaseWritten(true);
        return;
    }
    releaseWritten(false);
    const QByteArray where = g.displayFromArguments ? "-display " + g.display
                             : g.display.isEmpty()  ? QByteArray("DISPLAY is not set")
                                                    : "DISPLAY=" + g.display;
    if (answer.kind == X11Display::Answer::Refused) {
        std::fprintf(stderr, "%s cannot start: the X server at %s refused the connection (%s).\n",
                     g.program.constData(), where.constData(), answer.reason.constData());
    } else {
        std::fprintf(stderr, "%s cannot start: no X11 display was found (%s).\n", g.program.constData(),
                     where.constData());
    }
    endNow();
}

bool onGuiThread()
{
    return QThread::currentThreadId() == guard().guiThread.load();
}

// On the GUI thread, with the toolkit's connection broken: Qt ends the process once its message is
// out. The program's end runs first, and the process ends here.
void endForLoss(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    Guard &g = guard();
    g.stage = Ending;
    // An exit() from here on (Qt's, should the end meet the event loop after all) ends the process
    // at once, before the static destructors that the program's threads may still use.
    std::atexit(endNow);
    std::fprintf(stderr, "%s ends: its X display %s went away.\n", g.program.constData(),
                 (g.displayName.isEmpty() ? g.display : g.displayName).constData());
    std::fflush(stderr);
    const int nothing = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
    if (nothing >= 0) {
        ::dup2(nothing, STDERR_FILENO);
        ::close(nothing);
    }
    // Into the program's log, where its handler is below this one.
    passOn(type, context, message);
    std::function<void()> end;
    {
        QMutexLocker locker(&g.mutex);
        end = g.end;
    }
    if (end)
        end();
    endNow();
}

void handle(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    switch (guard().stage.load()) {
    case Starting:
        if (type != QtFatalMsg) {
            hold(type, context, message);
            return;
        }
        startFailed();
        releaseHeld();
        break;
    case Running:
        // Qt's word on the broken connection is a warning; debug lines are too many to look each time.
        if ((type == QtWarningMsg || type == QtCriticalMsg) && onGuiThread() && X11Display::guiConnectionBroken())
            endForLoss(type, context, message);
        break;
    case Off:
    case Ending:
        break;
    }
    passOn(type, context, message);
}

} // namespace

void DisplayLoss::guardStart(int argc, char **argv, const char *program)
{
    Guard &g = guard();
    g.program = program;
    g.platform = qgetenv("QT_QPA_PLATFORM");
    g.display = qgetenv("DISPLAY");
    for (int i = 1; i + 1 < argc; ++i) {
        QByteArray option(argv[i]);
        if (option.startsWith("--"))
            option.remove(0, 1);
        if (option == "-platform") {
            g.platform = argv[i + 1];
        } else if (option == "-display") {
            g.display = argv[i + 1];
            g.displayFromArguments = true;
        }
    }
    g.stage = Starting;
    if (isXcbPlatform())
        g.written = std::make_unique<StandardErrorHold>();
    g.below = qInstallMessageHandler(handle);
}

void DisplayLoss::started()
{
    Guard &g = guard();
    g.guiThread = QThread::currentThreadId();
    g.displayName = X11Display::guiDisplayName();
    g.stage = Running;
    releaseWritten(true);
    releaseHeld();
}

DisplayLoss::DisplayLoss(std::function<void()> end)
{
    Guard &g = guard();
    {
        QMutexLocker locker(&g.mutex);
        g.end = std::move(end);
    }
    const QtMessageHandler current = qInstallMessageHandler(handle);
    if (current != handle)
        g.below = current;
}

DisplayLoss::~DisplayLoss()
{
    Guard &g = guard();
    {
        QMutexLocker locker(&g.mutex);
        g.end = nullptr;
    }
    g.stage = Off;
    // A handler installed above the guard since stays; the guard then only passes messages on.
    const QtMessageHandler current = qInstallMessageHandler(g.below.load());
    if (current != handle)
        qInstallMessageHandler(current);
}

} // namespace platform
