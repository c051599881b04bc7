// A frameless window cut to the plate it paints: opaque, and shaped to the pixels its plate covers
// (not its rounded corners, not a band its plate leaves clear), as it is shown and as it is resized.
#include "livewarningdialog.h"
#include "notificationdialog.h"
#include "plateshape.h"
#include "popupbutton.h"
#include "warningdialog.h"

#include <QFrame>
#include <QPainter>
#include <QPainterPath>
#include <QRandomGenerator>
#include <QTest>
#include <QVBoxLayout>

#include <memory>

namespace {

const int Radius = 8;
const int Strip = 12;

// A window that paints a plate with rounded corners and leaves a strip clear below it, as the general
// settings dialog does; with a background of its own or without.
std::unique_ptr<QWidget> makeWindow(bool ownBackground)
{
    auto window = std::make_unique<QWidget>(nullptr, Qt::Dialog | Qt::FramelessWindowHint);
    window->setObjectName(QStringLiteral("window"));
    if (ownBackground)
        window->setStyleSheet(QStringLiteral("#window{background-color:#e5e5e5;}"));
    auto *layout = new QVBoxLayout(window.get());
    layout->setContentsMargins(0, 0, 0, Strip);
    auto *plate = new QFrame;
    plate->setObjectName(QStringLiteral("plate"));
    plate->setStyleSheet(QStringLiteral("#plate{background-color:#336699;border-radius:%1px;}").arg(Radius));
    layout->addWidget(plate);
    window->resize(200, 120);
    return window;
}

// Where the window's shape holds each point of the plate's outline, and of what lies outside it.
QString shapeFaults(const QWidget *window)
{
    const QRegion shape = window->mask();
    const int plateBottom = window->height() - Strip - 1;
    const QList<QPair<QPoint, bool>> expected = {
        {QPoint(0, 0), false},
        {QPoint(window->width() - 1, 0), false},
        {QPoint(0, plateBottom), false},
        {QPoint(window->width() - 1, plateBottom), false},
        {QPoint(window->width() / 2, plateBottom + 1), false},
        {QPoint(window->width() / 2, window->height() - 1), false},
        {QPoint(Radius, 0), true},
        {QPoint(0, Radius), true},
        {QPoint(window->width() / 2, window->height() / 2), true},
        {QPoint(window->width() / 2, plateBottom), true},
        {QPoint(window->width() - 1, plateBottom - Radius), true},
    };
    QStringList faults;
    for (const auto &point : expected) {
        if (shape.contains(point.first) != point.second)
            faults << QStringLiteral("(%1,%2) %3").arg(point.first.x()).arg(point.first.y())
                              .arg(point.second ? QStringLiteral("left out") : QStringLiteral("kept"));
    }
    return faults.join(QStringLiteral(", "));
}

// A window that paints an image as it is, over nothing of its own.
class ImageWindow : public QWidget
{
public:
    explicit ImageWindow(const QImage &image)
        : QWidget(nullptr, Qt::Dialog | Qt::FramelessWindowHint)
        , m_image(image)
    {
        resize(image.size());
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.drawImage(0, 0, m_image);
    }

private:
    QImage m_image;
};

int threshold(PlateShape::Keep keep)
{
    return keep == PlateShape::Covered ? 255 : 128;
}

// The pixels at least `alpha` opaque, in the rectangles the window system is given: rows of the same
// runs make one band; bands from the top, runs from the left.
QVector<QRect> eachPixel(const QImage &image, int alpha)
{
    QVector<QRect> rects;
    QVector<QPair<int, int>> band;
    int bandTop = 0;
    const auto closeBand = [&](int bottom) {
        for (const auto &run : qAsConst(band))
            rects << QRect(run.first, bandTop, run.second - run.first, bottom - bandTop);
    };
    for (int y = 0; y < image.height(); ++y) {
        QVector<QPair<int, int>> runs;
        for (int x = 0; x < image.width(); ++x) {
            if (qAlpha(image.pixel(x, y)) < alpha)
                continue;
            if (!runs.isEmpty() && runs.last().second == x)
                runs.last().second = x + 1;
            else
                runs << qMakePair(x, x + 1);
        }
        if (y > 0 && runs == band)
            continue;
        closeBand(y);
        band = runs;
        bandTop = y;
    }
    closeBand(image.height());
    return rects;
}

// Empty when the region is `expected`, rectangle for rectangle, else the first difference.
QString regionFaults(const QRegion &region, const QVector<QRect> &expected)
{
    const QVector<QRect> rects(region.begin(), region.end());
    for (int i = 0; i < qMax(rects.size(), expected.size()); ++i) {
        const QRect got = rects.value(i);
        const QRect wanted = expected.value(i);
        if (got != wanted)
            return QStringLiteral("rectangle %1 of %2 is (%3,%4 %5x%6), not (%7,%8 %9x%10) of %11")
                    .arg(i).arg(rects.size()).arg(got.x()).arg(got.y()).arg(got.width()).arg(got.height())
                    .arg(wanted.x()).arg(wanted.y()).arg(wanted.width()).arg(wanted.height()).arg(expected.size());
    }
    return QString();
}

// Every alpha from clear to opaque, one a column, over a few rows; the row's width no multiple of 8.
QImage alphaRamp()
{
    QImage image(257, 3, QImage::Format_ARGB32_Premultiplied);
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x)
            image.setPixel(x, y, qPremultiply(qRgba(40, 90, 200, qMin(x, 255))));
    }
    return image;
}

// Speckles of every alpha, no two rows alike: many runs a row, many bands.
QImage speckles(const QSize &size)
{
    QRandomGenerator random(1717);
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const int draw = int(random.bounded(4));
            const int alpha = draw == 0 ? 0 : draw == 1 ? 255 : int(random.bounded(256));
            image.setPixel(x, y, qPremultiply(qRgba(200, 30, 30, alpha)));
        }
    }
    return image;
}

// Rounded plates drawn smooth, as the windows' plates are: two in a row, one below with a hole.
QImage roundedPlates(const QSize &size, int alpha)
{
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(51, 102, 153, alpha));
    const int half = size.width() / 2;
    painter.drawRoundedRect(QRectF(0, 0, half - 3, size.height() / 2), 8, 8);
    painter.drawRoundedRect(QRectF(half + 2.5, 0.5, size.width() - half - 3, size.height() / 2), 11, 11);
    QPainterPath ring;
    ring.addRoundedRect(QRectF(4, size.height() / 2 + 4, size.width() - 8, size.height() / 2 - 8), 6, 6);
    ring.addEllipse(QRectF(size.width() / 3, size.height() * 0.6, size.width() / 4, size.height() / 5));
    painter.drawPath(ring);
    return image;
}

QImage filled(const QSize &size, const QColor &colour)
{
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    image.fill(colour);
    return image;
}

} // namespace

class TestPlateShape : public QObject
{
    Q_OBJECT

private slots:
    void cutToThePlate_data();
    void cutToThePlate();
    void keepsWhatIsPainted_data();
    void keepsWhatIsPainted();
    void windowsInUse_data();
    void windowsInUse();
};

void TestPlateShape::cutToThePlate_data()
{
    QTest::addColumn<bool>("ownBackground");
    QTest::newRow("window without a background of its own") << false;
    // Its own background lies under the plate: a translucent window never painted it.
    QTest::newRow("window with a background of its own") << true;
}

// Opaque, whatever the display (a translucent window's clear pixels come out black without a
// compositor), and cut to its plate before it is first on the screen; resized larger, the shape
// grows with the plate, and smaller, it shrinks with it.
void TestPlateShape::cutToThePlate()
{
    QFETCH(bool, ownBackground);
    const auto window = makeWindow(ownBackground);
    window->setAttribute(Qt::WA_TranslucentBackground);
    PlateShape *shape = PlateShape::follow(window.get());
    QCOMPARE(PlateShape::follow(window.get()), shape);
    QVERIFY(!window->testAttribute(Qt::WA_TranslucentBackground));
    QVERIFY(!window->testAttribute(Qt::WA_NoSystemBackground));

    // Shaped as it is shown, before the event loop puts it on the screen.
    window->show();
    QVERIFY2(shapeFaults(window.get()).isEmpty(), qPrintable(shapeFaults(window.get())));
    QVERIFY(QTest::qWaitForWindowExposed(window.get()));
    QVERIFY2(shapeFaults(window.get()).isEmpty(), qPrintable(shapeFaults(window.get())));

    window->resize(320, 260);
    QTRY_VERIFY2(shapeFaults(window.get()).isEmpty(), qPrintable(shapeFaults(window.get())));
    window->resize(150, 80);
    QTRY_VERIFY2(shapeFaults(window.get()).isEmpty(), qPrintable(shapeFaults(window.get())));
}

void TestPlateShape::keepsWhatIsPainted_data()
{
    QTest::addColumn<QImage>("image");
    QTest::addColumn<int>("keep");
    for (const PlateShape::Keep keep : {PlateShape::Covered, PlateShape::Painted}) {
        const char *kept = keep == PlateShape::Covered ? "covered" : "painted";
        QTest::addRow("every alpha, %s", kept) << alphaRamp() << int(keep);
        QTest::addRow("speckles, %s", kept) << speckles(QSize(67, 23)) << int(keep);
        QTest::addRow("rounded plates, %s", kept) << roundedPlates(QSize(203, 121), 255) << int(keep);
        QTest::addRow("half-transparent rounded plates, %s", kept) << roundedPlates(QSize(96, 64), 153) << int(keep);
        QTest::addRow("all opaque, %s", kept) << filled(QSize(9, 5), Qt::black) << int(keep);
        QTest::addRow("all clear, %s", kept) << filled(QSize(9, 5), Qt::transparent) << int(keep);
        QTest::addRow("one column, %s", kept) << speckles(QSize(1, 40)) << int(keep);
        QTest::addRow("one byte's width less one, %s", kept) << speckles(QSize(7, 9)) << int(keep);
        QTest::addRow("one byte's width and one, %s", kept) << speckles(QSize(9, 9)) << int(keep);
        QTest::addRow("eight bytes' width and one, %s", kept) << speckles(QSize(65, 4)) << int(keep);
    }
}

// The shape holds exactly the pixels the window paints at least as opaque as it keeps, in the fewest
// rectangles such a region has (bands of rows alike), which the window system takes one by one.
void TestPlateShape::keepsWhatIsPainted()
{
    QFETCH(QImage, image);
    QFETCH(int, keep);
    ImageWindow window(image);
    const QRegion plate = PlateShape::plateOf(&window, PlateShape::Keep(keep));
    const QString faults = regionFaults(plate, eachPixel(image, threshold(PlateShape::Keep(keep))));
    QVERIFY2(faults.isEmpty(), qPrintable(faults));
}

void TestPlateShape::windowsInUse_data()
{
    QTest::addColumn<QString>("window");
    QTest::newRow("notification") << QStringLiteral("notification");
    QTest::newRow("warning") << QStringLiteral("warning");
    QTest::newRow("live warning") << QStringLiteral("live warning");
    QTest::newRow("capture mode menu") << QStringLiteral("capture mode menu");
    QTest::newRow("plate above a clear strip") << QStringLiteral("plate");
}

// The windows cut to their plates, as they paint: their shapes hold what they paint.
void TestPlateShape::windowsInUse()
{
    QFETCH(QString, window);
    std::unique_ptr<QWidget> shown;
    PlateShape::Keep keep = PlateShape::Covered;
    if (window == QLatin1String("notification")) {
        shown = std::make_unique<NotificationDialog>();
    } else if (window == QLatin1String("warning")) {
        shown = std::make_unique<WarningDialog>();
    } else if (window == QLatin1String("live warning")) {
        shown = std::make_unique<LiveWarningDialog>();
    } else if (window == QLatin1String("capture mode menu")) {
        // Rows of the capture modes, half-transparent over the menu's ground.
        keep = PlateShape::Painted;
        shown = std::make_unique<QFrame>(nullptr, Qt::Popup);
        auto *layout = new QVBoxLayout(shown.get());
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(0);
        for (int mode = 0; mode < 3; ++mode) {
            auto *button = new PopupButton(shown.get(), Qt::Widget);
            button->switchIcon(mode);
            layout->addWidget(button);
        }
        shown->adjustSize();
    } else {
        shown = makeWindow(true);
    }
    PlateShape::follow(shown.get(), keep);
    shown->show();
    QVERIFY(QTest::qWaitForWindowExposed(shown.get()));
    const QImage painted = PlateShape::paintingOf(shown.get());
    const QVector<QRect> expected = eachPixel(painted, threshold(keep));
    QVERIFY(!expected.isEmpty());
    const QString faults = regionFaults(PlateShape::plateOf(shown.get(), keep), expected);
    QVERIFY2(faults.isEmpty(), qPrintable(faults));
    const QString shapeFaults = regionFaults(shown->mask(), expected);
    QVERIFY2(shapeFaults.isEmpty(), qPrintable(shapeFaults));
}

QTEST_MAIN(TestPlateShape)
#include "tst_widgets_plateshape.moc"
