/*
 * Builds a frameless camera settings dialog whose form is created only when first needed, wires
 * its controls to per-page handlers, and turns what the user changed on a page into usage reports.
 * The stacked widget holds the pages: 0 is the main list, 1 image settings, 2 advanced image
 * settings, 3 video output mode, 4 the restart prompt, 5 restart progress and 6 the microphone
 * page. Handlers that touch the form call ensureForm first, so the ui members exist before they
 * are read. Leaving a page by its back button, or closing the dialog while on it, compares the
 * controls with the m_last* values and updates them. A flag array then goes to the analytics
 * collector through sendReport, and only when something differed.
 */
#include "camerasettingdialog_p.h"

#include "analytics/bigdata.h"
#include "dialogs/helplink.h"
#include "plateshape.h"

#include <QFontMetrics>
#include <QMouseEvent>
#include <QStyledItemDelegate>
#include <QTimer>

using namespace camerasettings;

CameraSettingDialog::CameraSettingDialog(QWidget *parent)
    // Made with its final flags: set after the form, they would restyle every widget of it again.
    : QDialog(parent, Qt::Dialog | Qt::FramelessWindowHint)
{
    // Fetched once; sendAnalytics connects to it anew for each report rather than keeping a
    // standing connection.
    m_bigData = BigData::RequireBigData();
}

// The form waits for its first use (a camera bound, a show, a phone command): a camera window is often
// never shown, and the form's many images would only delay the toolbar.
void CameraSettingDialog::ensureForm()
{
    if (m_formBuilt)
        return;
    // Set before setupUi, so any call that reaches ensureForm again while the form is being built
    // returns at once.
    m_formBuilt = true;
    ui.setupUi(this);
    ui.stackedWidget->setCurrentIndex(0);
    PlateShape::follow(this);
    setModal(true);
    // Wired after setupUi, because the ui pointers connected here only exist once the form has
    // been built.
    connectControls();
    setMessage(tr("Enable both the ZQ40 built in microphone and ZQ40 Wireless microphone together."));
    // Starts as a local change; the phone handlers raise this flag only for the length of their
    // own call.
    m_isRemoteCommand = false;
    // Runs after setupUi has put the translated white balance label in place, so the width test
    // measures the real text.
    checkStringLength();
    // The lock can be set before the form exists; it is applied here, once there are widgets to
    // restyle.
    if (m_isRecordModeLocked)
        setToRecordModeUi(true);
}

bool CameraSettingDialog::hasForm() const
{
    return m_formBuilt;
}

void CameraSettingDialog::setVisible(bool visible)
{
    // Building before the base class shows the dialog means the very first show already has its
    // widgets.
    if (visible)
        ensureForm();
    QDialog::setVisible(visible);
}

CameraSettingDialog::~CameraSettingDialog() = default;

void CameraSettingDialog::connectControls()
{
    connect(ui.btnClose, &QToolButton::clicked, this, &CameraSettingDialog::closeDialog);
    connect(ui.lbImageSetting, &ClickableLabel::clicked, this, &CameraSettingDialog::showImageSetting);
    connect(ui.lbVideoOutputMode, &ClickableLabel::clicked, this, &CameraSettingDialog::showVideoOutputMode);
    connect(ui.lbMirror, &QToolButton::clicked, this, &CameraSettingDialog::doMirror);
    connect(ui.lbCelling, &QToolButton::clicked, this, &CameraSettingDialog::doCelling);
    connect(ui.lbLeft, &QToolButton::clicked, this, &CameraSettingDialog::doRotateLeft);
    connect(ui.lbRight, &QToolButton::clicked, this, &CameraSettingDialog::doRotateRight);
    connect(ui.lbLink, &ClickableLabel::clicked, this, &CameraSettingDialog::openLink);
    connect(ui.lbLink, &ClickableLabel::mouseEnterWidget, this, &CameraSettingDialog::changeCursor);
    connect(ui.lbLink, &ClickableLabel::mouseLeaveWidget, this, &CameraSettingDialog::changeCursor);
    connect(ui.checkBoxMic, &QCheckBox::stateChanged, this, &CameraSettingDialog::setBuiltInCamera);
    connect(ui.checkBoxHdmi, &QCheckBox::stateChanged, this, &CameraSettingDialog::setBuiltInCameraHdmi);
    // Each back button returns to page 0. btnBack, btnBack_2 and btnBack_4 also get a report
    // handler further down, and Qt calls slots in connection order, so the page switch always runs
    // before the report.
    for (QToolButton *back : {ui.btnBack, ui.btnBack_2, ui.btnBack_3, ui.btnBack_4})
        connect(back, &QToolButton::clicked, this, &CameraSettingDialog::showCameraSetting);
    connect(ui.btnYes, &QToolButton::clicked, this, &CameraSettingDialog::showProgressPage);
    // No on the restart prompt goes back to the output page, which reloads the camera's settings
    // and clears m_isH264Changed.
    connect(ui.btnNo, &QToolButton::clicked, this, &CameraSettingDialog::showVideoOutputMode);
    connect(ui.btnBack, &QToolButton::clicked, this, &CameraSettingDialog::pressBtnBack);
    connect(ui.btnBack_2, &QToolButton::clicked, this, &CameraSettingDialog::pressBtnBack_2);
    connect(ui.btnBack_4, &QToolButton::clicked, this, &CameraSettingDialog::pressBtnBack_4);
    connect(ui.brightnessSlider, &QSlider::valueChanged, this, &CameraSettingDialog::setBrightness);
    connect(ui.contrastSlider, &QSlider::valueChanged, this, &CameraSettingDialog::setContrast);
    connect(ui.saturationSlider, &QSlider::valueChanged, this, &CameraSettingDialog::setSaturation);
    connect(ui.sharpnessSlider, &QSlider::valueChanged, this, &CameraSettingDialog::setSharpness);
    connect(ui.whiteBalanceSlider, &QSlider::valueChanged, this, &CameraSettingDialog::setWhiteBalance);
    connect(ui.btnDefault, &QToolButton::clicked, this, &CameraSettingDialog::setBasicCameraSettingDefault);
    const auto indexChanged = qOverload<int>(&QComboBox::currentIndexChanged);
    connect(ui.cbBacklight, indexChanged, this, &CameraSettingDialog::setBacklight);
    connect(ui.cbNoise, indexChanged, this, &CameraSettingDialog::setNoise);
    connect(ui.cbPowerFrquency, indexChanged, this, &CameraSettingDialog::setPowerFrquency);
    connect(ui.btnDefaultAdvanced, &QToolButton::clicked, this,
            &CameraSettingDialog::setAdvancedCameraSettingDefault);
    connect(ui.cbOutputMode, indexChanged, this, &CameraSettingDialog::outputModeChange);
    connect(ui.cbH264Output, indexChanged, this, &CameraSettingDialog::setH264Output);
    connect(ui.cbSensorMode, indexChanged, this, &CameraSettingDialog::sensorModeChange);
    connect(ui.cbResolution, indexChanged, this, &CameraSettingDialog::resolutionChange);
    connect(ui.btnDefaultOutputMode, &QToolButton::clicked, this, &CameraSettingDialog::setOutputModeDefault);
    connect(ui.btnApply, &QToolButton::clicked, this, &CameraSettingDialog::applyOutputMode);
    // qOverload<> selects the setAuto that takes no arguments.
    connect(ui.btnAuto, &QToolButton::clicked, this, qOverload<>(&CameraSettingDialog::setAuto));

    // One plain delegate lets the style sheets reach the rows of every drop-down list.
    auto *delegate = new QStyledItemDelegate(this);
    // The cast gives the initializer list a single element type, since cbResolution is not
    // declared as a plain QComboBox pointer.
    for (QComboBox *combo : {ui.cbBacklight, ui.cbNoise, ui.cbPowerFrquency, ui.cbOutputMode,
                             ui.cbH264Output, ui.cbSensorMode, ui.cbFrameRate,
                             static_cast<QComboBox *>(ui.cbResolution)})
        combo->setItemDelegate(delegate);
}

// ---- pages, sizes, dragging ----

void CameraSettingDialog::showCameraSetting()
{
    ensureForm();
    ui.stackedWidget->setCurrentIndex(0);
    // Page 0 always comes back at the big size, because the restart prompt switches to the small
    // one.
    changeToBigSize();
}

void CameraSettingDialog::showImageSetting()
{
    ensureForm();
    ui.stackedWidget->setCurrentIndex(1);
}

void CameraSettingDialog::showAdvanceImageSetting()
{
    ensureForm();
    ui.stackedWidget->setCurrentIndex(2);
}

void CameraSettingDialog::showVideoOutputMode()
{
    ensureForm();
    // Each visit to the output page starts with no pending H264 change and rereads the camera
    // before the page appears.
    m_isH264Changed = false;
    changeToBigSize();
    getCameraVideoOutputSetting();
    ui.stackedWidget->setCurrentIndex(3);
}

void CameraSettingDialog::showMicrophoneSetting()
{
    ensureForm();
    changeToBigSize();
    ui.stackedWidget->setCurrentIndex(6);
}

void CameraSettingDialog::showRestartPage()
{
    ensureForm();
    ui.stackedWidget->setCurrentIndex(4);
}

void CameraSettingDialog::closeDialog()
{
    ensureForm();
    // Closed while the camera reboots: the wait goes on unseen, so that the camera window keeps its
    // reboot flag and is still told when to take the camera again.
    if (!isRestartRunning()) {
        emit startReboot(false);
        m_isRebooting = false;
    }
    // A pending output-mode default is dropped on every close, including a close made during the
    // reboot wait.
    m_isOutputModeDefault = false;
    changeToBigSize();
    emit closeSetting();
    // Closing from pages 1, 2 or 6 sends the same report as that page's back button; closing from
    // any other page reports nothing.
    switch (ui.stackedWidget->currentIndex()) {
    case 1: pressBtnBack(); break;
    case 2: pressBtnBack_2(); break;
    case 6: pressBtnBack_4(); break;
    default: break;
    }
}

// For example, the big size of 405 x 425 gives a 405 x 397 frame, a 399 x 394 stack, a 385-wide
// title bar at x 10, the close button at x 365 and the right frame at x 395.
void CameraSettingDialog::setWindowSizes(int width, int height)
{
    setFixedSize(width, height);
    ui.frameCameraSetting->setFixedSize(width, height - 28);
    ui.stackedWidget->setFixedSize(width - 6, height - 31);
    ui.frameTitle->setGeometry(10, 0, width - 20, 28);
    ui.btnClose->move(width - 40, 0);
    ui.frameRight->move(width - 10, 0);
}

void CameraSettingDialog::changeToBigSize()
{
    setWindowSizes(405, 425);
}

void CameraSettingDialog::changeToSmallSize()
{
    setWindowSizes(485, 208);
}

void CameraSettingDialog::mousePressEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton) {
        m_isDragging = true;
        // The press point is kept in dialog coordinates so that the grabbed point can be held
        // under the cursor while dragging.
        m_dragOrigin = event->localPos().toPoint();
    }
    QDialog::mousePressEvent(event);
}

void CameraSettingDialog::mouseMoveEvent(QMouseEvent *event)
{
    // Subtracting the grab point from the current local position, then mapping the result to the
    // parent, gives the new top-left corner.
    if (m_isDragging)
        move(mapToParent(event->pos() - m_dragOrigin));
    QDialog::mouseMoveEvent(event);
}

void CameraSettingDialog::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton) {
        m_isDragging = false;
        // The origin is reset so a later move without a fresh press starts from nothing stale.
        m_dragOrigin = QPoint();
    }
    QDialog::mouseReleaseEvent(event);
}

// ---- texts ----

void CameraSettingDialog::setMessage(const QString &text)
{
    // The text is wrapped in a paragraph only to give it a 130% line height.
    ui.lbAudio->setText(QStringLiteral("<p style=\"line-height:130%\">%2</p>").arg(text));
}

void CameraSettingDialog::checkStringLength()
{
    ui.lbWhite->ensurePolished();
    const QFontMetrics metrics(ui.lbWhite->font());
    const QString text = ui.lbWhite->text();
    // A text that advances fewer than 106 pixels stays whole and loses any tooltip. A 120-pixel
    // text keeps its full form in the tooltip and is shown cut with an ellipsis to 105 pixels.
    if (metrics.horizontalAdvance(text) < 106) {
        ui.lbWhite->setToolTip(QString());
        return;
    }
    ui.lbWhite->setToolTip(QStringLiteral("<span style='color:block;'>") + text + QStringLiteral("</span>"));
    ui.lbWhite->setText(metrics.elidedText(text, Qt::ElideRight, 105));
}

void CameraSettingDialog::updateString()
{
    // A form not built yet is built in the language then in force.
    if (!m_formBuilt)
        return;
    const auto indexChanged = qOverload<int>(&QComboBox::currentIndexChanged);
    // Only what binding connected is connected again: an unsupported control stays deaf.
    const bool backlight = disconnect(ui.cbBacklight, indexChanged, this, &CameraSettingDialog::setBacklight);
    const bool power = disconnect(ui.cbPowerFrquency, indexChanged, this, &CameraSettingDialog::setPowerFrquency);
    const bool h264 = disconnect(ui.cbH264Output, indexChanged, this, &CameraSettingDialog::setH264Output);

    // retranslateUi restores every form text, including the full white balance label, which is why
    // checkStringLength runs again at the end.
    ui.retranslateUi(this);
    setMessage(tr("Enable both the ZQ40 built in microphone and ZQ40 Wireless microphone together."));

    // The rows are re-texted in place: they keep the camera values they carry and the selection.
    if (m_camera) {
        // A two-row backlight list is re-texted only while it is enabled; a single row is the N/A
        // placeholder.
        if (ui.cbBacklight->isEnabled() && ui.cbBacklight->count() == 2) {
            ui.cbBacklight->setItemText(0, tr("Off"));
            ui.cbBacklight->setItemText(1, tr("On"));
        } else if (ui.cbBacklight->count() == 1) {
            ui.cbBacklight->setItemText(0, tr("N/A"));
        }
        if (ui.cbPowerFrquency->isEnabled()) {
            // Each power-line row is named from the camera value it carries, so its label follows
            // the value and not the row's position.
            for (int row = 0; row < ui.cbPowerFrquency->count(); ++row)
                ui.cbPowerFrquency->setItemText(row, powerLineText(rowValue(ui.cbPowerFrquency, row)));
        } else if (ui.cbPowerFrquency->count() == 1) {
            ui.cbPowerFrquency->setItemText(0, tr("N/A"));
        }
        if (ui.cbH264Output->count() == 2) {
            ui.cbH264Output->setItemText(0, tr("Off"));
            ui.cbH264Output->setItemText(1, tr("On"));
        } else if (ui.cbH264Output->count() == 1) {
            // A single H264 row reads On for a supported camera and N/A otherwise.
            ui.cbH264Output->setItemText(0, isSupportedCamera() ? tr("On") : tr("N/A"));
        }
    }

    // Reconnected with UniqueConnection so that a second translation cannot add a duplicate call.
    if (backlight)
        connect(ui.cbBacklight, indexChanged, this, &CameraSettingDialog::setBacklight, Qt::UniqueConnection);
    if (power)
        connect(ui.cbPowerFrquency, indexChanged, this, &CameraSettingDialog::setPowerFrquency,
                Qt::UniqueConnection);
    if (h264)
        connect(ui.cbH264Output, indexChanged, this, &CameraSettingDialog::setH264Output, Qt::UniqueConnection);
    checkStringLength();
}

void CameraSettingDialog::openLink()
{
    ensureForm();
    HelpLink::open();
    if (!m_camera)
        return;
    // The help link opens with or without a camera; only the usage report needs a bound camera.
    sendAnalytics(AudioHelpOpened, m_cameraOrder, m_camera->getName());
}

void CameraSettingDialog::changeCursor()
{
    ensureForm();
    setCursor(ui.lbLink->underMouse() ? Qt::PointingHandCursor : Qt::ArrowCursor);
}

void CameraSettingDialog::setCameraOrder(int order)
{
    m_cameraOrder = order;
}

// Picks the smallest value of at least 480, else the list's last value. For example, {720, 480,
// 1080} gives 480 and {240, 360} gives 360; an empty list gives -1.
int CameraSettingDialog::getMinValue(const QList<int> &values)
{
    if (values.isEmpty())
        return -1;
    int best = -1;
    for (int value : values) {
        if (value >= 480 && (best < 0 || value < best))
            best = value;
    }
    return best >= 0 ? best : values.last();
}

// ---- usage reports ----

void CameraSettingDialog::sendReport(int command, QByteArray *flags)
{
    // The collector reads the flags during the call only, so a pointer to our bytes is enough.
    sendAnalytics(command, m_cameraOrder, m_camera->getName(), QVariant::fromValue(static_cast<void *>(flags->data())));
}

void CameraSettingDialog::sendAnalytics(int command, QVariant data1, QVariant data2, QVariant data3,
                                        QVariant data4, QVariant data5, QVariant data6)
{
    // The connection lives for this one emission only; keeping it would multiply every later
    // report by the number of calls made so far.
    const QMetaObject::Connection link =
        connect(this, &CameraSettingDialog::sendCommand, m_bigData, &BigData::receiveCommand);
    emit sendCommand(command, data1, data2, data3, data4, data5, data6);
    disconnect(link);
}

void CameraSettingDialog::pressBtnBack()
{
    ensureForm();
    if (!m_camera)
        return;
    // Bytes 0 to 4 follow the slider order listed below, and byte 5 marks that the basic defaults
    // were applied.
    QByteArray flags(6, '\0');
    const QList<QPair<QSlider *, int *>> controls{
        {ui.brightnessSlider, &m_lastBrightness}, {ui.contrastSlider, &m_lastContrast},
        {ui.saturationSlider, &m_lastSaturation}, {ui.sharpnessSlider, &m_lastSharpness},
        {ui.whiteBalanceSlider, &m_lastWhiteBalance}};
    for (int i = 0; i < controls.size(); ++i) {
        int &last = *controls.at(i).second;
        const int value = controls.at(i).first->value();
        // Unsupported marks a slider that was never read. Otherwise, a brightness last seen at 50
        // and now at 60 sets byte 0 and stores 60, so the next leave reports only newer changes.
        if (last != Unsupported && last != value) {
            flags[i] = 1;
            last = value;
        }
    }
    if (m_isBasicDefaultApplied) {
        flags[5] = 1;
        m_isBasicDefaultApplied = false;
    }
    // Nothing is sent when no byte is set.
    if (flags.contains('\1'))
        sendReport(BasicPageLeft, &flags);
}

void CameraSettingDialog::pressBtnBack_2()
{
    ensureForm();
    if (!m_camera)
        return;
    // Byte 0 is backlight, 1 noise, 2 power line, 3 mirror, 4 ceiling, 5 rotate left, 6 rotate
    // right and 7 advanced defaults applied.
    QByteArray flags(8, '\0');
    // Rows are compared by the camera value they carry, the terms in which the last values are kept.
    const int power = isSupportedCamera() ? rowValue(ui.cbPowerFrquency, ui.cbPowerFrquency->currentIndex())
                                          : m_powerFrequencyValue;
    // The backlight row index is compared as it is, because its rows Off and On are also the
    // camera's values 0 and 1.
    const QList<QPair<int, int *>> combos{
        {ui.cbBacklight->currentIndex(), &m_lastBacklight},
        {rowValue(ui.cbNoise, ui.cbNoise->currentIndex()), &m_lastNoise},
        {power, &m_lastPowerFrequency}};
    for (int i = 0; i < combos.size(); ++i) {
        int &last = *combos.at(i).second;
        if (last != Unsupported && last != combos.at(i).first) {
            flags[i] = 1;
            last = combos.at(i).first;
        }
    }
    float mirror = 0;
    // Mirror and ceiling are read back from the camera, since their buttons change the camera and
    // have no control value to compare.
    m_camera->getMirror(&mirror);
    if (m_lastMirror != Unsupported && float(m_lastMirror) != mirror) {
        flags[3] = 1;
        m_lastMirror = int(mirror);
    }
    float ceiling = 0;
    m_camera->getCeiling(&ceiling);
    if (m_lastCeiling != Unsupported && float(m_lastCeiling) != ceiling) {
        flags[4] = 1;
        m_lastCeiling = int(ceiling);
    }
    // Applying the defaults counts as both rotations when the angle moved, and stores the angle so
    // the block below adds nothing.
    if (m_isAdvancedDefaultApplied) {
        flags[7] = 1;
        if (m_lastAngle != m_currentAngle) {
            flags[5] = flags[6] = 1;
            m_lastAngle = m_currentAngle;
        }
        m_isAdvancedDefaultApplied = false;
    }
    // A changed angle is reported by the direction buttons used since the last leave; both bytes
    // are set if both were pressed.
    if (m_lastAngle != m_currentAngle) {
        if (m_isRotatedLeft)
            flags[5] = 1;
        if (m_isRotatedRight)
            flags[6] = 1;
        m_lastAngle = m_currentAngle;
    }
    // A rotation that came back to where it started is not reported later by mistake.
    m_isRotatedLeft = m_isRotatedRight = 0;
    if (flags.contains('\1'))
        sendReport(AdvancedPageLeft, &flags);
}

void CameraSettingDialog::pressBtnBack_4()
{
    ensureForm();
    if (!m_camera)
        return;
    const int mic = ui.checkBoxMic->isChecked() ? 1 : 0;
    const int hdmi = ui.checkBoxHdmi->isChecked() ? 1 : 0;
    // Two bytes, mic then HDMI audio, each 0 or 1, are sent only when either state differs from
    // the one last reported.
    if (mic == m_lastMicState && hdmi == m_lastHdmiAudioState)
        return;
    m_lastMicState = mic;
    m_lastHdmiAudioState = hdmi;
    QByteArray flags;
    flags.append(char(mic));
    flags.append(char(hdmi));
    sendReport(AudioPageLeft, &flags);
}
