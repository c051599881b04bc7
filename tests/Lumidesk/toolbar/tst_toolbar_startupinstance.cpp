// A start beside a holder of the start lock that runs the same program and serves the link's socket: it
// is a running Lumidesk only when it answers the start's question as Lumidesk does (the word and its
// own process id); any other answer, or none, ends the start with a failure that names it, never with
// "already running". The holder is this test's own executable, started by a LockHolder with the lock
// held, answering as the row says.
#include "toolbar/link/localserver.h"
#include "toolbar/singleinstance.h"

#include "ipc/localframecodec.h"
#include "ipc/localsocketpath.h"

#include "lockholder.h"

#include <QCoreApplication>
#include <QLocalServer>
#include <QLocalSocket>
#include <QtTest>

#include <cstdio>

namespace {

const char AnswerVariable[] = "LUMIDESK_TEST_HOLDER_ANSWER";
// The holder's answers that are no text.
const char HangUp[] = "(hangs up)";

QString socketPath()
{
    return platform::LocalSocketPath::fullPath(QLatin1String(LocalServer::ServerName));
}

// The holder: serves the socket and answers every question with the text given ("%pid" its own
// process id), or hangs up on it.
int serveAsHolder()
{
    const QString answer = qEnvironmentVariable(AnswerVariable)
                                   .replace(QLatin1String("%pid"), QString::number(QCoreApplication::applicationPid()));
    // Listening before its name is there, as Lumidesk's link is: a socket that begins to listen under
    // its name gives a start that waits nothing to wake for.
    QLocalServer server;
    const QString listening = socketPath() + QStringLiteral(".listening");
    QLocalServer::removeServer(listening);
    if (!server.listen(listening)
        || ::rename(QFile::encodeName(listening).constData(), QFile::encodeName(socketPath()).constData()) != 0)
        return 1;
    QObject::connect(&server, &QLocalServer::newConnection, [&server, answer] {
        QLocalSocket *socket = server.nextPendingConnection();
        const auto reply = [socket, answer] {
            if (socket->readAll().isEmpty())
                return;
            if (answer == QLatin1String(HangUp))
                socket->close();
            else
                socket->write(platform::LocalFrameCodec::encode(answer));
        };
        QObject::connect(socket, &QLocalSocket::readyRead, reply);
        // The question may be here already.
        reply();
    });
    return QCoreApplication::exec();
}

} // namespace

class TestStartupInstance : public QObject
{
    Q_OBJECT

private slots:
    void holderThatServesTheSocket_data();
    void holderThatServesTheSocket();
};

void TestStartupInstance::holderThatServesTheSocket_data()
{
    QTest::addColumn<QString>("answer");
    // What the refusal says (%pid the holder's process id); empty: the holder is the running Lumidesk.
    QTest::addColumn<QStringList>("refusal");

    const QString word = QLatin1String(LocalServer::StartAnswer);
    const QStringList foreign{QStringLiteral(" is served by process %pid ("),
                              QStringLiteral(", which does not answer as Lumidesk")};
    QTest::newRow("answers as Lumidesk") << word + "/p%pid" << QStringList();
    QTest::newRow("answers a wrong word") << "cap_lumideskWalks/p%pid" << foreign;
    QTest::newRow("answers with the question") << QString::fromLatin1(LocalServer::StartQuestion) << foreign;
    QTest::newRow("answers the word alone") << word << foreign;
    QTest::newRow("answers with another process's id") << word + "/p1" << foreign;
    QTest::newRow("answers with more than its id") << word + "/p%pid/p1" << foreign;
    QTest::newRow("hangs up on every question")
            << QString::fromLatin1(HangUp)
            << QStringList{QStringLiteral("another start of Lumidesk (process %pid) holds the start lock "),
                           QStringLiteral(" and has not answered on ")};
}

void TestStartupInstance::holderThatServesTheSocket()
{
    QFETCH(QString, answer);
    QFETCH(QStringList, refusal);

    qputenv(AnswerVariable, answer.toUtf8());
    LockHolder holder;
    QVERIFY(holder.start(socketPath() + QStringLiteral(".start"), QCoreApplication::applicationFilePath(), {}));
    qunsetenv(AnswerVariable);

    SingleInstance instance(3000);
    const SingleInstance::Outcome outcome = instance.claim();
    QCOMPARE(outcome, refusal.isEmpty() ? SingleInstance::AlreadyRunning : SingleInstance::Refused);
    if (refusal.isEmpty())
        QCOMPARE(instance.refusal(), QString());
    for (QString part : refusal) {
        part.replace(QLatin1String("%pid"), QString::number(holder.pid()));
        QVERIFY2(instance.refusal().contains(part), qPrintable(instance.refusal()));
    }
}

int main(int argc, char *argv[])
{
    QCoreApplication application(argc, argv);
    if (qEnvironmentVariableIsSet(AnswerVariable))
        return serveAsHolder();
    TestStartupInstance test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_toolbar_startupinstance.moc"
