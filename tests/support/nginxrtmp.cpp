/*
 * Runs nginx with the RTMP module as a child process. start() writes a configuration into the
 * temporary folder for one port, launches nginx in the foreground as a single process, and polls
 * until the port accepts TCP. A recording counts as finished when the error log shows the
 * publishing connection's disconnect and the nginx process no longer has the file open in /proc.
 * keepRecording() copies the file and the log out for a failed test and scans the FLV for video
 * tags that are not H.264. m_dir lives as long as the object, so the configuration, log and
 * recordings share it.
 */
#include "nginxrtmp.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHostAddress>
#include <QRegularExpression>
#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>

namespace {

// FLV: a 9-byte header and the size of the tag before (none), then each tag's type, body size, time
// and stream (11 bytes), its body and its own size (4 bytes). A video body begins with its frame kind
// and codec (7: H.264).
constexpr int FlvStart = 9 + 4;
constexpr int FlvTagHeader = 11;
constexpr int FlvVideo = 9;
constexpr int FlvAvc = 7;

// Walks the tags starting at byte 13, moving by an 11-byte header, the body size and a 4-byte
// trailer: a tag at byte 13 with a 100-byte body puts the next one at 128. The size is a 24-bit
// big-endian value in bytes 1 to 3, and the type is the low five bits of byte 0. The result is
// empty when every video tag carries codec 7.
QString videoWithoutAvc(const QByteArray &flv)
{
    QString found;
    int videoTags = 0;
    for (int at = FlvStart; at + FlvTagHeader <= flv.size();) {
        const int type = uchar(flv.at(at)) & 0x1f;
        const int size = (uchar(flv.at(at + 1)) << 16) | (uchar(flv.at(at + 2)) << 8) | uchar(flv.at(at + 3));
        // mid() stops at the end of the data, so a cut-off last tag is judged on the bytes that
        // are there, or reported if its body is empty.
        const QByteArray body = flv.mid(at + FlvTagHeader, size);
        if (type == FlvVideo) {
            ++videoTags;
            if (body.isEmpty() || (uchar(body.at(0)) & 0x0f) != FlvAvc)
                found += QStringLiteral("; video message %1 at byte %2, %3 bytes: %4")
                             .arg(videoTags)
                             .arg(at)
                             .arg(size)
                             .arg(QString::fromLatin1(body.left(16).toHex(' ')));
        }
        at += FlvTagHeader + size + 4;
    }
    return found;
}

// Port 0 lets the system pick a port. The probe closes when it goes out of scope, so the port is
// only likely to be free; 0 means even the probe failed.
int freePort()
{
    QTcpServer probe;
    if (!probe.listen(QHostAddress::LocalHost, 0))
        return 0;
    return probe.serverPort();
}

} // namespace

NginxRtmp::NginxRtmp() = default;

NginxRtmp::~NginxRtmp()
{
    stop();
}

QString NginxRtmp::modulePath()
{
    const QString candidates[] = {
        QStringLiteral("/usr/lib/nginx/modules/ngx_rtmp_module.so"),
        QStringLiteral("/usr/share/nginx/modules/ngx_rtmp_module.so"),
    };
    for (const QString &path : candidates) {
        if (QFileInfo::exists(path))
            return path;
    }
    return QString();
}

bool NginxRtmp::start(int port)
{
    stop();
    // Both are needed before anything else; m_error explains the false result to the caller.
    if (!m_dir.isValid() || modulePath().isEmpty()) {
        m_error = QStringLiteral("no temporary folder or no RTMP module");
        return false;
    }
    // Created before nginx starts, because the configuration's record_path names this folder.
    QDir(m_dir.path()).mkpath(QStringLiteral("rec"));
    // A free port can be taken between the probe and nginx's bind: try a few.
    for (int attempt = 0; attempt < 5; ++attempt) {
        // A port the caller gives is reused on every attempt; only port 0 gets a new probe each
        // time.
        m_port = port > 0 ? port : freePort();
        // A failed probe or configuration write returns at once, without retrying.
        if (m_port == 0 || !writeConfig())
            return false;
        m_process = std::make_unique<QProcess>();
        // Channels are merged so that readAll() after a failure holds both nginx's stdout and its
        // stderr.
        m_process->setProcessChannelMode(QProcess::MergedChannels);
        m_process->start(QStringLiteral("nginx"),
                         { QStringLiteral("-p"), m_dir.path(), QStringLiteral("-e"),
                           m_dir.filePath(QStringLiteral("error.log")), QStringLiteral("-c"),
                           m_dir.filePath(QStringLiteral("nginx.conf")) });
        if (m_process->waitForStarted(5000) && waitUntilListening(5000))
            return true;
        // Holds the output of the most recent failed attempt together with the error log.
        m_error = QString::fromLocal8Bit(m_process->readAll()) + errorLog();
        stop();
        if (port > 0)
            QThread::msleep(200); // the old socket may still be closing
    }
    return false;
}

bool NginxRtmp::writeConfig()
{
    QFile config(m_dir.filePath(QStringLiteral("nginx.conf")));
    if (!config.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    // daemon off and master_process off keep nginx as the one process QProcess started, so
    // terminate() and kill() reach it directly and holdsOpen() reads its descriptors. The info log
    // level lets the publish and disconnect lines that publisherLeft() looks for reach the log.
    const QString text = QStringLiteral(
        "load_module %1;\n"
        "daemon off;\n"
        "master_process off;\n"
        "worker_processes 1;\n"
        "pid %2/nginx.pid;\n"
        "error_log %2/error.log info;\n"
        "events { worker_connections 64; }\n"
        "rtmp {\n"
        "    server {\n"
        "        listen 127.0.0.1:%3;\n"
        "        chunk_size 4096;\n"
        "        application live {\n"
        "            live on;\n"
        "            record all;\n"
        "            record_path %2/rec;\n"
        "            record_unique off;\n"
        "        }\n"
        "    }\n"
        "}\n").arg(modulePath(), m_dir.path()).arg(m_port);
    // Writing nothing counts as a failure; the file closes when the function returns.
    return config.write(text.toUtf8()) > 0;
}

// Each try uses a fresh socket with a 200 ms connect limit and a 50 ms pause. If the process
// exits, the wait ends early with false.
bool NginxRtmp::waitUntilListening(int timeoutMs)
{
    QDeadlineTimer deadline(timeoutMs);
    while (!deadline.hasExpired()) {
        if (m_process->state() != QProcess::Running)
            return false;
        QTcpSocket socket;
        socket.connectToHost(QHostAddress::LocalHost, quint16(m_port));
        if (socket.waitForConnected(200))
            return true;
        QThread::msleep(50);
    }
    return false;
}

// Unlike stop(), sends no termination request first, so nginx gets no chance to finish its
// recordings or log disconnects.
void NginxRtmp::kill()
{
    if (!m_process)
        return;
    m_process->kill();
    m_process->waitForFinished(5000);
    m_process.reset();
}

void NginxRtmp::stop()
{
    if (!m_process)
        return;
    // The termination request comes first so nginx can close its files; it is killed only if it
    // has not exited within 5 s.
    m_process->terminate();
    if (!m_process->waitForFinished(5000)) {
        m_process->kill();
        m_process->waitForFinished(5000);
    }
    m_process.reset();
}

bool NginxRtmp::isRunning() const
{
    return m_process && m_process->state() == QProcess::Running;
}

QString NginxRtmp::url() const
{
    // Port 0 appears in the URL until start() has chosen a port.
    return QStringLiteral("rtmp://127.0.0.1:%1/live").arg(m_port);
}

QString NginxRtmp::recordPath(const QString &key) const
{
    // Must match the configuration's record_path, where record_unique off names the file by the
    // stream key alone.
    return m_dir.filePath(QStringLiteral("rec/%1.flv").arg(key));
}

bool NginxRtmp::waitForRecording(const QString &key, int timeoutMs) const
{
    // The server closes the file as the publisher's connection ends, which its log tells; a busy
    // machine's publisher may stall for any time before that, so a file that stops growing for a
    // while says nothing. Complete is: the publisher gone and the server no longer holding the file.
    QDeadlineTimer deadline(timeoutMs);
    while (!deadline.hasExpired()) {
        const QString path = recordPath(key);
        // All three conditions must hold in the same pass; a size above zero rules out a file that
        // exists but is still empty.
        if (publisherLeft(key) && QFileInfo(path).size() > 0 && !holdsOpen(path))
            return true;
        QThread::msleep(50);
    }
    return false;
}

// Whether the server (one process: no master) has the file open, read from its descriptors.
bool NginxRtmp::holdsOpen(const QString &path) const
{
    if (!isRunning())
        return false;
    // The path is resolved to its canonical form so it can be compared with the absolute targets
    // of the /proc descriptor links.
    const QString target = QFileInfo(path).canonicalFilePath();
    const QDir descriptors(QStringLiteral("/proc/%1/fd").arg(m_process->processId()));
    for (const QString &descriptor : descriptors.entryList(QDir::Files | QDir::System | QDir::NoDotAndDotDot)) {
        if (QFile::symLinkTarget(descriptors.filePath(descriptor)) == target)
            return true;
    }
    return false;
}

bool NginxRtmp::publisherLeft(const QString &key) const
{
    // "*7 publish: name='key' ..." and later "*7 disconnect, ...": the connection that last published
    // under the key has gone.
    const QString log = errorLog();
    const QRegularExpression published(
        QStringLiteral("\\*(\\d+) publish: name='%1'").arg(QRegularExpression::escape(key)));
    QString connection;
    int after = -1;
    QRegularExpressionMatchIterator matches = published.globalMatch(log);
    // The last match wins. For a log reading "*3 publish", "*3 disconnect", "*7 publish",
    // connection 7 is kept, and the disconnect search starts after its publish line, so the result
    // is false.
    while (matches.hasNext()) {
        const QRegularExpressionMatch match = matches.next();
        connection = match.captured(1);
        after = match.capturedEnd();
    }
    // A key that was never published gives false.
    return !connection.isEmpty() && log.indexOf(QStringLiteral("*%1 disconnect").arg(connection), after) >= 0;
}

QString NginxRtmp::keepRecording(const QString &key, const QString &test) const
{
    // Uses the build directory from the environment, or else the current directory.
    const QString folder = qEnvironmentVariable("LUMIDESK_BINARY_DIR", QDir::currentPath())
                           + QStringLiteral("/Testing/failed-recordings");
    // For example, test "send" and key "abc" give <folder>/send-abc.flv and
    // <folder>/send-abc.nginx.log.
    const QString kept = QStringLiteral("%1/%2-%3").arg(folder, test, key);
    QFile recording(recordPath(key));
    if (!QDir().mkpath(folder) || !recording.open(QIODevice::ReadOnly))
        return QStringLiteral(" (the recording could not be kept)");
    const QByteArray flv = recording.readAll();
    // Old copies are removed first because QFile::copy does not overwrite an existing file.
    QFile::remove(kept + QStringLiteral(".flv"));
    QFile::remove(kept + QStringLiteral(".nginx.log"));
    QFile::copy(recordPath(key), kept + QStringLiteral(".flv"));
    QFile::copy(m_dir.filePath(QStringLiteral("error.log")), kept + QStringLiteral(".nginx.log"));
    return QStringLiteral(" (kept in %1.flv and .nginx.log%2)").arg(kept, videoWithoutAvc(flv));
}

QString NginxRtmp::errorLog() const
{
    // Returns an empty string when no log exists yet, for example before the first start().
    QFile log(m_dir.filePath(QStringLiteral("error.log")));
    if (!log.open(QIODevice::ReadOnly))
        return QString();
    return QString::fromLocal8Bit(log.readAll());
}
