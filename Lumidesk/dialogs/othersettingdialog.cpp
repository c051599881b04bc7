/*
 * Builds the general settings dialog in stages. The constructor only scans the languages folder,
 * reads the stored language and arms the close-retry timer. ensureForm() runs once, on
 * setVisible(true) or from any form getter, and builds the tabs, the pairing page and the language
 * rows; a null ui marks it as not yet built. The update page has its own guard, so
 * getUpgradeDialog() and updateString() work with or without the form. Every close path goes
 * through closeSetting(), and closeOtherSetting() is emitted only once no update work runs, with
 * m_closeRetry polling until then.
 */
#include "dialogs/othersettingdialog.h"

#include "ui_othersettingdialog.h"

#include "common/settingspath.h"
#include "dialogs/dialogframe.h"
#include "dialogs/helplink.h"
#include "dialogs/ipinformationwidget.h"
#include "dialogs/livestreamsetting.h"
#include "dialogs/upgradedialog.h"
#include "languageitemframe.h"
#include "vantoqrcode.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QRadioButton>
#include <QSettings>
#include <QVBoxLayout>

namespace {

const QString LanguageKey = QStringLiteral("Language/CurrentLang");
const QString ImageFolder = QStringLiteral(":/otherSetting/resources/setting/");

enum Tab { LanguageTab = 0, UpdateTab = 1, LiveTab = 2 };

QString image(const char *name)
{
    return ImageFolder + QLatin1String(name);
}

} // namespace

OtherSettingDialog::OtherSettingDialog(QWidget *parent)
    : OtherSettingDialog(parent, QCoreApplication::applicationDirPath() + QStringLiteral("/Languages"),
                         std::make_unique<VantoQRCode>())
{
}

OtherSettingDialog::OtherSettingDialog(QWidget *parent, const QString &languagesFolder,
                                       std::unique_ptr<VantoQRCode> qrCode)
    : QDialog(parent, DialogFrame::Flags)
    , m_qrCode(std::move(qrCode))
    , m_languagesFolder(languagesFolder)
{
    // The scan comes first because updateCurrentLanguage() and, later, initLangUi() read the codes
    // and names it finds.
    m_languages.scan(m_languagesFolder);
    updateCurrentLanguage();

    // While a close waits for the update page, this timer polls every CloseRetryInterval (1000 ms
    // unless a test changes it); see slotCloseSetting().
    m_closeRetry.setInterval(CloseRetryInterval);
    connect(&m_closeRetry, &QTimer::timeout, this, &OtherSettingDialog::slotCloseSetting);
}

// The update page waits for its first use too; its requests to close the program reach the dialog's
// owner through the dialog, which is there from the start.
void OtherSettingDialog::ensureUpgradePage()
{
    if (m_upgradePage)
        return;
    m_upgradePage = new UpgradeDialog(this);
    m_upgradePage->Init();
    connect(m_upgradePage, &UpgradeDialog::closeSettings, this, &OtherSettingDialog::closeSetting);
    connect(m_upgradePage, &UpgradeDialog::closeSystem, this, &OtherSettingDialog::closeSystem);
}

UpgradeDialog *OtherSettingDialog::getUpgradeDialog()
{
    ensureUpgradePage();
    return m_upgradePage;
}

// The rest waits for the dialog's first use: the dialog made at start-up is often never shown, and its
// images, pages and pairing code would only delay the toolbar.
void OtherSettingDialog::ensureForm()
{
    if (ui)
        return;
    // ui is set before anything else here because the non-null pointer is the built-once flag that
    // hasForm() and updateString() read.
    ui = new Ui::OtherSettingDialog;
    ui->setupUi(this);
    DialogFrame::setUp(this);
    DialogFrame::centreOnScreen(this);
    connect(ui->settingTab, &QTabWidget::currentChanged, this, &OtherSettingDialog::onCurrentChanged);

    // The pairing page stays built and translated, but no tab leads to it.
    ui->settingTab->removeTab(0);
    // The pages are appended after the form's remaining tab in the order the Tab indices assume.
    // The update page is the same object getUpgradeDialog() may already have made.
    ui->settingTab->addTab(getUpgradeDialog(), QIcon(image("btn_upgrade_os_normal.png")), QString());

    m_livePage = new LiveStreamSetting(this);
    // A disable requested before the form existed, kept in m_liveEnabled, is applied to the new
    // page here.
    if (!m_liveEnabled)
        m_livePage->enableBtnClick(false);
    connect(m_livePage, &LiveStreamSetting::settingSuccess, this, &OtherSettingDialog::closeSetting);
    ui->settingTab->addTab(m_livePage, QIcon(image("btn_streaming_os_normal.png")), QString());

    connect(ui->closeBtn, &QToolButton::clicked, this, &OtherSettingDialog::closeSetting);
    connect(ui->questionBtn, &QToolButton::clicked, this, &OtherSettingDialog::openLink);
    ui->questionBtn->hide();

    fillPairingPage();

    ui->settingTab->InsertTabImage(LanguageTab, image("btn_language_os_normal.png"), image("btn_language_os_pressed.png"),
                                   image("btn_language_os_hover.png"));
    ui->settingTab->InsertTabImage(UpdateTab, image("btn_upgrade_os_normal.png"), image("btn_upgrade_os_pressed.png"),
                                   image("btn_upgrade_os_hover.png"));
    ui->settingTab->InsertTabImage(LiveTab, image("btn_streaming_os_normal.png"), image("btn_streaming_os_pressed.png"),
                                   image("btn_streaming_os_hover.png"));

    // The rows must exist before checkCurrentLanguage() ticks one, since it looks the buttons up
    // by row id.
    initLangUi();
    checkCurrentLanguage();

    ui->settingTab->setCurrentIndex(LanguageTab);
    setPairingHint();
}

void OtherSettingDialog::setVisible(bool visible)
{
    // Only showing builds the form, so hiding a dialog that was never shown leaves it unbuilt.
    if (visible)
        ensureForm();
    QDialog::setVisible(visible);
}

bool OtherSettingDialog::hasForm() const
{
    return ui != nullptr;
}

LiveStreamSetting *OtherSettingDialog::getLiveStreamSetting()
{
    ensureForm();
    return m_livePage;
}

QButtonGroup *OtherSettingDialog::languageButtons()
{
    ensureForm();
    return &m_languageButtons;
}

QList<IpInformationWidget *> OtherSettingDialog::networkCards()
{
    ensureForm();
    return m_networkCards;
}

OtherSettingDialog::~OtherSettingDialog()
{
    disconnect(this);
    // The group is a member and is destroyed with the others before the QDialog base deletes the
    // rows' radio buttons, so it is emptied first.
    const QList<QAbstractButton *> buttons = m_languageButtons.buttons();
    for (QAbstractButton *button : buttons)
        m_languageButtons.removeButton(button);
    // Only the form struct is deleted here; its widgets are children of the dialog and go with it.
    delete ui;
}

void OtherSettingDialog::resetSetting()
{
    // Only an update page that already exists is sent back to its start page; a reset builds
    // nothing.
    if (m_upgradePage)
        m_upgradePage->changeToStartPage();
}

void OtherSettingDialog::updateString()
{
    // A page or form not built yet is built in the language then in force.
    if (m_upgradePage)
        m_upgradePage->updateString();
    if (!ui)
        return;
    ui->retranslateUi(this);
    m_livePage->updateString();
    setPairingHint();
    for (IpInformationWidget *card : qAsConst(m_networkCards))
        card->updateString();
}

void OtherSettingDialog::loadLiveSetting()
{
    ensureForm();
    m_livePage->loadSetting();
}

void OtherSettingDialog::enableLiveSetting(bool enable)
{
    // The flag is kept so that a live page built later starts in the same state.
    m_liveEnabled = enable;
    if (m_livePage)
        m_livePage->enableBtnClick(enable);
}

void OtherSettingDialog::applyLangSetting(QString lang)
{
    // A temporary QSettings writes the code under Language/CurrentLang and saves it when it is
    // destroyed at the end of the statement.
    QSettings(_GUID_SETTING_INI, QSettings::IniFormat).setValue(LanguageKey, lang);
}

// Closing waits for the update page: a running download is stopped, and the dialog is announced as
// finished only once neither a download nor an install runs, so its owner never deletes it under the
// download's nested event loop or an install in progress.
void OtherSettingDialog::closeSetting()
{
    // Repeated requests from the close button, Escape, the close event or a page's signal are
    // ignored until showEvent() clears the flag.
    if (m_closing)
        return;
    m_closing = true;
    // The dialog is hidden at once, even when the announcement below must wait for the update
    // page.
    hide();
    if (m_upgradePage)
        m_upgradePage->cancelUpgrade();
    // isUpgrading() is asked after cancelUpgrade(); while it is still true, the timer retries
    // instead of emitting.
    if (m_upgradePage && m_upgradePage->isUpgrading()) {
        m_closeRetry.start();
        return;
    }
    emit closeOtherSetting();
}

void OtherSettingDialog::onCurrentChanged(int index)
{
    // Switching to the live tab sends a built update page back to its start page; other tabs leave
    // it as it is.
    if (index == LiveTab && m_upgradePage)
        m_upgradePage->changeToStartPage();
}

void OtherSettingDialog::langSelected(int id)
{
    // Button ids are the row indices given in initLangUi() and are used here as indices into
    // codes. An id outside them changes nothing, and the choice is stored before langChanged() is
    // emitted.
    const QStringList codes = m_languages.codes();
    if (id < 0 || id >= codes.size())
        return;
    m_currentLanguage = codes.at(id);
    applyLangSetting(m_currentLanguage);
    emit langChanged(m_currentLanguage);
}

void OtherSettingDialog::openLink()
{
    HelpLink::open();
}

void OtherSettingDialog::slotCloseSetting()
{
    // Each tick leaves the timer running while update work goes on. The first tick with none stops
    // it and emits closeOtherSetting() once.
    if (m_upgradePage && m_upgradePage->isUpgrading())
        return;
    m_closeRetry.stop();
    emit closeOtherSetting();
}

void OtherSettingDialog::reject()
{
    closeSetting();
}

void OtherSettingDialog::closeEvent(QCloseEvent *event)
{
    closeSetting();
    event->accept();
}

void OtherSettingDialog::showEvent(QShowEvent *event)
{
    // A dialog shown again after its close was announced can be closed again.
    if (!m_closeRetry.isActive())
        m_closing = false;
    QDialog::showEvent(event);
}

void OtherSettingDialog::fillPairingPage()
{
    QList<NetInfo> interfaces;
    if (m_qrCode)
        m_qrCode->getNetInfo(interfaces);
    // A 1x1 image is the placeholder. The label gets a pixmap only when genNewQRCode() returns
    // non-zero, scaled to the label's size without keeping the aspect ratio.
    QImage code(1, 1, QImage::Format_RGB32);
    if (m_qrCode && m_qrCode->genNewQRCode(interfaces, code) != 0)
        ui->lbQrcode->setPixmap(QPixmap::fromImage(
            code.scaled(ui->lbQrcode->size(), Qt::IgnoreAspectRatio, Qt::FastTransformation)));

    // There is one card per interface found, each with stretch 1, kept in m_networkCards so
    // updateString() can retranslate them. Without a pairing source the list stays empty.
    for (const NetInfo &info : qAsConst(interfaces)) {
        auto *card = new IpInformationWidget(info.ip, info.name);
        ui->verticalLayout_3->addWidget(card, 1);
        m_networkCards.append(card);
    }
    ui->verticalLayout_3->setAlignment(Qt::AlignTop);
}

void OtherSettingDialog::setPairingHint()
{
    // QString::arg() fills the lowest-numbered marker, so the translated sentence replaces %2 even
    // though there is no %1.
    ui->lbText->setText(QStringLiteral("<p style=\"line-height:130%\">%2</p>")
                            .arg(tr("Please make sure your computer and mobile are on the same Wi-fi network.")));
}

void OtherSettingDialog::initLangUi()
{
    ui->scrollAreaLang->setFrameShape(QFrame::NoFrame);
    ui->scrollAreaLang->move(0, 30);
    auto *layout = new QVBoxLayout;
    layout->setAlignment(Qt::AlignTop);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    const QStringList names = m_languages.names();
    // Row i's radio button gets id i in m_languageButtons, which langSelected() maps back to the
    // i-th code.
    for (int i = 0; i < names.size(); ++i) {
        auto *row = new LanguageItemFrame(names.at(i));
        layout->addWidget(row, 0);
        m_languageButtons.addButton(row->getRadioButton(), i);
    }
    ui->scrollAreaWidgetContents->setLayout(layout);
    connect(&m_languageButtons, &QButtonGroup::idClicked, this,
            &OtherSettingDialog::langSelected);
}

void OtherSettingDialog::updateCurrentLanguage()
{
    const QStringList codes = m_languages.codes();
    // The first scanned code is the fallback. The stored value, or DefaultCode when none is
    // stored, replaces it only if the folder has that code.
    m_currentLanguage = codes.first();
    const QString stored = QSettings(_GUID_SETTING_INI, QSettings::IniFormat)
                               .value(LanguageKey, QString::fromLatin1(LanguageList::DefaultCode))
                               .toString();
    if (codes.contains(stored))
        m_currentLanguage = stored;
    emit langChanged(m_currentLanguage);
}

void OtherSettingDialog::checkCurrentLanguage()
{
    const int row = m_languages.codes().indexOf(m_currentLanguage);
    // A current code missing from the list gives index -1, and the first row is ticked instead.
    m_languageButtons.button(row >= 0 ? row : 0)->setChecked(true);
}
