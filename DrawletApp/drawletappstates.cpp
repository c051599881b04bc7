// The mode state machine: desktop annotation, mouse mode and whiteboard.
#include "drawletapp.h"

#include "desktop/windowsystem.h"

#include "annotationeditor.h"
#include "annotationscene.h"
#include "annotationtoolbar.h"
#include "multiskindockwidget.h"
#include "nativewindow.h"
#include "toggledtransition.h"

#include <QAction>
#include <QButtonGroup>
#include <QDebug>
#include <QFinalState>
#include <QSignalBlocker>
#include <QSignalTransition>
#include <QState>
#include <QStateMachine>
#include <QToolButton>
#include <QWindow>

namespace drawlet {
namespace application {

using namespace ui;

namespace {

// The handlers' trace begins with who called them: the sender as Qt prints an object.
QDebug withSender(QDebug debug, const QObject *sender)
{
    // A null sender means the handler was called directly rather than through a signal; the trace
    // then prints a fixed marker in its place.
    if (sender)
        debug << sender;
    else
        debug << "BadAllocated Object";
    return debug;
}

// A macro, so that the log names the handler, not a helper, as the calling function.
#define senderTrace(intro, sender) withSender(qDebug() << intro, sender)

const char *boolText(bool value)
{
    return value ? "true" : "false";
}

// Builds a transition with source as its parent, so the caller may drop the returned pointer. The
// transition fires on the named old-style signal of sender and leads to target. The name only
// shows in traces and in the machine's object tree.
ToggledTransition *addToggledTransition(const char *name, QState *source, const QObject *sender,
                                        const char *signal, QAbstractState *target)
{
    auto *transition = new ToggledTransition(sender, signal, source);
    transition->setObjectName(QLatin1String(name));
    transition->setTargetState(target);
    return transition;
}

} // namespace

// Builds the mode machine: an init state, a final state, and a group state holding the three
// modes. A run starts in initState, which emits initialized() and so passes into the group. The
// group's initial child is desktop annotation, and the mode actions then move the machine between
// its children.
void DrawletApp::setupStateMachine()
{
    m_machine = new QStateMachine(this);
    auto *initState = new QState(m_machine);
    initState->setObjectName(QStringLiteral("initState"));
    auto *shutdownState = new QFinalState(m_machine);
    shutdownState->setObjectName(QStringLiteral("shutdownState"));
    auto *annotationGroupState = new QState(m_machine);
    annotationGroupState->setObjectName(QStringLiteral("annotationGroupState"));
    // As children of one group state, only one of the three modes is active at a time, and
    // entering the group enters its initial child.
    m_desktopAnnotationState = new QState(annotationGroupState);
    m_desktopAnnotationState->setObjectName(QStringLiteral("desktopAnnotationState"));
    m_mouseModeState = new QState(annotationGroupState);
    m_mouseModeState->setObjectName(QStringLiteral("mouseModeState"));
    m_whiteboardAnnotationState = new QState(annotationGroupState);
    m_whiteboardAnnotationState->setObjectName(QStringLiteral("whiteboardAnnotationState"));

    m_machine->setInitialState(initState);
    connect(initState, &QState::entered, this, &DrawletApp::entredInitializeMode);
    connect(initState, &QState::activeChanged, this, &DrawletApp::activedInitializeMode);

    // Mouse mode is reached from desktop annotation and from the whiteboard by toggling the mouse
    // mode action. No transition leaves mouse mode on this action: mouse mode is left through the
    // whiteboard action or annotationButtonToggled.
    addToggledTransition("desktopMouseModeButtonPressedTransition", m_desktopAnnotationState, m_mouseModeAction,
                         SIGNAL(toggled(bool)), m_mouseModeState);
    addToggledTransition("whiteboardMouseModeButtonPressedTransition", m_whiteboardAnnotationState,
                         m_mouseModeAction, SIGNAL(toggled(bool)), m_mouseModeState);
    // Unchecking the whiteboard action leads nowhere by itself. onWhiteboardActionReleased checks
    // the mouse mode action, and the transition above then takes the whiteboard state to mouse
    // mode.
    connect(m_whiteboardAction, &QAction::toggled, this, &DrawletApp::onWhiteboardActionReleased);
    connect(m_whiteboardAnnotationState, &QState::exited, this, &DrawletApp::exitedWhiteboardMode);
    connect(m_mouseModeState, &QState::entered, this, &DrawletApp::enteredMouseMode);
    // A tool button being checked emits annotationButtonToggled(true). Only the transition from
    // mouse mode listens for that signal, so picking a tool in mouse mode returns to desktop
    // annotation.
    connect(m_toolGroup, QOverload<QAbstractButton *, bool>::of(&QButtonGroup::buttonToggled), this,
            &DrawletApp::adaptToolButtonToggledToDesktopMode);
    addToggledTransition("mouseDesktopModeButtonPressedTransition", m_mouseModeState, this,
                         SIGNAL(annotationButtonToggled(bool)), m_desktopAnnotationState);
    connect(m_mouseModeState, &QState::exited, this, &DrawletApp::exitedMouseMode);
    connect(m_desktopAnnotationState, &QState::entered, this, &DrawletApp::enteredDesktopAnnotationMode);
    annotationGroupState->setInitialState(m_desktopAnnotationState);

    // With initState as its source, this transition leaves the init state once initialized() is
    // emitted and enters the group.
    auto *initDesktop = new QSignalTransition(this, SIGNAL(initialized()), initState);
    initDesktop->setObjectName(QStringLiteral("initDesktopModeTransition"));
    initDesktop->setTargetState(annotationGroupState);
    // setdefaultPainter runs on entering the group and again on entering the whiteboard, so each
    // starts with the freehand tool checked.
    connect(annotationGroupState, &QState::entered, this, &DrawletApp::setdefaultPainter);

    // The whiteboard is reached from mouse mode and from desktop annotation, but not from itself.
    addToggledTransition("mouseWhiteboardModeButtonPressedTransition", m_mouseModeState, m_whiteboardAction,
                         SIGNAL(toggled(bool)), m_whiteboardAnnotationState);
    addToggledTransition("desktopWhiteboardModeButtonPressedTransition", m_desktopAnnotationState,
                         m_whiteboardAction, SIGNAL(toggled(bool)), m_whiteboardAnnotationState);
    connect(m_whiteboardAnnotationState, &QState::entered, this, &DrawletApp::enteredwhiteboardAnnotationMode);
    connect(m_whiteboardAnnotationState, &QState::entered, this, &DrawletApp::setdefaultPainter);

    // Close hands the screen back and ends any tool edit in progress. These two slots run in the
    // order they are connected here.
    connect(m_closeAction, &QAction::triggered, this, &DrawletApp::showLumideskSlot);
    connect(m_closeAction, &QAction::triggered, m_editor, &AnnotationEditor::finishToolEditing);

    // The insert-picture button shows only while the whiteboard state is active. The toolbar and
    // frame get their own enter and exit slots for the same state.
    connect(m_whiteboardAnnotationState, &QState::entered, m_insertPictureButton, &QWidget::show);
    connect(m_whiteboardAnnotationState, &QState::entered, m_toolbar,
            &AnnotationToolbar::enteredWhiteboardAnnotationStateSlot);
    connect(m_whiteboardAnnotationState, &QState::entered, m_frame,
            &MultiSkinDockWidget::enteredWhiteboardAnnotationStateSlot);
    connect(m_whiteboardAnnotationState, &QState::exited, m_insertPictureButton, &QWidget::hide);
    connect(m_whiteboardAnnotationState, &QState::exited, m_toolbar,
            &AnnotationToolbar::exitedWhiteboardAnnotationStateSlot);
    connect(m_whiteboardAnnotationState, &QState::exited, m_frame,
            &MultiSkinDockWidget::exitedWhiteboardAnnotationStateSlot);

    // Started last, once every transition and connection exists. QStateMachine enters its initial
    // state only when control returns to the event loop.
    m_machine->start();
}

void DrawletApp::entredInitializeMode()
{
    senderTrace("signal of ", sender()) << "  was be triggered!! [1]";
    // UniqueConnection keeps a second entry into the init state from connecting the slot twice.
    connect(m_editor, &AnnotationEditor::canUndoChanged, this, &DrawletApp::setupWidgetsByEditorChanged,
            Qt::UniqueConnection);
}

void DrawletApp::activedInitializeMode(bool active)
{
    senderTrace("signal of ", sender()) << " has be triggered!! [2]" << "args: [1]active: " << boolText(active);
    // The initDesktop transition on initState takes this emission into the annotation group.
    if (active)
        emit initialized();
}

void DrawletApp::setdefaultPainter()
{
    senderTrace("signal of ", sender()) << "  was be triggered!! ";
    // Blocking the group keeps this check from reaching adaptToolButtonToggledToDesktopMode, so
    // setting the default tool emits no annotationButtonToggled.
    const QSignalBlocker blocker(m_toolGroup);
    m_freehandAction->setChecked(true);
}

void DrawletApp::enteredDesktopAnnotationMode()
{
    senderTrace("signal of ", sender()) << "  has be triggered!! ";
    m_editor->setActiveScene(m_desktopScene);
    enterMode(Mode::DesktopAnnotation);
}

void DrawletApp::enteredMouseMode()
{
    senderTrace("signal of ", sender()) << "  has be triggered!! ";
    // Mouse mode keeps the desktop scene active: enterMode cuts the window's shape from what that
    // scene has drawn.
    m_editor->setActiveScene(m_desktopScene);
    // Undo and redo stay off while in mouse mode. exitedMouseMode sets them again from the
    // editor's state and removes the connection made below.
    m_undoAction->setEnabled(false);
    m_redoAction->setEnabled(false);
    connect(m_editor, &AnnotationEditor::activeSceneCleaned, this, &DrawletApp::disableUndoAction,
            Qt::UniqueConnection);
    setMouseTransparent(this, true);
    m_editor->setCurrentCursor(nullptr);
    // The windows over the overlay are detached before enterMode, while the overlay already lets
    // clicks through.
    standOnTheirOwn();
    enterMode(Mode::Mouse);
}

void DrawletApp::exitedMouseMode()
{
    senderTrace("signal of ", sender()) << " was be triggered!!";
    disconnect(m_editor, &AnnotationEditor::activeSceneCleaned, this, &DrawletApp::disableUndoAction);
    // Restored from the editor rather than to true, so an empty history leaves undo and redo
    // disabled.
    m_undoAction->setEnabled(m_editor->canUndo());
    m_redoAction->setEnabled(m_editor->canRedo());
    setMouseTransparent(this, false);
    // The toolbar's button that left mouse mode gives the overlay the focus, which the manager may hand
    // it a moment later: until then another program's window has it.
    if (isActiveWindow())
        belongToOverlayAgain();
    else
        m_belongOnFocus = true;
}

void DrawletApp::standOnTheirOwn()
{
    // Each is kept above by itself (a level of its own), as the overlay is, whether it belongs to it
    // or not. One hidden now stands on its own once shown.
    m_standingAlone = true;
    // Clearing this stops a focus change from an earlier exit from reattaching the windows after
    // they were just detached.
    m_belongOnFocus = false;
    for (QWidget *window : windowsOverOverlay())
        platform::WindowSystem::standAlone(window->windowHandle());
}

void DrawletApp::belongToOverlayAgain()
{
    m_standingAlone = false;
    m_belongOnFocus = false;
    for (QWidget *window : windowsOverOverlay()) {
        // A window not yet created has no handle and is skipped. For each other window, the
        // transient parent Qt already keeps is told to the window system again, which undoes
        // standAlone.
        if (QWindow *handle = window->windowHandle())
            platform::WindowSystem::setTransientFor(handle, handle->transientParent());
    }
}

void DrawletApp::changeEvent(QEvent *event)
{
    // An exit from mouse mode that happened before the overlay had the focus is completed here, on
    // the first activation change that leaves it active.
    if (event->type() == QEvent::ActivationChange && m_belongOnFocus && isActiveWindow())
        belongToOverlayAgain();
    QMainWindow::changeEvent(event);
}

void DrawletApp::enteredwhiteboardAnnotationMode()
{
    senderTrace("signal of", sender()) << "  was be triggered!! ";
    // enterMode sets m_mode to Whiteboard first, so it skips the backdrop refresh and clears any
    // mouse-mode mask before the board goes full screen.
    m_editor->setActiveScene(m_whiteboardScene);
    enterMode(Mode::Whiteboard);
    showWhiteboard();
}

// Full screen and kept above, as the window tells the window manager: over every other window, those
// kept above (the camera windows) and the desktop's panels alike. A manager that will not keep a
// full-screen window above the windows kept above drops the above state as the window goes full screen
// and lays it under them (xfwm4): once it has said so on the window, the board leaves full screen, and
// the manager gives the state back. Kept above at the screen's size, it lies over both there.
void DrawletApp::showWhiteboard()
{
    using platform::WindowSystem;
    showFullScreen();
    // The check runs only after the window manager has handled the full-screen request.
    WindowSystem::whenManagerCaughtUp(this, [this] {
        // Nothing is done if the board was hidden or left full screen in the meantime.
        QWindow *window = isVisible() && isFullScreen() ? windowHandle() : nullptr;
        // The board leaves full screen only when the manager holds full screen but has dropped
        // above. For example, a board held both full screen and above returns here and stays full
        // screen.
        if (!window || !WindowSystem::heldIn(window, WindowSystem::State::FullScreen)
            || WindowSystem::heldIn(window, WindowSystem::State::Above))
            return;
        // Only the full-screen bit is cleared; the window's other states are kept.
        setWindowState(windowState() & ~Qt::WindowFullScreen);
    });
}

void DrawletApp::exitedWhiteboardMode()
{
    senderTrace("signal of ", sender()) << " was be triggered!! ";
    {
        // Unchecking with signals blocked keeps onWhiteboardActionReleased from checking the mouse
        // mode action, which would send the machine into mouse mode while it leaves the
        // whiteboard.
        const QSignalBlocker blocker(m_whiteboardAction);
        m_whiteboardAction->setChecked(false);
    }
    // showNormal drops the full screen the board may still hold before the window's level is set.
    showNormal();
    setWidgetLevel(this, 1);
}

void DrawletApp::onWhiteboardActionReleased(bool toggled)
{
    senderTrace("signal of", sender()) << "  has be triggered!! " << "args: [1] toggled:" << boolText(toggled)
                                       << ". if(!toggled), this function will call mousemode button setChecked(true).";
    // Only unchecking acts here; checking the action is handled by the transitions into the
    // whiteboard state.
    if (!toggled)
        m_mouseModeAction->setChecked(true);
}

void DrawletApp::adaptToolButtonToggledToDesktopMode(QAbstractButton *button, bool checked)
{
    senderTrace("signal of ", sender()) << " was be triggered!! " << "args: [1]button: " << button
                                        << "; [2]checked: " << boolText(checked);
    auto *toolButton = qobject_cast<QToolButton *>(button);
    // Buttons without a default action are skipped with a warning and emit nothing.
    if (!toolButton || !toolButton->defaultAction()) {
        qWarning() << "There is not PaintAction here, the signal annotationButtonToggled(bool) will not be "
                      "triggered!! ";
        return;
    }
    // Only a button becoming checked emits; a button being unchecked is ignored.
    if (!checked)
        return;
    qDebug() << "signal annotationButtonToggled(bool) will be triggered!! args: [1]checked: " << "true";
    emit annotationButtonToggled(true);
}

} // namespace application
} // namespace drawlet
