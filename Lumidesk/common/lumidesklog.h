#pragma once

#include "journix.h"
#include "loglimits.h"

#include <QString>
#include <QtGlobal>

#include <cstdarg>

// The main program's one way into the log system. Every record goes under the module name
// "Tesmera/Lumidesk"; the threshold, time stamps and files are the log system's business, and so is
// standard error: records at level 3 or more severe are shown there too (Journix::EchoLevel).
//
// Levels by meaning: 2 errors, 3 rejected input, 4 state changes, 7 message traces.
class _LumideskLog
{
public:
    static void log(Journix::LogLevel level, QString format, ...);
    // A record that a peer's message can cause (a phone's command, a camera's answer): written while
    // the process-wide limit of its kind lets it through (LogRateLimit::ofKind()), the rest of the
    // minute summed up in one record at the same level. kind names the records in the plural and where
    // they come from ("phone views out of range"); its limits are kept per peer that causes the
    // records (LogSource), so a flood mutes only itself. Message traces (level 7) are let through
    // PeerTraceBurst a minute, so a phone's session is traced whole while a flood of them is not;
    // other levels LogRateLimit::DefaultBurst.
    static void logPeer(const char *kind, Journix::LogLevel level, QString format, ...);
    static constexpr int PeerTraceBurst = LogLimits::PeerTraceBurst;
    // A record of what the user does and a peer can do too (a recording started, its file written):
    // limited as logPeer()'s while a peer causes it; the user's own are let through UserActionBurst a
    // minute, more than anyone makes at a human pace.
    static void logAction(const char *kind, Journix::LogLevel level, QString format, ...);
    static constexpr int UserActionBurst = LogLimits::UserActionBurst;

    // The module name every record goes under, "Tesmera/Lumidesk".
    static QString moduleName();
    // The module id the front logs under: -1 when registration failed.
    static int moduleId();

    // Sends every Qt message of the process (qDebug() and the like, the libraries' logging
    // categories, Qt's own) into the log: fatal as level 1, critical 2, warning 4, info 6, debug 7,
    // kept or dropped by the log system's threshold like any record. Warnings and worse also still go
    // where they went before (standard error), so a broken start is seen in a terminal too; the log
    // system does not echo them a second time.
    //
    // The libraries' own categories ("lumidesk.*", "qorv.*") report only warnings and worse unless the
    // threshold asks for more: at 6 their info messages, at 7 their debug messages are turned on too
    // (QT_LOGGING_RULES still decides over both).
    //
    // Messages no call site's limit guards go through the limit of their kind: FFmpeg's
    // ("lumidesk.ffmpeg") by the FFmpeg part that speaks and the type, the information and debug
    // messages of every other category by call site and type (by category and type where Qt gives no
    // call site), each per peer that causes them (LogSource). Errors and warnings are let through
    // the first few times a minute, information and debug messages PeerTraceBurst times, the rest
    // counted.
    static void installMessageHandler(int threshold);
    // Gives the messages back to the handler that had them before.
    static void removeMessageHandler();

    // The level a Qt message is logged at.
    static Journix::LogLevel levelFor(QtMsgType type);

private:
    static void logLimited(const char *kind, Journix::LogLevel level, int burst, const QString &format,
                           va_list args);

    _LumideskLog() = delete;
};
