/*
 * A modal live-stream settings dialog whose form is built only when first needed. ensureForm()
 * creates the generated form, the LiveForm and the notification, and the methods that touch ui
 * build it first or skip when it is missing. The chosen values live in m_values: loadSetting()
 * fills them, and applySetting() stores them once the URL, key and resolution pass. The service
 * and resolution boxes are connected only between showSetting() and closeSetting().
 * getResolutionLevel() falls back to m_bestLevel, which checkResolutionSupport() derives from the
 * size given to setFrameSize().
 */
#include "dialogs/livestreamsettingdialog.h"

#include "ui_livestreamsettingdialog.h"

#include "common/lumidesklog.h"
#include "dialogs/dialogframe.h"
#include "dialogs/liveform.h"
#include "notificationdialog.h"

#include <QComboBox>

namespace {

// Journix::Warning is level 4, the log's level for state changes.
constexpr Journix::LogLevel StateLevel = Journix::Warning;

// The model's flags role: selectable and enabled, or neither.
constexpr int ItemFlagsRole = Qt::UserRole - 1;
// Writing 0 to the flags role leaves an item that can be neither picked nor focused in the box.
constexpr int EnabledItemFlags = Qt::ItemIsSelectable | Qt::ItemIsEnabled;

} // namespace

// Only the frame flags are given here; everything else waits for ensureForm().
LiveStreamSettingDialog::LiveStreamSettingDialog(StreamType type, QWidget *parent)
    : QDialog(parent, DialogFrame::Flags)
    , m_type(type)
{
}

// The form waits for its first use: its text fields load the system's font list, which the program
// does not need before its toolbar is on screen.
void LiveStreamSettingDialog::ensureForm()
{
    // A set ui marks a built form, so repeated calls return at once.
    if (ui)
        return;
    ui = new Ui::LiveStreamSettingDialog;
    ui->setupUi(this);
    // setUp() sets the same flags the constructor gave, not new ones, and adds the shape, the
    // modality and the drag.
    DialogFrame::setUp(this);
    m_form = std::make_unique<LiveForm>(ui->checkBoxRecord, ui->comboService, ui->textEditUrl, ui->textEditKey,
                                        ui->comboResolution, true);
    // An enableAutoRecord() call made before the form existed takes effect here.
    ui->checkBoxRecord->setEnabled(m_autoRecordAllowed);
    // The notice belongs with the dialog's owner, like the dialog; without an owner, with the dialog.
    m_notification = new NotificationDialog(parentWidget() ? parentWidget() : this);
    DialogFrame::centreOnScreen(m_notification);

    // Only the buttons and the text edits are wired here. The two combo boxes are wired by
    // connectBoxes() while the setting is shown.
    connect(ui->btnApply, &QToolButton::clicked, this, &LiveStreamSettingDialog::applySetting);
    connect(ui->btnClose, &QToolButton::clicked, this, &LiveStreamSettingDialog::closeSetting);
    connect(ui->textEditUrl, &QTextEdit::textChanged, this, &LiveStreamSettingDialog::editUrlChanged);
    connect(ui->textEditKey, &QTextEdit::textChanged, this, &LiveStreamSettingDialog::editKeyChanged);
}

bool LiveStreamSettingDialog::hasForm() const
{
    return ui != nullptr;
}

void LiveStreamSettingDialog::setVisible(bool visible)
{
    // show() and exec() both reach setVisible(true), so the form exists before the dialog first
    // appears.
    if (visible)
        ensureForm();
    QDialog::setVisible(visible);
}

LiveStreamSettingDialog::~LiveStreamSettingDialog()
{
    // The notification may belong to the owner rather than to this dialog, so it is deleted here
    // to end with the dialog. delete ui frees only the generated struct.
    disconnect(this);
    delete m_notification;
    delete ui;
}

void LiveStreamSettingDialog::updateString()
{
    // A form not built yet is built in the language then in force.
    if (!ui)
        return;
    ui->retranslateUi(this);
    // The form starts over as built; the owner loads the values again before it shows the dialog.
    ui->comboService->setCurrentIndex(0);
    ui->comboResolution->setCurrentIndex(0);
    ui->textEditUrl->clear();
    ui->textEditKey->clear();
    m_notification->updateString();
}

void LiveStreamSettingDialog::enableAutoRecord(bool enable)
{
    // Kept so that a form built later starts with the same state.
    m_autoRecordAllowed = enable;
    if (ui)
        ui->checkBoxRecord->setEnabled(enable);
}

void LiveStreamSettingDialog::loadSetting()
{
    ensureForm();
    m_values = LiveSettings::load(m_values);
    m_form->show(m_values);
    // Refreshes m_bestLevel from the frame size last given, so that a later getResolutionLevel()
    // falls back to a level that fits it.
    checkResolutionSupport();
}

void LiveStreamSettingDialog::checkResolutionSupport()
{
    m_bestLevel = LiveSettings::bestSupportedLevel(m_frameWidth, m_frameHeight);
}

void LiveStreamSettingDialog::setFrameSize(int width, int height)
{
    m_frameWidth = width;
    m_frameHeight = height;
}

bool LiveStreamSettingDialog::getAutoRecordStatus() const
{
    // The stored choice counts only while auto-record is allowed: a stored true after
    // enableAutoRecord(false) gives false.
    return m_autoRecordAllowed && m_values.autoRecord;
}

int LiveStreamSettingDialog::getServiceType() const
{
    return m_values.service;
}

QString LiveStreamSettingDialog::getStreamUrl() const
{
    return m_values.url;
}

QString LiveStreamSettingDialog::getStreamKey() const
{
    return m_values.key;
}

int LiveStreamSettingDialog::getResolutionLevel()
{
    // An unsupported stored level is replaced by m_bestLevel and stored, so the fallback lasts.
    // m_bestLevel is only as fresh as the last checkResolutionSupport().
    if (isSupported(m_values.resolution))
        return m_values.resolution;
    _LumideskLog::log(StateLevel, "Resolution not supported, change resolution level.");
    m_values.resolution = m_bestLevel;
    LiveSettings::storeResolution(m_values.resolution);
    return m_values.resolution;
}

void LiveStreamSettingDialog::showSetting()
{
    m_settingShown = true;
    // connectBoxes() builds the form if needed. Qt::UniqueConnection keeps a second showSetting()
    // from doubling the connections.
    connectBoxes();
    show();
}

void LiveStreamSettingDialog::closeSetting()
{
    m_settingShown = false;
    // With the boxes disconnected, resets made while hidden (updateString() setting index 0,
    // loadSetting() filling the form) raise no resolution notice and load no stored pair.
    disconnectBoxes();
    // Hides without a close event, whose reject() would come back here.
    QDialog::reject();
}

void LiveStreamSettingDialog::reject()
{
    // Escape and closing the window both reach reject(), so they hide the dialog the way the close
    // button does.
    closeSetting();
}

void LiveStreamSettingDialog::enableComboboxItem(QComboBox *box, int index, bool enable)
{
    if (!box)
        return;
    box->model()->setData(box->model()->index(index, 0), enable ? EnabledItemFlags : 0, ItemFlagsRole);
}

void LiveStreamSettingDialog::showResolutionNotification(int level)
{
    // Any level outside the table asks for the smallest one a stream can have.
    const int height = LiveSettings::levelHeight(level) ? LiveSettings::levelHeight(level)
                                                       : LiveSettings::levelHeight(LiveSettings::LevelCount - 1);
    // The notice belongs to the form, so the form is built before the first notice.
    ensureForm();
    // The desktop and camera notices differ in their text and in the argument given to
    // autoAdjustSize().
    if (m_type == Desktop) {
        m_notification->setMessage(tr("This computer is not set to proper screen resolution.<br/><br/>Please, "
                                      "adjust your display to at least %1p.")
                                       .arg(height));
        m_notification->show();
        m_notification->autoAdjustSize(2);
    } else {
        m_notification->setMessage(tr("This camera is not set to proper resolution.<br/><br/>Please, click on "
                                      "camera setting > video output mode > adjust the camera resolution to at "
                                      "least %1p.")
                                       .arg(height));
        m_notification->show();
        m_notification->autoAdjustSize(3);
    }
}

void LiveStreamSettingDialog::showNotice(const QString &message)
{
    ensureForm();
    m_notification->setTitle(LiveSettings::noticeTitle());
    m_notification->setMessage(message);
    m_notification->show();
    m_notification->autoAdjustSize(0);
}

void LiveStreamSettingDialog::applySetting()
{
    const LiveSettings::Values chosen = m_form->read();
    QString missing;
    // A missing URL or key is checked first, then the resolution; either stops the apply with
    // nothing stored.
    if (!LiveSettings::isComplete(chosen.url, chosen.key, &missing)) {
        showNotice(missing);
        return;
    }
    if (!isSupported(chosen.resolution)) {
        _LumideskLog::log(StateLevel, "Resolution not supported.");
        showResolutionNotification(chosen.resolution);
        return;
    }
    m_values = chosen;
    LiveSettings::store(m_values);

    // settingSuccess goes out while the dialog is still up; closeSetting() then hides it and drops
    // the box connections.
    emit settingSuccess();
    closeSetting();
}

void LiveStreamSettingDialog::editUrlChanged()
{
    m_form->limitUrl();
}

void LiveStreamSettingDialog::editKeyChanged()
{
    m_form->limitKey();
}

void LiveStreamSettingDialog::serviceIndexChanged(int index)
{
    m_form->showStoredPair(index);
}

void LiveStreamSettingDialog::resolutionIndexChanged(int level)
{
    // A supported level does nothing. An unsupported one is logged and noticed but stays in the
    // box until applySetting() refuses it.
    if (isSupported(level))
        return;
    _LumideskLog::log(StateLevel, "Resolution not supported.");
    showResolutionNotification(level);
}

void LiveStreamSettingDialog::connectBoxes()
{
    ensureForm();
    connect(ui->comboService, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            &LiveStreamSettingDialog::serviceIndexChanged, Qt::UniqueConnection);
    connect(ui->comboResolution, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            &LiveStreamSettingDialog::resolutionIndexChanged, Qt::UniqueConnection);
}

void LiveStreamSettingDialog::disconnectBoxes()
{
    if (!ui)
        return;
    // Together with the unique connects, these leave each box with at most one connection to its
    // slot. disconnect() of a connection never made only returns false.
    disconnect(ui->comboService, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
               &LiveStreamSettingDialog::serviceIndexChanged);
    disconnect(ui->comboResolution, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
               &LiveStreamSettingDialog::resolutionIndexChanged);
}

NotificationDialog *LiveStreamSettingDialog::notification()
{
    // Callers always get a built notification, even before the dialog has been shown.
    ensureForm();
    return m_notification;
}
