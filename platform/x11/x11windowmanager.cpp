#include "x11/x11windowmanager.h"

#include "x11/x11clientmessage.h"
#include "x11/x11eventmarks.h"
#include "x11/x11reply.h"
#include "x11/x11windowtree.h"
#include "x11/x11windowwatch.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QPointer>
#include <QVector>
#include <QX11Info>

#include <algorithm>

namespace platform {

namespace {

// EWMH source indications: an application, or a pager acting for the user.
const quint32 FromApplication = 1;
const quint32 ForTheUser = 2;

} // namespace

X11WindowManager *X11WindowManager::instance()
{
    // Made again for an application made again: the one made for an earlier one went with it.
    static QPointer<X11WindowManager> manager;
    if (manager)
        return manager;
    if (!QCoreApplication::instance() || QGuiApplication::platformName() != QLatin1String("xcb"))
        return nullptr;
    xcb_connection_t *connection = QX11Info::connection();
    if (!connection)
        return nullptr;
    manager = new X11WindowManager(connection, QX11Info::appScreen(), QX11Info::appRootWindow());
    return manager;
}

X11WindowManager::X11WindowManager(xcb_connection_t *connection, int screen, xcb_window_t root)
    : QObject(QCoreApplication::instance())
    , m_connection(connection)
    , m_root(root)
    , m_atoms(connection, screen)
    , m_watch(new X11WindowWatch(connection, root, m_atoms, this))
{
}

X11WindowManager::~X11WindowManager() = default;

X11WindowWatch *X11WindowManager::watch()
{
    m_watch->start();
    return m_watch;
}

void X11WindowManager::setStatesBeforeMap(xcb_window_t window, const QList<X11Atoms::Atom> &states)
{
    // A manager removes the property when it lets a window go (EWMH), so what a withdrawn window holds
    // was put there since by the program itself.
    QVector<xcb_atom_t> atoms;
    for (X11Atoms::Atom state : states) {
        if (m_atoms[state] != XCB_ATOM_NONE)
            atoms.append(m_atoms[state]);
    }
    xcb_change_property(m_connection, XCB_PROP_MODE_REPLACE, window, m_atoms[X11Atoms::NetWmState], XCB_ATOM_ATOM,
                        32, uint32_t(atoms.size()), atoms.constData());
    xcb_flush(m_connection);
}

void X11WindowManager::dropStateBeforeMap(xcb_window_t window, X11Atoms::Atom state)
{
    dropFromList(window, X11Atoms::NetWmState, state);
}

void X11WindowManager::dropFromList(xcb_window_t window, X11Atoms::Atom list, X11Atoms::Atom atom)
{
    const xcb_atom_t property = m_atoms[list];
    const X11Reply<xcb_get_property_reply_t> reply(xcb_get_property_reply(
            m_connection, xcb_get_property(m_connection, 0, window, property, XCB_ATOM_ATOM, 0, 1024), nullptr));
    if (!reply || reply->format != 32)
        return;
    const auto *atoms = static_cast<const xcb_atom_t *>(xcb_get_property_value(reply.get()));
    QVector<xcb_atom_t> kept(atoms, atoms + xcb_get_property_value_length(reply.get()) / 4);
    if (kept.removeAll(m_atoms[atom]) == 0)
        return;
    xcb_change_property(m_connection, XCB_PROP_MODE_REPLACE, window, property, XCB_ATOM_ATOM, 32,
                        uint32_t(kept.size()), kept.constData());
    xcb_flush(m_connection);
}

void X11WindowManager::hintStartNormal(xcb_window_t window)
{
    // ICCCM 4.1.2.4: flags, input, initial state, then five fields of icons and the group.
    enum { Flags, Input, InitialState, FieldCount = 9 };
    const quint32 stateHint = 1u << 1;
    const quint32 normalState = 1;
    quint32 hints[FieldCount] = {};
    const X11Reply<xcb_get_property_reply_t> reply(xcb_get_property_reply(
            m_connection,
            xcb_get_property(m_connection, 0, window, XCB_ATOM_WM_HINTS, XCB_ATOM_WM_HINTS, 0, FieldCount), nullptr));
    if (reply && reply->format == 32) {
        const int length = qMin<int>(xcb_get_property_value_length(reply.get()) / 4, FieldCount);
        std::copy_n(static_cast<const quint32 *>(xcb_get_property_value(reply.get())), length, hints);
    }
    hints[Flags] |= stateHint;
    hints[InitialState] = normalState;
    xcb_change_property(m_connection, XCB_PROP_MODE_REPLACE, window, XCB_ATOM_WM_HINTS, XCB_ATOM_WM_HINTS, 32,
                        FieldCount, hints);
    xcb_flush(m_connection);
}

void X11WindowManager::dropTakeFocus(xcb_window_t window)
{
    dropFromList(window, X11Atoms::WmProtocols, X11Atoms::WmTakeFocus);
}

void X11WindowManager::setTransientFor(xcb_window_t window, xcb_window_t owner)
{
    // The group, the window's client leader: the toolkit's own choice for a dialog or tool window
    // without a parent.
    xcb_window_t to = owner;
    if (to == XCB_WINDOW_NONE) {
        const X11Reply<xcb_get_property_reply_t> leader(xcb_get_property_reply(
                m_connection,
                xcb_get_property(m_connection, 0, window, m_atoms[X11Atoms::WmClientLeader], XCB_ATOM_WINDOW, 0, 1),
                nullptr));
        if (!leader || xcb_get_property_value_length(leader.get()) != 4)
            return;
        to = *static_cast<const xcb_window_t *>(xcb_get_property_value(leader.get()));
    }
    xcb_change_property(m_connection, XCB_PROP_MODE_REPLACE, window, XCB_ATOM_WM_TRANSIENT_FOR, XCB_ATOM_WINDOW, 32,
                        1, &to);
    xcb_flush(m_connection);
}

void X11WindowManager::dropTransientFor(xcb_window_t window)
{
    xcb_delete_property(m_connection, window, XCB_ATOM_WM_TRANSIENT_FOR);
    xcb_flush(m_connection);
}

void X11WindowManager::askForStates(xcb_window_t window, bool add, X11Atoms::Atom first, X11Atoms::Atom second)
{
    // Without a manager the message reaches nobody, which costs less than asking whether one runs.
    const xcb_atom_t secondAtom = second == X11Atoms::AtomCount ? xcb_atom_t(XCB_ATOM_NONE) : m_atoms[second];
    X11ClientMessage::sendToManager(m_connection, m_root, window, m_atoms[X11Atoms::NetWmState],
                                    {add ? 1u : 0u, m_atoms[first], secondAtom, FromApplication, 0});
    xcb_flush(m_connection);
}

void X11WindowManager::restackAbove(xcb_window_t window, xcb_window_t sibling)
{
    restack(window, sibling, XCB_STACK_MODE_ABOVE);
}

void X11WindowManager::restackBelow(xcb_window_t window, xcb_window_t sibling)
{
    restack(window, sibling, XCB_STACK_MODE_BELOW);
}

void X11WindowManager::restack(xcb_window_t window, xcb_window_t sibling, quint32 mode)
{
    if (!m_watch->managerRunning()) {
        // The program's own windows are the root's children then: the server restacks them at once.
        if (sibling != XCB_WINDOW_NONE) {
            const quint32 values[] = {sibling, mode};
            xcb_configure_window(m_connection, window, XCB_CONFIG_WINDOW_SIBLING | XCB_CONFIG_WINDOW_STACK_MODE,
                                 values);
        } else {
            const quint32 values[] = {mode};
            xcb_configure_window(m_connection, window, XCB_CONFIG_WINDOW_STACK_MODE, values);
        }
    } else {
        X11ClientMessage::sendToManager(m_connection, m_root, window, m_atoms[X11Atoms::NetRestackWindow],
                                        {ForTheUser, sibling, mode, 0, 0});
    }
    xcb_flush(m_connection);
}

void X11WindowManager::raiseAsUser(xcb_window_t window, quint32 userTime)
{
    // The toolkit keeps the user time on a window of its own beside each top-level window.
    xcb_window_t timeWindow = window;
    const X11Reply<xcb_get_property_reply_t> reply(xcb_get_property_reply(
            m_connection,
            xcb_get_property(m_connection, 0, window, m_atoms[X11Atoms::NetWmUserTimeWindow], XCB_ATOM_WINDOW, 0, 1),
            nullptr));
    if (reply && reply->format == 32 && xcb_get_property_value_length(reply.get()) == 4)
        timeWindow = *static_cast<const xcb_window_t *>(xcb_get_property_value(reply.get()));
    if (userTime != 0)
        xcb_change_property(m_connection, XCB_PROP_MODE_REPLACE, timeWindow, m_atoms[X11Atoms::NetWmUserTime],
                            XCB_ATOM_CARDINAL, 32, 1, &userTime);
    const quint32 values[] = {XCB_STACK_MODE_ABOVE};
    xcb_configure_window(m_connection, window, XCB_CONFIG_WINDOW_STACK_MODE, values);
    xcb_flush(m_connection);
}

quint64 X11WindowManager::askForAnswer()
{
    if (!m_watch->managerRunning())
        return 0;
    const X11AnswerWindows::Question question = m_watch->newQuestion();
    if (m_watch->supports(X11Atoms::NetRequestFrameExtents))
        X11ClientMessage::sendToManager(m_connection, m_root, question.window,
                                        m_atoms[X11Atoms::NetRequestFrameExtents], {});
    else
        xcb_convert_selection(m_connection, question.window, m_atoms[X11Atoms::ScreenManager],
                              m_atoms[X11Atoms::Targets], m_atoms[X11Atoms::ManagerAnswer], XCB_CURRENT_TIME);
    xcb_flush(m_connection);
    return question.number;
}

bool X11WindowManager::holdsState(xcb_window_t window, X11Atoms::Atom state)
{
    const X11Reply<xcb_get_property_reply_t> reply(xcb_get_property_reply(
            m_connection,
            xcb_get_property(m_connection, 0, window, m_atoms[X11Atoms::NetWmState], XCB_ATOM_ATOM, 0, 1024),
            nullptr));
    if (!reply || reply->format != 32)
        return false;
    const auto *atoms = static_cast<const xcb_atom_t *>(xcb_get_property_value(reply.get()));
    const int count = xcb_get_property_value_length(reply.get()) / 4;
    return std::find(atoms, atoms + count, m_atoms[state]) != atoms + count;
}

void X11WindowManager::roundTrip()
{
    free(xcb_get_input_focus_reply(m_connection, xcb_get_input_focus(m_connection), nullptr));
}

bool X11WindowManager::pointerOver(xcb_window_t window, const QRect &area)
{
    // Asked together: where the pointer lies in the window, and which of the root's children it is over
    // (the server goes by the windows' stacking and shapes).
    const xcb_query_pointer_cookie_t inWindowAsked = xcb_query_pointer(m_connection, window);
    const xcb_query_pointer_cookie_t onScreenAsked = xcb_query_pointer(m_connection, m_root);
    xcb_generic_error_t *gone = nullptr;
    const X11Reply<xcb_query_pointer_reply_t> inWindow(xcb_query_pointer_reply(m_connection, inWindowAsked, &gone));
    free(gone);
    const X11Reply<xcb_query_pointer_reply_t> onScreen(xcb_query_pointer_reply(m_connection, onScreenAsked, nullptr));
    if (!inWindow || !onScreen || !inWindow->same_screen || !area.contains(inWindow->win_x, inWindow->win_y)
        || onScreen->child == XCB_WINDOW_NONE)
        return false;
    return onScreen->child == X11WindowTree::topOf(m_connection, m_root, window);
}

X11EventMarks *X11WindowManager::eventMarks()
{
    if (!m_eventMarks)
        m_eventMarks = new X11EventMarks(m_connection, m_root, m_atoms[X11Atoms::EventMark], this);
    return m_eventMarks;
}

} // namespace platform
