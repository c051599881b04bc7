// Measures the local command link between two processes, with the real ends: this process runs the
// panel's LocalClient and starts a copy of itself with --server that runs the main program's
// LocalServer. The server answers every "cap_getRecordTime" carrying a number with a
// "cap_updateLiveStatus" carrying the same number, so each round trip is one command and its echo.
//
// The server serves a connection only once it has answered the question its greeting brings; the
// client answers it as the panel does, and the measuring starts once the server has announced the
// language to it, as the main program does to every panel it serves.
//
// Prints the pipelined rate (commands sent back to back, echoes counted as they return) and the
// median and 99th percentile of single round trips; on a failure, what failed, and exits with 1.
//
//   bench_link [--quick]      (--quick: a few thousand commands, to check that it runs)
#include "localclient.h"
#include "toolbar/link/localserver.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QProcess>
#include <QTextStream>
#include <QTimer>

#include <algorithm>
#include <vector>

namespace {

struct Sizes
{
    int warmUp;
    int roundTrips;
    int burst;
};

const Sizes Full = {2000, 20000, 200000};
const Sizes Quick = {200, 1000, 5000};
const int EchoFps = 30;
const int WaitMs = 5000;
const char Language[] = "en_US";

int runServer()
{
    LocalServer server;
    if (!server.isListening())
        return 1;
    QObject::connect(&server, &LocalServer::recordTimeGet, &server,
                     [&server](int sec) { server.updateLiveStatus(sec, EchoFps); });
    QObject::connect(&server, &LocalServer::recordStop, qApp, &QCoreApplication::quit);
    // What the main program tells every panel it serves; the client starts measuring on it.
    QObject::connect(&server, &LocalServer::localSocketReady, &server,
                     [&server] { server.changeLang(QLatin1String(Language)); });
    QTextStream(stdout) << "ready" << Qt::endl;
    return qApp->exec();
}

// Runs the event loop until done() holds or WaitMs pass; returns whether it holds.
template<typename Condition>
bool waitFor(QEventLoop &loop, Condition done)
{
    QTimer timeout;
    timeout.setSingleShot(true);
    QObject::connect(&timeout, &QTimer::timeout, &loop, [&loop] { loop.exit(1); });
    timeout.start(WaitMs);
    while (!done()) {
        if (loop.exec() != 0)
            return done();
    }
    return true;
}

double percentile(std::vector<qint64> sorted, double p)
{
    std::sort(sorted.begin(), sorted.end());
    const size_t index = std::min(sorted.size() - 1, size_t(p * double(sorted.size())));
    return double(sorted[index]) / 1000.0;
}

int fail(const QString &what)
{
    QTextStream(stdout) << "bench_link: " << what << Qt::endl;
    return 1;
}

int runClient(const Sizes &sizes)
{
    QProcess server;
    server.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    server.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--server")});
    if (!server.waitForReadyRead(WaitMs) || !server.readLine().startsWith("ready"))
        return fail(QStringLiteral("the server process did not start"));

    LocalClient client;
    QEventLoop loop;
    int last = -1;
    int echoes = 0;
    bool served = false;
    QObject::connect(&client, &LocalClient::liveStatusUpdate, [&](int kbps, int) {
        last = kbps;
        ++echoes;
        loop.exit(0);
    });
    // The panel answers the server's question at once with the seconds it recorded.
    QObject::connect(&client, &LocalClient::recordTimeGet, &client, [&client] { client.updateRecordTime(0); });
    QObject::connect(&client, &LocalClient::langChanged, [&](const QString &) {
        served = true;
        loop.exit(0);
    });
    client.requestNewConnection();
    if (!waitFor(loop, [&] { return served; }))
        return fail(client.checkAlive() ? QStringLiteral("connected, but the server did not serve this panel")
                                        : QStringLiteral("no connection to the server process"));

    const auto echoOf = [&](int number) { return waitFor(loop, [&] { return last == number; }); };
    const auto noEcho = [](int number) { return fail(QStringLiteral("no echo of command %1").arg(number)); };
    for (int i = 0; i < sizes.warmUp; ++i) {
        client.updateRecordTime(i);
        if (!echoOf(i))
            return noEcho(i);
    }

    std::vector<qint64> times;
    times.reserve(size_t(sizes.roundTrips));
    QElapsedTimer clock;
    for (int i = 0; i < sizes.roundTrips; ++i) {
        clock.start();
        client.updateRecordTime(i);
        if (!echoOf(i))
            return noEcho(i);
        times.push_back(clock.nsecsElapsed());
    }

    echoes = 0;
    clock.start();
    for (int i = 0; i < sizes.burst; ++i) {
        client.updateRecordTime(i);
        if (i % 256 == 0)
            QCoreApplication::processEvents();
    }
    if (!waitFor(loop, [&] { return echoes >= sizes.burst; }))
        return fail(QStringLiteral("%1 of %2 pipelined commands echoed").arg(echoes).arg(sizes.burst));
    const double seconds = double(clock.nsecsElapsed()) / 1e9;

    client.stopRecord(0);
    server.waitForFinished(WaitMs);

    QTextStream out(stdout);
    out << "link benchmark (two processes, LocalClient <-> LocalServer)\n";
    out << "  pipelined: " << sizes.burst << " commands with their echoes in " << QString::number(seconds, 'f', 3)
        << " s = " << qRound(sizes.burst / seconds) << " commands/s (" << qRound(2 * sizes.burst / seconds)
        << " messages/s both ways)\n";
    out << "  round trip over " << sizes.roundTrips << " single commands: median "
        << QString::number(percentile(times, 0.5), 'f', 1) << " us, 99th percentile "
        << QString::number(percentile(times, 0.99), 'f', 1) << " us" << Qt::endl;
    return 0;
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    if (app.arguments().contains(QStringLiteral("--server")))
        return runServer();
    return runClient(app.arguments().contains(QStringLiteral("--quick")) ? Quick : Full);
}
