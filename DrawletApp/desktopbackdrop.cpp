#include "desktopbackdrop.h"

#include "desktop/screendrawing.h"
#include "desktop/windowsystem.h"
#include "screen/screencapture.h"
#include "windowrelease.h"

#include <QApplication>
#include <QBitmap>
#include <QGraphicsScene>
#include <QPainter>
#include <QTimer>
#include <QWidget>
#include <QWindow>

#include <algorithm>

namespace drawlet {
namespace application {

using ui::WindowRelease;

namespace {

int compositingOverride = -1;
// What the X server told at the last check: -1 before the first.
int screenComposited = -1;

} // namespace

namespace {

QTimer *singleShotTimer(int ms, QObject *parent)
{
    auto *timer = new QTimer(parent);
    timer->setSingleShot(true);
    timer->setInterval(ms);
    return timer;
}

} // namespace

DesktopBackdrop::DesktopBackdrop(QObject *parent)
    : QObject(parent)
    , m_releaseBound(singleShotTimer(ReleaseBoundMs, this))
    , m_redrawBound(singleShotTimer(RedrawBoundMs, this))
    , m_quiet(singleShotTimer(QuietMs, this))
{
    connect(m_releaseBound, &QTimer::timeout, this, &DesktopBackdrop::released);
    connect(m_redrawBound, &QTimer::timeout, this, &DesktopBackdrop::grab);
    connect(m_quiet, &QTimer::timeout, this, &DesktopBackdrop::grabOnceDrawn);
    connect(platform::WindowSystem::instance(), &platform::WindowSystem::managedStateChanged, this, [this] {
        if (m_capturing && !m_released)
            lookForRelease();
    });
}

DesktopBackdrop::~DesktopBackdrop() = default;

bool DesktopBackdrop::needed()
{
    if (compositingOverride >= 0)
        return compositingOverride == 0;
    if (screenComposited < 0)
        checkScreen();
    return screenComposited == 0;
}

void DesktopBackdrop::checkScreen()
{
    screenComposited = platform::WindowSystem::compositorDraws() ? 1 : 0;
}

void DesktopBackdrop::setCompositingOverride(int state)
{
    compositingOverride = state;
}

void DesktopBackdrop::capture(const QList<QWidget *> &windows, std::function<void()> done)
{
    m_done = std::move(done);
    // Following the screen's drawing from before the windows go: the desktop may draw itself at once.
    if (!m_drawing) {
        m_drawing = std::make_unique<platform::ScreenDrawing>();
        connect(m_drawing.get(), &platform::ScreenDrawing::drawn, this, &DesktopBackdrop::drawnAt);
    }
    m_hiddenArea = QRegion();
    for (QWidget *window : windows) {
        if (window && window->isVisible())
            m_hiddenArea += areaOf(window);
    }
    // What the windows show, to tell their last pixels, left on the screen until the programs under
    // them draw, from the desktop's: where they show something other than the last still.
    m_shown = !m_hiddenArea.isEmpty() && !m_image.isNull() ? screen()->grabImage() : QImage();
    m_uncovered += m_hiddenArea;
    for (QWidget *window : windows) {
        if (window && window->isVisible())
            hide(window);
    }
    m_capturing = true;
    m_released = false;
    m_drawnSinceLook = false;
    m_releaseBound->start();
    // From the event loop: the program's own windows that lay under the hidden ones draw themselves
    // afresh first.
    QTimer::singleShot(0, this, [this] {
        if (m_capturing && !m_released)
            lookForRelease();
    });
}

void DesktopBackdrop::holdBack(QWidget *window)
{
    if (!m_capturing || !window || !window->isVisible() || hides(window))
        return;
    m_hiddenArea += areaOf(window);
    m_uncovered += areaOf(window);
    // The screen as it was before it came does not hold its pixels: the desktop drawing itself where it
    // was, and then nothing for a while, tells they are gone.
    m_shown = QImage();
    hide(window);
    // The manager lets go of it in turn.
    m_released = false;
    m_drawnSinceLook = false;
    m_redrawBound->stop();
    m_quiet->stop();
    m_releaseBound->start();
    QTimer::singleShot(0, this, [this] {
        if (m_capturing && !m_released)
            lookForRelease();
    });
}

void DesktopBackdrop::cancel()
{
    stop();
    m_hidden.clear();
    m_done = nullptr;
}

void DesktopBackdrop::stop()
{
    m_releaseBound->stop();
    m_redrawBound->stop();
    m_quiet->stop();
    m_capturing = false;
    m_uncovered = QRegion();
    m_hiddenArea = QRegion();
    m_shown = QImage();
    m_drawing.reset();
}

void DesktopBackdrop::lookForRelease()
{
    QList<QWidget *> held;
    for (QWidget *window : hiddenWindows()) {
        if (WindowRelease::anyHeld({window}))
            held.append(window);
    }
    if (held.isEmpty()) {
        released();
        return;
    }
    // The manager's frames stay there until it lets go: the desktop draws itself there after. What
    // was drawn there until now (the manager drawing its frame) is not the desktop.
    for (QWidget *window : qAsConst(held))
        m_uncovered += window->frameGeometry();
    m_drawnSinceLook = false;
}

void DesktopBackdrop::released()
{
    if (!m_capturing || m_released)
        return;
    m_released = true;
    m_releaseBound->stop();
    if (m_uncovered.isEmpty()) {
        grab();
        return;
    }
    m_redrawBound->start();
    // The desktop may have drawn itself as the manager let go, before its word came.
    if (m_drawnSinceLook)
        m_quiet->start();
}

void DesktopBackdrop::drawnAt(const QRect &rect)
{
    if (!m_capturing || !m_uncovered.intersects(rect))
        return;
    if (m_released)
        m_quiet->start();
    else
        m_drawnSinceLook = true;
}

QList<QWidget *> DesktopBackdrop::hiddenWindows()
{
    QList<QWidget *> hidden;
    for (QWidget *widget : QApplication::topLevelWidgets()) {
        if (!widget->isVisible() && widget->windowHandle())
            hidden.append(widget);
    }
    return hidden;
}

QRegion DesktopBackdrop::areaOf(const QWidget *window)
{
    const QRect geometry = window->geometry();
    return window->mask().isEmpty() ? QRegion(geometry) : window->mask().translated(geometry.topLeft());
}

platform::ScreenCapture *DesktopBackdrop::screen()
{
    if (!m_screen)
        m_screen.reset(platform::ScreenCapture::create());
    return m_screen.get();
}

void DesktopBackdrop::grabOnceDrawn()
{
    const QImage still = screen()->grabImage();
    // The redraw bound ends the wait for a program that never draws there.
    if (drawnOver(still))
        finish(still);
}

bool DesktopBackdrop::drawnOver(const QImage &now) const
{
    if (m_shown.isNull() || now.isNull() || now.size() != m_shown.size() || m_image.size() != m_shown.size()
        || now.format() != m_shown.format() || m_image.format() != m_shown.format() || now.depth() != 32)
        return true;
    qint64 theirs = 0;
    qint64 left = 0;
    for (const QRect &rect : m_hiddenArea & now.rect()) {
        for (int y = rect.top(); y <= rect.bottom(); ++y) {
            const auto *shown = reinterpret_cast<const QRgb *>(m_shown.constScanLine(y));
            const auto *still = reinterpret_cast<const QRgb *>(m_image.constScanLine(y));
            const auto *drawn = reinterpret_cast<const QRgb *>(now.constScanLine(y));
            for (int x = rect.left(); x <= rect.right(); ++x) {
                if (shown[x] != still[x]) {
                    ++theirs;
                    left += drawn[x] == shown[x] ? 1 : 0;
                }
            }
        }
    }
    return left <= SameLookShare * double(theirs);
}

void DesktopBackdrop::grab()
{
    finish(screen()->grabImage());
}

void DesktopBackdrop::finish(const QImage &still)
{
    stop();
    if (!still.isNull())
        m_image = still;
    const QList<Hidden> hidden = m_hidden;
    m_hidden.clear();
    for (const Hidden &each : hidden)
        WindowRelease::showAgain(each.window, each.hiding);
    const std::function<void()> done = std::move(m_done);
    m_done = nullptr;
    if (done)
        done();
}

void DesktopBackdrop::hide(QWidget *window)
{
    m_hidden.append({window, WindowRelease::hideWindow(window)});
}

bool DesktopBackdrop::hides(const QWidget *window) const
{
    return std::any_of(m_hidden.cbegin(), m_hidden.cend(),
                       [window](const Hidden &each) { return each.window == window; });
}

QRegion DesktopBackdrop::drawnRegion(QGraphicsScene *scene, const QSize &size)
{
    QImage drawn(size, QImage::Format_ARGB32_Premultiplied);
    drawn.fill(Qt::transparent);
    if (scene) {
        QPainter painter(&drawn);
        painter.setRenderHint(QPainter::Antialiasing);
        // The desktop scene's background is transparent, so only the items leave pixels.
        scene->render(&painter, QRectF(QPointF(0, 0), size), QRectF(QPointF(0, 0), size));
    }
    // Every pixel a drawing touches counts, also the faint edges and the half-transparent
    // highlighter: the still of the desktop is painted under them. An alpha mask would drop the
    // pixels under half opacity; untouched pixels are all zero (premultiplied), and Qt::MaskInColor
    // leaves the pixels of that value out of the bitmap.
    const QRegion region(QBitmap::fromImage(drawn.createMaskFromColor(0u, Qt::MaskInColor)));
    return region.isEmpty() ? QRegion(-2, -2, 1, 1) : region;
}

} // namespace application
} // namespace drawlet
