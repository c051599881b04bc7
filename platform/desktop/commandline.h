#pragma once

#include <QCommandLineOption>
#include <QCommandLineParser>
#include <QString>

namespace platform {

// The command line of a program of ours, read as programs on Linux read theirs: --help and --version
// answered on standard output, an option or word the program does not take refused on standard error
// with the usage. It is read before the program makes its application object, so that it answers
// without a display (over ssh, say) and before any lock, socket, window or child process exists. Qt's
// own options (-display, -platform, -style...) are known here and left for the application object.
class CommandLine
{
public:
    // What answer() gives when the program is to run.
    static const int Run = -1;
    // The exit code of a command line the program does not take.
    static const int UsageError = 2;

    CommandLine(const QString &program, const QString &description);

    // The program takes free words (none by default: a word is then refused).
    void takeWords(const QString &name, const QString &description, const QString &syntax);

    // Run, or the exit code once what was asked for or what is wrong has been said.
    int answer(int argc, char **argv);

    // The version of the suite, as the build names it.
    static QString version();

private:
    void knowQtOptions();
    int refuse(char **argv, const QString &error);
    QString usage(char **argv);

    QString m_program;
    QCommandLineParser m_parser;
    QCommandLineOption m_help;
    QCommandLineOption m_version;
    bool m_takesWords = false;
};

} // namespace platform
