#include "toolbarfixture.h"

#include "capturedlog.h"
#include "passingconnections.h"
#include "phoneclient.h"
#include "standarderrorcapture.h"

#include "../camerawindow/camwindowfixture.h"

#include "camerawindow/cameramainwidget.h"
#include "capture/qorvcapturesession.h"
#include "capture/qorvframesourceimpl.h"
#include "common/lumidesklog.h"
#include "logratelimit.h"
#include "manager/doccammanager.h"
#include "telegate.h"
#include "toolbar/pipwidget.h"

#include <QRandomGenerator>
#include <QRegularExpression>
#include <QTcpServer>

using namespace toolbar;

namespace {

// Every command id of the phone's protocol, and one it does not have.
const QList<quint32> CommandIds{
    0x80000003, 0x80000004, 0x80000005, 0x80000006, 0x80000007, 0x80000200, 0x80000201, 0x80000202, 0x80000203,
    0x80000204, 0x80000205, 0x80000206, 0x80000207, 0x80000208, 0x80000209, 0x8000020a, 0x8000020b, 0x8000020c,
    0x8000020d, 0x8000020e, 0x8000020f, 0x80000210, 0x80000211, 0x80000212, 0x80000213, 0x80000240, 0x80000241,
    0x80000242, 0x80000243, 0x80000244, 0x80000245, 0x80000250, 0x80000251, 0x8000040e, 0x8000040f, 0x80000411,
    0x80000421, 0x80000428, 0x80000441, 0x80000442, 0x80000443, 0x80000451, 0x80000452, 0x80000453, 0x80000454,
    0x80000777};

constexpr quint32 Record = 0x80000004;
constexpr quint32 RecordTime = 0x80000005;
constexpr quint32 Live = 0x80000006;
constexpr quint32 LiveTime = 0x80000007;
constexpr quint32 View = 0x80000243;
constexpr quint32 Greeting = 0x80000443;
// The view command echoes its payload whole: a second number tells one asking apart from another.
constexpr qint32 FloodEnd = -1;
// The phones a server serves at a time.
constexpr int MostPhones = 8;
// Far below what a flood's answers come to: the phones that read never come near it, whatever the flood.
constexpr qint64 SmallBacklog = 256 * 1024;
// A bound on the user's phone's worst answer that only a phone left waiting reaches.
constexpr qint64 WorstAnswerMs = 10000;

QByteArray ints(std::initializer_list<qint32> values)
{
    return PhoneClient::int32s(values);
}

QByteArray garbage(int size, quint32 seed)
{
    QRandomGenerator random(seed);
    QByteArray bytes(size, Qt::Uninitialized);
    for (char &byte : bytes)
        byte = char(random.bounded(256));
    return bytes;
}

// What a phone may send under any id: nothing, too little, each small value (record and live actions,
// views, capture modes), the greeting's versions, a window, a value out of every range, garbage, and
// as much as a command may carry (many commands answer with what they were sent).
QList<QByteArray> payloads()
{
    QList<QByteArray> all{QByteArray(), QByteArray("\x01\x00", 2)};
    for (const qint32 value : {0, 1, 2, 3, 4, -1, 99, 100, 101, 102, 103, 1000000})
        all.append(ints({value}));
    all.append(QByteArray::fromHex("0000000010001000"));
    all.append(garbage(12, 20261214));
    all.append(ints({1}) + garbage(64 * 1024 - 4, 20261215));
    return all;
}

// What the program is up against while the phone floods it.
enum Condition {
    Ordinary,
    // The disk has 1 MiB left: every recording is refused.
    DiskFull,
    // A stream address is set, at a port where nothing listens: every stream start fails.
    RefusingServer,
};

// A line of the log or of standard error with what changes between records of one kind blanked (the
// time, numbers, addresses), behind its level ("<7> ") where it has one.
QByteArray shapeOf(const QByteArray &line)
{
    static const QRegularExpression level(QStringLiteral("<([0-7])> "));
    static const QRegularExpression hex(QStringLiteral("0x[0-9a-fA-F]+"));
    static const QRegularExpression digits(QStringLiteral("[0-9]+"));
    QString text = QString::fromUtf8(line).trimmed();
    const QRegularExpressionMatch marker = level.match(text);
    QString shape = marker.hasMatch() ? text.mid(marker.capturedEnd()) : text;
    shape.replace(hex, QStringLiteral("0x#"));
    shape.replace(digits, QStringLiteral("#"));
    return (marker.hasMatch() ? marker.captured(0) : QString()).toUtf8() + shape.toUtf8();
}

// The shape seen more often than its limit lets through in one minute, if any; none: empty.
// The shape of line most repeated beyond its limit. othersTraced: commands of other peers than the one
// flooding, each of which may add a trace of the same shape under a limit of its own.
QByteArray mostRepeated(const QList<QByteArray> &lines, int othersTraced, int *count)
{
    QHash<QByteArray, int> seen;
    for (const QByteArray &line : lines)
        ++seen[shapeOf(line)];
    QByteArray worst;
    *count = 0;
    for (auto it = seen.cbegin(); it != seen.cend(); ++it) {
        // A trace is let through PeerTraceBurst times a minute, any other line DefaultBurst times; a
        // count of what was held back may follow.
        const bool trace = it.key().startsWith("<7> ");
        const int burst = trace ? _LumideskLog::PeerTraceBurst + othersTraced : LogRateLimit::DefaultBurst;
        const int allowed = burst + 1;
        if (it.value() > allowed && it.value() > *count) {
            worst = it.key();
            *count = it.value();
        }
    }
    return worst;
}

QList<QByteArray> linesOf(const QByteArray &text)
{
    QList<QByteArray> lines = text.split('\n');
    lines.removeAll(QByteArray());
    return lines;
}

int commandsTo(const ScriptedPanel &panel)
{
    return panel.count(QStringLiteral("cap_startRecord")) + panel.count(QStringLiteral("cap_stopRecord"))
           + panel.count(QStringLiteral("cap_pauseRecord"));
}

// What a flood of commands that are carried out later could pile up.
enum Backlog {
    // Record commands sent to the panel and not yet echoed.
    RecordsForThePanel,
    // Time questions sent to the panel and not yet answered.
    TimeQuestionsForThePanel,
    // Movies of the first camera window still being completed.
    MoviesOfTheWindow,
};

} // namespace

Q_DECLARE_METATYPE(Condition)
Q_DECLARE_METATYPE(Backlog)

// A phone (or any program of the user on the loopback interface) that sends one command in a loop,
// under every id of the protocol, in every view, with valid and invalid payloads, or that connects and
// greets in a loop: what the log and standard error gain stays within a few lines of each kind, the
// program carries the commands out at its own pace, and the user's own phone, reading what it is sent
// at once, is answered all along and never closed.
class TestRemoteFloods : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void everyCommandFlooded_data();
    void everyCommandFlooded();
    void connectionsThatComeAndGo_data();
    void connectionsThatComeAndGo();
    void floodsAreCarriedOutAtTheProgramsPace_data();
    void floodsAreCarriedOutAtTheProgramsPace();
    void aCommandAwaitingThePanelHoldsOnlyItself();

private:
    // The toolbar with both camera windows, its panel, a phone and the user's own phone, for the
    // condition; made anew when the condition changes.
    void prepare(Condition condition);
    void logAt(int level);
    // Stops what the earlier row left running, in every view.
    void calmDown();
    // Lets what the row caused settle, the log and standard error read from here on.
    void startCounting();
    // What the log and standard error gained since startCounting(): a few lines of each kind.
    void verifyFewLines(int level);
    // The user's phone asks for the view it shows and is answered; the time it took counts.
    void askAsTheUser(qint32 view);
    // What the log says of the phones it closed.
    QString closings() const;

    CapturedLog m_log;
    std::unique_ptr<StandardErrorCapture> m_errors;
    std::unique_ptr<Lumidesk> m_bar;
    std::unique_ptr<ScriptedPanel> m_panel;
    std::unique_ptr<PhoneClient> m_phone;
    std::unique_ptr<PhoneClient> m_user;
    Condition m_condition = Ordinary;
    quint16 m_closedPort = 0;
    int m_errorsBefore = 0;
    int m_asked = 0;
    qint64 m_worstAnswerMs = 0;
};

void TestRemoteFloods::initTestCase()
{
    useSimulatedDevices();
    QVERIFY(DocCamManager::getDocCamManager());
    Journix *journix = Journix::getSysJournix();
    journix->setLogger(&m_log);
    QVERIFY(journix->startLog());
    // Qt's warnings go where the program's handler sends them: standard error, read here.
    qInstallMessageHandler(StandardErrorCapture::writeMessage);
    m_errors = std::make_unique<StandardErrorCapture>();
    QVERIFY(m_errors->isCapturing());
    // A port nothing listens on: connections to it are refused at once.
    QTcpServer closed;
    QVERIFY(closed.listen(QHostAddress::LocalHost));
    m_closedPort = closed.serverPort();
}

void TestRemoteFloods::cleanupTestCase()
{
    m_user.reset();
    m_phone.reset();
    m_panel.reset();
    m_bar.reset();
    QorvFrameSourceImpl::setDiskSpaceReader({});
    _LumideskLog::removeMessageHandler();
    m_errors.reset();
    qInstallMessageHandler(nullptr);
    Journix::getSysJournix()->stopLog();
    Journix::getSysJournix()->setLogger(nullptr);
}

void TestRemoteFloods::prepare(Condition condition)
{
    // A row that failed may have left a phone closed: the next starts anew.
    if (m_bar && condition == m_condition && m_phone->isConnected() && m_user->isConnected())
        return;
    m_user.reset();
    m_phone.reset();
    m_panel.reset();
    m_bar.reset();
    m_condition = condition;
    QVariantMap settings;
    if (condition == RefusingServer) {
        settings.insert(QStringLiteral("Live/Service"), 3);
        settings.insert(QStringLiteral("Live/OthersUrl"),
                        QStringLiteral("rtmp://127.0.0.1:%1/live").arg(m_closedPort));
        settings.insert(QStringLiteral("Live/OthersKey"), QStringLiteral("flood"));
    }
    writeSettings(settings);
    if (condition == DiskFull)
        QorvFrameSourceImpl::setDiskSpaceReader([](const QString &) { return qint64(1) << 20; });
    else
        QorvFrameSourceImpl::setDiskSpaceReader({});
    camwindow::plugOnly({camwindow::makeCamera(0, 0x0815, QStringLiteral("Doc one")),
                         camwindow::makeCamera(1, 0x0815, QStringLiteral("Doc two"))});

    m_bar = makeToolbar();
    // A busy panel is no deaf one while the flood is carried out.
    Lumidesk::Timing timing = testTiming();
    m_bar->setTiming(timing);
    emit m_bar->layoutChooser()->doShowCameraMode(2);
    QTRY_COMPARE(m_bar->layoutMode(), 2);
    QVERIFY(m_bar->firstCameraWindow() && m_bar->secondCameraWindow());
    m_panel = std::make_unique<ScriptedPanel>();
    QVERIFY(m_panel->connectToToolbar());
    QTRY_VERIFY(m_bar->localServer()->isPanelConnected());
    m_bar->remoteServer()->setMaxBacklog(SmallBacklog);
    m_phone = std::make_unique<PhoneClient>();
    QVERIFY(m_phone->connectTo(m_bar->remoteServer()->serverPort()));
    QTRY_COMPARE(m_bar->remoteServer()->clientCount(), 1);
    m_user = std::make_unique<PhoneClient>();
    QVERIFY(m_user->connectTo(m_bar->remoteServer()->serverPort()));
    QByteArray answer;
    QVERIFY(m_user->request(Greeting, ints({102}), &answer));
    QCOMPARE(m_bar->remoteServer()->clientCount(), 2);
}

void TestRemoteFloods::logAt(int level)
{
    Journix::getSysJournix()->setLogLevel(level);
    // Also sets the categories' rules, which the toolbar's making may have changed.
    _LumideskLog::installMessageHandler(level);
}

void TestRemoteFloods::calmDown()
{
    for (const qint32 view : {1, 2, 0}) {
        m_phone->send(View, ints({view}));
        m_phone->send(Record, ints({0}));
        m_phone->send(Live, ints({0}));
    }
    QVERIFY(m_phone->sync(0, 120000));
    // The panel hides its controls, as its user would: the camera windows may stream again.
    QSignalSpy hidden(m_bar->localServer(), &LocalServer::liveWidgetHide);
    m_panel->send(QStringLiteral("cap_hideRecordWidget"));
    m_panel->send(QStringLiteral("cap_hideLiveWidget"));
    QTRY_COMPARE(hidden.count(), 1);
    QVERIFY(m_panel->settle(*m_bar));
    m_bar->notification()->closeDialog();
    for (CameraMainWidget *window : {m_bar->firstCameraWindow(), m_bar->secondCameraWindow()})
        window->notification()->closeDialog();
    QVERIFY(runQueued(*m_bar));
}

void TestRemoteFloods::startCounting()
{
    // The kinds' limits are the process's: every row has a minute of its own.
    LogRateLimit::summariseKinds();
    m_log.clear();
    m_errorsBefore = m_errors->text().size();
    m_user->clear();
    m_asked = 0;
    m_worstAnswerMs = 0;
}

void TestRemoteFloods::verifyFewLines(int level)
{
    QVERIFY(m_panel->settle(*m_bar));
    QVERIFY(runQueued(*m_bar));
    const QList<QByteArray> logLines = m_log.lines();
    const QByteArray errors = m_errors->text().mid(m_errorsBefore);
    int count = 0;
    // The user's phone asks for its view beside the flood, as often as the flood lasts.
    QByteArray shape = mostRepeated(logLines, m_asked, &count);
    QVERIFY2(shape.isEmpty(), qPrintable(QStringLiteral("%1 times in the log: %2").arg(count).arg(QString(shape))));
    shape = mostRepeated(linesOf(errors), 0, &count);
    QVERIFY2(shape.isEmpty(),
             qPrintable(QStringLiteral("%1 times on standard error: %2").arg(count).arg(QString(shape))));
    // A line a command would be tens of kilobytes; the traces of level 7 take their hundreds of lines.
    const qint64 mostLog = level >= Journix::Debug ? 256 * 1024 : 8 * 1024;
    QVERIFY2(m_log.bytes() <= mostLog, qPrintable(QString::number(m_log.bytes())));
    QVERIFY2(errors.size() <= 2048, errors.right(2048).constData());
}

QString TestRemoteFloods::closings() const
{
    QString said;
    for (const QByteArray &line : m_log.lines()) {
        if (line.contains("closing the phone"))
            said += QStringLiteral("\n   ") + QString::fromUtf8(line);
    }
    return said;
}

void TestRemoteFloods::askAsTheUser(qint32 view)
{
    QElapsedTimer answer;
    answer.start();
    QVERIFY2(m_user->echoed(View, ints({view, ++m_asked}), 240000),
             qPrintable(m_user->isConnected() ? QStringLiteral("the user's phone was not answered")
                                              : QStringLiteral("the user's phone was closed") + closings()));
    m_worstAnswerMs = qMax(m_worstAnswerMs, answer.elapsed());
}

void TestRemoteFloods::everyCommandFlooded_data()
{
    QTest::addColumn<Condition>("condition");
    QTest::addColumn<int>("level");
    QTest::addColumn<qint32>("view");
    QTest::addColumn<quint32>("id");
    QTest::addColumn<int>("rounds");

    // Each payload a round: 18 commands.
    for (const qint32 view : {0, 1, 2}) {
        for (const quint32 id : CommandIds)
            QTest::addRow("view %d, 0x%x", view, id) << Ordinary << int(Journix::Warning) << view << id << 12;
    }
    for (const qint32 view : {1, 0}) {
        QTest::addRow("full disk, view %d, records", view) << DiskFull << int(Journix::Warning) << view << Record << 12;
        QTest::addRow("refusing server, view %d, streams", view)
                << RefusingServer << int(Journix::Warning) << view << Live << 24;
    }
    // With message traces: more commands than the traces' limit lets through in a minute.
    for (const quint32 id : {Greeting, View, quint32(0x80000777), quint32(0x80000201), quint32(0x8000040e),
                             quint32(0x80000411), quint32(0x80000442), quint32(0x80000451)}) {
        QTest::addRow("level 7, view 1, 0x%x", id) << Ordinary << int(Journix::Debug) << 1 << id << 60;
    }
}

// Every answer goes to every phone: the flood's answers reach the user's phone too, without piling up
// before it, and its own questions are answered in their turn.
void TestRemoteFloods::everyCommandFlooded()
{
    QFETCH(Condition, condition);
    QFETCH(int, level);
    QFETCH(qint32, view);
    QFETCH(quint32, id);
    QFETCH(int, rounds);

    prepare(condition);
    logAt(level);
    calmDown();
    m_phone->send(View, ints({view}));
    QVERIFY(m_phone->sync(view));
    startCounting();

    const QList<QByteArray> each = payloads();
    for (int round = 0; round < rounds; ++round) {
        for (const QByteArray &payload : each)
            m_phone->send(id, payload);
    }
    // The view's own command is answered whatever the flood did: its echo marks the flood's end.
    const PhoneClient::Message end{View, ints({view, FloodEnd})};
    const int from = m_phone->messages().size();
    m_phone->send(end.id, end.payload);
    do {
        askAsTheUser(view);
        QVERIFY2(m_phone->isConnected(),
                 qPrintable(QStringLiteral("the phone flooding, which reads all it is sent, was closed") + closings()));
    } while (!m_phone->received(end, from));
    QVERIFY(m_user->isConnected());
    QVERIFY2(m_worstAnswerMs <= WorstAnswerMs, qPrintable(QString::number(m_worstAnswerMs)));
    verifyFewLines(level);
}

void TestRemoteFloods::connectionsThatComeAndGo_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<bool>("greets");

    const QByteArray greeting = PhoneClient::frame(Greeting, ints({102}));
    QTest::newRow("a greeting") << greeting << true;
    QTest::newRow("a greeting and half a command") << greeting + greeting.left(6) << true;
    QTest::newRow("half a command") << greeting.left(6) << false;
    QTest::newRow("nothing") << QByteArray() << false;
}

// A program of the user that connects, greets and goes in a loop: each of its connections is answered,
// and goes as the next come, the server taking them in before it reads the ends. The user's phone is
// answered all along and never makes room for them.
void TestRemoteFloods::connectionsThatComeAndGo()
{
    QFETCH(QByteArray, bytes);
    QFETCH(bool, greets);

    prepare(Ordinary);
    logAt(Journix::Warning);
    calmDown();
    startCounting();
    constexpr int Passing = MostPhones - 2;
    PassingConnections passing(m_bar->remoteServer()->serverPort());
    for (int burst = 1; burst <= 20; ++burst) {
        QVERIFY(passing.next(Passing, bytes));
        askAsTheUser(0);
        // Every greeting is answered to every phone: the user's too.
        if (greets)
            QTRY_COMPARE(m_user->payloadsOf(Greeting).size(), burst * Passing);
        QVERIFY(m_phone->isConnected());
    }
    passing.close();
    askAsTheUser(0);
    QVERIFY(m_user->isConnected());
    QVERIFY2(m_worstAnswerMs <= WorstAnswerMs, qPrintable(QString::number(m_worstAnswerMs)));
    verifyFewLines(Journix::Warning);
}

void TestRemoteFloods::floodsAreCarriedOutAtTheProgramsPace_data()
{
    QTest::addColumn<qint32>("view");
    QTest::addColumn<quint32>("id");
    QTest::addColumn<QList<QByteArray>>("payloads");
    QTest::addColumn<Backlog>("backlog");

    const QList<QByteArray> startAndStop{ints({1}), ints({0})};
    QTest::newRow("the toolbar's record starts and stops") << 0 << Record << startAndStop << RecordsForThePanel;
    QTest::newRow("live time questions") << 0 << LiveTime << QList<QByteArray>{QByteArray()} << TimeQuestionsForThePanel;
    QTest::newRow("a camera window's record starts and stops") << 1 << Record << startAndStop << MoviesOfTheWindow;
}

// What a phone's record, live and time commands start is carried out later: the panel echoes the
// toolbar's record commands and answers the time questions, a camera window's movie is completed in
// the background after its stop. The phone server hands on the next such command once the program
// has carried out the last one, so at no time does the program hold a backlog of them.
void TestRemoteFloods::floodsAreCarriedOutAtTheProgramsPace()
{
    QFETCH(qint32, view);
    QFETCH(quint32, id);
    QFETCH(QList<QByteArray>, payloads);
    QFETCH(Backlog, backlog);

    prepare(Ordinary);
    logAt(Journix::Warning);
    calmDown();
    m_phone->send(View, ints({view}));
    QVERIFY(m_phone->sync(view));
    QSignalSpy starts(m_bar->localServer(), &LocalServer::recordStart);
    QSignalSpy stops(m_bar->localServer(), &LocalServer::recordStop);
    QSignalSpy pauses(m_bar->localServer(), &LocalServer::recordPause);
    QSignalSpy times(m_bar->localServer(), &LocalServer::liveTimeGet);
    const int recordsBefore = commandsTo(*m_panel);
    const int questionsBefore = m_panel->count(QStringLiteral("cap_getLiveTime"));
    QorvCaptureSession *movies = m_bar->firstCameraWindow()->captureSession();
    const auto outstanding = [&] {
        switch (backlog) {
        case RecordsForThePanel:
            return commandsTo(*m_panel) - recordsBefore - int(starts.count() + stops.count() + pauses.count());
        case TimeQuestionsForThePanel:
            return m_panel->count(QStringLiteral("cap_getLiveTime")) - questionsBefore - int(times.count());
        case MoviesOfTheWindow:
            return movies->moviesBeingCompleted();
        }
        return 0;
    };
    // Looked at as each command has been carried out, and as each echo or answer comes (the panel has
    // what was sent before it by then).
    int most = 0;
    const auto look = [&] { most = qMax(most, outstanding()); };
    const QList<QMetaObject::Connection> looking{
            connect(m_bar->remoteServer(), &Telegate::fromClientCmd, this, look),
            connect(m_bar->localServer(), &LocalServer::recordStart, this, look),
            connect(m_bar->localServer(), &LocalServer::recordStop, this, look),
            connect(m_bar->localServer(), &LocalServer::recordPause, this, look),
            connect(m_bar->localServer(), &LocalServer::liveTimeGet, this, look)};

    constexpr int Rounds = 60;
    for (int i = 0; i < Rounds; ++i) {
        for (const QByteArray &payload : payloads)
            m_phone->send(id, payload);
    }
    QVERIFY(m_phone->sync(view, 240000));
    QVERIFY(m_panel->settle(*m_bar));
    for (const QMetaObject::Connection &each : looking)
        disconnect(each);
    // One movie still completing as the next one stops.
    const int allowed = backlog == MoviesOfTheWindow ? 2 : 3;
    QVERIFY2(most <= allowed, qPrintable(QString::number(most)));
    QTRY_COMPARE_WITH_TIMEOUT(movies->moviesBeingCompleted(), 0, 60000);
}

// A phone's record starts wait for the panel's echo, which a panel that froze after it was served never
// sends: the phone's further starts wait, and every other command of every phone goes on meanwhile (a
// greeting, views, time questions, the picture request).
void TestRemoteFloods::aCommandAwaitingThePanelHoldsOnlyItself()
{
    prepare(Ordinary);
    logAt(Journix::Warning);
    calmDown();
    m_panel->clear();
    m_panel->echo = false;
    constexpr int Starts = 5;
    for (int i = 0; i < Starts; ++i)
        m_phone->send(Record, ints({1}));
    QTRY_COMPARE(m_panel->count(QStringLiteral("cap_startRecord")), 1);
    QVERIFY(m_bar->localServer()->isBehind());

    QByteArray answer;
    QVERIFY(m_user->request(Greeting, ints({102}), &answer));
    for (int i = 0; i < 4; ++i) {
        QVERIFY(m_user->echoed(View, ints({0, i})));
        QVERIFY(m_user->request(RecordTime, QByteArray(), &answer));
        QCOMPARE(answer, ints({0, 0}));
    }
    QVERIFY(m_user->echoed(0x80000200, "picture"));
    // Only the hold's own limit lets a further start go meanwhile.
    const int starts = m_panel->count(QStringLiteral("cap_startRecord"));
    QVERIFY2(starts <= 2, qPrintable(QString::number(starts)));

    // The panel's echo comes after all: the program records, and the rows after start anew.
    m_panel->echo = true;
    m_panel->send(QStringLiteral("cap_startRecord"));
    calmDown();
    m_user.reset();
    m_phone.reset();
    m_panel.reset();
    m_bar.reset();
}

QTEST_MAIN(TestRemoteFloods)
#include "tst_toolbar_remotefloods.moc"
