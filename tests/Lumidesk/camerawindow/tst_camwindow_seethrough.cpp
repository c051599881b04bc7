#include "camwindowfixture.h"

#include "camerawindow/keystonewidget.h"
#include "camerawindow/seethroughmask.h"

#include <QGuiApplication>
#include <QImage>
#include <QScreen>

using namespace camwindow;

namespace {

const QColor Backdrop(255, 0, 255);

// The share of pixels that are clearly not black.
double litShare(const QImage &image)
{
    int lit = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x)
            lit += qGray(image.pixel(x, y)) > 40 ? 1 : 0;
    }
    return double(lit) / (image.width() * image.height());
}

// The share of pixels that show the backdrop.
double backdropShare(const QImage &image)
{
    int shown = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x)
            shown += image.pixelColor(x, y) == Backdrop ? 1 : 0;
    }
    return double(shown) / (image.width() * image.height());
}

double meanGray(const QImage &image)
{
    double sum = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x)
            sum += qGray(image.pixel(x, y));
    }
    return sum / (image.width() * image.height());
}

QImage screenAt(const QRect &area)
{
    return QGuiApplication::primaryScreen()->grabWindow(0, area.x(), area.y(), area.width(), area.height()).toImage();
}

// A window of one colour below the camera window, so that the screen tells what the camera window
// covers and what it leaves clear.
std::unique_ptr<QWidget> showBackdrop(const QRect &place)
{
    auto backdrop = std::make_unique<QWidget>(nullptr, Qt::FramelessWindowHint);
    QPalette palette;
    palette.setColor(QPalette::Window, Backdrop);
    backdrop->setPalette(palette);
    backdrop->setAutoFillBackground(true);
    backdrop->setGeometry(place);
    backdrop->show();
    return backdrop;
}

} // namespace

// On a bare X server (Xvfb runs no compositing manager) a translucent camera window would be composed
// by the server at every picture and drawn black where clear: the window is opaque, and its shape keeps
// the frame, the picture drawn inside it, and leaves the frame's rounded corners and the margin of a
// resize clear.
class TestCamWindowSeeThrough : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void pictureShowsWithoutACompositor();
    void clearPartsShowTheDesktop();
    void compositorKeepsTheTranslucentLook();
};

void TestCamWindowSeeThrough::initTestCase()
{
    platform::PlatformBackend::select(platform::PlatformBackend::Simulated);
    QVERIFY(DocCamManager::getDocCamManager());
    plugOnly({makeCamera(0, 0x0815, QStringLiteral("Doc"))});
}

void TestCamWindowSeeThrough::pictureShowsWithoutACompositor()
{
    QVERIFY(!SeeThroughMask::compositing());
    const auto backdrop = showBackdrop(QRect(100, 50, 1200, 900));
    QVERIFY(QTest::qWaitForWindowExposed(backdrop.get()));
    auto window = makeWindow();
    window->comboBoxSource->setCurrentIndex(1);
    QVERIFY(window->getSourceCamera());
    QVERIFY(QTest::qWaitForWindowExposed(window.get()));

    // An opaque window, shaped to the frame, picture and all.
    QVERIFY(!window->testAttribute(Qt::WA_TranslucentBackground));
    QCOMPARE(window->mask().boundingRect(), window->frameCamera->geometry());
    QVERIFY(window->mask().contains(window->pictureRect()));
    const QRect picture(window->previewWindow()->mapToGlobal(QPoint(0, 0)), window->previewWindow()->size());
    QCOMPARE(picture, window->pictureRect().translated(window->pos()));
    const QRect middle(picture.center() - QPoint(150, 80), QSize(300, 160));
    // Once frames are drawn into the picture, the screen shows them there.
    QTRY_VERIFY_WITH_TIMEOUT(litShare(screenAt(middle)) > 0.5, 20000);
    const QImage shown = screenAt(middle);
    QVERIFY2(litShare(window->previewWindow()->grab().toImage()) > 0.5, "the picture itself shows the simulated page");
    QVERIFY2(litShare(shown) > 0.5, qPrintable(QStringLiteral("the screen shows %1 % lit over the picture")
                                                   .arg(litShare(shown) * 100)));
    QCOMPARE(backdropShare(shown), 0.0);
    // The whole picture up to the frame's border: nothing of what lies below shows through it.
    QCOMPARE(backdropShare(screenAt(picture)), 0.0);

    // The controls are drawn over the picture: the bottom bar's shaded background darkens it.
    window->showCameraWidgetContent();
    const QRect bar(window->bottomBar->mapToGlobal(QPoint(0, 0)), window->bottomBar->size());
    const QRect barInPicture(window->previewWindow()->mapFromGlobal(bar.topLeft()), bar.size());
    const auto darkening = [&] {
        const double underBar = meanGray(screenAt(bar));
        const double pictureThere = meanGray(window->previewWindow()->grab(barInPicture).toImage());
        return pictureThere > 0 ? underBar / pictureThere : 1.0;
    };
    QTRY_VERIFY2(darkening() < 0.7, qPrintable(QString::number(darkening())));
    QCOMPARE(backdropShare(screenAt(bar)), 0.0);
}

// Outside the frame's rounded border the desktop shows, not a square corner of the window. While an edge
// is dragged, the window is 150 pixels larger on every side so that the pointer stays on it; that
// margin must not cover the desktop either.
void TestCamWindowSeeThrough::clearPartsShowTheDesktop()
{
    const auto backdrop = showBackdrop(QRect(100, 50, 1200, 900));
    QVERIFY(QTest::qWaitForWindowExposed(backdrop.get()));
    auto window = makeWindow();
    window->setGeometry(400, 300, 700, 460);
    window->comboBoxSource->setCurrentIndex(1);
    QVERIFY(QTest::qWaitForWindowExposed(window.get()));
    const QRect picture = window->pictureRect().translated(window->pos());

    const QRect frame(window->frameCamera->mapToGlobal(QPoint(0, 0)), window->frameCamera->size());
    for (const QPoint &corner : {frame.topLeft(), frame.topRight(), frame.bottomLeft(), frame.bottomRight()})
        QTRY_COMPARE(backdropShare(screenAt(QRect(corner, QSize(1, 1)))), 1.0);
    // The border itself is the window's, along every edge.
    for (const QPoint &edge : {QPoint(frame.center().x(), frame.top()), QPoint(frame.center().x(), frame.bottom()),
                               QPoint(frame.left(), frame.center().y()), QPoint(frame.right(), frame.center().y())})
        QCOMPARE(backdropShare(screenAt(QRect(edge, QSize(1, 1)))), 0.0);

    emit window->leftResizer->mouseLeftClicked();
    QVERIFY(window->isResizing());
    QCOMPARE(window->geometry(), QRect(250, 150, 1000, 760));
    const int m = CameraMainWidget::ResizeMargin;
    QCOMPARE(window->mask().boundingRect(), QRect(m, m, 700, 460));
    QCOMPARE(window->pictureRect().translated(window->pos()), picture);
    // The margin shows the desktop below it, the picture stays where it was.
    QTRY_COMPARE(backdropShare(screenAt(QRect(260, 160, 130, 740))), 1.0);
    QCOMPARE(backdropShare(screenAt(QRect(260, 160, 980, 130))), 1.0);
    QTRY_VERIFY_WITH_TIMEOUT(litShare(screenAt(picture.adjusted(20, 20, -20, -20))) > 0.5, 20000);
    QCOMPARE(backdropShare(screenAt(picture)), 0.0);

    emit window->leftResizer->mouseDragWidget(QPoint(-50, 0));
    emit window->leftResizer->mouseLeftRelease();
    QCOMPARE(window->geometry(), QRect(350, 300, 750, 460));
    QCOMPARE(window->mask().boundingRect(), QRect(0, 0, 750, 460));
    QTRY_COMPARE(backdropShare(screenAt(window->pictureRect().translated(window->pos()))), 0.0);
}

void TestCamWindowSeeThrough::compositorKeepsTheTranslucentLook()
{
    SeeThroughMask::setCompositingOverride(1);
    auto window = makeWindow();
    window->comboBoxSource->setCurrentIndex(1);
    window->updateSeeThrough();
    QVERIFY(window->mask().isEmpty());
    QVERIFY(window->testAttribute(Qt::WA_TranslucentBackground));
    SeeThroughMask::setCompositingOverride(-1);
}

QTEST_MAIN(TestCamWindowSeeThrough)
#include "tst_camwindow_seethrough.moc"
