/*
 * Lays the page outline over the camera picture and drives the detection thread behind it.
 * showKeyStone starts or stops the thread, and setSampleImage passes capture frames to it only
 * while m_on is set. The thread's corner signal lands in setPolygonPoints, and paintEvent maps
 * those corners from frame pixels into the widget. m_on, m_feedMutex and the packed m_sampleSize
 * are shared between the capture queue and the GUI thread.
 */
#include "keystonewidget.h"

#include "keystonealgorithm.h"

#include <QMutexLocker>
#include <QPainter>

namespace {

QPen outlinePen(const QColor &colour)
{
    QPen pen(colour);
    pen.setWidth(KeyStoneWidget::PenWidth);
    return pen;
}

} // namespace

KeyStoneWidget::KeyStoneWidget(QWidget *parent)
    : QWidget(parent), m_algorithm(new KeyStoneAlgorithm)
{
    setBackgroundRole(QPalette::Base);
    setAutoFillBackground(false);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    connect(m_algorithm, &KeyStoneAlgorithm::updatePolygonPoints, this, &KeyStoneWidget::setPolygonPoints);
    connect(m_algorithm, &KeyStoneAlgorithm::updateFps, this, &KeyStoneWidget::updateFps);
}

KeyStoneWidget::~KeyStoneWidget()
{
    {
        QMutexLocker locker(&m_feedMutex);
        m_on = false;
    }
    m_algorithm->stop();
    m_algorithm->wait();
    delete m_algorithm;
}

void KeyStoneWidget::showKeyStone(bool on, int fps)
{
    if (on) {
        // A thread that is still running without a stop request is left alone and keeps its run.
        // It only waits here when a switch-off is still draining.
        if (m_algorithm->isRunning() && m_algorithm->isStopRequested()) {
            // The last run is still draining after a switch-off: it ends within one frame or one idle
            // sleep, and only then can the thread start again.
            m_algorithm->wait();
        }
        // startDetection clears the stop flag before the thread starts, so setting m_on only
        // afterwards means no frame reaches a run that has not begun.
        if (!m_algorithm->isRunning())
            m_algorithm->startDetection(fps, QThread::InheritPriority);
        // Frames are let in once the run that takes them is under way.
        m_on = true;
    } else {
        {
            QMutexLocker locker(&m_feedMutex);
            m_on = false;
        }
        if (m_algorithm->isRunning())
            m_algorithm->stop();
        // Zeroed points count as no page for hasPolygon, and a zero sample size empties outline(),
        // so nothing is drawn after switching off.
        for (QPoint &point : m_points)
            point = QPoint(0, 0);
        setSampleSize(0, 0);
    }
    update();
}

void KeyStoneWidget::setSampleImage(void *data, int width, int height)
{
    // This first check skips the lock for the common off case.
    if (!m_on.load())
        return;
    QMutexLocker locker(&m_feedMutex);
    // The check is repeated under the lock because switching off clears m_on under this same
    // mutex, so once showKeyStone(false) returns no frame is passed on.
    if (!m_on.load())
        return;
    setSampleSize(width, height);
    m_algorithm->setSampleImage(data, width, height);
}

int KeyStoneWidget::getkeyStoneFile(QString path)
{
    // An all-zero corner set, as the algorithm sends for no page, means there is nothing to write,
    // so -1 is returned without touching the module.
    if (!hasPolygon())
        return -1;
    return m_algorithm->getkeyStoneFile(path);
}

void KeyStoneWidget::setPolygonPoints(QPoint point1, QPoint point2, QPoint point3, QPoint point4)
{
    m_points[0] = point1;
    m_points[1] = point2;
    m_points[2] = point3;
    m_points[3] = point4;
    update();
}

bool KeyStoneWidget::hasPolygon() const
{
    for (const QPoint &point : m_points) {
        // Any corner at the origin counts as no page, because the empty polygon signal uses (0, 0)
        // for all four corners.
        if (point == QPoint(0, 0))
            return false;
    }
    return true;
}

void KeyStoneWidget::setSampleSize(int width, int height)
{
    // Each side is clamped to 0..65535 so both fit in one atomic word. For example, 1920x1080
    // packs as 0x07800438.
    m_sampleSize = (uint32_t(qBound(0, width, 0xffff)) << 16) | uint32_t(qBound(0, height, 0xffff));
}

QSize KeyStoneWidget::sampleSize() const
{
    const uint32_t packed = m_sampleSize.load();
    return QSize(int(packed >> 16), int(packed & 0xffff));
}

QPoint KeyStoneWidget::mapToWidget(const QPoint &point, const QSize &widget, const QSize &sample)
{
    const int ww = widget.width(), wh = widget.height();
    const int sw = sample.width(), sh = sample.height();
    if (ww <= 0 || wh <= 0 || sw <= 0 || sh <= 0)
        return QPoint();
    // The frame fitted into the widget with its aspect kept, centred along the spare direction.
    const qint64 ratio = qint64(ww) * sh * 100 / (qint64(wh) * sw);
    float scale = 0;
    int xOffset = 0;
    int yOffset = 0;
    if (ratio == 100) {
        scale = float(ww) / float(sw);
    } else if (ratio < 100) {
        scale = float(ww) / float(sw);
        yOffset = (wh - int(float(sh) * scale)) / 2;
    } else {
        scale = float(wh) / float(sh);
        xOffset = (ww - int(float(sw) * scale)) / 2;
    }
    return QPoint(int(float(point.x()) * scale + float(xOffset)), int(float(point.y()) * scale + float(yOffset)));
}

QPolygon KeyStoneWidget::outline() const
{
    const QSize sample = sampleSize();
    // Returns an empty polygon while detection is off, before any size is known, without four
    // corners, or when the widget has no area, so paintEvent draws nothing.
    if (!m_on.load() || sample.isEmpty() || !hasPolygon() || width() <= 0 || height() <= 0)
        return QPolygon();
    QPolygon polygon;
    for (const QPoint &point : m_points)
        polygon << mapToWidget(point, size(), sample);
    return polygon;
}

void KeyStoneWidget::paintEvent(QPaintEvent *event)
{
    Q_UNUSED(event)
    const QPolygon polygon = outline();
    if (polygon.isEmpty())
        return;
    QPainter painter(this);
    painter.setPen(outlinePen(QColor(255, 255, 255, 255)));
    painter.setBrush(Qt::NoBrush);
    painter.drawPolygon(polygon, Qt::OddEvenFill);
}
