#include "desktop/windowsystem.h"

#include "desktop/onceanswer.h"
#include "desktop/screendrawing.h"

#include "x11/x11composition.h"
#include "x11/x11eventmarks.h"
#include "x11/x11windowmanager.h"
#include "x11/x11windowsight.h"
#include "x11/x11windowwatch.h"

#include <QApplication>
#include <QCoreApplication>
#include <QEventLoop>
#include <QGuiApplication>
#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <QWindow>
#include <QX11Info>

#include <algorithm>
#include <functional>
#include <limits>
#include <memory>
#include <utility>

namespace platform {

namespace {

X11WindowManager *x11()
{
    return X11WindowManager::instance();
}

xcb_window_t idOf(const QWindow *window)
{
    return window && window->handle() ? xcb_window_t(window->winId()) : xcb_window_t(XCB_WINDOW_NONE);
}

// Windows that bypass the manager (pop-up menus, tool tips) are neither listed nor stacked by it.
bool bypassesManager(const QWindow *window)
{
    const Qt::WindowFlags flags = window->flags();
    const Qt::WindowType type = window->type();
    return type == Qt::Popup || type == Qt::ToolTip || flags.testFlag(Qt::BypassWindowManagerHint)
           || flags.testFlag(Qt::X11BypassWindowManagerHint);
}

} // namespace

WindowSystem *WindowSystem::instance()
{
    // Made again for an application made again: the one made for an earlier one went with it.
    static QPointer<WindowSystem> system;
    if (!system)
        system = new WindowSystem;
    return system;
}

WindowSystem::WindowSystem()
    : QObject(QCoreApplication::instance())
{
    if (X11WindowManager *manager = x11()) {
        X11WindowWatch *watch = manager->watch();
        connect(watch, &X11WindowWatch::stackingChanged, this, &WindowSystem::stackingChanged);
        connect(watch, &X11WindowWatch::managerChanged, this, &WindowSystem::managerChanged);
        connect(watch, &X11WindowWatch::managerAnswered, this, &WindowSystem::managerAnswered);
        connect(watch, &X11WindowWatch::managedStateChanged, this, [this](xcb_window_t id) {
            for (QWindow *window : QGuiApplication::topLevelWindows()) {
                if (idOf(window) == id)
                    emit managedStateChanged(window);
            }
        });
    }
}

bool WindowSystem::managerRunning()
{
    X11WindowManager *manager = x11();
    return manager && manager->watch()->managerRunning();
}

bool WindowSystem::compositingActive()
{
    if (QGuiApplication::platformName() != QLatin1String("xcb"))
        return true;
    return QX11Info::isCompositingManagerRunning();
}

bool WindowSystem::compositorDraws()
{
    if (QGuiApplication::platformName() != QLatin1String("xcb"))
        return true;
    return X11Composition::windowsRedirected(QX11Info::connection(), QX11Info::appScreen());
}

namespace {

// How long the screen is looked at for a window the program has drawn, at most: a compositor that never
// shows it (another window covers it) keeps nothing waiting for good.
const int SeenBoundMs = 5000;
// How long a mark in the stream of events is waited for at most, should the connection fail.
const int MarkBoundMs = 5000;

// A rectangle of the window's coordinates in the window system's pixels.
QRect nativeRect(const QWindow *window, const QRect &rect)
{
    const qreal ratio = window->devicePixelRatio();
    return QRect((QPointF(rect.topLeft()) * ratio).toPoint(), (QSizeF(rect.size()) * ratio).toSize());
}

// What the program draws in the window, from its corner in the window system's pixels: its widget's own
// rendering; null for a window without a widget, for which the server's copy is read.
QImage renderingOf(QWindow *window)
{
    if (!qobject_cast<QApplication *>(QCoreApplication::instance()))
        return QImage();
    const QWidgetList widgets = QApplication::topLevelWidgets();
    const auto widget = std::find_if(widgets.cbegin(), widgets.cend(),
                                     [window](const QWidget *each) { return each->windowHandle() == window; });
    return widget != widgets.cend() ? (*widget)->grab().toImage() : QImage();
}

// Where the X server draws the screen, told once after each ask, for the windows that wait to be seen: one
// for the program, kept once made, which tells nothing while nobody asks.
ScreenDrawing *screenDrawnOnce()
{
    static QPointer<ScreenDrawing> drawing;
    if (!drawing && x11())
        drawing = new ScreenDrawing(ScreenDrawing::Told::OnceAsked, x11());
    return drawing;
}

// Does a thing once the window is on the screen, at its next showing; forgotten if it is hidden first.
// One of each name at a time. To be seen, the window is looked for on the screen from its exposure on:
// at once, once the program has drawn it, and again each time the server has drawn where it lies, until
// the screen shows it.
class OnceShown : public QObject
{
public:
    static bool pending(QWindow *window, const char *name)
    {
        // Without a meta-object of its own, the class is told from the window's other children by its
        // type, not by the toolkit's cast. One done has lost its name.
        const QObjectList children = window->children();
        return std::any_of(children.cbegin(), children.cend(), [name](QObject *child) {
            return dynamic_cast<OnceShown *>(child) && child->objectName() == QLatin1String(name);
        });
    }

    static void attach(QWindow *window, const char *name, std::function<void(QWindow *)> then,
                       WindowSystem::OnScreen onScreen = WindowSystem::OnScreen::Exposed)
    {
        if (!pending(window, name))
            new OnceShown(window, name, std::move(then), onScreen);
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        auto *window = static_cast<QWindow *>(watched);
        if (event->type() == QEvent::Expose && window->isExposed() && !m_looking) {
            if (m_sight)
                startLooking(window);
            else
                finish(window);
        } else if (event->type() == QEvent::Hide) {
            end();
        }
        return false;
    }

private:
    OnceShown(QWindow *window, const char *name, std::function<void(QWindow *)> then,
              WindowSystem::OnScreen onScreen)
        : QObject(window)
        , m_then(std::move(then))
    {
        setObjectName(QLatin1String(name));
        window->installEventFilter(this);
        // What the screen shows where the window is to come, read before it comes.
        if (onScreen == WindowSystem::OnScreen::Seen && screenDrawnOnce() && window->handle())
            m_sight = std::make_unique<X11WindowSight>(QX11Info::connection(), QX11Info::appRootWindow(), idOf(window),
                                                       nativeRect(window, window->geometry()));
    }

    void startLooking(QWindow *window)
    {
        m_looking = true;
        connect(screenDrawnOnce(), &ScreenDrawing::drawn, this, [this, window](const QRect &drawn) {
            const QRect place = m_sight->lastPlace();
            if (drawn.intersects(place.isEmpty() ? nativeRect(window, window->geometry()) : place))
                lookSoon(window);
            else
                screenDrawnOnce()->askAgain();
        });
        QTimer::singleShot(SeenBoundMs, this, [this, window] { finish(window); });
        lookSoon(window);
    }

    void lookSoon(QWindow *window)
    {
        if (m_lookPending)
            return;
        // Once the program has drawn what its exposure asked for, and once for all the server drew since.
        m_lookPending = true;
        QTimer::singleShot(0, this, [this, window] {
            m_lookPending = false;
            // Asked before the look: what is drawn from now on is told, what was drawn until now is seen.
            screenDrawnOnce()->askAgain();
            if (m_then && m_sight->seen(renderingOf(window)))
                finish(window);
        });
    }

    void finish(QWindow *window)
    {
        if (!m_then)
            return;
        const std::function<void(QWindow *)> then = std::exchange(m_then, nullptr);
        end();
        then(window);
    }

    void end()
    {
        m_then = nullptr;
        setObjectName(QString());
        deleteLater();
    }

    std::function<void(QWindow *)> m_then;
    std::unique_ptr<X11WindowSight> m_sight;
    bool m_looking = false;
    bool m_lookPending = false;
};

} // namespace

void WindowSystem::onceShownOnScreen(QWindow *window, const char *purpose, std::function<void(QWindow *)> then,
                                     OnScreen onScreen)
{
    if (window)
        OnceShown::attach(window, purpose, std::move(then), onScreen);
}

bool WindowSystem::pointerOver(QWindow *window, const QRect &area)
{
    X11WindowManager *manager = x11();
    if (!manager || !window || !window->handle() || !window->isVisible())
        return false;
    return manager->pointerOver(idOf(window), nativeRect(window, area));
}

void WindowSystem::afterEventsSentNow(QObject *context, std::function<void()> then)
{
    // The toolkit hands the program the events it read once it has read them, before the event loop's
    // next turn.
    const auto nextTurn = [context, then] { QTimer::singleShot(0, context, then); };
    X11WindowManager *manager = x11();
    if (!manager) {
        nextTurn();
        return;
    }
    X11EventMarks *marks = manager->eventMarks();
    const quint64 ours = marks->mark();
    OnceAnswer *wait = OnceAnswer::start(context, MarkBoundMs, nextTurn);
    connect(marks, &X11EventMarks::read, wait, [ours, wait](quint64 read) {
        if (read >= ours)
            wait->answer();
    });
}

void WindowSystem::needsNoAttentionOnceShown(QWindow *window)
{
    X11WindowManager *manager = x11();
    if (!manager || !window || window->isVisible() || OnceShown::pending(window, "no attention"))
        return;
    // Asking for attention at its last showing, it would ask again from the start of this one.
    if (window->handle() && manager->watch()->managedState(idOf(window)) == 0)
        manager->dropStateBeforeMap(idOf(window), X11Atoms::NetWmStateDemandsAttention);
    OnceShown::attach(window, "no attention", [](QWindow *shown) {
        if (X11WindowManager *manager = x11())
            manager->askForStates(idOf(shown), false, X11Atoms::NetWmStateDemandsAttention);
    });
}

bool WindowSystem::canMinimize()
{
    if (QGuiApplication::platformName() != QLatin1String("xcb"))
        return true;
    return managerRunning();
}

void WindowSystem::setStayOnTop(QWindow *window, bool onTop)
{
    if (window)
        window->setFlag(Qt::WindowStaysOnTopHint, onTop);
}

bool WindowSystem::heldIn(QWindow *window, State state)
{
    X11WindowManager *manager = x11();
    if (!manager || !window || !window->handle() || !manager->watch()->managerRunning())
        return false;
    return manager->holdsState(idOf(window), state == State::Above ? X11Atoms::NetWmStateAbove
                                                                   : X11Atoms::NetWmStateFullscreen);
}

void WindowSystem::neverTakesFocus(QWindow *window)
{
    X11WindowManager *manager = x11();
    if (manager && window && window->handle() && (window->flags() & Qt::WindowDoesNotAcceptFocus))
        manager->dropTakeFocus(idOf(window));
}

namespace {

// Keeps a window standing on its own for the manager through its showings: the toolkit tells the
// manager the window's owner as it maps it, after the show event, and this takes that away again on
// the next pass of the event loop.
class StandingAlone : public QObject
{
public:
    static StandingAlone *of(QWindow *window)
    {
        // Told from the window's other children by its type, as OnceExposed is.
        for (QObject *child : window->children()) {
            if (auto *keeper = dynamic_cast<StandingAlone *>(child))
                return keeper;
        }
        return nullptr;
    }

    static void keep(QWindow *window)
    {
        if (!of(window))
            new StandingAlone(window);
    }

    static void drop(QWindow *window)
    {
        X11WindowManager *manager = x11();
        if (manager && window->handle() && window->isVisible())
            manager->dropTransientFor(idOf(window));
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Show) {
            QPointer<QWindow> shown(static_cast<QWindow *>(watched));
            QTimer::singleShot(0, this, [shown] {
                if (shown)
                    drop(shown);
            });
        }
        return false;
    }

private:
    explicit StandingAlone(QWindow *window)
        : QObject(window)
    {
        window->installEventFilter(this);
    }
};

} // namespace

void WindowSystem::standAlone(QWindow *window)
{
    if (!window || !x11())
        return;
    StandingAlone::keep(window);
    StandingAlone::drop(window);
}

void WindowSystem::setTransientFor(QWindow *window, QWindow *owner)
{
    if (!window)
        return;
    delete StandingAlone::of(window);
    // For its next showings (the toolkit tells the manager as it maps the window), and for a window
    // shown now, at once.
    window->setTransientParent(owner);
    X11WindowManager *manager = x11();
    if (manager && window->handle() && window->isVisible())
        manager->setTransientFor(idOf(window), owner && owner->handle() ? idOf(owner) : xcb_window_t(XCB_WINDOW_NONE));
}

void WindowSystem::setShadow(QWindow *window, bool shadow)
{
    if (window)
        window->setFlag(Qt::NoDropShadowWindowHint, !shadow);
}

void WindowSystem::forceRedraw(QWindow *window)
{
    // The X server and a compositor keep nothing of a window that a repaint does not replace. Its size
    // must not be touched for it: under a manager each change is a request the manager answers later,
    // and a window laid out for one size while its frame has the other shows strips it never drew.
    if (window)
        window->requestUpdate();
}

void WindowSystem::keepOnCurrentDesktop(QWindow *window)
{
    // An X11 window that does not ask to be sticky stays on the desktop it was mapped on, and Qt
    // never makes ours sticky: there is nothing to ask of the window manager.
    Q_UNUSED(window)
}

void WindowSystem::startNormalWhenMapped(QWindow *window)
{
    X11WindowManager *manager = x11();
    if (!manager || !window || !window->handle() || window->isVisible() || bypassesManager(window))
        return;
    const xcb_window_t id = idOf(window);
    manager->hintStartNormal(id);
    QList<X11Atoms::Atom> states;
    if (window->flags() & Qt::WindowStaysOnTopHint)
        states.append(X11Atoms::NetWmStateAbove);
    manager->setStatesBeforeMap(id, states);
}

void WindowSystem::skipTaskbar(QWindow *window)
{
    X11WindowManager *manager = x11();
    if (!manager || !window || !window->handle() || bypassesManager(window))
        return;
    const xcb_window_t id = idOf(window);
    if (!window->isVisible())
        manager->setStatesBeforeMap(id, {X11Atoms::NetWmStateSkipTaskbar, X11Atoms::NetWmStateSkipPager});
    // Once mapped (the show event comes before), the manager holds the window's states.
    QPointer<QWindow> shown(window);
    QTimer::singleShot(0, manager, [manager, shown] {
        if (shown && shown->isVisible() && shown->handle())
            manager->askForStates(idOf(shown), true, X11Atoms::NetWmStateSkipTaskbar, X11Atoms::NetWmStateSkipPager);
    });
}

namespace {

// Follows a top-level widget through its showings and remembers where the program put it; once the
// window is first exposed after a showing (the manager has taken it in by then), a record of the
// toolkit's that differs from that place is set right by asking for the place again. The manager
// answers with where the window stands. The server is not asked: it may still tell where the manager
// made its frame, and asking for that place would move the window there.
class PlaceKeeper : public QObject
{
public:
    explicit PlaceKeeper(QWidget *window)
        : QObject(window)
        , m_window(window)
        , m_placed(window->pos())
    {
        window->installEventFilter(this);
    }

    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched == m_window) {
            switch (event->type()) {
            case QEvent::Show:
                // Where the program last put it: a report of the manager's that came meanwhile (a move
                // it was asked for long before, answered late) may have changed the toolkit's record.
                m_awaitingScreen = true;
                watchNativeWindow();
                break;
            case QEvent::Move:
                // The window system's reports come as spontaneous moves; the program's own do not.
                if (!event->spontaneous())
                    m_placed = m_window->pos();
                break;
            case QEvent::Hide:
                m_awaitingScreen = false;
                break;
            default:
                break;
            }
        } else if (watched == m_native && event->type() == QEvent::Expose && m_awaitingScreen
                   && m_native->isExposed()) {
            m_awaitingScreen = false;
            if (m_window->pos() != m_placed)
                m_window->move(m_placed);
        }
        return false;
    }

private:
    void watchNativeWindow()
    {
        // The toolkit makes the widget a new native window when its window flags change.
        QWindow *current = m_window->windowHandle();
        if (current == m_native)
            return;
        if (m_native)
            m_native->removeEventFilter(this);
        m_native = current;
        if (m_native)
            m_native->installEventFilter(this);
    }

    QWidget *m_window;
    QPointer<QWindow> m_native;
    QPoint m_placed;
    bool m_awaitingScreen = false;
};

} // namespace

void WindowSystem::followPlace(QWidget *window)
{
    static const char Followed[] = "_platform_placeFollowed";
    if (!window || !x11() || window->property(Followed).toBool())
        return;
    window->setProperty(Followed, true);
    new PlaceKeeper(window);
}

namespace {

// Whether the manager has done with a window what its showing or hiding asks of it, as its WM_STATE
// tells; a window gone has nothing left to wait for.
bool settled(QWindow *window)
{
    X11WindowManager *manager = x11();
    if (!manager || !window || !window->handle() || !manager->watch()->managerRunning() || bypassesManager(window))
        return true;
    return (manager->watch()->managedState(idOf(window)) != 0) == window->isVisible();
}

} // namespace

void WindowSystem::whenSettled(QWindow *window, QObject *context, std::function<void()> then, int boundMs)
{
    whenSettled(QList<QWindow *>{window}, context, std::move(then), boundMs);
}

void WindowSystem::whenSettled(const QList<QWindow *> &windows, QObject *context, std::function<void()> then,
                               int boundMs)
{
    const QList<QPointer<QWindow>> waited(windows.cbegin(), windows.cend());
    const auto allSettled = [waited] {
        return std::all_of(waited.cbegin(), waited.cend(), [](const QPointer<QWindow> &window) {
            return settled(window);
        });
    };
    if (allSettled()) {
        then();
        return;
    }
    // Looked at again at the manager's next word on any window of the program, till the bound.
    OnceAnswer *wait = OnceAnswer::start(context, boundMs, std::move(then));
    connect(instance(), &WindowSystem::managedStateChanged, wait, [allSettled, wait] {
        if (allSettled())
            wait->answer();
    });
}

bool WindowSystem::heldAfterHiding(QWindow *window)
{
    // ICCCM's NormalState: the manager has the window on the screen.
    const quint32 normalState = 1;
    X11WindowManager *manager = x11();
    if (!manager || !window || !window->handle() || window->isVisible() || bypassesManager(window))
        return false;
    return manager->watch()->managedState(idOf(window)) == normalState;
}

bool WindowSystem::waitUntilOnScreen(QWindow *window, int timeoutMs)
{
    if (!window || !window->isVisible())
        return false;
    // The bound's timer also wakes the wait when no event comes.
    QTimer bound;
    bound.setSingleShot(true);
    bound.start(timeoutMs);
    while (!window->isExposed() && bound.isActive())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    if (!window->isExposed())
        return false;
    if (X11WindowManager *manager = x11())
        manager->roundTrip();
    return true;
}

QList<int> WindowSystem::stackLevels(const QList<QWindow *> &windows)
{
    QList<WId> ids;
    for (QWindow *window : windows)
        ids.append(window && window->isVisible() ? WId(idOf(window)) : WId(0));
    return stackLevelsById(ids);
}

void WindowSystem::restackAbove(QWindow *window, QWindow *sibling)
{
    if (X11WindowManager *manager = x11()) {
        if (window && window->handle())
            manager->restackAbove(idOf(window), idOf(sibling));
    } else if (window) {
        window->raise();
    }
}

void WindowSystem::restackBelow(QWindow *window, QWindow *sibling)
{
    if (X11WindowManager *manager = x11()) {
        if (window && window->handle())
            manager->restackBelow(idOf(window), idOf(sibling));
    } else if (window && !sibling) {
        window->lower();
    }
}

QList<WindowSystem::ProcessWindow> WindowSystem::windowsOfProcess(qint64 pid)
{
    X11WindowManager *manager = x11();
    if (!manager)
        return {};
    const bool valid = pid > 0 && pid <= std::numeric_limits<quint32>::max();
    QList<ProcessWindow> windows;
    for (const X11ProcessWindows::Window &window : manager->watch()->windowsOfProcess(valid ? quint32(pid) : 0))
        windows.append({WId(window.id), window.size});
    return windows;
}

QList<int> WindowSystem::stackLevelsById(const QList<WId> &windows)
{
    X11WindowManager *manager = x11();
    if (!manager) {
        QList<int> none;
        for (int i = 0; i < windows.size(); ++i)
            none.append(-1);
        return none;
    }
    QList<xcb_window_t> ids;
    for (WId window : windows)
        ids.append(xcb_window_t(window));
    return manager->watch()->stackLevels(ids);
}

void WindowSystem::restackAboveById(WId window, WId sibling)
{
    if (X11WindowManager *manager = x11(); manager && window)
        manager->restackAbove(xcb_window_t(window), xcb_window_t(sibling));
}

void WindowSystem::restackBelowById(WId window, WId sibling)
{
    if (X11WindowManager *manager = x11(); manager && window)
        manager->restackBelow(xcb_window_t(window), xcb_window_t(sibling));
}

void WindowSystem::raiseAsUserById(WId window)
{
    if (X11WindowManager *manager = x11(); manager && window)
        manager->raiseAsUser(xcb_window_t(window), QX11Info::appUserTime());
}

bool WindowSystem::managerTakesRestacks()
{
    X11WindowManager *manager = x11();
    return !manager || !manager->watch()->refuses(X11Atoms::NetRestackWindow);
}

quint64 WindowSystem::askManagerToAnswer()
{
    X11WindowManager *manager = x11();
    return manager ? manager->askForAnswer() : 0;
}

void WindowSystem::whenManagerCaughtUp(QObject *context, std::function<void()> then, int boundMs)
{
    const quint64 ours = askManagerToAnswer();
    if (ours == 0) {
        then();
        return;
    }
    OnceAnswer *wait = OnceAnswer::start(context, boundMs, std::move(then));
    // The manager answers in the order asked: an answer to a later question tells as much as ours.
    connect(instance(), &WindowSystem::managerAnswered, wait, [ours, wait](quint64 answered) {
        if (answered >= ours)
            wait->answer();
    });
}

bool WindowSystem::stackingChangePending()
{
    X11WindowManager *manager = x11();
    return manager && manager->watch()->stackingChangePending();
}

void WindowSystem::syncWithServer()
{
    if (X11WindowManager *manager = x11())
        manager->roundTrip();
}

void WindowSystem::raiseAsUser(QWindow *window)
{
    if (X11WindowManager *manager = x11()) {
        if (window && window->handle())
            manager->raiseAsUser(idOf(window), QX11Info::appUserTime());
    } else if (window) {
        window->raise();
    }
}

quint32 WindowSystem::lastUserActionTime()
{
    X11WindowManager *manager = x11();
    return manager ? manager->watch()->lastUserPress() : 0;
}

void WindowSystem::answerUserActionNow()
{
    if (QGuiApplication::platformName() != QLatin1String("xcb"))
        return;
    // The server's time now, read as a property change of the toolkit's own: later than any event the
    // manager has seen. The toolkit gives a window it maps the time of the latest event it read, and
    // asks for activation with it.
    const quint32 now = QX11Info::getTimestamp();
    QX11Info::setAppTime(now);
    QX11Info::setAppUserTime(now);
}

void WindowSystem::answerUserActionWith(QWindow *window)
{
    answerUserActionNow();
    needsNoAttentionOnceShown(window);
}

} // namespace platform
