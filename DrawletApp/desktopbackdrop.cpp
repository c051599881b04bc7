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

namespace drawlet {
namespace application {

using ui::WindowRelease;

namespace {

// How often a capture looks again while it waits: only while a window manager lags behind or the
// desktop draws itself anew, for a few round trips each time.
const int LookMs = 15;

int compositingOverride = -1;
// What the X server told at the last check: -1 before the first.
int screenComposited = -1;

} // namespace

DesktopBackdrop::DesktopBackdrop(QObject *parent)
    : QObject(parent)
    , m_look(new QTimer(this))
{
    m_look->setInterval(LookMs);
    connect(m_look, &QTimer::timeout, this, &DesktopBackdrop::look);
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
    if (!m_drawing)
        m_drawing = std::make_unique<platform::ScreenDrawing>();
    for (QWidget *window : windows) {
        if (window && window->isVisible()) {
            m_uncovered += areaOf(window);
            m_hidden.append(window);
            WindowRelease::hideWindow(window);
        }
    }
    m_capturing = true;
    m_released = false;
    m_redrawSeen = false;
    m_releaseBound = QDeadlineTimer(ReleaseBoundMs);
    // From the event loop: the program's own windows that lay under the hidden ones draw themselves
    // afresh first.
    m_look->start(0);
}

void DesktopBackdrop::cancel()
{
    stop();
    m_hidden.clear();
    m_done = nullptr;
}

void DesktopBackdrop::stop()
{
    m_look->stop();
    m_capturing = false;
    m_uncovered = QRegion();
    m_drawing.reset();
}

void DesktopBackdrop::look()
{
    m_look->setInterval(LookMs);
    if (!m_released) {
        const QList<QWidget *> hidden = hiddenWindows();
        QList<QWidget *> held;
        for (QWidget *window : hidden) {
            if (WindowRelease::anyHeld({window}))
                held.append(window);
        }
        if (!held.isEmpty() && !m_releaseBound.hasExpired()) {
            for (QWidget *window : qAsConst(held))
                m_uncovered += window->frameGeometry();
            // What is drawn while a manager still holds a window there (the manager drawing its frame)
            // is not the desktop.
            m_drawing->takeDrawn();
            return;
        }
        m_released = true;
        m_redrawBound = QDeadlineTimer(RedrawBoundMs);
    }
    if (desktopRedrawn() || m_redrawBound.hasExpired())
        grab();
}

bool DesktopBackdrop::desktopRedrawn()
{
    if (m_uncovered.isEmpty())
        return true;
    const bool drawnNow = m_drawing->takeDrawn().intersects(m_uncovered);
    // Done once the windows under the program's have drawn there and stopped: one more look without
    // anything drawn there.
    if (drawnNow) {
        m_redrawSeen = true;
        return false;
    }
    return m_redrawSeen;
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

void DesktopBackdrop::grab()
{
    stop();
    if (!m_screen)
        m_screen.reset(platform::ScreenCapture::create());
    const QImage still = m_screen->grabImage();
    if (!still.isNull())
        m_image = still;
    const QList<QPointer<QWidget>> hidden = m_hidden;
    m_hidden.clear();
    for (const QPointer<QWidget> &window : hidden) {
        if (window)
            WindowRelease::showWindow(window);
    }
    const std::function<void()> done = std::move(m_done);
    m_done = nullptr;
    if (done)
        done();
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
