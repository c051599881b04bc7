/*
 * Reads what the X server and the window manager say of windows, over the program's own
 * connection: 32-bit property lists, raw properties, atoms and their names, sizes and iconic
 * state. Each of these reads is a blocking round trip. windowOf maps a widget to the native window
 * that shows it now. waitForEvents and waitUntilQuiet work on a connection of their own instead:
 * waitUntilQuiet first lets WindowManagerRun::settle bring the manager up to date, then waits
 * until the root has seen no structure or property change for a whole quiet spell.
 */
#include "xmanagerview.h"

#include "windowmanagerrun.h"

#include "x11/x11reply.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QEventLoop>
#include <QSocketNotifier>
#include <QTimer>
#include <QWidget>
#include <QWindow>
#include <QX11Info>

#include <xcb/xcb.h>

#include <cstdlib>
#include <cstring>

#include <poll.h>

using platform::X11Reply;

QList<quint32> XManagerView::values(quint32 window, const char *property)
{
    xcb_connection_t *c = QX11Info::connection();
    QList<quint32> values;
    const X11Reply<xcb_get_property_reply_t> reply(
            xcb_get_property_reply(c, xcb_get_property(c, 0, window, atom(property), XCB_ATOM_ANY, 0, 4096), nullptr));
    // A missing property, or one not made of 32-bit items, reads as an empty list.
    if (!reply || reply->format != 32)
        return values;
    const auto *data = static_cast<const quint32 *>(xcb_get_property_value(reply.get()));
    // The value's length comes in bytes, so a list of three windows is 12 bytes and gives three
    // entries.
    for (int i = 0; i < xcb_get_property_value_length(reply.get()) / 4; ++i)
        values.append(data[i]);
    return values;
}

QList<quint32> XManagerView::clientStacking()
{
    return values(QX11Info::appRootWindow(), "_NET_CLIENT_LIST_STACKING");
}

QList<quint32> XManagerView::clients()
{
    return values(QX11Info::appRootWindow(), "_NET_CLIENT_LIST");
}

quint32 XManagerView::activeWindow()
{
    const QList<quint32> active = values(QX11Info::appRootWindow(), "_NET_ACTIVE_WINDOW");
    // 0 when the manager names no active window or does not keep the property.
    return active.isEmpty() ? 0 : active.first();
}

QStringList XManagerView::states(quint32 window)
{
    QStringList names;
    // One round trip per atom, to turn each state into its name.
    for (quint32 state : values(window, "_NET_WM_STATE"))
        names.append(atomName(state));
    return names;
}

quint32 XManagerView::windowOf(const QWidget *widget)
{
    if (!widget)
        return 0;
    // The native window that shows it now: the toolkit may have made it anew since the widget was
    // given its id.
    const QWindow *window = widget->windowHandle();
    // Falls back to the widget's stored id when no platform window backs it now, and gives 0 when
    // there is neither.
    return window && window->handle() ? quint32(window->winId()) : quint32(widget->internalWinId());
}

QSize XManagerView::sizeOf(quint32 window)
{
    xcb_connection_t *c = QX11Info::connection();
    xcb_generic_error_t *gone = nullptr;
    // The error is taken and freed here, so a window that is gone gives an empty QSize instead of
    // an error reaching the toolkit.
    const X11Reply<xcb_get_geometry_reply_t> geometry(xcb_get_geometry_reply(c, xcb_get_geometry(c, window), &gone));
    free(gone);
    return geometry ? QSize(geometry->width, geometry->height) : QSize();
}

bool XManagerView::iconic(quint32 window)
{
    const QByteArray state = property(window, atom("WM_STATE"));
    // The first 32-bit field of WM_STATE is the ICCCM state, with 3 meaning iconic; a shorter or
    // missing property counts as not iconic.
    return state.size() >= 4 && *reinterpret_cast<const quint32 *>(state.constData()) == 3;
}

bool XManagerView::waitForEvents(xcb_connection_t *watch, int ms, bool eventLoop)
{
    const int fd = xcb_get_file_descriptor(watch);
    if (!eventLoop) {
        pollfd readable = {fd, POLLIN, 0};
        // Blocks the whole thread; a negative wait counts as 0. True only if the descriptor became
        // readable before the time ran out.
        return ::poll(&readable, 1, qMax(ms, 0)) > 0;
    }
    // Unlike the poll above, this runs the program's events while it waits, and ends at the first
    // readable data or at the timer.
    QEventLoop loop;
    QSocketNotifier notifier(fd, QSocketNotifier::Read);
    bool came = false;
    QObject::connect(&notifier, &QSocketNotifier::activated, &loop, [&] {
        came = true;
        loop.quit();
    });
    QTimer::singleShot(qMax(ms, 0), &loop, &QEventLoop::quit);
    loop.exec();
    return came;
}

bool XManagerView::waitUntilQuiet(int quietMs, int timeoutMs)
{
    // A connection of its own, so that the events it asks for never reach the program under test.
    xcb_connection_t *watch = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(watch)) {
        xcb_disconnect(watch);
        return false;
    }
    // Substructure changes on the root cover maps, moves and restacks of top-level windows and
    // frames; property changes cover the manager's lists.
    const uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY | XCB_EVENT_MASK_PROPERTY_CHANGE;
    xcb_change_window_attributes(watch, QX11Info::appRootWindow(), XCB_CW_EVENT_MASK, &mask);
    // A round trip, so that the event mask is in force before any waiting starts.
    free(xcb_get_input_focus_reply(watch, xcb_get_input_focus(watch), nullptr));
    // Started before settle, so the one bound covers both the settle and the quiet wait.
    QDeadlineTimer deadline(timeoutMs);
    // A manager starved of the processor can be silent for longer than any quiet spell with requests of
    // ours still unread: it has handled them all once it answers a question asked after them.
    if (!WindowManagerRun::settle(timeoutMs)) {
        xcb_disconnect(watch);
        return false;
    }
    QDeadlineTimer quiet(quietMs);
    bool calm = false;
    while (!deadline.hasExpired()) {
        bool changed = false;
        while (xcb_generic_event_t *event = xcb_poll_for_event(watch)) {
            changed = true;
            free(event);
        }
        if (changed)
            quiet.setRemainingTime(quietMs);
        else if (quiet.hasExpired()) {
            calm = true;
            break;
        }
        // Sleeps until an event comes, the quiet spell ends or the deadline passes, whichever is
        // first.
        waitForEvents(watch, int(qMin(quiet.remainingTime(), deadline.remainingTime())));
    }
    xcb_disconnect(watch);
    return calm;
}

QByteArray XManagerView::property(quint32 window, quint32 atom)
{
    xcb_connection_t *c = QX11Info::connection();
    const X11Reply<xcb_get_property_reply_t> reply(
            xcb_get_property_reply(c, xcb_get_property(c, 0, window, atom, XCB_ATOM_ANY, 0, 4096), nullptr));
    // An absent property reads as empty, as does a valid but empty one; the value is capped at
    // 16384 bytes.
    if (!reply || reply->type == XCB_ATOM_NONE)
        return QByteArray();
    return QByteArray(static_cast<const char *>(xcb_get_property_value(reply.get())),
                      xcb_get_property_value_length(reply.get()));
}

QString XManagerView::atomName(quint32 atom)
{
    xcb_connection_t *c = QX11Info::connection();
    const X11Reply<xcb_get_atom_name_reply_t> reply(xcb_get_atom_name_reply(c, xcb_get_atom_name(c, atom), nullptr));
    if (!reply)
        return QString();
    return QString::fromLatin1(xcb_get_atom_name_name(reply.get()), xcb_get_atom_name_name_length(reply.get()));
}

quint32 XManagerView::atom(const char *name)
{
    xcb_connection_t *c = QX11Info::connection();
    const X11Reply<xcb_intern_atom_reply_t> reply(
            xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, uint16_t(strlen(name)), name), nullptr));
    return reply ? reply->atom : quint32(XCB_ATOM_NONE);
}
