/*
 * Tests the shared parts behind the toolbar's pop-ups: StyleToolbarHelper's static helpers for
 * stylesheets, edge names and button setup; its layout clearing; showing and hiding a pop-up from
 * its owner button; and edge-dependent owner skins. It also tests ToggledTransition inside a
 * running QStateMachine, the object-name text used for tracing, skinToolButton's press handling,
 * the font box's popup signal, and where the colour dialog opens when DockScreen reports a given
 * screen.
 */
#include "captureaction.h"
#include "colorstyleaction.h"
#include "customfontcombobox.h"
#include "dockscreen.h"
#include "qorvcolordialog.h"
#include "shapeselwidget.h"
#include "skindockwidget.h"
#include "skintoolbutton.h"
#include "styletoolbarhelper.h"
#include "toggledtransition.h"

#include <QAction>
#include <QApplication>
#include <QFinalState>
#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPointer>
#include <QSignalSpy>
#include <QState>
#include <QStateMachine>
#include <QTimer>
#include <QToolButton>
#include <QtTest>

using namespace drawlet::ui;
using Edge = platform::ScreenEdge;

class TestDrawletSubToolbar : public QObject
{
    Q_OBJECT

private slots:
    void styleSheetOfAnImageBase();
    void edgeNames_data();
    void edgeNames();
    void setToolButtonWithoutAction();
    void removeAllButtonKeepsTheButtons();
    void popUpOpensOnItsOwnerAndClosesForOthers();
    void ownerButtonsFollowTheEdge();
    void toggledTransitionFiresOnTheWantedValue();
    void objectNamesForTheTrace();
    void skinToolButtonChecking();
    void fontBoxReportsItsListClosing();
    void colourDialogCentresOnTheScreen_data();
    void colourDialogCentresOnTheScreen();
};

// A skin base becomes five state rules; hover and pressed both use the _pressed image and checked
// uses _selected.
void TestDrawletSubToolbar::styleSheetOfAnImageBase()
{
    const QString base = QStringLiteral(":/resource/button/btn_line-style_small");
    QCOMPARE(StyleToolbarHelper::getStyleSheetString(base),
             QStringLiteral("QToolButton{border-image: url(:/resource/button/btn_line-style_small_normal.png);}"
                            "QToolButton:hover{border-image: url(:/resource/button/btn_line-style_small_pressed.png);}"
                            "QToolButton:disabled{border-image: url(:/resource/button/btn_line-style_small_disabled.png);}"
                            "QToolButton:checked{border-image: url(:/resource/button/btn_line-style_small_selected.png);}"
                            "QToolButton:pressed{border-image: url(:/resource/button/btn_line-style_small_pressed.png);}"));
}

// The row name is each edge's number; numbers outside the four edges fall back to "top".
void TestDrawletSubToolbar::edgeNames_data()
{
    QTest::addColumn<Edge>("edge");
    QTest::addColumn<QString>("name");
    QTest::newRow("0") << Edge::Top << "top";
    QTest::newRow("1") << Edge::Bottom << "bottom";
    QTest::newRow("2") << Edge::Left << "left";
    QTest::newRow("3") << Edge::Right << "right";
    // Numbers no edge has (only a cast makes one).
    QTest::newRow("7") << Edge(7) << "top";
    QTest::newRow("-1") << Edge(-1) << "top";
}

void TestDrawletSubToolbar::edgeNames()
{
    QFETCH(Edge, edge);
    QFETCH(QString, name);
    // The function name is spelled as it is declared.
    QCOMPARE(StyleToolbarHelper::toolBarLoactionToString(edge), name);
}

// setToolButton names the button, fixes it at 44 × 44 and applies the skin; createToolButton also
// names the action, sets it checkable and returns a button with no parent, which the caller must
// delete.
void TestDrawletSubToolbar::setToolButtonWithoutAction()
{
    QToolButton button;
    StyleToolbarHelper::setToolButton(&button, QStringLiteral("plain"), QStringLiteral(":/x"), false);
    QCOMPARE(button.objectName(), QStringLiteral("plain"));
    QCOMPARE(button.size(), QSize(44, 44));
    QCOMPARE(button.maximumSize(), QSize(44, 44));
    QCOMPARE(button.styleSheet(), StyleToolbarHelper::getStyleSheetString(QStringLiteral(":/x")));

    auto *action = new QAction(&button);
    QToolButton *made = StyleToolbarHelper::createToolButton(action, QStringLiteral("named"), QStringLiteral(":/y"), true);
    QCOMPARE(made->defaultAction(), action);
    QCOMPARE(action->objectName(), QStringLiteral("named"));
    QVERIFY(action->isCheckable());
    QVERIFY(!made->parent());
    delete made;
}

void TestDrawletSubToolbar::removeAllButtonKeepsTheButtons()
{
    StyleToolbarHelper helper(QStringLiteral(":/resource/skin/bg_Line-width.png"), nullptr, nullptr);
    QList<QPointer<QToolButton>> buttons;
    for (int i = 0; i < 7; ++i) {
        auto *button = new QToolButton;
        buttons << button;
        helper.addWidget(button);
        if (i == 2)
            helper.setSeparator();
    }
    // Seven buttons plus the separator placed after the third.
    QCOMPARE(helper.layout()->count(), 8);
    QVERIFY(helper.separator()->isVisibleTo(helper.contentWidget()));
    // Clearing empties the layout and hides the separator, but the buttons survive, still children
    // of the content widget, so they can be added again.
    helper.removeAllButton();
    QCOMPARE(helper.layout()->count(), 0);
    QVERIFY(!helper.separator()->isVisibleTo(helper.contentWidget()));
    for (const QPointer<QToolButton> &button : buttons) {
        QVERIFY(button);
        QCOMPARE(button->parentWidget(), helper.contentWidget());
    }
    QCOMPARE(helper.separator()->size(), QSize(1, 25));
    QCOMPARE(helper.getSkin()->widget(), helper.contentWidget());
}

// Clicking the owner shows the pop-up; a request naming another toolbar button hides it and emits
// hide, while one naming this action itself changes nothing.
void TestDrawletSubToolbar::popUpOpensOnItsOwnerAndClosesForOthers()
{
    QToolButton owner;
    ColorStyleAction colours(QStringLiteral(":/resource/skin/bg_color.png"), nullptr, &owner, nullptr);
    colours.setObjectName(QStringLiteral("colorAction"));
    SkinDockWidget *popUp = colours.getSkin();
    QVERIFY(!popUp->isVisible());
    owner.click();
    QVERIFY(popUp->isVisible());

    QSignalSpy hide(&colours, &SubToolbarAction::hide);
    colours.setHideByToolbuttonObjectName(QStringLiteral("colorAction"));
    QCOMPARE(hide.size(), 0);
    QVERIFY(popUp->isVisible());
    colours.setHideByToolbuttonObjectName(QStringLiteral("lineStyleAction"));
    QCOMPARE(hide.size(), 1);
    QVERIFY(!popUp->isVisible());

    // Emitting updateButtonLocation moves the pop-up to the new edge.
    emit colours.updateButtonLocation(Edge::Right);
    QCOMPARE(popUp->location(), Edge::Right);
}

// CaptureAction restyles its owner for the edge and offers three capture buttons; the middle one's
// action is not checkable.
void TestDrawletSubToolbar::ownerButtonsFollowTheEdge()
{
    QToolButton owner;
    CaptureAction capture(QStringLiteral(":/resource/skin/bg_capture.png"), nullptr, &owner, nullptr);
    capture.changeToolbuttonStyleSheet(Edge::Bottom);
    QCOMPARE(owner.styleSheet(),
             StyleToolbarHelper::getStyleSheetString(QStringLiteral(":/resource/button/btn_screen-capture_bottom")));
    const QList<QToolButton *> buttons = capture.getCaptureButtons();
    QCOMPARE(buttons.size(), 3);
    QCOMPARE(buttons.at(0)->objectName(), QStringLiteral("FullScreen"));
    QCOMPARE(buttons.at(2)->defaultAction()->toolTip(), QStringLiteral("AreaScreen"));
    QVERIFY(!buttons.at(1)->defaultAction()->isCheckable());
    QVERIFY(buttons.at(1)->styleSheet().contains(
            QStringLiteral("url(:/resource/button/btn_screen-capture-_windows_normal.png)")));
}

// A ToggledTransition fires only when toggled carries its wanted value: true by default, as on
// toOn, or false once set, as on toOff.
void TestDrawletSubToolbar::toggledTransitionFiresOnTheWantedValue()
{
    QAction action;
    action.setCheckable(true);
    QStateMachine machine;
    auto *off = new QState(&machine);
    auto *on = new QState(&machine);
    auto *toOn = new ToggledTransition(&action, SIGNAL(toggled(bool)), off);
    toOn->setTargetState(on);
    auto *toOff = new ToggledTransition(&action, SIGNAL(toggled(bool)), on);
    toOff->setToggled(false);
    toOff->setTargetState(off);
    machine.setInitialState(off);
    machine.start();
    // The machine enters its initial state only after it starts processing events, so this check
    // polls.
    QTRY_VERIFY(machine.configuration().contains(off));

    // A running machine takes a transition during the emit, so each check right after it is final.
    emit action.toggled(false);
    QVERIFY(machine.configuration().contains(off));
    emit action.toggled(true);
    QVERIFY(machine.configuration().contains(on));
    emit action.toggled(true);
    QVERIFY(machine.configuration().contains(on));
    emit action.toggled(false);
    QVERIFY(machine.configuration().contains(off));
}

void TestDrawletSubToolbar::objectNamesForTheTrace()
{
    // A null pointer yields a fixed text; an object yields its class name, address and object
    // name.
    QCOMPARE(getObjectNameOrClassinfo(nullptr), QStringLiteral("BadAllocated Object"));
    QObject named;
    named.setObjectName(QStringLiteral("whiteboardAction"));
    const QString text = getObjectNameOrClassinfo(&named);
    QVERIFY(text.startsWith(QStringLiteral("QObject(0x")));
    QVERIFY(text.contains(QStringLiteral("whiteboardAction")));
}

// skinToolButton unchecks on the press itself when already checked, instead of toggling on
// release.
void TestDrawletSubToolbar::skinToolButtonChecking()
{
    skinToolButton button;
    button.resize(44, 44);
    QTest::mouseClick(&button, Qt::LeftButton, {}, QPoint(10, 10));
    QVERIFY(button.isChecked());
    // A press on a checked button unchecks it at once; the click that follows does not check it.
    QTest::mousePress(&button, Qt::LeftButton, {}, QPoint(10, 10));
    QVERIFY(!button.isChecked());
    QTest::mouseRelease(&button, Qt::LeftButton, {}, QPoint(10, 10));
    QVERIFY(!button.isChecked());
    // After the release the button paints in the mouse-over state, since the pointer is still on
    // it.
    QCOMPARE(button.paintState(), int(skinToolButton::MouseOver));
    QTest::mouseClick(&button, Qt::LeftButton, {}, QPoint(10, 10));
    QVERIFY(button.isChecked());
}

// Closing the drop-down list emits popupHided exactly once.
void TestDrawletSubToolbar::fontBoxReportsItsListClosing()
{
    CustomFontComboBox box;
    box.show();
    QSignalSpy closed(&box, &CustomFontComboBox::popupHided);
    box.showPopup();
    box.hidePopup();
    QCOMPARE(closed.size(), 1);
}

void TestDrawletSubToolbar::colourDialogCentresOnTheScreen_data()
{
    QTest::addColumn<QRect>("screen");
    QTest::addColumn<QRect>("available");
    QTest::addColumn<QPointF>("centre");

    QTest::newRow("at the origin") << QRect(0, 0, 1440, 900) << QRect(0, 0, 1440, 900) << QPointF(720, 450);
    QTest::newRow("right of another screen")
        << QRect(1920, 0, 1280, 1024) << QRect(1920, 0, 1280, 1024) << QPointF(2560, 512);
    // The whole screen counts, not what its panels leave.
    QTest::newRow("a top panel") << QRect(0, 0, 1440, 900) << QRect(0, 100, 1440, 800) << QPointF(720, 450);
    // Halving 1441 × 901 gives 720.5, 450.5.
    QTest::newRow("odd sizes") << QRect(0, 0, 1441, 901) << QRect(0, 0, 1441, 901) << QPointF(720.5, 450.5);
}

// The colour dialog runs modally inside its constructor; the queued lambda records its geometry
// and cancels, so no colour is selected.
void TestDrawletSubToolbar::colourDialogCentresOnTheScreen()
{
    QFETCH(QRect, screen);
    QFETCH(QRect, available);
    QFETCH(QPointF, centre);
    DockScreen::setOverride(screen, available);
    QRect opened;
    QRect frame;
    QTimer::singleShot(0, [&] {
        auto *dialog = qobject_cast<QDialog *>(QApplication::activeModalWidget());
        QVERIFY(dialog);
        opened = dialog->geometry();
        frame = dialog->frameGeometry();
        dialog->reject();
    });
    QorvColorDialog dialog(QColor(Qt::red), nullptr);
    // Cleared at once so the overridden screen does not reach later rows.
    DockScreen::clearOverride();
    QVERIFY(!dialog.selectedColor().isValid());
    QVERIFY(opened.isValid());
    // The window frame is not known before the dialog shows, so the dialog may stand off the centre
    // by as much as its frame adds; halving a size may round by one pixel more.
    const QPointF middle(opened.x() + opened.width() / 2.0, opened.y() + opened.height() / 2.0);
    // For example, with a 400 × 300 dialog inside a 404 × 330 frame, slack is 1 + max(4, 30) = 31
    // pixels.
    const qreal slack = 1 + qMax(frame.width() - opened.width(), frame.height() - opened.height());
    QVERIFY2(qAbs(middle.x() - centre.x()) <= slack && qAbs(middle.y() - centre.y()) <= slack,
             qPrintable(QStringLiteral("%1,%2").arg(middle.x()).arg(middle.y())));
}

QTEST_MAIN(TestDrawletSubToolbar)
#include "tst_drawlet_subtoolbar.moc"
