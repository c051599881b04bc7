#include "walkjudge.h"

#include "walkcast.h"
#include "walkconnection.h"

#include "camerawindow/cameramainwidget.h"
#include "camerawindow/capturemodemenu.h"
#include "camerawindowjudged.h"
#include "desktoppicture.h"
#include "dialogplates.h"
#include "drawletrun.h"
#include "screenjudge.h"
#include "simulated/simulatedcameras.h"
#include "testdesktop.h"
#include "toolbar/lumidesk.h"
#include "toolbar/toolbarstyle.h"
#include "xmanagerview.h"

#include <QDir>
#include <QTest>

#include <algorithm>

namespace {

// How long a program may take to answer what its manager made of its window (a mark of asking for
// attention as it maps it, which the program takes back once the window is on the screen).
const int AnswerMs = 5000;
// How long the screen may take to show a stroke DrawletApp has drawn.
const int StrokeMs = 10000;

QString rectText(const QRect &rect)
{
    if (rect.isNull())
        return QStringLiteral("not on the screen");
    return QStringLiteral("%1,%2 %3x%4").arg(rect.x()).arg(rect.y()).arg(rect.width()).arg(rect.height());
}

// Where a window's frame stood, when it was mapped.
QRect mappedTopRect(const WalkScreenRead &read, quint32 window)
{
    const WalkScreenRead::Window described = read.windows.value(window);
    if (!described.mapped)
        return QRect();
    return read.topRect(window);
}

// Whether a place is one of the two, or between them as a window goes from one to the other (moved
// first and then resized, or the other way round).
bool placedAsBeforeOrAfter(const QRect &shown, const QRect &before, const QRect &after)
{
    QList<QPoint> corners;
    QList<QSize> sizes;
    for (const QRect &rect : {before, after}) {
        if (!rect.isNull()) {
            corners << rect.topLeft();
            sizes << rect.size();
        }
    }
    return corners.contains(shown.topLeft()) && sizes.contains(shown.size());
}

} // namespace

WalkJudge::WalkJudge(WalkCast &cast, WalkConnection &x, Drawlet &drawlet, int desktop)
    : m_cast(cast)
    , m_x(x)
    , m_drawlet(drawlet)
    , m_desktop(desktop)
{
}

QSet<qint64> WalkJudge::pids() const
{
    return {QCoreApplication::applicationPid(), m_cast.drawletPid()};
}

WalkScreenRead WalkJudge::read() const
{
    return WalkScreenRead::take(m_x, pids());
}

bool WalkJudge::showsTheState(const WalkState &state) const
{
    return shownAsTheState(state, read()).isEmpty();
}

QStringList WalkJudge::shownAsTheState(const WalkState &state, const WalkScreenRead &read) const
{
    QStringList faults;
    QSet<quint32> expected;
    for (const WalkCast::Member &member : m_cast.expected(state, read)) {
        expected.insert(member.id);
        const WalkScreenRead::Window window = read.windows.value(member.id);
        if (!member.id)
            faults << QStringLiteral("%1 has no window").arg(member.name);
        else if (!window.mapped)
            faults << QStringLiteral("%1 is not mapped").arg(member.name);
        else if (window.wmState == 3 || window.has("_NET_WM_STATE_HIDDEN"))
            faults << QStringLiteral("%1 is minimised (%2)").arg(member.name, window.states.join(QLatin1Char(' ')));
        else if (!window.geometry.intersects(read.screen))
            faults << QStringLiteral("%1 lies off the screen at %2").arg(member.name, rectText(window.geometry));
    }
    for (const WalkScreenRead::Window &window : read.windows) {
        if (expected.contains(window.id) || !window.shown() || !window.geometry.intersects(read.screen)
            || window.types.contains(QStringLiteral("_NET_WM_WINDOW_TYPE_TOOLTIP")))
            continue;
        faults << QStringLiteral("%1 is on the screen at %2, where nothing of it is to be")
                          .arg(m_cast.nameOf(window.id, read), rectText(window.geometry));
    }
    return faults;
}

QStringList WalkJudge::afterAction(const WalkState &state, const QList<WalkStroke> &strokes) const
{
    // A mark of asking for attention is a fault only once the program had the time to take it back.
    WalkScreenRead now;
    QStringList marked;
    const auto noneMarked = [&] {
        now = read();
        marked = attention(now);
        return marked.isEmpty();
    };
    static_cast<void>(QTest::qWaitFor(noneMarked, AnswerMs));
    QStringList faults = marked;
    faults << shownAsTheState(state, now) << order(state, now) << wayOut(state, now) << listed(state, now);
    if (!faults.isEmpty())
        faults << QStringLiteral("the server's stack: ") + describeStack(now, true)
               << QStringLiteral("the manager's list: ") + describeStack(now, false);
    faults << drawn(state, now, strokes) << strokesSeen(state, now, strokes);
    return faults;
}

QStringList WalkJudge::attention(const WalkScreenRead &read) const
{
    QStringList faults;
    for (const WalkScreenRead::Window &window : read.windows) {
        if (window.has("_NET_WM_STATE_DEMANDS_ATTENTION"))
            faults << m_cast.nameOf(window.id, read) + QStringLiteral(" asks for attention");
    }
    return faults;
}

QStringList WalkJudge::order(const WalkState &state, const WalkScreenRead &read) const
{
    QList<WalkCast::Member> shown;
    for (const WalkCast::Member &member : m_cast.expected(state, read)) {
        if (read.windows.value(member.id).shown())
            shown.append(member);
    }
    const auto faultsBy = [&](const std::function<int(quint32)> &level) {
        QStringList faults;
        for (const WalkCast::Member &upper : shown) {
            for (const WalkCast::Member &lower : shown) {
                if (!upper.mustLieAbove(lower) || level(upper.id) < 0 || level(lower.id) < 0)
                    continue;
                if (level(upper.id) < level(lower.id))
                    faults << QStringLiteral("%1 lies under %2").arg(upper.name, lower.name);
            }
        }
        const int small = state.smallCamera();
        if (small) {
            const quint32 smallId = XManagerView::windowOf(m_cast.cameraWindow(small));
            const quint32 largeId = XManagerView::windowOf(m_cast.cameraWindow(3 - small));
            if (level(smallId) >= 0 && level(largeId) >= 0 && level(smallId) < level(largeId))
                faults << QStringLiteral("the small camera window lies under the large one");
        }
        return faults;
    };
    QStringList faults;
    const QStringList onServer = faultsBy([&read](quint32 window) { return read.serverLevel(window); });
    for (const QString &fault : onServer)
        faults << fault + QStringLiteral(" on the screen");
    // icewm's list can stay a step behind after a click it handled itself, while the server stacks the
    // windows as the user sees them: there the server's order decides.
    if (!read.managed || (m_desktop == TestDesktop::Icewm && onServer.isEmpty()))
        return faults;
    for (const QString &fault : faultsBy([&read](quint32 window) { return read.managerLevel(window); }))
        faults << fault + QStringLiteral(" in the manager's list");
    return faults;
}

QStringList WalkJudge::wayOut(const WalkState &state, const WalkScreenRead &read) const
{
    const bool pen = state.penInUse();
    const quint32 id = pen ? m_cast.annotationToolbar(read) : XManagerView::windowOf(&m_cast.bar());
    const QString name = pen ? QStringLiteral("the annotation toolbar") : QStringLiteral("the bar");
    const WalkScreenRead::Window window = read.windows.value(id);
    QStringList why;
    if (!id || !window.mapped)
        why << QStringLiteral("not mapped");
    if (window.wmState == 3)
        why << QStringLiteral("iconic");
    if (window.has("_NET_WM_STATE_HIDDEN"))
        why << QStringLiteral("hidden");
    if (window.mapped && !read.screen.contains(window.geometry))
        why << QStringLiteral("not inside the screen (%1)").arg(rectText(window.geometry));
    if (why.isEmpty()) {
        // The button that leads on: the pen, or narrow the button that widens the bar again.
        const Lumidesk &bar = m_cast.bar();
        const bool vertical = ToolbarStyle::isVertical(bar.dockEdge());
        const QWidget *button = state.narrow ? (vertical ? bar.narrowBtnVer : bar.narrowBtn)
                                             : (vertical ? static_cast<QWidget *>(bar.drawletBtnVer)
                                                         : static_cast<QWidget *>(bar.drawletBtn));
        const QPoint key = pen ? Drawlet::closeButton(window.geometry)
                               : WalkCast::onScreen(button, window.geometry).center();
        const quint32 top = m_x.topAt(key);
        if (top != window.top) {
            QString covering = top == m_x.topOf(DesktopPicture::shown()) ? QStringLiteral("the desktop")
                                                                         : QStringLiteral("another program's window");
            for (const WalkScreenRead::Window &each : read.windows) {
                if (each.top == top)
                    covering = m_cast.nameOf(each.id, read);
            }
            why << QStringLiteral("its %1 at %2,%3 lies under %4")
                           .arg(pen ? QStringLiteral("close button") : QStringLiteral("button"))
                           .arg(key.x())
                           .arg(key.y())
                           .arg(covering);
        }
    }
    if (why.isEmpty())
        return {};
    return {QStringLiteral("no way out: %1 is %2").arg(name, why.join(QStringLiteral(", ")))};
}

QStringList WalkJudge::listed(const WalkState &state, const WalkScreenRead &read) const
{
    Q_UNUSED(state)
    QSet<quint32> entries{XManagerView::windowOf(&m_cast.bar()), m_cast.layer(read)};
    for (int camera : {1, 2})
        entries.insert(XManagerView::windowOf(m_cast.cameraWindow(camera)));
    QStringList faults;
    for (const WalkScreenRead::Window &window : read.windows) {
        if (window.shown() && !window.overrideRedirect && !entries.contains(window.id)
            && !window.has("_NET_WM_STATE_SKIP_TASKBAR"))
            faults << m_cast.nameOf(window.id, read) + QStringLiteral(" is in the taskbar");
    }
    return faults;
}

QStringList WalkJudge::drawn(const WalkState &state, const WalkScreenRead &read,
                             const QList<WalkStroke> &strokes) const
{
    const QList<QSharedPointer<platform::SimulatedCamera>> cameras = platform::SimulatedCameras::instance()->cameras();
    const quint32 layer = m_cast.layer(read);
    const bool board = state.pen == WalkState::Whiteboard;
    // A camera window's capture-mode menu offers the two modes of the three the window is not in (the
    // simulated cameras take high-quality pictures).
    MenuRows menus;
    for (int camera : {1, 2}) {
        if (const CameraMainWidget *window = m_cast.cameraWindow(camera))
            menus.insert(window->captureModeMenu(), captureMenuRows(true));
    }
    QList<ScreenJudge::Window> judged;
    QList<quint32> ours;
    QList<quint32> drawlets;
    QList<quint32> maximised;
    if (state.maximised)
        maximised << XManagerView::windowOf(m_cast.cameraWindow(state.maximised));
    for (const WalkCast::Member &member : m_cast.expected(state, read)) {
        if (!read.windows.value(member.id).shown())
            continue;
        if (!member.widget) {
            drawlets << member.id;
            continue;
        }
        ScreenJudge::Window window;
        if (member.tier == WalkCast::Camera)
            window = judgedCameraWindow(m_cast.cameraWindow(member.camera), cameras.value(member.camera - 1),
                                        member.name);
        else
            window = withForm(ScreenJudge::of(const_cast<QWidget *>(member.widget), member.name), member.widget,
                              menus);
        if (state.penInUse() && layer)
            (board ? window.meantUnder : window.seenThrough) << layer;
        if (!maximised.contains(window.id))
            window.meantUnder << maximised;
        ours << window.id;
        judged << window;
    }
    if (!drawlets.isEmpty()) {
        const QList<ScreenJudge::Window> drawletWindows = m_drawlet.shownWindows();
        for (quint32 id : qAsConst(drawlets)) {
            const auto found = std::find_if(drawletWindows.cbegin(), drawletWindows.cend(),
                                            [id](const ScreenJudge::Window &each) { return each.id == id; });
            if (found == drawletWindows.cend()) {
                ScreenJudge::Window missing;
                missing.id = id;
                missing.name = m_cast.nameOf(id, read) + QStringLiteral(" (DrawletApp did not render it)");
                judged << missing;
                continue;
            }
            // Without a compositor the mouse mode cuts the layer down to its strokes, which are judged
            // on their own: without any, nothing of it is to be seen.
            if (id == layer && state.pen == WalkState::Mouse && !TestDesktop::composites(m_desktop))
                continue;
            ScreenJudge::Window window = *found;
            // The board shows whole and white but where its own toolbar and pop-ups lie and where the
            // strokes it holds were drawn: a window of the main program over it would be seen through,
            // showing itself where the board is to be seen. Off the board the layer is an overlay that
            // shows the desktop and the windows below through, but for its strokes.
            if (board && id == layer) {
                window.seenThrough << ours;
                window.board = Qt::white;
                const QPoint corner = read.windows.value(layer).geometry.topLeft();
                for (int number : state.board.shown)
                    window.drawn += strokes.value(number).area().translated(-corner);
            }
            judged << window;
        }
    }
    QStringList faults;
    for (const QString &fault : ScreenJudge::faults(judged))
        faults << QStringLiteral("on the screen: ") + fault;
    return faults;
}

QStringList WalkJudge::strokesSeen(const WalkState &state, const WalkScreenRead &read,
                                   const QList<WalkStroke> &strokes) const
{
    if (!state.penInUse())
        return {};
    // Where DrawletApp's toolbar and pop-ups lie over the layer, the layer is not to be seen.
    const quint32 layer = m_cast.layer(read);
    QRegion over;
    for (const WalkScreenRead::Window &window : read.windows) {
        if (window.pid == m_cast.drawletPid() && window.id != layer && window.shown())
            over += read.topRect(window.id);
    }
    QList<QPair<QPoint, QColor>> samples;
    for (int number : state.sheet().shown) {
        const WalkStroke stroke = strokes.value(number);
        if (!stroke.judged)
            continue;
        for (const QPoint &point : stroke.samples()) {
            if (!over.contains(point))
                samples.append({point, stroke.colour});
        }
    }
    if (samples.isEmpty())
        return {};
    QList<QPoint> unseen;
    const auto seen = [&] {
        const QImage screen = ScreenJudge::screen(read.screen);
        unseen.clear();
        for (const auto &sample : qAsConst(samples)) {
            if (!WalkStroke::shows(screen.pixel(sample.first), sample.second))
                unseen << sample.first;
        }
        return unseen.isEmpty();
    };
    if (ScreenJudge::waitUntilShown(seen, layer, StrokeMs))
        return {};
    QStringList points;
    for (const QPoint &point : qAsConst(unseen).mid(0, 6))
        points << QStringLiteral("%1,%2").arg(point.x()).arg(point.y());
    const quint32 top = m_x.topAt(unseen.first());
    QString covering = QStringLiteral("0x%1").arg(top, 0, 16);
    for (const WalkScreenRead::Window &window : read.windows) {
        if (window.top == top)
            covering = m_cast.nameOf(window.id, read);
    }
    const QString saved = QDir::temp().filePath(
            QStringLiteral("walk-strokes-%1-%2.png").arg(QCoreApplication::applicationPid()).arg(top, 0, 16));
    ScreenJudge::screen(read.screen).save(saved);
    return {QStringLiteral("%1 of %2 points of the strokes drawn are not seen in their colour (%3; the uppermost "
                           "window there: %4; the screen: %5)")
                    .arg(unseen.size())
                    .arg(samples.size())
                    .arg(points.join(QStringLiteral(" ")), covering, saved)};
}

QString WalkJudge::describeStack(const WalkScreenRead &read, bool server) const
{
    QStringList names;
    if (server) {
        for (const WalkScreenRead::Top &top : read.stack) {
            for (const WalkScreenRead::Window &window : read.windows) {
                if (window.top == top.id && window.shown())
                    names << m_cast.nameOf(window.id, read);
            }
        }
    } else {
        for (quint32 window : read.clientStacking) {
            if (read.windows.contains(window))
                names << m_cast.nameOf(window, read);
        }
    }
    return names.join(QStringLiteral(" < "));
}

QStringList WalkJudge::duringAction(const During &during) const
{
    return placesDuring(during) + orderDuring(during);
}

QStringList WalkJudge::placesDuring(const During &during) const
{
    // The first moment each window strayed, and in how many it did.
    QHash<quint32, QPair<int, WalkEventWatch::Shown>> strayed;
    for (const WalkEventWatch::Moment &moment : during.moments) {
        for (const WalkEventWatch::Shown &shown : moment.shown) {
            // A window one pixel wide or high is a frame the manager has yet to size: nothing shows. Without
            // a compositor, a window taken off the screen shows nothing wherever it goes; a compositing
            // manager may go on showing what it showed last where it goes.
            if (during.dragged.contains(shown.client) || shown.rect.width() <= 1 || shown.rect.height() <= 1
                || (!shown.mapped && !TestDesktop::composites(m_desktop)))
                continue;
            const QRect before = mappedTopRect(during.before, shown.client);
            const QRect after = mappedTopRect(during.after, shown.client);
            if (placedAsBeforeOrAfter(shown.rect, before, after))
                continue;
            auto &count = strayed[shown.client];
            if (count.first++ == 0)
                count.second = shown;
        }
    }
    QStringList faults;
    // The moments themselves, for a walk replayed to see how a window strayed.
    if (!strayed.isEmpty() && qEnvironmentVariableIsSet("LUMIDESK_WALK_DEBUG")) {
        for (const WalkEventWatch::Moment &moment : during.moments) {
            QStringList shown;
            for (const WalkEventWatch::Shown &each : moment.shown)
                shown << QStringLiteral("0x%1@%2%3")
                                 .arg(each.client, 0, 16)
                                 .arg(rectText(each.rect))
                                 .arg(each.mapped ? "" : " (unmapped)");
            qInfo("moment%s: %s", moment.settled ? " (settled)" : "", qPrintable(shown.join(QStringLiteral(", "))));
        }
    }
    for (auto it = strayed.cbegin(); it != strayed.cend(); ++it) {
        QString name = m_cast.nameOf(it.key(), during.after);
        if (name.startsWith(QLatin1String("0x")))
            name = m_cast.nameOf(it.key(), during.before);
        const WalkEventWatch::Shown &first = it.value().second;
        faults << QStringLiteral("during the action %1 %2 %3 (in %4 of %5 moments), where it was neither before (%6) "
                                 "nor after (%7)")
                          .arg(name,
                               first.mapped ? QStringLiteral("showed at")
                                            : QStringLiteral("was moved, just taken off the screen, to"),
                               rectText(first.rect))
                          .arg(it.value().first)
                          .arg(during.moments.size())
                          .arg(rectText(mappedTopRect(during.before, it.key())),
                               rectText(mappedTopRect(during.after, it.key())));
    }
    return faults;
}

QStringList WalkJudge::orderDuring(const During &during) const
{
    // The small window of picture in picture before and after, and the user pressed on neither camera
    // window: nothing the user did asked for the large one to come forward.
    const int small = during.stateBefore.smallCamera();
    if (!small || during.stateAfter.smallCamera() != small)
        return {};
    const quint32 smallId = XManagerView::windowOf(m_cast.cameraWindow(small));
    const quint32 largeId = XManagerView::windowOf(m_cast.cameraWindow(3 - small));
    if (during.clicked.contains(smallId) || during.clicked.contains(largeId))
        return {};
    // Nor on a dialog of either: a window manager raises the window a dialog belongs to with it (every
    // desktop here does), as it raises a camera window clicked itself.
    for (const CameraMainWidget *camera : {m_cast.cameraWindow(small), m_cast.cameraWindow(3 - small)}) {
        for (const QWidget *child : camera->findChildren<QWidget *>(QString(), Qt::FindDirectChildrenOnly)) {
            if (child->isWindow() && during.clicked.contains(XManagerView::windowOf(child)))
                return {};
        }
    }
    int under = 0;
    int settled = 0;
    for (const WalkEventWatch::Moment &moment : during.moments) {
        if (!moment.settled)
            continue;
        ++settled;
        int smallLevel = -1;
        int largeLevel = -1;
        for (const WalkEventWatch::Shown &shown : moment.shown) {
            if (!shown.mapped)
                continue;
            if (shown.client == smallId)
                smallLevel = shown.level;
            else if (shown.client == largeId)
                largeLevel = shown.level;
        }
        if (smallLevel >= 0 && largeLevel >= 0 && smallLevel < largeLevel)
            ++under;
    }
    int listedUnder = 0;
    for (const QList<quint32> &listing : during.listings) {
        const int smallLevel = listing.indexOf(smallId);
        const int largeLevel = listing.indexOf(largeId);
        if (smallLevel >= 0 && largeLevel >= 0 && smallLevel < largeLevel)
            ++listedUnder;
    }
    QStringList faults;
    if (under)
        faults << QStringLiteral("during the action the small camera window lay under the large one (in %1 of %2 "
                                 "settled moments)")
                          .arg(under)
                          .arg(settled);
    if (listedUnder)
        faults << QStringLiteral("during the action the manager listed the small camera window under the large "
                                 "one (in %1 of %2 listings)")
                          .arg(listedUnder)
                          .arg(during.listings.size());
    return faults;
}
