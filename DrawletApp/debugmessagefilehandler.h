#pragma once

#include <QDateTime>
#include <QString>
#include <QtGlobal>

class QMessageLogContext;

namespace drawlet {
namespace ui {

// The annotation program's message handler: appends every message of the process as one record to
// "DrawletLogFile.log" in the user's documents folder. When the file cannot be written the record goes
// to the standard error output instead, so nothing is lost and the program goes on.
//
// The file is the program's own: a named pipe, a link, a folder or another user's file in its place
// is never opened (platform::OwnFile); the records go to standard error then, which says why once.
// It is bounded: a record that would take it past MaxLogFileBytes begins it anew, the earlier one
// kept as "DrawletLogFile.log.1" (replacing the one before), so the two stay within twice the bound.
void DebugMessageFileHandler(QtMsgType type, const QMessageLogContext &context, const QString &message);

constexpr qint64 MaxLogFileBytes = 8 * 1024 * 1024;

// Appends a record to the file at path as the handler does, within maxBytes; false when it could not
// (the caller writes it elsewhere), with *refusal saying why when the place was refused.
bool appendLogRecord(const QString &path, const QByteArray &record, qint64 maxBytes, QString *refusal);

// One record as it is written, ending with the empty line that separates records.
QString formatLogRecord(QtMsgType type, const QMessageLogContext &context, const QString &message,
                        const QDateTime &time);

// "<documents>/DrawletLogFile.log".
QString logFilePath();
// Where the earlier records go when the file is begun anew: logFilePath() + ".1".
QString previousLogFilePath(const QString &path);

} // namespace ui
} // namespace drawlet
