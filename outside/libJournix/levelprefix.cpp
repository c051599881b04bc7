/*
 * Maps Qt message types to Journix levels, writes each Qt message with its level as "<n>" before
 * it, and takes that prefix back off a line read from another program.
 */
#include "levelprefix.h"

#include "journix.h"

int LevelPrefix::ofMessageType(QtMsgType type)
{
    switch (type) {
    case QtDebugMsg:
        return Journix::Debug;
    case QtInfoMsg:
        return Journix::Info;
    case QtWarningMsg:
        return Journix::Warning;
    case QtCriticalMsg:
        return Journix::Critical;
    case QtFatalMsg:
        // Fatal breaks out to the return below, so it and any type not listed get Alert.
        break;
    }
    return Journix::Alert;
}

QByteArray LevelPrefix::of(int level)
{
    return '<' + QByteArray::number(level) + '>';
}

QString LevelPrefix::messagePattern()
{
    QString pattern = QStringLiteral("<");
    const struct
    {
        const char *condition;
        QtMsgType type;
    } types[] = {{"debug", QtDebugMsg},
                 {"info", QtInfoMsg},
                 {"warning", QtWarningMsg},
                 {"critical", QtCriticalMsg},
                 {"fatal", QtFatalMsg}};
    for (const auto &type : types) {
        // Only the block for the message's own type prints, so exactly one number stands between
        // the brackets.
        pattern += QStringLiteral("%{if-%1}%2%{endif}")
                           .arg(QLatin1String(type.condition))
                           .arg(ofMessageType(type.type));
    }
    // After the prefix, Qt's own default.
    return pattern + QStringLiteral(">%{if-category}%{category}: %{endif}%{message}");
}

int LevelPrefix::take(QByteArray *line, int unsaid)
{
    // Only a single digit from 0 to 7 counts: "<12>" or a line shorter than three bytes is left
    // whole and gets unsaid.
    if (line->size() < 3 || line->at(0) != '<' || line->at(2) != '>' || line->at(1) < '0' || line->at(1) > '7')
        return unsaid;
    const int level = line->at(1) - '0';
    line->remove(0, 3);
    return level;
}
