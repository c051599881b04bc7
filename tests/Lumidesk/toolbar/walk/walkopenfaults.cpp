#include "walkopenfaults.h"

#include <QRegularExpression>
#include <QtGlobal>

namespace {

struct Open
{
    // Matched against one line of what did not hold.
    const char *pattern;
    // The desktops it is seen on; empty: every one.
    QStringList desktops;
    // The actions it is seen after (matched against the action's name); empty: any.
    const char *action;
    const char *why;
};

const QList<Open> &table()
{
    static const QList<Open> open = {
    };
    return open;
}

} // namespace

QString WalkOpenFaults::openOne(const QString &line, const QString &desktop, const QString &action)
{
    for (const Open &open : table()) {
        if (!open.desktops.isEmpty() && !open.desktops.contains(desktop))
            continue;
        if (*open.action && !QRegularExpression(QString::fromUtf8(open.action)).match(action).hasMatch())
            continue;
        if (QRegularExpression(QString::fromUtf8(open.pattern)).match(line).hasMatch())
            return QString::fromUtf8(open.why);
    }
    return QString();
}

QStringList WalkOpenFaults::withoutOpen(const QStringList &lines, const QString &desktop, const QString &action,
                                        QStringList *open)
{
    if (strict())
        return lines;
    // The stacks the judge adds to an order's fault say where, not what: they go with the faults they follow.
    const auto context = [](const QString &line) {
        return line.startsWith(QLatin1String("the server's stack: "))
               || line.startsWith(QLatin1String("the manager's list: "));
    };
    QStringList faults;
    bool anyLeft = false;
    for (const QString &line : lines) {
        const QString why = context(line) ? QString() : openOne(line, desktop, action);
        if (!why.isEmpty()) {
            open->append(QStringLiteral("%1 (open: %2)").arg(line, why));
            continue;
        }
        faults << line;
        anyLeft = anyLeft || !context(line);
    }
    return anyLeft ? faults : QStringList();
}

bool WalkOpenFaults::strict()
{
    return qEnvironmentVariableIntValue("LUMIDESK_WALK_STRICT") > 0;
}
