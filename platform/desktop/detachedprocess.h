#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <functional>

class QObject;

namespace platform {

// Starts another program of ours that lives on its own: directly, never through a shell, in a
// session of its own. Its standard output goes nowhere (/dev/null); its standard error goes, line by
// line, to the caller's errorLine where one is given (Lumidesk logs DrawletApp's so), and nowhere
// otherwise. The program is spawned without copying this process (the copy a fork makes of a large GUI
// program costs milliseconds), and a thread of ours collects its exit status so it never lingers as a
// zombie.
class DetachedProcess
{
public:
    // A line the program wrote on standard error, without its end: control characters shown as '?',
    // cut at MaxErrorLineBytes.
    using ErrorLine = std::function<void(const QByteArray &line)>;
    static const int MaxErrorLineBytes = 1000;

    // The new process's id, or -1 with `error` saying why it could not be started. Its errors go
    // nowhere.
    static qint64 start(const QString &program, const QStringList &arguments, QString *error);
    // The same, its errors handed to errorLine from the calling thread's event loop while context
    // lives, so that what the program says there reaches this one's log. The program never waits on
    // them: what it writes faster than this program reads is lost. Where no pipe can be made for them
    // they go nowhere.
    static qint64 start(const QString &program, const QStringList &arguments, QString *error,
                        QObject *context, ErrorLine errorLine);

private:
    DetachedProcess() = delete;
};

} // namespace platform
