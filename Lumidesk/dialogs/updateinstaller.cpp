/*
 * Installs a package by running two child processes in turn, first unzip and then the package's
 * install.sh, driven by QProcess signals rather than by blocking waits. start() prepares an empty
 * package folder and launches the first step, and stepFinished() chains the second step when the
 * first succeeds. A bad exit, a timeout or a failed start goes through stepFailed(), which logs
 * the captured output. finish() then sets m_step back to Idle and queues finished(). m_step is the
 * shared state: each handler returns early on Idle, so a signal that comes after finish() changes
 * nothing.
 */
#include "dialogs/updateinstaller.h"

#include "common/lumidesklog.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QProcessEnvironment>

const char UpdateInstaller::ScriptName[] = "install.sh";
const char UpdateInstaller::PackageFolderName[] = "package";

namespace {

constexpr Journix::LogLevel FailureLevel = Journix::Critical;
constexpr Journix::LogLevel StateLevel = Journix::Warning;

const char *stepName(bool unpacking)
{
    // The step's name in log lines; the installing step is named after ScriptName's value.
    return unpacking ? "unzip" : "install.sh";
}

} // namespace

UpdateInstaller::UpdateInstaller(QObject *parent)
    : QObject(parent)
{
    // Both channels feed one stream, so the failure log shows stderr lines among the stdout ones.
    m_process.setProcessChannelMode(QProcess::MergedChannels);
    // Read as it comes: a step that prints without end holds no more than the tail.
    connect(&m_process, &QProcess::readyRead, this, [this] { m_output.append(m_process.readAll()); });
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("LUMIDESK_APP_DIR"), QCoreApplication::applicationDirPath());
    m_process.setProcessEnvironment(environment);
    connect(&m_process, QOverload<int, QProcess::ExitStatus>::of(&QProcess::finished), this,
            &UpdateInstaller::stepFinished);
    connect(&m_process, &QProcess::errorOccurred, this, [this](QProcess::ProcessError error) {
        // Only FailedToStart is handled here; a crash or a nonzero status reaches stepFinished
        // through finished() instead.
        if (error == QProcess::FailedToStart)
            stepFailed(QStringLiteral("could not be started"));
    });
    m_limit.setSingleShot(true);
    connect(&m_limit, &QTimer::timeout, this, [this] {
        stepFailed(QStringLiteral("took too long"));
        // stepFailed runs first and sets Idle, so the finished() that kill() brings is dropped by
        // stepFinished's Idle check.
        m_process.kill();
    });
}

UpdateInstaller::~UpdateInstaller()
{
    // Disconnected first, so the kill below cannot call stepFinished or stepFailed on an object
    // being destroyed.
    m_process.disconnect(this);
    if (m_process.state() != QProcess::NotRunning) {
        m_process.kill();
        // Waits at most one second for the killed child to end.
        m_process.waitForFinished(1000);
    }
}

bool UpdateInstaller::start(const QString &folder, const QString &archiveName)
{
    // The archive is a plain name in folder, nothing reached through another folder.
    if (isRunning() || folder.isEmpty() || archiveName.isEmpty() || archiveName.contains(QLatin1Char('/')))
        return false;
    const QFileInfo archive(QDir(folder).filePath(archiveName));
    if (!archive.isFile()) {
        _LumideskLog::log(FailureLevel, "Update package not found.");
        return false;
    }
    // Made absolute, because each step runs with the package folder as its working folder.
    m_archive = archive.absoluteFilePath();
    m_packageFolder = QDir(folder).filePath(QString::fromLatin1(PackageFolderName));
    // A package unpacked before must not lend its files to this one.
    QDir(m_packageFolder).removeRecursively();
    if (!QDir().mkpath(m_packageFolder)) {
        _LumideskLog::log(FailureLevel, "Cannot make the folder to unpack the update package in.");
        return false;
    }
    // -o overwrites without prompting, so unzip never stops to wait for an answer.
    run(Unpacking, QStringLiteral("unzip"),
        {QStringLiteral("-o"), QStringLiteral("-d"), m_packageFolder, m_archive}, m_unpackLimit);
    return true;
}

void UpdateInstaller::setTimeLimits(int unpackMsecs, int scriptMsecs)
{
    m_unpackLimit = unpackMsecs;
    m_scriptLimit = scriptMsecs;
}

void UpdateInstaller::run(Step step, const QString &program, const QStringList &arguments, int timeLimit)
{
    m_step = step;
    // Cleared, so a failure log shows only the current step's lines.
    m_output.clear();
    m_process.setWorkingDirectory(m_packageFolder);
    m_limit.start(timeLimit);
    m_process.start(program, arguments);
}

void UpdateInstaller::stepFinished(int exitCode, QProcess::ExitStatus status)
{
    if (m_step == Idle)
        return;
    m_limit.stop();
    if (status != QProcess::NormalExit || exitCode != 0) {
        // After a crash the exit code means nothing, so it is logged as -1.
        stepFailed(QStringLiteral("ended with status %1").arg(status == QProcess::NormalExit ? exitCode : -1));
        return;
    }
    if (m_step == Unpacking) {
        const QString script = QDir(m_packageFolder).filePath(QString::fromLatin1(ScriptName));
        // A zero exit from unzip is not enough: an archive without install.sh at the top of the
        // package folder fails here.
        if (!QFileInfo(script).isFile()) {
            stepFailed(QStringLiteral("left no install.sh"));
            return;
        }
        // The relative path resolves against the working folder that run() sets.
        run(Installing, QStringLiteral("sh"), {QStringLiteral("./") + QString::fromLatin1(ScriptName)},
            m_scriptLimit);
        return;
    }
    _LumideskLog::log(StateLevel, "Update package installed.");
    finish(true);
}

void UpdateInstaller::stepFailed(const QString &why)
{
    if (m_step == Idle)
        return;
    m_limit.stop();
    // Takes output still buffered that readyRead has not yet delivered.
    m_output.append(m_process.readAll());
    const char *step = stepName(m_step == Unpacking);
    const QList<QByteArray> lines = m_output.lines();
    // lines holds only what OutputTail kept, while totalLines counts everything; if 500 lines were
    // printed and 50 kept, the log reads "the last 50 of its 500 lines".
    if (lines.isEmpty())
        _LumideskLog::log(FailureLevel, "Update install failed: %s %s; it printed nothing.", step,
                          why.toUtf8().constData());
    else if (m_output.totalLines() > lines.size())
        _LumideskLog::log(FailureLevel, "Update install failed: %s %s; the last %d of its %lld lines follow.", step,
                          why.toUtf8().constData(), int(lines.size()), static_cast<long long>(m_output.totalLines()));
    else
        _LumideskLog::log(FailureLevel, "Update install failed: %s %s; its output follows.", step,
                          why.toUtf8().constData());
    for (const QByteArray &line : lines)
        _LumideskLog::log(FailureLevel, "%s: %s", step, line.constData());
    finish(false);
}

void UpdateInstaller::finish(bool success)
{
    // Idle is set before the signal is queued, so isRunning() is already false when a receiver
    // hears finished() and may call start() again.
    m_step = Idle;
    // From the event loop, so a receiver may delete whoever owns this installer.
    QMetaObject::invokeMethod(this, [this, success] { emit finished(success); }, Qt::QueuedConnection);
}
