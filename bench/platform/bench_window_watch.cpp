// Prints what the program's watch of the screen costs its GUI thread while the user drags another
// program's window: 100 moves, one every 40 ms (a drag at 25 steps a second), and for each change the
// watch tells of, one read of the stack of two windows of the program, as the stacking policy reads it.
// Goal: no read at all, under a window manager or without one.
//
// Run it on an X display, e.g.
//   xvfb-run -a -s "-screen 0 1920x1080x24" build/bin/bench_window_watch
//   xvfb-run -a -s "-screen 0 1920x1080x24" sh -c 'openbox & exec build/bin/bench_window_watch --manager'
// (--manager: waits, up to 10 s, until a window manager runs.)

#include "desktop/windowsystem.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTimer>
#include <QWidget>

#include <xcb/xcb.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

using platform::WindowSystem;

namespace {

const int Moves = 100;
const int MoveEveryMs = 40;

// Runs the event loop for a while.
void runFor(int ms)
{
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < ms)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
}

} // namespace

int main(int argc, char *argv[])
{
    QApplication application(argc, argv);
    const bool manager = application.arguments().contains(QStringLiteral("--manager"));
    if (manager) {
        QElapsedTimer clock;
        clock.start();
        while (!WindowSystem::managerRunning() && clock.elapsed() < 10000)
            runFor(50);
        if (!WindowSystem::managerRunning()) {
            std::fprintf(stderr, "no window manager runs\n");
            return 1;
        }
    }

    QWidget first;
    QWidget second;
    first.setGeometry(100, 100, 300, 200);
    second.setGeometry(200, 150, 300, 200);
    first.show();
    second.show();

    int reads = 0;
    qint64 readNs = 0;
    QObject::connect(WindowSystem::instance(), &WindowSystem::stackingChanged, [&] {
        QElapsedTimer clock;
        clock.start();
        WindowSystem::stackLevels({first.windowHandle(), second.windowHandle()});
        readNs += clock.nsecsElapsed();
        ++reads;
    });

    // Another program's window, on a connection of its own.
    xcb_connection_t *other = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(other)) {
        std::fprintf(stderr, "no connection to the display\n");
        return 1;
    }
    const xcb_screen_t *screen = xcb_setup_roots_iterator(xcb_get_setup(other)).data;
    const xcb_window_t window = xcb_generate_id(other);
    xcb_create_window(other, XCB_COPY_FROM_PARENT, window, screen->root, 600, 300, 200, 150, 0,
                      XCB_WINDOW_CLASS_INPUT_OUTPUT, screen->root_visual, 0, nullptr);
    xcb_map_window(other, window);
    xcb_flush(other);
    runFor(1000);

    reads = 0;
    readNs = 0;
    int x = 600;
    int y = 300;
    for (int move = 0; move < Moves; ++move) {
        x += 3;
        y += 2;
        const quint32 values[] = {quint32(x), quint32(y)};
        xcb_configure_window(other, window, XCB_CONFIG_WINDOW_X | XCB_CONFIG_WINDOW_Y, values);
        xcb_flush(other);
        runFor(MoveEveryMs);
    }
    runFor(500);
    xcb_disconnect(other);

    std::printf("%d moves of another program's window%s: %d reads of the stack, %.2f ms on the GUI thread",
                Moves, manager ? " under a window manager" : " on a bare server", reads, readNs / 1e6);
    if (reads > 0)
        std::printf(" (%.3f ms each)", readNs / 1e6 / reads);
    std::printf("\n");
    return 0;
}
