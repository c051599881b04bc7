/*
 * The floating panel through which another program's user records the desktop and streams it live.
 * A LocalClient carries both directions: the panel's buttons send start, pause and stop to the
 * main program, and the client's signals call the same slots, so either side can drive it. The
 * record and live pages show alone or side by side. A start by hand first runs a countdown that
 * stretches the window over its screen and restores it before the start. Two repeating timers add
 * to m_recordTime and m_liveTime, and every change to what is visible is followed by
 * updateSeeThroughShape.
 */
#include "deskpadwidget.h"

#include "localclient.h"
#include "paneldialoglook.h"
#include "ui_deskpadwidget.h"

#include "livewarningdialog.h"
#include "notificationdialog.h"
#include "warningdialog.h"

#include "desktop/installlayout.h"
#include "desktop/seethroughshape.h"
#include "desktop/windowsystem.h"

#include <QCoreApplication>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QScreen>
#include <QTimer>
#include <QTranslator>

namespace {

// The strip behind the controls when one page shows, and below it the one for both pages side by
// side; setPageBackground picks between them.
const char OnePageBackground[] = ":/resources/bg_td_win_one.png";
const char TwoPageBackground[] = ":/resources/bg_td_win.png";
// The title is fitted into this width; a longer one is elided and shown whole in its tool tip.
const int TitleWidth = 111;

// Falls back to the primary screen while the widget has no screen of its own, as before it is
// first shown.
QScreen *screenOf(const QWidget *widget)
{
    QScreen *screen = widget->screen();
    return screen ? screen : QGuiApplication::primaryScreen();
}

} // namespace

DeskpadWidget::DeskpadWidget(QDockWidget *parent)
    : QDockWidget(parent)
    , ui(new Ui_DeskpadWidget)
{
    ui->setupUi(this);
    // The panel draws its own title row; an empty title bar keeps the dock widget from painting its
    // frame, title and float and close buttons over it when it floats as a window of its own.
    setTitleBarWidget(new QWidget(this));
    // A utility window to a window manager (a palette the user keeps up while doing other things), not a
    // dialog: it has no owner on the screen (the main program's bar that opens it is another program's),
    // and mutter lists a dialog without one in the taskbar whatever the dialog asks.
    setWindowFlags(Qt::Tool | Qt::FramelessWindowHint);
    setAttribute(Qt::WA_TranslucentBackground);

    // The folder of translation catalogues; updateString adds "/<code>/Deskpad_<code>" to it for
    // each language.
    m_languagePath = platform::InstallLayout::languagesAbove(QCoreApplication::applicationDirPath());

    // The dialogs are children of the panel; the two given the panel's look get it again after
    // each language reload in updateString.
    m_warningDialog = new WarningDialog(this);
    m_liveWarningDialog = new LiveWarningDialog(this);
    m_notificationDialog = new NotificationDialog(this);
    PanelDialogLook::apply(m_warningDialog);
    PanelDialogLook::apply(m_notificationDialog);

    // The client has no QObject parent: the destructor deletes it itself.
    m_client = new LocalClient;
    m_client->requestNewConnection();
    connectClient();

    // Both pages start hidden and stay so until the main program asks for one; so do the expand,
    // warning, pause and stop-streaming buttons.
    QWidget *const hiddenAtStart[] = {ui->widgetRecord,   ui->widgetLive,      ui->widgetRecLive,
                                      ui->btnNonMini,     ui->btnWarning,      ui->btnLiveWarning,
                                      ui->btnPauseSmall,  ui->btnPauseBig,     ui->btnStopLiveSmall,
                                      ui->btnStopLiveBig};
    for (QWidget *widget : hiddenAtStart)
        widget->hide();
    ui->canvasReport->setLevel(0);
    setPageBackground(false);

    connectControls();

    // Both running-time timers repeat at m_timing.tickMs; setTiming changes their interval later.
    m_recordTimer = new QTimer(this);
    m_recordTimer->setObjectName(QStringLiteral("recordTimer"));
    m_recordTimer->setInterval(m_timing.tickMs);
    connect(m_recordTimer, &QTimer::timeout, this, &DeskpadWidget::countRecordTime);
    m_liveTimer = new QTimer(this);
    m_liveTimer->setObjectName(QStringLiteral("liveTimer"));
    m_liveTimer->setInterval(m_timing.tickMs);
    connect(m_liveTimer, &QTimer::timeout, this, &DeskpadWidget::countLiveTime);

    setUpAudioList();

    ui->lebalCountdown->hide();
    // The countdown timers are single-shot: countdownStep starts them again for each number.
    m_recordCountdownTimer = new QTimer(this);
    m_recordCountdownTimer->setObjectName(QStringLiteral("recordCountdownTimer"));
    m_recordCountdownTimer->setSingleShot(true);
    connect(m_recordCountdownTimer, &QTimer::timeout, this, &DeskpadWidget::recordCountdown);
    m_liveCountdownTimer = new QTimer(this);
    m_liveCountdownTimer->setObjectName(QStringLiteral("liveCountdownTimer"));
    m_liveCountdownTimer->setSingleShot(true);
    connect(m_liveCountdownTimer, &QTimer::timeout, this, &DeskpadWidget::liveCountdown);

    setToolTips();
    checkStringLength();
    // Runs last, once the countdown label is hidden, so the first mask holds only the title row
    // and the bottom frame.
    updateSeeThroughShape();
}

// The client goes first. The translator installed by updateString is taken out of the application
// before its unique_ptr frees it.
DeskpadWidget::~DeskpadWidget()
{
    delete m_client;
    m_client = nullptr;
    if (m_translator)
        QCoreApplication::removeTranslator(m_translator.get());
    delete ui;
}

// recordStart and liveStart reach startRecord and startLive directly, so a start asked for by the
// main program skips the countdown that the panel's own buttons run.
void DeskpadWidget::connectClient()
{
    LocalClient *c = m_client;
    connect(c, &LocalClient::serverShutdown, this, &DeskpadWidget::serverShutdown);
    connect(c, &LocalClient::lumideskHided, this, &DeskpadWidget::lumideskHided);
    // The relay comes first, so the plug-in controller hears of a new language before the panel reloads.
    connect(c, &LocalClient::langChanged, this, &DeskpadWidget::langChanged);
    connect(c, &LocalClient::langChanged, this, &DeskpadWidget::updateString);
    connect(c, &LocalClient::recordWidgetShow, this, &DeskpadWidget::showRecordWidget);
    connect(c, &LocalClient::liveWidgetShow, this, &DeskpadWidget::showLiveWidget);
    // LocalClient has two audioListUpdate signals, one list and two; qOverload pairs each with the
    // matching updateAudioList.
    connect(c, qOverload<QList<QString>>(&LocalClient::audioListUpdate), this,
            qOverload<const QList<QString> &>(&DeskpadWidget::updateAudioList));
    connect(c, qOverload<QList<QString>, QList<QString>>(&LocalClient::audioListUpdate), this,
            qOverload<const QList<QString> &, const QList<QString> &>(&DeskpadWidget::updateAudioList));
    connect(c, &LocalClient::audioSourceUpdate, this, &DeskpadWidget::updateAudioSource);
    connect(c, &LocalClient::volumeUpdate, this, &DeskpadWidget::updateVolume);
    connect(c, &LocalClient::levelReportUpdate, this, &DeskpadWidget::updateLevelReport);
    connect(c, &LocalClient::warningBtnShow, this, &DeskpadWidget::showWarningBtn);
    connect(c, &LocalClient::warningBtnHided, this, &DeskpadWidget::hideWarningBtn);
    connect(c, &LocalClient::autoRecordSet, this, &DeskpadWidget::updateAutoRecord);
    connect(c, &LocalClient::liveWarningBtnShow, this, &DeskpadWidget::showLiveWarningBtn);
    connect(c, &LocalClient::liveWarningBtnHided, this, &DeskpadWidget::hideLiveWarningBtn);
    connect(c, &LocalClient::liveStatusUpdate, this, &DeskpadWidget::updateLiveStatus);
    connect(c, &LocalClient::recordTimeGet, this, &DeskpadWidget::getRecordTime);
    connect(c, &LocalClient::liveTimeGet, this, &DeskpadWidget::getLiveTime);
    connect(c, &LocalClient::recordStart, this, &DeskpadWidget::startRecord);
    connect(c, &LocalClient::recordPause, this, &DeskpadWidget::pauseRecord);
    connect(c, &LocalClient::recordStop, this, &DeskpadWidget::stopRecord);
    connect(c, &LocalClient::liveStart, this, &DeskpadWidget::startLive);
    connect(c, &LocalClient::liveStop, this, &DeskpadWidget::stopLive);
}

// The start buttons go through a countdown, while pause and stop act at once. The volume is sent
// only when the slider is released, not at each step of a drag.
void DeskpadWidget::connectControls()
{
    connect(ui->btnWarning, &QToolButton::clicked, this, &DeskpadWidget::showWarning);
    connect(ui->btnLiveWarning, &QToolButton::clicked, this, &DeskpadWidget::showLiveWarning);
    connect(ui->btnMini, &QToolButton::clicked, this, &DeskpadWidget::minimizeWidget);
    connect(ui->btnNonMini, &QToolButton::clicked, this, &DeskpadWidget::nonMinimizeWidget);
    connect(ui->btnClose, &QToolButton::clicked, this, &DeskpadWidget::closeWidget);
    for (QToolButton *button : {ui->btnRecordSmall, ui->btnRecordBig})
        connect(button, &QToolButton::clicked, this, &DeskpadWidget::startRecordCountdown);
    for (QToolButton *button : {ui->btnPauseSmall, ui->btnPauseBig})
        connect(button, &QToolButton::clicked, this, &DeskpadWidget::pauseRecord);
    for (QToolButton *button : {ui->btnStopSmall, ui->btnStopBig})
        connect(button, &QToolButton::clicked, this, &DeskpadWidget::stopRecord);
    for (QToolButton *button : {ui->btnStartLiveSmall, ui->btnStartLiveBig})
        connect(button, &QToolButton::clicked, this, &DeskpadWidget::startLiveCountdown);
    for (QToolButton *button : {ui->btnStopLiveSmall, ui->btnStopLiveBig})
        connect(button, &QToolButton::clicked, this, &DeskpadWidget::stopLive);
    connect(ui->btnIncVolume, &QToolButton::clicked, this, &DeskpadWidget::increaseVolume);
    connect(ui->btnDecVolume, &QToolButton::clicked, this, &DeskpadWidget::decreaseVolume);
    connect(ui->sliderVolume, &QSlider::sliderReleased, this, &DeskpadWidget::changeVolume);
}

// Only the tick timers need a new interval here: the countdown steps read m_timing each time they
// start a timer.
void DeskpadWidget::setTiming(const Timing &timing)
{
    m_timing = timing;
    m_recordTimer->setInterval(m_timing.tickMs);
    m_liveTimer->setInterval(m_timing.tickMs);
}

bool DeskpadWidget::checkServerAlive() const
{
    return m_client->checkAlive();
}

void DeskpadWidget::showLumidesk(int x, int y)
{
    m_client->showLumidesk(x, y);
}

// True while paused too: a pause keeps m_recordTime, and only stopRecord sets it back to 0.
bool DeskpadWidget::checkOnRecord() const
{
    return m_recordTime > 0;
}

// Streaming has no pause, so a running timer is the whole state.
bool DeskpadWidget::checkOnLive() const
{
    return m_liveTimer->isActive();
}

// Disables or enables all six record, pause and stop buttons together.
void DeskpadWidget::SetAutoRecordUi(bool disabled)
{
    for (QToolButton *button : {ui->btnRecordSmall, ui->btnRecordBig, ui->btnPauseSmall, ui->btnPauseBig,
                                ui->btnStopSmall, ui->btnStopBig})
        button->setDisabled(disabled);
}

// Pages ----------------------------------------------------------------------------------------------

void DeskpadWidget::setPageBackground(bool bothPages)
{
    // The rounded lower corners match the panel's frame; the image is all that changes between the
    // two looks.
    ui->frameBottom->setStyleSheet(
        QStringLiteral("#frameBottom{background-image: url(%1);"
                       "border-bottom-left-radius: 7px;border-bottom-right-radius: 7px;}")
            .arg(QLatin1String(bothPages ? TwoPageBackground : OnePageBackground)));
}

void DeskpadWidget::placeAtTopLeft()
{
    // Uses the available area of the primary screen, which leaves out the space the desktop
    // reserves for its own bars.
    move(QGuiApplication::primaryScreen()->availableGeometry().topLeft());
}

// With live already shown, the panel switches to the side-by-side page. Under automatic recording,
// before any recording and before the stream, the record buttons are disabled. Example:
// auto-record on, m_recordTime 0, live timer idle gives true; a stream already running gives
// false.
void DeskpadWidget::showRecordWidget()
{
    m_recordWidgetShown = true;
    if (!m_liveWidgetShown) {
        SetAutoRecordUi(false);
        showPageAlone(ui->widgetRecord);
        return;
    }
    showBothPages(ui->widgetLive);
    // Under automatic recording the recording starts with the stream, not by hand.
    SetAutoRecordUi(m_isAutoRecord && m_recordTime < 1 && !m_liveTimer->isActive());
}

// Unlike showRecordWidget, this only ever disables the record buttons, and leaves them as they
// were otherwise.
void DeskpadWidget::showLiveWidget()
{
    m_liveWidgetShown = true;
    if (!m_recordWidgetShown) {
        showPageAlone(ui->widgetLive);
        return;
    }
    showBothPages(ui->widgetRecord);
    if (m_isAutoRecord && m_recordTime < 1 && !m_liveTimer->isActive())
        SetAutoRecordUi(true);
}

// The panel goes back to the top-left corner of the primary screen each time a page opens alone.
// winId() creates the native window, so windowHandle() is not null for the call below.
void DeskpadWidget::showPageAlone(QWidget *page)
{
    setPageBackground(false);
    page->show();
    ui->widgetMain->move(0, 0);
    placeAtTopLeft();
    // The main program passed the user's click on its record or live button on: the panel answers it.
    winId();
    platform::WindowSystem::answerUserActionWith(windowHandle());
    show();
}

// Needs no show(): the first page has already made the panel visible.
void DeskpadWidget::showBothPages(QWidget *otherPage)
{
    setPageBackground(true);
    otherPage->hide();
    ui->widgetRecLive->show();
}

void DeskpadWidget::hideRecordWidget()
{
    takePageAway(m_recordWidgetShown, m_liveWidgetShown, ui->widgetRecord, ui->widgetLive,
                 &LocalClient::hideRecordWidget);
}

void DeskpadWidget::hideLiveWidget()
{
    takePageAway(m_liveWidgetShown, m_recordWidgetShown, ui->widgetLive, ui->widgetRecord,
                 &LocalClient::hideLiveWidget);
}

// shown is the flag of the page being taken away; otherShown is read before anything changes. Side
// by side, the combined page is hidden; alone, the page itself. The main program is told only if
// the page was shown. The rest runs in any case: with no other page the panel hides and the
// microphone button works again; otherwise the other page shows alone on the single-page
// background.
void DeskpadWidget::takePageAway(bool &shown, bool otherShown, QWidget *page, QWidget *otherPage,
                                 void (LocalClient::*tellMainProgram)())
{
    if (shown) {
        shown = false;
        (otherShown ? ui->widgetRecLive : page)->hide();
        (m_client->*tellMainProgram)();
    }
    if (!otherShown) {
        hide();
        ui->btnAudio->setEnabled(true);
        return;
    }
    setPageBackground(false);
    otherPage->show();
}

// Countdown ------------------------------------------------------------------------------------------

bool DeskpadWidget::isCountingDown() const
{
    return m_recordCountdownTimer->isActive() || m_liveCountdownTimer->isActive();
}

bool DeskpadWidget::isBusy() const
{
    // Busy covers a countdown, a recording that is running or paused, and a running stream.
    return isCountingDown() || m_recordTime >= 1 || m_liveTimer->isActive();
}

// The window moves to its screen's corner and grows to the screen, while widgetMain moves by the
// same offset, so the controls stay where they were. Example: a panel at (2020,50) on a screen at
// (1920,0) gives widgetMain (100,50) and window (1920,0).
void DeskpadWidget::beginCountdown(QTimer *timer)
{
    m_countdownNumber = 3;
    m_savedPos = pos();
    // The panel covers its screen while the number counts down; its controls stay where they were.
    const QRect screen = screenOf(this)->geometry();
    ui->widgetMain->move(m_savedPos - screen.topLeft());
    move(screen.topLeft());
    resize(screen.size());
    ui->lebalCountdown->resize(screen.size());
    ui->lebalCountdown->setText(QString::number(m_countdownNumber));
    ui->lebalCountdown->show();
    updateSeeThroughShape();
    timer->start(m_timing.countdownStepMs);
}

// Traced from 3: the first timeout shows 2, the next shows 1, the third clears the label for
// countdownLastStepMs, and the fourth, with n 0, restores the window and starts. m_countdownNumber
// ends at -1, which frees dragging again. A single-shot timer is no longer active when it fires,
// so the isActive guard in startRecord or startLive lets this start through. A cancelled countdown
// left -1, so a late timeout returns at once.
void DeskpadWidget::countdownStep(QTimer *timer, void (DeskpadWidget::*start)())
{
    const int n = m_countdownNumber;
    if (n < 0)
        return;
    m_countdownNumber = n - 1;
    if (n > 1) {
        ui->lebalCountdown->setText(QString::number(n - 1));
        updateSeeThroughShape();
        timer->start(m_timing.countdownStepMs);
    } else if (n == 1) {
        // The screen is clear for a moment, so the number is not in the recording.
        ui->lebalCountdown->hide();
        updateSeeThroughShape();
        timer->start(m_timing.countdownLastStepMs);
    } else {
        restoreFromCountdown();
        (this->*start)();
    }
}

// The label shrinks to nothing so it does not hold the window at screen size; the window returns
// to its saved place and to the size of the controls.
void DeskpadWidget::restoreFromCountdown()
{
    ui->lebalCountdown->resize(0, 0);
    move(m_savedPos);
    resize(ui->widgetMain->size());
    ui->widgetMain->move(0, 0);
    updateSeeThroughShape();
}

void DeskpadWidget::updateSeeThroughShape()
{
    // Without a compositor the panel's clear pixels come out black: below the title row when it is
    // collapsed, and, while a countdown covers the screen, the whole desktop. The panel is then cut
    // down to its controls and the number, and the desktop shows around them.
    const QPoint controls = ui->widgetMain->pos();
    // The title row is always part of the shape; the bottom frame only when not collapsed, and the
    // number only while shown.
    QRegion visible(ui->widgetTitle->geometry().translated(controls));
    if (!ui->frameBottom->isHidden())
        visible += ui->frameBottom->geometry().translated(controls);
    if (!ui->lebalCountdown->isHidden())
        visible += countdownNumberArea();
    const QRegion shape = platform::SeeThroughShape::mask(visible);
    // The mask is set only when it changes.
    if (mask() != shape)
        setMask(shape);
}

// The style sheet's font applies only after polishing. The area is translated from the label's own
// coordinates into its parent's. Example: a font 40 px high gives a margin of 20 px on each side
// of the text's bounds.
QRect DeskpadWidget::countdownNumberArea() const
{
    const QLabel *number = ui->lebalCountdown;
    number->ensurePolished();
    const QFontMetrics metrics(number->font());
    // The number on a dark plate of its own, half a line wider than the figure all round.
    const int margin = metrics.height() / 2;
    const QRect text = metrics.boundingRect(number->rect(), int(number->alignment()), number->text());
    return text.adjusted(-margin, -margin, margin, margin).translated(number->pos());
}

// Does nothing unless that countdown is running, so an ordinary stop leaves the window's place and
// size alone. -1 marks the countdown as cancelled for countdownStep and mousePressEvent.
void DeskpadWidget::cancelCountdown(QTimer *timer)
{
    if (!timer->isActive())
        return;
    timer->stop();
    m_countdownNumber = -1;
    ui->lebalCountdown->hide();
    restoreFromCountdown();
}

void DeskpadWidget::recordCountdown()
{
    countdownStep(m_recordCountdownTimer, &DeskpadWidget::startRecord);
}

void DeskpadWidget::liveCountdown()
{
    countdownStep(m_liveCountdownTimer, &DeskpadWidget::startLive);
}

// Recording ------------------------------------------------------------------------------------------

void DeskpadWidget::startRecordCountdown()
{
    // A non-zero time with the timer active is a running recording, which the guard in startRecord
    // then ignores; with the timer stopped it is a paused one.
    if (m_recordTime != 0) {
        // A paused recording resumes at once.
        startRecord();
        return;
    }
    // One countdown at a time: both share the number on screen and the saved position.
    if (isCountingDown() || m_recordTimer->isActive())
        return;
    beginCountdown(m_recordCountdownTimer);
}

void DeskpadWidget::startRecord()
{
    // The main program's start is ignored during this panel's own countdown, whose end calls this
    // again once its timer has fired.
    if (m_recordCountdownTimer->isActive() || m_recordTimer->isActive())
        return;
    ui->btnAudio->setEnabled(false);
    ui->cbAudio->hidePopup();
    ui->btnRecordSmall->hide();
    ui->btnRecordBig->hide();
    for (QToolButton *button : {ui->btnPauseSmall, ui->btnPauseBig, ui->btnStopSmall, ui->btnStopBig})
        button->show();
    m_recordTimer->start(m_timing.tickMs);
    m_client->startRecord();
    // A started recording exists from its first moment, so a stop right away still reaches the main
    // program.
    m_recordTime += TickMs;
}

// The record icons stay lit while paused, as showRunningTime no longer blinks them.
void DeskpadWidget::pauseRecord()
{
    // Only a running recording pauses; the main program's pause while nothing records (after a wake,
    // say) sends nothing back.
    if (!m_recordTimer->isActive())
        return;
    ui->btnPauseSmall->hide();
    ui->btnPauseBig->hide();
    ui->btnRecordSmall->show();
    ui->btnRecordBig->show();
    m_recordTimer->stop();
    ui->labelRecSmall->show();
    ui->labelRecBig->show();
    m_client->pauseRecord();
}

void DeskpadWidget::stopRecord()
{
    // A stop during the countdown cancels the start that would follow it.
    cancelCountdown(m_recordCountdownTimer);
    // The microphone choice unlocks only when no stream holds it either.
    if (!m_liveTimer->isActive())
        ui->btnAudio->setEnabled(true);
    // Only a recording that was started is reported, in whole seconds, truncated: 2500 ms sends 2.
    if (m_recordTime > 0)
        m_client->stopRecord(int(m_recordTime / 1000));
    for (QToolButton *button : {ui->btnRecordSmall, ui->btnRecordBig, ui->btnStopSmall, ui->btnStopBig})
        button->show();
    ui->btnPauseSmall->hide();
    ui->btnPauseBig->hide();
    m_recordTimer->stop();
    ui->labelRecSmall->show();
    ui->labelRecBig->show();
    // The time goes back to 0 before the page is taken away, so checkOnRecord and isBusy see the
    // stop.
    m_recordTime = 0;
    ui->labelRecTimeSmall->setText(msecToString(0));
    ui->labelRecTimeBig->setText(msecToString(0));
    ui->btnWarning->hide();
    hideRecordWidget();
}

void DeskpadWidget::countRecordTime()
{
    m_recordTime += TickMs;
    // The recording stops before the notice and the method returns, so the labels are not written
    // over after stopRecord reset them to zero.
    if (m_recordTime >= RecordLimitMs) {
        stopRecord();
        showNotificationDialog(tr("Deskpad"),
                               tr("The recording is stopped because the video has reached the maximum time "
                                  "(6 hours)."),
                               0);
        return;
    }
    // The icons are lit only when the time is a whole multiple of 1000 ms.
    showRunningTime(m_recordTime, {ui->labelRecTimeSmall, ui->labelRecTimeBig}, {ui->labelRecSmall, ui->labelRecBig});
}

void DeskpadWidget::showRunningTime(qint64 ms, std::initializer_list<QLabel *> times,
                                    std::initializer_list<QLabel *> icons)
{
    const QString text = msecToString(ms);
    for (QLabel *time : times)
        time->setText(text);
    // The icons blink: shown on whole seconds, hidden on the half seconds between.
    for (QLabel *icon : icons)
        icon->setVisible(ms % 1000 == 0);
}

void DeskpadWidget::getRecordTime()
{
    m_client->updateRecordTime(int(m_recordTime / 1000));
}

QString DeskpadWidget::msecToString(qint64 ms)
{
    // Example: 3725000 ms gives hours 1, minutes 62 - 60 = 2 and seconds 3725 - 62 × 60 = 5, so
    // "01:02:05". The width 2 is a minimum, so 100 hours or more shows three digits.
    const qint64 hours = ms / 3600000;
    const qint64 minutes = ms / 60000 - hours * 60;
    const qint64 seconds = ms / 1000 - (ms / 60000) * 60;
    return QStringLiteral("%1:%2:%3")
        .arg(hours, 2, 10, QLatin1Char('0'))
        .arg(minutes, 2, 10, QLatin1Char('0'))
        .arg(seconds, 2, 10, QLatin1Char('0'));
}

// Live -----------------------------------------------------------------------------------------------

void DeskpadWidget::startLiveCountdown()
{
    // A stream has no paused state to resume, unlike startRecordCountdown.
    if (isCountingDown() || m_liveTimer->isActive())
        return;
    beginCountdown(m_liveCountdownTimer);
}

void DeskpadWidget::startLive()
{
    if (m_liveCountdownTimer->isActive() || m_liveTimer->isActive())
        return;
    ui->btnAudio->setEnabled(false);
    ui->cbAudio->hidePopup();
    ui->btnStartLiveSmall->hide();
    ui->btnStartLiveBig->hide();
    ui->btnStopLiveSmall->show();
    ui->btnStopLiveBig->show();
    m_liveTimer->start(m_timing.tickMs);
    m_client->startLive();
    // Under automatic recording, a shown record page and no recording yet, the recording starts
    // with the stream and its buttons are enabled again. startRecord checks only the record
    // timers, so the stream's timer started above does not stop it.
    if (m_isAutoRecord && m_recordWidgetShown && m_recordTime < 1) {
        SetAutoRecordUi(false);
        startRecord();
    }
    m_liveTime += TickMs;
}

void DeskpadWidget::stopLive()
{
    cancelCountdown(m_liveCountdownTimer);
    // The microphone unlocks only if no recording is running or paused.
    if (m_recordTime < 1)
        ui->btnAudio->setEnabled(true);
    // Unlike a recording, a stream is reported only while its timer runs, so after a cancelled
    // countdown nothing is sent.
    if (m_liveTimer->isActive())
        m_client->stopLive(int(m_liveTime / 1000));
    ui->btnStartLiveSmall->show();
    ui->btnStartLiveBig->show();
    ui->btnStopLiveSmall->hide();
    ui->btnStopLiveBig->hide();
    m_liveTimer->stop();
    ui->labelLiveSmall->show();
    ui->labelLiveBig->show();
    m_liveTime = 0;
    ui->labelLiveTimeSmall->setText(msecToString(0));
    ui->labelLiveTimeBig->setText(msecToString(0));
    ui->labelSpeedSmall->setText(QStringLiteral("0 kb/s"));
    ui->labelSpeedBig->setText(QStringLiteral("0 kb/s"));
    ui->btnLiveWarning->hide();
    hideLiveWidget();
}

void DeskpadWidget::countLiveTime()
{
    m_liveTime += TickMs;
    showRunningTime(m_liveTime, {ui->labelLiveTimeSmall, ui->labelLiveTimeBig}, {ui->labelLiveSmall, ui->labelLiveBig});
}

void DeskpadWidget::getLiveTime()
{
    m_client->updateLiveTime(int(m_liveTime / 1000));
}

void DeskpadWidget::updateLiveStatus(int kbps, int fps)
{
    // Only the bit rate is shown; the frame rate is dropped.
    Q_UNUSED(fps)
    const QString text = QString::number(kbps) + QLatin1String(" kb/s");
    ui->labelSpeedSmall->setText(text);
    ui->labelSpeedBig->setText(text);
}

void DeskpadWidget::updateAutoRecord(bool isAuto)
{
    m_isAutoRecord = isAuto;
}

// Warnings and notification --------------------------------------------------------------------------

void DeskpadWidget::showWarningBtn()
{
    ui->btnWarning->show();
}

void DeskpadWidget::hideWarningBtn()
{
    ui->btnWarning->hide();
}

void DeskpadWidget::showLiveWarningBtn()
{
    ui->btnLiveWarning->show();
}

void DeskpadWidget::hideLiveWarningBtn()
{
    ui->btnLiveWarning->hide();
}

void DeskpadWidget::centre(QWidget *dialog) const
{
    const QRect screen = screenOf(this)->geometry();
    // The middle of the screen less the middle of the dialog. Example: a screen 1920 wide at x 0
    // and a dialog 400 wide give 959 - 199 = 760.
    dialog->move(screen.x() + (screen.width() - 1) / 2 - (dialog->width() - 1) / 2,
                 screen.y() + (screen.height() - 1) / 2 - (dialog->height() - 1) / 2);
}

void DeskpadWidget::showWarning()
{
    centre(m_warningDialog);
    m_warningDialog->show();
}

void DeskpadWidget::showLiveWarning()
{
    centre(m_liveWarningDialog);
    m_liveWarningDialog->show();
    m_liveWarningDialog->autoAdjustSize();
}

void DeskpadWidget::showNotificationDialog(const QString &title, const QString &message, int mode)
{
    m_notificationDialog->setTitle(title);
    m_notificationDialog->setMessage(message);
    centre(m_notificationDialog);
    m_notificationDialog->show();
    m_notificationDialog->autoAdjustSize(mode);
}

// Collapsing, closing, dragging ----------------------------------------------------------------------

void DeskpadWidget::minimizeWidget()
{
    // Collapsing hides the bottom frame, and the mask shrinks to the title row.
    m_isMinimized = true;
    ui->btnMini->hide();
    ui->btnNonMini->show();
    ui->frameBottom->hide();
    updateSeeThroughShape();
}

void DeskpadWidget::nonMinimizeWidget()
{
    m_isMinimized = false;
    ui->btnMini->show();
    ui->btnNonMini->hide();
    ui->frameBottom->show();
    updateSeeThroughShape();
}

void DeskpadWidget::closeWidget()
{
    // Each stop cancels its own countdown and takes its page away; once neither page shows, the
    // panel hides.
    stopRecord();
    stopLive();
}

void DeskpadWidget::mousePressEvent(QMouseEvent *event)
{
    // No dragging while a countdown runs (3 down to 0), when the window covers the screen.
    if (m_countdownNumber >= 0 || event->button() != Qt::LeftButton)
        return;
    m_pressPos = event->localPos().toPoint();
    m_isPressed = true;
}

void DeskpadWidget::mouseMoveEvent(QMouseEvent *event)
{
    // The move that closes the microphone list is not the start of a drag.
    if (m_isPopupShown) {
        m_isPopupShown = false;
        return;
    }
    if (m_isPressed)
        move(mapToParent(event->localPos().toPoint() - m_pressPos));
}

void DeskpadWidget::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton)
        return;
    // Only the left button ends a drag, as only the left button starts one.
    m_isPressed = false;
    m_pressPos = QPoint(0, 0);
}

// Texts and language ---------------------------------------------------------------------------------

void DeskpadWidget::setToolTips()
{
    // tr looks each text up in the translators installed now, so updateString calls this again
    // after a reload.
    ui->btnAudio->setToolTip(tr("Microphone source"));
    ui->btnRecordBig->setToolTip(tr("Recording"));
    ui->btnRecordSmall->setToolTip(tr("Recording"));
    ui->btnPauseBig->setToolTip(tr("Pause recording"));
    ui->btnPauseSmall->setToolTip(tr("Pause recording"));
    ui->btnStopBig->setToolTip(tr("Stop recording"));
    ui->btnStopSmall->setToolTip(tr("Stop recording"));
    ui->btnStartLiveSmall->setToolTip(tr("Streaming"));
    ui->btnStartLiveBig->setToolTip(tr("Streaming"));
    ui->btnStopLiveSmall->setToolTip(tr("Stop streaming"));
    ui->btnStopLiveBig->setToolTip(tr("Stop streaming"));
    ui->btnMini->setToolTip(tr("Collapse"));
    ui->btnNonMini->setToolTip(tr("Expand"));
}

void DeskpadWidget::checkStringLength()
{
    // The title's font comes from its style sheet, which applies only once the label is polished.
    ui->labelTitle->ensurePolished();
    const QFontMetrics metrics(ui->labelTitle->font());
    const QString text = ui->labelTitle->text();
    // A title narrower than TitleWidth keeps its text and loses any earlier tool tip. A longer one
    // is cut to one pixel less than that width, and its whole text goes into the tool tip.
    if (metrics.horizontalAdvance(text) < TitleWidth) {
        ui->labelTitle->setToolTip(QString());
        return;
    }
    ui->labelTitle->setToolTip(QStringLiteral("<span style='color:block;'>") + text + QStringLiteral("</span>"));
    ui->labelTitle->setText(metrics.elidedText(text, Qt::ElideRight, TitleWidth - 1, 0));
}

void DeskpadWidget::updateString(const QString &lang)
{
    // The code becomes part of a file path.
    if (!LocalClient::isValidLanguageCode(lang))
        return;
    // A failed load empties a translator, so the catalogue is loaded into a new one and the one in use
    // is replaced only when that worked.
    auto translator = std::make_unique<QTranslator>();
    // For code "de" the catalogue is <languages>/de/Deskpad_de.
    if (!translator->load(m_languagePath + QLatin1Char('/') + lang + QLatin1String("/Deskpad_") + lang))
        return;
    if (m_translator)
        QCoreApplication::removeTranslator(m_translator.get());
    m_translator = std::move(translator);
    QCoreApplication::installTranslator(m_translator.get());

    // The form's texts include the running times and the bit rate, which a reload must not reset.
    QLabel *const running[] = {ui->labelRecTimeSmall, ui->labelRecTimeBig, ui->labelLiveTimeSmall,
                               ui->labelLiveTimeBig, ui->labelSpeedSmall, ui->labelSpeedBig,
                               ui->lebalCountdown};
    QStringList texts;
    for (QLabel *label : running)
        texts.append(label->text());
    // retranslateUi sets every text of the form again. The running labels get back their saved
    // texts in the same order as the array.
    ui->retranslateUi(this);
    for (int i = 0; i < texts.size(); ++i)
        running[i]->setText(texts.at(i));

    // The dialogs reload their own texts; the panel's look goes back on the two that have it.
    m_warningDialog->updateString();
    PanelDialogLook::apply(m_warningDialog);
    m_liveWarningDialog->updateString(lang);
    m_notificationDialog->updateString();
    PanelDialogLook::apply(m_notificationDialog);
    // Measures the full title that retranslateUi just set, not the one cut short earlier.
    checkStringLength();
    setToolTips();
}
