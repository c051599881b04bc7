/*
 * Draws a dock frame from three skin images (a start cap, a tiled centre and an end cap), rotated
 * and mirrored for the screen edge it sits on, and cuts the window to the painted shape. Releasing
 * a drag re-attaches the frame to an edge; it is reskinned and set to that edge's full length
 * whenever the edge changes. setScalingWindow() starts a 1 ms timer that shrinks the frame step by
 * step into narrow mode or grows it back, cutting into the caps near the short end. A second timer
 * polls the task bar and dock areas every 300 ms and re-attaches the frame when they change.
 */
#include "multiskindockwidget.h"

#include "dockscreen.h"
#include "nativewindow.h"
#include "skinmask.h"

#include <QImage>
#include <QMouseEvent>
#include <QPainter>
#include <QTimer>
#include <QTransform>

#include <algorithm>

namespace drawlet {
namespace ui {

using platform::ScreenEdge;
using platform::isVertical;

namespace {

// One animation step: the frame grows or shrinks by this much every millisecond.
const int AnimationStep = 15;
// Below this length the caps start to be cut; below the second the frame collapses.
const int CapCutLength = 139;
const int CollapseLength = 96;
const int CollapsedCapOffset = 31;

// How the skin images are turned for one edge: the rotation in degrees, and whether the caps with
// the narrow line, and the centre, are flipped top to bottom after rotating.
struct Orientation
{
    int angle;
    bool capsMirrored;
    bool centreMirrored;
};

Orientation orientationFor(ScreenEdge edge)
{
    // Bottom keeps the rotation at 0 and flips all images; Left rotates -90 and flips the caps;
    // Right rotates 90 with no flips; Top and any other edge keep the images as loaded.
    switch (edge) {
    case ScreenEdge::Bottom:
        return {0, true, true};
    case ScreenEdge::Left:
        return {-90, true, false};
    case ScreenEdge::Right:
        return {90, false, false};
    default:
        return {0, false, false};
    }
}

} // namespace

MultiSkinDockWidget::MultiSkinDockWidget(const QString &left, const QString &centre,
                                         const QString &right, QWidget *parent)
    : SkinDockWidget(QString(), parent, true, nullptr)
    , m_leftImagePath(left)
    , m_centreImagePath(centre)
    , m_rightImagePath(right)
    , m_narrowLinePath(QStringLiteral(":/resource/skin/") + QStringLiteral("narrow_line.png"))
    , m_moveTimer(new QTimer(this))
    , m_taskBarTimer(new QTimer(this))
{
    hide();
    connect(m_moveTimer, &QTimer::timeout, this, &MultiSkinDockWidget::dlgMoveTimerUpdate);
    connect(m_taskBarTimer, &QTimer::timeout, this, &MultiSkinDockWidget::detectTaskBarTimerUpdate);

    // Loaded unrotated, as for the top edge, until the first reskin().
    m_leftImage = QPixmap(m_leftImagePath);
    m_centreImage = QPixmap(m_centreImagePath);
    m_rightImage = QPixmap(m_rightImagePath);
    m_narrowLineImage = QPixmap(m_narrowLinePath);

    // The first size is the horizontal full length by the centre image's height, centred
    // horizontally along the top of m_screenRect.
    resize(FrameLength, m_centreImage.height());
    const QRect screen = m_screenRect;
    setGeometry(screen.x() + (screen.width() - width()) / 2, screen.y(), width(), height());

    setWindowFlags(Qt::Tool | Qt::FramelessWindowHint);
    m_taskBarTimer->start(300);
}

MultiSkinDockWidget::~MultiSkinDockWidget()
{
    // Deleting a child QObject removes it from its parent, so the parent's own cleanup does not
    // delete these timers a second time.
    delete m_moveTimer;
    delete m_taskBarTimer;
}

int MultiSkinDockWidget::frameLength() const
{
    return m_whiteboard ? WhiteboardFrameLength : FrameLength;
}

QSize MultiSkinDockWidget::fullSizeFor(ScreenEdge edge) const
{
    // On vertical edges the centre image is already rotated, so its width is the frame's
    // thickness; on horizontal edges its height is.
    if (isVertical(edge))
        return QSize(m_centreImage.width(), frameLength());
    return QSize(frameLength(), m_centreImage.height());
}

void MultiSkinDockWidget::applyTargetSize(ScreenEdge edge)
{
    m_targetSize = fullSizeFor(edge);
    // Lifts the minimum width so the new size may be narrower than the old one.
    setMinimumWidth(0);
    setWindowSize(this, m_targetSize.width(), m_targetSize.height(), !isVertical(edge));
}

QPixmap MultiSkinDockWidget::doRotateMirrorImage(QString path, int angle, bool flip)
{
    QImage image(path);
    if (image.isNull())
        return QPixmap();
    // Each call loads the image from its path again, so rotations never stack on an image that is
    // already turned.
    image = image.transformed(QTransform().rotate(angle), Qt::FastTransformation);
    // The flip is top to bottom and comes after the rotation, so it applies in screen orientation.
    if (flip)
        image = image.mirrored(false, true);
    return QPixmap::fromImage(image);
}

void MultiSkinDockWidget::reskin(ScreenEdge edge)
{
    const Orientation orientation = orientationFor(edge);
    m_leftImage = doRotateMirrorImage(m_leftImagePath, orientation.angle, orientation.capsMirrored);
    m_centreImage
        = doRotateMirrorImage(m_centreImagePath, orientation.angle, orientation.centreMirrored);
    m_rightImage
        = doRotateMirrorImage(m_rightImagePath, orientation.angle, orientation.capsMirrored);
    m_narrowLineImage
        = doRotateMirrorImage(m_narrowLinePath, orientation.angle, orientation.capsMirrored);
}

void MultiSkinDockWidget::redrawMoveWindowToAttach(QPoint topLeft)
{
    if (!m_movable)
        return;
    const ScreenEdge edge = checkDockWidgetPosition(topLeft);
    QSize size = this->size();
    // m_skinnedEdge is empty after setNarowMode(), so the next call always reskins and restores
    // the full size, even on the same edge.
    if (edge != m_skinnedEdge) {
        reskin(edge);
        emit updateButtonLocation(edge);
        size = m_targetSize = fullSizeFor(edge);
        setMinimumWidth(0);
        m_skinnedEdge = edge;
    }
    // Its new size and its place on the new edge in one step.
    placeWindowToAttach(size);
    updateSkinMask();
    if (!m_moveButtonName.isEmpty()) {
        const QString normal = m_moveButtonName + QStringLiteral("_normal.png");
        // Loaded from "<name>_normal.png" and turned -90 for vertical edges.
        m_moveButtonImage = isVertical(edge) ? rotateImage(normal, -90) : QPixmap(normal);
    }
    update();
    windowUpdate(this);
}

void MultiSkinDockWidget::setNarowMode(bool on)
{
    m_narrowMode = on;
    emit setMainToolBarShrink(on);
    m_skinnedEdge.reset();
    updateSkinMask();
}

void MultiSkinDockWidget::resizeWindow(ScreenEdge edge)
{
    applyTargetSize(edge);
}

void MultiSkinDockWidget::whiteboardChanged(bool on)
{
    m_whiteboard = on;
    m_targetSize = fullSizeFor(m_location);
    setMinimumWidth(0);
    // Both flags hold only for this placement; afterwards both are false, whatever they were
    // before.
    m_attachPending = true;
    m_keepPosition = true;
    placeWindowToAttach(m_targetSize);
    m_attachPending = false;
    m_keepPosition = false;
    update();
}

void MultiSkinDockWidget::enteredWhiteboardAnnotationStateSlot()
{
    whiteboardChanged(true);
}

void MultiSkinDockWidget::exitedWhiteboardAnnotationStateSlot()
{
    whiteboardChanged(false);
    windowUpdate(this);
}

void MultiSkinDockWidget::setScalingWindow()
{
    m_currentSize = size();
    setMinimumWidth(0);
    emit updateMouseMove();
    m_moveTimer->start(1);
    m_resizing = true;
    // The direction follows the mode: in full mode the frame shrinks, starting with whole caps; in
    // narrow mode dlgMoveTimerUpdate grows it.
    if (!m_narrowMode) {
        m_capOffset = 0;
    } else if (!isVertical(m_location)) {
        // A horizontal narrow start records one pixel less and an offset one below the current
        // one; the growing branch clamps the offset at 0.
        m_currentSize.setWidth(width() - 1);
        m_capOffset -= 1;
    }
}

void MultiSkinDockWidget::resizeAlongEdge(int length)
{
    if (isVertical(m_location))
        setWindowSize(this, width(), length, false);
    else
        setWindowSize(this, length, height(), true);
}

void MultiSkinDockWidget::stopAnimation()
{
    m_resizing = false;
    m_moveTimer->stop();
    updateSkinMask();
}

void MultiSkinDockWidget::dlgMoveTimerUpdate()
{
    const bool vertical = isVertical(m_location);
    const int recorded = vertical ? m_currentSize.height() : m_currentSize.width();
    // Narrow mode means growing and full mode means shrinking; the mode itself changes only at
    // either end of the animation.
    m_expanding = m_narrowMode;
    // Growing stops at the full length rather than a step past it.
    const int length = m_expanding ? std::min(recorded + AnimationStep, frameLength())
                                   : recorded - AnimationStep;
    resizeAlongEdge(length);
    // Reads back the real size instead of trusting length, so the next step starts from what the
    // window actually got.
    m_currentSize = size();

    // The tests use the length before this step. Example: shrinking from 150 gives 135 with no
    // cut; from 135, 120 with offset 10; from 120, 105 with offset 20; from 105, 90 with offset
    // 30; from 90 the frame collapses to NarrowLength with offset CollapsedCapOffset.
    if (recorded <= CapCutLength) {
        if (m_expanding) {
            m_capOffset = std::max(0, m_capOffset - 10);
        } else {
            m_capOffset += 10;
            if (recorded <= CollapseLength) {
                m_narrowMode = true;
                stopAnimation();
                m_capOffset = CollapsedCapOffset;
                resizeAlongEdge(NarrowLength);
                m_currentSize = size();
                emit setMainToolBarShrink(true);
                windowUpdate(this);
                return;
            }
        }
    }
    // Growing ends one tick after the frame reaches frameLength(): the step that gets there is
    // capped, and the next tick, whose recorded length is already full, stops the timer.
    if (m_expanding && recorded >= frameLength()) {
        m_narrowMode = false;
        stopAnimation();
        emit setMainToolBarShrink(false);
        windowUpdate(this);
    }
}

void MultiSkinDockWidget::detectTaskBarTimerUpdate()
{
    detectWinOSTaskbar();
    // The frame moves only when either area has changed since the last poll.
    if (m_dockRect == m_recordedDockRect && m_statusBarRect == m_recordedStatusBarRect)
        return;
    // The pending flag is set before moveWindowToAttach() runs, and the new areas are recorded
    // only afterwards.
    m_attachPending = true;
    moveWindowToAttach();
    m_recordedDockRect = m_dockRect;
    m_recordedStatusBarRect = m_statusBarRect;
}

void MultiSkinDockWidget::mouseReleaseEvent(QMouseEvent *event)
{
    QWidget::mouseReleaseEvent(event);
    emit mouseReleased();
    if (!m_narrowMode && m_attachPending) {
        // The local release point is also the drag offset; subtracting it from the global point
        // gives the frame's top-left at release.
        const QPoint release = event->localPos().toPoint();
        m_dragOffset = release;
        redrawMoveWindowToAttach(event->globalPos() - release);
    }
    // Cleared on every release, so a later release without a new pending attach does nothing.
    m_attachPending = false;
}

void MultiSkinDockWidget::paintEvent(QPaintEvent *event)
{
    // The skin is painted over whatever the base class draws.
    SkinDockWidget::paintEvent(event);
    QPainter painter(this);
    paintSkin(&painter);
}

void MultiSkinDockWidget::paintSkin(QPainter *painter)
{
    if (isVertical(m_location))
        drawLeftorRightSkin(painter);
    else
        drawToporBottomSkin(painter);
}

void MultiSkinDockWidget::resizeEvent(QResizeEvent *event)
{
    SkinDockWidget::resizeEvent(event);
    updateSkinMask();
}

void MultiSkinDockWidget::updateSkinMask()
{
    // A zero-sized widget has nothing to paint and keeps its current mask.
    if (size().isEmpty())
        return;
    QImage skin(size(), QImage::Format_ARGB32_Premultiplied);
    skin.fill(Qt::transparent);
    QPainter painter(&skin);
    paintSkin(&painter);
    painter.end();
    const QRegion shape = skinMask(skin);
    // An empty region leaves the previous mask in place rather than masking away the whole window.
    if (!shape.isEmpty())
        setMask(shape);
}

void MultiSkinDockWidget::drawToporBottomSkin(QPainter *painter)
{
    const int frameWidth = width();
    const int leftWidth = m_leftImage.width();
    const int rightWidth = m_rightImage.width();
    // The collapsed look is also used whenever the frame is no longer than both caps together.
    if (frameWidth <= leftWidth + rightWidth || m_narrowMode) {
        // The collapsed look: both caps cut by the offset (the left cap's width stands for both).
        const int piece = std::max(0, leftWidth - m_capOffset);
        // Example: a 40 px cap and an offset of 31 give a 9 px piece, showing columns 0 to 8 of
        // the start cap at the left end and columns 31 to 39 of the end cap at the right end.
        painter->drawPixmap(0, 0, m_leftImage, 0, 0, piece, m_leftImage.height());
        painter->drawPixmap(frameWidth - piece, 0, m_rightImage, m_capOffset, 0, piece,
                            m_rightImage.height());
        if (m_narrowMode && !m_expanding) {
            // The narrow line is aligned to the bottom on the bottom edge and to the top
            // otherwise, starting one pixel inside the start piece.
            const int y = m_location == ScreenEdge::Bottom ? height() - m_narrowLineImage.height() : 0;
            painter->drawPixmap(piece - 1, y, m_narrowLineImage);
        } else {
            drawMoveButton(painter);
        }
    } else {
        painter->drawPixmap(0, 0, m_leftImage);
        painter->drawPixmap(frameWidth - rightWidth, 0, m_rightImage);
        drawMoveButton(painter);
    }
    // The centre is tiled only where the full caps leave room, and it starts after the whole start
    // cap even when the caps are cut.
    const int centre = frameWidth - leftWidth - rightWidth;
    if (centre > 0 && !m_centreImage.isNull())
        painter->drawTiledPixmap(leftWidth, 0, centre, m_centreImage.height(), m_centreImage);
}

void MultiSkinDockWidget::drawLeftorRightSkin(QPainter *painter)
{
    const int frameHeight = height();
    // The start image serves as the top cap and the end image as the bottom cap.
    const int topHeight = m_leftImage.height();
    const int bottomHeight = m_rightImage.height();
    if (frameHeight <= topHeight + bottomHeight || m_narrowMode) {
        const int piece = std::max(0, topHeight - m_capOffset);
        painter->drawPixmap(0, 0, m_leftImage, 0, 0, m_leftImage.width(), piece);
        painter->drawPixmap(0, frameHeight - piece, m_rightImage, 0, m_capOffset,
                            m_rightImage.width(), piece);
        if (m_narrowMode && !m_expanding) {
            // The narrow line is aligned to the right on the right edge and to the left otherwise,
            // starting at the end of the top piece.
            const int x = m_location == ScreenEdge::Right ? width() - m_narrowLineImage.width() : 0;
            painter->drawPixmap(x, piece, m_narrowLineImage);
        } else {
            drawMoveButton(painter);
        }
    } else {
        painter->drawPixmap(0, 0, m_leftImage);
        painter->drawPixmap(0, frameHeight - bottomHeight, m_rightImage);
        drawMoveButton(painter);
    }
    // The vertical counterpart of the horizontal centre tiling: it fills only the height the full
    // caps leave.
    const int centre = frameHeight - topHeight - bottomHeight;
    if (centre > 0 && !m_centreImage.isNull())
        painter->drawTiledPixmap(0, topHeight, m_centreImage.width(), centre, m_centreImage);
}

} // namespace ui
} // namespace drawlet
