/*
 * Builds the capture sub-toolbar with one button per capture kind, in the order full screen,
 * window and area. Each button's action is a capture object of its own class, given the frame and
 * parented to this action. A click fans out, in connection order, to captureClicked, to hiding the
 * frame and the pop-up, and finally to starting the capture. The capture's captureFinished is
 * forwarded and then brings the frame back.
 */
#include "captureaction.h"

#include "captureareascreenaction.h"
#include "capturescreenaction.h"
#include "capturewindowaction.h"
#include "skindockwidget.h"
#include "styletoolbarhelper.h"
#include "uiglobalconstconfig.h"
#include "windowrelease.h"

#include <QToolButton>

namespace drawlet {
namespace ui {

CaptureAction::CaptureAction(const QString &skin, QWidget *frame, QToolButton *owner,
                             QObject *parent)
    : SubToolbarAction(skin, frame, owner, parent)
    , m_frame(frame)
{
    // Connected before setToolbar(), and only when an owner button exists.
    if (owner)
        connect(this, &SubToolbarAction::setToolbuttonStyleSheet, owner, &QWidget::setStyleSheet);
    setToolbar();
}

CaptureAction::~CaptureAction() = default;

void CaptureAction::setToolbar()
{
    // QT_TR_NOOP marks the names in this class's translation context; the untranslated text is
    // passed on and translated by tr() here and in changeToolTips().
    m_buttons = {
        createToolButton<CaptureScreenAction>(QStringLiteral(QT_TR_NOOP("FullScreen")),
                                              QStringLiteral("btn_screen-capture-_full-screen")),
        createToolButton<CaptureWindowAction>(QStringLiteral(QT_TR_NOOP("Windows")),
                                              QStringLiteral("btn_screen-capture-_windows")),
        createToolButton<CaptureAreaScreenAction>(QStringLiteral(QT_TR_NOOP("AreaScreen")),
                                                  QStringLiteral("btn_screen-capture-_area")),
    };
    for (QToolButton *button : qAsConst(m_buttons))
        toolbarHelper->addWidget(button);
}

template<typename Capture>
QToolButton *CaptureAction::createToolButton(const QString &name, const QString &image)
{
    // Parented to this action, which therefore owns every capture object.
    auto *capture = new Capture(m_frame, this);
    capture->setToolTip(tr(name.toUtf8().constData()));
    QToolButton *button = StyleToolbarHelper::createToolButton(
        capture, name, UIGlobalConstConfig::RESOURCE_BUTTON_PATH + image, false);
    // In this order: the program hides its panel, the frame and the pop-up go, the capture runs;
    // afterwards the panel comes back before the frame.
    connect(button, &QToolButton::clicked, this, &CaptureAction::captureClicked);
    // Forwarded first, so the receivers of CaptureAction::captureFinished run before the frame is
    // shown by the later connection.
    connect(capture, &AbstractCaptureScreenAction::captureFinished, this,
            &CaptureAction::captureFinished);
    if (m_frame)
        connect(button, &QToolButton::clicked, m_frame, [this] { WindowRelease::hideWindow(m_frame); });
    SkinDockWidget *popUp = getSkin();
    connect(button, &QToolButton::clicked, popUp, [popUp] { WindowRelease::hideWindow(popUp); });
    // Connected last, so the capture starts only after every hide above has run.
    connect(button, &QToolButton::clicked, capture, &AbstractCaptureScreenAction::setActive);
    // Hidden a moment ago, the toolbar comes back once a window manager has let go of it.
    if (m_frame)
        connect(capture, &AbstractCaptureScreenAction::captureFinished, m_frame,
                [this] { WindowRelease::showWindow(m_frame); });
    return button;
}

void CaptureAction::changeToolbuttonStyleSheet(platform::ScreenEdge location)
{
    // The owner button's image base name is "btn_screen-capture_" followed by the helper's string
    // for the docked edge.
    emit setToolbuttonStyleSheet(StyleToolbarHelper::getStyleSheetString(
        UIGlobalConstConfig::RESOURCE_BUTTON_PATH + QStringLiteral("btn_screen-capture_")
        + StyleToolbarHelper::toolBarLoactionToString(location)));
}

void CaptureAction::changeToolTips()
{
    for (QToolButton *button : qAsConst(m_buttons)) {
        // Tooltips are translated again from each button's objectName; a button without a default
        // action is skipped.
        if (QAction *action = button->defaultAction())
            action->setToolTip(tr(button->objectName().toUtf8().constData()));
    }
}

} // namespace ui
} // namespace drawlet
