// The screen judge kept honest: windows that show on the screen what a fault of a program would show,
// planted on purpose, on a bare server and under compositing managers. Each planted window must fail
// for the reason planted, and its sound twin must pass. The reference each is judged against is the
// sound window's, as a program that believes its windows sound would give it; or, for a window the
// program draws wrong, its own faulty rendering, which only what the test knows of the window (its
// size, its plate's outline, the camera it shows, the colour of a board) tells from the sound one. A
// window the test names fails when it is not on the screen, whatever its program says of it.

#include "desktoppicture.h"
#include "screenjudge.h"
#include "testdesktop.h"
#include "xmanagerview.h"
#include "xstackorder.h"

#include "desktop/seethroughshape.h"
#include "simulated/simulatedframegenerator.h"

#include <QPainter>
#include <QPainterPath>
#include <QScreen>
#include <QWindow>
#include <QX11Info>
#include <QtTest>

#include <xcb/xcb.h>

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
    // Drawn wrong by the program, which renders what the screen shows:
    // - square corners in place of the rounded ones;
    SquareCorners,
    // - the band under its plate filled with the plate;
    FilledFoot,
    // - the plate 12 rows short of its outline, the desktop showing there;
    ShortPlate,
    // - the window 12 rows short, its plate and foot with it;
    ShortWindow,
    // - the picture of the camera on another desk;
    OtherCamera,
    // - no picture, its ground where it lies;
    NoPicture,
    // - no picture, and its controls said to lie over all of it.
    NoPictureUnderControls,
};

bool drawnWrong(Plant plant)
{
    return plant >= SquareCorners;
}

const int FootRows = 12;
const int Radius = 14;
const QSize FrameSize(1280, 720);
// The desk of the camera its picture comes from: not the first, so that a judge that does not tell
// desks apart fails the sound window.
const int Desk = 1;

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
        platform::SimulatedFrameGenerator(Desk).render(m_frame, FrameSize, 0);
        plant(Sound);
    }

    // What the screen is to show from now on; the window believes it shows the sound drawing, unless
    // the program draws it wrong.
    void plant(Plant planted)
    {
        m_planted = planted;
        if (planted == ShortWindow)
            resize(width(), height() - FootRows);
        const QRegion shape = platform::SeeThroughShape::mask(plateRegion(planted));
        if (!shape.isEmpty())
            setMask(shape);
        update();
    }

    // Its rendering as the program believes it: the sound one, or the faulty one it draws.
    QImage believed()
    {
        if (drawnWrong(m_planted))
            return grab().toImage();
        const Plant planted = m_planted;
        m_planted = Sound;
        const QImage image = grab().toImage();
        m_planted = planted;
        return image;
    }

    static QMargins pictureMargins() { return QMargins(40, 60, 40, 60 + FootRows); }
    // The controls the program says lie over its picture.
    QRegion overlays() const { return m_planted == NoPictureUnderControls ? QRegion(pictureArea()) : QRegion(); }
    QRect pictureArea() const { return rect().marginsRemoved(pictureMargins()); }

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
        if (m_planted == FilledFoot)
            painter.fillRect(0, height() - FootRows - Radius, width(), FootRows + Radius, m_plate);
        if (m_planted == NoPicture || m_planted == NoPictureUnderControls)
            return;
        const QRect picture = pictureArea();
        QImage frame = m_frame;
        if (m_planted == OtherPicture)
            platform::SimulatedFrameGenerator(Desk).render(frame, FrameSize, 0, QRectF(0.3, 0.2, 0.5, 0.5));
        if (m_planted == OtherCamera)
            platform::SimulatedFrameGenerator(Desk + 1).render(frame, FrameSize, 0);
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
        const int foot = m_planted == ShortPlate ? 2 * FootRows : FootRows;
        const int radius = m_planted == SquareCorners ? 0 : Radius;
        QPainterPath path;
        path.addRoundedRect(QRectF(0, 0, width(), height() - foot), radius, radius);
        return path;
    }

    // Where the window draws: its plate, and what a plant draws besides.
    QRegion plateRegion(Plant planted) const
    {
        QRegion region(plate().toFillPolygon().toPolygon());
        if (planted == BlackFoot || planted == FilledFoot)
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

// Judged with the camera it shows, and where the test states them, its size and its plate.
ScreenJudge::Window judged(Specimen *window, const QString &name, const QSize &size = QSize())
{
    ScreenJudge::Window judged = ScreenJudge::of(window, name);
    judged.painted = [window] { return window->believed(); };
    judged.pictures = [window] {
        return QList<ScreenJudge::Picture>{{Specimen::pictureMargins(), FrameSize, Desk, window->overlays()}};
    };
    if (!size.isEmpty()) {
        judged.size = size;
        judged.plates = {ScreenJudge::Plate{QMargins(0, 0, 0, FootRows), Radius}};
    }
    return judged;
}

bool onScreen(QWidget *window)
{
    return QTest::qWaitForWindowExposed(window) && XManagerView::waitUntilQuiet(100);
}

// The longest a planted fault is looked at: it never passes, so each planted row takes this.
const int PlantedMs = 1500;

// Whether the screen shows the desktop over most of the area: no window of an earlier row left there.
bool desktopShownIn(const QRect &area)
{
    const QImage screen = ScreenJudge::screen(area);
    qint64 seen = 0;
    qint64 shown = 0;
    for (int y = 0; y < screen.height(); y += 4) {
        for (int x = 0; x < screen.width(); x += 4) {
            ++seen;
            if (screen.pixel(x, y) == DesktopPicture::colourAt(area.topLeft() + QPoint(x, y)))
                ++shown;
        }
    }
    return seen > 0 && shown * 10 >= seen * 9;
}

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

// A plain white board with a stroke on it, as the pen's whiteboard is, or the board a fault shows.
enum BoardPlant {
    SoundBoard,
    // Painted black, and rendered so by the program, which takes it for right.
    BlackBoard,
    // Left clear, the desktop showing through it.
    ClearBoard,
    // A second stroke, where the test drew none.
    StrayStroke,
};

class Board : public QWidget
{
public:
    Board(const QRect &geometry, BoardPlant plant)
        : m_plant(plant)
    {
        setWindowFlags(Qt::Window | Qt::FramelessWindowHint | Qt::X11BypassWindowManagerHint);
        setAttribute(Qt::WA_TranslucentBackground);
        setGeometry(geometry);
    }

    // Where the test drew: a blue stroke across the middle.
    QRect stroke() const { return QRect(40, height() / 2 - 3, width() - 80, 6); }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setCompositionMode(QPainter::CompositionMode_Source);
        QColor ground(Qt::white);
        if (m_plant == BlackBoard)
            ground = Qt::black;
        else if (m_plant == ClearBoard)
            ground = Qt::transparent;
        painter.fillRect(rect(), ground);
        painter.fillRect(stroke(), QColor(0x29, 0xaa, 0xe1));
        if (m_plant == StrayStroke)
            painter.fillRect(stroke().translated(0, height() / 4).adjusted(0, -10, 0, 10), QColor(0x29, 0xaa, 0xe1));
    }

private:
    BoardPlant m_plant;
};

// A window of one colour with a few marks, whose native window the test makes anew in a row, as the toolkit
// does for some changes of a window.
class Plain : public QWidget
{
public:
    explicit Plain(const QRect &geometry)
    {
        setWindowFlags(Qt::Window | Qt::FramelessWindowHint | Qt::X11BypassWindowManagerHint);
        setGeometry(geometry);
        setAutoFillBackground(true);
        QPalette colours = palette();
        colours.setColor(QPalette::Window, QColor(200, 120, 40));
        setPalette(colours);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.fillRect(QRect(20, 20, 120, 40), QColor(30, 30, 140));
        painter.drawText(QRect(20, 80, width() - 40, 40), Qt::AlignCenter, QStringLiteral("A plain window"));
    }
};

// What becomes of a window the test names after it was named.
enum Afterwards { StaysShown, Hidden, Deleted, MadeAnew };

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
    void boardJudgedAgainstItsColour_data();
    void boardJudgedAgainstItsColour();
    void aWindowNamedMustBeOnTheScreen_data();
    void aWindowNamedMustBeOnTheScreen();
    void inputOnlyWindowsShowNothing_data();
    void inputOnlyWindowsShowNothing();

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
    // Whether the test states the window's size and plate.
    QTest::addColumn<bool>("stated");
    // What the fault must name.
    QTest::addColumn<QString>("reason");
    QTest::newRow("sound") << int(Sound) << false << QString();
    QTest::newRow("sound, its form stated") << int(Sound) << true << QString();
    QTest::newRow("nothing drawn") << int(Nothing) << false << QString();
    QTest::newRow("black") << int(Black) << false << QStringLiteral("flat colour");
    QTest::newRow("black foot") << int(BlackFoot) << false << QStringLiteral("see-through");
    QTest::newRow("black foot, its form stated") << int(BlackFoot) << true << QStringLiteral("outside its plates' outline");
    QTest::newRow("black corner") << int(BlackCorner) << false << QStringLiteral("see-through");
    QTest::newRow("black corner, its form stated") << int(BlackCorner) << true << QStringLiteral("outside its plates' outline");
    QTest::newRow("another window's drawing") << int(OtherDrawing) << false << QStringLiteral("drawn");
    QTest::newRow("another picture") << int(OtherPicture) << false << QStringLiteral("camera picture");
    QTest::newRow("square corners") << int(SquareCorners) << true << QStringLiteral("outside its plates' outline");
    QTest::newRow("the foot filled") << int(FilledFoot) << true << QStringLiteral("outside its plates' outline");
    QTest::newRow("the plate short") << int(ShortPlate) << true << QStringLiteral("its plate shows what lies below");
    QTest::newRow("the window short") << int(ShortWindow) << true << QStringLiteral("where its form is 480x360");
    QTest::newRow("another camera") << int(OtherCamera) << false << QStringLiteral("camera picture");
    QTest::newRow("no picture") << int(NoPicture) << false << QStringLiteral("camera picture");
    QTest::newRow("no picture, under controls") << int(NoPictureUnderControls) << false
                                                << QStringLiteral("less than half of its camera picture");
}

void TestScreenJudge::plantedFaultsFail()
{
    QFETCH(int, plant);
    QFETCH(bool, stated);
    QFETCH(QString, reason);

    const QRect form(500, 300, 480, 360);
    // The row before had its window at the same place, which a compositor left behind by a loaded
    // machine may show still: a window that draws nothing would pass for it.
    QVERIFY2(QTest::qWaitFor([&form] { return desktopShownIn(form); }, 10000),
             "the window of the row before is still on the screen");
    Specimen window(form, QColor(226, 226, 226));
    window.show();
    window.plant(Plant(plant));
    QVERIFY(onScreen(&window));
    const QStringList faults = ScreenJudge::faults({judged(&window, QStringLiteral("specimen"), stated ? form.size() : QSize())},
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
    const QStringList unmeant = ScreenJudge::faults({judged(&under, QStringLiteral("under"), under.size())}, PlantedMs);
    QVERIFY2(unmeant.join(QLatin1Char(' ')).contains(QStringLiteral("nothing of it shows")),
             qPrintable(unmeant.join(QLatin1Char('\n'))));
    ScreenJudge::Window meant = judged(&under, QStringLiteral("under"), under.size());
    meant.meantUnder = {quint32(over.winId())};
    const QStringList faults = ScreenJudge::faults({meant, judged(&over, QStringLiteral("over"), over.size())});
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
    // A compositor may fade it in: the screen is read once it shows the window whole.
    const QStringList shownFaults = ScreenJudge::faults({judged(&under, QStringLiteral("under"), under.size())});
    QVERIFY2(shownFaults.isEmpty(), qPrintable(shownFaults.join(QLatin1Char('\n'))));
    const QImage shown = stale ? before : ScreenJudge::screen(screenArea);
    Still still(QRect(400, 300, 880, 560), shown);
    still.show();
    QVERIFY(onScreen(&still));
    // A compositor may fade a window in: the still is judged once it shows.
    const QPoint middle = under.geometry().center();
    QTRY_VERIFY_WITH_TIMEOUT(ScreenJudge::screen(QRect(middle, QSize(1, 1))).pixel(0, 0) == shown.pixel(middle), 10000);
    ScreenJudge::Window through = judged(&under, QStringLiteral("under"), under.size());
    through.seenThrough = {quint32(still.winId())};
    const QStringList faults = ScreenJudge::faults({through}, stale ? PlantedMs : 5000);
    QVERIFY2(faults.isEmpty() != stale, qPrintable(faults.isEmpty() ? QStringLiteral("no fault found") : faults.join(QLatin1Char('\n'))));
}

void TestScreenJudge::boardJudgedAgainstItsColour_data()
{
    QTest::addColumn<int>("plant");
    QTest::newRow("white, with the stroke the test drew") << int(SoundBoard);
    QTest::newRow("black") << int(BlackBoard);
    QTest::newRow("clear") << int(ClearBoard);
    QTest::newRow("a stroke the test did not draw") << int(StrayStroke);
}

// A board the test knows is white shows white but where the test drew, whatever the program renders:
// a program that believes its board black, or clear, is not believed.
void TestScreenJudge::boardJudgedAgainstItsColour()
{
    QFETCH(int, plant);
    const QRect area(500, 300, 480, 360);
    QVERIFY2(QTest::qWaitFor([&area] { return desktopShownIn(area); }, 10000),
             "the window of the row before is still on the screen");
    Board board(area, BoardPlant(plant));
    board.show();
    QVERIFY(onScreen(&board));
    ScreenJudge::Window judged = ScreenJudge::of(&board, QStringLiteral("specimen"));
    judged.opaque = false;
    judged.board = Qt::white;
    judged.drawn = board.stroke().adjusted(-4, -4, 4, 4);
    const QStringList faults = ScreenJudge::faults({judged}, plant == SoundBoard ? 5000 : PlantedMs);
    if (plant == SoundBoard) {
        QVERIFY2(faults.isEmpty(), qPrintable(faults.join(QLatin1Char('\n'))));
        return;
    }
    QVERIFY2(faults.join(QLatin1Char(' ')).contains(QStringLiteral("board")),
             qPrintable(faults.isEmpty() ? QStringLiteral("the planted fault passed")
                                         : faults.join(QLatin1Char('\n'))));
}

void TestScreenJudge::aWindowNamedMustBeOnTheScreen_data()
{
    QTest::addColumn<int>("afterwards");
    QTest::addColumn<QString>("reason");
    QTest::newRow("shown") << int(StaysShown) << QString();
    QTest::newRow("hidden") << int(Hidden) << QStringLiteral("not on the screen");
    QTest::newRow("deleted") << int(Deleted) << QStringLiteral("not on the screen");
    QTest::newRow("its native window made anew") << int(MadeAnew) << QString();
}

// A window the test names must be on the screen when it is looked at, whatever its program says of it:
// one hidden, or gone with its widget, fails; one whose native window the toolkit made anew is found
// anew and judged.
void TestScreenJudge::aWindowNamedMustBeOnTheScreen()
{
    QFETCH(int, afterwards);
    QFETCH(QString, reason);
    const QRect area(500, 300, 320, 200);
    QVERIFY2(QTest::qWaitFor([&area] { return desktopShownIn(area); }, 10000),
             "the window of the row before is still on the screen");
    auto window = std::make_unique<Plain>(area);
    window->show();
    QVERIFY(onScreen(window.get()));
    const quint32 named = XManagerView::windowOf(window.get());
    const ScreenJudge::Window judged = ScreenJudge::of(window.get(), QStringLiteral("plain"));
    switch (Afterwards(afterwards)) {
    case StaysShown:
        break;
    case Hidden:
        window->hide();
        break;
    case Deleted:
        window.reset();
        break;
    case MadeAnew:
        window->hide();
        window->windowHandle()->destroy();
        window->show();
        QVERIFY(onScreen(window.get()));
        QVERIFY(XManagerView::windowOf(window.get()) != named);
        break;
    }
    QVERIFY(XManagerView::waitUntilQuiet(100));
    const QStringList faults = ScreenJudge::faults({judged}, reason.isEmpty() ? 5000 : PlantedMs);
    if (reason.isEmpty()) {
        QVERIFY2(faults.isEmpty(), qPrintable(faults.join(QLatin1Char('\n'))));
        return;
    }
    QVERIFY2(faults.join(QLatin1Char(' ')).contains(reason),
             qPrintable(faults.isEmpty() ? QStringLiteral("the planted fault passed")
                                         : faults.join(QLatin1Char('\n'))));
}

void TestScreenJudge::inputOnlyWindowsShowNothing_data()
{
    QTest::addColumn<int>("coverClass");
    QTest::addColumn<bool>("coverSeen");
    QTest::newRow("input only") << int(XCB_WINDOW_CLASS_INPUT_ONLY) << false;
    QTest::newRow("input and output") << int(XCB_WINDOW_CLASS_INPUT_OUTPUT) << true;
}

// A manager may keep windows that take no drawing over ours (kwin's hot corner has one): what shows at
// a point is the window under them, as a user sees it; a window that draws is seen.
void TestScreenJudge::inputOnlyWindowsShowNothing()
{
    QFETCH(int, coverClass);
    QFETCH(bool, coverSeen);
    const QRect area(500, 300, 320, 200);
    QVERIFY2(QTest::qWaitFor([&area] { return desktopShownIn(area); }, 10000),
             "the window of the row before is still on the screen");
    Plain window(area);
    window.show();
    QVERIFY(onScreen(&window));
    const quint32 shown = XStackOrder::topOf(XManagerView::windowOf(&window));
    QTRY_COMPARE(XStackOrder::topAt(area.center()), shown);

    xcb_connection_t *c = QX11Info::connection();
    const xcb_window_t cover = xcb_generate_id(c);
    const uint32_t overrideRedirect = 1;
    xcb_create_window(c, XCB_COPY_FROM_PARENT, cover, QX11Info::appRootWindow(), int16_t(area.x() + 40),
                      int16_t(area.y() + 40), 100, 80, 0, uint16_t(coverClass), XCB_COPY_FROM_PARENT,
                      XCB_CW_OVERRIDE_REDIRECT, &overrideRedirect);
    xcb_map_window(c, cover);
    free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr)); // the window is on the server
    const QPoint under = area.topLeft() + QPoint(60, 60);
    QCOMPARE(XStackOrder::topAt(under), coverSeen ? quint32(cover) : shown);
    QCOMPARE(XStackOrder::topAt(area.bottomRight() - QPoint(10, 10)), shown);
    xcb_destroy_window(c, cover);
    xcb_flush(c);
}

QTEST_MAIN(TestScreenJudge)
#include "tst_screenjudge.moc"
