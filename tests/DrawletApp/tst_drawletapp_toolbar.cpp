// The annotation toolbar as the overlay window builds it: each button with its image, size, action and
// tool tip, what each one reaches, and the pop-ups closing each other.
#include "drawletappfixture.h"

#include "annotationeditor.h"
#include "annotationscene.h"
#include "annotationtoolbar.h"
#include "captureaction.h"
#include "colorstyleaction.h"
#include "drawletmouse.h"
#include "erasetool.h"
#include "linewidthandstyleaction.h"
#include "multiskindockwidget.h"
#include "paintertool.h"
#include "selecttool.h"
#include "skindockwidget.h"
#include "texttool.h"
#include "toolaction.h"
#include "toolinterface.h"
#include "widthtoolbutton.h"

#include <QApplication>
#include <QButtonGroup>
#include <QDialog>
#include <QFileDialog>
#include <QGraphicsItem>
#include <QGraphicsTextItem>
#include <QImage>
#include <QLineEdit>
#include <QProcess>
#include <QScreen>
#include <QSet>
#include <QTemporaryDir>
#include <QTimer>
#include <QToolButton>
#include <QtTest>

#include <functional>
#include <map>

using drawlet::application::DrawletApp;
using namespace drawlet::ui;
using Edge = platform::ScreenEdge;

using ReachedCheck = std::function<bool(DrawletApp *)>;
// Registers the std::function type with the meta-type system so that
// QTest::addColumn<ReachedCheck> and QFETCH can carry a check through the test data.
Q_DECLARE_METATYPE(ReachedCheck)

namespace {

// The colour an annotation is drawn in.
QColor colourOf(const QGraphicsItem *item)
{
    // Text items keep their colour as a default text colour rather than a pen. A QGraphicsLineItem
    // derives straight from QGraphicsItem and not from QAbstractGraphicsShapeItem, so it needs a
    // cast of its own. Any other item, such as a picture, gives an invalid QColor, so a colour
    // comparison on it fails instead of crashing.
    if (auto *text = dynamic_cast<const QGraphicsTextItem *>(item))
        return text->defaultTextColor();
    if (auto *shape = dynamic_cast<const QAbstractGraphicsShapeItem *>(item))
        return shape->pen().color();
    if (auto *line = dynamic_cast<const QGraphicsLineItem *>(item))
        return line->pen().color();
    return QColor();
}

// Looks up the pen the same way colourOf does. Text and other items get a default QPen, which is
// why pickedStyleReachesTheTool compares widths and styles only on rows whose tool takes lines.
QPen penOf(const QGraphicsItem *item)
{
    if (auto *shape = dynamic_cast<const QAbstractGraphicsShapeItem *>(item))
        return shape->pen();
    if (auto *line = dynamic_cast<const QGraphicsLineItem *>(item))
        return line->pen();
    return QPen();
}

// Answers the next modal dialog as a user would: a file dialog gets the file (an empty name gives up),
// any other dialog is given up.
class ModalAnswer : public QObject
{
public:
    // Must be built before the click that opens the dialog. The dialog's exec() runs its own event
    // loop, and that loop keeps this timer firing while the test's click call is still blocked
    // inside it. It answers only the first modal dialog it finds, because the timer stops there.
    explicit ModalAnswer(const QString &file = QString())
        : m_file(file)
    {
        // Polls every 10 ms, so a dialog is answered almost as soon as it opens.
        m_poll.setInterval(10);
        connect(&m_poll, &QTimer::timeout, this, [this] {
            // Until a dialog is up this is null and the tick does nothing. A modal widget that is
            // not a QDialog is ignored the same way.
            auto *dialog = qobject_cast<QDialog *>(QApplication::activeModalWidget());
            if (!dialog)
                return;
            // Stopped before answering, so a dialog opened later is left alone.
            m_poll.stop();
            auto *files = qobject_cast<QFileDialog *>(dialog);
            // When the dialog has no child of that name, or is not a file dialog, name stays null
            // and the dialog is rejected below.
            auto *name = files ? files->findChild<QLineEdit *>(QStringLiteral("fileNameEdit")) : nullptr;
            if (name && !m_file.isEmpty()) {
                // The whole path typed into its name field and confirmed; selecting the file instead
                // would wait for a folder listing that loads in the background.
                name->setText(m_file);
                // done() ends the dialog's exec() with the Accepted result directly.
                dialog->done(QDialog::Accepted);
            } else {
                // Reached for an empty file name (the "give up" case) and for any dialog that is
                // not a file dialog.
                dialog->reject();
            }
        });
        // Started in the constructor, so polling already runs when the caller's next line opens
        // the dialog.
        m_poll.start();
    }

private:
    // A member, so the polling ends when the object goes out of scope at the end of the test.
    QTimer m_poll;
    // Empty means the dialog is to be given up.
    QString m_file;
};

// Where the frame's move handle is, for the edge it is docked to.
QPoint moveHandle(Edge edge)
{
    // Points in the frame's own coordinates, chosen by the edge the frame is docked to. Top and
    // any edge not listed share the default case. Used only by the drag row of
    // aClickLeavesOnlyItsOwnPopUpOpen.
    switch (edge) {
    case Edge::Bottom:
        return {55, 30};
    case Edge::Left:
        return {20, 60};
    case Edge::Right:
        return {35, 60};
    default:
        return {55, 20};
    }
}

// Run as a program of its own (DRAWLETAPP_FRAME_PROBE set): the window on the X display it was given,
// and where its toolbar frame stands.
int probeFrame()
{
    // Runs in a child process that frameCentredBelowTheTopPanel starts on its own Xvfb display.
    // The available geometry read here therefore reflects the _NET_WORKAREA that the parent set on
    // that display with xprop.
    auto window = makeWindow();
    const QRect frame = window->toolbarFrame()->geometry();
    const QRect available = QGuiApplication::primaryScreen()->availableGeometry();
    // One line in the form "frame x y width available x y width height". The parent searches it
    // for its expected substrings. The frame's height is not printed.
    printf("frame %d %d %d available %d %d %d %d\n", frame.x(), frame.y(), frame.width(), available.x(),
           available.y(), available.width(), available.height());
    // Flushed so the line is in the pipe before the process returns and the parent reads standard
    // output.
    fflush(stdout);
    // The window is destroyed while the QApplication in main still exists.
    window.reset();
    // The parent requires exit code 0 before it reads the output.
    return 0;
}

} // namespace

// buttons() shares one window across its rows. Every other test builds a fresh window per row, so
// the tool, pop-ups and items left by one row cannot affect the next.
class TestDrawletAppToolbar : public QObject
{
    Q_OBJECT

private slots:
    void buttons_data();
    void buttons();
    void eachButtonReachesItsTarget_data();
    void eachButtonReachesItsTarget();
    void pickedStyleReachesTheTool_data();
    void pickedStyleReachesTheTool();
    void stylePickersFollowTheTool_data();
    void stylePickersFollowTheTool();
    void eachToolHasItsCursor_data();
    void eachToolHasItsCursor();
    void popUpsCloseEachOther();
    void aClickLeavesOnlyItsOwnPopUpOpen_data();
    void aClickLeavesOnlyItsOwnPopUpOpen();
    void anEdgeLaysTheToolbarOut_data();
    void anEdgeLaysTheToolbarOut();
    void selectEraseAndClearNeedAnnotations();
    void frameCentredBelowTheTopPanel_data();
    void frameCentredBelowTheTopPanel();
    // Drops the shared window before main's QApplication is destroyed after qExec returns.
    void cleanupTestCase() { m_window.reset(); }

private:
    // Created lazily by the first buttons() row and reused by every later row. Those rows only
    // read the buttons.
    std::unique_ptr<DrawletApp> m_window;
    // A three-point drag on the viewport. eachButtonReachesItsTarget verifies that it leaves
    // exactly one item on the desktop scene. The point (140, 120) lies on it, which is where
    // pickedStyleReachesTheTool clicks to select it.
    static void drawStroke(DrawletApp *window)
    {
        DrawletMouse::stroke(window->editor()->viewport(), {{100, 100}, {140, 120}, {180, 160}});
    }
    // The editor hands out a pointer to its active-tool pointer. Dereferencing it here reads
    // whichever tool is active at the moment of the call.
    static ToolInterface *activeTool(DrawletApp *window) { return *window->editor()->getActiveToolPointer(); }
};

// One row per toolbar button. The row tag is the button's object name, which toolButton looks up.
void TestDrawletAppToolbar::buttons_data()
{
    QTest::addColumn<QString>("image");
    QTest::addColumn<QSize>("size");
    QTest::addColumn<int>("checkable"); // 1 yes, 0 no, -1 as its sub-toolbar action is
    QTest::addColumn<QString>("action");
    QTest::addColumn<QString>("toolTip");

    // 44 by 44 for the working buttons, 35 by 37 for the shrink and close buttons.
    const QSize big(44, 44);
    const QSize small(35, 37);
    QTest::newRow("shrinkButton") << "btn_shrink_narrow" << small << 0 << "shrinkAction" << "collapse";
    QTest::newRow("mouseModeButton") << "btn_mouse" << big << 1 << "mouseModeAction" << "mouse_mode";
    QTest::newRow("whiteboardButton") << "btn_whiteboard" << big << 1 << "whiteboardAction" << "whiteboard_mode";
    QTest::newRow("insertPictureButton") << "btn_insert-picture" << big << 1 << "insertPictureAction" << "insert_picture";
    QTest::newRow("undoButton") << "btn_undo" << big << 0 << "undoAction" << "undo";
    QTest::newRow("redoButton") << "btn_redo" << big << 0 << "redoAction" << "redo";
    // The checkable column is -1 here, as for the line-style and colour rows. Their check state
    // follows their sub-toolbar action, so buttons() does not compare it.
    QTest::newRow("captureButton") << "btn_screen-capture_top" << big << -1 << "captureAction" << "capture";
    QTest::newRow("selectObjectButton") << "btn_select" << big << 1 << "selectObjectAction" << "select";
    QTest::newRow("freehandButton") << "btn_freehand" << big << 1 << "freehandAction" << "freehand";
    QTest::newRow("highlighterButton") << "btn_highlighter" << big << 1 << "hightlightAction" << "highlighter";
    QTest::newRow("lineSpaheButton") << "btn_line" << big << 1 << "lineAction" << "line";
    QTest::newRow("shapeButton") << "btn_shape_rectangle_top" << big << 1 << "shapeAction" << "shape";
    QTest::newRow("textButton") << "btn_text" << big << 1 << "textAction" << "text";
    QTest::newRow("eraseButton") << "btn_eraser" << big << 1 << "eraseAction" << "erase";
    QTest::newRow("lineStyleButton") << "btn_line-style_top" << big << -1 << "lineStyleAction" << "linestyle";
    QTest::newRow("colorButton") << "btn_color_red_top" << big << -1 << "colorAction" << "color";
    QTest::newRow("clearAllButton") << "btn_clear-all" << big << 0 << "clearAllAction" << "clearall";
    QTest::newRow("closeButton") << "btn_back" << small << 0 << "closeAction" << "back";
}

// Checks each button's fixed size, action, checkability, tool tip, four state images and its place
// in the toolbar frame.
void TestDrawletAppToolbar::buttons()
{
    QFETCH(QString, image);
    QFETCH(QSize, size);
    QFETCH(int, checkable);
    QFETCH(QString, action);
    QFETCH(QString, toolTip);
    // Only the first row pays for building the window.
    if (!m_window)
        m_window = makeWindow();
    DrawletApp *window = m_window.get();
    QToolButton *button = toolButton(window, QTest::currentDataTag());
    QVERIFY(button);
    // Size, minimum and maximum are all compared, so a layout could not stretch or squeeze the
    // button.
    QCOMPARE(button->size(), size);
    QCOMPARE(button->minimumSize(), size);
    QCOMPARE(button->maximumSize(), size);
    QCOMPARE(button->defaultAction()->objectName(), action);
    // Rows marked -1 skip the checkable comparison.
    if (checkable >= 0)
        QCOMPARE(button->defaultAction()->isCheckable(), checkable == 1);
    QCOMPARE(button->defaultAction()->toolTip(), toolTip);
    // Whatever the toolbar's edge restyled since, the images come from the button's own base name.
    if (checkable >= 0 || image == QLatin1String("btn_screen-capture_top")) {
        // For example, the undo row needs ":/resource/button/btn_undo_pressed.png" among the style
        // sheet's paths.
        for (const char *state : {"_normal.png", "_pressed.png", "_disabled.png", "_selected.png"})
            QVERIFY2(button->styleSheet().contains(":/resource/button/" + image + state), qPrintable(button->styleSheet()));
    }
    // Every button sits on the toolbar, inside the toolbar frame.
    QVERIFY(window->toolbarFrame()->isAncestorOf(button));
}

// The before column lists buttons clicked first to set up a state. The reached column is the check
// run once right after the row's button is clicked. The button is the tag's first word, and a
// later word such as "picture" picks a variant.
void TestDrawletAppToolbar::eachButtonReachesItsTarget_data()
{
    using Check = ReachedCheck;
    QTest::addColumn<QStringList>("before");
    QTest::addColumn<Check>("reached");

    // Compares the active tool with the tool held by the button's ToolAction. The captured name is
    // a string literal, so it outlives the check.
    auto toolOf = [](const char *button) {
        return Check([button](DrawletApp *w) {
            auto *action = qobject_cast<ToolAction *>(toolButton(w, button)->defaultAction());
            return action && activeTool(w) == action->tool();
        });
    };
    // Takes a plain function pointer, which the capture-less lambdas in the rows below convert to.
    auto popUpOf = [](SubToolbarAction *(*of)(DrawletApp *)) {
        return Check([of](DrawletApp *w) { return of(w)->getSkin()->isVisible(); });
    };
    // Narrow mode may come after the click rather than during it. qWaitFor spins the event loop
    // until it appears or its default timeout passes.
    QTest::newRow("shrinkButton") << QStringList() << Check([](DrawletApp *w) {
        return QTest::qWaitFor([w] { return w->toolbarFrame()->isNarrowMode(); });
    });
    QTest::newRow("mouseModeButton") << QStringList() << Check([](DrawletApp *w) { return w->mode() == DrawletApp::Mode::Mouse; });
    QTest::newRow("whiteboardButton") << QStringList() << Check([](DrawletApp *w) { return w->mode() == DrawletApp::Mode::Whiteboard; });
    // The file dialog is given up at once: the freehand tool comes back.
    QTest::newRow("insertPictureButton") << QStringList{"whiteboardButton", "textButton"} << Check([](DrawletApp *w) {
        // The text tool was chosen before, yet freehand is the checked tool after the dialog is
        // given up.
        return checkedTool(w) == QLatin1String("freehandButton")
                && !toolButton(w, "insertPictureButton")->defaultAction()->isChecked();
    });
    // A picture chosen in it lands on the whiteboard, selected, with the selection tool to move it.
    QTest::newRow("insertPictureButton picture") << QStringList{"whiteboardButton", "textButton"} << Check([](DrawletApp *w) {
        // The stroke went to the desktop scene, so the only whiteboard item can be the inserted
        // picture.
        const QList<QGraphicsItem *> items = w->whiteboardScene()->items();
        return checkedTool(w) == QLatin1String("selectObjectButton") && dynamic_cast<SelectTool *>(activeTool(w))
                && !toolButton(w, "insertPictureButton")->defaultAction()->isChecked() && items.size() == 1
                && items.first()->isSelected();
    });
    // Undo takes away the single stroke drawn before the click.
    QTest::newRow("undoButton") << QStringList() << Check([](DrawletApp *w) { return w->desktopScene()->items().isEmpty(); });
    // Redo after an undo brings the stroke back, so the count is one again.
    QTest::newRow("redoButton") << QStringList{"undoButton"} << Check([](DrawletApp *w) { return w->desktopScene()->items().size() == 1; });
    QTest::newRow("captureButton") << QStringList() << popUpOf([](DrawletApp *w) -> SubToolbarAction * { return w->captureAction(); });
    QTest::newRow("selectObjectButton") << QStringList() << Check([](DrawletApp *w) { return dynamic_cast<SelectTool *>(activeTool(w)); });
    QTest::newRow("freehandButton") << QStringList{"textButton"} << toolOf("freehandButton");
    QTest::newRow("highlighterButton") << QStringList() << toolOf("highlighterButton");
    QTest::newRow("lineSpaheButton") << QStringList() << toolOf("lineSpaheButton");
    // The shape panel opens, and the active tool is a PainterTool other than the one behind the
    // freehand button.
    QTest::newRow("shapeButton") << QStringList() << Check([](DrawletApp *w) {
        auto *freehand = qobject_cast<ToolAction *>(toolButton(w, "freehandButton")->defaultAction());
        return w->shapePanel()->isVisible() && dynamic_cast<PainterTool *>(activeTool(w))
                && activeTool(w) != freehand->tool();
    });
    QTest::newRow("textButton") << QStringList() << Check([](DrawletApp *w) { return dynamic_cast<TextTool *>(activeTool(w)); });
    QTest::newRow("eraseButton") << QStringList() << Check([](DrawletApp *w) { return dynamic_cast<EraseTool *>(activeTool(w)); });
    QTest::newRow("lineStyleButton") << QStringList() << popUpOf([](DrawletApp *w) -> SubToolbarAction * { return w->lineStyleAction(); });
    QTest::newRow("colorButton") << QStringList() << popUpOf([](DrawletApp *w) -> SubToolbarAction * { return w->colorAction(); });
    QTest::newRow("clearAllButton") << QStringList() << Check([](DrawletApp *w) { return w->desktopScene()->items().isEmpty(); });
    // Not placed by the user: the screen goes back to where it was handed over from.
    QTest::newRow("closeButton") << QStringList() << Check([](DrawletApp *w) {
        // "700,0" is the place eachButtonReachesItsTarget hands the screen over at.
        return !w->isVisible() && !w->toolbarFrame()->isVisible()
                && fakePanel().shownAt() == QStringList{QStringLiteral("700,0")};
    });
}

// Each row gets a fresh window, a hand-over, one stroke, the row's setup clicks, and then the
// click under test.
void TestDrawletAppToolbar::eachButtonReachesItsTarget()
{
    using Check = ReachedCheck;
    QFETCH(QStringList, before);
    QFETCH(Check, reached);
    auto window = makeWindow();
    // Hands the screen over at (700, 0). The closeButton row expects exactly this point back.
    window->moveWindowLocationForLumideskHidedSlot(700, 0);
    drawStroke(window.get());
    // One item to start from, which the undo, redo and clear-all rows count against.
    QCOMPARE(window->desktopScene()->items().size(), 1);
    for (const QString &name : before)
        toolButton(window.get(), name)->click();
    // A modal dialog the button opens is given up, or gets a picture where the row says so.
    const QStringList tag = QString::fromLatin1(QTest::currentDataTag()).split(QLatin1Char(' '));
    // The folder and the picture in it are removed when the test function returns.
    QTemporaryDir folder;
    QString picture;
    if (tag.contains(QLatin1String("picture"))) {
        picture = folder.filePath(QStringLiteral("picture.png"));
        // A small solid image saved as PNG, for the file dialog to be given by full path.
        QImage image(120, 80, QImage::Format_RGB32);
        image.fill(Qt::darkGreen);
        QVERIFY(image.save(picture));
    }
    // With no picture the name is empty and the dialog is rejected, which is the give-up case.
    ModalAnswer answer(picture);
    toolButton(window.get(), tag.first())->click();
    // Checked once, with no waiting, except where the row's check waits itself.
    QVERIFY(reached(window.get()));
}

void TestDrawletAppToolbar::pickedStyleReachesTheTool_data()
{
    // tool is the button clicked, alpha is the colour's expected alpha, and the other two columns
    // say whether a selection is styled and whether width and line style are checked.
    QTest::addColumn<QString>("tool");
    QTest::addColumn<bool>("selection"); // the style is picked for the stroke already drawn
    QTest::addColumn<int>("alpha");
    QTest::addColumn<bool>("lines"); // the tool takes a width and a line style too

    QTest::newRow("pen") << "freehandButton" << false << 255 << true;
    // Half transparent whatever colour is picked.
    QTest::newRow("highlighter") << "highlighterButton" << false << 127 << true;
    QTest::newRow("line") << "lineSpaheButton" << false << 255 << true;
    QTest::newRow("shape") << "shapeButton" << false << 255 << false;
    QTest::newRow("text") << "textButton" << false << 255 << false;
    // The picked style must land on the stroke drawn before, once it is selected.
    QTest::newRow("selection") << "selectObjectButton" << true << 255 << true;
}

// A colour chosen in the colour pop-up, and a width and a line style in the line pop-up, are what the
// next annotation, or the selected one, is drawn with.
void TestDrawletAppToolbar::pickedStyleReachesTheTool()
{
    QFETCH(QString, tool);
    QFETCH(bool, selection);
    QFETCH(int, alpha);
    QFETCH(bool, lines);
    // Fresh window per row, so the tool starts with its default style.
    auto window = makeWindow();
    // Hands the screen over at (400, 0).
    window->moveWindowLocationForLumideskHidedSlot(400, 0);
    QWidget *viewport = window->editor()->viewport();
    drawStroke(window.get());
    const QList<QGraphicsItem *> before = window->desktopScene()->items();
    // The test expects the third colour button to give this colour.
    const QColor green = QColor::fromRgb(0x22B04C);
    // Without this precondition the colour check below could pass even if the pick did nothing.
    QVERIFY(colourOf(before.first()).rgb() != green.rgb());

    toolButton(window.get(), tool)->click();
    // A click on a point of the drawn stroke selects it with the selection tool.
    if (selection) {
        DrawletMouse::press(viewport, {140, 120});
        DrawletMouse::release(viewport, {140, 120});
        QVERIFY(before.first()->isSelected());
    }
    QToolButton *colourButton = toolButton(window.get(), "colorButton");
    QVERIFY(colourButton->isEnabled());
    colourButton->click();
    QVERIFY(window->colorAction()->getSkin()->isVisible());
    // The colour button at index 2 is the one the green above is expected from.
    window->colorAction()->getToolButton().at(2)->click();
    // The widest of the widths the tool itself offers, and the dashed line.
    int widest = 0;
    if (lines) {
        QToolButton *lineButton = toolButton(window.get(), "lineStyleButton");
        QVERIFY(lineButton->isEnabled());
        lineButton->click();
        LineWidthAndStyleAction *picker = window->lineStyleAction();
        QVERIFY(picker->getSkin()->isVisible());
        // A tool starts with the narrowest.
        widest = picker->getWidthConfig().rbegin()->first;
        // The widest and narrowest must differ, or picking the widest could not be told apart from
        // the starting width.
        QVERIFY(widest != picker->getWidthConfig().begin()->first);
        // The last width button is taken to be the widest, in the same order as the width map.
        WidthToolButton *widestButton = picker->getWidthButton().back();
        QVERIFY(widestButton->isVisible());
        widestButton->click();
        QCOMPARE(picker->getCurrentWidth(), widest);
        // The line-style button at index 1 is the one expected to give Qt::DotLine below.
        picker->getLineStyleButton().at(1)->click();
    }

    // With a selection, the already drawn stroke is the item to check.
    QGraphicsItem *item = before.first();
    if (!selection) {
        // The text tool makes its item on a click rather than on a drag.
        if (tool == QLatin1String("textButton")) {
            DrawletMouse::press(viewport, {300, 300});
            DrawletMouse::release(viewport, {300, 300});
        } else {
            DrawletMouse::stroke(viewport, {{300, 300}, {340, 330}, {380, 380}});
        }
        // The new item is whatever is in the scene now but was not before. Exactly one must
        // remain.
        QList<QGraphicsItem *> added = window->desktopScene()->items();
        for (QGraphicsItem *old : before)
            added.removeAll(old);
        QCOMPARE(added.size(), 1);
        item = added.first();
    }
    QCOMPARE(colourOf(item).rgb(), green.rgb());
    // 255 for most tools, 127 for the highlighter whatever colour was picked.
    QCOMPARE(colourOf(item).alpha(), alpha);
    if (lines) {
        QCOMPARE(penOf(item).width(), widest);
        QCOMPARE(penOf(item).style(), Qt::DotLine);
    }
}

void TestDrawletAppToolbar::stylePickersFollowTheTool_data()
{
    QTest::addColumn<QString>("from");
    QTest::addColumn<QString>("tool");
    QTest::addColumn<bool>("lineStyle");
    QTest::addColumn<bool>("colour");

    // Leaving a tool switches the pickers the other way, so each row comes from a tool that leaves them
    // as the chosen one must not.
    QTest::newRow("pen") << "lineSpaheButton" << "freehandButton" << true << true;
    // Clicking the already chosen tool again must leave both pickers on.
    QTest::newRow("pen, chosen again") << "freehandButton" << "freehandButton" << true << true;
    QTest::newRow("highlighter") << "freehandButton" << "highlighterButton" << true << true;
    QTest::newRow("line") << "highlighterButton" << "lineSpaheButton" << true << true;
    // No stroke is selected, so the selection tool leaves both pickers off.
    QTest::newRow("selection") << "eraseButton" << "selectObjectButton" << false << false;
    QTest::newRow("shape") << "textButton" << "shapeButton" << false << true;
    QTest::newRow("text") << "shapeButton" << "textButton" << false << true;
    QTest::newRow("mouse mode") << "eraseButton" << "mouseModeButton" << false << false;
    QTest::newRow("eraser") << "selectObjectButton" << "eraseButton" << false << false;
}

void TestDrawletAppToolbar::stylePickersFollowTheTool()
{
    QFETCH(QString, from);
    QFETCH(QString, tool);
    QFETCH(bool, lineStyle);
    QFETCH(bool, colour);
    auto window = makeWindow();
    // The selection tool and the eraser need something to work on.
    drawStroke(window.get());
    toolButton(window.get(), from)->click();
    toolButton(window.get(), tool)->click();
    // Holds even when the row clicks the same tool twice.
    QCOMPARE(checkedTool(window.get()), tool);
    QCOMPARE(window->lineStyleAction()->isEnabled(), lineStyle);
    QCOMPARE(window->colorAction()->isEnabled(), colour);
}

void TestDrawletAppToolbar::eachToolHasItsCursor_data()
{
    QTest::addColumn<QString>("tool");
    // A hot spot of (-1, -1) marks the row that expects the plain arrow.
    QTest::addColumn<QPoint>("hotSpot"); // none: the arrow

    QTest::newRow("pen") << "freehandButton" << QPoint(10, 33);
    QTest::newRow("highlighter") << "highlighterButton" << QPoint(10, 33);
    QTest::newRow("line") << "lineSpaheButton" << QPoint(12, 32);
    QTest::newRow("text") << "textButton" << QPoint(22, 0);
    QTest::newRow("eraser") << "eraseButton" << QPoint(15, 33);
    QTest::newRow("selection") << "selectObjectButton" << QPoint(-1, -1);
}

void TestDrawletAppToolbar::eachToolHasItsCursor()
{
    QFETCH(QString, tool);
    QFETCH(QPoint, hotSpot);
    auto window = makeWindow();
    drawStroke(window.get());
    // From another tool, so the cursor is handed over anew.
    toolButton(window.get(), tool == QLatin1String("textButton") ? "lineSpaheButton" : "textButton")->click();
    toolButton(window.get(), tool)->click();
    const QCursor cursor = window->editor()->cursor();
    // A negative x is the arrow row's marker, so only the shape is compared.
    if (hotSpot.x() < 0) {
        QCOMPARE(cursor.shape(), Qt::ArrowCursor);
        return;
    }
    // Every other tool sets a 44 by 44 picture cursor with its own hot spot.
    QCOMPARE(cursor.shape(), Qt::BitmapCursor);
    QCOMPARE(cursor.pixmap().size(), QSize(44, 44));
    QCOMPARE(cursor.hotSpot(), hotSpot);
}

void TestDrawletAppToolbar::popUpsCloseEachOther()
{
    auto window = makeWindow();
    window->moveWindowLocationForLumideskHidedSlot(700, 0);
    SkinDockWidget *linePopUp = window->lineStyleAction()->getSkin();
    SkinDockWidget *colorPopUp = window->colorAction()->getSkin();
    toolButton(window.get(), "colorButton")->click();
    QVERIFY(colorPopUp->isVisible());
    // Opening the shape panel closes the colour pop-up.
    toolButton(window.get(), "shapeButton")->click();
    QVERIFY(window->shapePanel()->isVisible());
    QVERIFY(!colorPopUp->isVisible());
    // Another toolbar button closes the shape panel; the shape tool takes no widths.
    toolButton(window.get(), "freehandButton")->click();
    QVERIFY(!window->shapePanel()->isVisible());
    toolButton(window.get(), "lineStyleButton")->click();
    QVERIFY(linePopUp->isVisible());
    // One style pop-up opening closes the other.
    toolButton(window.get(), "colorButton")->click();
    QVERIFY(colorPopUp->isVisible());
    QVERIFY(!linePopUp->isVisible());
    // A press on the drawing closes every pop-up.
    DrawletMouse::press(window->editor()->viewport(), {300, 300});
    DrawletMouse::release(window->editor()->viewport(), {300, 300});
    QVERIFY(!colorPopUp->isVisible());
    // The style buttons are exclusive among themselves, apart from the tools.
    QButtonGroup *styles = toolButton(window.get(), "colorButton")->group();
    QVERIFY(styles && styles->exclusive());
    // Exactly two buttons share the exclusive style group.
    QCOMPARE(styles->buttons().size(), 2);
    // A group separate from the tools, so picking a style does not uncheck the current tool.
    QVERIFY(styles != toolButton(window.get(), "freehandButton")->group());
}

void TestDrawletAppToolbar::aClickLeavesOnlyItsOwnPopUpOpen_data()
{
    // An empty staysOpen means every pop-up must end closed. "drag" moves the frame instead of
    // clicking a button.
    QTest::addColumn<QString>("button"); // none: a press on the drawing
    QTest::addColumn<QString>("staysOpen");

    QTest::newRow("colour") << "colorButton" << "colour";
    QTest::newRow("line style") << "lineStyleButton" << "line";
    QTest::newRow("shape") << "shapeButton" << "shape";
    QTest::newRow("capture") << "captureButton" << "capture";
    QTest::newRow("a tool") << "freehandButton" << QString();
    QTest::newRow("press on the drawing") << QString() << QString();
    QTest::newRow("the close button") << "closeButton" << QString();
    QTest::newRow("a drag of the frame") << "drag" << QString();
}

// All four pop-ups are shown directly, then one action is taken. Each pop-up must end visible
// exactly when its key is the row's staysOpen.
void TestDrawletAppToolbar::aClickLeavesOnlyItsOwnPopUpOpen()
{
    QFETCH(QString, button);
    QFETCH(QString, staysOpen);
    auto window = makeWindow();
    window->moveWindowLocationForLumideskHidedSlot(700, 0);
    // Keyed by short names, which also name the failing pop-up in the message.
    const std::map<QString, QWidget *> popUps = {
        {QStringLiteral("colour"), window->colorAction()->getSkin()},
        {QStringLiteral("line"), window->lineStyleAction()->getSkin()},
        {QStringLiteral("shape"), window->shapePanel()},
        {QStringLiteral("capture"), window->captureAction()->getSkin()},
    };
    for (const auto &popUp : popUps)
        popUp.second->show();

    if (button.isEmpty()) {
        DrawletMouse::press(window->editor()->viewport(), {300, 300});
        DrawletMouse::release(window->editor()->viewport(), {300, 300});
    } else if (button == QLatin1String("drag")) {
        // Pressed on the move handle, as the pointer finds it: on whatever lies there inside the frame.
        MultiSkinDockWidget *frame = window->toolbarFrame();
        // The handle point depends on the edge the frame is docked to.
        const QPoint handle = moveHandle(frame->location());
        // A child under the point receives the press, as a real pointer would give it. With no
        // child, the frame itself takes it.
        QWidget *under = frame->childAt(handle);
        QWidget *target = under ? under : frame;
        const QPoint at = target->mapFrom(frame, handle);
        const QPoint start = frame->pos();
        DrawletMouse::press(target, at);
        // The frame must follow the pointer by the same (-30, 40), already before the release.
        DrawletMouse::move(target, at + QPoint(-30, 40));
        QCOMPARE(frame->pos(), start + QPoint(-30, 40));
        DrawletMouse::release(target, at + QPoint(-30, 40));
    } else {
        toolButton(window.get(), button)->click();
    }
    // Each pop-up is checked separately, and its key is reported on failure.
    for (const auto &popUp : popUps)
        QVERIFY2(popUp.second->isVisible() == (popUp.first == staysOpen), qPrintable(popUp.first));
}

void TestDrawletAppToolbar::anEdgeLaysTheToolbarOut_data()
{
    // Where the main program's toolbar stood, as parts of the screen's width and height.
    QTest::addColumn<QList<QPointF>>("handOvers");
    QTest::addColumn<Edge>("edge");

    // The last hand-over decides the edge. Each row gives the main toolbar's place as fractions of
    // the screen.
    QTest::newRow("left") << QList<QPointF>{{0, 0.5}} << Edge::Left;
    QTest::newRow("right") << QList<QPointF>{{0.99, 0.5}} << Edge::Right;
    QTest::newRow("bottom") << QList<QPointF>{{0.5, 0.99}} << Edge::Bottom;
    // A later hand-over at the top brings the toolbar back to the top edge.
    QTest::newRow("left, then the top again") << QList<QPointF>{{0, 0.5}, {0.5, 0}} << Edge::Top;
}

void TestDrawletAppToolbar::anEdgeLaysTheToolbarOut()
{
    QFETCH(QList<QPointF>, handOvers);
    QFETCH(Edge, edge);
    auto window = makeWindow();
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    for (const QPointF &part : handOvers) {
        // Fractions are scaled and truncated. On a 1920-pixel-wide screen, 0.99 gives int(1900.8)
        // = 1900.
        window->moveWindowLocationForLumideskHidedSlot(int(screen.width() * part.x()),
                                                       int(screen.height() * part.y()));
    }
    // The frame and the toolbar inside it must agree on the edge.
    QCOMPARE(window->toolbarFrame()->location(), edge);
    QCOMPARE(window->toolbar()->location(), edge);
    // The buttons run along the edge: the close button ends the row, or the column.
    const QPoint close = toolButton(window.get(), "closeButton")->pos();
    // Measured along the run: y for a left or right edge, x for the top or bottom.
    QCOMPARE(platform::isVertical(edge) ? close.y() : close.x(), 737);
    const QPoint freehand = toolButton(window.get(), "freehandButton")->pos();
    const QPoint mouse = toolButton(window.get(), "mouseModeButton")->pos();
    // The freehand button comes after the mouse-mode button in the same row or column.
    QVERIFY(platform::isVertical(edge) ? freehand.x() == mouse.x() && freehand.y() > mouse.y()
                                       : freehand.y() == mouse.y() && freehand.x() > mouse.x());
}

// The select, erase and clear-all actions stay off while the desktop scene is empty. They follow
// the scene through drawing, clearing and undoing.
void TestDrawletAppToolbar::selectEraseAndClearNeedAnnotations()
{
    auto window = makeWindow();
    QAction *select = toolButton(window.get(), "selectObjectButton")->defaultAction();
    QAction *erase = toolButton(window.get(), "eraseButton")->defaultAction();
    QAction *clearAll = toolButton(window.get(), "clearAllButton")->defaultAction();
    QVERIFY(!select->isEnabled() && !erase->isEnabled() && !clearAll->isEnabled());
    drawStroke(window.get());
    QVERIFY(select->isEnabled() && erase->isEnabled() && clearAll->isEnabled());
    // The action is triggered directly, so the result does not depend on the button being
    // clickable.
    clearAll->trigger();
    QVERIFY(!select->isEnabled() && !erase->isEnabled() && !clearAll->isEnabled());
    // Undoing the clear brings the stroke back, and the three actions come back on.
    toolButton(window.get(), "undoButton")->click();
    QVERIFY(select->isEnabled() && erase->isEnabled() && clearAll->isEnabled());
    // With the selection tool the style pickers wait for a selection.
    toolButton(window.get(), "selectObjectButton")->click();
    QVERIFY(!window->colorAction()->isEnabled());
    QVERIFY(!window->lineStyleAction()->isEnabled());
    // The text tool takes a colour but no line style.
    toolButton(window.get(), "textButton")->click();
    QVERIFY(window->colorAction()->isEnabled());
    QVERIFY(!window->lineStyleAction()->isEnabled());
}

void TestDrawletAppToolbar::frameCentredBelowTheTopPanel_data()
{
    QTest::addColumn<QString>("screen");
    // Passed unchanged to xprop as four cardinals.
    QTest::addColumn<QString>("workArea"); // as a desktop announces it: x, y, width, height
    QTest::addColumn<QPoint>("frame");

    // The frame is 776 wide: half of 665 is 332.
    QTest::newRow("a top panel, an odd width") << "1441x900" << "0,27,1441,873" << QPoint(332, 27);
    // With no panel at the top the frame sits at y 0. Here 1440 minus 776 is 664, whose half is
    // also 332.
    QTest::newRow("a bottom panel only") << "1440x900" << "0,0,1440,860" << QPoint(332, 0);
}

// On an X display of its own, with the size and the work area of the row: the frame stands centred
// across the screen, just below a panel at the top.
void TestDrawletAppToolbar::frameCentredBelowTheTopPanel()
{
    // Runs the probe on a fresh Xvfb display with the row's screen size and work area, then reads
    // where the frame stands.
    QFETCH(QString, screen);
    QFETCH(QString, workArea);
    QFETCH(QPoint, frame);

    // The server keeps the work area after the client that set it has gone (-noreset), and picks a
    // free display itself.
    QProcess server;
    // With -displayfd 1, Xvfb writes the display number it chose to its standard output.
    server.start(QStringLiteral("Xvfb"),
                 {"-displayfd", "1", "-noreset", "-screen", "0", screen + "x24", "-nolisten", "tcp"});
    QVERIFY2(server.waitForStarted(), qPrintable(server.errorString()));
    QByteArray number;
    // Reads accumulate until the number's closing newline arrives, even when it comes in pieces.
    QTRY_VERIFY_WITH_TIMEOUT((number += server.readAllStandardOutput()).endsWith('\n'), 20000);
    // For example, a printed "99" becomes ":99".
    const QString display = QLatin1Char(':') + QString::fromLatin1(number.trimmed());
    // Stops the server on every way out of the function, including a failed QVERIFY or QCOMPARE
    // returning early.
    auto stop = qScopeGuard([&] {
        server.terminate();
        server.waitForFinished(10000);
    });
    // Sets _NET_WORKAREA on the root window as 32-bit cardinals. QProcess::execute returns xprop's
    // exit code.
    QCOMPARE(QProcess::execute(QStringLiteral("xprop"), {"-display", display, "-root", "-f", "_NET_WORKAREA", "32c",
                                                          "-set", "_NET_WORKAREA", workArea}),
             0);

    // This same test binary started again. DRAWLETAPP_FRAME_PROBE makes its main run probeFrame
    // instead of the tests.
    QProcess probe;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("DISPLAY"), display);
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    environment.insert(QStringLiteral("DRAWLETAPP_FRAME_PROBE"), QStringLiteral("1"));
    probe.setProcessEnvironment(environment);
    // The probe's standard error goes to the test's own, while standard output is kept for reading
    // below.
    probe.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    probe.start(QCoreApplication::applicationFilePath(), QStringList());
    QVERIFY(probe.waitForFinished(60000));
    QCOMPARE(probe.exitCode(), 0);
    const QString output = QString::fromLatin1(probe.readAllStandardOutput());
    const QStringList area = workArea.split(QLatin1Char(','));
    // The reported available area must equal the work area set above. This proves the probe saw
    // it.
    QVERIFY2(output.contains(QStringLiteral("available %1").arg(area.join(QLatin1Char(' ')))), qPrintable(output));
    // The trailing space ends the width field, so 776 must be the whole width.
    QVERIFY2(output.contains(QStringLiteral("frame %1 %2 776 ").arg(frame.x()).arg(frame.y())), qPrintable(output));
}

// A hand-written main, so the probe can branch off before any test runs.
int main(int argc, char *argv[])
{
    QApplication application(argc, argv);
    // The probe run never reaches the test runner.
    if (qEnvironmentVariableIsSet("DRAWLETAPP_FRAME_PROBE"))
        return probeFrame();
    // Fixes the logical DPI at 96, so pixel sizes do not depend on the screen's own DPI.
    application.setAttribute(Qt::AA_Use96Dpi, true);
    TestDrawletAppToolbar test;
    // Records the source folder, which QFINDTESTDATA searches.
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_drawletapp_toolbar.moc"
