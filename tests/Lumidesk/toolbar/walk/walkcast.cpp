/*
 * Maps the walker's model state to real windows and back. expected() turns a WalkState into
 * Members. Shown camera windows and the bar, when the pen is not in use, come from the main
 * program's widgets through XManagerView::windowOf. The opened main-program widget comes from
 * openedWidget(). When the pen is in use, DrawletApp's layer, its toolbar and any DrawletApp
 * pop-up are looked up by title among that pid's windows through WalkScreenRead.
 * Member::mustLieAbove gives the stacking rule for a pair of members, and nameOf goes from a
 * window id back to a readable name for failure messages. A reference to the Lumidesk is held
 * throughout.
 */
#include "walkcast.h"

#include "walkscreenread.h"

#include "camerasettings/camerasettingdialog.h"
#include "camerawindow/cameramainwidget.h"
#include "dialogs/livestreamsettingdialog.h"
#include "dialogs/othersettingdialog.h"
#include "dialogs/swupdatedialog.h"
#include "notificationdialog.h"
#include "toolbar/lumidesk.h"
#include "toolbar/pipwidget.h"
#include "xmanagerview.h"


// The fixed titles of DrawletApp's windows, looked up through titled() under the DrawletApp pid.
const QString WalkCast::LayerTitle = QStringLiteral("DrawletApp - Annotation");
const QString WalkCast::ToolbarTitle = QStringLiteral("DrawletApp - Annotation Toolbar");

// Keeps a reference only, so the Lumidesk must outlive this object.
WalkCast::WalkCast(Lumidesk &bar, qint64 drawletPid)
    : m_bar(bar)
    , m_drawletPid(drawletPid)
{
}

CameraMainWidget *WalkCast::cameraWindow(int camera) const
{
    // Only 1 and 2 name a camera window; any other number gives null, which callers check.
    return camera == 1 ? m_bar.firstCameraWindow() : (camera == 2 ? m_bar.secondCameraWindow() : nullptr);
}

QString WalkCast::drawletTitle(WalkState::Opened opened)
{
    // Only the four DrawletApp pop-ups have a title. Every other Opened value gives an empty
    // string, which expected() takes as "no DrawletApp pop-up".
    switch (opened) {
    case WalkState::Colours:
        return QStringLiteral("DrawletApp - Colors");
    case WalkState::LineStyles:
        return QStringLiteral("DrawletApp - Line Style");
    case WalkState::Shapes:
        return QStringLiteral("DrawletApp - Shapes");
    case WalkState::Captures:
        return QStringLiteral("DrawletApp - Capture");
    default:
        return QString();
    }
}

QRect WalkCast::onScreen(const QWidget *widget, const QRect &windowOnServer)
{
    // For example, a window at (100,50) on the server with the widget at (10,20) inside that
    // window gives a rect at (110,70) with the widget's size.
    return QRect(windowOnServer.topLeft() + widget->mapTo(widget->window(), QPoint(0, 0)), widget->size());
}

const QWidget *WalkCast::openedWidget(const WalkState &state) const
{
    // Null when openedFor is neither 1 nor 2; only the CameraSettings case uses it, and that case
    // checks for null.
    const CameraMainWidget *camera = cameraWindow(state.openedFor);
    switch (state.opened) {
    case WalkState::Chooser:
        return m_bar.layoutChooser();
    case WalkState::GeneralSettings:
        return m_bar.settingDialog();
    case WalkState::LiveSettings:
        return m_bar.liveSettingDialog();
    case WalkState::CameraSettings:
        return camera ? camera->cameraSettingDialog() : nullptr;
    default:
        return nullptr;
    }
}

quint32 WalkCast::layer(const WalkScreenRead &read) const
{
    return read.titled(m_drawletPid, LayerTitle);
}

quint32 WalkCast::annotationToolbar(const WalkScreenRead &read) const
{
    return read.titled(m_drawletPid, ToolbarTitle);
}

bool WalkCast::Member::mustLieAbove(const Member &other) const
{
    // An unlisted pairing gives false, meaning no order is required. For example, bar over camera
    // is true, but camera over bar is false. A camera dialog only has to lie above its own
    // camera's window, so camera 1's dialog against camera 2's window requires nothing.
    switch (tier) {
    case Bar:
        return other.tier == Camera;
    case BarPopUp:
        return other.tier == Camera || other.tier == CameraDialog || other.tier == Bar;
    case CameraDialog:
        return other.tier == Camera && other.camera == camera;
    case Layer:
        // DrawletApp members carry a null widget, so the layer must lie above every main-program
        // member and needs no order among DrawletApp's own windows.
        return other.widget != nullptr;
    case AnnotationToolbar:
    case AnnotationPopUp:
        return other.widget != nullptr || other.tier == Layer;
    default:
        return false;
    }
}

QList<WalkCast::Member> WalkCast::expected(const WalkState &state, const WalkScreenRead &read) const
{
    QList<Member> members;
    for (int camera : state.shownCameras()) {
        const CameraMainWidget *window = cameraWindow(camera);
        members.append({QStringLiteral("camera %1").arg(camera), XManagerView::windowOf(window), Camera, window,
                        camera});
    }
    // With the pen in use, the bar is not among the expected windows.
    if (!state.penInUse())
        members.append({QStringLiteral("bar"), XManagerView::windowOf(&m_bar), Bar, &m_bar, 0});
    if (const QWidget *opened = openedWidget(state))
        members.append({WalkState::openedName(state.opened), XManagerView::windowOf(opened),
                        state.opened == WalkState::CameraSettings ? CameraDialog : BarPopUp, opened,
                        state.openedFor});
    // Without the pen, DrawletApp contributes no members.
    if (!state.penInUse())
        return members;
    // Whiteboard and annotation look up the same layer title; only the member's name differs.
    members.append({state.pen == WalkState::Whiteboard ? QStringLiteral("whiteboard")
                                                        : QStringLiteral("annotation layer"),
                    layer(read), Layer, nullptr, 0});
    members.append({QStringLiteral("annotation toolbar"), annotationToolbar(read), AnnotationToolbar, nullptr, 0});
    const QString popUp = drawletTitle(state.opened);
    if (!popUp.isEmpty())
        members.append({WalkState::openedName(state.opened), read.titled(m_drawletPid, popUp), AnnotationPopUp,
                        nullptr, 0});
    return members;
}

QString WalkCast::nameOf(quint32 window, const WalkScreenRead &read) const
{
    // Checks in order: the bar, the bar's named dialogs, then each camera window and its child
    // windows. The first match wins.
    if (window == XManagerView::windowOf(&m_bar))
        return QStringLiteral("bar");
    const QList<QPair<QString, const QWidget *>> named = {
            {QStringLiteral("layout chooser"), m_bar.layoutChooser()},
            {QStringLiteral("notice"), m_bar.notification()},
            {QStringLiteral("general settings"), m_bar.settingDialog()},
            {QStringLiteral("live settings"), m_bar.liveSettingDialog()},
            {QStringLiteral("update"), m_bar.updateDialog()}};
    for (const auto &each : named) {
        // Dialogs that do not exist yet come back null and are skipped.
        if (each.second && window == XManagerView::windowOf(each.second))
            return each.first;
    }
    for (int camera : {1, 2}) {
        const CameraMainWidget *owner = cameraWindow(camera);
        if (!owner)
            continue;
        const QString name = QStringLiteral("camera %1").arg(camera);
        if (window == XManagerView::windowOf(owner))
            return name;
        // Any top-level child of a camera window counts, named by its class, for example "camera 1
        // WarningDialog".
        for (const QWidget *dialog : owner->findChildren<QWidget *>()) {
            if (dialog->isWindow() && window == XManagerView::windowOf(dialog))
                return name + QLatin1Char(' ') + QString::fromLatin1(dialog->metaObject()->className());
        }
    }
    const WalkScreenRead::Window described = read.windows.value(window);
    // The fallback is the hex id and the title the read holds. An unknown id gets a default
    // Window, so window 26 with no entry gives 0x1a "".
    return QStringLiteral("0x%1 \"%2\"").arg(window, 0, 16).arg(described.title);
}
