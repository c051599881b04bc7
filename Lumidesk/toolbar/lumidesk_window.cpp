// The bar itself: docking to an edge with its look, the narrow form, dragging, the saved place, the
// shape without a compositor and the pen hand-over to DrawletApp.

#include "toolbar/lumidesk.h"

#include "camerawindow/cameramainwidget.h"
#include "camerawindow/seethroughmask.h"
#include "common/abstractcapturescreenaction.h"
#include "common/lumidesklog.h"
#include "common/settingspath.h"
#include "desktop/windowsystem.h"
#include "toolbar/link/localserver.h"
#include "toolbar/pipwidget.h"
#include "toolbar/toolbarstyle.h"

#include "plateshape.h"

#include <QCoreApplication>
#include <QCursor>
#include <QHoverEvent>
#include <QMouseEvent>
#include <QSettings>
#include <QTimer>
#include <QWindow>

#include <algorithm>

namespace {

const Journix::LogLevel StateLevel = Journix::LogLevel(4);

// A style sheet set again restyles the widget and all it holds even when it is the same text, and the
// bar holds every button.
void restyle(QWidget *widget, const QString &styleSheet)
{
    if (widget->styleSheet() != styleSheet)
        widget->setStyleSheet(styleSheet);
}

} // namespace

bool Lumidesk::checkGuidSetting()
{
    const QSettings settings(_GUID_SETTING_INI, QSettings::IniFormat);
    return settings.value(QStringLiteral("Guid/Enabled"), 1).toInt() >= 1;
}

// ---- Place ----

void Lumidesk::saveLastPoint(int x, int y)
{
    QSettings settings(_GUID_SETTING_INI, QSettings::IniFormat);
    settings.setValue(QStringLiteral("POSITION/X"), x);
    settings.setValue(QStringLiteral("POSITION/Y"), y);
}

void Lumidesk::loadLastPoint()
{
    const QRect screen = primaryGeometry();
    const QRect available = primaryAvailableGeometry();
    const int defaultX = centredOn(screen, geometry()).x();
    const int defaultY = available.bottom() - (height() - 1);

    const QSettings settings(_GUID_SETTING_INI, QSettings::IniFormat);
    const int x = settings.value(QStringLiteral("POSITION/X"), defaultX).toInt();
    const int y = settings.value(QStringLiteral("POSITION/Y"), defaultY).toInt();
    move(x, y);
    m_dockEdge = m_dockHelper->checkDockWidgetPosition(QPoint(x, y));
    adjustPosition(m_dockEdge);
}

void Lumidesk::showLumidesk()
{
    show();
    QRect r = geometry();
    r.moveBottom(primaryAvailableGeometry().bottom());
    const QRect screen = primaryGeometry();
    r.moveLeft(centredOn(screen, r).x());
    setGeometry(r);
}

void Lumidesk::showLumidesk(int x, int y)
{
    move(x, y);
    // The edge is recorded too: the narrow button lays the bar out for it.
    m_dockEdge = m_dockHelper->checkDockWidgetPosition(QPoint(x, y));
    // The user closed the annotation toolbar: the bar coming back answers that click. Docked, it is
    // shown again (once the manager let go of it).
    platform::WindowSystem::answerUserActionNow();
    adjustPosition(m_dockEdge);
}

// ---- Docking ----

QRect Lumidesk::dockedGeometry(QRect r, const QRect &available, platform::ScreenEdge edge)
{
    using platform::ScreenEdge;
    const QRect &a = available;
    switch (edge) {
    case ScreenEdge::Top:
    case ScreenEdge::Bottom:
        r.setSize(QSize(BarLength, BarThickness));
        if (edge == ScreenEdge::Top)
            r.moveTop(a.top());
        else
            r.moveBottom(a.bottom());
        if (r.right() + 1 > a.width())
            r.moveLeft(a.right() - r.width());
        break;
    case ScreenEdge::Left:
        r.setSize(QSize(BarThickness, BarLength));
        r.moveLeft(a.left());
        if (r.top() < 0)
            r.moveTo(0, 0);
        if (r.bottom() + 1 > a.height()) {
            r.moveLeft(0);
            r.moveBottom(a.bottom());
        }
        break;
    case ScreenEdge::Right:
        r.setSize(QSize(BarThickness, BarLength));
        r.moveRight(a.right());
        if (r.top() < 0)
            r.moveTo(a.right() - r.width(), 0);
        if (r.bottom() + 1 > a.height()) {
            r.moveLeft(a.right() - r.width());
            r.moveBottom(a.bottom());
        }
        break;
    }
    return r;
}

void Lumidesk::adjustPosition(platform::ScreenEdge edge)
{
    const QRect r = dockedGeometry(geometry(), primaryAvailableGeometry(), edge);
    const bool vertical = ToolbarStyle::isVertical(edge);
    if (vertical)
        setFixedSize(BarThickness, BarLength);
    else
        setFixedSize(BarLength, BarThickness);
    placeButtons(edge);
    applyEdgeLook(edge);
    verticleWidget->setVisible(vertical);
    horizontalWidget->setVisible(!vertical);
    setGeometry(r);
    m_docked = r;
    // The camera windows move out of the way before the bar is shown there: shown where a window kept
    // on top lies, the bar would be taken for covered by it (mutter, metacity).
    keepCameraWindowsClear();
    reshow();
}

void Lumidesk::placeButtons(platform::ScreenEdge edge)
{
    for (const ToolbarStyle::ButtonPlace &place : ToolbarStyle::buttonPlaces(edge)) {
        if (QWidget *button = findChild<QWidget *>(QLatin1String(place.objectName)))
            button->move(place.position);
    }
}

void Lumidesk::applyEdgeLook(platform::ScreenEdge edge)
{
    // The bar's image, the narrow button's images and the close button's place follow the form: a
    // toolbar docked while narrow keeps its narrow bar and close button.
    const ToolbarStyle::Look look = ToolbarStyle::look(edge, m_narrow);
    const bool vertical = ToolbarStyle::isVertical(edge);
    QWidget *bar = vertical ? verticleWidget : horizontalWidget;
    QToolButton *narrowButton = vertical ? narrowBtnVer : narrowBtn;
    restyle(bar, ToolbarStyle::barStyle(bar->objectName(), look.barImage));
    restyle(narrowButton, ToolbarStyle::buttonStyle(look.narrowImage));
    if (m_narrow) {
        if (QWidget *close = findChild<QWidget *>(QLatin1String(look.close.objectName)))
            close->move(look.close.position);
    }
}

void Lumidesk::doNarrow()
{
    m_narrow = !m_narrow;
    updateNarrowTip();
    for (QWidget *widget : {static_cast<QWidget *>(moveBtn), static_cast<QWidget *>(moveBtnVer), functionGroup,
                            functionGroupVer})
        widget->setVisible(!m_narrow);
    horizontalWidget->setFixedSize(m_narrow ? NarrowLength : BarLength, BarThickness);
    verticleWidget->setFixedSize(BarThickness, m_narrow ? NarrowLength : BarLength);

    const ToolbarStyle::Look look = ToolbarStyle::look(m_dockEdge, m_narrow);
    applyEdgeLook(m_dockEdge);
    if (QWidget *close = findChild<QWidget *>(QLatin1String(look.close.objectName)))
        close->move(look.close.position);
    reshow();
}

void Lumidesk::updateNarrowTip()
{
    // The tool-tip follows the form: what a click does.
    const QString tip = m_narrow ? tr("enlarge") : tr("narrow");
    narrowBtn->setToolTip(tip);
    narrowBtnVer->setToolTip(tip);
}

void Lumidesk::reshow()
{
    // Hiding and showing again makes the native window take the new size and place at once; the show
    // event takes the new shape. Each waits for the manager to catch up with the last. A manager that
    // lets go of the bar before it took the bar's new size and place tells the bar of the ones it gave
    // it last (openbox, icewm), which the bar would show in: it shows where it was docked.
    const quint64 ticket = ++m_showingTicket;
    platform::WindowSystem::whenSettled(windowHandle(), this, [this, ticket] {
        if (ticket != m_showingTicket)
            return;
        hide();
        platform::WindowSystem::whenSettled(windowHandle(), this, [this, ticket] {
            if (ticket != m_showingTicket)
                return;
            if (!m_docked.isNull())
                setGeometry(m_docked);
            show();
        });
    });
}

void Lumidesk::showEvent(QShowEvent *e)
{
    QMainWindow::showEvent(e);
    // Before the manager takes it in (BarFlags).
    platform::WindowSystem::neverTakesFocus(windowHandle());
    // Shown anew where a camera window kept above may lie, or after the annotation toolbar handed the
    // screen back, the bar is the user's doing: a manager would mark it as asking for attention (mutter).
    platform::WindowSystem::needsNoAttentionOnceShown(windowHandle());
    updateShape();
    // Shown again (docking, the narrow form) the bar is mapped anew.
    m_stacking->check();
    if (m_chooserWithToolbar) {
        m_chooserWithToolbar = false;
        // Once the toolbar's own showing (and docking) is through.
        QTimer::singleShot(0, this, &Lumidesk::showSelectLayout);
    }
}

void Lumidesk::updateShape()
{
    // Without a compositor the clear parts of the translucent window come out black: the window then
    // takes the shape of what it paints (its bar's rounded plate, without its faint rim), so the desktop
    // shows around the plate. With one, the window shows its plate's rim blended, and is cut only to
    // the bar it shows: narrow, the bar keeps the window's size, and the rest of the window, where the
    // user sees what lies below, must neither take the clicks meant for that nor cast a shadow.
    if (SeeThroughMask::compositing()) {
        const QWidget *bar = verticleWidget->isVisibleTo(this) ? verticleWidget : horizontalWidget;
        const QRect shown(bar->mapTo(this, QPoint(0, 0)), bar->size());
        const QRegion cut = shown.contains(rect()) ? QRegion() : QRegion(shown);
        if (mask() != cut)
            setMask(cut);
        return;
    }
    SeeThroughMask::apply(this, PlateShape::plateOf(this, PlateShape::Painted));
}

// ---- Stacking ----

void Lumidesk::keepAboveCameraWindows(QWidget *popup)
{
    m_popups.append(popup);
    popup->installEventFilter(this);
}

bool Lumidesk::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::Show) {
        // A pop-up made without a parent still belongs to the bar: a window manager keeps a window
        // above the one it is transient for, and lists it with it.
        auto *popup = qobject_cast<QWidget *>(watched);
        if (popup && !popup->parentWidget() && popup->windowHandle() && windowHandle())
            popup->windowHandle()->setTransientParent(windowHandle());
        // It comes up over the camera windows, which stay above other windows: a manager would take it
        // for covered by them and ask for attention for it (metacity, mutter).
        if (popup)
            platform::WindowSystem::needsNoAttentionOnceShown(popup->windowHandle());
        m_stacking->check();
    }
    return QMainWindow::eventFilter(watched, event);
}

CameraMainWidget *Lumidesk::smallCameraWindow() const
{
    // A minimised camera window has no place in the order.
    const auto shown = [](const CameraMainWidget *window) {
        return window && window->isVisible() && !window->isMinimized();
    };
    if (m_layoutMode != PipWidget::PipCamera || !shown(m_firstCamera) || !shown(m_secondCamera))
        return nullptr;
    // By the place the layout gave it: the small window maximised stays the small picture, in front, where
    // the user who maximised it sees it and its dialogs (which the manager keeps with it) whole; the large
    // one, smaller now, would otherwise be put over it.
    const auto area = [](const CameraMainWidget *window) {
        const QSize placed = window->isMaximizedState() ? window->restoreRect().size() : window->size();
        return qint64(placed.width()) * placed.height();
    };
    if (area(m_firstCamera) == area(m_secondCamera))
        return nullptr;
    return area(m_firstCamera) < area(m_secondCamera) ? m_firstCamera : m_secondCamera;
}

StackingPolicy::Tiers Lumidesk::stackingTiers() const
{
    using Window = StackingPolicy::Window;
    StackingPolicy::Tiers tiers;
    QList<Window> cameras;
    // A minimised camera window has no place in the order: a manager asked to restack or raise the icon
    // it keeps takes that for a wish for attention (mutter).
    for (CameraMainWidget *camera : {m_firstCamera, m_secondCamera}) {
        if (camera && camera->isVisible() && !camera->isMinimized())
            cameras.append(camera);
    }
    // Picture in picture keeps the small picture in front of the large one; two cameras side by side
    // are in the order the user clicked them, a maximised one in front of the other.
    if (CameraMainWidget *small = smallCameraWindow()) {
        if (cameras.at(0).widget == small)
            std::swap(cameras[0], cameras[1]);
        tiers << QList<Window>{cameras.at(0)} << QList<Window>{cameras.at(1)};
    } else {
        tiers << cameras;
    }
    // While the pen is in use a camera window's dialogs lie over the camera windows, as their manager
    // keeps them over their own, and under the pen's layer, which shows the drawings over them too and
    // lets the user's clicks reach them in mouse mode. In the cameras' top tier they lie in any order with
    // those of its own (some managers keep a window right under its modal dialog). Without the pen their
    // order among the program's windows is the manager's; menus and tips are the toolkit's always.
    const qint64 pen = m_localServer ? m_localServer->screenHolder() : 0;
    for (const Window &camera : qAsConst(cameras)) {
        for (QWidget *dialog : static_cast<CameraMainWidget *>(camera.widget)->openDialogs()) {
            if (pen && dialog->windowType() != Qt::Popup && dialog->windowType() != Qt::ToolTip)
                tiers.last().append(dialog);
        }
    }
    // While the pen is in use, DrawletApp's windows lie over the camera windows: its annotation layer
    // (the window over the whole screen), which shows the drawings, and above it its toolbar, pop-ups and
    // the record panel, in the order DrawletApp keeps among them. Asked of the window system only then.
    QList<Window> layer;
    QList<Window> overLayer;
    for (const platform::WindowSystem::ProcessWindow &window : platform::WindowSystem::windowsOfProcess(pen))
        (window.size == primaryGeometry().size() ? layer : overLayer).append(Window::foreign(window.id));
    for (const QList<Window> &tier : {layer, overLayer}) {
        if (!tier.isEmpty())
            tiers << tier;
    }
    tiers << QList<Window>{const_cast<Lumidesk *>(this)};
    // The bar's pop-ups and notices above all, where the user can answer them.
    QList<Window> popups;
    for (const QPointer<QWidget> &popup : m_popups) {
        if (popup && popup->isVisible())
            popups.append(popup.data());
    }
    tiers << popups;
    return tiers;
}

// ---- Dragging ----

void Lumidesk::doMousePress(QMouseEvent *e)
{
    // The grabbed point stays under the mouse whichever bar's handle was pressed.
    if (const QWidget *handle = qobject_cast<const QWidget *>(sender()))
        m_dragHandleOffset = handle->mapTo(this, QPoint(0, 0));
    _mousePressEvent(e);
}

void Lumidesk::doMouseRelease(QMouseEvent *e)
{
    _mouseReleaseEvent(e);
}

void Lumidesk::_mousePressEvent(QMouseEvent *e)
{
    if (e->button() != Qt::LeftButton)
        return;
    m_dragging = true;
    m_dragStart = e->localPos().toPoint();
}

void Lumidesk::mouseMoveEvent(QMouseEvent *e)
{
    if (!m_dragging)
        return;
    const QPoint local = e->localPos().toPoint();
    move(mapToParent(local - m_dragHandleOffset - m_dragStart));
}

void Lumidesk::_mouseReleaseEvent(QMouseEvent *e)
{
    if (e->button() != Qt::LeftButton)
        return;
    m_dragging = false;
    m_dragStart = QPoint();
    m_dockEdge = m_dockHelper->checkDockWidgetPosition(e->globalPos());
    adjustPosition(m_dockEdge);
}

// ---- Pen ----

void Lumidesk::showDrawlet()
{
    // Without the panel nobody would show the toolbar again: it stays, and DrawletApp is started
    // (again), so the next press can hand over.
    if (!m_localServer->isPanelConnected()) {
        _LumideskLog::log(StateLevel, QStringLiteral("Pen pressed with no panel connected: toolbar stays."));
        startDrawlet();
        return;
    }
    const QPoint handedOverAt = pos();
    forgetMouseOver();
    // The bar goes from under the pointer, which it leaves over whatever lies below: a camera window's
    // controls would come then, and stay in DrawletApp's still of the screen over the picture.
    for (CameraMainWidget *camera : {m_firstCamera, m_secondCamera}) {
        if (camera && camera->isVisible())
            camera->awaitPointerMove();
    }
    // The bar only goes, where it stands, which is where DrawletApp's toolbar comes: moved off the
    // screen first, it would be pulled back into a corner of it by a manager that keeps windows on the
    // screen, and faded out there by a compositing one. It never has the keyboard focus (BarFlags),
    // so no manager hands a focus on as it goes, raising the window it gives it to over one that must
    // stay above it. A showing still waiting is given up.
    ++m_showingTicket;
    hide();
    // Told once the manager has let go of the bar (until then it keeps the bar on the screen in its
    // frame) and the windows are in their order: without a compositor DrawletApp draws over a still of
    // the screen, taken as it is told, which must show the windows as they lie and drew themselves
    // last, without the bar.
    platform::WindowSystem::whenSettled(windowHandle(), this, [this, handedOverAt] {
        m_stacking->whenAtRest(this, [this, handedOverAt] {
            platform::WindowSystem::syncWithServer();
            m_localServer->hideLumidesk(handedOverAt.x(), handedOverAt.y());
        });
    });
}

void Lumidesk::forgetMouseOver()
{
    // Hidden while the mouse is over it, the bar hears no leaving: the pen button would come back
    // drawn as under the mouse, wherever the mouse is then.
    for (QWidget *widget : findChildren<QWidget *>()) {
        if (!widget->underMouse())
            continue;
        widget->setAttribute(Qt::WA_UnderMouse, false);
        QHoverEvent hoverLeave(QEvent::HoverLeave, QPointF(-1, -1), widget->mapFromGlobal(QCursor::pos()));
        QCoreApplication::sendEvent(widget, &hoverLeave);
        QEvent leave(QEvent::Leave);
        QCoreApplication::sendEvent(widget, &leave);
        widget->update();
    }
}
