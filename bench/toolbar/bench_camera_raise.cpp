// Prints what a camera window's raise costs the program on the toolkit's connection to the X server:
// the round trips (waits for an answer of the server's, those that go out together counted once) and
// the requests, from a click on the camera window until the stacking policy is at rest again with the
// bar above it. Under a window manager the manager raises the clicked window and the policy puts the
// bar back; on a bare server the window raises itself within its tier, as a camera window does.
//
// Run it on an X display, e.g.
//   xvfb-run -a -s "-screen 0 1920x1080x24" build/bin/bench_camera_raise
//   xvfb-run -a -s "-screen 0 1920x1080x24" build/bin/bench_camera_raise --manager openbox
// (--manager PROGRAM: starts that window manager and waits, up to 10 s, until it runs; --rounds N: N
// clicks, 10 by default.)

#include "desktop/windowsystem.h"
#include "toolbar/stackingpolicy.h"
#include "x11/x11reply.h"
#include "x11/x11windowtree.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QMouseEvent>
#include <QProcess>
#include <QTimer>
#include <QWidget>
#include <QX11Info>

#include <xcb/xcb.h>
#include <xcb/xcbext.h>

#include <dlfcn.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>

using platform::WindowSystem;

namespace {

// What the toolkit's connection sent and waited for. The functions below stand in front of libxcb's
// own (the program exports them, so the library's calls reach them first) and count for that
// connection alone.
struct Traffic
{
    std::atomic<xcb_connection_t *> counted{nullptr};
    std::atomic<quint64> highestSent{0};
    // The highest request sent when the last counted round trip began: answers to requests up to it
    // came back with that one.
    std::atomic<quint64> batchCovers{0};
    std::atomic<int> roundTrips{0};
    std::atomic<int> requests{0};
};

Traffic traffic;

template<typename Function>
Function next(const char *name)
{
    return reinterpret_cast<Function>(dlsym(RTLD_NEXT, name));
}

void sent(xcb_connection_t *c, quint64 sequence)
{
    if (c != traffic.counted || sequence == 0)
        return;
    ++traffic.requests;
    quint64 highest = traffic.highestSent;
    while (sequence > highest && !traffic.highestSent.compare_exchange_weak(highest, sequence)) {
    }
}

void waited(xcb_connection_t *c, quint64 sequence)
{
    if (c != traffic.counted || sequence <= traffic.batchCovers)
        return;
    ++traffic.roundTrips;
    traffic.batchCovers = traffic.highestSent.load();
}

} // namespace

extern "C" {

unsigned int xcb_send_request(xcb_connection_t *c, int flags, struct iovec *vector,
                              const xcb_protocol_request_t *request)
{
    static const auto real = next<decltype(&xcb_send_request)>("xcb_send_request");
    const unsigned int sequence = real(c, flags, vector, request);
    sent(c, sequence);
    return sequence;
}

uint64_t xcb_send_request64(xcb_connection_t *c, int flags, struct iovec *vector, const xcb_protocol_request_t *request)
{
    static const auto real = next<decltype(&xcb_send_request64)>("xcb_send_request64");
    const uint64_t sequence = real(c, flags, vector, request);
    sent(c, sequence);
    return sequence;
}

unsigned int xcb_send_request_with_fds(xcb_connection_t *c, int flags, struct iovec *vector,
                                       const xcb_protocol_request_t *request, unsigned int fdCount, int *fds)
{
    static const auto real = next<decltype(&xcb_send_request_with_fds)>("xcb_send_request_with_fds");
    const unsigned int sequence = real(c, flags, vector, request, fdCount, fds);
    sent(c, sequence);
    return sequence;
}

uint64_t xcb_send_request_with_fds64(xcb_connection_t *c, int flags, struct iovec *vector,
                                     const xcb_protocol_request_t *request, unsigned int fdCount, int *fds)
{
    static const auto real = next<decltype(&xcb_send_request_with_fds64)>("xcb_send_request_with_fds64");
    const uint64_t sequence = real(c, flags, vector, request, fdCount, fds);
    sent(c, sequence);
    return sequence;
}

void *xcb_wait_for_reply(xcb_connection_t *c, unsigned int request, xcb_generic_error_t **e)
{
    static const auto real = next<decltype(&xcb_wait_for_reply)>("xcb_wait_for_reply");
    waited(c, request);
    return real(c, request, e);
}

void *xcb_wait_for_reply64(xcb_connection_t *c, uint64_t request, xcb_generic_error_t **e)
{
    static const auto real = next<decltype(&xcb_wait_for_reply64)>("xcb_wait_for_reply64");
    waited(c, request);
    return real(c, request, e);
}

xcb_generic_error_t *xcb_request_check(xcb_connection_t *c, xcb_void_cookie_t cookie)
{
    static const auto real = next<decltype(&xcb_request_check)>("xcb_request_check");
    waited(c, cookie.sequence);
    return real(c, cookie);
}

} // extern "C"

namespace {

// Runs the event loop until `done` holds or the bound has passed.
bool runUntil(const std::function<bool()> &done, int boundMs)
{
    QElapsedTimer clock;
    clock.start();
    while (!done() && clock.elapsed() < boundMs)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    return done();
}

// A camera window: on a bare server it raises itself within its tier when clicked, as the product's
// camera windows do; a manager raises it itself.
class CameraWindow : public QWidget
{
public:
    std::function<void()> raiseWithinTier;

protected:
    void mousePressEvent(QMouseEvent *event) override
    {
        if (!WindowSystem::managerRunning() && raiseWithinTier)
            raiseWithinTier();
        QWidget::mousePressEvent(event);
    }
};

// Whether the bar lies above the camera window, read on a connection of the bench's own: what the
// bench reads to know it is done is not counted.
class StackReader
{
public:
    StackReader()
        : m_connection(xcb_connect(nullptr, nullptr))
    {
    }
    ~StackReader() { xcb_disconnect(m_connection); }

    bool above(const QWidget *upper, const QWidget *lower) const
    {
        const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(m_connection)).data->root;
        const platform::X11Reply<xcb_query_tree_reply_t> tree(
                xcb_query_tree_reply(m_connection, xcb_query_tree(m_connection, root), nullptr));
        if (!tree)
            return false;
        const xcb_window_t *children = xcb_query_tree_children(tree.get());
        const int count = xcb_query_tree_children_length(tree.get());
        const auto levelOf = [&](const QWidget *widget) {
            const xcb_window_t top = platform::X11WindowTree::topOf(m_connection, root, xcb_window_t(widget->winId()));
            for (int i = 0; i < count; ++i) {
                if (children[i] == top)
                    return i;
            }
            return -1;
        };
        return levelOf(upper) > levelOf(lower) && levelOf(lower) >= 0;
    }

private:
    xcb_connection_t *m_connection;
};

bool click(const QPoint &at)
{
    return QProcess::execute(QStringLiteral("xdotool"),
                             {QStringLiteral("mousemove"), QString::number(at.x()), QString::number(at.y()),
                              QStringLiteral("click"), QStringLiteral("1")})
           == 0;
}

} // namespace

int main(int argc, char *argv[])
{
    QApplication application(argc, argv);
    const QStringList arguments = application.arguments();
    const int managerAt = arguments.indexOf(QStringLiteral("--manager"));
    const int roundsAt = arguments.indexOf(QStringLiteral("--rounds"));
    const int rounds = roundsAt > 0 && roundsAt + 1 < arguments.size() ? arguments.at(roundsAt + 1).toInt() : 10;
    QProcess manager;
    if (managerAt > 0 && managerAt + 1 < arguments.size()) {
        manager.start(arguments.at(managerAt + 1), {});
        if (!runUntil([] { return WindowSystem::managerRunning(); }, 10000)) {
            std::fprintf(stderr, "no window manager runs\n");
            return 1;
        }
    }

    // Both kept above other windows, as the product's are; the bar over a part of the camera window.
    CameraWindow camera;
    camera.setWindowFlag(Qt::WindowStaysOnTopHint);
    camera.setGeometry(300, 200, 640, 480);
    QWidget bar(nullptr, Qt::Window | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
    bar.setGeometry(400, 600, 600, 80);
    StackingPolicy policy([&] { return StackingPolicy::Tiers{{&camera}, {&bar}}; });
    camera.raiseWithinTier = [&] { policy.raiseWithinTier(&camera); };
    camera.show();
    bar.show();
    policy.check();
    const StackReader stack;
    const auto atRest = [&] {
        return !policy.lookPending() && !WindowSystem::stackingChangePending() && stack.above(&bar, &camera);
    };
    if (!runUntil(atRest, 20000)) {
        std::fprintf(stderr, "the bar never came above the camera window\n");
        return 1;
    }

    traffic.counted = QX11Info::connection();
    int totalRoundTrips = 0;
    int totalRequests = 0;
    int maxRoundTrips = 0;
    const QPoint inside = camera.geometry().topLeft() + QPoint(200, 150);
    for (int round = 0; round < rounds; ++round) {
        traffic.roundTrips = 0;
        traffic.requests = 0;
        traffic.batchCovers = traffic.highestSent.load();
        const quint32 before = WindowSystem::lastUserActionTime();
        if (!click(inside)) {
            std::fprintf(stderr, "xdotool did not click\n");
            return 1;
        }
        // Heard by the program, then put back in order.
        if (!runUntil([&] { return WindowSystem::lastUserActionTime() != before && atRest(); }, 20000)) {
            std::fprintf(stderr, "round %d: the order was not put back\n", round);
            return 1;
        }
        totalRoundTrips += traffic.roundTrips;
        totalRequests += traffic.requests;
        maxRoundTrips = qMax(maxRoundTrips, traffic.roundTrips.load());
    }
    traffic.counted = nullptr;

    std::printf("%d clicks on a camera window %s: %.1f round trips and %.1f requests each on the toolkit's "
                "connection (at most %d round trips), %d corrections\n",
                rounds,
                managerAt > 0 ? qPrintable(QStringLiteral("under ") + arguments.at(managerAt + 1))
                              : "on a bare server",
                double(totalRoundTrips) / rounds, double(totalRequests) / rounds, maxRoundTrips,
                policy.corrections());
    if (manager.state() != QProcess::NotRunning) {
        manager.terminate();
        manager.waitForFinished(5000);
    }
    return 0;
}
