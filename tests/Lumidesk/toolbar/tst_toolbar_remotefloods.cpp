#include "toolbarfixture.h"

#include "capturedlog.h"
#include "phoneclient.h"
#include "standarderrorcapture.h"

#include "../camerawindow/camwindowfixture.h"

#include "camerawindow/cameramainwidget.h"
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
constexpr quint32 Live = 0x80000006;
constexpr quint32 View = 0x80000243;
constexpr quint32 Greeting = 0x80000443;

QByteArray ints(std::initializer_list<qint32> values)
{
    return PhoneClient::int32s(values);
}

// What a phone may send under any id: nothing, too little, each small value (record and live actions,
// views, capture modes), the greeting's versions, a window, a value out of every range, garbage.
QList<QByteArray> payloads()
{
    QList<QByteArray> all{QByteArray(), QByteArray("\x01\x00", 2)};
    for (const qint32 value : {0, 1, 2, 3, 4, -1, 99, 100, 101, 102, 103, 1000000})
        all.append(ints({value}));
    all.append(QByteArray::fromHex("0000000010001000"));
    QRandomGenerator random(20261214);
    QByteArray garbage(12, Qt::Uninitialized);
    for (char &byte : garbage)
        byte = char(random.bounded(256));
    all.append(garbage);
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
QByteArray mostRepeated(const QList<QByteArray> &lines, int *count)
{
    QHash<QByteArray, int> seen;
    for (const QByteArray &line : lines)
        ++seen[shapeOf(line)];
    QByteArray worst;
    *count = 0;
    for (auto it = seen.cbegin(); it != seen.cend(); ++it) {
        // A trace is let through PeerTraceBurst times a minute, any other line DefaultBurst times; a
        // count of what was held back may follow.
        const int burst = it.key().startsWith("<7> ") ? _LumideskLog::PeerTraceBurst : LogRateLimit::DefaultBurst;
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

} // namespace

Q_DECLARE_METATYPE(Condition)

// A phone (or any program of the user on the loopback interface) that sends one command in a loop,
// under every id of the protocol, in every view, with valid and invalid payloads: what the log and
// standard error gain stays within a few lines of each kind, and the program carries the commands out
// at its own pace, the user's own phone served meanwhile.
class TestRemoteFloods : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void everyCommandFloodedCostsAFewLines_data();
    void everyCommandFloodedCostsAFewLines();
    void recordFloodIsCarriedOutAtTheProgramsPace();

private:
    // The toolbar with both camera windows, its panel and a phone, for the condition; made anew when
    // the condition changes.
    void prepare(Condition condition);
    void logAt(int level);
    // Stops what the earlier row left running, in every view.
    void calmDown();

    CapturedLog m_log;
    std::unique_ptr<StandardErrorCapture> m_errors;
    std::unique_ptr<Lumidesk> m_bar;
    std::unique_ptr<ScriptedPanel> m_panel;
    std::unique_ptr<PhoneClient> m_phone;
    Condition m_condition = Ordinary;
    quint16 m_closedPort = 0;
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
    if (m_bar && condition == m_condition)
        return;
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
    m_phone = std::make_unique<PhoneClient>();
    QVERIFY(m_phone->connectTo(m_bar->remoteServer()->serverPort()));
    QTRY_COMPARE(m_bar->remoteServer()->clientCount(), 1);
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

void TestRemoteFloods::everyCommandFloodedCostsAFewLines_data()
{
    QTest::addColumn<Condition>("condition");
    QTest::addColumn<int>("level");
    QTest::addColumn<qint32>("view");
    QTest::addColumn<quint32>("id");
    QTest::addColumn<int>("rounds");

    // Each payload a round: 17 commands.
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

void TestRemoteFloods::everyCommandFloodedCostsAFewLines()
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
    // The kinds' limits are the process's: every row has a minute of its own.
    LogRateLimit::summariseKinds();
    m_log.clear();
    const int errorsBefore = m_errors->text().size();

    const QList<QByteArray> each = payloads();
    for (int round = 0; round < rounds; ++round) {
        for (const QByteArray &payload : each)
            m_phone->send(id, payload);
    }
    // The greeting goes back to the toolbar's view; the view's own command is answered.
    QVERIFY(m_phone->sync(view, 240000));
    QVERIFY(m_panel->settle(*m_bar));
    QVERIFY(runQueued(*m_bar));

    const QList<QByteArray> logLines = m_log.lines();
    const QByteArray errors = m_errors->text().mid(errorsBefore);
    int count = 0;
    QByteArray shape = mostRepeated(logLines, &count);
    QVERIFY2(shape.isEmpty(), qPrintable(QStringLiteral("%1 times in the log: %2").arg(count).arg(QString(shape))));
    shape = mostRepeated(linesOf(errors), &count);
    QVERIFY2(shape.isEmpty(),
             qPrintable(QStringLiteral("%1 times on standard error: %2").arg(count).arg(QString(shape))));
    // A line a command would be tens of kilobytes; the traces of level 7 take their hundreds of lines.
    const qint64 mostLog = level >= Journix::Debug ? 256 * 1024 : 8 * 1024;
    QVERIFY2(m_log.bytes() <= mostLog, qPrintable(QString::number(m_log.bytes())));
    QVERIFY2(errors.size() <= 2048, errors.right(2048).constData());
}

// A phone's record starts and stops go round the panel, which echoes each: the phone server hands on
// the next command once the program has carried out the last one, so at no time does the panel hold
// a backlog of recordings that the program is yet to start.
void TestRemoteFloods::recordFloodIsCarriedOutAtTheProgramsPace()
{
    prepare(Ordinary);
    logAt(Journix::Warning);
    calmDown();
    QSignalSpy starts(m_bar->localServer(), &LocalServer::recordStart);
    QSignalSpy stops(m_bar->localServer(), &LocalServer::recordStop);
    QSignalSpy pauses(m_bar->localServer(), &LocalServer::recordPause);
    const int sentBefore = commandsTo(*m_panel);
    int mostOutstanding = 0;
    const auto look = [&] {
        const int carried = starts.count() + stops.count() + pauses.count();
        mostOutstanding = qMax(mostOutstanding, commandsTo(*m_panel) - sentBefore - carried);
    };
    const QMetaObject::Connection onStart = connect(m_bar->localServer(), &LocalServer::recordStart, this, look);
    const QMetaObject::Connection onStop = connect(m_bar->localServer(), &LocalServer::recordStop, this, look);

    constexpr int Pairs = 30;
    for (int i = 0; i < Pairs; ++i) {
        m_phone->send(Record, ints({1}));
        m_phone->send(Record, ints({0}));
    }
    QVERIFY(m_phone->sync(0, 240000));
    QVERIFY(m_panel->settle(*m_bar));
    disconnect(onStart);
    disconnect(onStop);
    QVERIFY(starts.count() >= 1);
    QVERIFY2(mostOutstanding <= 3, qPrintable(QString::number(mostOutstanding)));
}

QTEST_MAIN(TestRemoteFloods)
#include "tst_toolbar_remotefloods.moc"
