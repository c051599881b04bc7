#include "walkdriver.h"

#include "walkcast.h"
#include "walkconnection.h"
#include "walkscreenread.h"
#include "walkuser.h"

#include "camerawindow/cameramainwidget.h"
#include "drawletrun.h"
#include "screenjudge.h"
#include "toolbar/lumidesk.h"
#include "toolbar/pipwidget.h"
#include "toolbar/toolbarstyle.h"
#include "ui_pipwidget.h"
#include "xmanagerview.h"

#include <QTest>
#include <QToolButton>

namespace {

// How long a control may take to come where the user looks for it: a loaded desktop takes seconds.
const int SeenMs = 15000;

// Where the n-th button of the annotation toolbar begins along it: 44 each from 65, and a separator of 4
// after the second and fifth and fourteenth (on the whiteboard, whose third button is one more, after
// the third, sixth and fifteenth).
int annotationAlong(int index, bool whiteboard)
{
    const int first = whiteboard ? 3 : 2;
    int along = 65 + index * 44;
    for (int separatorAfter : {first, first + 3, first + 12}) {
        if (index >= separatorAfter)
            along += 4;
    }
    return along;
}

QRect onScreen(const QWidget *widget)
{
    return QRect(widget->mapToGlobal(QPoint(0, 0)), widget->size());
}

bool near(QRgb a, const QColor &b)
{
    return qAbs(qRed(a) - b.red()) <= 48 && qAbs(qGreen(a) - b.green()) <= 48 && qAbs(qBlue(a) - b.blue()) <= 48;
}

} // namespace

WalkDriver::WalkDriver(WalkCast &cast, WalkConnection &x, WalkUser &user)
    : m_cast(cast)
    , m_x(x)
    , m_user(user)
{
}

QRect WalkDriver::rectOf(quint32 window) const
{
    return window && m_x.viewable(window) ? m_x.rectOnScreen(window) : QRect();
}

QString WalkDriver::coveringName(quint32 top) const
{
    const WalkScreenRead read = WalkScreenRead::take(m_x, {QCoreApplication::applicationPid(), m_cast.drawletPid()});
    for (const WalkScreenRead::Window &window : read.windows) {
        if (window.top == top)
            return m_cast.nameOf(window.id, read);
    }
    return top ? QStringLiteral("another program's window 0x%1").arg(top, 0, 16) : QStringLiteral("nothing");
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
    m_clicked.insert(window);
    return m_user.click(at) ? QString() : QStringLiteral("xdotool did not click");
}

QString WalkDriver::clickWidget(const QString &what, const QWidget *widget, quint32 window)
{
    if (!widget)
        return what + QStringLiteral(" does not exist");
    return clickWhereSeen(what, onScreen(widget).center(), window);
}

QString WalkDriver::clickAnnotationButton(const QString &what, int index, const WalkState &state)
{
    const WalkScreenRead read = WalkScreenRead::take(m_x, {m_cast.drawletPid()});
    const quint32 toolbar = m_cast.annotationToolbar(read);
    const QRect place = read.windows.value(toolbar).rect;
    if (!toolbar || !read.windows.value(toolbar).shown())
        return QStringLiteral("the annotation toolbar is not on the screen for its %1 button").arg(what);
    const bool board = state.pen == WalkState::Whiteboard;
    return clickWhereSeen(what + QStringLiteral(" button"), Drawlet::button(place, annotationAlong(index, board)),
                          toolbar);
}

QString WalkDriver::clickAnnotationClose()
{
    const WalkScreenRead read = WalkScreenRead::take(m_x, {m_cast.drawletPid()});
    const quint32 toolbar = m_cast.annotationToolbar(read);
    if (!toolbar || !read.windows.value(toolbar).shown())
        return QStringLiteral("the annotation toolbar is not on the screen for its close button");
    return clickWhereSeen(QStringLiteral("the annotation toolbar's close button"),
                          Drawlet::closeButton(read.windows.value(toolbar).rect), toolbar);
}

QString WalkDriver::clickCameraPicture(int camera)
{
    const CameraMainWidget *window = m_cast.cameraWindow(camera);
    if (!window)
        return QStringLiteral("camera %1 has no window").arg(camera);
    const quint32 id = XManagerView::windowOf(window);
    const QRect picture = onScreen(window->previewWindow()).adjusted(8, 8, -8, -8);
    const quint32 top = m_x.topOf(id);
    // A spot of the picture that the camera window shows at (in picture in picture the small window lies
    // over a corner of the large one): the first of a few picked that is, else the middle.
    QPoint at = picture.center();
    for (int tries = 0; tries < 12; ++tries) {
        const QPoint spot(picture.left() + chance(picture.width()), picture.top() + chance(picture.height()));
        if (m_x.topAt(spot) == top) {
            at = spot;
            break;
        }
    }
    return clickWhereSeen(QStringLiteral("camera %1's picture").arg(camera), at, id);
}

QString WalkDriver::drawStroke(const WalkState &state)
{
    const WalkScreenRead read = WalkScreenRead::take(m_x, {m_cast.drawletPid()});
    const quint32 layer = m_cast.layer(read);
    const bool board = state.pen == WalkState::Whiteboard;
    // Over a camera's picture where one is seen, else anywhere on the layer; clear of DrawletApp's toolbar
    // and pop-ups, which lie over the layer.
    QRect area = read.screen.adjusted(40, 40, -40, -40);
    const QList<int> cameras = state.shownCameras();
    if (!board && !cameras.isEmpty())
        area = onScreen(m_cast.cameraWindow(cameras.at(chance(cameras.size())))->previewWindow())
                       .adjusted(20, 20, -20, -20);
    QRegion clear(area);
    for (const WalkScreenRead::Window &window : read.windows) {
        if (window.pid == m_cast.drawletPid() && window.id != layer && window.shown())
            clear -= window.rect.adjusted(-24, -24, 24, 24);
    }
    const QColor colour(0xFE, 0, 0);
    WalkStroke stroke;
    stroke.colour = colour;
    stroke.onWhiteboard = board;
    for (int tries = 0; tries < 40 && stroke.points.isEmpty(); ++tries) {
        const QPoint start(area.left() + chance(area.width()), area.top() + chance(area.height()));
        const QPoint step(30 + chance(30), chance(41) - 20);
        QList<QPoint> points;
        for (int i = 0; i < 4; ++i)
            points.append(start + i * step);
        WalkStroke candidate = stroke;
        candidate.points = points;
        // Where the screen shows the stroke's colour already, its being seen would tell nothing.
        const QImage shown = ScreenJudge::screen(read.screen);
        const bool fits = std::all_of(points.cbegin(), points.cend(), [&](const QPoint &point) {
            return clear.contains(point);
        });
        const QList<QPoint> samples = candidate.samples();
        const bool telling = std::none_of(samples.cbegin(), samples.cend(), [&](const QPoint &point) {
            return near(shown.pixel(point), colour);
        });
        if (fits && telling)
            stroke.points = points;
    }
    if (stroke.points.isEmpty())
        return QStringLiteral("no room for a stroke clear of DrawletApp's toolbar");
    if (!QTest::qWaitFor([&] { return m_x.topAt(stroke.points.first()) == m_x.topOf(layer); }, SeenMs))
        return QStringLiteral("the pen's layer is not where the stroke begins: %1 lies there")
                .arg(coveringName(m_x.topAt(stroke.points.first())));
    m_clicked.insert(layer);
    if (!m_user.drag(stroke.points.first(), stroke.points.mid(1)))
        return QStringLiteral("xdotool did not drag");
    m_strokes.append(stroke);
    return QString();
}

QString WalkDriver::take(const QString &action, const WalkState &before, const WalkState &after)
{
    Q_UNUSED(after)
    m_clicked.clear();
    m_dragged.clear();
    Lumidesk &bar = m_cast.bar();
    const quint32 barId = XManagerView::windowOf(&bar);
    const bool vertical = ToolbarStyle::isVertical(bar.dockEdge());
    if (action == QLatin1String("bar: layouts"))
        return clickWidget(QStringLiteral("the bar's layout button"),
                           vertical ? bar.selectLayoutBtnVer : bar.selectLayoutBtn, barId);
    if (action == QLatin1String("bar: pen"))
        return clickWidget(QStringLiteral("the bar's pen"), vertical ? bar.drawletBtnVer : bar.drawletBtn, barId);
    if (action.startsWith(QLatin1String("chooser: "))) {
        Ui::PipWidget *form = bar.layoutChooser()->form();
        const QString layout = action.mid(9);
        const QToolButton *button = layout == QLatin1String("no camera")
                                            ? form->noCameraBtn
                                            : (layout == QLatin1String("one camera")
                                                       ? form->singleCameraBtn
                                                       : (layout == QLatin1String("two cameras") ? form->dualCameraBtn
                                                                                                 : form->pipCameraBtn));
        return clickWidget(QStringLiteral("the chooser's ") + layout, button,
                           XManagerView::windowOf(bar.layoutChooser()));
    }
    if (action == QLatin1String("annotation: close"))
        return clickAnnotationClose();
    if (action == QLatin1String("annotation: mouse mode"))
        return clickAnnotationButton(QStringLiteral("mouse mode"), 0, before);
    if (action == QLatin1String("annotation: whiteboard"))
        return clickAnnotationButton(QStringLiteral("whiteboard"), 1, before);
    if (action == QLatin1String("annotation: pen"))
        return clickAnnotationButton(QStringLiteral("pen"), before.pen == WalkState::Whiteboard ? 7 : 6, before);
    if (action == QLatin1String("stroke"))
        return drawStroke(before);
    if (action.startsWith(QLatin1String("camera ")) && action.endsWith(QLatin1String(": picture")))
        return clickCameraPicture(action.mid(7, 1).toInt());
    return QStringLiteral("the walker cannot take \"%1\"").arg(action);
}
