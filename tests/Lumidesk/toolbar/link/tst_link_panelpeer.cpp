// The panel's place on the link belongs to the DrawletApp the main program started, as the kernel tells
// who is at the other end: another program of the user that greets and answers the panel's question,
// round after round, never takes it, never hears of the microphones, never makes the panel's commands
// late, and nothing it sends is carried out; only the question a second start asks is answered to it.
#include "toolbar/link/localserver.h"

#include "linkrawsocket.h"
#include "linksignalrecorder.h"

#include "ipc/localsocketpath.h"

#include <QProcess>
#include <QtTest>

#include <functional>

class TestLinkPanelPeer : public QObject
{
    Q_OBJECT

private slots:
    void strangerNeverTakesThePanelsPlace();
    void strangersCommandsDoNothing_data();
    void strangersCommandsDoNothing();
    void theScreenIsHeldUntilGivenBack_data();
    void theScreenIsHeldUntilGivenBack();
};

// How the panel that holds the screen lets it go.
enum class LetGo { GivenBack, ConnectionGone };
Q_DECLARE_METATYPE(LetGo)

namespace {

QString serverPath()
{
    return platform::LocalSocketPath::fullPath(QLatin1String(LocalServer::ServerName));
}

// Another program of the user on the link (tst_link_strangerpanel), and what it was sent.
class Stranger
{
public:
    Stranger()
    {
        m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_process.start(QStringLiteral(STRANGER_PANEL), QStringList());
    }
    ~Stranger()
    {
        m_process.kill();
        m_process.waitForFinished();
    }

    bool started() { return m_process.waitForStarted(); }
    void send(const QString &text) { m_process.write(text.toUtf8() + '\n'); }
    // Sends the question a second start asks, and waits for its answer: the server has carried out
    // everything sent before it.
    bool settle()
    {
        const int before = answers();
        send(QLatin1String(LocalServer::StartQuestion));
        return QTest::qWaitFor([&] { return answers() > before; }, 15000);
    }
    // Every message it got, the answers to the second start's question aside.
    QStringList got()
    {
        read();
        QStringList got;
        for (const QString &line : m_seen.split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
            if (line.startsWith(QLatin1String("got ")) && !line.startsWith(answerLine()))
                got.append(line);
        }
        return got;
    }

private:
    void read() { m_seen += QString::fromUtf8(m_process.readAllStandardOutput()); }
    int answers()
    {
        read();
        return m_seen.count(answerLine());
    }
    static QString answerLine() { return QStringLiteral("got %1/p").arg(LocalServer::StartAnswer); }

    QProcess m_process;
    QString m_seen;
};

} // namespace

void TestLinkPanelPeer::strangerNeverTakesThePanelsPlace()
{
    LocalServer server;
    QVERIFY(server.isListening());
    QList<std::function<void()>> deadlines;
    server.setEchoDeadline(LocalServer::EchoDeadlineMs,
                           [&deadlines](std::function<void()> expire) { deadlines.append(std::move(expire)); });
    QSignalSpy served(&server, &LocalServer::localSocketReady);

    // Served while no panel program is named, it is a panel no more once DrawletApp is; alone on the
    // link, it is not served again whatever it answers.
    Stranger stranger;
    QVERIFY(stranger.started());
    QTRY_COMPARE(served.count(), 1);
    // This test's own program stands for DrawletApp: its connections are the panel's.
    server.setPanelProgram(QCoreApplication::applicationFilePath());
    QVERIFY(!server.isPanelConnected());
    stranger.send(QStringLiteral("cap_panelReady"));
    stranger.send(QStringLiteral("cap_getRecordTime/p0"));
    QVERIFY(stranger.settle());
    QVERIFY(!server.isPanelConnected());
    QCOMPARE(served.count(), 1);
    const QStringList heardBefore = stranger.got();

    LinkRawSocket panel;
    QVERIFY(panel.connectTo(serverPath()));
    panel.writeFrame(QStringLiteral("cap_panelReady"));
    QTRY_VERIFY(panel.messages().contains(QStringLiteral("cap_getRecordTime")));
    panel.writeFrame(QStringLiteral("cap_getRecordTime/p0"));
    QTRY_COMPARE(served.count(), 2);

    const QString microphones = QStringLiteral("cap_MacUpdateAudioList/p1/pDesk microphone/palsa:desk");
    for (int round = 1; round <= 3; ++round) {
        // Greets and answers again, and the server has read it.
        stranger.send(QStringLiteral("cap_panelReady"));
        stranger.send(QStringLiteral("cap_getRecordTime/p0"));
        QVERIFY(stranger.settle());
        panel.clearMessages();
        bool missed = false;
        server.startRecord([&missed] { missed = true; });
        server.updateAudioList({QStringLiteral("Desk microphone")}, {QStringLiteral("alsa:desk")});
        QTRY_VERIFY(panel.messages().contains(QStringLiteral("cap_startRecord")));
        QVERIFY(panel.messages().contains(microphones));
        panel.writeFrame(QStringLiteral("cap_startRecord"));
        QVERIFY(server.isPanelConnected());
        QCOMPARE(served.count(), 2);
        QVERIFY(!missed);
    }
    // A marker sent to every connection (the panel's echo deadline is held) shows that nothing is on
    // its way to the stranger: it was not even asked again whether it is the panel.
    server.sendMessage(QStringLiteral("cap_showNotification"));
    QVERIFY(QTest::qWaitFor([&] { return panel.messages().contains(QStringLiteral("cap_showNotification")); }, 15000));
    QVERIFY(stranger.settle());
    QCOMPARE(stranger.got(), heardBefore);
}

void TestLinkPanelPeer::strangersCommandsDoNothing_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("fromPanel");

    const auto row = [](const char *name, const char *text, const char *call) {
        const QStringList calls = *call ? QStringList{QString::fromUtf8(call)} : QStringList();
        QTest::newRow(name) << QString::fromUtf8(text) << calls;
    };
    // Every word the panel sends, as it sends it; the record start also as a word it begins.
    row("showLumidesk", "cap_showLumidesk/p10/p20", "lumideskShow(10,20)");
    row("startRecord", "cap_startRecord", "recordStart()");
    row("a word that begins with startRecord", "cap_startRecordX", "recordStart()");
    row("pauseRecord", "cap_pauseRecord", "recordPause()");
    row("stopRecord", "cap_stopRecord/p5", "recordStop(5)");
    row("startLive", "cap_startLive", "liveStart()");
    row("stopLive", "cap_stopLive/p6", "liveStop(6)");
    row("showAudioMenu", "cap_showAudioMenu", "audioMenuShow()");
    row("changeAudioSource", "cap_changeAudioSource/phw:1/p2", "audioSourceChange(\"hw:1\",2)");
    row("MacChangeAudioSource", "cap_MacChangeAudioSource/pMic/pid 7/p1", "audioSourceChange(\"Mic\",\"id 7\",1)");
    row("setAudioSource", "cap_setAudioSource/pMic", "doSaveAudioSetting(\"Mic\")");
    row("removeAudioSource", "cap_removeAudioSource", "audioSourceRemove()");
    row("changeVolume", "cap_changeVolume/p40", "volumeChange(40)");
    row("hideRecordWidget", "cap_hideRecordWidget", "recordWidgetHide()");
    row("hideLiveWidget", "cap_hideLiveWidget", "liveWidgetHide()");
    row("getRecordTime", "cap_getRecordTime/p12", "recordTimeGet(12)");
    row("getLiveTime", "cap_getLiveTime/p7", "liveTimeGet(7)");
    row("the panel's greeting", LocalServer::PanelGreeting, "");
}

// Whatever another program sends, beside the panel or alone, the server does nothing of it; the same
// words from the panel are carried out.
void TestLinkPanelPeer::strangersCommandsDoNothing()
{
    QFETCH(QString, text);
    QFETCH(QStringList, fromPanel);

    LocalServer server;
    QVERIFY(server.isListening());
    server.setPanelProgram(QCoreApplication::applicationFilePath());
    LinkSignalRecorder recorder(&server, {"screenHolderChanged"});
    Stranger stranger;
    QVERIFY(stranger.started());
    stranger.send(text);
    QVERIFY(stranger.settle());
    QCOMPARE(recorder.take(), QStringList());

    LinkRawSocket panel;
    QVERIFY(panel.connectTo(serverPath()));
    panel.writeFrame(QLatin1String(LocalServer::PanelGreeting));
    QTRY_VERIFY(panel.messages().contains(QLatin1String(LocalServer::PanelQuestion)));
    panel.writeFrame(QStringLiteral("cap_getRecordTime/p0"));
    QTRY_VERIFY(server.isPanelConnected());
    QCOMPARE(recorder.take(), QStringList{QStringLiteral("localSocketReady()")});

    stranger.send(text);
    QVERIFY(stranger.settle());
    QCOMPARE(recorder.take(), QStringList());
    QCOMPARE(stranger.got(), QStringList());

    // The panel's own word, then a marker: once the marker is carried out, so is the word.
    const QString marker = QStringLiteral("volumeChange(-3)");
    panel.writeFrame(text);
    panel.writeFrame(QStringLiteral("cap_changeVolume/p-3"));
    QStringList seen;
    QVERIFY(QTest::qWaitFor([&] {
        seen += recorder.take();
        return seen.contains(marker);
    }, 15000));
    seen.removeOne(marker);
    QCOMPARE(seen, fromPanel);
}

void TestLinkPanelPeer::theScreenIsHeldUntilGivenBack_data()
{
    QTest::addColumn<LetGo>("letGo");
    QTest::newRow("given back") << LetGo::GivenBack;
    QTest::newRow("its connection gone") << LetGo::ConnectionGone;
}

// The pen hands the screen to the panel: its process holds it (the main program keeps its windows in
// order with the panel's) until it gives the screen back, as the toolbar hears of it, or its connection
// goes; each change told once.
void TestLinkPanelPeer::theScreenIsHeldUntilGivenBack()
{
    QFETCH(LetGo, letGo);

    LocalServer server;
    QVERIFY(server.isListening());
    // This test's own program stands for DrawletApp.
    server.setPanelProgram(QCoreApplication::applicationFilePath());
    QSignalSpy served(&server, &LocalServer::localSocketReady);
    QSignalSpy changes(&server, &LocalServer::screenHolderChanged);
    LinkRawSocket panel;
    QVERIFY(panel.connectTo(serverPath()));
    panel.writeFrame(QStringLiteral("cap_panelReady"));
    QTRY_VERIFY(panel.messages().contains(QStringLiteral("cap_getRecordTime")));
    panel.writeFrame(QStringLiteral("cap_getRecordTime/p0"));
    QTRY_COMPARE(served.count(), 1);
    QCOMPARE(server.screenHolder(), 0);

    server.hideLumidesk(10, 20);
    QCOMPARE(changes.count(), 1);
    QCOMPARE(server.screenHolder(), QCoreApplication::applicationPid());

    // Let go before the toolbar hears it is given back.
    qint64 holderAsShown = -1;
    connect(&server, &LocalServer::lumideskShow, this, [&] { holderAsShown = server.screenHolder(); });
    if (letGo == LetGo::GivenBack)
        panel.writeFrame(QStringLiteral("cap_showLumidesk/p10/p20"));
    else
        panel.socket()->disconnectFromServer();
    QTRY_COMPARE(changes.count(), 2);
    QCOMPARE(server.screenHolder(), 0);
    QCOMPARE(holderAsShown, letGo == LetGo::GivenBack ? 0 : -1);
}

QTEST_GUILESS_MAIN(TestLinkPanelPeer)
#include "tst_link_panelpeer.moc"
