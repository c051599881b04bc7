#include "skindockwidget.h"

#include "baredock.h"
#include "dockscreen.h"
#include "nativewindow.h"
#include "skinmask.h"
#include "styletoolbarhelper.h"
#include "uiglobalconstconfig.h"
#include "windowrelease.h"

#include <QAction>
#include <QCursor>
#include <QImage>
#include <QMouseEvent>
#include <QPainter>
#include <QToolButton>
#include <QTransform>

#include <algorithm>

namespace drawlet {
namespace ui {

using platform::ScreenEdge;
using platform::isVertical;

SkinDockWidget::SkinDockWidget(const QString &skinName, QWidget *parent, bool movable,
                               QToolButton *owner)
    : QDockWidget(parent)
    , m_ownerButton(owner)
    , m_skinName(skinName)
    , m_movable(movable)
{
    hide();
    setAttribute(Qt::WA_TranslucentBackground);
    makeBareDock(this);
    setAllowedAreas(Qt::NoDockWidgetArea);
    setFloating(true);
    if (!m_skinName.isEmpty()) {
        m_background = QPixmap(m_skinName);
        resize(m_background.size());
        setFixedSize(m_background.size());
        setMask(skinMask(m_background));
    }
    // A pop-up takes no focus: the overlay keeps the keyboard for the text being typed, and a manager
    // that gives a new window the focus only beside a focused owner (icewm) would otherwise take it for
    // one it kept from the focus and list it as asking for attention.
    Qt::WindowFlags flags = Qt::Tool | Qt::FramelessWindowHint;
    if (!m_movable)
        flags |= Qt::WindowDoesNotAcceptFocus;
    setWindowFlags(flags);
    detectWinOSTaskbar();
    m_recordedDockRect = m_dockRect;
    m_recordedStatusBarRect = m_statusBarRect;
}

SkinDockWidget::SkinDockWidget(const QString &skinName, QToolButton *owner, QWidget *parent)
    : SkinDockWidget(skinName, parent, false, owner)
{
}

SkinDockWidget::~SkinDockWidget() = default;

QRect SkinDockWidget::detectWinOSTaskbar()
{
    // The screen is read afresh each time, so a change of resolution is followed like a change of
    // the panels.
    m_screenRect = DockScreen::geometry();
    m_leftLimit = int(float(m_screenRect.width()) * 0.2f);
    m_rightLimit = int(float(m_screenRect.width()) * 0.8f);
    m_verticalMiddle = int(float(m_screenRect.height()) * 0.5f);

    const QRect screen = m_screenRect;
    const QMargins insets = DockScreen::insets();
    m_statusBarRect = QRect(screen.x(), screen.y(), screen.width(), insets.top());
    const int bottom = insets.bottom();
    const int left = insets.left();
    const int right = insets.right();
    // The side codes are the frame's: 0 for a panel at the bottom.
    if (bottom > 0) {
        m_dockSide = 0;
        m_dockRect
            = QRect(screen.x(), screen.y() + screen.height() - bottom, screen.width(), bottom);
    } else if (left > 0) {
        m_dockSide = int(ScreenEdge::Left);
        m_dockRect = QRect(screen.x(), screen.y(), left, screen.height());
    } else if (right > 0) {
        m_dockSide = int(ScreenEdge::Right);
        m_dockRect = QRect(screen.x() + screen.width() - right, screen.y(), right, screen.height());
    } else {
        // No side panel: nothing to keep clear of.
        m_dockSide = 0;
        m_dockRect = QRect();
    }
    return m_dockRect;
}

QPoint SkinDockWidget::moveButtonPositionFor(ScreenEdge edge) const
{
    switch (edge) {
    case ScreenEdge::Top:
        return QPoint(41, 3);
    case ScreenEdge::Bottom:
        return QPoint(41, 17);
    case ScreenEdge::Left:
        return QPoint(3, 45);
    case ScreenEdge::Right:
        return QPoint(17, 45);
    default:
        return m_moveButtonPosition;
    }
}

void SkinDockWidget::drawMoveButton(QPainter *painter)
{
    if (!painter || !m_movable || m_moveButtonName.isEmpty())
        return;
    m_moveButtonPosition = moveButtonPositionFor(m_location);
    painter->drawPixmap(m_moveButtonPosition, m_moveButtonImage);
}

void SkinDockWidget::setMoveButton(QString name)
{
    m_moveButtonName = name;
    m_moveButtonImage = QPixmap(name + QStringLiteral("_normal.png"));
}

void SkinDockWidget::setRedrawWindowPoint(bool redraw, QPoint point)
{
    m_attachPending = redraw;
    m_useStoredPoint = redraw;
    m_storedPoint = point;
}

ScreenEdge SkinDockWidget::checkDockWidgetPosition(QPoint point)
{
    const int x = point.x() - m_screenRect.x();
    const int y = point.y() - m_screenRect.y();
    if (x < m_leftLimit)
        m_location = ScreenEdge::Left;
    else if (x > m_rightLimit)
        m_location = ScreenEdge::Right;
    else
        m_location = y <= m_verticalMiddle ? ScreenEdge::Top : ScreenEdge::Bottom;
    return m_location;
}

QRect SkinDockWidget::reach() const
{
    const QRect available = DockScreen::availableGeometry();
    return available.isValid() ? available.intersected(m_screenRect) : m_screenRect;
}

int SkinDockWidget::alongEdgeCoordinate(const QSize &size) const
{
    const QRect screen = m_screenRect;
    // Both ends short of a panel of the desktop there (icewm's taskbar at the bottom), which would cover
    // the first or last buttons.
    const QRect reach = this->reach();
    const QPoint cursor = QCursor::pos();
    if (!isVertical(m_location)) {
        int c = m_useStoredPoint ? m_storedPoint.x() : cursor.x() - m_dragOffset.x();
        if (m_keepPosition)
            c = x();
        if (c + size.width() > reach.x() + reach.width())
            c = reach.x() + reach.width() - size.width();
        return std::max(c, reach.x());
    }
    int c = m_useStoredPoint ? m_storedPoint.y() : cursor.y() - m_dragOffset.y();
    if (m_keepPosition)
        c = y();
    // A frame that would reach past the bottom, or is dropped with the pointer above its handle,
    // goes to the top of the edge.
    int along = reach.y();
    if (c + size.height() <= reach.y() + reach.height()
        && cursor.y() - screen.y() >= m_moveButtonPosition.y())
        along = c;
    return std::max(along, reach.y());
}

void SkinDockWidget::moveWindowToAttach()
{
    placeWindowToAttach(size());
}

void SkinDockWidget::placeWindowToAttach(const QSize &size)
{
    if (!m_attachPending) {
        if (size != this->size())
            setWindowSize(this, size.width(), size.height(), !isVertical(m_location));
        return;
    }
    int along = alongEdgeCoordinate(size);
    m_useStoredPoint = false;
    // The panels moved under a docked frame: it stays where it is along its edge.
    if (m_dockRect != m_recordedDockRect || m_statusBarRect != m_recordedStatusBarRect)
        along = isVertical(m_location) ? y() : x();

    // At the edge of the part of the screen the desktop's panels leave free, on the whiteboard too: a
    // manager keeps its panels over every window but a full-screen one it holds above them, and that
    // only while it has the focus (icewm), so a toolbar over a panel's place is covered there at times.
    const QRect reach = this->reach();
    QPoint place = pos();
    switch (m_location) {
    case ScreenEdge::Top:
        place = QPoint(along, reach.y());
        break;
    case ScreenEdge::Bottom:
        place = QPoint(along, reach.y() + reach.height() - size.height());
        break;
    case ScreenEdge::Left:
        place = QPoint(reach.x(), along);
        break;
    case ScreenEdge::Right:
        place = QPoint(reach.x() + reach.width() - size.width(), along);
        break;
    default:
        break;
    }
    setGeometry(QRect(place, size));
}

QPixmap SkinDockWidget::rotateImage(QString path, int degrees)
{
    const QImage image(path);
    if (image.isNull())
        return QPixmap();
    return QPixmap::fromImage(
        image.transformed(QTransform().rotate(degrees), Qt::FastTransformation));
}

void SkinDockWidget::rotateImageResizeWindow(int degrees)
{
    if (m_background.isNull())
        return;
    m_background = rotateImage(m_skinName, degrees);
    setBaseSize(m_background.size());
    setFixedSize(m_background.size());
    resize(m_background.size());
    setMask(skinMask(m_background));
}

void SkinDockWidget::changeButtonSkin(QString iconPath)
{
    if (m_ownerButton)
        m_ownerButton->setStyleSheet(StyleToolbarHelper::getStyleSheetString(
            UIGlobalConstConfig::RESOURCE_BUTTON_PATH + iconPath));
}

void SkinDockWidget::setHideByToolbuttonObjectName(const QString &objectName)
{
    if (!m_ownerButton)
        return;
    const QAction *action = m_ownerButton->defaultAction();
    const QString ownName = action ? action->objectName() : m_ownerButton->objectName();
    if (objectName != ownName)
        WindowRelease::hideWindow(this);
}

void SkinDockWidget::changeLocationSlot(ScreenEdge edge)
{
    m_location = edge;
}

void SkinDockWidget::paintEvent(QPaintEvent *event)
{
    QDockWidget::paintEvent(event);
    QPainter painter(this);
    if (!m_background.isNull())
        painter.drawPixmap(0, 0, m_background);
    drawMoveButton(&painter);
}

bool SkinDockWidget::isOnMoveButton(const QPoint &point) const
{
    const int x = point.x();
    const int y = point.y();
    switch (m_location) {
    case ScreenEdge::Top:
        return x >= 50 && x <= 60 && y >= 10 && y <= 37;
    case ScreenEdge::Bottom:
        return x >= 50 && x <= 60 && y >= 20 && y <= 52;
    case ScreenEdge::Left:
        return x >= 10 && x <= 37 && y >= 50 && y <= 70;
    case ScreenEdge::Right:
        return x >= 20 && x <= 52 && y >= 50 && y <= 70;
    default:
        return false;
    }
}

void SkinDockWidget::mousePressEvent(QMouseEvent *event)
{
    QDockWidget::mousePressEvent(event);
    if (m_moveButtonName.isEmpty())
        return;
    const QPoint point = event->localPos().toPoint();
    if (!isOnMoveButton(point)) {
        m_attachPending = false;
        return;
    }
    const QString pressed = m_moveButtonName + QStringLiteral("_pressed.png");
    m_moveButtonImage = isVertical(m_location) ? rotateImage(pressed, -90) : QPixmap(pressed);
    update();
    m_dragOffset = point;
    m_attachPending = true;
    event->accept();
}

void SkinDockWidget::mouseMoveEvent(QMouseEvent *event)
{
    QDockWidget::mouseMoveEvent(event);
    if (!m_movable || !m_attachPending || !(event->buttons() & Qt::LeftButton) || m_resizing)
        return;
    move(event->globalPos() - m_dragOffset);
    windowUpdate(this);
    emit updateMouseMove();
    event->accept();
}

void SkinDockWidget::placeBesideOwner()
{
    const QPoint owner = m_ownerButton->mapToGlobal(QPoint(0, 0));
    const int w = width();
    const int h = height();
    QPoint place;
    switch (m_location) {
    case ScreenEdge::Top:
        place = QPoint(owner.x(), owner.y() + h - 4);
        break;
    case ScreenEdge::Bottom:
        place = QPoint(owner.x(), owner.y() - h - 8);
        break;
    case ScreenEdge::Left:
        place = QPoint(owner.x() + h - 5, owner.y());
        break;
    case ScreenEdge::Right:
        place = QPoint(owner.x() - w - 9, owner.y());
        break;
    default:
        return;
    }
    // Along the toolbar it goes no further than the part of the screen the desktop's panels leave free,
    // where a panel would cover it (a button near the bottom of a toolbar at a side, over icewm's taskbar).
    const QRect reach = this->reach();
    place.setX(std::max(reach.x(), std::min(place.x(), reach.x() + reach.width() - w)));
    place.setY(std::max(reach.y(), std::min(place.y(), reach.y() + reach.height() - h)));
    move(place);
}

void SkinDockWidget::showEvent(QShowEvent *event)
{
    if (!m_movable && m_ownerButton)
        placeBesideOwner();
    QDockWidget::showEvent(event);
}

} // namespace ui
} // namespace drawlet
