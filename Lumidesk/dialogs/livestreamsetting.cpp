/*
 * A live-stream settings page that may sit inside another window. The constructor puts a LiveForm
 * over the generated widgets and wires the apply button, the text edits and the service box.
 * loadSetting() fills the form from the stored settings. applySetting() checks the URL and key and
 * stores the values, and shows anything missing in the notification dialog this page owns.
 */
#include "dialogs/livestreamsetting.h"

#include "ui_livestreamsetting.h"

#include "dialogs/dialogframe.h"
#include "dialogs/liveform.h"
#include "notificationdialog.h"

#include <QKeyEvent>

LiveStreamSetting::LiveStreamSetting(QWidget *parent)
    : QDialog(parent)
    , ui(new Ui::LiveStreamSetting)
{
    ui->setupUi(this);
    m_form = std::make_unique<LiveForm>(ui->checkBoxRecord, ui->comboService, ui->textEditUrl, ui->textEditKey,
                                        ui->comboResolution, false);

    connect(ui->btnApply, &QToolButton::clicked, this, &LiveStreamSetting::applySetting);
    connect(ui->textEditUrl, &QTextEdit::textChanged, this, &LiveStreamSetting::editUrlChanged);
    connect(ui->textEditKey, &QTextEdit::textChanged, this, &LiveStreamSetting::editKeyChanged);
    connect(ui->comboService, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            &LiveStreamSetting::serviceIndexChanged);

    // The notification is centred once, by the size it has when it is made.
    m_notification = new NotificationDialog(this);
    DialogFrame::centreOnScreen(m_notification);
}

LiveStreamSetting::~LiveStreamSetting()
{
    // ui only holds pointers to widgets that belong to the dialog, so deleting it frees the
    // generated struct, not the widgets.
    disconnect(this);
    delete ui;
}

void LiveStreamSetting::updateString()
{
    ui->retranslateUi(this);
    m_notification->updateString();
    loadSetting();
}

void LiveStreamSetting::loadSetting()
{
    m_values = LiveSettings::load(m_values);
    m_form->show(m_values);
}

void LiveStreamSetting::enableBtnClick(bool enable)
{
    for (QWidget *control : std::initializer_list<QWidget *>{ui->checkBoxRecord, ui->comboService, ui->textEditUrl,
                                                             ui->textEditKey, ui->comboResolution, ui->btnApply})
        control->setEnabled(enable);
}

void LiveStreamSetting::keyPressEvent(QKeyEvent *event)
{
    // Inside another window, Escape is ignored so that it passes to the parent rather than closing
    // this page. As a window of its own, the page rejects on Escape as any QDialog does.
    if (event->key() == Qt::Key_Escape && !isWindow()) {
        event->ignore();
        return;
    }
    QDialog::keyPressEvent(event);
}

void LiveStreamSetting::applySetting()
{
    // The level is stored as chosen: the live-stream dialog lowers it when a stream starts.
    const LiveSettings::Values chosen = m_form->read();
    QString missing;
    // missing receives the text to show. An incomplete URL or key shows the notice and stores and
    // emits nothing.
    if (!LiveSettings::isComplete(chosen.url, chosen.key, &missing)) {
        m_notification->setTitle(LiveSettings::noticeTitle());
        m_notification->setMessage(missing);
        m_notification->show();
        m_notification->autoAdjustSize(0);
        return;
    }
    // Only complete values replace the held ones, and they are stored before settingSuccess is
    // emitted.
    m_values = chosen;
    LiveSettings::store(m_values);
    emit settingSuccess();
}

NotificationDialog *LiveStreamSetting::notification() const
{
    return m_notification;
}

void LiveStreamSetting::editUrlChanged()
{
    m_form->limitUrl();
}

void LiveStreamSetting::editKeyChanged()
{
    m_form->limitKey();
}

void LiveStreamSetting::serviceIndexChanged(int index)
{
    m_form->showStoredPair(index);
}
