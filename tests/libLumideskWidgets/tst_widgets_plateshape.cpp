// A frameless window cut to the plate it paints: opaque, and shaped to the pixels its plate covers
// (not its rounded corners, not a band its plate leaves clear), as it is shown and as it is resized.
#include "plateshape.h"

#include <QFrame>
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

} // namespace

class TestPlateShape : public QObject
{
    Q_OBJECT

private slots:
    void cutToThePlate_data();
    void cutToThePlate();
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

QTEST_MAIN(TestPlateShape)
#include "tst_widgets_plateshape.moc"
