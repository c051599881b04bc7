/*
 * Captures the screen to a PNG file in a folder under the user's documents and tells the user how
 * it went. captureScreen() waits, picks a free time-stamped file name, maps an option string to a
 * ScreenShooter mode and takes the shot. Success plays a sound and briefly flashes a black window
 * over the primary screen; failure shows a modal warning. The time used in file names comes from a
 * replaceable clock shared by all instances. Each wait runs a nested event loop, so other events
 * are handled while a capture is in progress.
 */
#include "abstractcapturescreenaction.h"

#include "audio/soundplayer.h"
#include "desktop/desktoppaths.h"
#include "desktop/windowsystem.h"
#include "screen/shooter/screenshooter.h"

#include <QDebug>
#include <QDir>
#include <QEventLoop>
#include <QFileInfo>
#include <QGuiApplication>
#include <QMessageBox>
#include <QScreen>
#include <QTimer>
#include <QWidget>

namespace drawlet {
namespace ui {

const QString AbstractCaptureScreenAction::CAPTURE_SOUND_PATH
    = QStringLiteral(":/resource/sound/capture.wav");

namespace {

// A function-local static: once set through setClock() it serves every instance, and an empty
// function means the system time.
std::function<QDateTime()> &clock()
{
    static std::function<QDateTime()> value;
    return value;
}

QDateTime now()
{
    return clock() ? clock()() : QDateTime::currentDateTime();
}

} // namespace

AbstractCaptureScreenAction::AbstractCaptureScreenAction(QObject *parent)
    : QAction(parent)
{
}

AbstractCaptureScreenAction::~AbstractCaptureScreenAction() = default;

QString AbstractCaptureScreenAction::defaultPath()
{
    return platform::DesktopPaths::documentsFolder() + QStringLiteral("/Qorv/Tivlo/Picture");
}

void AbstractCaptureScreenAction::setClock(std::function<QDateTime()> value)
{
    clock() = std::move(value);
}

bool AbstractCaptureScreenAction::generatieFilePath()
{
    const QString folder = defaultPath();
    // mkpath also succeeds when the folder already exists; only a failure to create it stops the
    // capture.
    if (!QDir().mkpath(folder)) {
        qDebug().noquote() << "can't create foloder : " + folder;
        return false;
    }
    // A second capture within the same second gets "-2", "-3", ...: no capture replaces another.
    const QString stem
        = folder + QLatin1Char('/') + now().toString(QStringLiteral("yyyyMMddhhmmss"));
    QString candidate = stem + QStringLiteral(".png");
    // Example: if "<stem>.png" and "<stem>-2.png" both exist, the loop stops at "<stem>-3.png".
    for (int number = 2; QFileInfo::exists(candidate); ++number)
        candidate = stem + QStringLiteral("-%1.png").arg(number);
    filePath = candidate;
    return true;
}

int AbstractCaptureScreenAction::captureScreenViaSystemCall(const QString &options,
                                                            const QString &path)
{
    platform::ScreenShooter::Mode mode;
    // Only these three option strings are recognised; any other returns Failed without taking a
    // shot.
    if (options == QLatin1String("x"))
        mode = platform::ScreenShooter::FullScreen;
    else if (options == QLatin1String("xow"))
        mode = platform::ScreenShooter::Window;
    else if (options == QLatin1String("xi"))
        mode = platform::ScreenShooter::Area;
    else
        return platform::ScreenShooter::Failed;
    return platform::ScreenShooter::create()->shoot(mode, path);
}

void AbstractCaptureScreenAction::captureScreen(const QString &options)
{
    // The wait comes before the file name is chosen, so the name carries the time of the shot
    // rather than the time of the call.
    delay(HideDelayMs);
    if (!generatieFilePath()) {
        showWarning();
        return;
    }
    const int status = captureScreenViaSystemCall(options, filePath);
    // GaveUp only logs and shows no dialog; every other status that is not Succeeded also shows
    // the warning.
    if (status == platform::ScreenShooter::Succeeded) {
        executeSuccessResponse();
    } else if (status == platform::ScreenShooter::GaveUp) {
        qWarning().noquote() << QStringLiteral("user give up: [ %1: %2 ]\nparamter: [%3 ] ")
                                    .arg(status)
                                    .arg(qt_error_string(status), options);
    } else {
        qWarning().noquote()
            << QStringLiteral(
                   "failed to use screencaptrue : [ %1: %2 ]\nparamter: [%3 ]  File path : [%4]")
                   .arg(status)
                   .arg(qt_error_string(status), options, filePath);
        showWarning();
    }
}

void AbstractCaptureScreenAction::showWarning()
{
    QMessageBox box(QMessageBox::Warning, QStringLiteral(" "), tr("Can't save file."),
                    QMessageBox::Ok);
    // exec() blocks until the box is closed, and the FlashMs wait follows.
    box.exec();
    delay(FlashMs);
}

void AbstractCaptureScreenAction::delay(int ms)
{
    // A coarse timer may fire a little early: every wait lasts at least its time.
    QEventLoop loop;
    QTimer::singleShot(ms, Qt::PreciseTimer, &loop, &QEventLoop::quit);
    // Events, signals and timers keep being processed during the wait, so other slots may run
    // before delay() returns.
    loop.exec();
}

void AbstractCaptureScreenAction::executeSuccessResponse()
{
    platform::SoundPlayer::play(CAPTURE_SOUND_PATH);
    // The flash lives on the stack, so it is destroyed, and disappears, when this method returns
    // after the FlashMs wait.
    QWidget flash;
    // Qt::Window made explicit: a parentless widget only turns into a window when shown.
    flash.setWindowFlags(flash.windowFlags() | Qt::Window | Qt::WindowStaysOnTopHint
                         | Qt::FramelessWindowHint);
    // With no primary screen, the flash keeps its default geometry.
    if (const QScreen *screen = QGuiApplication::primaryScreen())
        flash.setGeometry(screen->geometry());
    flash.setWindowTitle(tr("DrawletApp - Screen Capture"));
    setWidget(&flash);
    // The flash's time counts from when the X server has drawn it: shown and hidden again on the
    // program's own clock, a busy moment could take it away before it ever reached the screen.
    platform::WindowSystem::waitUntilOnScreen(flash.windowHandle());
    delay(FlashMs);
}

void AbstractCaptureScreenAction::setWidget(QWidget *widget)
{
    // A null widget is ignored and nothing is shown.
    if (!widget)
        return;
    widget->setStyleSheet(QStringLiteral("background-color: black;color: black;"));
    widget->setWindowOpacity(1.0);
    widget->show();
}

} // namespace ui
} // namespace drawlet
