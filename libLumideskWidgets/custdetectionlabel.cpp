#include "custdetectionlabel.h"

#include <QImage>
#include <QPainter>
#include <QPaintEvent>
#include <QPixmap>

CustDetectionLabel::CustDetectionLabel(QFrame *parent)
    : QLabel(parent)
{
}

void CustDetectionLabel::enterEvent(QEvent *event)
{
    QLabel::enterEvent(event);
    emit mouseEnterWidget();
}

void CustDetectionLabel::leaveEvent(QEvent *event)
{
    QLabel::leaveEvent(event);
    emit mouseLeaveWidget();
}

QColor CustDetectionLabel::flatColour()
{
    const QPixmap shown = pixmap(Qt::ReturnByValue);
    if (shown.isNull())
        return QColor();
    if (shown.cacheKey() == m_flatKey)
        return m_flat;
    m_flatKey = shown.cacheKey();
    m_flat = QColor();
    const QImage image = shown.toImage().convertToFormat(QImage::Format_ARGB32);
    const QRgb first = image.pixel(0, 0);
    for (int y = 0; y < image.height(); ++y) {
        const auto *line = reinterpret_cast<const QRgb *>(image.constScanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            if (line[x] != first)
                return m_flat;
        }
    }
    m_flat = QColor::fromRgba(first);
    return m_flat;
}

void CustDetectionLabel::paintEvent(QPaintEvent *event)
{
    // A tint (a pixmap of one colour) stretched over the label, which may lie over a live picture
    // repainted many times a second: a fill of its colour gives the same pixels for less.
    const QColor flat = hasScaledContents() ? flatColour() : QColor();
    if (!flat.isValid()) {
        QLabel::paintEvent(event);
        return;
    }
    if (flat.alpha() == 0)
        return;
    QPainter painter(this);
    painter.fillRect(event->rect().intersected(contentsRect()), flat);
}
