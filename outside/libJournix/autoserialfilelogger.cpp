#include "autoserialfilelogger.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>

#include <algorithm>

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
    for (const QFileInfo &entry : folder.entryInfoList(QDir::Files | QDir::NoDotAndDotDot)) {
        const QRegularExpressionMatch match = names.match(entry.fileName());
        if (!match.hasMatch())
            continue;
        const QString serial = match.captured(QStringLiteral("serial"));
        files.append({entry.absoluteFilePath(), match.captured(QStringLiteral("date")),
                      serial.isEmpty() ? 1 : serial.toInt(), entry.size()});
    }
    std::sort(files.begin(), files.end(), [](const LogFile &a, const LogFile &b) {
        return std::make_pair(a.date, a.serial) < std::make_pair(b.date, b.serial);
    });
    return files;
}

int AutoSerialFileLogger::lastSerialOf(const QDate &date) const
{
    // The highest, not the first gap: the oldest files of the day may have made room for later ones.
    const QString day = date.toString(QStringLiteral("yyMMdd"));
    int serial = 0;
    for (const LogFile &file : filesBeside(date)) {
        if (file.date.isEmpty() || file.date == day)
            serial = qMax(serial, file.serial);
    }
    return serial;
}

void AutoSerialFileLogger::makeRoomBeside(const QString &current, const QDate &date)
{
    QList<LogFile> others = filesBeside(date);
    const QString currentPath = QFileInfo(current).absoluteFilePath();
    others.erase(std::remove_if(others.begin(), others.end(),
                                [&currentPath](const LogFile &file) { return file.path == currentPath; }),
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
    m_file.setFileName(fileNameFor(date, serial));
    QDir().mkpath(QFileInfo(m_file.fileName()).absolutePath());
    makeRoomBeside(m_file.fileName(), date);
    m_open = m_file.open(QIODevice::WriteOnly | QIODevice::Append);
    m_date = date;
    m_serial = serial;
    return m_open;
}

bool AutoSerialFileLogger::open()
{
    const QDate today = m_clock().date();
    const int last = lastSerialOf(today);
    if (last > 0 && QFileInfo(fileNameFor(today, last)).size() < m_maxFileSize)
        return openFile(today, last);
    return openFile(today, last + 1);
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
        openFile(today, lastSerialOf(today) + 1);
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
    return m_open ? m_file.fileName() : QString();
}

void AutoSerialFileLogger::setClock(std::function<QDateTime()> clock)
{
    m_clock = clock ? std::move(clock) : [] { return QDateTime::currentDateTime(); };
}
