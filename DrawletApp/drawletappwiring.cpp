// The toolbar's tools and the signal wiring between toolbar, pop-ups, tools, editor and widths.
#include "drawletapp.h"

#include "desktop/windowsystem.h"

#include "annotationeditor.h"
#include "annotationtoolbar.h"
#include "captureaction.h"
#include "colorstyleaction.h"
#include "configmanager.h"
#include "desktopbackdrop.h"
#include "desktop/windowsystem.h"
#include "erasetool.h"
#include "freehandpainter.h"
#include "lineshapepainter.h"
#include "linewidthandstyleaction.h"
#include "multiskindockwidget.h"
#include "plugmux.h"
#include "nativewindow.h"
#include "selecttool.h"
#include "shapeselwidget.h"
#include "skindockwidget.h"
#include "styletoolbarhelper.h"
#include "qorvgraphicstextitem.h"
#include "textstylewidget.h"
#include "texttool.h"
#include "toolaction.h"
#include "uiglobalconstconfig.h"
#include "windowrelease.h"

#include <QAction>
#include <QCursor>
#include <QPointer>
#include <QTimer>
#include <QToolButton>
#include <QWindow>

namespace drawlet {
namespace application {

using namespace ui;

namespace {

// Prefix for every cursor image used in this file, so a cursor argument such as
// "eraser_cursor.png" resolves to ":/resource/cursor/eraser_cursor.png".
const QString CursorFolder = QStringLiteral(":/resource/cursor/");

// Builds a cursor from an image in the cursor folder, with its hot spot at (hotX, hotY) pixels of
// the image; each caller here hands the returned cursor straight to a new ToolAction.
QCursor *imageCursor(const QString &file, int hotX, int hotY)
{
    return StyleToolbarHelper::imageCursor(CursorFolder + file, hotX, hotY);
}

} // namespace

// A checkable tool button whose action hands its tool and cursor to the editor when checked.
void DrawletApp::wireToolAction(QAction *toolAction, QToolButton *button)
{
    // The cast relies on the action being a ToolAction; every caller in this file passes one it
    // has just created.
    StyleToolbarHelper::connectToolAction(static_cast<ToolAction *>(toolAction), m_editor);
    Q_UNUSED(button)
}

// Delegates to StyleToolbarHelper after turning the short names into resource paths: the image
// base gets the button resource prefix and the cursor file gets the cursor folder. The painter is
// paired with m_editor there.
QToolButton *DrawletApp::createPainterButton(PaintInterface *painter, int w, int h, const QString &imageBase,
                                             const QString &cursorPath, int hotX, int hotY,
                                             const QString &objectName, QWidget *parent)
{
    return StyleToolbarHelper::createPainterButton(m_editor, painter, w, h,
                                                   UIGlobalConstConfig::RESOURCE_BUTTON_PATH + imageBase,
                                                   CursorFolder + cursorPath, hotX, hotY, objectName, parent, this);
}

// Select, text and erase buttons follow one pattern: a ToolAction pairing a new tool bound to
// m_editor with its cursor, a checkable base button carrying that action, then wireToolAction so
// that checking the button hands tool and cursor to the editor.
QToolButton *DrawletApp::createSelectButton(int w, int h, const QString &imageBase, const Qt::CursorShape &shape,
                                            const QString &objectName, QWidget *parent)
{
    auto *action = new ToolAction(new SelectTool(m_editor), new QCursor(shape), this);
    QToolButton *button = createBaseButton(w, h, action, imageBase, true, objectName, parent);
    wireToolAction(action, button);
    return button;
}

// The text tool's cursor is the text_cursor.png image, with its hot spot 22 pixels in from the
// left on the top row.
QToolButton *DrawletApp::createTextButton(int w, int h, const QString &imageBase, const Qt::CursorShape &,
                                          const QString &objectName, QWidget *parent)
{
    auto *action = new ToolAction(new TextTool(m_editor), imageCursor(QStringLiteral("text_cursor.png"), 22, 0), this);
    QToolButton *button = createBaseButton(w, h, action, imageBase, true, objectName, parent);
    wireToolAction(action, button);
    return button;
}

// The caller chooses the eraser's cursor file and hot spot; the file is looked up in the cursor
// folder.
QToolButton *DrawletApp::createEraseButton(int w, int h, const QString &imageBase, const QString &cursorPath,
                                           int hotX, int hotY, const QString &objectName, QWidget *parent)
{
    auto *action = new ToolAction(new EraseTool(m_editor), imageCursor(cursorPath, hotX, hotY), this);
    QToolButton *button = createBaseButton(w, h, action, imageBase, true, objectName, parent);
    wireToolAction(action, button);
    return button;
}

// The capture, colour and line-style buttons are not checkable and start with no action. The
// pop-up action made next becomes the button's default action, so a click triggers it; the action
// is given the frame and the button it opens beside.
QToolButton *DrawletApp::createCaptureButton()
{
    QToolButton *button = createBaseButton(44, 44, nullptr, QStringLiteral("btn_screen-capture_top"), false,
                                           QStringLiteral("captureButton"), m_toolbar);
    // m_captureAction must exist before connectPopUpClosing, connectFrameLocation, hidePopUps and
    // popUps, which dereference it.
    m_captureAction = new CaptureAction(QStringLiteral(":/resource/skin/bg_capture.png"), m_frame, button, this);
    m_captureAction->setObjectName(QStringLiteral("captureAction"));
    button->setDefaultAction(m_captureAction);
    return button;
}

QToolButton *DrawletApp::createColorHelper()
{
    QToolButton *button = createBaseButton(44, 44, nullptr, QStringLiteral("btn_color_red_top"), false,
                                           QStringLiteral("colorButton"), m_toolbar);
    // wirePainter, createSelectObjectFunction, setupShapeSelectWidget and createTextFunction all
    // connect to m_colorAction, so this must run before them.
    m_colorAction = new ColorStyleAction(QStringLiteral(":/resource/skin/bg_color.png"), m_frame, button, this);
    m_colorAction->setObjectName(QStringLiteral("colorAction"));
    button->setDefaultAction(m_colorAction);
    return button;
}

QToolButton *DrawletApp::createLineStyleHelper()
{
    QToolButton *button = createBaseButton(44, 44, nullptr, QStringLiteral("btn_line-style_top"), false,
                                           QStringLiteral("lineStyleButton"), m_toolbar);
    // Width entries for the pen are read from the config manager into a map keyed by width, and
    // the picker offers them.
    std::map<int, style_setting_t> widths;
    m_config->fetchConfig(widths, PEN_CONFIG);
    m_lineStyleAction = new LineWidthAndStyleAction(PEN_CONFIG, widths, QStringLiteral(":/resource/skin/bg_Line-width.png"),
                                                    m_frame, button, this);
    m_lineStyleAction->setObjectName(QStringLiteral("lineStyleAction"));
    button->setDefaultAction(m_lineStyleAction);
    // Keeps the picker's width choices in step with later config changes. In the other direction,
    // the picker's width label text goes back to the config manager.
    connect(m_config, &ConfigManager::configChanged, m_lineStyleAction, &LineWidthAndStyleAction::changeWidthConfig);
    connect(m_lineStyleAction, &LineWidthAndStyleAction::widthMLStringChanged, m_config,
            &ConfigManager::fetchWidthMLString);
    return button;
}

// The starting width is the smallest key in the config's width map, because std::map orders its
// keys ascending: entries {2, 4, 8} give 2. If the fetch fails or fills in nothing, the width is
// 4.
FreeHandPainter *DrawletApp::createFreadHandPainter(ConfigType type)
{
    std::map<int, style_setting_t> widths;
    const bool found = m_config->fetchConfig(widths, type) && !widths.empty();
    return new FreeHandPainter(type, found ? widths.begin()->first : 4);
}

// Pen, highlighter and line painters: the pickers set them, and they show their own settings in the
// pickers when they are chosen.
void DrawletApp::wirePainter(QObject *painterObject)
{
    // Chooses by runtime type through qobject_cast; an object of any other type gets no
    // connections. Both branches make the same six connections, each with its own class's members.
    if (auto *painter = qobject_cast<FreeHandPainter *>(painterObject)) {
        // These first three connections run from the pickers to the painter: colour, width and
        // line style.
        connect(m_colorAction, &ColorStyleAction::colorChanged, painter, &FreeHandPainter::setPenColor);
        connect(m_lineStyleAction, &LineWidthAndStyleAction::setWidth, painter, &FreeHandPainter::setWigth);
        connect(m_lineStyleAction, &LineWidthAndStyleAction::setLineStyle, painter, &FreeHandPainter::setLineStyle);
        // These connections run from the painter back to the pickers, so that choosing the painter
        // shows its own settings. Colour and style go to the pickers' button state, and width goes
        // to the config manager.
        connect(painter, &FreeHandPainter::setHelperColor, m_colorAction, &ColorStyleAction::changeToolButtonsState);
        // QOverload selects the (ConfigType, int) overload of handleConfigChange, which a plain
        // member pointer could not pick out.
        connect(painter, &FreeHandPainter::setHelperLineWidth, m_config,
                QOverload<ConfigType, int>::of(&ConfigManager::handleConfigChange));
        connect(painter, &FreeHandPainter::setHelperLineStyle, m_lineStyleAction,
                &LineWidthAndStyleAction::changeStyleToolButtonsState);
    } else if (auto *line = qobject_cast<LineShapePainter *>(painterObject)) {
        connect(m_colorAction, &ColorStyleAction::colorChanged, line, &LineShapePainter::setPenColor);
        connect(m_lineStyleAction, &LineWidthAndStyleAction::setWidth, line, &LineShapePainter::setWigth);
        connect(m_lineStyleAction, &LineWidthAndStyleAction::setLineStyle, line, &LineShapePainter::setLineStyle);
        connect(line, &LineShapePainter::setHelperColor, m_colorAction, &ColorStyleAction::changeToolButtonsState);
        connect(line, &LineShapePainter::setHelperLineWidth, m_config,
                QOverload<ConfigType, int>::of(&ConfigManager::handleConfigChange));
        connect(line, &LineShapePainter::setHelperLineStyle, m_lineStyleAction,
                &LineWidthAndStyleAction::changeStyleToolButtonsState);
    }
}

// This must run after createColorHelper and createLineStyleHelper, and once m_textStyleWidget
// exists, since it connects to all three.
QToolButton *DrawletApp::createSelectObjectFunction()
{
    QToolButton *button = createSelectButton(44, 44, QStringLiteral("btn_select"), Qt::ArrowCursor,
                                             QStringLiteral("selectObjectButton"), m_toolbar);
    // The default action is the ToolAction that createSelectButton made around a SelectTool, which
    // is what the two static_casts below rely on.
    m_selectAction = button->defaultAction();
    m_selectAction->setObjectName(QStringLiteral("selectObjectAction"));
    auto *tool = static_cast<SelectTool *>(static_cast<ToolAction *>(m_selectAction)->tool());
    connect(m_colorAction, &ColorStyleAction::colorChanged, tool, &SelectTool::setColor);
    // The lambda drops the ConfigType that setWidth carries, because SelectTool::setWidth takes
    // only the width.
    connect(m_lineStyleAction, &LineWidthAndStyleAction::setWidth, tool, [tool](int width, ConfigType) {
        tool->setWidth(width);
    });
    connect(m_lineStyleAction, &LineWidthAndStyleAction::setLineStyle, tool, &SelectTool::setLineStyle);
    // Unlike the painters, the selection tool enables or disables the two pickers itself,
    // depending on what is selected.
    connect(tool, &SelectTool::enableColorHelper, m_colorAction, &QAction::setEnabled);
    connect(tool, &SelectTool::enableLineStyleHelper, m_lineStyleAction, &QAction::setEnabled);
    connect(tool, &SelectTool::setHelperColor, m_colorAction, &ColorStyleAction::changeToolButtonsState);
    connect(tool, &SelectTool::setHelperLineWidth, m_config,
            QOverload<ConfigType, int>::of(&ConfigManager::handleConfigChange));
    connect(tool, &SelectTool::setHelperLineStyle, m_lineStyleAction,
            &LineWidthAndStyleAction::changeStyleToolButtonsState);
    // These connections handle the text editor of a selected text item. Qt calls a signal's slots
    // in the order they were connected, so on textEditorShowed the style widget is shown, then
    // activated, and m_editor is activated last, which leaves it the active window.
    connect(tool, &SelectTool::textEditorShowed, m_textStyleWidget, &TextStyleWidget::showTextStyleWidget);
    connect(tool, &SelectTool::textEditorHided, m_textStyleWidget, &TextStyleWidget::hideTextStyleWidget);
    connect(m_textStyleWidget, &TextStyleWidget::fontChanged, tool, &SelectTool::setTextFont);
    connect(tool, &SelectTool::textEditorShowed, m_textStyleWidget, &QWidget::activateWindow);
    connect(tool, &SelectTool::textEditorShowed, m_editor, &QWidget::activateWindow);
    return button;
}

QToolButton *DrawletApp::createFreeHandFunction()
{
    // The painter is made first so that createPainterButton can pair it with the editor. Its
    // initial width comes from the pen widths in the config.
    FreeHandPainter *painter = createFreadHandPainter(PEN_CONFIG);
    painter->setObjectName(QStringLiteral("freehand"));
    QToolButton *button = createPainterButton(painter, 44, 44, QStringLiteral("btn_freehand"),
                                              QStringLiteral("freehand_cursor.png"), 10, 33,
                                              QStringLiteral("freehandButton"), m_toolbar);
    m_freehandAction = button->defaultAction();
    m_freehandAction->setObjectName(QStringLiteral("freehandAction"));
    wirePainter(painter);
    return button;
}

QToolButton *DrawletApp::createHightlightFunction()
{
    FreeHandPainter *painter = createFreadHandPainter(HIGHLIGHTER_CONFIG);
    // The highlighter is a FreeHandPainter marked by setHighlight, taking its widths from
    // HIGHLIGHTER_CONFIG rather than from the pen's.
    painter->setHighlight();
    painter->setObjectName(QStringLiteral("hightlighter"));
    QToolButton *button = createPainterButton(painter, 44, 44, QStringLiteral("btn_highlighter"),
                                              QStringLiteral("highlighter_cursor.png"), 10, 33,
                                              QStringLiteral("highlighterButton"), m_toolbar);
    m_highlighterAction = button->defaultAction();
    m_highlighterAction->setObjectName(QStringLiteral("hightlightAction"));
    wirePainter(painter);
    return button;
}

QToolButton *DrawletApp::createLineShapeFunction()
{
    // The line painter shares PEN_CONFIG with the freehand pen but is not given a starting width
    // from the config here.
    auto *painter = new LineShapePainter(PEN_CONFIG);
    painter->setObjectName(QStringLiteral("lineShape"));
    QToolButton *button = createPainterButton(painter, 44, 44, QStringLiteral("btn_line"),
                                              QStringLiteral("line_cursor.png"), 12, 32,
                                              QStringLiteral("lineSpaheButton"), m_toolbar);
    m_lineAction = button->defaultAction();
    m_lineAction->setObjectName(QStringLiteral("lineAction"));
    wirePainter(painter);
    return button;
}

QToolButton *DrawletApp::createShapeSelectFunction()
{
    // The shape action is a plain QAction rather than a ToolAction: the shape picker, told of its
    // toggling, chooses the painter.
    m_shapeAction = new QAction(this);
    m_shapeAction->setObjectName(QStringLiteral("shapeAction"));
    QToolButton *button = createBaseButton(44, 44, m_shapeAction, QStringLiteral("btn_shape_rectangle_top"), true,
                                           QStringLiteral("shapeButton"), m_toolbar);
    // Setting up the panel connects to m_colorAction and m_frame, so both must already exist.
    setupShapeSelectWidget(button);
    return button;
}

void DrawletApp::setupShapeSelectWidget(QToolButton *shapeButton)
{
    // The panel is a skinned dock that opens beside the shape button inside m_frame, with the
    // picker as its content.
    m_shapePanel = new SkinDockWidget(QStringLiteral(":/resource/skin/bg_shape.png"), shapeButton, m_frame);
    auto *picker = new ShapeSelWidget(m_editor, m_shapePanel);
    m_shapePanel->setWidget(picker);
    setWidgetLevel(m_shapePanel, 3);
    connect(m_shapePanel, &SkinDockWidget::languageChanged, picker, &ShapeSelWidget::setButtonToolTip);
    // Checking or unchecking the shape button reaches the picker as a bool, so it can change the
    // painter.
    connect(m_shapeAction, &QAction::toggled, picker, &ShapeSelWidget::changePainterSlot);
    connect(m_colorAction, &ColorStyleAction::colorChanged, picker, &ShapeSelWidget::setPenColor);
    connect(picker, &ShapeSelWidget::setHelperColor, m_colorAction, &ColorStyleAction::changeToolButtonsState);
    // When the frame moves, both the picker and the colour picker are told, so that their location
    // follows it.
    connect(m_frame, &SkinDockWidget::updateButtonLocation, picker, &ShapeSelWidget::changeLocationSlot);
    connect(m_frame, &SkinDockWidget::updateButtonLocation, m_colorAction, &ColorStyleAction::changeToolbarLocation);
    // The panel starts hidden. Each click on the button shows it through WindowRelease, and
    // hidePopUps hides it the same way.
    m_shapePanel->hide();
    connect(shapeButton, &QToolButton::clicked, m_shapePanel, [this] { WindowRelease::showWindow(m_shapePanel); });
}

QToolButton *DrawletApp::createTextFunction()
{
    QToolButton *button = createTextButton(44, 44, QStringLiteral("btn_text"), Qt::IBeamCursor,
                                           QStringLiteral("textButton"), m_toolbar);
    m_textAction = button->defaultAction();
    m_textAction->setObjectName(QStringLiteral("textAction"));
    // Both casts rely on createTextButton having made a ToolAction around a TextTool.
    auto *tool = static_cast<TextTool *>(static_cast<ToolAction *>(m_textAction)->tool());
    connect(tool, &TextTool::textEditorShowed, m_textStyleWidget, &TextStyleWidget::showTextStyleWidget);
    connect(tool, &TextTool::textEditorHided, m_textStyleWidget, &TextStyleWidget::hideTextStyleWidget);
    connect(m_textStyleWidget, &TextStyleWidget::fontChanged, tool, &TextTool::setTextFont);
    connect(tool, &TextTool::textEditorShowed, m_textStyleWidget, &QWidget::activateWindow);
    connect(tool, &TextTool::textEditorShowed, m_editor, &QWidget::activateWindow);
    connect(tool, &TextTool::setHelperColor, m_colorAction, &ColorStyleAction::changeToolButtonsState);
    // A colour chosen in the picker becomes the text colour. The text tool reports its own colour
    // back through setHelperColor.
    connect(m_colorAction, &ColorStyleAction::colorChanged, tool, &TextTool::setTextColor);
    // Typing goes on in the editor after the user touched a panel.
    connect(m_textStyleWidget, &TextStyleWidget::componentsModified, m_editor, &QWidget::activateWindow);
    connect(m_colorAction, &ColorStyleAction::colorChanged, m_editor, &QWidget::activateWindow);
    connect(m_colorAction, &QAction::triggered, m_editor, &QWidget::activateWindow);
    connect(m_frame, &MultiSkinDockWidget::mouseReleased, m_editor, &QWidget::activateWindow);
    connect(m_textStyleWidget, &TextStyleWidget::mousePressed, m_editor, &QWidget::activateWindow);
    // m_shrinkAction must already exist when this runs.
    connect(m_shrinkAction, &QAction::triggered, m_editor, &QWidget::activateWindow);
    return button;
}

QToolButton *DrawletApp::createEraseFunction()
{
    QToolButton *button = createEraseButton(44, 44, QStringLiteral("btn_eraser"), QStringLiteral("eraser_cursor.png"),
                                            15, 33, QStringLiteral("eraseButton"), m_toolbar);
    // The eraser gets no style wiring. setupButtonConnection disables both pickers while it is
    // checked.
    m_eraseAction = button->defaultAction();
    m_eraseAction->setObjectName(QStringLiteral("eraseAction"));
    return button;
}

// A click on a toolbar button closes every pop-up but its own (the toolbar names the clicked button's
// action); a click in the drawing closes them all.
void DrawletApp::connectPopUpClosing()
{
    connect(m_editor, &AnnotationEditor::mouseClick, this, &DrawletApp::hidePopUps);
    // The three actions are cast to their SubToolbarAction base so that one loop connects all of
    // them. Each one, like the shape panel, compares the clicked button's name with its own.
    for (SubToolbarAction *action : {static_cast<SubToolbarAction *>(m_captureAction),
                                     static_cast<SubToolbarAction *>(m_lineStyleAction),
                                     static_cast<SubToolbarAction *>(m_colorAction)})
        connect(m_toolbar, &AnnotationToolbar::mainToolBarButtonClicked, action,
                &SubToolbarAction::setHideByToolbuttonObjectName);
    connect(m_toolbar, &AnnotationToolbar::mainToolBarButtonClicked, m_shapePanel,
            &SkinDockWidget::setHideByToolbuttonObjectName);
    // The filter lets eventFilter see each pop-up's Show event, so every pop-up must already be
    // created when this runs.
    for (QWidget *popUp : popUps())
        popUp->installEventFilter(this);
}

// Five windows: the shape panel, the skins of the colour, line-style and capture actions, and the
// text style widget.
QList<QWidget *> DrawletApp::popUps() const
{
    return {m_shapePanel, m_colorAction->getSkin(), m_lineStyleAction->getSkin(), m_captureAction->getSkin(),
            m_textStyleWidget};
}

// The frame comes first, then the five pop-ups. The plugin widget is added only when m_valid is
// set, which also guards the use of m_controller, so the list has 6 entries or, with a plugin
// widget, 7.
QList<QWidget *> DrawletApp::windowsOverOverlay() const
{
    QList<QWidget *> windows = QList<QWidget *>{m_frame} + popUps();
    if (QWidget *panel = m_valid ? m_controller->getPluginWidget() : nullptr)
        windows.append(panel);
    return windows;
}

bool DrawletApp::eventFilter(QObject *watched, QEvent *event)
{
    // The pop-ups belong to the overlay for the window manager, not to the toolbar they open beside: the
    // overlay keeps the focus while the pen is in use, and a manager that gives a new window the focus
    // only beside a focused owner (icewm) lists one whose owner has it not as asking for attention.
    // The record panel belongs to the overlay while the pen is in use: a manager keeps it above it, where
    // the user can stop a recording.
    if (event->type() == QEvent::Show && watched->isWidgetType()) {
        // isWidgetType has already confirmed that the watched object is a QWidget.
        auto *widget = static_cast<QWidget *>(watched);
        const bool panel = m_valid && widget == m_controller->getPluginWidget();
        // Pop-ups are always owned by this window's handle. The plugin panel is owned by it only
        // while the overlay is visible; shown while the overlay is hidden, its owner is null and
        // its transient parent is cleared.
        QWindow *owner = !panel || isVisible() ? windowHandle() : nullptr;
        // The window system is called only when the widget has a native window and its transient
        // parent differs from the wanted owner.
        if (widget->windowHandle() && widget->windowHandle()->transientParent() != owner)
            platform::WindowSystem::setTransientFor(widget->windowHandle(), owner);
        // Shown while the overlay lets the clicks through: it stands on its own, as the others do.
        if (owner && m_standingAlone)
            platform::WindowSystem::standAlone(widget->windowHandle());
        // A pop-up answers the user's click on the toolbar. Standing on its own, it takes no focus while
        // another program's window has it (a camera window clicked through the overlay), and a manager
        // that sees it mapped without the focus over the focused window (metacity) marks it as asking
        // for attention. So does the record panel, shown for the user's doing too (the pen, the bar's
        // record button): on a busy machine it can map before the overlay has the focus, over the window
        // that has it.
        platform::WindowSystem::needsNoAttentionOnceShown(widget->windowHandle());
        // Opened as the still of the desktop is being taken (the button that leaves mouse mode opens
        // it), it waits for the still: taken with it, the still would show it after it went.
        if (!panel && m_backdrop->isCapturing()) {
            // The QPointer skips holdBack if the widget is deleted before the zero-delay timer
            // fires on a later pass of the event loop, after this Show has been handled.
            const QPointer<QWidget> shown(widget);
            QTimer::singleShot(0, this, [this, shown] {
                if (shown)
                    m_backdrop->holdBack(shown);
            });
        }
    }
    // The base class's result is returned, so this filter never consumes the event.
    return QMainWindow::eventFilter(watched, event);
}

void DrawletApp::hidePopUps()
{
    // The shape panel is hidden directly; the three actions are hidden by emitting their hide
    // signal.
    WindowRelease::hideWindow(m_shapePanel);
    emit m_colorAction->hide();
    emit m_lineStyleAction->hide();
    emit m_captureAction->hide();
}

void DrawletApp::connectFrameLocation()
{
    // Any drag of the frame closes all the pop-ups.
    connect(m_frame, &SkinDockWidget::updateMouseMove, this, &DrawletApp::hidePopUps);

    // Qt calls slots in the order they were connected, so for each action the location update
    // below runs before its style sheet change in the second loop.
    for (SubToolbarAction *action : {static_cast<SubToolbarAction *>(m_captureAction),
                                     static_cast<SubToolbarAction *>(m_lineStyleAction),
                                     static_cast<SubToolbarAction *>(m_colorAction)})
        connect(m_frame, &SkinDockWidget::updateButtonLocation, action, &SubToolbarAction::updateButtonLocation);
    connect(m_frame, &SkinDockWidget::updateButtonLocation, m_shapePanel, &SkinDockWidget::changeLocationSlot);
    // The toolbar's own buttons also follow the frame's button location.
    connect(m_frame, &SkinDockWidget::updateButtonLocation, m_toolbar, &AnnotationToolbar::changeButtonLocation);
    for (SubToolbarAction *action : {static_cast<SubToolbarAction *>(m_colorAction),
                                     static_cast<SubToolbarAction *>(m_lineStyleAction),
                                     static_cast<SubToolbarAction *>(m_captureAction)})
        connect(m_frame, &SkinDockWidget::updateButtonLocation, action,
                &SubToolbarAction::changeToolbuttonStyleSheet);
}

// Which style pickers a tool can use: the pen, highlighter and line take width, style and colour; the
// shape and text only colour; the selection tool enables them itself for what is selected.
void DrawletApp::setupButtonConnection()
{
    // One entry per tool action: whether checking it enables the line-style picker and whether it
    // enables the colour picker.
    struct Rule
    {
        QAction *action;
        bool lineStyleEnabled;
        bool colorEnabled;
    };
    // Every action listed must exist before this runs, m_mouseModeAction included.
    const Rule rules[] = {
        {m_freehandAction, true, true}, {m_highlighterAction, true, true}, {m_lineAction, true, true},
        {m_selectAction, false, false}, {m_shapeAction, false, true},      {m_textAction, false, true},
        {m_mouseModeAction, false, false}, {m_eraseAction, false, false},
    };
    for (const Rule &rule : rules) {
        // toggled carries the checked state. setEnabled(checked) enables a picker when the tool is
        // checked, and setDisabled(checked) disables it then. Unchecking inverts both: a shape
        // tool unchecked enables line style and disables colour. When tools switch, the state is
        // set by whichever toggled signal comes last.
        connect(rule.action, &QAction::toggled, m_lineStyleAction,
                rule.lineStyleEnabled ? &QAction::setEnabled : &QAction::setDisabled);
        connect(rule.action, &QAction::toggled, m_colorAction,
                rule.colorEnabled ? &QAction::setEnabled : &QAction::setDisabled);
    }
}

} // namespace application
} // namespace drawlet
