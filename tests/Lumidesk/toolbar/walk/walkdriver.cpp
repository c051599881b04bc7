#include "walkdriver.h"

#include "walkcast.h"
#include "walkconnection.h"
#include "walkscreenread.h"
#include "walkuser.h"

#include "camerasettings/camerasettingdialog.h"
#include "camerawindow/cameramainwidget.h"
#include "desktoppicture.h"
#include "dialogs/livestreamsettingdialog.h"
#include "dialogs/othersettingdialog.h"
#include "drawletrun.h"
#include "screenjudge.h"
#include "toolbar/lumidesk.h"
#include "toolbar/pipwidget.h"
#include "toolbar/toolbarstyle.h"
#include "toolbarfixture.h"
#include "ui_pipwidget.h"
#include "xmanagerview.h"

#include <QTest>
#include <QToolButton>

#include <algorithm>

namespace {

// How long a control may take to come where the user looks for it: a loaded desktop takes seconds.
const int SeenMs = 15000;
// How long a camera window may take to put its controls away once the pointer left it.
const int ControlsMs = 3000;
// The middle of the first entry of a pop-up of the pen's, from its corner: entries of 44 square, 45
// apart, from 3 in (the shapes' from 6).
const QPoint PopUpFirstEntry(3 + 22, 3 + 22);
const QPoint ShapesFirstEntry(6 + 22, 3 + 22);

// The annotation toolbar's buttons, in their order along it off the whiteboard (on the whiteboard the
// picture button comes third, and those after it one further on).
const QStringList AnnotationButtons = {
        QStringLiteral("mouse mode"), QStringLiteral("whiteboard"), QStringLiteral("undo"),
        QStringLiteral("redo"),       QStringLiteral("captures"),   QStringLiteral("select"),
        QStringLiteral("pen"),        QStringLiteral("highlighter"), QStringLiteral("line"),
        QStringLiteral("shapes"),     QStringLiteral("text"),       QStringLiteral("eraser"),
        QStringLiteral("line styles"), QStringLiteral("colours"),   QStringLiteral("clear")};

// Where the n-th button of the annotation toolbar begins along it: 44 each from 65, and a separator of 4
// after the second and fifth and fourteenth (on the whiteboard, whose third button is one more, after
// the third, sixth and fifteenth).
int annotationAlong(int index, bool whiteboard)
{
    if (whiteboard && index >= 2)
        ++index;
    const int first = whiteboard ? 3 : 2;
    int along = 65 + index * 44;
    for (int separatorAfter : {first, first + 3, first + 12}) {
        if (index >= separatorAfter)
            along += 4;
    }
    return along;
}

// A point of the widget where none of its children lies: a click there is the widget's.
QPoint freeSpotIn(const QWidget *widget)
{
    for (int y = widget->height() / 2; y < widget->height(); y += 3) {
        for (int x = widget->width() / 4; x < widget->width(); x += 3) {
            if (!widget->childAt(x, y))
                return QPoint(x, y);
        }
    }
    return widget->rect().center();
}

// Where the bar is dragged to dock at an edge.
QPoint dockPlace(WalkState::Edge edge, const QRect &screen)
{
    switch (edge) {
    case WalkState::Top:
        return QPoint(screen.center().x() - 60, screen.top() + 20);
    case WalkState::Left:
        return QPoint(screen.left() + 20, screen.center().y() - 240);
    case WalkState::Right:
        return QPoint(screen.right() - 20, screen.center().y() - 240);
    default:
        return QPoint(screen.center().x() - 60, screen.bottom() - 20);
    }
}

} // namespace

WalkDriver::WalkDriver(WalkCast &cast, WalkConnection &x, WalkUser &user)
    : m_cast(cast)
    , m_x(x)
    , m_user(user)
{
}

QString WalkDriver::coveringName(quint32 top) const
{
    const WalkScreenRead read = WalkScreenRead::take(m_x, {QCoreApplication::applicationPid(), m_cast.drawletPid()});
    for (const WalkScreenRead::Window &window : read.windows) {
        if (window.top == top)
            return m_cast.nameOf(window.id, read);
    }
    if (top && top == m_x.topOf(DesktopPicture::shown()))
        return QStringLiteral("the desktop");
    return top ? QStringLiteral("another program's window 0x%1").arg(top, 0, 16) : QStringLiteral("nothing");
}

QRect WalkDriver::onScreen(const QWidget *widget) const
{
    return WalkCast::onScreen(widget, m_x.rectOnScreen(XManagerView::windowOf(widget->window())));
}

QPoint WalkDriver::freeSpotOf(const QWidget *widget) const
{
    return onScreen(widget).topLeft() + freeSpotIn(widget);
}

bool WalkDriver::cameraControlsShown() const
{
    const QPoint pointer = m_user.pointer();
    for (int camera : {1, 2}) {
        const CameraMainWidget *window = m_cast.cameraWindow(camera);
        // The window under the pointer shows them by right.
        if (window && window->isVisible() && window->bottomBar->isVisible()
            && !onScreen(window).contains(pointer))
            return true;
    }
    return false;
}

QString WalkDriver::clickWhereSeen(const QString &what, const QPoint &at, quint32 window)
{
    quint32 top = 0;
    const auto seen = [&] {
        top = m_x.topAt(at);
        return window && top == m_x.topOf(window);
    };
    if (!QTest::qWaitFor(seen, SeenMs))
        return QStringLiteral("%1 at %2,%3 is not seen there: %4 lies there")
                .arg(what)
                .arg(at.x())
                .arg(at.y())
                .arg(coveringName(top));
    // The hand comes to the control first: a camera window it leaves puts away the controls it showed
    // for the pointer, before a click makes DrawletApp take a still of the screen. (One that a dialog
    // blocks hears nothing of the pointer, and keeps them.)
    if (!m_user.moveTo(at))
        return QStringLiteral("the pointer did not come to %1").arg(what);
    static_cast<void>(QTest::qWaitFor([this] { return !cameraControlsShown(); }, ControlsMs));
    static_cast<void>(toolbar::runQueued(m_cast.bar()));
    m_clicked.insert(window);
    return m_user.click(at) ? QString() : QStringLiteral("xdotool did not click");
}

QString WalkDriver::clickWidget(const QString &what, const QWidget *widget)
{
    if (!widget)
        return what + QStringLiteral(" does not exist");
    if (!QTest::qWaitFor([widget] { return widget->isEnabled(); }, SeenMs))
        return what + QStringLiteral(" is not enabled");
    return clickWhereSeen(what, onScreen(widget).center(), XManagerView::windowOf(widget->window()));
}

QPoint WalkDriver::spotOf(const QRect &area, quint32 top)
{
    for (int tries = 0; tries < 16; ++tries) {
        const QPoint spot(area.left() + chance(area.width()), area.top() + chance(area.height()));
        if (m_x.topAt(spot) == top)
            return spot;
    }
    return QPoint();
}

QString WalkDriver::take(const QString &action, const WalkState &before)
{
    m_clicked.clear();
    m_dragged.clear();
    if (action.startsWith(QLatin1String("bar: ")) || action.startsWith(QLatin1String("chooser: ")))
        return takeOnBar(action);
    if (action.startsWith(QLatin1String("annotation: ")) || action == QLatin1String("stroke"))
        return takeOnAnnotation(action, before);
    if (action.startsWith(QLatin1String("colours: ")) || action.startsWith(QLatin1String("line styles: "))
        || action.startsWith(QLatin1String("shapes: ")))
        return takeOnPopUp(action);
    if (action.startsWith(QLatin1String("camera settings: ")) || action.contains(QLatin1String("settings: close")))
        return takeOnDialog(action, before);
    if (action.startsWith(QLatin1String("camera ")))
        return takeOnCamera(action.mid(7, 1).toInt(), action.mid(10));
    if (action == QLatin1String("key: Escape"))
        return pressEscape(before);
    if (action == QLatin1String("desktop: click"))
        return clickDesktop();
    return QStringLiteral("the walker cannot take \"%1\"").arg(action);
}

QString WalkDriver::pressEscape(const WalkState &before)
{
    // The key goes where the keyboard is: the user presses it at the dialog that came for the user's
    // click, once it has the keyboard.
    if (const QWidget *dialog = before.modalOpen() ? m_cast.openedWidget(before) : nullptr) {
        const quint32 top = m_x.topOf(XManagerView::windowOf(dialog));
        if (!QTest::qWaitFor([&] { return top && m_x.topOf(m_x.focus()) == top; }, SeenMs))
            return QStringLiteral("the %1 do not have the keyboard (%2 has): Escape would not reach them")
                    .arg(WalkState::openedName(before.opened), coveringName(m_x.topOf(m_x.focus())));
    }
    return m_user.key(QStringLiteral("Escape")) ? QString() : QStringLiteral("xdotool did not press Escape");
}

QString WalkDriver::takeOnBar(const QString &action)
{
    Lumidesk &bar = m_cast.bar();
    const bool vertical = ToolbarStyle::isVertical(bar.dockEdge());
    if (action.startsWith(QLatin1String("chooser: "))) {
        Ui::PipWidget *form = bar.layoutChooser()->form();
        const QString pick = action.mid(9);
        return clickNamed(QStringLiteral("the chooser's %1"), pick,
                          {{QStringLiteral("no camera"), form->noCameraBtn},
                           {QStringLiteral("one camera"), form->singleCameraBtn},
                           {QStringLiteral("two cameras"), form->dualCameraBtn},
                           {QStringLiteral("picture in picture"), form->pipCameraBtn},
                           {QStringLiteral("close"), form->closeBtn}});
    }
    for (WalkState::Edge edge : {WalkState::Bottom, WalkState::Top, WalkState::Left, WalkState::Right}) {
        if (action == QStringLiteral("bar: dock at the ") + WalkState::edgeName(edge))
            return dockBar(edge);
    }
    return clickNamed(QStringLiteral("the bar's %1 button"), action.mid(5),
                      {{QStringLiteral("layouts"), vertical ? bar.selectLayoutBtnVer : bar.selectLayoutBtn},
                       {QStringLiteral("pen"), vertical ? bar.drawletBtnVer : bar.drawletBtn},
                       {QStringLiteral("settings"), vertical ? bar.settingsBtnVer : bar.settingsBtn},
                       {QStringLiteral("live"), vertical ? bar.streamingBtnVer : bar.streamingBtn},
                       {QStringLiteral("narrow"), vertical ? bar.narrowBtnVer : bar.narrowBtn},
                       {QStringLiteral("enlarge"), vertical ? bar.narrowBtnVer : bar.narrowBtn}});
}

QString WalkDriver::clickNamed(const QString &what, const QString &name,
                               const QList<QPair<QString, const QWidget *>> &controls)
{
    for (const auto &control : controls) {
        if (control.first == name)
            return clickWidget(what.arg(name), control.second);
    }
    return QStringLiteral("the walker knows no %1").arg(what.arg(name));
}

QString WalkDriver::dockBar(WalkState::Edge edge)
{
    Lumidesk &bar = m_cast.bar();
    const QWidget *handle = ToolbarStyle::isVertical(bar.dockEdge()) ? static_cast<QWidget *>(bar.moveBtnVer)
                                                                     : static_cast<QWidget *>(bar.moveBtn);
    const quint32 id = XManagerView::windowOf(&bar);
    const QPoint from = onScreen(handle).center();
    if (!QTest::qWaitFor([&] { return m_x.topAt(from) == m_x.topOf(id); }, SeenMs))
        return QStringLiteral("the bar's handle is not seen: %1 lies there").arg(coveringName(m_x.topAt(from)));
    const QPoint to = dockPlace(edge, m_x.screen());
    m_clicked.insert(id);
    m_dragged.insert(id);
    return m_user.drag(from, {from + (to - from) / 3, from + (to - from) * 2 / 3, to})
                   ? QString()
                   : QStringLiteral("xdotool did not drag");
}

QString WalkDriver::takeOnDialog(const QString &action, const WalkState &before)
{
    Lumidesk &bar = m_cast.bar();
    if (action == QLatin1String("general settings: close")) {
        const QWidget *dialog = bar.settingDialog();
        return clickWidget(QStringLiteral("the general settings' close button"),
                           dialog ? dialog->findChild<QToolButton *>(QStringLiteral("closeBtn")) : nullptr);
    }
    if (action == QLatin1String("live settings: close"))
        return clickWidget(QStringLiteral("the live settings' close button"),
                           bar.liveSettingDialog()->findChild<QToolButton *>(QStringLiteral("btnClose")));
    const CameraMainWidget *camera = m_cast.cameraWindow(before.openedFor);
    const QWidget *dialog = camera ? camera->cameraSettingDialog() : nullptr;
    return clickWidget(QStringLiteral("the camera settings' close button"),
                       dialog ? dialog->findChild<QToolButton *>(QStringLiteral("btnClose")) : nullptr);
}

QString WalkDriver::takeOnCamera(int camera, const QString &control)
{
    CameraMainWidget *window = m_cast.cameraWindow(camera);
    if (!window)
        return QStringLiteral("camera %1 has no window").arg(camera);
    const QString name = QStringLiteral("camera %1's ").arg(camera);
    if (control == QLatin1String("picture"))
        return clickCameraPicture(camera);
    if (control == QLatin1String("title row"))
        return clickWhereSeen(name + control, freeSpotOf(window->topBar), XManagerView::windowOf(window));
    if (control == QLatin1String("zoom column"))
        return clickZoomColumn(camera);
    return clickNamed(name + QStringLiteral("%1 button"), control,
                      {{QStringLiteral("maximise"), window->btnMainMax},
                       {QStringLiteral("restore"), window->btnMainMax},
                       {QStringLiteral("minimise"), window->btnMainMin},
                       {QStringLiteral("swap"), window->btnChange},
                       {QStringLiteral("settings"), window->btnCameraSettting}});
}

QString WalkDriver::clickCameraPicture(int camera)
{
    const CameraMainWidget *window = m_cast.cameraWindow(camera);
    const quint32 id = XManagerView::windowOf(window);
    // A spot of the picture that the camera window shows at (in picture in picture the small window lies
    // over a corner of the large one), clear of the columns and the row of controls the pointer brings up
    // over the picture's sides and foot.
    const QRect picture = onScreen(window->previewWindow()).adjusted(90, 40, -90, -80);
    QPoint at = spotOf(picture, m_x.topOf(id));
    if (at.isNull())
        at = picture.center();
    return clickWhereSeen(QStringLiteral("camera %1's picture").arg(camera), at, id);
}

QString WalkDriver::clickZoomColumn(int camera)
{
    CameraMainWidget *window = m_cast.cameraWindow(camera);
    const quint32 id = XManagerView::windowOf(window);
    // The column comes with the pointer over the picture. Looked for as long as any control is (clickWhereSeen):
    // the pen's layer, shown again in mouse mode, lets the pointer through only once the window manager has
    // taken its input shape over to the frame it made for it, a moment after it is mapped (xfwm4, openbox),
    // which on a busy machine is after the walker's next action.
    const QRect picture = onScreen(window->previewWindow()).adjusted(8, 8, -8, -8);
    QPoint over;
    const bool seen = QTest::qWaitFor(
            [&] {
                over = spotOf(picture, m_x.topOf(id));
                return !over.isNull();
            },
            SeenMs);
    if (!seen)
        return QStringLiteral("camera %1's picture is not seen to bring its zoom column: %2 lies there")
                .arg(camera)
                .arg(coveringName(m_x.topAt(picture.center())));
    if (!m_user.moveTo(over))
        return QStringLiteral("the pointer did not come to camera %1's picture").arg(camera);
    const QWidget *column = window->verticalWidgetRight;
    if (!QTest::qWaitFor([column] { return column->isVisible(); }, SeenMs))
        return QStringLiteral("camera %1's zoom column does not come with the pointer over its picture").arg(camera);
    return clickWhereSeen(QStringLiteral("camera %1's zoom column").arg(camera), freeSpotOf(column), id);
}

QString WalkDriver::clickDesktop()
{
    const quint32 desktop = m_x.topOf(DesktopPicture::shown());
    const QPoint spot = spotOf(m_x.screen().adjusted(20, 20, -20, -20), desktop);
    if (spot.isNull())
        return QStringLiteral("no spot of the desktop is seen");
    return m_user.click(spot) ? QString() : QStringLiteral("xdotool did not click");
}

QString WalkDriver::clickAnnotationButton(const QString &what, int index, const WalkState &state)
{
    const WalkScreenRead read = WalkScreenRead::take(m_x, {m_cast.drawletPid()});
    const quint32 toolbar = m_cast.annotationToolbar(read);
    if (!toolbar || !read.windows.value(toolbar).shown())
        return QStringLiteral("the annotation toolbar is not on the screen for its %1 button").arg(what);
    const bool board = state.pen == WalkState::Whiteboard;
    return clickWhereSeen(QStringLiteral("the annotation toolbar's %1 button").arg(what),
                          Drawlet::button(read.windows.value(toolbar).geometry, annotationAlong(index, board)),
                          toolbar);
}

QString WalkDriver::clickAnnotationClose()
{
    const WalkScreenRead read = WalkScreenRead::take(m_x, {m_cast.drawletPid()});
    const quint32 toolbar = m_cast.annotationToolbar(read);
    if (!toolbar || !read.windows.value(toolbar).shown())
        return QStringLiteral("the annotation toolbar is not on the screen for its close button");
    return clickWhereSeen(QStringLiteral("the annotation toolbar's close button"),
                          Drawlet::closeButton(read.windows.value(toolbar).geometry), toolbar);
}

QString WalkDriver::takeOnAnnotation(const QString &action, const WalkState &before)
{
    if (action == QLatin1String("stroke"))
        return drawStroke(before);
    const QString button = action.mid(12);
    if (button == QLatin1String("close"))
        return clickAnnotationClose();
    const int index = AnnotationButtons.indexOf(button);
    if (index < 0)
        return QStringLiteral("the walker cannot take \"%1\"").arg(action);
    const QString clicked = clickAnnotationButton(button, index, before);
    const QList<WalkState::Opened> popUps{WalkState::Colours, WalkState::LineStyles, WalkState::Shapes,
                                          WalkState::Captures};
    for (WalkState::Opened popUp : popUps) {
        if (clicked.isEmpty() && button == WalkState::openedName(popUp))
            return restOnPopUp(WalkCast::drawletTitle(popUp));
    }
    return clicked;
}

QString WalkDriver::restOnPopUp(const QString &title)
{
    // The pen's pop-ups go three seconds after they came unless the pointer rests on them: the user's
    // hand goes there as it comes.
    QRect place;
    const auto shown = [&] {
        const WalkScreenRead read = WalkScreenRead::take(m_x, {m_cast.drawletPid()});
        const quint32 popUp = read.titled(m_cast.drawletPid(), title);
        place = read.windows.value(popUp).geometry;
        return popUp && read.windows.value(popUp).shown();
    };
    if (!QTest::qWaitFor(shown, SeenMs))
        return QStringLiteral("\"%1\" did not come on the screen").arg(title);
    return m_user.moveTo(place.topLeft() + PopUpFirstEntry) ? QString()
                                                            : QStringLiteral("xdotool did not move the pointer");
}

QString WalkDriver::clickPopUpEntry(const QString &title, const QPoint &first, int entry)
{
    quint32 popUp = 0;
    QRect place;
    const auto shown = [&] {
        const WalkScreenRead read = WalkScreenRead::take(m_x, {m_cast.drawletPid()});
        popUp = read.titled(m_cast.drawletPid(), title);
        place = read.windows.value(popUp).geometry;
        return popUp && read.windows.value(popUp).shown();
    };
    if (!QTest::qWaitFor(shown, SeenMs))
        return QStringLiteral("\"%1\" is not on the screen").arg(title);
    // Entries of 44 square, one after another.
    const QPoint at = place.topLeft() + first + QPoint(entry * 45, 0);
    // The pointer on the pop-up keeps it up.
    if (!m_user.moveTo(at))
        return QStringLiteral("xdotool did not move the pointer");
    return clickWhereSeen(QStringLiteral("entry %1 of \"%2\"").arg(entry + 1).arg(title), at, popUp);
}

QString WalkDriver::takeOnPopUp(const QString &action)
{
    if (action.startsWith(QLatin1String("colours: "))) {
        for (int colour = 0; colour < WalkState::colours().size(); ++colour) {
            if (action.mid(9) == WalkState::colourName(colour))
                return clickPopUpEntry(WalkCast::drawletTitle(WalkState::Colours), PopUpFirstEntry, colour);
        }
    }
    if (action.startsWith(QLatin1String("line styles: "))) {
        const int width = QStringList{QStringLiteral("small"), QStringLiteral("medium"), QStringLiteral("large")}
                                  .indexOf(action.mid(13));
        return clickPopUpEntry(WalkCast::drawletTitle(WalkState::LineStyles), PopUpFirstEntry, width);
    }
    if (action == QLatin1String("shapes: first"))
        return clickPopUpEntry(WalkCast::drawletTitle(WalkState::Shapes), ShapesFirstEntry, 0);
    return QStringLiteral("the walker cannot take \"%1\"").arg(action);
}

QString WalkDriver::drawStroke(const WalkState &state)
{
    const WalkScreenRead read = WalkScreenRead::take(m_x, {m_cast.drawletPid()});
    const quint32 layer = m_cast.layer(read);
    const bool board = state.pen == WalkState::Whiteboard;
    // Over a camera's picture where one is seen and holds no stroke yet (several would take more of a tile
    // of the picture than the screen judge leaves to chance), else where no camera window lies; clear of
    // DrawletApp's toolbar and pop-ups, which lie over the layer.
    QRegion area(read.screen.adjusted(40, 40, -40, -40));
    if (!board) {
        QList<QRect> free;
        for (int camera : state.shownCameras()) {
            const QRect picture = onScreen(m_cast.cameraWindow(camera)->previewWindow());
            area -= onScreen(m_cast.cameraWindow(camera)).adjusted(-24, -24, 24, 24);
            const bool holdsOne = std::any_of(state.sheet().shown.cbegin(), state.sheet().shown.cend(), [&](int n) {
                return picture.intersects(QPolygon(m_strokes.value(n).points.toVector()).boundingRect());
            });
            if (!holdsOne)
                free << picture.adjusted(20, 20, -20, -20);
        }
        if (state.tool == WalkState::Freehand && !free.isEmpty())
            area = free.at(chance(free.size()));
    }
    for (const WalkScreenRead::Window &window : read.windows) {
        if (window.pid == m_cast.drawletPid() && window.id != layer && window.shown())
            area -= read.topRect(window.id).adjusted(-24, -24, 24, 24);
    }
    const QRect bounds = area.boundingRect();
    WalkStroke stroke;
    stroke.colour = WalkState::colours().value(state.colour);
    const QImage shown = ScreenJudge::screen(read.screen);
    for (int tries = 0; tries < 80; ++tries) {
        const QPoint start(bounds.left() + chance(bounds.width()), bounds.top() + chance(bounds.height()));
        // Flatter, the later the try: a band along an edge has room for a flat stroke only.
        const QPoint step(30 + chance(30), (chance(41) - 20) * qMax(0, 40 - tries) / 40);
        QList<QPoint> points;
        for (int i = 0; i < 4; ++i)
            points.append(start + i * step);
        if (!std::all_of(points.cbegin(), points.cend(), [&](const QPoint &point) { return area.contains(point); }))
            continue;
        if (stroke.points.isEmpty())
            stroke.points = points;
        if (state.tool != WalkState::Freehand)
            break;
        // Where the screen shows the stroke's colour already, its being seen would tell nothing.
        WalkStroke candidate = stroke;
        candidate.points = points;
        const QList<QPoint> samples = candidate.samples();
        if (std::none_of(samples.cbegin(), samples.cend(),
                         [&](const QPoint &point) { return WalkStroke::shows(shown.pixel(point), stroke.colour); })) {
            stroke.points = points;
            stroke.judged = true;
            break;
        }
    }
    if (stroke.points.isEmpty())
        return QStringLiteral("no room for a stroke clear of DrawletApp's toolbar and the camera windows");
    if (!QTest::qWaitFor([&] { return m_x.topAt(stroke.points.first()) == m_x.topOf(layer); }, SeenMs))
        return QStringLiteral("the pen's layer is not where the stroke begins: %1 lies there")
                .arg(coveringName(m_x.topAt(stroke.points.first())));
    m_clicked.insert(layer);
    if (!m_user.drag(stroke.points.first(), stroke.points.mid(1)))
        return QStringLiteral("xdotool did not drag");
    m_strokes.append(stroke);
    return QString();
}
