#include "debugmessagefilehandler.h"

#include "desktop/desktoppaths.h"
#include "desktop/ownfile.h"
#include "levelprefix.h"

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

// The source file by its name alone: the folders it was built in are the build machine's, nothing
// that the reader of the log can use, and not the user's business.
QString sourceFileName(const char *file)
{
    const QString path = QString::fromUtf8(file);
    return path.mid(path.lastIndexOf(QLatin1Char('/')) + 1);
}

// Messages come from any thread (Qt's own threads log too); records are written whole, one at a time.
QBasicMutex logMutex;

// Where the records go: the number of the name in use, and the refusals already said on standard
// error. Never destroyed: messages can come while the process ends.
struct LogPlace
{
    int number = 1;
    QStringList said;
};

LogPlace &logPlace()
{
    static LogPlace *place = new LogPlace;
    return *place;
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

// The records that say, at the head of the file that takes the log, which places were passed over.
QByteArray notesOnPassedOver(const QStringList &refusals, const QDateTime &time)
{
    const QMessageLogContext here(__FILE__, __LINE__, "DebugMessageFileHandler", "default");
    QByteArray notes;
    for (const QString &refusal : refusals)
        notes += formatLogRecord(QtWarningMsg, here, refusal + QStringLiteral(": it is left as it is"), time).toUtf8();
    return notes;
}

// Writes on standard error, each line with its level before it, as the main program reads them.
void writeToStandardError(const QByteArray &text, int level)
{
    QByteArray lines;
    for (const QByteArray &line : text.split('\n')) {
        if (!line.isEmpty())
            lines += LevelPrefix::of(level) + line;
        lines += '\n';
    }
    lines.chop(1);
    std::fwrite(lines.constData(), 1, size_t(lines.size()), stderr);
    std::fflush(stderr);
}

// Says on standard error, in one line and once for each place, the places passed over and where the
// log went instead: the first refusal in full, the others counted (the head of the file that takes the
// log names each). The main program logs what this program says there.
void tellPassedOver(const QStringList &refusals, const QString &taken)
{
    LogPlace &place = logPlace();
    QStringList unsaid;
    for (const QString &refusal : refusals) {
        if (!place.said.contains(refusal))
            unsaid.append(refusal);
    }
    if (unsaid.isEmpty())
        return;
    place.said += unsaid;
    QString text = unsaid.first();
    if (unsaid.size() > 1)
        text += QStringLiteral(", and the places of its next %1 names are refused too").arg(unsaid.size() - 1);
    text += unsaid.size() > 1 ? QStringLiteral(": they are left as they are") : QStringLiteral(": it is left as it is");
    text += taken.isEmpty()
            ? QStringLiteral(", and no log file could be opened: the messages go to standard error")
            : QStringLiteral(", and the log goes on in ") + QDir::toNativeSeparators(taken);
    writeToStandardError("DrawletApp: " + text.toUtf8() + '\n', LevelPrefix::ofMessageType(QtWarningMsg));
}

} // namespace

QString logFilePath(int number)
{
    const QString name = number <= 1 ? QStringLiteral("DrawletLogFile.log")
                                     : QStringLiteral("DrawletLogFile-%1.log").arg(number);
    return platform::DesktopPaths::documentsFolder() + QLatin1Char('/') + name;
}

QString previousLogFilePath(const QString &path)
{
    return path + QLatin1String(".1");
}

bool appendLogRecord(const QString &path, const QByteArray &record, qint64 maxBytes, QString *refusal)
{
    refusal->clear();
    QFile file;
    bool opened = openOwn(&file, path, refusal);
    // The folder is made only when the file cannot be opened for want of it, not for every message.
    const QString folder = QFileInfo(path).absolutePath();
    if (!opened && !QFileInfo::exists(folder) && QDir().mkpath(folder))
        opened = openOwn(&file, path, refusal);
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
            + QLatin1String("at ") + sourceFileName(context.file) + QLatin1String(" line: ")
            + QString::number(context.line) + QLatin1String("\n\n");
}

void DebugMessageFileHandler(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    // A fatal message is written too: it is the reason the process ends (Qt aborts after this).
    const QDateTime now = QDateTime::currentDateTime();
    const QByteArray record = formatLogRecord(type, context, message, now).toUtf8();
    QMutexLocker locker(&logMutex);
    LogPlace &place = logPlace();
    QStringList passedOver;
    for (int number = place.number; number <= MaxLogFileNames; ++number) {
        const QString path = logFilePath(number);
        QString refusal;
        if (appendLogRecord(path, notesOnPassedOver(passedOver, now) + record, MaxLogFileBytes, &refusal)) {
            place.number = number;
            tellPassedOver(passedOver, path);
            return;
        }
        // Opened and not written (a full disk): the next name would fare no better.
        if (refusal.isEmpty())
            break;
        passedOver.append(refusal);
    }
    tellPassedOver(passedOver, QString());
    writeToStandardError(record, LevelPrefix::ofMessageType(type));
}

} // namespace ui
} // namespace drawlet
