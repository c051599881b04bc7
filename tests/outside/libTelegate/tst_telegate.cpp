#include "logratelimit.h"
#include "passingconnections.h"
#include "peerowner.h"
#include "telegate.h"
#include "telegateframe.h"

#include <QProcess>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>
#include <QAbstractEventDispatcher>
#include <QDeadlineTimer>
#include <QtEndian>
#include <QtTest>

#include <algorithm>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

Q_DECLARE_METATYPE(QList<QByteArray>)
Q_DECLARE_METATYPE(PeerOwner::Method)
Q_DECLARE_METATYPE(std::optional<uint>)
Q_DECLARE_METATYPE(QHostAddress)

namespace {

// How a phone beside a flood reads what it is sent.
enum Reading {
    AtOnce,
    // A little at a time, as a phone on a slow network.
    Slowly,
    Never,
};

} // namespace

Q_DECLARE_METATYPE(Reading)

namespace {

// A phone: connects, writes what it is given and reads the frames the server sends.
class Phone
{
public:
    explicit Phone(quint16 port, const QHostAddress &address = QHostAddress(QHostAddress::LocalHost))
    {
        m_socket.connectToHost(address, port);
    }

    bool connected() { return m_socket.state() == QAbstractSocket::ConnectedState || m_socket.waitForConnected(5000); }
    void write(const QByteArray &bytes)
    {
        m_socket.write(bytes);
        m_socket.flush();
    }
    bool isOpen() const { return m_socket.state() == QAbstractSocket::ConnectedState; }

    // The frames received so far, as (id, payload).
    QList<QPair<quint32, QByteArray>> frames()
    {
        m_buffer.append(m_socket.readAll());
        int used = 0;
        while (m_buffer.size() - used >= TelegateFrame::HeaderSize) {
            const quint32 id = qFromLittleEndian<quint32>(m_buffer.constData() + used);
            const quint32 length = qFromLittleEndian<quint32>(m_buffer.constData() + used + 4);
            if (quint32(m_buffer.size() - used) < TelegateFrame::HeaderSize + length)
                break;
            m_frames.append({id, m_buffer.mid(used + TelegateFrame::HeaderSize, int(length))});
            used += TelegateFrame::HeaderSize + int(length);
        }
        m_buffer.remove(0, used);
        return m_frames;
    }

    QTcpSocket m_socket;

private:
    QByteArray m_buffer;
    QList<QPair<quint32, QByteArray>> m_frames;
};

QByteArray header(quint32 id, quint32 length)
{
    QByteArray bytes(8, Qt::Uninitialized);
    qToLittleEndian<quint32>(id, bytes.data());
    qToLittleEndian<quint32>(length, bytes.data() + 4);
    return bytes;
}

// A client's own end as the server's log names it.
QString peerName(const QTcpSocket &client)
{
    const QString address = client.localAddress().toString();
    const QString host = client.localAddress().protocol() == QAbstractSocket::IPv6Protocol
            ? QStringLiteral("[%1]").arg(address)
            : address;
    return QStringLiteral("%1:%2").arg(host).arg(client.localPort());
}

// The number of phones served at a time is part of the server's contract: pinned here rather than
// read from the server, so that a changed limit fails these tests.
constexpr int MostPhones = 8;

// A step of a script of phones: connect one more, or let phone n send a command.
constexpr int ConnectOne = -1;

QList<int> connectMore(int count)
{
    QList<int> steps;
    for (int i = 0; i < count; ++i)
        steps.append(ConnectOne);
    return steps;
}

// Another user's program on this computer: a shell run under another user id that connects, sends a
// greeting and reads until the server closes the connection. Exits with 0 once closed, 3 when it could
// not connect.
void startAs(uint uid, quint16 port, QProcess *client)
{
    const QString script = QStringLiteral(
            "exec 3<>/dev/tcp/127.0.0.1/%1 || exit 3\n"
            "printf '\\x43\\x04\\x00\\x80\\x04\\x00\\x00\\x00\\x65\\x00\\x00\\x00' >&3 2>/dev/null\n"
            "cat <&3 >/dev/null 2>&1\n"
            "exit 0\n").arg(port);
    client->setWorkingDirectory(QStringLiteral("/"));
    client->start(QStringLiteral("setpriv"), {QStringLiteral("--reuid=%1").arg(uid), QStringLiteral("--regid=%1").arg(uid),
                                              QStringLiteral("--clear-groups"), QStringLiteral("--"),
                                              QStringLiteral("bash"), QStringLiteral("-c"), script});
}

// Another user's program connecting count times, one connection after the other: each waits until the
// server has closed it, so every one was judged once the program has ended.
void floodAs(uint uid, quint16 port, int count, QProcess *flood)
{
    const QString script = QStringLiteral(
            "for ((i = 0; i < %1; ++i)); do\n"
            "  exec 3<>/dev/tcp/127.0.0.1/%2 || exit 3\n"
            "  read -r -n 1 -u 3 2>/dev/null\n"
            "  exec 3<&-\n"
            "done\n").arg(count).arg(port);
    flood->setWorkingDirectory(QStringLiteral("/"));
    flood->start(QStringLiteral("setpriv"), {QStringLiteral("--reuid=%1").arg(uid), QStringLiteral("--regid=%1").arg(uid),
                                             QStringLiteral("--clear-groups"), QStringLiteral("--"),
                                             QStringLiteral("bash"), QStringLiteral("-c"), script});
}

// The server's own warnings, kept while an object of this lives; every other message goes on.
class TelegateLog
{
public:
    TelegateLog() { s_previous = qInstallMessageHandler(keep); }
    ~TelegateLog()
    {
        qInstallMessageHandler(s_previous);
        s_lines.clear();
    }
    QStringList lines() const { return s_lines; }

private:
    static void keep(QtMsgType type, const QMessageLogContext &context, const QString &message)
    {
        if (qstrcmp(context.category, "lumidesk.telegate") == 0 && type == QtWarningMsg)
            s_lines.append(message);
        else
            s_previous(type, context, message);
    }

    static QtMessageHandler s_previous;
    static QStringList s_lines;
};

QtMessageHandler TelegateLog::s_previous = nullptr;
QStringList TelegateLog::s_lines;

// The information lines of the server, which the log keeps at level 6.
QStringList infoLines;

void keepInfo(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    if (qstrcmp(context.category, "lumidesk.telegate") == 0 && type == QtInfoMsg)
        infoLines.append(message);
}

// Runs the event loop until done() holds, looking again at each signal the spy sees; unlike QTest's
// waits, with no sleep between passes, which would hold a flood back as much as its reader.
bool waitOn(QSignalSpy &spy, const std::function<bool()> &done, int timeoutMs)
{
    QDeadlineTimer deadline(timeoutMs);
    while (!done()) {
        if (deadline.hasExpired() || !spy.wait(int(qMax<qint64>(1, deadline.remainingTime()))))
            return done();
    }
    return true;
}

bool canRunAs(uint uid)
{
    return QProcess::execute(QStringLiteral("setpriv"), {QStringLiteral("--reuid=%1").arg(uid),
                                                         QStringLiteral("--regid=%1").arg(uid),
                                                         QStringLiteral("--clear-groups"), QStringLiteral("true")})
            == 0;
}

} // namespace

class TestTelegate : public QObject
{
    Q_OBJECT

private slots:
    void listensOnLoopbackAtTheBuildPort();
    void takesAnotherPortWhenItsOwnIsTaken();
    void commandsArriveWhole_data();
    void commandsArriveWhole();
    void messagesReachEveryPhone();
    void brokenPhoneClosedAlone_data();
    void brokenPhoneClosedAlone();
    void fullServerMakesRoom_data();
    void fullServerMakesRoom();
    void firstCommandIsAwaited_data();
    void firstCommandIsAwaited();
    void onlyOwnUsersProgramsServed_data();
    void onlyOwnUsersProgramsServed();
    void peerOwnerOfRealConnections_data();
    void peerOwnerOfRealConnections();
    void anotherUsersProgramRefused();
    void floodsAreCounted_data();
    void floodsAreCounted();
    void phoneThatStopsReadingIsGivenUp();
    void connectionsInALoopAreCounted();
    void aClientSendingWithoutPauseTakesTurns_data();
    void aClientSendingWithoutPauseTakesTurns();
    void commandsWaitWhileTheProgramCatchesUp();
    void aProgramThatStaysBehindHoldsPhonesOnlyAWhile();
    void onlyTheCommandsHeldBackWait();
    void largeCommandsHeldBackArriveWhole();
    void aMessageGoesOutAsFastAsThePhoneTakesIt();
    void aFloodGoesAtThePaceOfThePhonesThatRead_data();
    void aFloodGoesAtThePaceOfThePhonesThatRead();
    void connectionsThatComeAndGoPushNoPhoneOut_data();
    void connectionsThatComeAndGoPushNoPhoneOut();
    void closingTakesNoFurtherPhone();
};

void TestTelegate::listensOnLoopbackAtTheBuildPort()
{
    QCOMPARE(Telegate::defaultPort(), quint16(LUMIDESK_REMOTE_PORT));
    QCOMPARE(Telegate::defaultAddress(), QHostAddress(QHostAddress::LocalHost));
    // Another program (or test) may hold the port; the server then still listens, elsewhere.
    QTcpServer probe;
    const bool portFree = probe.listen(QHostAddress::LocalHost, Telegate::defaultPort());
    probe.close();

    Telegate server;
    QVERIFY(server.isListening());
    QCOMPARE(server.serverAddress(), QHostAddress(QHostAddress::LocalHost));
    // A test running beside this one may take the port between the probe and the server; then it is
    // still held when probed again.
    if (portFree && server.serverPort() != Telegate::defaultPort()) {
        QTcpServer again;
        QVERIFY2(!again.listen(QHostAddress::LocalHost, Telegate::defaultPort()),
                 "the build port was free, yet the server listens elsewhere");
    }
    QVERIFY(server.serverPort() != 0);
}

void TestTelegate::takesAnotherPortWhenItsOwnIsTaken()
{
    QTcpServer other;
    QVERIFY(other.listen(QHostAddress::LocalHost, 0));
    Telegate server(QHostAddress::LocalHost, other.serverPort());
    QVERIFY(server.isListening());
    QVERIFY(server.serverPort() != 0);
    QVERIFY(server.serverPort() != other.serverPort());

    Phone phone(server.serverPort());
    QVERIFY(phone.connected());
    QTRY_COMPARE(server.clientCount(), 1);
}

void TestTelegate::commandsArriveWhole_data()
{
    QTest::addColumn<QList<QByteArray>>("writes");
    QTest::addColumn<QList<quint32>>("ids");
    QTest::addColumn<QList<QByteArray>>("payloads");

    const QByteArray record = TelegateFrame::encode(0x80000004, QByteArray::fromHex("01000000"));
    const QByteArray greeting = TelegateFrame::encode(0x80000443, QByteArray::fromHex("65000000"));
    const QByteArray empty = TelegateFrame::encode(0x80000005, QByteArray());
    const QByteArray largest = TelegateFrame::encode(0x80000200, QByteArray(TelegateFrame::MaxPayload, 'x'));

    QList<QByteArray> byteByByte;
    for (char c : record)
        byteByByte.append(QByteArray(1, c));
    QTest::newRow("one frame") << QList<QByteArray>{record} << QList<quint32>{0x80000004}
                               << QList<QByteArray>{QByteArray::fromHex("01000000")};
    QTest::newRow("byte by byte") << byteByByte << QList<quint32>{0x80000004}
                                  << QList<QByteArray>{QByteArray::fromHex("01000000")};
    QTest::newRow("three in one write, one empty")
            << QList<QByteArray>{record + empty + greeting} << QList<quint32>{0x80000004, 0x80000005, 0x80000443}
            << QList<QByteArray>{QByteArray::fromHex("01000000"), QByteArray(), QByteArray::fromHex("65000000")};
    QTest::newRow("split inside the header, then the rest")
            << QList<QByteArray>{greeting.left(5), greeting.mid(5) + record.left(9), record.mid(9)}
            << QList<quint32>{0x80000443, 0x80000004}
            << QList<QByteArray>{QByteArray::fromHex("65000000"), QByteArray::fromHex("01000000")};
    QTest::newRow("64 KiB exactly") << QList<QByteArray>{largest} << QList<quint32>{0x80000200}
                                    << QList<QByteArray>{QByteArray(TelegateFrame::MaxPayload, 'x')};
}

void TestTelegate::commandsArriveWhole()
{
    QFETCH(QList<QByteArray>, writes);
    QFETCH(QList<quint32>, ids);
    QFETCH(QList<QByteArray>, payloads);

    Telegate server(QHostAddress::LocalHost, 0);
    QSignalSpy received(&server, &Telegate::fromClientCmd);
    Phone phone(server.serverPort());
    QVERIFY(phone.connected());
    for (const QByteArray &bytes : writes) {
        phone.write(bytes);
        QTest::qWait(5);
    }
    QTRY_COMPARE(received.size(), ids.size());
    for (int i = 0; i < ids.size(); ++i) {
        QCOMPARE(received.at(i).at(0).toUInt(), ids.at(i));
        QCOMPARE(received.at(i).at(1).toByteArray(), payloads.at(i));
    }
    QVERIFY(phone.isOpen());
}

void TestTelegate::messagesReachEveryPhone()
{
    Telegate server(QHostAddress::LocalHost, 0);
    std::vector<std::unique_ptr<Phone>> phones;
    for (int i = 0; i < 3; ++i) {
        phones.push_back(std::make_unique<Phone>(server.serverPort()));
        QVERIFY(phones.back()->connected());
    }
    QTRY_COMPARE(server.clientCount(), 3);

    QCOMPARE(server.sendDataToClient(0x80000003, QByteArray()), 3);
    QCOMPARE(server.sendDataToClient(0x80000004, QByteArray::fromHex("0100000005000000")), 3);
    for (const auto &phone : phones) {
        QTRY_COMPARE(phone->frames().size(), 2);
        QCOMPARE(phone->frames().at(0), qMakePair(quint32(0x80000003), QByteArray()));
        QCOMPARE(phone->frames().at(1), qMakePair(quint32(0x80000004), QByteArray::fromHex("0100000005000000")));
    }

    phones.front()->m_socket.disconnectFromHost();
    QTRY_COMPARE(server.clientCount(), 2);
    QCOMPARE(server.sendDataToClient(0x80000003, QByteArray()), 2);
}

void TestTelegate::brokenPhoneClosedAlone_data()
{
    QTest::addColumn<QByteArray>("bytes");

    QTest::newRow("frame over 64 KiB") << header(0x80000200, TelegateFrame::MaxPayload + 1);
    QTest::newRow("length far too large") << header(0x80000004, 0xFFFFFFFFu);
    QTest::newRow("not a command id") << header(0x12345678, 4) + QByteArray(4, '\0');
    QTest::newRow("an HTTP request") << QByteArray("GET / HTTP/1.1\r\nHost: x\r\n\r\n");
    QTest::newRow("good frame, then garbage")
            << TelegateFrame::encode(0x80000004, QByteArray(4, '\0')) + QByteArray("\x01\x02\x03\x04\x05\x06\x07\x08", 8);
}

void TestTelegate::brokenPhoneClosedAlone()
{
    QFETCH(QByteArray, bytes);

    Telegate server(QHostAddress::LocalHost, 0);
    QSignalSpy received(&server, &Telegate::fromClientCmd);
    Phone good(server.serverPort());
    Phone broken(server.serverPort());
    QVERIFY(good.connected());
    QVERIFY(broken.connected());
    QTRY_COMPARE(server.clientCount(), 2);

    broken.write(bytes);
    QTRY_VERIFY(!broken.isOpen());
    QCOMPARE(server.clientCount(), 1);
    const int before = received.size();
    QVERIFY(before <= 1);

    good.write(TelegateFrame::encode(0x80000005, QByteArray()));
    QTRY_COMPARE(received.size(), before + 1);
    QCOMPARE(received.last().at(0).toUInt(), 0x80000005u);
    QCOMPARE(server.sendDataToClient(0x80000003, QByteArray()), 1);
    QTRY_COMPARE(good.frames().size(), 1);
    QVERIFY(server.isListening());
}

void TestTelegate::fullServerMakesRoom_data()
{
    QTest::addColumn<QList<int>>("script");
    QTest::addColumn<int>("closed");

    const QList<int> eight = connectMore(MostPhones);
    QTest::newRow("eight idle connections: the first") << eight << 0;
    QTest::newRow("all spoke: the one silent longest") << eight + QList<int>{3, 1, 0, 2, 4, 5, 6, 7} << 3;
    QTest::newRow("one spoke again") << eight + QList<int>{0, 1, 2, 3, 4, 5, 6, 7, 0} << 1;
    QTest::newRow("one never spoke: it goes before those that did")
            << connectMore(MostPhones - 1) + QList<int>{0, 1, 2, 3, 4, 5, 6, ConnectOne} << 7;
}

// A full server serves a further phone at once, closing the connection that is least likely a phone.
void TestTelegate::fullServerMakesRoom()
{
    QFETCH(QList<int>, script);
    QFETCH(int, closed);

    Telegate server(QHostAddress::LocalHost, 0);
    // Only making room can let the newcomer in, never the first command's deadline.
    server.setFirstFrameTimeout(10 * 60 * 1000);
    QSignalSpy received(&server, &Telegate::fromClientCmd);
    std::vector<std::unique_ptr<Phone>> phones;
    for (const int step : script) {
        if (step == ConnectOne) {
            phones.push_back(std::make_unique<Phone>(server.serverPort()));
            QVERIFY(phones.back()->connected());
            QTRY_COMPARE(server.clientCount(), int(phones.size()));
        } else {
            const int before = received.size();
            phones.at(size_t(step))->write(TelegateFrame::encode(0x80000005, QByteArray()));
            QTRY_COMPARE(received.size(), before + 1);
        }
    }
    QCOMPARE(server.clientCount(), MostPhones);

    Phone newcomer(server.serverPort());
    QVERIFY(newcomer.connected());
    const int before = received.size();
    newcomer.write(TelegateFrame::encode(0x80000443, QByteArray::fromHex("66000000")));
    QTRY_COMPARE_WITH_TIMEOUT(received.size(), before + 1, 20000);
    QCOMPARE(received.last().at(0).toUInt(), 0x80000443u);
    QTRY_VERIFY(!phones.at(size_t(closed))->isOpen());
    QCOMPARE(server.clientCount(), MostPhones);
    for (size_t i = 0; i < phones.size(); ++i) {
        if (int(i) != closed)
            QVERIFY2(phones.at(i)->isOpen(), qPrintable(QString::number(i)));
    }
    QCOMPARE(server.sendDataToClient(0x80000443, QByteArray()), MostPhones);
    QTRY_COMPARE(newcomer.frames().size(), 1);
}

void TestTelegate::firstCommandIsAwaited_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<bool>("kept");

    const QByteArray command = TelegateFrame::encode(0x80000443, QByteArray::fromHex("66000000"));
    QTest::newRow("nothing") << QByteArray() << false;
    QTest::newRow("half a header") << command.left(4) << false;
    QTest::newRow("a command without its payload") << command.left(TelegateFrame::HeaderSize + 1) << false;
    QTest::newRow("a whole command") << command << true;
}

void TestTelegate::firstCommandIsAwaited()
{
    QFETCH(QByteArray, bytes);
    QFETCH(bool, kept);

    Telegate server(QHostAddress::LocalHost, 0);
    server.setFirstFrameTimeout(1500);
    QSignalSpy received(&server, &Telegate::fromClientCmd);
    Phone tested(server.serverPort());
    QVERIFY(tested.connected());
    QTRY_COMPARE(server.clientCount(), 1);
    if (!bytes.isEmpty())
        tested.write(bytes);

    // A connection made after it and silent throughout: once that one is closed, the tested one's
    // deadline has passed too.
    Phone later(server.serverPort());
    QVERIFY(later.connected());
    QTRY_VERIFY_WITH_TIMEOUT(!later.isOpen(), 20000);
    QCOMPARE(server.clientCount(), kept ? 1 : 0);
    QTRY_COMPARE(tested.isOpen(), kept);
    QCOMPARE(received.size(), kept ? 1 : 0);
}

void TestTelegate::onlyOwnUsersProgramsServed_data()
{
    QTest::addColumn<QHostAddress>("listenAt");
    QTest::addColumn<std::optional<uint>>("owner");
    QTest::addColumn<int>("othersConnected");
    QTest::addColumn<bool>("served");

    const uint us = PeerOwner::currentUid();
    const std::optional<uint> stranger = us + 1;
    const QHostAddress loopback(QHostAddress::LocalHost);
    QTest::newRow("ours") << loopback << std::optional<uint>(us) << 0 << true;
    QTest::newRow("another user's") << loopback << stranger << 0 << false;
    QTest::newRow("nobody's found") << loopback << std::optional<uint>() << 0 << false;
    QTest::newRow("another user's, on a full server") << loopback << stranger << MostPhones << false;
    QTest::newRow("another user's, IPv6 loopback") << QHostAddress(QHostAddress::LocalHostIPv6) << stranger << 0
                                                   << false;
    // Open to the network, the server cannot tell a phone's user: peers keep being served.
    QTest::newRow("another user's, network listener") << QHostAddress(QHostAddress::AnyIPv4) << stranger << 0 << true;
}

// Who owns the peer comes from a table here; the lookups themselves are tested below.
void TestTelegate::onlyOwnUsersProgramsServed()
{
    QFETCH(QHostAddress, listenAt);
    QFETCH(std::optional<uint>, owner);
    QFETCH(int, othersConnected);
    QFETCH(bool, served);

    Telegate server(listenAt, 0);
    QVERIFY(server.isListening());
    QHash<quint16, std::optional<uint>> owners;
    server.setPeerUidLookup([&owners](const QAbstractSocket &connection) { return owners.value(connection.peerPort()); });
    const QHostAddress connectTo = listenAt.isLoopback() ? listenAt : QHostAddress(QHostAddress::LocalHost);
    QSignalSpy received(&server, &Telegate::fromClientCmd);

    std::vector<std::unique_ptr<Phone>> others;
    for (int i = 0; i < othersConnected; ++i) {
        others.push_back(std::make_unique<Phone>(server.serverPort(), connectTo));
        // The server accepts in the event loop, which waiting for the connection does not run.
        QVERIFY(others.back()->connected());
        owners.insert(others.back()->m_socket.localPort(), PeerOwner::currentUid());
        QTRY_COMPARE(server.clientCount(), i + 1);
    }

    Phone tested(server.serverPort(), connectTo);
    QVERIFY(tested.connected());
    owners.insert(tested.m_socket.localPort(), owner);
    if (!served) {
        QTest::ignoreMessage(QtWarningMsg,
                             QRegularExpression(QStringLiteral("^refused the connection from %1: ")
                                                        .arg(QRegularExpression::escape(peerName(tested.m_socket)))));
    }
    tested.write(TelegateFrame::encode(0x80000443, QByteArray::fromHex("66000000")));
    if (served) {
        QTRY_COMPARE(received.size(), 1);
        QCOMPARE(server.clientCount(), othersConnected + 1);
        QVERIFY(tested.isOpen());
    } else {
        QTRY_VERIFY(!tested.isOpen());
        QCOMPARE(received.size(), 0);
        QCOMPARE(server.clientCount(), othersConnected);
        for (const auto &other : others)
            QVERIFY(other->isOpen());
    }
}

void TestTelegate::peerOwnerOfRealConnections_data()
{
    QTest::addColumn<QHostAddress>("address");
    QTest::addColumn<PeerOwner::Method>("method");
    QTest::addColumn<int>("connections");

    for (const auto &[name, address] : {std::make_pair("IPv4", QHostAddress::LocalHost),
                                        std::make_pair("IPv6", QHostAddress::LocalHostIPv6)}) {
        QTest::addRow("%s, asking the kernel", name) << QHostAddress(address) << PeerOwner::SocketDiagnostics << 1;
        QTest::addRow("%s, socket tables", name) << QHostAddress(address) << PeerOwner::SocketTables << 1;
        // Tables far longer than one read, as under a flood of connections.
        QTest::addRow("%s, socket tables of 150 connections", name)
                << QHostAddress(address) << PeerOwner::SocketTables << 150;
    }
}

// Either end of a connection made here is ours, seen from the other end.
void TestTelegate::peerOwnerOfRealConnections()
{
    QFETCH(QHostAddress, address);
    QFETCH(PeerOwner::Method, method);
    QFETCH(int, connections);

    QTcpServer listener;
    QVERIFY(listener.listen(address, 0));
    std::vector<std::unique_ptr<QTcpSocket>> clients;
    std::vector<std::unique_ptr<QTcpSocket>> accepted;
    for (int i = 0; i < connections; ++i) {
        clients.push_back(std::make_unique<QTcpSocket>());
        clients.back()->connectToHost(address, listener.serverPort());
        QVERIFY(clients.back()->waitForConnected(10000));
        QVERIFY(listener.waitForNewConnection(10000));
        accepted.emplace_back(listener.nextPendingConnection());
        QVERIFY(accepted.back());
    }

    const std::optional<uint> us = PeerOwner::currentUid();
    for (int i = 0; i < connections; ++i) {
        QCOMPARE(PeerOwner::uidOf(*accepted.at(i), method), us);
        QCOMPARE(PeerOwner::uidOf(*clients.at(i), method), us);
        QCOMPARE(PeerOwner::uidOf(*accepted.at(i)), us);
    }
    QCOMPARE(PeerOwner::uidOf(QTcpSocket()), std::optional<uint>());
}

// A real program of another user, where this test may start one (it runs with the right to).
void TestTelegate::anotherUsersProgramRefused()
{
    const uint stranger = PeerOwner::currentUid() == 65534 ? 65533 : 65534;
    if (!canRunAs(stranger)) {
        // As root (as CI runs) setpriv always can, so a failure there is a fault, never a quiet pass.
        QVERIFY2(PeerOwner::currentUid() != 0, "setpriv cannot start a program of another user");
        qInfo("no other user's program can be started here; the refusal is checked with a table only");
        return;
    }

    // The lookups find its user.
    QTcpServer listener;
    QVERIFY(listener.listen(QHostAddress::LocalHost, 0));
    QProcess looked;
    startAs(stranger, listener.serverPort(), &looked);
    QVERIFY(listener.waitForNewConnection(20000));
    std::unique_ptr<QTcpSocket> accepted(listener.nextPendingConnection());
    QCOMPARE(PeerOwner::uidOf(*accepted, PeerOwner::SocketDiagnostics), std::optional<uint>(stranger));
    QCOMPARE(PeerOwner::uidOf(*accepted, PeerOwner::SocketTables), std::optional<uint>(stranger));
    accepted->abort();
    QVERIFY(looked.waitForFinished(20000));
    QCOMPARE(looked.exitCode(), 0);

    // The server closes it as it connects, and serves ours still.
    Telegate server(QHostAddress::LocalHost, 0);
    QSignalSpy received(&server, &Telegate::fromClientCmd);
    QTest::ignoreMessage(QtWarningMsg,
                         QRegularExpression(QStringLiteral("^refused the connection from 127\\.0\\.0\\.1:\\d+: it "
                                                           "belongs to user %1, ").arg(stranger)));
    QProcess refused;
    startAs(stranger, server.serverPort(), &refused);
    QTRY_COMPARE_WITH_TIMEOUT(refused.state(), QProcess::NotRunning, 20000);
    QCOMPARE(refused.exitCode(), 0);
    QCOMPARE(received.size(), 0);
    QCOMPARE(server.clientCount(), 0);

    Phone ours(server.serverPort());
    QVERIFY(ours.connected());
    ours.write(TelegateFrame::encode(0x80000443, QByteArray::fromHex("66000000")));
    QTRY_COMPARE(received.size(), 1);
}

void TestTelegate::floodsAreCounted_data()
{
    QTest::addColumn<bool>("garbage");
    QTest::addColumn<QString>("line");
    QTest::addColumn<QString>("count");

    QTest::newRow("another user's program connecting")
            << false << "^refused the connection from " << "refused %1 more connections within 60 s, not logged one by one";
    QTest::newRow("the user's own program sending garbage")
            << true << "^closing the phone at "
            << "closed %1 more phones within 60 s, not logged one by one";
}

// A program connecting by the thousand fills no disk: the log holds the first few lines of the kind
// and the count of the rest, and the user's phone is answered all along.
void TestTelegate::floodsAreCounted()
{
    QFETCH(bool, garbage);
    QFETCH(QString, line);
    QFETCH(QString, count);

    const int flood = 2000;
    const uint us = PeerOwner::currentUid();
    const uint stranger = us == 65534 ? 65533 : 65534;
    const bool realStranger = !garbage && canRunAs(stranger);
    QVERIFY2(garbage || realStranger || us != 0, "setpriv cannot start a program of another user");
    TelegateLog log;
    auto server = std::make_unique<Telegate>(QHostAddress::LocalHost, 0);
    QSignalSpy received(server.get(), &Telegate::fromClientCmd);
    connect(server.get(), &Telegate::fromClientCmd, server.get(),
            [&server](unsigned id, const QByteArray &payload) { server->sendDataToClient(id, payload); });
    Phone ours(server->serverPort());
    QVERIFY(ours.connected());
    if (!garbage && !realStranger) {
        // Where no program of another user can be started, the lookup makes every other connection one.
        server->setPeerUidLookup([port = ours.m_socket.localPort(), us, stranger](const QAbstractSocket &connection) {
            return std::optional<uint>(connection.peerPort() == port ? us : stranger);
        });
    }

    QProcess program;
    if (realStranger)
        floodAs(stranger, server->serverPort(), flood, &program);
    // In this process, a few at a time, each made whole, so the listener's queue never overflows;
    // each few are let go once closed, so the flood takes no more than a few descriptors.
    std::vector<std::unique_ptr<Phone>> few;
    int made = 0;
    const auto flooding = [&] {
        if (realStranger)
            return program.state() != QProcess::NotRunning;
        if (made == flood)
            return false;
        for (; few.size() < 20; ++made) {
            few.push_back(std::make_unique<Phone>(server->serverPort()));
            if (!few.back()->connected())
                return false;
            if (garbage)
                few.back()->write(header(0x12345678, 0));
        }
        return true;
    };
    int exchanges = 0;
    do {
        for (const auto &other : few)
            QTRY_VERIFY(!other->isOpen());
        few.clear();
        ++exchanges;
        ours.write(TelegateFrame::encode(0x80000243, QByteArray::number(exchanges)));
        QTRY_COMPARE(received.size(), exchanges);
        QTRY_COMPARE(ours.frames().size(), exchanges);
    } while (flooding());
    if (realStranger)
        QCOMPARE(program.exitCode(), 0);
    QCOMPARE(server->clientCount(), 1);
    QVERIFY(ours.isOpen());

    const QStringList lines = log.lines().filter(QRegularExpression(line));
    QVERIFY2(!lines.isEmpty() && lines.size() <= 10, qPrintable(QString::number(lines.size())));
    QCOMPARE(log.lines().size(), lines.size());
    // The count comes at the end of the minute, or when the server goes.
    server.reset();
    QCOMPARE(log.lines().size(), lines.size() + 1);
    QCOMPARE(log.lines().last(), count.arg(flood - lines.size()));
}

// A program of the user that connects and goes in a loop costs the log at level 6 the first few
// lines a minute and a count, not a line a connection.
void TestTelegate::connectionsInALoopAreCounted()
{
    constexpr int Connections = 200;
    infoLines.clear();
    const QtMessageHandler before = qInstallMessageHandler(keepInfo);
    auto server = std::make_unique<Telegate>(QHostAddress::LocalHost, 0);
    for (int i = 0; i < Connections; ++i) {
        {
            Phone phone(server->serverPort());
            QVERIFY(phone.connected());
            QTRY_COMPARE(server->clientCount(), 1);
        }
        QTRY_COMPARE(server->clientCount(), 0);
    }
    const int connected = infoLines.filter(QStringLiteral("phone connected from")).size();
    server.reset();
    qInstallMessageHandler(before);
    QVERIFY2(connected >= 1 && connected <= LogRateLimit::DefaultBurst, qPrintable(QString::number(connected)));
    QCOMPARE(infoLines.filter(QStringLiteral("more phone connections within 60 s, not logged one by one")),
             QStringList{QStringLiteral("%1 more phone connections within 60 s, not logged one by one")
                                 .arg(Connections - connected)});
}

void TestTelegate::aClientSendingWithoutPauseTakesTurns_data()
{
    QTest::addColumn<int>("flood");
    QTest::addColumn<int>("commandMs");
    QTest::addColumn<int>("mostBefore");

    QTest::newRow("quick commands") << 5000 << 0 << 4 * Telegate::FramesPerTurn;
    // Each takes more than half a turn's time, as a recording's start does: two of them end a turn.
    const int slow = Telegate::TurnMs / 2 + 1;
    QTest::newRow("slow commands") << 100 << slow << 4 * 2;
}

// A client that sends commands as fast as it can is served a turn at a time: another phone's command,
// sent after the flood's, is handed on after the flood's first turns, not behind all of it, however
// long the flood's commands take.
void TestTelegate::aClientSendingWithoutPauseTakesTurns()
{
    QFETCH(int, flood);
    QFETCH(int, commandMs);
    QFETCH(int, mostBefore);

    Telegate server(QHostAddress::LocalHost, 0);
    QList<quint32> ids;
    connect(&server, &Telegate::fromClientCmd, &server, [&ids, commandMs](unsigned id, const QByteArray &) {
        ids.append(id);
        // The work a command makes: at least this long, however loaded the machine.
        if (commandMs > 0)
            QThread::msleep(ulong(commandMs));
    });
    Phone flooder(server.serverPort());
    Phone ours(server.serverPort());
    QVERIFY(flooder.connected() && ours.connected());
    QTRY_COMPARE(server.clientCount(), 2);

    QByteArray frames;
    for (int i = 0; i < flood; ++i)
        frames += TelegateFrame::encode(0x80000243, QByteArray(4, '\x07'));
    flooder.write(frames);
    ours.write(TelegateFrame::encode(0x80000005, QByteArray()));
    QTRY_COMPARE_WITH_TIMEOUT(ids.size(), flood + 1, 30000);
    const int turn = ids.indexOf(0x80000005);
    QVERIFY2(turn >= 0 && turn <= mostBefore, qPrintable(QString::number(turn)));
}

// Each of the flood's commands leaves the program behind until the next pass of the event loop (as a
// record start that the panel is to echo does): the phone that came second is served after the
// flood's next command, not after all of them.
void TestTelegate::commandsWaitWhileTheProgramCatchesUp()
{
    constexpr int Flood = 50;
    Telegate server(QHostAddress::LocalHost, 0);
    bool behind = false;
    server.setHoldBack([&behind](quint32) { return behind; });
    QList<quint32> ids;
    connect(&server, &Telegate::fromClientCmd, &server, [&](unsigned id, const QByteArray &) {
        ids.append(id);
        behind = true;
        QMetaObject::invokeMethod(&server, [&] {
            behind = false;
            server.resume();
        }, Qt::QueuedConnection);
    });
    Phone flooder(server.serverPort());
    Phone ours(server.serverPort());
    QVERIFY(flooder.connected() && ours.connected());
    QTRY_COMPARE(server.clientCount(), 2);

    QByteArray frames;
    for (int i = 0; i < Flood; ++i)
        frames += TelegateFrame::encode(0x80000004, QByteArray(4, '\x01'));
    flooder.write(frames);
    ours.write(TelegateFrame::encode(0x80000005, QByteArray()));
    QTRY_COMPARE_WITH_TIMEOUT(ids.size(), Flood + 1, 30000);
    const int turn = ids.indexOf(0x80000005);
    QVERIFY2(turn >= 0 && turn <= 4, qPrintable(QString::number(turn)));
}

// A program that never catches up (a panel that never echoes) holds the phones back a while at a
// time: then each waiting phone has one command handed on, in the order they came, so none is left
// waiting for good and the first one takes no more than its turn.
void TestTelegate::aProgramThatStaysBehindHoldsPhonesOnlyAWhile()
{
    Telegate server(QHostAddress::LocalHost, 0);
    server.setHoldBack([](quint32) { return true; });
    QList<quint32> ids;
    connect(&server, &Telegate::fromClientCmd, &server, [&ids](unsigned id, const QByteArray &) { ids.append(id); });
    Phone flooder(server.serverPort());
    Phone ours(server.serverPort());
    QVERIFY(flooder.connected() && ours.connected());
    QTRY_COMPARE(server.clientCount(), 2);

    flooder.write(TelegateFrame::encode(0x80000004, QByteArray(4, '\x01')).repeated(3));
    ours.write(TelegateFrame::encode(0x80000005, QByteArray()));
    QTRY_COMPARE_WITH_TIMEOUT(ids.size(), 4, 30000);
    QVERIFY2(ids.indexOf(0x80000005) < 3, qPrintable(QString::number(ids.indexOf(0x80000005))));
}

void TestTelegate::phoneThatStopsReadingIsGivenUp()
{
    Telegate server(QHostAddress::LocalHost, 0);
    Phone phone(server.serverPort());
    QVERIFY(phone.connected());
    QTRY_COMPARE(server.clientCount(), 1);

    // Without the event loop nothing leaves the server, as with a phone that reads nothing.
    const QByteArray picture(1024 * 1024, 'p');
    int reached = 0;
    for (int i = 0; i < 20; ++i)
        reached += server.sendDataToClient(0x80000200, picture);
    QVERIFY2(reached < 20, qPrintable(QString::number(reached)));
    QCOMPARE(reached, int(Telegate::MaxBacklog / (picture.size() + TelegateFrame::HeaderSize)));
    QCOMPARE(server.clientCount(), 0);
}

// The hold is for some commands only (a record start that the panel echoes): while one waits, the
// other phones' commands go on in their turns, whatever the program still owes.
void TestTelegate::onlyTheCommandsHeldBackWait()
{
    constexpr quint32 Held = 0x80000004;
    Telegate server(QHostAddress::LocalHost, 0);
    // Each held command leaves the program behind for good, as a panel that never echoes does.
    bool behind = false;
    server.setHoldBack([&behind](quint32 id) { return id == Held && behind; });
    QList<quint32> ids;
    connect(&server, &Telegate::fromClientCmd, &server, [&](unsigned id, const QByteArray &) {
        ids.append(id);
        behind = behind || id == Held;
    });
    Phone holder(server.serverPort());
    Phone ours(server.serverPort());
    QVERIFY(holder.connected() && ours.connected());
    QTRY_COMPARE(server.clientCount(), 2);

    constexpr int Records = 5;
    holder.write(TelegateFrame::encode(Held, QByteArray(4, '\x01')).repeated(Records));
    QTRY_COMPARE(ids.size(), 1);
    const QList<quint32> others{0x80000005, 0x80000243, 0x80000443, 0x80000007, 0x80000201};
    QByteArray frames;
    for (int round = 0; round < 2; ++round) {
        for (const quint32 id : others)
            frames += TelegateFrame::encode(id, QByteArray(4, '\0'));
    }
    ours.write(frames);
    QTRY_COMPARE_WITH_TIMEOUT(ids.size() - ids.count(Held), 2 * others.size(), 30000);
    // Only the hold's own limit lets a further record go meanwhile.
    QVERIFY2(ids.count(Held) <= 2, qPrintable(QString::number(ids.count(Held))));
}

// What is sent goes to the connection as far as the peer takes it, not a piece at each pass of the event
// loop: a phone reading at once has some megabytes of messages within a few passes.
void TestTelegate::aMessageGoesOutAsFastAsThePhoneTakesIt()
{
    Telegate server(QHostAddress::LocalHost, 0);
    QTcpSocket phone;
    qint64 took = 0;
    connect(&phone, &QTcpSocket::readyRead, &phone, [&] { took += phone.readAll().size(); });
    phone.connectToHost(QHostAddress::LocalHost, server.serverPort());
    QVERIFY(phone.waitForConnected(5000));
    QTRY_COMPARE(server.clientCount(), 1);

    constexpr int Messages = 4096;
    const QByteArray answer(1024 - TelegateFrame::HeaderSize, 'a');
    int passes = 0;
    const QMetaObject::Connection counting = connect(QAbstractEventDispatcher::instance(),
                                                     &QAbstractEventDispatcher::awake, [&passes] { ++passes; });
    for (int i = 0; i < Messages; ++i)
        QCOMPARE(server.sendDataToClient(0x80000201, answer), 1);
    QSignalSpy reads(&phone, &QTcpSocket::readyRead);
    QVERIFY(waitOn(reads, [&] { return took == Messages * 1024; }, 30000));
    disconnect(counting);
    // Qt alone writes a socket's buffer 16 KiB a pass: 256 passes.
    QVERIFY2(passes <= 64, qPrintable(QString::number(passes)));
}

// Large commands held back fill the server's read buffer, which then reads on only once emptied: the
// command whose beginning ends the buffer still arrives whole.
void TestTelegate::largeCommandsHeldBackArriveWhole()
{
    Telegate server(QHostAddress::LocalHost, 0);
    // Never caught up: the hold's limit lets one command at a time go.
    server.setHoldBack([](quint32) { return true; });
    QSignalSpy received(&server, &Telegate::fromClientCmd);
    Phone phone(server.serverPort());
    QVERIFY(phone.connected());

    const QByteArray largest = TelegateFrame::encode(0x80000200, QByteArray(TelegateFrame::MaxPayload, 'x'));
    const int frames = int(Telegate::ReadBufferBytes / largest.size()) + 2;
    phone.write(largest.repeated(frames));
    QTRY_COMPARE_WITH_TIMEOUT(received.size(), frames, 30000);
    QCOMPARE(received.last().at(1).toByteArray(), QByteArray(TelegateFrame::MaxPayload, 'x'));
}

void TestTelegate::aFloodGoesAtThePaceOfThePhonesThatRead_data()
{
    QTest::addColumn<Reading>("flooderReads");
    QTest::addColumn<bool>("slowPhone");

    QTest::newRow("every phone reads at once") << AtOnce << false;
    QTest::newRow("a third phone reads slowly") << AtOnce << true;
    QTest::newRow("the flooder does not read") << Never << false;
}

// A phone sending commands as fast as it can, each answered to every phone: every phone that reads,
// however slowly, is sent all of it and never given up, the flood going at its pace; the phone that
// floods and does not read is given up; ours is answered throughout.
void TestTelegate::aFloodGoesAtThePaceOfThePhonesThatRead()
{
    QFETCH(Reading, flooderReads);
    QFETCH(bool, slowPhone);

    constexpr int Flood = 16000;
    constexpr int AnswerBytes = 1024;
    constexpr quint32 FloodId = 0x80000200;
    constexpr quint32 OursId = 0x80000005;
    Telegate server(QHostAddress::LocalHost, 0);
    // Far below the flood's answers: what piles up for a phone that reads never comes near it.
    server.setMaxBacklog(1024 * 1024);
    int flooded = 0;
    int answered = 0;
    connect(&server, &Telegate::fromClientCmd, &server, [&](unsigned id, const QByteArray &) {
        flooded += id == FloodId ? 1 : 0;
        ++answered;
        server.sendDataToClient(id, QByteArray(AnswerBytes, 'a'));
    });
    server.setFirstFrameTimeout(10 * 60 * 1000);

    QTcpSocket flooder;
    qint64 flooderTook = 0;
    if (flooderReads == AtOnce)
        connect(&flooder, &QTcpSocket::readyRead, &flooder, [&] { flooderTook += flooder.readAll().size(); });
    else
        flooder.setReadBufferSize(4096);
    flooder.connectToHost(QHostAddress::LocalHost, server.serverPort());
    QVERIFY(flooder.waitForConnected(5000));
    Phone ours(server.serverPort());
    QVERIFY(ours.connected());
    QTcpSocket slow;
    qint64 slowTook = 0;
    QTimer slowReads;
    if (slowPhone) {
        slow.connectToHost(QHostAddress::LocalHost, server.serverPort());
        QVERIFY(slow.waitForConnected(5000));
        slow.setSocketOption(QAbstractSocket::ReceiveBufferSizeSocketOption, 32 * 1024);
        slow.setReadBufferSize(16 * 1024);
        connect(&slowReads, &QTimer::timeout, &slow, [&] { slowTook += slow.read(16 * 1024).size(); });
        slowReads.start(2);
    }
    QTRY_COMPARE(server.clientCount(), slowPhone ? 3 : 2);

    flooder.write(TelegateFrame::encode(FloodId, QByteArray()).repeated(Flood));
    int probes = 0;
    const auto answersToOurs = [&ours, OursId] {
        const auto frames = ours.frames();
        return int(std::count_if(frames.cbegin(), frames.cend(), [OursId](const auto &f) { return f.first == OursId; }));
    };
    // A socket that reads nothing learns nothing of its end: the server's count tells.
    const int phones = server.clientCount();
    QSignalSpy oursReads(&ours.m_socket, &QTcpSocket::readyRead);
    while (flooded < Flood && server.clientCount() == phones) {
        ours.write(TelegateFrame::encode(OursId, QByteArray()));
        ++probes;
        QVERIFY(waitOn(oursReads, [&] { return answersToOurs() == probes; }, 30000));
    }
    if (flooderReads == Never) {
        QTRY_COMPARE_WITH_TIMEOUT(server.clientCount(), phones - 1, 30000);
    } else {
        QCOMPARE(flooded, Flood);
        const qint64 sent = qint64(answered) * (TelegateFrame::HeaderSize + AnswerBytes);
        QSignalSpy flooderReads(&flooder, &QTcpSocket::readyRead);
        QVERIFY(waitOn(flooderReads, [&] { return flooderTook == sent; }, 30000));
        QSignalSpy slowTicks(&slowReads, &QTimer::timeout);
        if (slowPhone)
            QVERIFY(waitOn(slowTicks, [&] { return slowTook == sent; }, 60000));
        QCOMPARE(flooder.state(), QAbstractSocket::ConnectedState);
        QCOMPARE(server.clientCount(), phones);
    }
    QVERIFY(ours.isOpen());
}

void TestTelegate::connectionsThatComeAndGoPushNoPhoneOut_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<int>("commands");

    const QByteArray greeting = TelegateFrame::encode(0x80000443, QByteArray::fromHex("66000000"));
    QTest::newRow("a greeting") << greeting << 1;
    QTest::newRow("a greeting and half a command") << greeting + greeting.left(6) << 1;
    QTest::newRow("half a command") << greeting.left(6) << 0;
    QTest::newRow("nothing") << QByteArray() << 0;
}

// A program of the user that connects, greets and goes in a loop: each of its connections is heard,
// and goes as the next come, the server taking them in before it reads the ends. The phone in use
// stays, however often the server is full of such connections.
void TestTelegate::connectionsThatComeAndGoPushNoPhoneOut()
{
    QFETCH(QByteArray, bytes);
    QFETCH(int, commands);

    constexpr quint32 OursId = 0x80000005;
    constexpr int Passing = MostPhones - 1;
    Telegate server(QHostAddress::LocalHost, 0);
    QList<quint32> ids;
    connect(&server, &Telegate::fromClientCmd, &server, [&ids](unsigned id, const QByteArray &) { ids.append(id); });
    Phone ours(server.serverPort());
    QVERIFY(ours.connected());
    PassingConnections passing(server.serverPort());
    for (int burst = 1; burst <= 20; ++burst) {
        QVERIFY(passing.next(Passing, bytes));
        ours.write(TelegateFrame::encode(OursId, QByteArray()));
        QTRY_COMPARE(ids.count(OursId), burst);
        QTRY_COMPARE(ids.size() - ids.count(OursId), burst * Passing * commands);
    }
    QVERIFY(server.sendDataToClient(0x80000003, QByteArray("still here")) >= 1);
    QTRY_VERIFY(ours.frames().contains(qMakePair(quint32(0x80000003), QByteArray("still here"))));
    QVERIFY(ours.isOpen());
}

// A program that ends takes no phone in while it takes its windows down: a phone that connects then
// is refused, and those connected have what was sent them before their connections close.
void TestTelegate::closingTakesNoFurtherPhone()
{
    Telegate server(QHostAddress::LocalHost, 0);
    const quint16 port = server.serverPort();
    Phone phone(port);
    QVERIFY(phone.connected());
    QTRY_COMPARE(server.clientCount(), 1);

    QCOMPARE(server.sendDataToClient(0x80000003, QByteArray("closing")), 1);
    server.close();
    QVERIFY(!server.isListening());
    QCOMPARE(server.clientCount(), 0);
    QTRY_VERIFY(!phone.isOpen());
    QCOMPARE(phone.frames(), (QList<QPair<quint32, QByteArray>>{{0x80000003, QByteArray("closing")}}));
    QTcpSocket late;
    late.connectToHost(QHostAddress::LocalHost, port);
    QVERIFY(!late.waitForConnected(5000));
    QCOMPARE(late.error(), QAbstractSocket::ConnectionRefusedError);
}

QTEST_GUILESS_MAIN(TestTelegate)
#include "tst_telegate.moc"
