// The screen judge kept honest: windows that show on the screen what a fault of a program would show,
// planted on purpose, on a bare server and under compositing managers. Each planted window must fail
// for the reason planted, and its sound twin must pass. The reference each is judged against is the
// sound window's, as a program that believes its windows sound would give it.

#include "desktoppicture.h"
#include "screenjudge.h"
#include "testdesktop.h"
#include "xmanagerview.h"

#include "desktop/seethroughshape.h"
#include "simulated/simulatedframegenerator.h"

#include <QPainter>
#include <QPainterPath>
#include <QScreen>
#include <QtTest>

namespace {

// What a window shows on the screen against what it believes it shows.
enum Plant {
    Sound,
    // Nothing drawn: the window's pixels are whatever its background leaves.
    Nothing,
    // All black.
    Black,
    // A band of 12 rows under its plate shown black, where it leaves the screen to what lies below.
    BlackFoot,
    // A rounded corner shown black.
    BlackCorner,
    // Another window's drawing in place of its own.
    OtherDrawing,
    // A camera picture of another view of the scene.
    OtherPicture,
};

const int FootRows = 12;
const int Radius = 14;
const QSize FrameSize(1280, 720);

// A dialog-like window: a rounded plate of its own colours with a few marks on it, a clear foot under
// the plate (as the settings dialog has), and a camera picture in its middle. Without a compositor its
// clear parts are cut away (an X shape), as the programs' see-through windows are.
class Specimen : public QWidget
{
public:
    Specimen(const QRect &geometry, const QColor &plate)
        : m_plate(plate)
    {
        // Past the manager: it neither places nor frames it, nor keeps it waiting for the focus, on any
        // desktop; a compositor draws it as it draws every window.
        setWindowFlags(Qt::Window | Qt::FramelessWindowHint | Qt::X11BypassWindowManagerHint);
        setAttribute(Qt::WA_TranslucentBackground);
        setGeometry(geometry);
        platform::SimulatedFrameGenerator().render(m_frame, FrameSize, 0);
        plant(Sound);
    }

    // What the screen is to show from now on; the window believes it shows the sound drawing.
    void plant(Plant planted)
    {
        m_planted = planted;
        const QRegion shape = platform::SeeThroughShape::mask(plateRegion(planted));
        if (!shape.isEmpty())
            setMask(shape);
        update();
    }

    // Its sound rendering, the reference a program that believes it sound gives.
    QImage believed()
    {
        const Plant planted = m_planted;
        m_planted = Sound;
        const QImage image = grab().toImage();
        m_planted = planted;
        return image;
    }

    QRect pictureArea() const { return QRect(40, 60, width() - 80, height() - 120 - FootRows); }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setCompositionMode(QPainter::CompositionMode_Source);
        painter.fillRect(rect(), Qt::transparent);
        switch (m_planted) {
        case Nothing:
            return;
        case Black:
            painter.fillRect(rect(), Qt::black);
            return;
        case OtherDrawing:
            drawPlate(painter, QColor(40, 120, 60), Qt::yellow);
            return;
        default:
            break;
        }
        drawPlate(painter, m_plate, QColor(30, 30, 140));
        const QRect picture = pictureArea();
        QImage frame = m_frame;
        if (m_planted == OtherPicture)
            platform::SimulatedFrameGenerator().render(frame, FrameSize, 0, QRectF(0.3, 0.2, 0.5, 0.5));
        const QSize fitted = frame.size().scaled(picture.size(), Qt::KeepAspectRatio);
        const QRect target(picture.topLeft() + QPoint((picture.width() - fitted.width()) / 2,
                                                      (picture.height() - fitted.height()) / 2),
                           fitted);
        painter.fillRect(picture, Qt::black);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.drawImage(target, frame);
        if (m_planted == BlackFoot)
            painter.fillRect(0, height() - FootRows, width(), FootRows, Qt::black);
        if (m_planted == BlackCorner) {
            QPainterPath corner;
            corner.addRect(0, 0, Radius, Radius);
            painter.setRenderHint(QPainter::Antialiasing, false);
            painter.fillPath(corner - plate(), Qt::black);
        }
    }

private:
    QPainterPath plate() const
    {
        QPainterPath path;
        path.addRoundedRect(QRectF(0, 0, width(), height() - FootRows), Radius, Radius);
        return path;
    }

    // Where the window draws: its plate, and what a plant draws besides.
    QRegion plateRegion(Plant planted) const
    {
        QRegion region(plate().toFillPolygon().toPolygon());
        if (planted == BlackFoot)
            region += QRect(0, height() - FootRows, width(), FootRows);
        if (planted == BlackCorner)
            region += QRect(0, 0, Radius, Radius);
        return region;
    }

    void drawPlate(QPainter &painter, const QColor &colour, const QColor &marks)
    {
        painter.setRenderHint(QPainter::Antialiasing);
        painter.fillPath(plate(), colour);
        painter.setRenderHint(QPainter::Antialiasing, false);
        for (int row = 0; row < 3; ++row)
            painter.fillRect(QRect(20 + 90 * row, 16, 70, 24), marks);
        painter.setPen(marks);
        painter.drawText(QRect(20, height() - FootRows - 50, width() - 40, 40), Qt::AlignCenter,
                         QStringLiteral("A specimen of a dialog"));
    }

    QColor m_plate;
    QImage m_frame;
    Plant m_planted = Sound;
};

ScreenJudge::Window judged(Specimen *window, const QString &name)
{
    ScreenJudge::Window judged = ScreenJudge::of(window, name);
    judged.painted = [window] { return window->believed(); };
    judged.pictures = [window] { return QList<ScreenJudge::Picture>{{window->pictureArea(), FrameSize, {}}}; };
    return judged;
}

bool onScreen(QWidget *window)
{
    return QTest::qWaitForWindowExposed(window) && XManagerView::waitUntilQuiet(100);
}

// The longest a planted fault is looked at: it never passes, so each planted row takes this.
const int PlantedMs = 1500;

// An opaque window that shows a still of the screen where it lies, as the pen's overlay does without a
// compositor.
class Still : public QWidget
{
public:
    Still(const QRect &geometry, const QImage &screen)
        : m_screen(screen)
    {
        setWindowFlags(Qt::Window | Qt::FramelessWindowHint | Qt::X11BypassWindowManagerHint);
        setGeometry(geometry);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter(this).drawImage(QPoint(), m_screen, geometry());
    }

private:
    QImage m_screen;
};

} // namespace

class TestScreenJudge : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void plantedFaultsFail_data();
    void plantedFaultsFail();
    void coveredWholeFailsUnlessMeant();
    void seenThroughAStill_data();
    void seenThroughAStill();

private:
    std::unique_ptr<TestDesktop> m_desktop;
};

void TestScreenJudge::initTestCase()
{
    QCOMPARE(QGuiApplication::platformName(), QStringLiteral("xcb"));
    const QList<int> desktops = TestDesktop::ofThisRun();
    QVERIFY2(desktops.size() == 1, "LUMIDESK_DESKTOP names the one desktop of the run");
    m_desktop = std::make_unique<TestDesktop>(desktops.first());
    const QString started = m_desktop->start();
    QVERIFY2(started.isEmpty(), qPrintable(started));
    QCOMPARE(platform::SeeThroughShape::compositing(), m_desktop->composited());
}

void TestScreenJudge::cleanupTestCase()
{
    m_desktop.reset();
}

void TestScreenJudge::plantedFaultsFail_data()
{
    QTest::addColumn<int>("plant");
    // What the fault must name.
    QTest::addColumn<QString>("reason");
    QTest::newRow("sound") << int(Sound) << QString();
    QTest::newRow("nothing drawn") << int(Nothing) << QString();
    QTest::newRow("black") << int(Black) << QStringLiteral("flat colour");
    QTest::newRow("black foot") << int(BlackFoot) << QStringLiteral("see-through");
    QTest::newRow("black corner") << int(BlackCorner) << QStringLiteral("see-through");
    QTest::newRow("another window's drawing") << int(OtherDrawing) << QStringLiteral("drawn");
    QTest::newRow("another picture") << int(OtherPicture) << QStringLiteral("camera picture");
}

void TestScreenJudge::plantedFaultsFail()
{
    QFETCH(int, plant);
    QFETCH(QString, reason);

    Specimen window(QRect(500, 300, 480, 360), QColor(226, 226, 226));
    window.show();
    window.plant(Plant(plant));
    QVERIFY(onScreen(&window));
    const QStringList faults = ScreenJudge::faults({judged(&window, QStringLiteral("specimen"))},
                                                   plant == Sound ? 5000 : PlantedMs);
    if (plant == Sound) {
        QVERIFY2(faults.isEmpty(), qPrintable(faults.join(QLatin1Char('\n'))));
        return;
    }
    QVERIFY2(!faults.isEmpty(), "the planted fault passed");
    QVERIFY2(faults.join(QLatin1Char(' ')).contains(reason), qPrintable(faults.join(QLatin1Char('\n'))));
}

// A window that must be seen and has nothing left to judge fails, unless a window of ours meant to lie
// over it covers it.
void TestScreenJudge::coveredWholeFailsUnlessMeant()
{
    Specimen under(QRect(600, 400, 300, 200), QColor(226, 226, 226));
    Specimen over(QRect(560, 360, 380, 300), QColor(200, 220, 240));
    under.show();
    QVERIFY(onScreen(&under));
    over.show();
    QVERIFY(onScreen(&over));
    const QStringList unmeant = ScreenJudge::faults({judged(&under, QStringLiteral("under"))}, PlantedMs);
    QVERIFY2(unmeant.join(QLatin1Char(' ')).contains(QStringLiteral("nothing of it shows")),
             qPrintable(unmeant.join(QLatin1Char('\n'))));
    ScreenJudge::Window meant = judged(&under, QStringLiteral("under"));
    meant.meantUnder = {quint32(over.winId())};
    const QStringList faults = ScreenJudge::faults({meant, judged(&over, QStringLiteral("over"))});
    QVERIFY2(faults.isEmpty(), qPrintable(faults.join(QLatin1Char('\n'))));
}

void TestScreenJudge::seenThroughAStill_data()
{
    QTest::addColumn<bool>("stale");
    QTest::newRow("the screen as it is") << false;
    QTest::newRow("the screen before the window came") << true;
}

// A window seen through a still of the screen is judged in the still: a still taken before the window
// showed (or while another window lay over it) fails it.
void TestScreenJudge::seenThroughAStill()
{
    QFETCH(bool, stale);
    const QRect screenArea = QGuiApplication::primaryScreen()->geometry();
    // The desktop alone, as the screen showed it before the window came (read from the screen, it could
    // still hold a window a compositor fades out).
    QImage before(screenArea.size(), QImage::Format_RGB32);
    for (int y = 0; y < before.height(); ++y) {
        for (int x = 0; x < before.width(); ++x)
            before.setPixel(x, y, DesktopPicture::colourAt(QPoint(x, y)));
    }
    Specimen under(QRect(600, 400, 480, 360), QColor(226, 226, 226));
    under.show();
    QVERIFY(onScreen(&under));
    const QImage shown = stale ? before : ScreenJudge::screen(screenArea);
    Still still(QRect(400, 300, 880, 560), shown);
    still.show();
    QVERIFY(onScreen(&still));
    // A compositor may fade a window in: the still is judged once it shows.
    const QPoint middle = under.geometry().center();
    QTRY_VERIFY_WITH_TIMEOUT(ScreenJudge::screen(QRect(middle, QSize(1, 1))).pixel(0, 0) == shown.pixel(middle), 10000);
    ScreenJudge::Window through = judged(&under, QStringLiteral("under"));
    through.seenThrough = {quint32(still.winId())};
    const QStringList faults = ScreenJudge::faults({through}, stale ? PlantedMs : 5000);
    QVERIFY2(faults.isEmpty() != stale, qPrintable(faults.isEmpty() ? QStringLiteral("no fault found") : faults.join(QLatin1Char('\n'))));
}

QTEST_MAIN(TestScreenJudge)
#include "tst_screenjudge.moc"
