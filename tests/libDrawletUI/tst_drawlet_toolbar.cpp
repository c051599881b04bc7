/*
 * Tests the annotation toolbar's layout through a fixture that puts the toolbar as a child into a
 * 776 x 56 frame and gives it sixteen 44-pixel flowed buttons plus, optionally, shrink and close
 * buttons at fixed places. The fixture registers the shrink button before the flowed buttons and
 * the close button after them, then lays them out horizontally. Each test then calls toolbar slots
 * such as changeButtonLocation, the whiteboard enter and exit slots, setMainToolBarShrinkSlot or
 * setConnection. It compares the resulting button, separator and frame-button positions, sizes,
 * skins and reported clicks with fixed expected values.
 */
#include "annotationtoolbar.h"
#include "styletoolbarhelper.h"

#include <QAction>
#include <QLabel>
#include <QSignalSpy>
#include <QToolButton>
#include <QtTest>

#include <memory>

using drawlet::ui::AnnotationToolbar;
using drawlet::ui::StyleToolbarHelper;
using Edge = platform::ScreenEdge;

namespace {

// The toolbar as the annotation program fills it: sixteen flowed 44-pixel buttons (the third one,
// "insert picture", hidden outside the whiteboard), the shrink and close buttons at fixed places.
struct ToolbarFixture
{
    // With withFrameButtons false, shrink and close stay null and are never registered, which
    // tests the toolbar's handling of absent frame buttons.
    explicit ToolbarFixture(bool withFrameButtons = true)
    {
        // The later resize test shows the toolbar ending 39 pixels short of its frame with the
        // close button at that end: 776 - 39 = 737, the close button's place here.
        frame.resize(776, 56);
        // Put into its frame as a dock widget takes its content: a child, no longer a tool window.
        toolbar = new AnnotationToolbar(nullptr);
        // Masking out the window-type bits turns the tool window into a plain child of the frame
        // while keeping its other flags.
        toolbar->setParent(&frame, toolbar->windowFlags() & ~Qt::WindowType_Mask);
        std::vector<QToolButton *> flowed;
        // Buttons and actions get the indexed names b0 to b15 and a0 to a15; the clicks test
        // expects the action's name back in the clicked signal.
        for (int i = 0; i < 16; ++i) {
            auto *button = new QToolButton;
            button->setFixedSize(44, 44);
            button->setObjectName(QStringLiteral("b%1").arg(i));
            auto *action = new QAction(button);
            action->setObjectName(QStringLiteral("a%1").arg(i));
            button->setDefaultAction(action);
            flowed.push_back(button);
            buttons.append(button);
        }
        // b2 stays hidden on the desktop, and the desktop rows expect the layout to skip it.
        buttons.at(2)->hide();
        if (withFrameButtons) {
            shrink = new QToolButton;
            shrink->setObjectName(QStringLiteral("shrinkButton"));
            shrink->setFixedSize(35, 37);
            auto *shrinkAction = new QAction(shrink);
            shrinkAction->setObjectName(QStringLiteral("shrinkAction"));
            // The action's data holds the skin's base path, from which the shrink skin test
            // expects the style sheet to be derived.
            shrinkAction->setData(QStringLiteral(":/resource/button/btn_shrink"));
            shrink->setDefaultAction(shrinkAction);
            close = new QToolButton;
            close->setObjectName(QStringLiteral("closeButton"));
            close->setFixedSize(35, 37);
            toolbar->setGeometryLayout(shrink, 4, 0);
        }
        // Only the flowed buttons are passed; the three separators the tests read are added by the
        // toolbar itself.
        toolbar->setButtonLayout(flowed);
        if (withFrameButtons)
            toolbar->setGeometryLayout(close, 737, 0);
        toolbar->setHLayout();
    }

    // The frame owns the toolbar as its parent, and the toolbar owns the buttons after layout, so
    // destroying the fixture frees them all.
    QWidget frame;
    AnnotationToolbar *toolbar = nullptr;
    // This also holds the hidden b2, so a button's index always equals the number in its name.
    QList<QToolButton *> buttons;
    QToolButton *shrink = nullptr;
    QToolButton *close = nullptr;
};

} // namespace

class TestDrawletToolbar : public QObject
{
    Q_OBJECT

private slots:
    void layoutPerEdge_data();
    void layoutPerEdge();
    void separatorsFollowTheOrientation();
    void unknownEdgeChangesNothing();
    void shrinkButtonSkin_data();
    void shrinkButtonSkin();
    void toolbarWithoutFrameButtons();
    void clicksAreReportedByActionName();
    void closeButtonFollowsTheFrameSize();
};

// Where the first button, the button after the first separator, the third separator and the last
// button go, and where the frame's two buttons go, for every edge on the desktop and the whiteboard.
void TestDrawletToolbar::layoutPerEdge_data()
{
    QTest::addColumn<Edge>("edge");
    // Whiteboard rows enter the whiteboard state before the edge is changed.
    QTest::addColumn<bool>("whiteboard");
    QTest::addColumn<QPoint>("first");
    QTest::addColumn<QPoint>("separator1");
    QTest::addColumn<QPoint>("afterSeparator1");
    QTest::addColumn<QPoint>("separator2");
    QTest::addColumn<QPoint>("separator3");
    QTest::addColumn<QPoint>("last");
    QTest::addColumn<QPoint>("shrink");
    QTest::addColumn<QPoint>("close");

    // Desktop: b2 is skipped, separators after the 2nd (b1), 5th (b5) and 14th (b14) laid-out button.
    QTest::newRow("top") << Edge::Top << false << QPoint(65, 3) << QPoint(153, 3) << QPoint(157, 3)
                         << QPoint(289, 3) << QPoint(689, 3) << QPoint(693, 3) << QPoint(4, 0) << QPoint(737, 0);
    // Worked from the top row: b0 at 65 and b1 at 109, then a 4-pixel separator at 153, so b3
    // lands at 157 with b2 skipped. b3 to b5 end at 289, where separator two sits, and b6 to b14
    // fill 293 to 689. The bottom edge moves the frame buttons to y 19, which is 56 - 37.
    QTest::newRow("bottom") << Edge::Bottom << false << QPoint(65, 8) << QPoint(153, 8) << QPoint(157, 8)
                            << QPoint(289, 8) << QPoint(689, 8) << QPoint(693, 8) << QPoint(4, 19) << QPoint(737, 19);
    QTest::newRow("left") << Edge::Left << false << QPoint(3, 65) << QPoint(3, 153) << QPoint(3, 157)
                          << QPoint(3, 289) << QPoint(3, 689) << QPoint(3, 693) << QPoint(0, 4) << QPoint(0, 737);
    // Right edge: frame buttons at x 21 = 56 - 35, their width.
    QTest::newRow("right") << Edge::Right << false << QPoint(8, 65) << QPoint(8, 153) << QPoint(8, 157)
                           << QPoint(8, 289) << QPoint(8, 689) << QPoint(8, 693) << QPoint(21, 4) << QPoint(21, 737);
    // Whiteboard: b2 takes its place, separators after the 3rd (b2), 6th (b5) and 15th (b14).
    QTest::newRow("top whiteboard") << Edge::Top << true << QPoint(65, 3) << QPoint(197, 3) << QPoint(201, 3)
                                    << QPoint(333, 3) << QPoint(733, 3) << QPoint(737, 3) << QPoint(4, 0)
                                    << QPoint(781, 0);
    // In the whiteboard b2 takes 44 pixels, shifting every later place by 44, so the close button
    // is at 737 + 44 = 781.
    QTest::newRow("bottom whiteboard") << Edge::Bottom << true << QPoint(65, 8) << QPoint(197, 8) << QPoint(201, 8)
                                       << QPoint(333, 8) << QPoint(733, 8) << QPoint(737, 8) << QPoint(4, 19)
                                       << QPoint(781, 19);
    QTest::newRow("left whiteboard") << Edge::Left << true << QPoint(3, 65) << QPoint(3, 197) << QPoint(3, 201)
                                     << QPoint(3, 333) << QPoint(3, 733) << QPoint(3, 737) << QPoint(0, 4)
                                     << QPoint(0, 781);
    QTest::newRow("right whiteboard") << Edge::Right << true << QPoint(8, 65) << QPoint(8, 197) << QPoint(8, 201)
                                      << QPoint(8, 333) << QPoint(8, 733) << QPoint(8, 737) << QPoint(21, 4)
                                      << QPoint(21, 781);
}

void TestDrawletToolbar::layoutPerEdge()
{
    QFETCH(Edge, edge);
    QFETCH(bool, whiteboard);
    QFETCH(QPoint, first);
    QFETCH(QPoint, separator1);
    QFETCH(QPoint, afterSeparator1);
    QFETCH(QPoint, separator2);
    QFETCH(QPoint, separator3);
    QFETCH(QPoint, last);
    QFETCH(QPoint, shrink);
    QFETCH(QPoint, close);
    ToolbarFixture fixture;
    AnnotationToolbar *toolbar = fixture.toolbar;
    if (whiteboard)
        toolbar->enteredWhiteboardAnnotationStateSlot();
    toolbar->changeButtonLocation(edge);

    // Read after the edge change, since turning to a vertical edge replaces the separators.
    const QList<QLabel *> separators = toolbar->separators();
    QCOMPARE(toolbar->location(), edge);
    QCOMPARE(fixture.buttons.at(0)->pos(), first);
    QCOMPARE(separators.at(0)->pos(), separator1);
    QCOMPARE(fixture.buttons.at(3)->pos(), afterSeparator1);
    QCOMPARE(separators.at(1)->pos(), separator2);
    QCOMPARE(separators.at(2)->pos(), separator3);
    QCOMPARE(fixture.buttons.at(15)->pos(), last);
    QCOMPARE(fixture.shrink->pos(), shrink);
    QCOMPARE(fixture.close->pos(), close);
    for (QLabel *separator : separators)
        QVERIFY(!separator->isHidden());

    // Leaving the whiteboard puts everything back where the desktop has it.
    if (whiteboard) {
        toolbar->exitedWhiteboardAnnotationStateSlot();
        // b3 again follows separator one by the separator's 4-pixel thickness, along the axis of
        // the edge.
        QCOMPARE(fixture.buttons.at(3)->pos(),
                 separators.at(0)->pos() + (platform::isVertical(edge) ? QPoint(0, 4) : QPoint(4, 0)));
        // The close button returns to 737 on whichever axis the edge uses.
        QVERIFY(fixture.close->pos().x() == 737 || fixture.close->pos().y() == 737);
    }
}

void TestDrawletToolbar::separatorsFollowTheOrientation()
{
    ToolbarFixture fixture;
    AnnotationToolbar *toolbar = fixture.toolbar;
    const QList<QLabel *> horizontal = toolbar->separators();
    QCOMPARE(horizontal.at(0)->size(), QSize(4, 44));
    // The object name is checked as the toolbar spells it; the count below depends on that
    // spelling.
    QCOMPARE(horizontal.at(0)->objectName(), QStringLiteral("separater"));

    // Top to bottom: the same separators.
    toolbar->changeButtonLocation(Edge::Bottom);
    QCOMPARE(toolbar->separators(), horizontal);

    // To the left edge: three new, turned ones.
    toolbar->changeButtonLocation(Edge::Left);
    const QList<QLabel *> vertical = toolbar->separators();
    for (int i = 0; i < 3; ++i) {
        QVERIFY(vertical.at(i));
        QCOMPARE(vertical.at(i)->size(), QSize(44, 4));
    }
    // Only three separators remain under the toolbar, so the turned ones do not sit beside the old
    // horizontal ones.
    QCOMPARE(toolbar->findChildren<QLabel *>(QStringLiteral("separater")).size(), 3);

    // Left to right keeps them; right to top turns them back.
    toolbar->changeButtonLocation(Edge::Right);
    QCOMPARE(toolbar->separators(), vertical);
    toolbar->changeButtonLocation(Edge::Top);
    QCOMPARE(toolbar->separators().at(2)->size(), QSize(4, 44));
}

void TestDrawletToolbar::unknownEdgeChangesNothing()
{
    ToolbarFixture fixture;
    fixture.toolbar->changeButtonLocation(Edge::Left);
    const QPoint before = fixture.buttons.at(7)->pos();
    // Numbers no edge has (only a cast makes one).
    fixture.toolbar->changeButtonLocation(Edge(4));
    fixture.toolbar->changeButtonLocation(Edge(-1));
    QCOMPARE(fixture.toolbar->location(), Edge::Left);
    QCOMPARE(fixture.buttons.at(7)->pos(), before);
}

void TestDrawletToolbar::shrinkButtonSkin_data()
{
    QTest::addColumn<Edge>("edge");
    QTest::addColumn<bool>("shrunk");
    QTest::addColumn<QString>("base");
    QTest::addColumn<QString>("toolTip");

    // The base name depends on the shrunk state, with _V added on vertical edges; the tooltip
    // tells what a click would do.
    QTest::newRow("top wide") << Edge::Top << false << "btn_shrink_narrow" << "collapse";
    QTest::newRow("bottom shrunk") << Edge::Bottom << true << "btn_shrink_width" << "expand";
    QTest::newRow("left wide") << Edge::Left << false << "btn_shrink_narrow_V" << "collapse";
    QTest::newRow("right shrunk") << Edge::Right << true << "btn_shrink_width_V" << "expand";
}

void TestDrawletToolbar::shrinkButtonSkin()
{
    QFETCH(Edge, edge);
    QFETCH(bool, shrunk);
    QFETCH(QString, base);
    QFETCH(QString, toolTip);
    ToolbarFixture fixture;
    fixture.toolbar->changeButtonLocation(edge);
    // The shrink state is set after the edge, so the skin must reflect both.
    fixture.toolbar->setMainToolBarShrinkSlot(shrunk);
    // The expected style sheet comes from the same helper the toolbar uses, built from the
    // resource directory and the base name.
    QCOMPARE(fixture.shrink->styleSheet(),
             StyleToolbarHelper::getStyleSheetString(QStringLiteral(":/resource/button/") + base));
    QCOMPARE(fixture.shrink->defaultAction()->toolTip(), toolTip);
    QCOMPARE(fixture.toolbar->isShrunk(), shrunk);
}

void TestDrawletToolbar::toolbarWithoutFrameButtons()
{
    // The frame buttons are the application's to register; without them every change still works.
    ToolbarFixture fixture(false);
    for (const Edge edge : {Edge::Top, Edge::Bottom, Edge::Left, Edge::Right}) {
        fixture.toolbar->changeButtonLocation(edge);
        fixture.toolbar->setMainToolBarShrinkSlot(edge == Edge::Top || edge == Edge::Left);
        // Resizing runs the frame-button placement with no close button registered.
        fixture.toolbar->resize(300, 40);
    }
    fixture.toolbar->enteredWhiteboardAnnotationStateSlot();
    // The loop ended on the right edge, so b0 is where the right whiteboard row expects it.
    QCOMPARE(fixture.buttons.at(0)->pos(), QPoint(8, 65));
}

void TestDrawletToolbar::clicksAreReportedByActionName()
{
    ToolbarFixture fixture;
    // Clicks are reported only after setConnection.
    fixture.toolbar->setConnection();
    QSignalSpy clicked(fixture.toolbar, &AnnotationToolbar::mainToolBarButtonClicked);
    fixture.buttons.at(5)->click();
    fixture.buttons.at(15)->click();
    // The frame's own buttons are children of the frame, not of the toolbar.
    fixture.shrink->click();
    // The shrink click is not counted: only the two flowed buttons report.
    QCOMPARE(clicked.size(), 2);
    QCOMPARE(clicked.at(0).at(0).toString(), QStringLiteral("a5"));
    QCOMPARE(clicked.at(1).at(0).toString(), QStringLiteral("a15"));

    // Connecting again does not report a click twice.
    fixture.toolbar->setConnection();
    // The spy is emptied so that the single click below is counted alone.
    clicked.clear();
    fixture.buttons.at(1)->click();
    QCOMPARE(clicked.size(), 1);
}

void TestDrawletToolbar::closeButtonFollowsTheFrameSize()
{
    ToolbarFixture fixture;
    // Resize events reach shown widgets at once.
    fixture.frame.show();
    fixture.frame.resize(820, 56);
    fixture.toolbar->resize(820, 56);
    // The toolbar clips its own requested size: 820 - 39 = 781, and the close button follows to x
    // 781.
    QCOMPARE(fixture.toolbar->size(), QSize(781, 56));
    QCOMPARE(fixture.close->pos(), QPoint(781, 0));

    fixture.toolbar->changeButtonLocation(Edge::Right);
    fixture.frame.resize(56, 776);
    fixture.toolbar->resize(56, 776);
    // Vertically the clipped axis is the height: 776 - 39 = 737, with the close button at x 21 on
    // the right edge.
    QCOMPARE(fixture.toolbar->size(), QSize(56, 737));
    QCOMPARE(fixture.close->pos(), QPoint(21, 737));
}

QTEST_MAIN(TestDrawletToolbar)
#include "tst_drawlet_toolbar.moc"
