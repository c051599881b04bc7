// The panel's place on the link belongs to the DrawletApp the main program started, as the kernel tells
// who is at the other end: another program of the user that greets and answers the panel's question,
// round after round, never takes it, never hears of the microphones, and never makes the panel's
// commands late.
#include "toolbar/link/localserver.h"

#include "linkrawsocket.h"

#include "ipc/localsocketpath.h"

#include <QProcess>
#include <QtTest>

#include <functional>

class TestLinkPanelPeer : public QObject
{
    Q_OBJECT

private slots:
    void strangerNeverTakesThePanelsPlace();
    void theScreenIsHeldUntilGivenBack_data();
    void theScreenIsHeldUntilGivenBack();
};

// How the panel that holds the screen lets it go.
enum class LetGo { GivenBack, ConnectionGone };
Q_DECLARE_METATYPE(LetGo)

void TestLinkPanelPeer::strangerNeverTakesThePanelsPlace()
{
    LocalServer server;
    QVERIFY(server.isListening());
    // This test's own program stands for DrawletApp: its connections are the panel's.
    server.setPanelProgram(QCoreApplication::applicationFilePath());
    QList<std::function<void()>> deadlines;
    server.setEchoDeadline(LocalServer::EchoDeadlineMs,
                           [&deadlines](std::function<void()> expire) { deadlines.append(std::move(expire)); });
    QSignalSpy served(&server, &LocalServer::localSocketReady);
    const QString path = platform::LocalSocketPath::fullPath(QLatin1String(LocalServer::ServerName));

    LinkRawSocket panel;
    QVERIFY(panel.connectTo(path));
    panel.writeFrame(QStringLiteral("cap_panelReady"));
    QTRY_VERIFY(panel.messages().contains(QStringLiteral("cap_getRecordTime")));
    panel.writeFrame(QStringLiteral("cap_getRecordTime/p0"));
    QTRY_COMPARE(served.count(), 1);

    QProcess stranger;
    stranger.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    stranger.start(QStringLiteral(STRANGER_PANEL), QStringList());
    QVERIFY(stranger.waitForStarted());
    QString seen;
    QSignalSpy volumes(&server, &LocalServer::volumeChange);
    const auto askedTimes = [&stranger, &seen](int times) {
        return QTest::qWaitFor([&] {
            seen += QString::fromUtf8(stranger.readAllStandardOutput());
            return seen.count(QStringLiteral("got cap_getRecordTime")) >= times;
        }, 15000);
    };
    QVERIFY(askedTimes(1));
    const QString microphones = QStringLiteral("cap_MacUpdateAudioList/p1/pDesk microphone/palsa:desk");
    for (int round = 1; round <= 3; ++round) {
        // Greets and answers again; what it sends after that shows the server has read the answer.
        stranger.write("cap_panelReady\ncap_getRecordTime/p0\n");
        stranger.write(QStringLiteral("cap_changeVolume/p%1\n").arg(round).toUtf8());
        QTRY_COMPARE(volumes.count(), round);
        panel.clearMessages();
        bool missed = false;
        server.startRecord([&missed] { missed = true; });
        server.updateAudioList({QStringLiteral("Desk microphone")}, {QStringLiteral("alsa:desk")});
        QTRY_VERIFY(panel.messages().contains(QStringLiteral("cap_startRecord")));
        QVERIFY(panel.messages().contains(microphones));
        panel.writeFrame(QStringLiteral("cap_startRecord"));
        QVERIFY(server.isPanelConnected());
        QCOMPARE(served.count(), 1);
        QVERIFY(!missed);
    }
    // It heard the question and nothing else: its greeting brings no second question once it has
    // answered, and a marker sent to every connection (the panel's echo deadline is held) shows
    // that nothing more is on its way to it.
    server.sendMessage(QStringLiteral("cap_showNotification"));
    QVERIFY(QTest::qWaitFor([&] { return panel.messages().contains(QStringLiteral("cap_showNotification")); }, 15000));
    stranger.write("cap_panelReady\n");
    stranger.write("cap_changeVolume/p9\n");
    QTRY_COMPARE(volumes.count(), 4);
    QVERIFY(askedTimes(1));
    const QStringList got = seen.split('\n', Qt::SkipEmptyParts).filter(QStringLiteral("got "));
    QCOMPARE(got, QStringList{QStringLiteral("got cap_getRecordTime")});
    stranger.kill();
    stranger.waitForFinished();
}

void TestLinkPanelPeer::theScreenIsHeldUntilGivenBack_data()
{
    QTest::addColumn<LetGo>("letGo");
    QTest::addColumn<bool>("stranger");
    QTest::newRow("given back") << LetGo::GivenBack << false;
    QTest::newRow("its connection gone") << LetGo::ConnectionGone << false;
    QTest::newRow("a stranger's, given back") << LetGo::GivenBack << true;
}

// The pen hands the screen to the panel: its process holds it (the main program keeps its windows in
// order with the panel's) until it gives the screen back, as the toolbar hears of it, or its connection
// goes; each change told once. Another program of the user that answers as the panel does, served while
// DrawletApp has no connection, is handed the screen as the panel is, but never named its holder: the
// main program does nothing with its windows.
void TestLinkPanelPeer::theScreenIsHeldUntilGivenBack()
{
    QFETCH(LetGo, letGo);
    QFETCH(bool, stranger);

    LocalServer server;
    QVERIFY(server.isListening());
    // This test's own program stands for DrawletApp.
    server.setPanelProgram(QCoreApplication::applicationFilePath());
    QSignalSpy served(&server, &LocalServer::localSocketReady);
    QSignalSpy changes(&server, &LocalServer::screenHolderChanged);
    LinkRawSocket panel;
    QProcess other;
    if (stranger) {
        other.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        other.start(QStringLiteral(STRANGER_PANEL), QStringList());
        QVERIFY(other.waitForStarted());
    } else {
        QVERIFY(panel.connectTo(platform::LocalSocketPath::fullPath(QLatin1String(LocalServer::ServerName))));
        panel.writeFrame(QStringLiteral("cap_panelReady"));
        QTRY_VERIFY(panel.messages().contains(QStringLiteral("cap_getRecordTime")));
        panel.writeFrame(QStringLiteral("cap_getRecordTime/p0"));
    }
    QTRY_COMPARE(served.count(), 1);
    QCOMPARE(server.screenHolder(), 0);

    server.hideLumidesk(10, 20);
    QCOMPARE(changes.count(), 1);
    QCOMPARE(server.screenHolder(), stranger ? 0 : QCoreApplication::applicationPid());

    // Let go before the toolbar hears it is given back.
    qint64 holderAsShown = -1;
    connect(&server, &LocalServer::lumideskShow, this, [&] { holderAsShown = server.screenHolder(); });
    if (letGo == LetGo::GivenBack && stranger)
        other.write("cap_showLumidesk/p10/p20\n");
    else if (letGo == LetGo::GivenBack)
        panel.writeFrame(QStringLiteral("cap_showLumidesk/p10/p20"));
    else
        panel.socket()->disconnectFromServer();
    QTRY_COMPARE(changes.count(), 2);
    QCOMPARE(server.screenHolder(), 0);
    QCOMPARE(holderAsShown, letGo == LetGo::GivenBack ? 0 : -1);
    if (stranger) {
        other.kill();
        other.waitForFinished();
    }
}

QTEST_GUILESS_MAIN(TestLinkPanelPeer)
#include "tst_link_panelpeer.moc"
