#include "debugmessagefilehandler.h"

#include "desktop/desktoppaths.h"
#include "desktop/ownfile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMutex>
#include <QMutexLocker>

#include <cstdio>

namespace drawlet {
namespace ui {

namespace {

QLatin1String levelTag(QtMsgType type)
{
    switch (type) {
    case QtDebugMsg:
        return QLatin1String("{Debug}\t");
    case QtWarningMsg:
        return QLatin1String("{Warning}\t");
    case QtCriticalMsg:
        return QLatin1String("{Critical}\t");
    case QtInfoMsg:
        return QLatin1String("{Info}\t");
    case QtFatalMsg:
        break;
    }
    return QLatin1String("{Fatal}\t");
}

// Messages come from any thread (Qt's own threads log too); records are written whole, one at a time.
QBasicMutex logMutex;
// The refusal last said on standard error; a place mended meanwhile is said again when it breaks anew.
QString *lastRefusal()
{
    static QString *said = new QString;
    return said;
}

const QString Role = QStringLiteral("DrawletApp's log file");

// Opens the file as the program's own; closed (and *refusal set) when its place is refused.
bool openOwn(QFile *file, const QString &path, QString *refusal)
{
    const int fd = platform::OwnFile::openForAppend(path, Role, refusal);
    return fd >= 0 && file->open(fd, QIODevice::WriteOnly | QIODevice::Append, QFileDevice::AutoCloseHandle);
}

// Begins the file anew, the earlier records kept under the previous name; when they cannot be
// moved, they go, so the bound holds whatever lies in the previous file's place.
bool beginAnew(QFile *file, const QString &path, QString *refusal)
{
    file->close();
    const QString previous = previousLogFilePath(path);
    QFile::remove(previous);
    if (QFile::rename(path, previous))
        return openOwn(file, path, refusal);
    if (!openOwn(file, path, refusal))
        return false;
    return file->resize(0);
}

} // namespace

QString logFilePath()
{
    return platform::DesktopPaths::documentsFolder() + QLatin1String("/DrawletLogFile.log");
}

QString previousLogFilePath(const QString &path)
{
    return path + QLatin1String(".1");
}

bool appendLogRecord(const QString &path, const QByteArray &record, qint64 maxBytes, QString *refusal)
{
    refusal->clear();
    QFile file;
    // The folder is made only when the file cannot be opened, not for every message.
    bool opened = openOwn(&file, path, refusal);
    if (!opened && refusal->isEmpty())
        opened = QDir().mkpath(QFileInfo(path).absolutePath()) && openOwn(&file, path, refusal);
    if (!opened)
        return false;
    if (file.size() > 0 && file.size() + record.size() > maxBytes && !beginAnew(&file, path, refusal))
        return false;
    return file.write(record) == record.size() && file.flush();
}

QString formatLogRecord(QtMsgType type, const QMessageLogContext &context, const QString &message,
                        const QDateTime &time)
{
    const int nul = message.indexOf(QChar(0));
    return QLatin1String("[") + time.toString(QStringLiteral("dd/MM/yyyy hh:mm:ss")) + QLatin1String("] ")
            + levelTag(type)
            + QLatin1String("Func: ") + QString::fromLatin1(context.function)
            + QLatin1String(" has be called!!\n")
            + QLatin1String("<Msg>: ") + (nul < 0 ? message : message.left(nul)) + QLatin1String(" \n")
            + QLatin1String("at ") + QString::fromUtf8(context.file) + QLatin1String(" line: ")
            + QString::number(context.line) + QLatin1String("\n\n");
}

void DebugMessageFileHandler(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    // A fatal message is written too: it is the reason the process ends (Qt aborts after this).
    const QByteArray record = formatLogRecord(type, context, message, QDateTime::currentDateTime()).toUtf8();
    QMutexLocker locker(&logMutex);
    QString refusal;
    if (appendLogRecord(logFilePath(), record, MaxLogFileBytes, &refusal)) {
        lastRefusal()->clear();
        return;
    }
    if (!refusal.isEmpty() && refusal != *lastRefusal()) {
        *lastRefusal() = refusal;
        const QByteArray why = "DrawletApp: " + refusal.toUtf8() + "; its messages go to standard error\n";
        std::fwrite(why.constData(), 1, size_t(why.size()), stderr);
    }
    std::fwrite(record.constData(), 1, size_t(record.size()), stderr);
    std::fflush(stderr);
}

} // namespace ui
} // namespace drawlet
