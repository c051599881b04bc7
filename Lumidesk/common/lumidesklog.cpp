#include "common/lumidesklog.h"

#include "levelprefix.h"
#include "logratelimit.h"
#include "logsource.h"

#include <QByteArray>
#include <QLoggingCategory>
#include <QMutex>
#include <QMutexLocker>
#include <QSet>
#include <QStringList>

#include <atomic>
#include <cstdarg>
#include <cstdio>

namespace {

const char ModuleName[] = "Tesmera/Lumidesk";

struct Registration
{
    Journix *journix = nullptr;
    int module = -2;
};

// The capture threads log from their first frame on, so the one-time registration must not race
// with the GUI thread's: a function-local static is initialised exactly once.
const Registration &registration()
{
    static const Registration once = [] {
        Registration r;
        r.journix = Journix::getSysJournix();
        r.module = r.journix ? r.journix->registerLoggedModule(QString::fromLatin1(ModuleName)) : -1;
        return r;
    }();
    return once;
}

// Messages arrive from every thread; the handler they went to before is read on each one.
std::atomic<QtMessageHandler> previousHandler{nullptr};
std::atomic<bool> installed{false};

bool reachesStandardError(QtMsgType type)
{
    // QtInfoMsg sorts above QtFatalMsg in the enumeration, so no comparison of the values will do.
    return type == QtWarningMsg || type == QtCriticalMsg || type == QtFatalMsg;
}

void passOn(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    if (const QtMessageHandler previous = previousHandler.load()) {
        previous(type, context, message);
        return;
    }
    const QByteArray line = qFormatLogMessage(type, context, message).toLocal8Bit() + '\n';
    std::fputs(line.constData(), stderr);
}

void record(Journix::Echo echo, Journix::LogLevel level, QString format, ...)
{
    const Registration &r = registration();
    if (r.module == -1)
        return;
    va_list args;
    va_start(args, format);
    r.journix->log(r.module, level, echo, format, args);
    va_end(args);
}

// Messages that no limit at their call site guards are limited here, by kind. FFmpeg's come from no
// call site of ours: each live start a phone sends to a server that refuses it brings a [tcp] and an
// [rtmp] error, each recording the encoder's banner; their kind is the FFmpeg part that speaks ("tcp"
// of "[tcp @ 0x55d0...] ...") and the type. The information and debug messages of every other
// category, which the levels 6 and 7 turn on and a phone's every command may cause, are limited by
// call site (the file and line Qt's message carries) and type: a category is a whole library, whose
// one line repeated in a loop would mute all its others. A message without its call site (Qt's own)
// is limited by category and type. Warnings and errors keep the limits of their call sites. A kind's
// summary is written as its messages are.
const char FfmpegCategory[] = "lumidesk.ffmpeg";
constexpr int MostKinds = LogLimits::MostMessageKinds;

QByteArray ffmpegPart(const QString &message)
{
    if (!message.startsWith(QLatin1Char('[')))
        return QByteArrayLiteral("FFmpeg");
    const int end = message.indexOf(QLatin1String(" @ "));
    const int bracket = message.indexOf(QLatin1Char(']'));
    const int cut = end > 0 && (bracket < 0 || end < bracket) ? end : bracket;
    return cut > 1 ? "FFmpeg " + message.mid(1, cut - 1).toLatin1() : QByteArrayLiteral("FFmpeg");
}

const char *typeWords(QtMsgType type)
{
    switch (type) {
    case QtDebugMsg:
        return "debug messages";
    case QtInfoMsg:
        return "messages";
    case QtWarningMsg:
        return "warnings";
    case QtCriticalMsg:
    case QtFatalMsg:
        break;
    }
    return "errors";
}

// Where a message comes from, as its summary names it: "at qorvcapturesession.cpp:411".
QByteArray callSite(const QMessageLogContext &context)
{
    if (!context.file || !*context.file)
        return QByteArray();
    QByteArray file(context.file);
    file = file.mid(file.lastIndexOf('/') + 1);
    return " at " + file + ':' + QByteArray::number(context.line);
}

// The kind of a message that the handler limits, or empty for one it lets through as it is. Once
// MostKinds are known, a new one shares a kind with the others of its type.
QByteArray kindOf(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    const char *category = context.category ? context.category : "default";
    const bool ffmpeg = qstrcmp(category, FfmpegCategory) == 0;
    if (!ffmpeg && type != QtInfoMsg && type != QtDebugMsg)
        return QByteArray();
    static QMutex mutex;
    static QSet<QByteArray> *const names = new QSet<QByteArray>;
    QByteArray name = ffmpeg ? ffmpegPart(message) + ' ' + typeWords(type)
                             : QByteArray(category) + ' ' + typeWords(type) + callSite(context);
    QMutexLocker locker(&mutex);
    if (!names->contains(name) && names->size() >= MostKinds)
        name = QByteArrayLiteral("other ") + typeWords(type);
    names->insert(name);
    return name;
}

// Whether the message is to be written: always, unless the limit of its kind holds it back.
bool admitMessage(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    const QByteArray kind = kindOf(type, context, message);
    if (kind.isEmpty())
        return true;
    const QByteArray categoryName(context.category ? context.category : "default");
    const auto summary = [type, categoryName](int heldBack, int intervalMs, const QByteArray &name) {
        const QByteArray text = LogRateLimit::summaryText(heldBack, name.constData(), intervalMs);
        record(Journix::NoEcho, _LumideskLog::levelFor(type), QStringLiteral("%s: %s"), categoryName.constData(),
               text.constData());
        if (reachesStandardError(type))
            passOn(type, QMessageLogContext(nullptr, 0, nullptr, categoryName.constData()), QString::fromLatin1(text));
    };
    const bool chatty = type == QtInfoMsg || type == QtDebugMsg;
    return LogRateLimit::ofKind(kind.constData(), summary,
                                chatty ? _LumideskLog::PeerTraceBurst : LogRateLimit::DefaultBurst)
        .admit();
}

void handleMessage(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    if (!admitMessage(type, context, message))
        return;
    // A message raised while this one is logged (the log file failing, say) never comes back here:
    // Qt hands it straight to its default output.
    const Journix::LogLevel level = _LumideskLog::levelFor(type);
    const QByteArray text = message.toUtf8();
    // The text is an argument, never the format: a "%" in a message is just a character. The log
    // system does not echo it: what reaches standard error is passed on below, once.
    const char *category = context.category;
    if (category && qstrcmp(category, "default") != 0)
        record(Journix::NoEcho, level, QStringLiteral("%s: %s"), category, text.constData());
    else
        record(Journix::NoEcho, level, QStringLiteral("%s"), text.constData());
    if (reachesStandardError(type))
        passOn(type, context, message);
}

QLatin1String onOff(bool on)
{
    return QLatin1String(on ? "true" : "false");
}

QString categoryRules(int threshold)
{
    QStringList rules;
    for (const char *prefix : {"lumidesk", "qorv"}) {
        const QString name = QLatin1String(prefix);
        rules << name + QLatin1String(".*.info=") + onOff(threshold >= Journix::Info);
        rules << name + QLatin1String(".*.debug=") + onOff(threshold >= Journix::Debug);
    }
    // The analytics' requests meet servers whose certificates Qt warns of at each hit; what fails is
    // said by the hit sender.
    rules << QStringLiteral("qt.network.ssl.warning=false");
    return rules.join(QLatin1Char('\n'));
}

} // namespace

void _LumideskLog::log(Journix::LogLevel level, QString format, ...)
{
    const Registration &r = registration();
    if (r.module == -1)
        return;
    va_list args;
    va_start(args, format);
    r.journix->log(r.module, level, format, args);
    va_end(args);
}

void _LumideskLog::logPeer(const char *kind, Journix::LogLevel level, QString format, ...)
{
    va_list args;
    va_start(args, format);
    logLimited(kind, level, level >= Journix::Debug ? PeerTraceBurst : LogRateLimit::DefaultBurst, format, args);
    va_end(args);
}

void _LumideskLog::logAction(const char *kind, Journix::LogLevel level, QString format, ...)
{
    const bool users = LogSource::current().isEmpty();
    va_list args;
    va_start(args, format);
    logLimited(kind, level, users ? UserActionBurst : LogRateLimit::DefaultBurst, format, args);
    va_end(args);
}

void _LumideskLog::logLimited(const char *kind, Journix::LogLevel level, int burst, const QString &format,
                              va_list args)
{
    const Registration &r = registration();
    if (r.module == -1)
        return;
    // The limit decides only for records the threshold keeps or standard error shows: a flood the
    // threshold drops costs no count and no summary.
    const bool kept = r.journix->isLogging() && level <= r.journix->logLevel();
    if (!kept && level > Journix::EchoLevel)
        return;
    const auto summary = [level](int heldBack, int intervalMs, const QByteArray &name) {
        _LumideskLog::log(level, QStringLiteral("%s"),
                          LogRateLimit::summaryText(heldBack, name.constData(), intervalMs).constData());
    };
    if (LogRateLimit::ofKind(kind, summary, burst).admit())
        r.journix->log(r.module, level, format, args);
}

QString _LumideskLog::moduleName()
{
    return QString::fromLatin1(ModuleName);
}

int _LumideskLog::moduleId()
{
    return registration().module;
}

Journix::LogLevel _LumideskLog::levelFor(QtMsgType type)
{
    // As DrawletApp's lines carry them to this program's log.
    return Journix::LogLevel(LevelPrefix::ofMessageType(type));
}

void _LumideskLog::installMessageHandler(int threshold)
{
    QLoggingCategory::setFilterRules(categoryRules(threshold));
    if (installed.exchange(true))
        return;
    // Registered before the first message can arrive, so no message thread does it.
    registration();
    previousHandler.store(qInstallMessageHandler(handleMessage));
}

void _LumideskLog::removeMessageHandler()
{
    if (!installed.exchange(false))
        return;
    qInstallMessageHandler(previousHandler.load());
    previousHandler.store(nullptr);
    QLoggingCategory::setFilterRules(QString());
}
