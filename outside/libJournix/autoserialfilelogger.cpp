#include "autoserialfilelogger.h"

#include "journix.h"

#include "desktop/ownfile.h"
#include "desktop/placecheck.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>

#include <algorithm>
#include <cstdio>

#include <unistd.h>

namespace {

const QString DateToken = QStringLiteral("YYMMDD");
const QChar SerialDigit = QLatin1Char('9');

// Where the serial number stands: the last run of '9' after the date token (or in the file name).
void findSerial(const QString &pattern, int *position, int *width)
{
    const int nameStart = pattern.lastIndexOf(QLatin1Char('/')) + 1;
    const int dateAt = pattern.lastIndexOf(DateToken);
    const int from = dateAt >= nameStart ? dateAt + DateToken.size() : nameStart;
    int end = -1;
    for (int i = pattern.size() - 1; i >= from; --i) {
        if (pattern.at(i) == SerialDigit) {
            end = i;
            break;
        }
    }
    if (end < 0) {
        *position = -1;
        *width = 0;
        return;
    }
    int start = end;
    while (start > from && pattern.at(start - 1) == SerialDigit)
        --start;
    *position = start;
    *width = end - start + 1;
}

// Matches the file names the pattern gives, with the date and the serial as named groups. A pattern
// without a serial gives the first file no suffix and later ones ".2", ".3" and so on.
QRegularExpression fileNameExpression(const QString &pattern)
{
    const int nameStart = pattern.lastIndexOf(QLatin1Char('/')) + 1;
    const int dateAt = pattern.lastIndexOf(DateToken);
    int serialAt = 0;
    int serialWidth = 0;
    findSerial(pattern, &serialAt, &serialWidth);
    QString expression = QStringLiteral("^");
    for (int i = nameStart; i < pattern.size();) {
        if (i == dateAt) {
            expression += QStringLiteral("(?<date>\\d{6})");
            i += DateToken.size();
        } else if (i == serialAt) {
            // Serials outgrow their width rather than wrap.
            expression += QStringLiteral("(?<serial>\\d{%1,})").arg(serialWidth);
            i += serialWidth;
        } else {
            expression += QRegularExpression::escape(pattern.at(i));
            ++i;
        }
    }
    if (serialAt < 0)
        expression += QStringLiteral("(?:\\.(?<serial>\\d+))?");
    return QRegularExpression(expression + QLatin1Char('$'));
}

} // namespace

AutoSerialFileLogger::AutoSerialFileLogger(const QString &pattern, qint64 maxFileSize, qint64 maxTotalSize)
    : m_pattern(pattern)
    , m_maxFileSize(maxFileSize > 0 ? maxFileSize : DefaultMaxFileSize)
    , m_maxTotalSize(maxTotalSize > 0 ? maxTotalSize : DefaultMaxTotalSize)
    , m_clock([] { return QDateTime::currentDateTime(); })
{
}

AutoSerialFileLogger::~AutoSerialFileLogger()
{
    close();
}

QString AutoSerialFileLogger::fileNameFor(const QDate &date, int serial) const
{
    int position = 0;
    int width = 0;
    findSerial(m_pattern, &position, &width);
    QString name = m_pattern;
    if (position >= 0)
        name.replace(position, width, QString::number(serial).rightJustified(width, QLatin1Char('0')));
    else if (serial > 1)
        name += QLatin1Char('.') + QString::number(serial);
    const int dateAt = name.lastIndexOf(DateToken);
    if (dateAt >= 0)
        name.replace(dateAt, DateToken.size(), date.toString(QStringLiteral("yyMMdd")));
    return name;
}

QList<AutoSerialFileLogger::LogFile> AutoSerialFileLogger::filesBeside(const QDate &date) const
{
    const QRegularExpression names = fileNameExpression(m_pattern);
    const QDir folder = QFileInfo(fileNameFor(date, 1)).absoluteDir();
    QList<LogFile> files;
    // Every kind of entry: a name taken by a pipe or a link is a name the next file must not take.
    const QDir::Filters everything = QDir::AllEntries | QDir::System | QDir::Hidden | QDir::NoDotAndDotDot;
    for (const QFileInfo &entry : folder.entryInfoList(everything)) {
        const QRegularExpressionMatch match = names.match(entry.fileName());
        if (!match.hasMatch())
            continue;
        const QString serial = match.captured(QStringLiteral("serial"));
        const platform::PlaceCheck place(entry.absoluteFilePath());
        const bool own = place.isRegularFile() && place.isOurs();
        files.append({entry.absoluteFilePath(), match.captured(QStringLiteral("date")),
                      serial.isEmpty() ? 1 : serial.toInt(), own ? entry.size() : 0, own});
    }
    std::sort(files.begin(), files.end(), [](const LogFile &a, const LogFile &b) {
        return std::make_pair(a.date, a.serial) < std::make_pair(b.date, b.serial);
    });
    return files;
}

AutoSerialFileLogger::LogFile AutoSerialFileLogger::lastOf(const QDate &date) const
{
    // The highest, not the first gap: the oldest files of the day may have made room for later ones.
    const QString day = date.toString(QStringLiteral("yyMMdd"));
    LogFile last;
    for (const LogFile &file : filesBeside(date)) {
        if ((file.date.isEmpty() || file.date == day) && file.serial >= last.serial)
            last = file;
    }
    return last;
}

void AutoSerialFileLogger::makeRoomBeside(const QString &current, const QDate &date)
{
    QList<LogFile> others = filesBeside(date);
    const QString currentPath = QFileInfo(current).absoluteFilePath();
    // What is not a file of ours is neither counted nor removed.
    others.erase(std::remove_if(others.begin(), others.end(),
                                [&currentPath](const LogFile &file) { return !file.own || file.path == currentPath; }),
                 others.end());
    qint64 total = 0;
    for (const LogFile &file : qAsConst(others))
        total += file.size;
    // A file that cannot be removed stays and counts; the next ones still go.
    for (const LogFile &file : qAsConst(others)) {
        if (total + m_maxFileSize <= m_maxTotalSize)
            break;
        if (QFile::remove(file.path))
            total -= file.size;
    }
}

bool AutoSerialFileLogger::openFile(const QDate &date, int serial)
{
    m_file.close();
    m_open = false;
    QStringList passedOver;
    for (int tries = 0; tries < MaxPassedOver && !m_open; ++tries, ++serial) {
        const QString name = fileNameFor(date, serial);
        QDir().mkpath(QFileInfo(name).absolutePath());
        QString refusal;
        const int fd = platform::OwnFile::openForAppend(name, QStringLiteral("the log file"), &refusal);
        if (fd < 0) {
            passedOver.append(refusal);
            continue;
        }
        // Opened from a descriptor, the file knows no name of its own.
        m_fileName = name;
        m_open = m_file.open(fd, QIODevice::WriteOnly | QIODevice::Append, QFileDevice::AutoCloseHandle);
        if (!m_open) {
            ::close(fd);
            break;
        }
        m_date = date;
        m_serial = serial;
        makeRoomBeside(name, date);
    }
    for (const QString &refusal : qAsConst(passedOver))
        tellPassedOver(refusal, m_open ? m_fileName : QString());
    return m_open;
}

void AutoSerialFileLogger::tellPassedOver(const QString &refusal, const QString &taken)
{
    const QString text = taken.isEmpty()
            ? refusal + QStringLiteral(": it is left as it is, and no log file could be opened")
            : refusal + QStringLiteral(": it is left as it is, and the log goes on in ") + taken;
    const QByteArray echo = Journix::formatEcho(m_moduleName, text.toUtf8());
    std::fwrite(echo.constData(), 1, size_t(echo.size()), stderr);
    if (!m_open)
        return;
    const QString stamp = m_clock().toString(QStringLiteral("yyyy-MM-dd hh:mm:ss.zzz"));
    m_file.write(Journix::formatRecord(stamp, m_moduleName, Journix::Error, text.toUtf8()));
    m_file.flush();
}

bool AutoSerialFileLogger::open()
{
    const QDate today = m_clock().date();
    const LogFile last = lastOf(today);
    // The day's last file is continued while it has room; what is no file of ours is passed over.
    if (last.serial > 0 && (!last.own || last.size < m_maxFileSize))
        return openFile(today, last.serial);
    return openFile(today, last.serial + 1);
}

void AutoSerialFileLogger::close()
{
    m_file.close();
    m_open = false;
}

void AutoSerialFileLogger::write(const QByteArray &line)
{
    if (!m_open)
        return;
    const QDate today = m_clock().date();
    if (today != m_date)
        openFile(today, lastOf(today).serial + 1);
    else if (m_file.size() > 0 && m_file.size() + line.size() > m_maxFileSize)
        openFile(today, m_serial + 1);
    if (!m_open)
        return;
    m_file.write(line);
    // Flushed per record: the log is read after crashes, when buffered records would be lost.
    m_file.flush();
}

QString AutoSerialFileLogger::currentFileName() const
{
    return m_open ? m_fileName : QString();
}

void AutoSerialFileLogger::setModuleName(const QString &name)
{
    m_moduleName = name;
}

bool AutoSerialFileLogger::isLogFileName(const QString &pattern, const QString &fileName)
{
    return fileNameExpression(pattern).match(fileName).hasMatch();
}

void AutoSerialFileLogger::setClock(std::function<QDateTime()> clock)
{
    m_clock = clock ? std::move(clock) : [] { return QDateTime::currentDateTime(); };
}
