#pragma once

#include "loglimits.h"
#include "syslogger.h"

#include <QDate>
#include <QDateTime>
#include <QFile>
#include <QList>
#include <QString>

#include <functional>

// Writes records to files named by a pattern such as "/logs/Lumidesk-YYMMDD-999.log": "YYMMDD" becomes
// the day's date and "999" a serial number of as many digits, starting at 1. A new file is begun when
// the current one would grow past the size limit and when the day changes. On opening, the day's last
// file is continued while it has room, so a restart never overwrites an earlier run's records.
//
// The pattern's files in the folder stay under a total size: whenever a file is begun or continued,
// the oldest others (by date, then serial) are removed until a full current file fits beside the
// rest. Files the pattern does not name are never touched.
//
// A name of the pattern is written only while it holds a regular file of the user or nothing: it is
// opened without following a link and without waiting on a pipe, and judged after it is opened
// (platform::OwnFile). Anything else there (a named pipe, a link, a folder, another user's file) is
// passed over for the next serial number, left as it is and never counted or removed; each place
// passed over is said once on standard error and in the file that takes its records.
class JOURNIX_EXPORT AutoSerialFileLogger : public SysLogger
{
public:
    static const qint64 DefaultMaxFileSize = LogLimits::FileBytes;
    static const qint64 DefaultMaxTotalSize = LogLimits::AllFilesBytes;

    explicit AutoSerialFileLogger(const QString &pattern, qint64 maxFileSize = DefaultMaxFileSize,
                                  qint64 maxTotalSize = DefaultMaxTotalSize);
    ~AutoSerialFileLogger() override;

    bool open() override;
    void close() override;
    void write(const QByteArray &line) override;

    // The file records currently go to; empty when closed.
    QString currentFileName() const;
    // The name the pattern gives for a date and a serial number.
    QString fileNameFor(const QDate &date, int serial) const;

    // Lets tests move the clock across midnight.
    void setClock(std::function<QDateTime()> clock);
    // The module name a place passed over is said under, on standard error and in the log.
    void setModuleName(const QString &name);
    // Whether a file name (without its folder) is one the pattern gives, whatever its date and serial.
    static bool isLogFileName(const QString &pattern, const QString &fileName);

    // How many names in a row are passed over before the logger gives up.
    static const int MaxPassedOver = LogLimits::PassedOverNames;

private:
    struct LogFile
    {
        QString path;
        QString date;
        int serial = 0;
        qint64 size = 0;
        // A regular file of the user: only such a file is counted, continued or removed.
        bool own = false;
    };

    // The pattern's files beside the one of the date, oldest first.
    QList<LogFile> filesBeside(const QDate &date) const;
    // The day's file with the highest serial; serial 0 when there is none.
    LogFile lastOf(const QDate &date) const;
    bool openFile(const QDate &date, int serial);
    void makeRoomBeside(const QString &current, const QDate &date);
    void tellPassedOver(const QString &refusal, const QString &taken);

    QString m_pattern;
    qint64 m_maxFileSize;
    qint64 m_maxTotalSize;
    std::function<QDateTime()> m_clock;
    QString m_moduleName = QStringLiteral("Journix");
    QFile m_file;
    QString m_fileName;
    QDate m_date;
    int m_serial = 0;
    bool m_open = false;
};
