/*
 * Tests the drawing toolbar's pop-up pickers: the shape picker, the colour picker and the combined
 * line width and style picker. Each test builds a picker on its own, often with a plain
 * QToolButton standing in as the toolbar button that owns it. It then drives the picker by clicks,
 * slots or emitted signals and checks checked buttons, emitted signals, active tools and the
 * stylesheet the owner button ends up with. The helpers in the anonymous namespace build expected
 * stylesheets, answer the modal colour dialog and read width lists and checked states back out of
 * a picker.
 */
#include "annotationeditor.h"
#include "closedshapepainter.h"
#include "coloraction.h"
#include "colorstyleaction.h"
#include "configmanager.h"
#include "linestyleaction.h"
#include "linewidthaction.h"
#include "linewidthandstyleaction.h"
#include "shapeselwidget.h"
#include "skindockwidget.h"
#include "styletoolbarhelper.h"
#include "toolaction.h"
#include "widthtoolbutton.h"
#include "waitpast.h"

#include <QApplication>
#include <QButtonGroup>
#include <QColorDialog>
#include <QHBoxLayout>
#include <QPointer>
#include <QSignalSpy>
#include <QTimer>
#include <QToolButton>
#include <QtTest>

using namespace drawlet::ui;
using Edge = platform::ScreenEdge;

namespace {

// Builds the full stylesheet expected on an owner button for a skin base name in the button
// resource folder, so tests compare whole sheets rather than substrings.
QString ownerSheet(const QString &base)
{
    return StyleToolbarHelper::getStyleSheetString(QStringLiteral(":/resource/button/") + base);
}

// The editor hands out a pointer to its active-tool pointer; dereferencing it gives the tool in
// use right now.
ToolInterface *activeTool(AnnotationEditor &editor)
{
    return *editor.getActiveToolPointer();
}

// Answers the colour dialog that the next click opens: reports the colour it opened with, then
// picks `choice` (or cancels when it is invalid).
void answerColorDialog(QColor *openedWith, const QColor &choice)
{
    // A zero-delay timer fires only once the click's modal dialog is running its own event loop,
    // so the lambda finds the dialog as the active modal widget; a failed QVERIFY here returns
    // from the lambda only.
    QTimer::singleShot(0, [openedWith, choice] {
        auto *dialog = qobject_cast<QColorDialog *>(QApplication::activeModalWidget());
        QVERIFY(dialog);
        *openedWith = dialog->currentColor();
        // An invalid QColor, such as a default-constructed one, selects the cancel path.
        if (choice.isValid()) {
            dialog->setCurrentColor(choice);
            dialog->accept();
        } else {
            dialog->reject();
        }
    });
}

// Lists the object names of the helper's layout items in order, writing "|" for the helper's
// separator, so a test can check button order and separator position in one comparison.
QStringList layoutOrder(const StyleToolbarHelper *helper)
{
    QStringList names;
    for (int i = 0; i < helper->layout()->count(); ++i) {
        QWidget *widget = helper->layout()->itemAt(i)->widget();
        names << (widget == helper->separator() ? QStringLiteral("|") : widget->objectName());
    }
    return names;
}

// Reads the configured width map for one config type through a fresh ConfigManager; the map's keys
// are the widths, in ascending order.
std::map<int, style_setting_t> widths(ConfigType type)
{
    std::map<int, style_setting_t> config;
    ConfigManager().fetchConfig(config, type);
    return config;
}

// The width of each width button, in the picker's button order.
QList<int> widthsOf(const LineWidthAndStyleAction &picker)
{
    QList<int> values;
    for (WidthToolButton *button : picker.getWidthButton())
        values << button->getAction()->getWidth();
    return values;
}

// Gives the width of the single checked button, -1 when none is checked and -2 as soon as a second
// checked button is found, so one comparison also proves the group is exclusive.
int checkedWidth(const LineWidthAndStyleAction &picker)
{
    int checked = -1;
    for (WidthToolButton *button : picker.getWidthButton()) {
        if (button->isChecked()) {
            if (checked != -1)
                return -2;
            checked = button->getAction()->getWidth();
        }
    }
    return checked;
}

} // namespace

// Qt Test runs each private slot as a test; a slot ending in _data supplies the rows for the test
// of the same name.
class TestDrawletPickers : public QObject
{
    Q_OBJECT

private slots:
    void shapePickerStartsWithTheRectangle();
    void shapeSkinFollowsTheEdge();
    void shapePainterSlotRetoggles();
    void shapeColourReachesEveryPainter();
    void popUpHidesByItselfUnlessHovered();
    void colourClickAnnouncesAndReskins();
    void reportedColourMarksItsButton_data();
    void reportedColourMarksItsButton();
    void moreColoursDialog();
    void colourButtonFollowsTheEdge();
    void checkedButtonClickedAgainStaysTheOnlyOne();
    void widthPickerStartsWithThePenList();
    void widthListSwapKeepsButtons();
    void widthListGrowsAndShrinks();
    void styleAndWidthPicks();
};

// A new shape picker checks its first button and makes that button's tool the editor's active
// tool, without restyling its owner.
void TestDrawletPickers::shapePickerStartsWithTheRectangle()
{
    AnnotationEditor editor;
    QToolButton owner;
    SkinDockWidget panel(QStringLiteral(":/resource/skin/bg_shape.png"), &owner, nullptr);
    ShapeSelWidget picker(&editor, &panel);
    const QList<QToolButton *> buttons = picker.buttons();
    QCOMPARE(buttons.size(), 6);
    // The name is expected exactly as the picker sets it.
    QCOMPARE(buttons.first()->objectName(), QStringLiteral("rectSpaheButton"));
    QCOMPARE(buttons.at(4)->defaultAction()->objectName(), QStringLiteral("triangleShapeAction"));
    QVERIFY(buttons.first()->isChecked());
    QCOMPARE(activeTool(editor), static_cast<ToolAction *>(buttons.first()->defaultAction())->tool());
    QCOMPARE(buttons.at(3)->defaultAction()->toolTip(), QStringLiteral("Circle"));
    // Nothing told the toolbar's shape button yet.
    QVERIFY(owner.styleSheet().isEmpty());
    // Six 44-pixel buttons, spacing 1, margins 6, 3, 3, 3.
    QCOMPARE(picker.sizeHint(), QSize(278, 50));
}

// buttonSkinChanged carries the skin base name for the checked shape, suffixed with the edge the
// toolbar sits on, and the owner button takes the matching stylesheet.
void TestDrawletPickers::shapeSkinFollowsTheEdge()
{
    AnnotationEditor editor;
    QToolButton owner;
    SkinDockWidget panel(QStringLiteral(":/resource/skin/bg_shape.png"), &owner, nullptr);
    ShapeSelWidget picker(&editor, &panel);
    QSignalSpy skins(&picker, &ShapeSelWidget::buttonSkinChanged);
    picker.changeLocationSlot(Edge::Left);
    picker.buttons().at(3)->click();
    // The first changeLocationSlot call already emitted once; the click emits again with the
    // circle's skin for the left edge.
    QCOMPARE(skins.last().at(0).toString(), QStringLiteral("btn_shape_solid-circle_left"));
    QCOMPARE(owner.styleSheet(), ownerSheet(QStringLiteral("btn_shape_solid-circle_left")));
    picker.changeLocationSlot(Edge::Right);
    QCOMPARE(skins.last().at(0).toString(), QStringLiteral("btn_shape_solid-circle_right"));
    // A number no edge has (only a cast makes one).
    picker.changeLocationSlot(Edge(9));
    // An edge with no name gives the bare skin name with no suffix.
    QCOMPARE(skins.last().at(0).toString(), QStringLiteral("btn_shape_solid-circle"));
    // Four emissions: one for each of the three changeLocationSlot calls and one for the click.
    QCOMPARE(skins.size(), 4);
    QCOMPARE(activeTool(editor), static_cast<ToolAction *>(picker.buttons().at(3)->defaultAction())->tool());
}

// changePainterSlot(true) brings back the shape tool picked last, even after the editor switched
// to another tool.
void TestDrawletPickers::shapePainterSlotRetoggles()
{
    AnnotationEditor editor;
    SkinDockWidget panel(QStringLiteral(":/resource/skin/bg_shape.png"), nullptr, nullptr);
    ShapeSelWidget picker(&editor, &panel);
    picker.buttons().at(4)->click();
    auto *triangle = static_cast<ToolAction *>(picker.buttons().at(4)->defaultAction())->tool();
    // Another tool takes over (the user chose the pen), then the shape entry is toggled.
    editor.setTool(static_cast<ToolAction *>(picker.buttons().at(0)->defaultAction())->tool());
    // Toggling off must not touch the active tool, so the pen set just above stays active.
    picker.changePainterSlot(false);
    QVERIFY(activeTool(editor) != triangle);
    picker.changePainterSlot(true);
    QCOMPARE(activeTool(editor), triangle);
    QVERIFY(picker.buttons().at(4)->isChecked());
}

// A colour emitted through the picker's setPenColor signal reaches all six painters as both pen
// and brush colour.
void TestDrawletPickers::shapeColourReachesEveryPainter()
{
    AnnotationEditor editor;
    ShapeSelWidget picker(&editor, nullptr);
    const QColor blue(41, 170, 225);
    emit picker.setPenColor(blue);
    QCOMPARE(picker.painters().size(), 6);
    for (ClosedShapePainter *painter : picker.painters()) {
        QCOMPARE(painter->getPenColor(), blue);
        QCOMPARE(painter->getBrushColor(), blue);
    }
    // Only some painters fill their shape: the one at index 1 does, the one at index 2 does not.
    QVERIFY(picker.painters().at(1)->isFillShape());
    QVERIFY(!picker.painters().at(2)->isFillShape());
}

// The pop-up hides itself once its content's hide delay runs out, unless the pointer is resting on
// it.
void TestDrawletPickers::popUpHidesByItselfUnlessHovered()
{
    QToolButton owner;
    StyleToolbarHelper helper(QStringLiteral(":/resource/skin/bg_capture.png"), &owner, nullptr);
    ShapeSelWidget *content = helper.contentWidget();
    QCOMPARE(content->hideDelay(), 3000);
    // A short delay keeps the test fast; the 15-second waits below only cap how long QTRY polls.
    content->setHideDelay(150);
    SkinDockWidget *popUp = helper.getSkin();

    popUp->show();
    QTRY_VERIFY_WITH_TIMEOUT(!popUp->isVisible(), 15000);

    // The pointer resting on it keeps it open; leaving starts the full delay again.
    popUp->show();
    QEvent enter(QEvent::Enter);
    QApplication::sendEvent(content, &enter);
    // At a 150 ms delay this waits past 450 ms, three times the delay.
    QVERIFY(waitPast(3 * content->hideDelay())); // well past when the hide was due
    QVERIFY(popUp->isVisible());
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(content, &leave);
    // Leaving restarts the hide timer rather than hiding at once.
    QVERIFY(content->hideTimer()->isActive());
    QTRY_VERIFY_WITH_TIMEOUT(!popUp->isVisible(), 15000);
    // The timer is stopped once the pop-up has hidden.
    QVERIFY(!content->hideTimer()->isActive());
}

// A click on a colour button emits colorChanged once with that button's colour, makes it the
// current colour, moves the check and restyles the owner with the top-edge skin, since no edge has
// been set.
void TestDrawletPickers::colourClickAnnouncesAndReskins()
{
    QToolButton owner;
    ColorStyleAction colours(QStringLiteral(":/resource/skin/bg_color.png"), nullptr, &owner, nullptr);
    QSignalSpy changed(&colours, &ColorStyleAction::colorChanged);
    const QList<QToolButton *> buttons = colours.getToolButton();
    QCOMPARE(buttons.size(), 7);
    QVERIFY(buttons.first()->isChecked());
    QCOMPARE(buttons.at(6)->objectName(), QStringLiteral("more-colors"));
    QCOMPARE(buttons.at(2)->defaultAction()->toolTip(), QStringLiteral("green"));

    buttons.at(2)->click();
    QCOMPARE(changed.size(), 1);
    QCOMPARE(changed.at(0).at(0).value<QColor>(), QColor(34, 176, 76));
    QCOMPARE(owner.styleSheet(), ownerSheet(QStringLiteral("btn_color_green_top")));
    QCOMPARE(colours.getCurrentColor(), QColor(34, 176, 76));
    QVERIFY(buttons.at(2)->isChecked());
    QVERIFY(!buttons.first()->isChecked());
}

// Colours are matched to a button by RGB value alone: alpha and colour spec do not count, and
// anything not exactly equal falls to the more-colors button.
void TestDrawletPickers::reportedColourMarksItsButton_data()
{
    QTest::addColumn<QColor>("reported");
    QTest::addColumn<QString>("marked");

    QTest::newRow("black, alpha ignored") << QColor(0, 0, 0, 100) << "black";
    QTest::newRow("highlighter yellow") << QColor(255, 241, 0, 127) << "yellow";
    QTest::newRow("same colour in HSV") << QColor(41, 170, 225).toHsv() << "blue";
    QTest::newRow("one step off red") << QColor(254, 0, 1) << "more-colors";
    QTest::newRow("any other colour") << QColor(10, 20, 30) << "more-colors";
}

// changeToolButtonsState only marks a button and restyles the owner; it emits nothing, and exactly
// one button ends up checked.
void TestDrawletPickers::reportedColourMarksItsButton()
{
    QFETCH(QColor, reported);
    QFETCH(QString, marked);
    QToolButton owner;
    ColorStyleAction colours(QStringLiteral(":/resource/skin/bg_color.png"), nullptr, &owner, nullptr);
    QSignalSpy changed(&colours, &ColorStyleAction::colorChanged);
    colours.changeToolButtonsState(reported);
    QCOMPARE(changed.size(), 0);
    QCOMPARE(colours.checkedColorAction()->objectName(), marked);
    QCOMPARE(owner.styleSheet(), ownerSheet(QStringLiteral("btn_color_%1_top").arg(marked)));
    int checked = 0;
    for (QToolButton *button : colours.getToolButton())
        checked += button->isChecked() ? 1 : 0;
    QCOMPARE(checked, 1);
    // A colour with no button of its own is stored on the more-colors action, so that button keeps
    // the reported colour.
    if (marked == QLatin1String("more-colors"))
        QVERIFY(colours.checkedColorAction()->isColor(reported));
}

// The more-colors button opens a colour dialog that starts from the colour last reported to the
// picker.
void TestDrawletPickers::moreColoursDialog()
{
    QToolButton owner;
    ColorStyleAction colours(QStringLiteral(":/resource/skin/bg_color.png"), nullptr, &owner, nullptr);
    QSignalSpy changed(&colours, &ColorStyleAction::colorChanged);
    colours.changeToolButtonsState(QColor(10, 20, 30));
    QToolButton *more = colours.getToolButton().at(6);

    // Cancelled: nothing announced, the colour stays.
    QColor openedWith;
    answerColorDialog(&openedWith, QColor());
    // click() returns only after the queued answer has closed the dialog, so openedWith is filled
    // by the next line.
    more->click();
    QCOMPARE(openedWith, QColor(10, 20, 30));
    QCOMPARE(changed.size(), 0);
    // Reporting a colour and then cancelling leaves getCurrentColor where it was before the
    // report; it does not take the reported colour.
    QCOMPARE(colours.getCurrentColor(), QColor(0xFE0000));

    answerColorDialog(&openedWith, QColor(1, 2, 3));
    more->click();
    QCOMPARE(changed.size(), 1);
    QCOMPARE(changed.at(0).at(0).value<QColor>(), QColor(1, 2, 3));
    // An accepted colour is announced once, and the owner keeps the more-colors skin.
    QCOMPARE(owner.styleSheet(), ownerSheet(QStringLiteral("btn_color_more-colors_top")));
}

// Moving to another edge restyles the owner for the checked colour and passes the edge to the
// colour actions; an edge with no name falls back to the top skin.
void TestDrawletPickers::colourButtonFollowsTheEdge()
{
    QToolButton owner;
    ColorStyleAction colours(QStringLiteral(":/resource/skin/bg_color.png"), nullptr, &owner, nullptr);
    colours.getToolButton().at(3)->click();
    colours.changeToolbuttonStyleSheet(Edge::Left);
    QCOMPARE(owner.styleSheet(), ownerSheet(QStringLiteral("btn_color_blue_left")));
    QCOMPARE(colours.getColorActions().at(0)->getToolBarLocation(), Edge::Left);
    colours.changeToolbuttonStyleSheet(Edge(7));
    QCOMPARE(owner.styleSheet(), ownerSheet(QStringLiteral("btn_color_blue_top")));
}

void TestDrawletPickers::checkedButtonClickedAgainStaysTheOnlyOne()
{
    // A click on the checked button toggles its action; the group must still end with one button
    // and its action checked.
    QToolButton owner;
    ColorStyleAction colours(QStringLiteral(":/resource/skin/bg_color.png"), nullptr, &owner, nullptr);
    const QList<QToolButton *> buttons = colours.getToolButton();
    buttons.at(0)->click();
    QVERIFY(buttons.at(0)->isChecked());
    QVERIFY(buttons.at(0)->defaultAction()->isChecked());
    // Clicking another button must leave only that one checked and uncheck the first button's
    // action as well.
    buttons.at(1)->click();
    int checked = 0;
    for (QToolButton *button : buttons)
        checked += button->isChecked() ? 1 : 0;
    QCOMPARE(checked, 1);
    QVERIFY(!buttons.at(0)->defaultAction()->isChecked());

    // The shape picker's buttons must show the same exclusive behaviour.
    AnnotationEditor editor;
    ShapeSelWidget picker(&editor, nullptr);
    picker.buttons().at(0)->click();
    picker.buttons().at(2)->click();
    QVERIFY(!picker.buttons().at(0)->isChecked());
    QVERIFY(picker.buttons().at(2)->isChecked());
}

// A width picker built from the pen list shows one button per width, then the separator, then the
// four line styles, with the smallest width and solid style checked.
void TestDrawletPickers::widthPickerStartsWithThePenList()
{
    QToolButton owner;
    ConfigManager config;
    LineWidthAndStyleAction picker(PEN_CONFIG, widths(PEN_CONFIG), QStringLiteral(":/resource/skin/bg_Line-width.png"),
                                   nullptr, &owner, nullptr);
    QCOMPARE(widthsOf(picker), QList<int>({4, 8, 16}));
    QCOMPARE(checkedWidth(picker), 4);
    QVERIFY(picker.getLineStyleButton().front()->isChecked());
    QCOMPARE(picker.getLineStyleButton().front()->objectName(), QStringLiteral("solid"));
    QCOMPARE(layoutOrder(picker.getToolbarHelper()),
             QStringList({"small", "medium", "large", "|", "solid", "dash", "arrow1", "arrow2"}));
    QVERIFY(picker.getLineStyleButton().at(0)->styleSheet().contains(
            QStringLiteral("url(:/resource/button/btn_line-style__solid_normal.png)")));
    QCOMPARE(picker.getCurrentWidth(), 4);

    picker.changeToolbuttonStyleSheet(Edge::Left);
    // At the left edge the owner takes the left-edge line-style skin.
    QVERIFY(owner.styleSheet().startsWith(
            QStringLiteral("QToolButton{border-image: url(:/resource/button/btn_line-style_left_normal.png);}")));
}

// Swapping to another width list of the same length reuses the same button objects and only
// changes their widths, names, tooltips and skins.
void TestDrawletPickers::widthListSwapKeepsButtons()
{
    ConfigManager config;
    LineWidthAndStyleAction picker(PEN_CONFIG, widths(PEN_CONFIG), QStringLiteral(":/resource/skin/bg_Line-width.png"),
                                   nullptr, nullptr, nullptr);
    QObject::connect(&picker, &LineWidthAndStyleAction::widthMLStringChanged, &config,
                     &ConfigManager::fetchWidthMLString);
    const std::vector<WidthToolButton *> before = picker.getWidthButton();

    picker.changeWidthConfig(HIGHLIGHTER_CONFIG, widths(HIGHLIGHTER_CONFIG), 16);
    // Same pointers in the same order: no button was rebuilt.
    QCOMPARE(picker.getWidthButton(), before);
    QCOMPARE(widthsOf(picker), QList<int>({12, 16, 20}));
    QCOMPARE(checkedWidth(picker), 16);
    QCOMPARE(picker.getConfigType(), HIGHLIGHTER_CONFIG);
    QCOMPARE(before.at(1)->objectName(), QStringLiteral("medium"));
    QCOMPARE(before.at(1)->getAction()->toolTip(), QStringLiteral("medium"));
    QVERIFY(before.at(0)->styleSheet().contains(QStringLiteral("url(:/resource/button/btn_line-style_12_normal.png)")));

    // The list already shown only re-checks; the type it came with is not taken.
    picker.changeWidthConfig(PEN_CONFIG, widths(HIGHLIGHTER_CONFIG), 20);
    QCOMPARE(checkedWidth(picker), 20);
    QCOMPARE(picker.getConfigType(), HIGHLIGHTER_CONFIG);

    // A width without a button leaves the check where it was.
    picker.changeWidthConfig(PEN_CONFIG, widths(PEN_CONFIG), 12);
    QCOMPARE(widthsOf(picker), QList<int>({4, 8, 16}));
    // The check stayed on the third button, which now holds 16 instead of 20.
    QCOMPARE(checkedWidth(picker), 16);
    QCOMPARE(picker.getConfigType(), PEN_CONFIG);
}

// A longer list adds buttons before the separator and a shorter one deletes the surplus, keeping
// one exclusive group over whatever buttons remain.
void TestDrawletPickers::widthListGrowsAndShrinks()
{
    LineWidthAndStyleAction picker(PEN_CONFIG, widths(PEN_CONFIG), QStringLiteral(":/resource/skin/bg_Line-width.png"),
                                   nullptr, nullptr, nullptr);
    std::map<int, style_setting_t> four = widths(PEN_CONFIG);
    // Adds a fourth width, 32, to the pen list's three.
    four[32] = {QStringLiteral("huge"), QStringLiteral("btn_line-style_large")};
    picker.changeWidthConfig(PEN_CONFIG, four, 32);
    QCOMPARE(widthsOf(picker), QList<int>({4, 8, 16, 32}));
    QCOMPARE(checkedWidth(picker), 32);
    QCOMPARE(layoutOrder(picker.getToolbarHelper()),
             QStringList({"small", "medium", "large", "huge", "|", "solid", "dash", "arrow1", "arrow2"}));
    QVERIFY(picker.getToolbarHelper()->separator()->isVisibleTo(picker.getToolbarHelper()->contentWidget()));

    QPointer<WidthToolButton> third = picker.getWidthButton().at(2);
    const std::map<int, style_setting_t> two = {{4, {QStringLiteral("small"), QStringLiteral("btn_line-style_small")}},
                                                {8, {QStringLiteral("medium"), QStringLiteral("btn_line-style_mmedium")}}};
    picker.changeWidthConfig(PEN_CONFIG, two, 8);
    // The QPointer shows the third button was deleted, not just hidden.
    QVERIFY(third.isNull());
    QCOMPARE(widthsOf(picker), QList<int>({4, 8}));
    QCOMPARE(checkedWidth(picker), 8);
    QCOMPARE(layoutOrder(picker.getToolbarHelper()),
             QStringList({"small", "medium", "|", "solid", "dash", "arrow1", "arrow2"}));
    // Still one exclusive group over the width buttons left.
    picker.getWidthButton().at(0)->click();
    QCOMPARE(checkedWidth(picker), 4);
}

// Marking a style from outside does not emit setLineStyle, while clicks on style and width buttons
// emit the picked value; a width pick also carries the config type.
void TestDrawletPickers::styleAndWidthPicks()
{
    LineWidthAndStyleAction picker(HIGHLIGHTER_CONFIG, widths(HIGHLIGHTER_CONFIG),
                                   QStringLiteral(":/resource/skin/bg_Line-width.png"), nullptr, nullptr, nullptr);
    QSignalSpy styles(&picker, &LineWidthAndStyleAction::setLineStyle);
    QSignalSpy widthsSet(&picker, &LineWidthAndStyleAction::setWidth);

    emit picker.changeStyleToolButtonsState(LineStyle::DOTLINE);
    QVERIFY(picker.getLineStyleButton().at(1)->isChecked());
    QCOMPARE(styles.size(), 0);

    // The fourth style button stands for the solid line with arrows at both ends.
    picker.getLineStyleButton().at(3)->click();
    QCOMPARE(styles.size(), 1);
    QCOMPARE(styles.at(0).at(0).value<LineStyle::style_t>(), LineStyle::SOLIDLINE_DOUBLE_ARROW);
    QVERIFY(!picker.getLineStyleButton().at(1)->isChecked());

    picker.getWidthButton().at(1)->click();
    QCOMPARE(widthsSet.size(), 1);
    // The second button of the highlighter list, 12, 16 and 20, holds 16.
    QCOMPARE(widthsSet.at(0).at(0).toInt(), 16);
    QCOMPARE(widthsSet.at(0).at(1).value<ConfigType>(), HIGHLIGHTER_CONFIG);
}

QTEST_MAIN(TestDrawletPickers)
#include "tst_drawlet_pickers.moc"
