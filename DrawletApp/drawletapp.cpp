/*
 * The full-screen annotation overlay: a frameless, translucent main window whose central widget is
 * the annotation editor, with two scenes (desktop and whiteboard) sized to the primary screen,
 * plus a floating, frameless toolbar window holding the tool buttons, a text style panel and a
 * DesktopBackdrop. The constructor builds everything in a fixed order: window flags first, then
 * the child objects, then setupUi and the other setup calls, then window levels and the toolbar's
 * place, and last the controller. paintEvent clears the window to transparent and, when no
 * compositing manager draws the screen, paints the backdrop's still of the desktop beneath the
 * annotations. Once the controller exists, a language change re-runs the tooltip and title setup
 * through TR::UpdateUI.
 */
#include "drawletapp.h"

#include "desktopbackdrop.h"
#include "desktop/taskbarentry.h"
#include "desktop/windowsystem.h"
#include "tr.h"

#include "annotationeditor.h"
#include "annotationscene.h"
#include "annotationtoolbar.h"
#include "buttongroupsync.h"
#include "captureaction.h"
#include "colorstyleaction.h"
#include "configmanager.h"
#include "linewidthandstyleaction.h"
#include "multiskindockwidget.h"
#include "nativewindow.h"
#include "plugmux.h"
#include "shapeselwidget.h"
#include "skindockwidget.h"
#include "styletoolbarhelper.h"
#include "qorvgraphicstextitem.h"
#include "textstylewidget.h"

#include <QAction>
#include <QButtonGroup>
#include <QDebug>
#include <QGuiApplication>
#include <QPainter>
#include <QScreen>
#include <QToolButton>

namespace drawlet {
namespace application {

using namespace ui;

namespace {

// createBaseButton puts this before each image name, so "btn_undo" becomes
// ":/resource/button/btn_undo".
const QString buttonImagePrefix = QStringLiteral(":/resource/button/");

// Returns an empty rect when there is no primary screen, so the sizes and positions taken from it
// come out as zero.
QRect defaultScreenGeometry()
{
    const QScreen *screen = QGuiApplication::primaryScreen();
    return screen ? screen->geometry() : QRect();
}

} // namespace

DrawletApp::DrawletApp(QWidget *parent)
    : QMainWindow(parent)
{
    // The annotation window stands for the program in a taskbar while the pen is in use.
    platform::TaskbarEntry::give(this);
    // Frameless before anything makes its native window (the text style panel does, as it is made, for
    // itself and the windows it belongs to): a native window told later that it has no frame is made
    // anew when it is first shown, under another id than the one the program holds. Its level, below,
    // keeps it on top, and changes the native window's flags in place.
    setWindowFlags(Qt::FramelessWindowHint);
    // With a translucent background, the transparent fill in paintEvent lets the desktop show
    // through wherever a compositing manager draws the screen.
    setAttribute(Qt::WA_TranslucentBackground);
    m_toolbar = new AnnotationToolbar(this);
    m_config = new ConfigManager(this);
    m_backdrop = new DesktopBackdrop(this);
    hide();

    m_frame = new MultiSkinDockWidget(QStringLiteral(":/resource/skin/bg_topbar_left.png"),
                                      QStringLiteral(":/resource/skin/bg_topbar_center.png"),
                                      QStringLiteral(":/resource/skin/bg_topbar_right.png"), this);
    // The toolbar takes no focus: the overlay keeps the keyboard for the text being typed while the user
    // works the toolbar, and the pop-ups, which belong to the overlay, open beside a focused owner.
    m_frame->setWindowFlags(Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint
                            | Qt::WindowDoesNotAcceptFocus);
    m_frame->setAttribute(Qt::WA_MacAlwaysShowToolWindow);
    m_frame->hide();
    // Its pop-ups open beside its buttons, wherever the toolkit has the toolbar.
    platform::WindowSystem::followPlace(m_frame);

    // setupButtonToolTip and setupWindowTitles read the actions and panels that setupUi builds, so
    // they must run after it.
    setupUi();
    setupButtonConnection();
    setupStateMachine();
    setupButtonToolTip();
    setupWindowTitles();

    // The toolbar gets level 3, the text style panel 2 and the overlay 1; the overlay's own level
    // is set last.
    setWidgetLevel(m_frame, 3);
    setWidgetLevel(m_textStyleWidget, 2);
    setShadow(m_frame);
    setWidgetLevel(this, 1);

    // The toolbar is centred across the screen: with a width of 1920 and a toolbar 800 wide, x is
    // (1920 - 800) / 2 = 560. Its top is the height of its status bar rect.
    const int screenWidth = defaultScreenGeometry().width();
    m_frame->move((screenWidth - m_frame->width()) / 2, m_frame->statusBarRect().height());

    // m_valid gates connectLanguateTranslator; with no controller, the program goes on without
    // following language changes.
    m_valid = createLumideskController();
    if (!m_valid)
        qWarning() << "failed to create lumidesk controller";
}

DrawletApp::~DrawletApp()
{
    // The panel goes before the window's children, which its signals could still reach.
    m_controller.reset();
}

void DrawletApp::setupUi()
{
    // The window is given the screen's size first, because width() and height() below read it back
    // for the scene rect.
    const QRect screen = defaultScreenGeometry();
    setFixedSize(screen.size());
    // Both scenes and the editor share one rect in window coordinates, starting at 0,0.
    const QRectF sceneRect(0, 0, width(), height());

    m_desktopScene = new AnnotationScene(true, this);
    m_desktopScene->setSceneRect(sceneRect);
    m_desktopScene->setObjectName(QStringLiteral("descktopAnnotationScene"));
    m_whiteboardScene = new AnnotationScene(false, this);
    m_whiteboardScene->setSceneRect(sceneRect);
    m_whiteboardScene->setObjectName(QStringLiteral("whiteboardAnnotationScene"));

    m_editor = new AnnotationEditor(this);
    m_editor->setSceneRect(sceneRect);
    // No frame line round the whiteboard's page.
    m_editor->setFrameShape(QFrame::NoFrame);
    setCentralWidget(m_editor);

    setStyleSheet(QStringLiteral("QMainWindow { background:transparent; }"));

    m_textStyleWidget = new TextStyleWidget(QStringLiteral(":/resource/skin/bg_text.png"), m_frame);
    m_textStyleWidget->hide();

    // The action's data holds the shrink button's image base; a click on the button calls
    // setScalingWindow on the toolbar frame.
    m_shrinkAction = new QAction(this);
    m_shrinkAction->setData(QStringLiteral(":/resource/button/btn_shrink"));
    QToolButton *shrinkButton = createBaseButton(35, 37, m_shrinkAction, QStringLiteral("btn_shrink_narrow"),
                                                 false, QStringLiteral("shrinkButton"), m_toolbar);
    m_shrinkAction->setObjectName(QStringLiteral("shrinkAction"));
    connect(shrinkButton, &QToolButton::clicked, m_frame, &MultiSkinDockWidget::setScalingWindow);

    m_mouseModeAction = new QAction(this);
    m_mouseModeAction->setObjectName(QStringLiteral("mouseModeAction"));
    QToolButton *mouseModeButton = createBaseButton(44, 44, m_mouseModeAction, QStringLiteral("btn_mouse"), true,
                                                    QStringLiteral("mouseModeButton"), m_toolbar);
    m_whiteboardAction = new QAction(this);
    m_whiteboardAction->setObjectName(QStringLiteral("whiteboardAction"));
    QToolButton *whiteboardButton = createBaseButton(44, 44, m_whiteboardAction, QStringLiteral("btn_whiteboard"),
                                                     true, QStringLiteral("whiteboardButton"), m_toolbar);
    m_insertPictureAction = new QAction(this);
    m_insertPictureAction->setObjectName(QStringLiteral("insertPictureAction"));
    m_insertPictureButton = createBaseButton(44, 44, m_insertPictureAction, QStringLiteral("btn_insert-picture"),
                                             true, QStringLiteral("insertPictureButton"), m_toolbar);
    // The insert-picture button is made and laid out with the others, but starts hidden.
    m_insertPictureButton->hide();

    // Qt calls slots in the order they were connected, so the editor finishes the current tool's
    // editing before insertPicture runs.
    connect(m_insertPictureAction, &QAction::toggled, m_editor, &AnnotationEditor::finishToolEditing);
    connect(m_insertPictureAction, &QAction::toggled, m_editor, &AnnotationEditor::insertPicture);
    // A picture put in switches to the select tool; one taken back returns to freehand.
    connect(m_editor, &AnnotationEditor::pictureInserted, this, &DrawletApp::changeToSelectObjectMode);
    connect(m_editor, &AnnotationEditor::pictureUninserted, this, &DrawletApp::changeToFreeHandMode);

    // When the editor gives no undo action, a plain action stands in, so the button,
    // setObjectName, the tooltip and disableUndoAction always have an object to work on.
    m_undoAction = m_editor->createUndoAction(this, QString());
    if (!m_undoAction)
        m_undoAction = new QAction(this);
    m_undoAction->setObjectName(QStringLiteral("undoAction"));
    QToolButton *undoButton = createBaseButton(44, 44, m_undoAction, QStringLiteral("btn_undo"), false,
                                               QStringLiteral("undoButton"), m_toolbar);
    m_redoAction = m_editor->createRedoAction(this, QString());
    if (!m_redoAction)
        m_redoAction = new QAction(this);
    m_redoAction->setObjectName(QStringLiteral("redoAction"));
    QToolButton *redoButton = createBaseButton(44, 44, m_redoAction, QStringLiteral("btn_redo"), false,
                                               QStringLiteral("redoButton"), m_toolbar);

    // The capture button is made before the list below and before the loop at the end that
    // connects m_captureAction.
    QToolButton *captureButton = createCaptureButton();
    // Passed to setButtonLayout as the first of three groups; "second" and "third" follow in that
    // order.
    const std::vector<QToolButton *> first = {mouseModeButton, whiteboardButton, m_insertPictureButton,
                                              undoButton, redoButton, captureButton};

    QToolButton *colorButton = createColorHelper();
    QToolButton *lineStyleButton = createLineStyleHelper();
    // Exclusive: checking the colour button unchecks the line-style button, and the other way
    // round.
    m_styleGroup = new QButtonGroup(this);
    m_styleGroup->addButton(colorButton);
    m_styleGroup->addButton(lineStyleButton);
    m_styleGroup->setExclusive(true);

    m_clearAllAction = new QAction(this);
    m_clearAllAction->setObjectName(QStringLiteral("clearAllAction"));
    QToolButton *clearAllButton = createBaseButton(44, 44, m_clearAllAction, QStringLiteral("btn_clear-all"),
                                                   false, QStringLiteral("clearAllButton"), m_toolbar);
    // Connected before clearAll, so the editing in progress ends before the scene is cleared.
    connect(m_clearAllAction, &QAction::triggered, m_editor, &AnnotationEditor::finishToolEditing);
    connect(m_clearAllAction, &QAction::triggered, m_editor, &AnnotationEditor::clearAll);
    m_closeAction = new QAction(this);
    m_closeAction->setObjectName(QStringLiteral("closeAction"));
    QToolButton *closeButton = createBaseButton(35, 37, m_closeAction, QStringLiteral("btn_back"), false,
                                                QStringLiteral("closeButton"), m_toolbar);
    const std::vector<QToolButton *> third = {lineStyleButton, colorButton, clearAllButton};

    // Each of these creators returns one tool's button; all seven join the exclusive tool group
    // below.
    const std::vector<QToolButton *> second = {createSelectObjectFunction(), createFreeHandFunction(),
                                               createHightlightFunction(), createLineShapeFunction(),
                                               createShapeSelectFunction(), createTextFunction(),
                                               createEraseFunction()};

    connectPopUpClosing();

    m_frame->setWidget(m_toolbar);
    connect(m_frame, &MultiSkinDockWidget::setMainToolBarShrink, m_toolbar,
            &AnnotationToolbar::setMainToolBarShrinkSlot);

    m_toolbar->setGeometryLayout(shrinkButton, 4, 0);
    // The three groups go in the order first, second, third, between the shrink button and the
    // close button.
    m_toolbar->setButtonLayout(first);
    m_toolbar->setButtonLayout(second);
    m_toolbar->setButtonLayout(third);
    m_toolbar->setGeometryLayout(closeButton, 737, 0);
    m_toolbar->setHLayout();
    m_toolbar->setConnection();

    // Mouse mode and the seven tools form one group, so only one of them is ever checked; the
    // insert-picture button is outside it.
    m_toolGroup = new QButtonGroup(this);
    m_toolGroup->setExclusive(true);
    m_toolGroup->addButton(mouseModeButton);
    for (QToolButton *button : second)
        m_toolGroup->addButton(button);
    m_toolbar->setMutualExclusionGroup(m_toolGroup);
    // A click on the checked tool keeps its action checked, as the group keeps its button.
    keepButtonActionsInStep(m_toolGroup);

    connectFrameLocation();
    m_frame->setMoveButton(QStringLiteral(":/resource/button/btn_move"));

    // The cast gives the initializer list a single element type. Undo, redo and capture each
    // finish the tool's editing before their own work runs.
    for (QAction *action : {m_undoAction, m_redoAction, static_cast<QAction *>(m_captureAction)})
        connect(action, &QAction::triggered, m_editor, &AnnotationEditor::finishToolEditing);
}

QToolButton *DrawletApp::createBaseButton(int w, int h, QAction *action, const QString &imageBase,
                                          const bool &checkable, const QString &objectName, QWidget *parent)
{
    // Only the image name is completed here; size, checkability, object name and parent go through
    // unchanged.
    return StyleToolbarHelper::createBaseButton(w, h, action, buttonImagePrefix + imageBase, checkable, objectName,
                                                parent);
}

void DrawletApp::changeToSelectObjectMode()
{
    // The insert-picture action is outside the exclusive tool group, so it is unchecked by hand
    // before the select tool is checked.
    m_insertPictureAction->setChecked(false);
    m_selectAction->setChecked(true);
}

void DrawletApp::changeToFreeHandMode()
{
    // Same as changeToSelectObjectMode, ending on the freehand tool instead.
    m_insertPictureAction->setChecked(false);
    m_freehandAction->setChecked(true);
}

void DrawletApp::setupWidgetsByEditorChanged(bool)
{
    // The bool argument is ignored; the state is read from the active scene each time. Select,
    // erase and clear-all are enabled only while that scene holds items.
    const bool hasItems = !m_editor->isActiveSceneClean();
    m_selectAction->setEnabled(hasItems);
    m_eraseAction->setEnabled(hasItems);
    m_clearAllAction->setEnabled(hasItems);
}

void DrawletApp::disableUndoAction()
{
    m_undoAction->setEnabled(false);
}

void DrawletApp::setTransparent(bool isTransparent)
{
    // When true, clicks pass through the overlay to the windows under it, and the editor's cursor
    // is dropped so the pointer does not keep the tool's shape.
    setAttribute(Qt::WA_TransparentForMouseEvents, isTransparent);
    if (isTransparent)
        m_editor->setCurrentCursor(nullptr);
}

void DrawletApp::paintEvent(QPaintEvent *event)
{
    {
        // The painter lives in its own scope so it is gone before QMainWindow::paintEvent paints
        // this widget with another painter.
        QPainter painter(this);
        // Clear mode sets every pixel to transparent, whatever was there before, so no earlier
        // frame shows through.
        painter.setCompositionMode(QPainter::CompositionMode_Clear);
        painter.fillRect(rect(), Qt::transparent);
        // Without a compositing manager nothing shows through: the still of the desktop stands in.
        if (m_mode != Mode::Whiteboard && DesktopBackdrop::needed() && !m_backdrop->image().isNull()) {
            // Pixel for pixel: the still is of the screen the window covers, and a scaled one shows the
            // desktop a row or column off.
            painter.setCompositionMode(QPainter::CompositionMode_Source);
            // Source mode copies the still's pixels, alpha included, instead of blending them with
            // the cleared window. The whiteboard mode is left out by the condition above, and so
            // is the case where no still has been taken yet.
            painter.drawImage(QPoint(0, 0), m_backdrop->image());
        }
    }
    QMainWindow::paintEvent(event);
}

void DrawletApp::setupButtonToolTip()
{
    m_shrinkAction->setToolTip(tr("collapse"));
    m_mouseModeAction->setToolTip(tr("mouse_mode"));
    m_whiteboardAction->setToolTip(tr("whiteboard_mode"));
    m_insertPictureAction->setToolTip(tr("insert_picture"));
    m_undoAction->setToolTip(tr("undo"));
    m_redoAction->setToolTip(tr("redo"));
    m_captureAction->setToolTip(tr("capture"));
    m_selectAction->setToolTip(tr("select"));
    m_freehandAction->setToolTip(tr("freehand"));
    m_highlighterAction->setToolTip(tr("highlighter"));
    m_lineAction->setToolTip(tr("line"));
    m_shapeAction->setToolTip(tr("shape"));
    m_textAction->setToolTip(tr("text"));
    m_eraseAction->setToolTip(tr("erase"));
    m_lineStyleAction->setToolTip(tr("linestyle"));
    m_colorAction->setToolTip(tr("color"));
    m_clearAllAction->setToolTip(tr("clearall"));
    m_closeAction->setToolTip(tr("back"));
}

void DrawletApp::setupWindowTitles()
{
    setWindowTitle(tr("DrawletApp - Annotation"));
    m_frame->setWindowTitle(tr("DrawletApp - Annotation Toolbar"));
    m_textStyleWidget->setWindowTitle(tr("DrawletApp - Text Style"));
    m_shapePanel->setWindowTitle(tr("DrawletApp - Shapes"));
    m_colorAction->getSkin()->setWindowTitle(tr("DrawletApp - Colors"));
    m_lineStyleAction->getSkin()->setWindowTitle(tr("DrawletApp - Line Style"));
    m_captureAction->getSkin()->setWindowTitle(tr("DrawletApp - Capture"));
}

void DrawletApp::connectLanguateTranslator()
{
    // Returns without connecting anything when there is no controller or no translator, so the
    // texts stay in the language they were set in.
    if (!m_valid || !m_tr)
        return;
    connect(m_controller.get(), &Plugmux::drawletLanguageChanged, m_tr, &TR::ChangeLocale);
    // Each UpdateUI re-runs the same setup that set the tooltips and titles in the constructor,
    // then lets each panel and pop-up update its own texts.
    connect(m_tr, &TR::UpdateUI, this, &DrawletApp::setupButtonToolTip);
    connect(m_tr, &TR::UpdateUI, this, &DrawletApp::setupWindowTitles);
    connect(m_tr, &TR::UpdateUI, m_shapePanel, &SkinDockWidget::languageChanged);
    connect(m_tr, &TR::UpdateUI, m_textStyleWidget, &TextStyleWidget::changeToolTips);
    connect(m_tr, &TR::UpdateUI, m_captureAction, &CaptureAction::changeToolTips);
    connect(m_tr, &TR::UpdateUI, m_colorAction, &ColorStyleAction::changeToolTips);
    connect(m_tr, &TR::UpdateUI, m_lineStyleAction, &LineWidthAndStyleAction::changeToolTips);
}

} // namespace application
} // namespace drawlet
