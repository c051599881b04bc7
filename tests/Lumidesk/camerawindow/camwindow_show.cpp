// Opens one camera window on the first listed camera (recording with "record", in keystone capture mode
// with "keystone", with the capture-mode pop-up open with "modes", maximised with "maximised") and
// prints how long construction, the camera start and the first frames took; stays open for as long as
// asked (seconds, default 0) so that the window can be looked at. With "paintcost" it prints what a
// painted picture costs the GUI thread, first with the controls hidden, then shown. CAMWINDOW_SIZE
// (e.g. 1600x900) sizes the window. Run with LUMIDESK_SIMULATE=1 when no camera is connected.
#include "camera/generalcamera.h"
#include "camerawindow/cameramainwidget.h"
#include "capture/previewlayer.h"
#include "capture/qorvcapturesession.h"
#include "capture/qorvframesource.h"
#include "capture/qorvframesourceimpl.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>

#include <cstdio>
#include <ctime>

namespace {

double threadCpuMs()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return double(now.tv_sec) * 1000.0 + double(now.tv_nsec) / 1e6;
}

quint64 paintedFrames(const CameraMainWidget &window)
{
    QorvFrameSource *source = window.frameSource();
    QorvFrameSourceImpl *impl = source ? source->getSourceImpl() : nullptr;
    PreviewLayer *layer = impl ? impl->previewLayer() : nullptr;
    return layer ? layer->paintedFrameCount() : 0;
}

void runFor(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

// The GUI thread's processor time per picture painted over `ms`, with everything else the window does
// meanwhile (its timers, the controls' own repaints) counted in.
void printPaintCost(CameraMainWidget &window, int ms, const char *what)
{
    const quint64 firstFrame = paintedFrames(window);
    const double start = threadCpuMs();
    runFor(ms);
    const double spent = threadCpuMs() - start;
    const quint64 frames = paintedFrames(window) - firstFrame;
    std::printf("%s: %llu pictures painted in %d ms, %.2f ms GUI-thread CPU per picture\n", what,
                static_cast<unsigned long long>(frames), ms, frames ? spent / double(frames) : 0.0);
    std::fflush(stdout);
}

} // namespace

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Lumidesk"));
    const int staySeconds = argc > 1 ? QString::fromLocal8Bit(argv[1]).toInt() : 0;

    QElapsedTimer clock;
    clock.start();
    CameraMainWidget window;
    window.setCameraOrder(1);
    QSize size(760, 470);
    if (qEnvironmentVariableIsSet("CAMWINDOW_SIZE")) {
        const QStringList parts = qEnvironmentVariable("CAMWINDOW_SIZE").split(QLatin1Char('x'));
        if (parts.size() == 2)
            size = QSize(parts.at(0).toInt(), parts.at(1).toInt());
    }
    window.setGeometry(QRect(QPoint(300, 200), size));
    const qint64 constructed = clock.restart();
    window.show();
    QCoreApplication::processEvents();
    if (window.comboBoxSource->count() > 1)
        window.comboBoxSource->setCurrentIndex(1);
    const qint64 started = clock.restart();
    // Show the controls as a hovering mouse would.
    window.showCameraWidgetContent();
    std::printf("construction: %lld ms\ncamera start: %lld ms\ncamera: %s\n", constructed, started,
                qPrintable(window.comboBoxSource->currentText()));
    std::fflush(stdout);
    // With "record" as the second argument the window records, its running time shown.
    if (argc > 2 && QString::fromLocal8Bit(argv[2]) == QLatin1String("record")) {
        window.recordClick();
        window.showRecordTime();
    }
    if (argc > 2 && QString::fromLocal8Bit(argv[2]) == QLatin1String("keystone"))
        window.switchCaptureMode(CameraMainWidget::KeyStoneCapture);
    if (argc > 2 && QString::fromLocal8Bit(argv[2]) == QLatin1String("maximised"))
        QTimer::singleShot(1000, &window, [&window] { window.maximized(); });
    if (argc > 2 && QString::fromLocal8Bit(argv[2]) == QLatin1String("paintcost")) {
        const VideoFormat active = window.getSourceCamera() ? window.getSourceCamera()->getActiveFormat() : VideoFormat();
        std::printf("format %dx%d at %d fps, window %dx%d\n", active.width, active.height, active.frameRate,
                    window.width(), window.height());
        const int half = qMax(2000, (staySeconds - 3) * 500);
        runFor(2000);
        window.hideCameraWidgetContent();
        printPaintCost(window, half, "controls hidden");
        window.showCameraWidgetContent();
        printPaintCost(window, half, "controls shown");
        return 0;
    }
    if (argc > 2 && QString::fromLocal8Bit(argv[2]) == QLatin1String("modes"))
        QTimer::singleShot(1500, &window, [&window] { window.btnSwitch->click(); });
    QTimer::singleShot(3000, &window, [&window] {
        QWidget *preview = window.previewWindow();
        const QPoint inWindow = preview->mapTo(&window, QPoint(0, 0));
        std::printf("picture: %s at %d,%d in the window, %dx%d\n", preview->isVisible() ? "shown" : "hidden",
                    inWindow.x(), inWindow.y(), preview->width(), preview->height());
        std::fflush(stdout);
        if (qEnvironmentVariableIsSet("CAMWINDOW_GRAB"))
            preview->grab().save(qEnvironmentVariable("CAMWINDOW_GRAB"));
    });
    QTimer::singleShot(staySeconds * 1000, &app, &QCoreApplication::quit);
    return app.exec();
}
