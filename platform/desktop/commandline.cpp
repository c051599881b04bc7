#include "desktop/commandline.h"

#include <QCoreApplication>
#include <QStringList>

#include <cstdio>

#ifndef LUMIDESK_VERSION
#error "the build names the version (LUMIDESK_VERSION)"
#endif

namespace platform {

namespace {

// The options Qt's application object and its X11 plug-in take out of the command line themselves, in
// Qt 5.15; they are no errors, and they stay where Qt finds them.
struct QtOption
{
    const char *name;
    bool takesValue;
};

const QtOption QtOptions[] = {
    {"platform", true}, {"platformpluginpath", true}, {"platformtheme", true}, {"plugin", true},
    {"qwindowgeometry", true}, {"qwindowicon", true}, {"qwindowtitle", true}, {"session", true},
    {"style", true}, {"stylesheet", true}, {"qmljsdebugger", true},
    {"display", true}, {"name", true}, {"geometry", true}, {"icon", true}, {"title", true}, {"visual", true},
    {"reverse", false}, {"widgetcount", false}, {"testability", false}, {"nograb", false}, {"dograb", false},
};

QStringList argumentList(int argc, char **argv)
{
    QStringList arguments;
    for (int i = 0; i < argc; ++i)
        arguments << QString::fromLocal8Bit(argv[i]);
    return arguments;
}

void print(FILE *stream, const QString &text)
{
    std::fputs(text.toLocal8Bit().constData(), stream);
    std::fflush(stream);
}

} // namespace

CommandLine::CommandLine(const QString &program, const QString &description)
    : m_program(program)
    , m_help(QStringList{QStringLiteral("h"), QStringLiteral("help")}, QStringLiteral("Shows this help and ends."))
    , m_version(QStringList{QStringLiteral("v"), QStringLiteral("version")},
                QStringLiteral("Shows the version and ends."))
{
    // Qt's options are written with one dash (-display :1), as X11 programs have always taken them.
    m_parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    m_parser.setApplicationDescription(description);
    m_parser.addOption(m_help);
    m_parser.addOption(m_version);
    knowQtOptions();
}

void CommandLine::knowQtOptions()
{
    for (const QtOption &qt : QtOptions) {
        QCommandLineOption option(QString::fromLatin1(qt.name));
        if (qt.takesValue)
            option.setValueName(QStringLiteral("value"));
        option.setFlags(QCommandLineOption::HiddenFromHelp);
        m_parser.addOption(option);
    }
}

void CommandLine::takeWords(const QString &name, const QString &description, const QString &syntax)
{
    m_parser.addPositionalArgument(name, description, syntax);
    m_takesWords = true;
}

int CommandLine::answer(int argc, char **argv)
{
    if (!m_parser.parse(argumentList(argc, argv)))
        return refuse(argv, m_parser.errorText());
    if (m_parser.isSet(m_help)) {
        print(stdout, usage(argv));
        return 0;
    }
    if (m_parser.isSet(m_version)) {
        print(stdout, m_program + QLatin1Char(' ') + version() + QLatin1Char('\n'));
        return 0;
    }
    if (!m_takesWords && !m_parser.positionalArguments().isEmpty())
        return refuse(argv, QStringLiteral("Unexpected argument '%1'.").arg(m_parser.positionalArguments().first()));
    return Run;
}

QString CommandLine::version()
{
    return QStringLiteral(LUMIDESK_VERSION);
}

int CommandLine::refuse(char **argv, const QString &error)
{
    print(stderr, m_program + QLatin1String(": ") + error + QLatin1String("\n\n") + usage(argv));
    return UsageError;
}

QString CommandLine::usage(char **argv)
{
    // Qt writes the usage from the application object's arguments. A core one serves, and needs no
    // display; made only here, where the program ends right after, never beside the program's own.
    if (QCoreApplication::instance())
        return m_parser.helpText();
    int onlyTheProgram = 1;
    QCoreApplication application(onlyTheProgram, argv);
    return m_parser.helpText();
}

} // namespace platform
