#pragma once

#include "journixglobal.h"

#include <QByteArray>
#include <QString>
#include <QtGlobal>

// The level of a line that one of our programs writes on standard error for the program that started
// it to log, carried before the line as sd-daemon(3) has it: "<7>" for a debug line, "<4>" for a
// warning, the numbers Journix's levels. The reader logs the line at that level; a line without one (a
// library's own word, a terminal's) keeps the level the reader gives it.
class JOURNIX_EXPORT LevelPrefix
{
public:
    // The level of a Qt message of the type: fatal 1, critical 2, warning 4, info 6, debug 7.
    static int ofMessageType(QtMsgType type);
    // "<level>".
    static QByteArray of(int level);
    // Qt's message pattern with the prefix of the message's level before each message, as
    // qSetMessagePattern() takes it.
    static QString messagePattern();
    // The level the line carries, its prefix taken off; `unsaid` for a line without one.
    static int take(QByteArray *line, int unsaid);

private:
    LevelPrefix() = delete;
};
