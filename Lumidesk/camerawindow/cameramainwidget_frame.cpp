/*
 * Lays out and moves the frameless camera window: a frame holding the picture widgets under bars,
 * control columns, a notice box and eight thin resize edges, all placed by relayout from the
 * window's size. Pointer enter, hover and leave events show or hide the controls, and mouse press,
 * move and release drag the window by its grab point. A resize runs startResizer, then
 * resizeWindow for each move, then endResizer. During it the window grows by ResizeMargin on every
 * side so the picture stays where it was. Maximising is done by hand to availableGeometry, with
 * normalGeometry kept for the way back. Every layout also refreshes the see-through mask.
 */
#include "cameramainwidget.h"

#include "keystonewidget.h"
#include "seethroughmask.h"

#include "camera/generalcamera.h"
#include "capture/qorvcapturesession.h"
#include "common/cameralayoutgeometry.h"
#include "common/nativewindowhelpers.h"
#include "desktop/windowsystem.h"

#include <QAbstractItemView>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QPainterPath>
#include <QScreen>
#include <QTimer>
#include <QWindow>
#include <QWindowStateChangeEvent>

// The provider replaces the primary screen's available area wherever availableGeometry is read, so
// it also decides the maximised size and the top limit during a resize. An empty function restores
// the default.
void CameraMainWidget::setAvailableGeometryProvider(std::function<QRect()> provider)
{
    availableGeometryFor = std::move(provider);
}

// Precedence: the provider first, then the primary screen's available area, then a fixed rectangle
// when there is no primary screen.
QRect CameraMainWidget::availableGeometry() const
{
    if (availableGeometryFor)
        return availableGeometryFor();
    QScreen *screen = QGuiApplication::primaryScreen();
    return screen ? screen->availableGeometry() : QRect(0, 0, 1920, 1080);
}

// Example: a 640x480 window that is not resizing gives QRect(3, 30, 636, 448). While resizing, the
// window has grown by m on each side, so the rectangle shifts by m and shrinks by 2m and stays
// 636x448 at the same place on the screen.
QRect CameraMainWidget::pictureRect() const
{
    const int m = resizing ? ResizeMargin : 0;
    return QRect(3 + m, 30 + m, width() - (2 * m + 4), height() - (2 * m + 32));
}

// lower() itself sends ZOrderChange, which comes back through eventFilter, so the early return
// when the order is already right ends that loop. The keystone widget is lowered first, then the
// picture below it, leaving the picture at index 0 and the keystone widget at 1.
void CameraMainWidget::keepPictureUnderControls()
{
    const QObjectList &siblings = frameCamera->children();
    if (siblings.indexOf(visionWidget) == 0 && siblings.indexOf(keyStoneWidget) == 1)
        return;
    // Lowest of the frame's children: everything drawn over the picture lies above it.
    keyStoneWidget->lower();
    visionWidget->lower();
}

bool CameraMainWidget::eventFilter(QObject *watched, QEvent *e)
{
    // Only the two picture widgets' stacking changes are watched, and the event always goes on to
    // the base filter, so it still reaches its target.
    if ((watched == visionWidget || watched == keyStoneWidget) && e->type() == QEvent::ZOrderChange)
        keepPictureUnderControls();
    return QWidget::eventFilter(watched, e);
}

void CameraMainWidget::raiseWithDialogs()
{
    // A window manager raises the window the user clicks, or gives back, by itself and keeps the
    // window's dialogs above it; a raise the program asks for besides reads to some managers as a wish
    // for attention. Without one the program raises the window, and then its open dialogs, which
    // nothing else would keep above it.
    if (platform::WindowSystem::managerRunning())
        return;
    // When set, raiseWithinOrder takes over all the stacking and is given this window with its
    // currently open dialogs.
    if (raiseWithinOrder) {
        raiseWithinOrder(this, openDialogs());
        return;
    }
    // The window goes up first so that each dialog raised after it ends above it.
    raise();
    for (QWidget *dialog : openDialogs())
        dialog->raise();
}

QList<QWidget *> CameraMainWidget::openDialogs() const
{
    QList<QWidget *> dialogs;
    // Only direct children that are separate, visible windows count; hidden dialogs and the
    // dialogs of dialogs are left out.
    for (QWidget *child : findChildren<QWidget *>(QString(), Qt::FindDirectChildrenOnly)) {
        if (child->isWindow() && child->isVisible())
            dialogs.append(child);
    }
    return dialogs;
}

void CameraMainWidget::relayout()
{
    const int m = resizing ? ResizeMargin : 0;
    const int frameWidth = width() - 2 * m;
    const int frameHeight = height() - 2 * m;
    frameCamera->setGeometry(m, m, frameWidth, frameHeight);
    // pictureRect is in window coordinates while the picture widgets sit inside the frame, so it
    // is shifted by the frame's offset.
    const QRect picture = pictureRect().translated(-frameCamera->pos());
    visionWidget->setGeometry(picture);
    keyStoneWidget->setGeometry(picture);
    // The frame's border is drawn over the picture's last columns and row, as it always was: the
    // picture shows inside it.
    const QRect insideBorder = frameCamera->rect().adjusted(FrameBorder, FrameBorder, -FrameBorder, -FrameBorder);
    // The mask is in the picture widget's own coordinates, hence the shift by the picture's top
    // left.
    const QRegion shown(insideBorder.intersected(picture).translated(-picture.topLeft()));
    visionWidget->setMask(shown);
    keyStoneWidget->setMask(shown);
    // While resizing, a window whose top has reached or passed the available area's top is put
    // back on it.
    if (resizing && y() <= availableGeometry().top())
        move(x(), availableGeometry().top());

    topBar->setGeometry(0, 0, frameWidth, 32);
    widgetDown->setGeometry(0, 32, frameWidth, frameHeight - 32);
    const int downWidth = widgetDown->width();
    const int downHeight = widgetDown->height();
    // The 220-high columns are centred in the space above the bottom bar, and never start above 1.
    // Example: a 480-high frame gives downHeight 448 and columnTop (448 - 46 - 220) / 2 = 91.
    const int columnTop = qMax(1, (downHeight - 46 - 220) / 2);
    verticalWidgetRight->setGeometry(downWidth - 40 - 4, columnTop, 40, 220);
    verticalWidgetLeft->setGeometry(4, columnTop, 40, 220);
    // These two are offset by widgetDown's own position, so they are placed in the space
    // widgetDown sits in rather than inside it.
    ptzWidget->setGeometry(widgetDown->x() + verticalWidgetRight->x() - 95 - 4,
                           widgetDown->y() + columnTop, 95, 95);
    cbAudio->setGeometry(widgetDown->x() + 44, widgetDown->y() + columnTop + 198, 16, 22);
    // Example: downWidth 640 puts the 352-wide bar at x 144, with its bottom 4 pixels above
    // widgetDown's bottom.
    bottomBar->setGeometry((downWidth - 352) / 2, downHeight - 46 - 4, 352, 46);
    lebalCountdown->setGeometry(0, 0, downWidth, downHeight);
    fitNotice(downWidth, downHeight);
    frameRecordTime->move(downWidth - frameRecordTime->width() - 60, 20);
    frameLiveTime->move(downWidth - frameLiveTime->width() - 60, 36);

    // Each edge is a 5-pixel band inset by 5 at both ends, so it never overlaps the 5x5 corner
    // squares.
    topResizer->setGeometry(5, 0, frameWidth - 10, 5);
    bottomResizer->setGeometry(5, frameHeight - 5, frameWidth - 10, 5);
    leftResizer->setGeometry(0, 5, 5, frameHeight - 10);
    rightResizer->setGeometry(frameWidth - 5, 5, 5, frameHeight - 10);
    leftUpResizer->setGeometry(0, 0, 5, 5);
    rightUpResizer->setGeometry(frameWidth - 5, 0, 5, 5);
    leftDownResizer->setGeometry(0, frameHeight - 5, 5, 5);
    rightDownResizer->setGeometry(frameWidth - 5, frameHeight - 5, 5, 5);
    // The edges are raised last so they lie over every other control and get the pointer along the
    // border.
    for (QWidget *edge : {static_cast<QWidget *>(topResizer), static_cast<QWidget *>(bottomResizer),
                          static_cast<QWidget *>(leftResizer), static_cast<QWidget *>(rightResizer),
                          static_cast<QWidget *>(leftUpResizer), static_cast<QWidget *>(rightUpResizer),
                          static_cast<QWidget *>(leftDownResizer), static_cast<QWidget *>(rightDownResizer)})
        edge->raise();
    // The see-through region depends on the frame's geometry, so it is recomputed after every
    // layout.
    updateSeeThrough();
}

void CameraMainWidget::fitNotice(int areaWidth, int areaHeight)
{
    // The box keeps the form's size unless its text needs more, in whatever language: then it grows
    // about the middle of the area, never past it. The text fills the box but for a margin and wraps.
    const QSize least = NoticeBoxSize;
    ensureNoticeText();
    // The label is measured only after ensureNoticeText, so the size reflects whatever that leaves
    // in it.
    const int widestWord = lbTiptx->minimumSizeHint().width();
    // The upper bound is never below the form's width, so a narrow area keeps the form's size
    // rather than making qBound's limits cross. A wider text grows the box only up to the area's
    // width.
    const int width = qBound(least.width(), widestWord + 2 * NoticeMargin, qMax(least.width(), areaWidth));
    const int textWidth = width - 2 * NoticeMargin;
    const int height = qBound(least.height(), lbTiptx->heightForWidth(textWidth) + 2 * NoticeMargin,
                              qMax(least.height(), areaHeight));
    // The box is centred. When the form is larger than the area, the offset goes negative and the
    // box overhangs both sides equally.
    lbTip->setGeometry((areaWidth - width) / 2, (areaHeight - height) / 2, width, height);
    lbTiptx->setGeometry(NoticeMargin, NoticeMargin, textWidth, height - 2 * NoticeMargin);
}

// Puts the recording buttons back in their idle order, lays the window out again, disables the
// camera-settings button and drops both the manager's and this widget's maximised state.
void CameraMainWidget::resetUi()
{
    btnRecord->show();
    btnContinue->hide();
    btnPause->hide();
    btnStop->hide();
    relayout();
    btnCameraSettting->setEnabled(false);
    // A layout places the window anew, which a window manager would not do to a maximised window.
    leaveManagerMaximized();
    maximizedState = false;
}

void CameraMainWidget::showCameraWidgetContent()
{
    // Nothing is shown while a countdown is running, so the controls never cover the number.
    if (countdownValue > 0)
        return;
    widgetDown->show();
    // With the first source entry selected, only widgetDown is shown. The controls and the audio
    // level export come only with another entry.
    if (comboBoxSource->currentIndex() != 0) {
        bottomBar->show();
        verticalWidgetLeft->show();
        verticalWidgetRight->show();
        ptzWidget->show();
        session->enableAudioVolumeLevelExport(true);
    }
    if (!timeStampTimer->isActive())
        timeStampTimer->start();
}

void CameraMainWidget::hideCameraWidgetContent()
{
    // The first hide after modePopupShown is set is swallowed and clears the flag. The controls
    // and the timestamp timer are both left running.
    if (modePopupShown) {
        modePopupShown = false;
        return;
    }
    // The controls stay up while the source combo's popup is open, so the pointer moving onto that
    // popup does not close them.
    if (!comboPopupShown && !comboBoxSource->view()->isVisible()) {
        verticalWidgetLeft->hide();
        verticalWidgetRight->hide();
        ptzWidget->hide();
        bottomBar->hide();
        session->enableAudioVolumeLevelExport(false);
    }
    if (timeStampTimer->isActive())
        timeStampTimer->stop();
}

bool CameraMainWidget::event(QEvent *e)
{
    switch (e->type()) {
    case QEvent::Enter:
        // After awaitPointerMove, an Enter alone does not count as the pointer arriving; the next
        // HoverMove does.
        if (pointerLeftHere) {
            pointerAwaited = true;
            break;
        }
        pointerCame();
        break;
    case QEvent::HoverMove:
        if (pointerAwaited)
            pointerCame();
        break;
    case QEvent::Leave:
        // Leaving clears both waiting flags, so the next Enter shows the controls at once.
        pointerLeftHere = false;
        pointerAwaited = false;
        mouseInside = false;
        hideCameraWidgetContent();
        widgetDown->setPixmap(QPixmap(QStringLiteral(":/cameraWidget/resources/cameraWidget/99.png")));
        break;
    case QEvent::WindowActivate:
        raiseWithDialogs();
        break;
    case QEvent::ZOrderChange:
        emit zorderChange();
        break;
    default:
        break;
    }
    // Every event still goes to QWidget::event; this switch only watches.
    return QWidget::event(e);
}

void CameraMainWidget::pointerCame()
{
    pointerLeftHere = false;
    pointerAwaited = false;
    widgetDown->setPixmap(QPixmap(QStringLiteral(":/cameraWidget/resources/cameraWidget/95.png")));
    mouseInside = true;
    showCameraWidgetContent();
}

// Marks the pointer as having left, so that only a real move brings the controls back. The
// controls are hidden only if they were shown.
void CameraMainWidget::awaitPointerMove()
{
    pointerLeftHere = true;
    pointerAwaited = false;
    if (!mouseInside)
        return;
    mouseInside = false;
    hideCameraWidgetContent();
    widgetDown->setPixmap(QPixmap(QStringLiteral(":/cameraWidget/resources/cameraWidget/99.png")));
    // On the screen before the still is taken.
    repaint();
}

void CameraMainWidget::doMousePress(QMouseEvent *e)
{
    _mousePressEvent(e);
}

void CameraMainWidget::doMouseMove(QMouseEvent *e)
{
    // Moves are dropped while maximised, so a maximised window cannot be dragged off its place.
    // Press and release still go through, so the dragging flag stays consistent.
    if (!maximizedState)
        _mouseMoveEvent(e);
}

void CameraMainWidget::doMouseRelease(QMouseEvent *e)
{
    _mouseReleaseEvent(e);
}

void CameraMainWidget::_mousePressEvent(QMouseEvent *e)
{
    if (e->button() != Qt::LeftButton)
        return;
    dragging = true;
    // The press point is kept in window coordinates, where it stays fixed as the window follows
    // the pointer.
    dragPressPos = e->localPos().toPoint();
    raiseWithDialogs();
    hideCameraWidgetContent();
    windowUpdate(this);
}

void CameraMainWidget::_mouseMoveEvent(QMouseEvent *e)
{
    if (!dragging)
        return;
    // Example: pressed at (100, 10); the pointer is now at (105, 12) in the window. The window
    // moves by (5, 2), which brings the grab point back under the pointer.
    const QPoint distance = e->localPos().toPoint() - dragPressPos;
    move(pos() + distance);
}

void CameraMainWidget::_mouseReleaseEvent(QMouseEvent *e)
{
    if (e->button() != Qt::LeftButton)
        return;
    dragging = false;
    dragPressPos = QPoint(0, 0);
    raiseWithDialogs();
    setFocus(Qt::OtherFocusReason);
    showCameraWidgetContent();
    windowUpdate(this);
}

void CameraMainWidget::setMaskGeometry(const QRect &rect)
{
    maskWidget->setGeometry(rect);
}

void CameraMainWidget::startResizer()
{
    if (maximizedState)
        return;
    // activeResizer is the edge whose signal called this. A direct call leaves it null, and
    // resizerUnderMouse then falls back to whichever edge is hovered.
    activeResizer = qobject_cast<QWidget *>(sender());
    resizing = true;
    // The window grows by the margin on every side, so (x, y, w, h) becomes (x - M, y - M, w + 2M,
    // h + 2M). The minimum size grows by the same amount, which endResizer takes off again.
    resizeGeometry = QRect(x() - ResizeMargin, y() - ResizeMargin, width() + 2 * ResizeMargin,
                           height() + 2 * ResizeMargin);
    setMinimumSize(minimumWidth() + 2 * ResizeMargin, minimumHeight() + 2 * ResizeMargin);
    setGeometry(resizeGeometry);
    setMaskGeometry(QRect(QPoint(0, 0), resizeGeometry.size()));
}

QWidget *CameraMainWidget::resizerUnderMouse() const
{
    // During a drag, the edge that started it wins, because the pointer soon leaves the 5-pixel
    // band.
    if (activeResizer)
        return activeResizer;
    for (QWidget *edge : {static_cast<QWidget *>(topResizer), static_cast<QWidget *>(bottomResizer),
                          static_cast<QWidget *>(leftResizer), static_cast<QWidget *>(rightResizer),
                          static_cast<QWidget *>(leftUpResizer), static_cast<QWidget *>(rightUpResizer),
                          static_cast<QWidget *>(leftDownResizer), static_cast<QWidget *>(rightDownResizer)}) {
        if (edge->underMouse())
            return edge;
    }
    return nullptr;
}

// distance is measured against resizeGeometry, which stays at the drag's starting geometry, so it
// must be the total offset since the press. Left and top edges move that side and keep the
// opposite one fixed. An axis whose new size would not stay strictly above the minimum keeps its
// starting size. Example: width 660, minimum 400, right edge dragged by -300 gives 360, so the
// width stays 660.
void CameraMainWidget::resizeWindow(QPoint distance)
{
    if (maximizedState || !resizing)
        return;
    QWidget *edge = resizerUnderMouse();
    QRect target = resizeGeometry;
    if (edge == leftResizer || edge == leftUpResizer || edge == leftDownResizer) {
        const int newWidth = resizeGeometry.width() - distance.x();
        if (newWidth > minimumWidth()) {
            target.setLeft(resizeGeometry.left() + distance.x());
        }
    } else if (edge == rightResizer || edge == rightUpResizer || edge == rightDownResizer) {
        const int newWidth = resizeGeometry.width() + distance.x();
        if (newWidth > minimumWidth())
            target.setWidth(newWidth);
    }
    if (edge == topResizer || edge == leftUpResizer || edge == rightUpResizer) {
        const int newHeight = resizeGeometry.height() - distance.y();
        if (newHeight > minimumHeight())
            target.setTop(resizeGeometry.top() + distance.y());
    } else if (edge == bottomResizer || edge == leftDownResizer || edge == rightDownResizer) {
        const int newHeight = resizeGeometry.height() + distance.y();
        if (newHeight > minimumHeight())
            target.setHeight(newHeight);
    }
    // Leaving an unchanged geometry alone saves a relayout and a mask update.
    if (target == geometry())
        return;
    setGeometry(target);
    setMaskGeometry(QRect(QPoint(0, 0), target.size()));
}

void CameraMainWidget::endResizer()
{
    if (!resizing)
        return;
    resizing = false;
    activeResizer = nullptr;
    // The frame's top is read before setGeometry, whose resize lays the frame out again at 0 now
    // that resizing is false.
    const int frameTop = frameCamera->y();
    setMinimumSize(minimumWidth() - 2 * ResizeMargin, minimumHeight() - 2 * ResizeMargin);
    setMaskGeometry(QRect());
    // Undoes the margin added by startResizer, putting the window back where its frame is on the
    // screen.
    setGeometry(x() + ResizeMargin, y() + frameTop, width() - 2 * ResizeMargin, height() - 2 * ResizeMargin);
    resizeGeometry = geometry();
    changeCursor();
}

void CameraMainWidget::changeCursor()
{
    double ratio = 0.0;
    // The window counts as zoomed when the camera reports a positive ratio or the zoom level is 2
    // or more. Over the picture it then shows a hand, and an arrow over the controls.
    const bool zoomed = camera && ((camera->getZoomRatio(&ratio) == GeneralCamera::Success && ratio > 0.0)
                                   || zoom.level() >= 2);
    if (zoomed && widgetDown->underMouse()) {
        const bool overControls = verticalWidgetLeft->underMouse() || verticalWidgetRight->underMouse()
                                  || bottomBar->underMouse();
        setCursor(overControls ? Qt::ArrowCursor : Qt::OpenHandCursor);
        return;
    }
    if (maximizedState) {
        setCursor(Qt::ArrowCursor);
        return;
    }
    // During a resize the cursor follows the edge that started it, even after the pointer has left
    // it.
    QWidget *edge = resizing ? activeResizer : resizerUnderMouse();
    if (edge == topResizer || edge == bottomResizer)
        setCursor(Qt::SizeVerCursor);
    else if (edge == leftResizer || edge == rightResizer)
        setCursor(Qt::SizeHorCursor);
    else if (edge == leftUpResizer || edge == rightDownResizer)
        setCursor(Qt::SizeFDiagCursor);
    else if (edge == leftDownResizer || edge == rightUpResizer)
        setCursor(Qt::SizeBDiagCursor);
    else
        setCursor(Qt::ArrowCursor);
}

void CameraMainWidget::resizeEvent(QResizeEvent *e)
{
    QWidget::resizeEvent(e);
    relayout();
    // The pending timer is killed first, so a burst of resizes sends one report,
    // sizeReportIntervalMs after the last one.
    if (resizeTimerId != 0) {
        killTimer(resizeTimerId);
        resizeTimerId = 0;
    }
    QScreen *screen = QGuiApplication::primaryScreen();
    const QSize defaultSize = CameraLayoutGeometry::smallSize(screen ? screen->geometry().height() : 1080);
    // A size within 1 pixel of the default small size for the primary screen's height is not
    // reported.
    if (qAbs(width() - defaultSize.width()) <= 1 && qAbs(height() - defaultSize.height()) <= 1)
        return;
    resizeTimerId = startTimer(sizeReportIntervalMs, Qt::CoarseTimer);
}

void CameraMainWidget::timerEvent(QTimerEvent *e)
{
    // Only the resize timer is handled here; any other timer goes to the base class.
    if (e->timerId() != resizeTimerId) {
        QWidget::timerEvent(e);
        return;
    }
    // Killed at its first tick, so the timer fires once.
    killTimer(resizeTimerId);
    resizeTimerId = 0;
    if (!camera)
        return;
    // The size is sent as width, "X", then height, e.g. "1280X720".
    sendAnalytics(WindowResizedEvent, cameraOrder, cameraName(),
                  QStringLiteral("%1X%2").arg(width()).arg(height()));
}

void CameraMainWidget::maximized()
{
    if (maximizedState) {
        maximizedState = false;
        // The manager's maximised state is dropped before the stored geometry is applied, so the
        // manager does not hold the window at full size.
        leaveManagerMaximized();
        setGeometry(normalGeometry);
    } else {
        normalGeometry = geometry();
        maximizedState = true;
        // Sized by hand to the available area less the toolbar's band (see
        // setAvailableGeometryProvider), not maximised by a manager to its whole work area: the
        // toolbar then lies beside the window rather than over its controls, and no frameless window
        // the size of the screen comes about, which managers take for a full-screen one and put above
        // every other window, the toolbar too.
        setGeometry(availableGeometry());
    }
    relayout();
}

void CameraMainWidget::keepMaximizedClear()
{
    // Re-applies the hand-made maximised size when the available area no longer matches. It does
    // nothing when the window is not maximised or already fits.
    if (maximizedState && geometry() != availableGeometry()) {
        setGeometry(availableGeometry());
        relayout();
    }
}

void CameraMainWidget::takePlace(const QRect &place, bool maximized, const QRect &restore)
{
    // Sets the state without relayout; the layout follows from resizeEvent when the size changes.
    // restore is what maximized() goes back to.
    normalGeometry = restore;
    maximizedState = maximized;
    leaveManagerMaximized();
    setGeometry(place);
}

void CameraMainWidget::leaveManagerMaximized()
{
    QWindow *window = windowHandle();
    // The widget's own flag is cleared through setWindowState. When only the native window still
    // carries the state, it is cleared there.
    if (isMaximized()) {
        // As showNormal() does, without showing a window that is hidden.
        setWindowState(windowState() & ~Qt::WindowMaximized);
    } else if (window && (window->windowStates() & Qt::WindowMaximized)) {
        // A move or resize of our own clears the widget's flag, never the manager's state.
        window->setWindowStates(window->windowStates() & ~Qt::WindowMaximized);
    }
}

void CameraMainWidget::minimized()
{
    // Without a window manager nothing iconifies the window, nor gives it back: it is hidden whole,
    // picture and all, and the layout chooser shows it again.
    if (canMinimize())
        showMinimized();
    else
        hide();
}

void CameraMainWidget::changeEvent(QEvent *e)
{
    if (e->type() == QEvent::WindowStateChange) {
        auto *change = static_cast<QWindowStateChangeEvent *>(e);
        // Coming back from minimised raises the window together with its dialogs.
        if (change->oldState() & Qt::WindowMinimized)
            raiseWithDialogs();
    }
    QWidget::changeEvent(e);
}

// ---- the picture without a compositor ----

QRegion CameraMainWidget::seeThroughRegion() const
{
    // The picture is this window's own, opaque: only the frame's rounded corners and the margin of a
    // resize are left clear.
    QPainterPath frame;
    frame.addRoundedRect(QRectF(frameCamera->geometry()), FrameRadius, FrameRadius);
    // Returns the rounded frame, cut to the frame's rectangle, in window coordinates. Everything
    // outside it, including a resize margin, lies outside the region.
    return QRegion(frame.toFillPolygon().toPolygon()).intersected(frameCamera->geometry());
}

void CameraMainWidget::updateSeeThrough()
{
    SeeThroughMask::apply(this, seeThroughRegion());
}
