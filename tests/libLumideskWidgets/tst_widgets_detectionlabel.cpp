/*
 * Checks that a CustDetectionLabel renders pixel for pixel like a plain QLabel holding the same
 * pixmap. Each row gives both labels the same pixmap, the same scaling and a 640x360 size. Both
 * are rendered over the same gradient picture with only DrawChildren, so neither paints a window
 * background, and the two images are compared. The rows cover tints of several alphas, a clear
 * pixmap, a two-colour pixmap and an unstretched one.
 */
#include "custdetectionlabel.h"

#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPixmap>
#include <QtTest>

// The camera window's hover tint is a label stretched over the live picture: it must look exactly as
// a plain label with the same pixmap would, whatever the pixmap.
class TestWidgetsDetectionLabel : public QObject
{
    Q_OBJECT

private slots:
    void paintsAsAPlainLabel_data();
    void paintsAsAPlainLabel();
};

namespace {

QPixmap filled(const QColor &colour)
{
    QPixmap pixmap(16, 16);
    pixmap.fill(colour);
    return pixmap;
}

QPixmap twoColours()
{
    QPixmap pixmap = filled(QColor(0, 0, 0, 10));
    QPainter painter(&pixmap);
    // Source mode replaces pixels instead of blending: the left half becomes red at alpha 120 and
    // the right half stays black at alpha 10.
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    painter.fillRect(0, 0, 8, 16, QColor(255, 0, 0, 120));
    return pixmap;
}

// What lies below the label: a picture, never one colour.
QImage picture(const QSize &size)
{
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    QPainter painter(&image);
    QLinearGradient gradient(0, 0, size.width(), size.height());
    gradient.setColorAt(0, QColor(200, 150, 90));
    gradient.setColorAt(1, QColor(20, 60, 180));
    painter.fillRect(image.rect(), gradient);
    return image;
}

QImage paintedOver(QLabel &label)
{
    QImage image = picture(label.size());
    label.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
    return image;
}

} // namespace

void TestWidgetsDetectionLabel::paintsAsAPlainLabel_data()
{
    QTest::addColumn<QPixmap>("pixmap");
    QTest::addColumn<bool>("scaled");
    QTest::newRow("hover tint") << filled(QColor(0, 0, 0, 10)) << true;
    QTest::newRow("resting tint") << filled(QColor(0, 0, 0, 3)) << true;
    QTest::newRow("clear") << filled(Qt::transparent) << true;
    QTest::newRow("coloured tint") << filled(QColor(40, 120, 200, 77)) << true;
    QTest::newRow("two colours") << twoColours() << true;
    QTest::newRow("not stretched") << filled(QColor(0, 0, 0, 10)) << false;
}

void TestWidgetsDetectionLabel::paintsAsAPlainLabel()
{
    QFETCH(QPixmap, pixmap);
    QFETCH(bool, scaled);
    CustDetectionLabel detection;
    QLabel plain;
    for (QLabel *label : {static_cast<QLabel *>(&detection), &plain}) {
        label->setScaledContents(scaled);
        label->setPixmap(pixmap);
        label->resize(640, 360);
    }
    const QImage expected = paintedOver(plain);
    // The plain label must visibly change the picture, unless its pixmap's top-left pixel is fully
    // clear; the clear row is the only one where identical images are accepted.
    QVERIFY(expected != picture(plain.size()) || pixmap.toImage().pixelColor(0, 0).alpha() == 0);
    QCOMPARE(paintedOver(detection), expected);
}

QTEST_MAIN(TestWidgetsDetectionLabel)
#include "tst_widgets_detectionlabel.moc"
