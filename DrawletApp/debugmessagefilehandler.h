#pragma once

#include "loglimits.h"

#include <QDateTime>
#include <QString>
#include <QtGlobal>

class QMessageLogContext;

namespace drawlet {
namespace ui {

// The annotation program's message handler: appends every message of the process as one record to
// "DrawletLogFile.log" in the user's documents folder.
//
// The file is the program's own: a named pipe, a link, a folder or another user's file in its place
// is never opened (platform::OwnFile), nor is a place that cannot be opened waited on. Such a place is
// left as it is and the log goes on under the next name ("DrawletLogFile-2.log", "-3"... up to
// MaxLogFileNames), said once on standard error, where the main program that started this one reads
// it, and at the head of the file that takes the records. Only when no name takes them do the records
// go to standard error, so nothing is lost and the program goes on.
// It is bounded: a record that would take a file past MaxLogFileBytes begins it anew, the earlier one
// kept under the file's name with ".1" after it (replacing the one before), so the two stay within
// twice the bound.
void DebugMessageFileHandler(QtMsgType type, const QMessageLogContext &context, const QString &message);

constexpr qint64 MaxLogFileBytes = LogLimits::DrawletFileBytes;
constexpr int MaxLogFileNames = LogLimits::PassedOverNames;

// Appends a record to the file at path as the handler does, within maxBytes; false when it could not
// (the caller writes it elsewhere), with *refusal saying why when the place was refused.
bool appendLogRecord(const QString &path, const QByteArray &record, qint64 maxBytes, QString *refusal);

// One record as it is written, ending with the empty line that separates records.
QString formatLogRecord(QtMsgType type, const QMessageLogContext &context, const QString &message,
                        const QDateTime &time);

// "<documents>/DrawletLogFile.log" for the first name, "<documents>/DrawletLogFile-<number>.log" for
// the later ones.
QString logFilePath(int number = 1);
// Where the earlier records go when the file is begun anew: the file's path + ".1".
QString previousLogFilePath(const QString &path);

} // namespace ui
} // namespace drawlet
